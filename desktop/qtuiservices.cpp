// Message boxes, file dialogs and the clipboard through Qt's own dialogs.
#include "qtuiservices.h"

#include "imagetypes.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>

namespace {

// Runs modal message boxes and file dialogs and hands clipboard calls on to the application's
// clipboard. Each question blocks in exec() and turns Qt's answer into a bool, a SaveChoice or a
// path, where an empty path means cancelled. The file dialogs take the preselected type in through
// `selected` and give the chosen one back the same way.
QMessageBox::Icon IconOf(UiServices::Icon icon)
{
    switch (icon) {
    case UiServices::Icon::Information: return QMessageBox::Information;
    case UiServices::Icon::Warning: return QMessageBox::Warning;
    case UiServices::Icon::Error: return QMessageBox::Critical;
    case UiServices::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

} // namespace

void QtUiServices::Message(QWidget* owner, const QString& caption, const QString& text, Icon icon)
{
    QMessageBox box(IconOf(icon), caption, text, QMessageBox::Ok, owner);
    box.exec();
}

// Only a click on Yes gives true: Escape or closing the box counts as No.
bool QtUiServices::AskYesNo(QWidget* owner, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    return box.exec() == QMessageBox::Yes;
}

UiServices::SaveChoice QtUiServices::AskSaveChanges(QWidget* owner, const QString& documentName)
{
    QMessageBox box(QMessageBox::Warning, tr("Tesu"), tr("Save changes to %1?").arg(documentName),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, owner);
    box.setInformativeText(tr("Your changes will be lost if you don't save them."));
    box.setDefaultButton(QMessageBox::Save);
    // Escape and closing the box arrive as Cancel, so leaving without an answer never discards the
    // changes.
    switch (box.exec()) {
    case QMessageBox::Save: return SaveChoice::Save;
    case QMessageBox::Discard: return SaveChoice::Discard;
    default: return SaveChoice::Cancel;
    }
}

QString QtUiServices::OpenFileName(QWidget* owner, const QString& caption, const QStringList& filters, int& selected)
{
    QFileDialog dialog(owner, caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(filters);
    // An index outside the list, such as -1, leaves the dialog on its own initial filter.
    if (selected >= 0 && selected < filters.size())
        dialog.selectNameFilter(filters[selected]);
    // A cancelled dialog returns before `selected` is written, so the caller's last choice stands.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    selected = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().first();
}

QString QtUiServices::SaveFileName(QWidget* owner, const QString& caption, const QString& proposed,
                                   const QStringList& filters, int& selected, const QString& defaultSuffix)
{
    QFileDialog dialog(owner, caption);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    if (selected >= 0 && selected < filters.size())
        dialog.selectNameFilter(filters[selected]);
    // A name typed without extension gets the extension of the chosen type.
    const auto suffixFor = [&](const QString& filter) {
        const QString suffix = FirstExtension(filter);
        dialog.setDefaultSuffix(suffix.isEmpty() || suffix == QLatin1String("*") ? defaultSuffix : suffix);
    };
    // filterSelected reports only later changes, so the suffix for the initial type is set by
    // hand.
    suffixFor(dialog.selectedNameFilter());
    // The connected copy of the lambda refers to `dialog` and `defaultSuffix`, which both outlive
    // exec().
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, suffixFor);
    dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    selected = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
    return dialog.selectedFiles().first();
}

void QtUiServices::SetClipboardImage(const QImage& image)
{
    QApplication::clipboard()->setImage(image);
}

void QtUiServices::SetClipboardText(const QString& text)
{
    QApplication::clipboard()->setText(text);
}

QString QtUiServices::ClipboardText()
{
    return QApplication::clipboard()->text();
}

// The clipboard takes ownership of `data`: the caller must not delete it afterwards.
void QtUiServices::SetClipboardData(QMimeData* data)
{
    QApplication::clipboard()->setMimeData(data);
}

// The clipboard keeps ownership, and the pointer may become invalid when its contents change, so
// use it at once and don't store it.
const QMimeData* QtUiServices::ClipboardData()
{
    return QApplication::clipboard()->mimeData();
}
