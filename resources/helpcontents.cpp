// The user guide's resources.
#include "helpcontents.h"

// As for the icons: nothing else refers to the compiled resources of a static library.
// (Q_INIT_RESOURCE declares its initialiser where it stands, so this is outside any namespace.)
static bool RegisterHelp()
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(nodepictures);
    return true;
}

QUrl HelpPageUrl(const QString& page)
{
    static const bool registered = RegisterHelp();
    (void)registered;
    return QUrl(QStringLiteral("qrc:/help/") + (page.isEmpty() ? QStringLiteral("index.html") : page));
}
