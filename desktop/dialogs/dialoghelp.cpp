// The dialogs' context help: the question mark, Shift+F1 and F1.
#include "dialoghelp.h"

#include <QDialog>
#include <QKeySequence>
#include <QMessageBox>
#include <QShortcut>
#include <QWhatsThis>

namespace {

const char kOverviewName[] = "dialogOverview";

void ShowOverview(QDialog& dialog, const QString& overview)
{
    if (QMessageBox* open = OpenDialogOverview(dialog)) {
        open->raise();
        open->activateWindow();
        return;
    }
    // Beside the dialog, not in its way: the dialog stays usable while its help is open.
    auto* box = new QMessageBox(QMessageBox::Information, dialog.windowTitle(), overview, QMessageBox::Close,
                                &dialog);
    box->setObjectName(QString::fromLatin1(kOverviewName));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->setTextFormat(Qt::PlainText);
    box->show();
}

void ShowFocusedControlHelp(QDialog& dialog)
{
    QWidget* focus = dialog.focusWidget();
    if (focus && !focus->whatsThis().isEmpty())
        QWhatsThis::showText(focus->mapToGlobal(focus->rect().center()), focus->whatsThis(), focus);
    else
        QWhatsThis::enterWhatsThisMode();
}

} // namespace

void InstallDialogHelp(QDialog& dialog, const QString& overview)
{
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, true);

    auto* controlHelp = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1), &dialog);
    controlHelp->setObjectName(QStringLiteral("controlHelpShortcut"));
    QObject::connect(controlHelp, &QShortcut::activated, &dialog, [&dialog] { ShowFocusedControlHelp(dialog); });

    auto* dialogHelp = new QShortcut(QKeySequence::HelpContents, &dialog);
    dialogHelp->setObjectName(QStringLiteral("dialogHelpShortcut"));
    QObject::connect(dialogHelp, &QShortcut::activated, &dialog,
                     [&dialog, overview] { ShowOverview(dialog, overview); });
}

QMessageBox* OpenDialogOverview(const QDialog& dialog)
{
    QMessageBox* box = dialog.findChild<QMessageBox*>(QString::fromLatin1(kOverviewName), Qt::FindDirectChildrenOnly);
    return box && box->isVisible() ? box : nullptr;
}
