// Icons of the desktop program: the user's icon theme where it has one, else the drawings built in.
#include "icons.h"

// The compiled resource file lives in a static library, where nothing would
// otherwise refer to it and the linker would leave it out. Calling its
// initialiser from here ties it to every program that asks for an icon.
static bool RegisterBuiltInIcons()
{
    Q_INIT_RESOURCE(resources);
    return true;
}

QIcon TesuIcon(const QString& name, const char* themeName)
{
    static const bool bRegistered = RegisterBuiltInIcons();
    (void)bRegistered;

    if (themeName != nullptr && *themeName != '\0') {
        const QString strTheme = QString::fromLatin1(themeName);
        if (QIcon::hasThemeIcon(strTheme))
            return QIcon::fromTheme(strTheme);
    }
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}
