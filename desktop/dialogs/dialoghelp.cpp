// The dialogs' context help: the question mark, Shift+F1 and F1.
#include "dialoghelp.h"

#include "helpwindow.h"

#include <QDialog>
#include <QKeySequence>
#include <QShortcut>
#include <QWhatsThis>

namespace {

// Gives a dialog its context help through Qt's What's This and the help window. InstallDialogHelp
// adds the shortcuts, and ShowFocusedControlHelp shows the focused control's text at its centre;
// without a focused control or a text it enters What's This mode, where the next click picks the
// control.
void ShowFocusedControlHelp(QDialog& dialog)
{
    QWidget* focus = dialog.focusWidget();
    if (focus && !focus->whatsThis().isEmpty())
        QWhatsThis::showText(focus->mapToGlobal(focus->rect().center()), focus->whatsThis(), focus);
    else
        QWhatsThis::enterWhatsThisMode();
}

} // namespace

void InstallDialogHelp(QDialog& dialog, const QString& helpPage)
{
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    // Both shortcuts are children of the dialog and go with it, so their handlers may hold it by
    // reference.
    auto* controlHelp = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), &dialog);
    controlHelp->setObjectName(QStringLiteral("controlHelpShortcut"));
    QObject::connect(controlHelp, &QShortcut::activated, &dialog, [&dialog] { ShowFocusedControlHelp(dialog); });

    auto* dialogHelp = new QShortcut(QKeySequence::HelpContents, &dialog);
    dialogHelp->setObjectName(QStringLiteral("dialogHelpShortcut"));
    // The page name is captured by copy, since the caller's string may be a temporary.
    QObject::connect(dialogHelp, &QShortcut::activated, &dialog,
                     [&dialog, helpPage] { HelpWindow::ShowPage(helpPage, &dialog); });
}

HelpWindow* OpenDialogHelp(const QDialog& dialog)
{
    return HelpWindow::OpenHelp(&dialog);
}
