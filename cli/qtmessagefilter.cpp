// Qt's message handler for tesu-cli.
#include "qtmessagefilter.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>

namespace {

void FilterQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "tesu-cli: %s\n", text.toLocal8Bit().constData());
}

} // namespace

// The handler serves the whole process and stays installed: the previous one, which Qt returns
// here, is not kept.
void InstallQtMessageFilter()
{
    qInstallMessageHandler(FilterQtMessage);
}
