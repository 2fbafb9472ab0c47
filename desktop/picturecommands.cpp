// The custom copy and custom save commands.
#include "picturecommands.h"

#include "calcprogressdialog.h"
#include "clipdialog.h"
#include "customsavedialog.h"
#include "document.h"
#include "documentwindow.h"
#include "imagetypes.h"
#include "mainwindow.h"
#include "pictureview.h"
#include "rasterimage.h"
#include "settingsstore.h"

#include <QPointer>

namespace {

// A stored side: a number of 4096 or more, or below 0 (as the store keeps it unsigned), is 4096.
int StoredSide(int value)
{
    // The cast turns a negative number into a very large one, so a single comparison catches both
    // ends: -1 becomes 4294967295 and gives 4096, while 0 and 4095 pass unchanged.
    return static_cast<unsigned>(value) >= 4096u ? 4096 : value;
}

// Returns as soon as the dialog is visible; the outcome arrives later through the dialog's
// signals. The dialog must come from new, because closing it deletes it, and a caller must not use
// the pointer after that.
template <typename Dialog>
void ShowModal(Dialog* dialog)
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

} // namespace

ClipDialog* OpenCustomCopy(MainWindow& window)
{
    DocumentWindow* documentWindow = window.ActiveWindow();
    if (!documentWindow)
        return nullptr;
    Document& document = documentWindow->GetDocument();
    SettingsStore& store = window.Store();
    ClipDialog::Values values;
    // 500 is the side used until a first confirmed dialog has stored one.
    values.x = StoredSide(store.ReadInt("Metrics", "ClipX", 500));
    values.y = StoredSide(store.ReadInt("Metrics", "ClipY", 500));
    values.keepAspect = store.ReadInt("Metrics", "ClipAspect", 1) != 0;
    // The margins belong to the document, so they are read from it and written back to it, not to
    // the store.
    values.marginMode = document.ClipMargins();
    // The dialog goes with the window of its document.
    auto* dialog = new ClipDialog(window, document, values, documentWindow->GetPictureView());
    // The document is held through a QPointer, which becomes null if the document is destroyed
    // first. The sizes are then still stored and only the margins are dropped.
    QObject::connect(dialog, &QDialog::accepted, &window, [&window, dialog, document = QPointer<Document>(&document)] {
        const ClipDialog::Values chosen = dialog->Current();
        SettingsStore& settings = window.Store();
        settings.WriteInt("Metrics", "ClipX", chosen.x);
        settings.WriteInt("Metrics", "ClipY", chosen.y);
        settings.WriteInt("Metrics", "ClipAspect", chosen.keepAspect ? 1 : 0);
        if (document)
            document->SetClipMargins(chosen.marginMode);
    });
    ShowModal(dialog);
    return dialog;
}

CustomSaveDialog* OpenCustomSave(MainWindow& window)
{
    DocumentWindow* documentWindow = window.ActiveWindow();
    if (!documentWindow)
        return nullptr;
    PictureView* view = documentWindow->GetPictureView();
    Document& document = documentWindow->GetDocument();
    SettingsStore& store = window.Store();
    const QStringList filters = SaveImageTypeFilterEntries();
    // -1 is passed on when no type has been stored yet.
    const int selected = InitialSaveType(filters, store.ReadInt("Bitmap", "FilterLoad", -1));
    // An index past the end of the list gives an empty extension instead of reading outside the
    // list.
    const QString extension = selected < filters.size() ? FirstExtension(filters[selected]) : QString();

    const QSize shown = view->PictureSize();
    CustomSaveDialog::Values values;
    // A stored side takes precedence over the size on screen. With nothing stored, a picture shown
    // at 5000 by 300 starts the dialog at 4096 by 300.
    values.x = StoredSide(store.ReadInt("Bitmap", "XPixel", shown.width()));
    values.y = StoredSide(store.ReadInt("Bitmap", "YPixel", shown.height()));
    values.keepAspect = store.ReadInt("Bitmap", "KeepAspect", 1) != 0;
    values.antialias = store.ReadInt("Bitmap", "AntiAlias", 0) != 0;
    values.marginMode = store.ReadInt("Bitmap", "Mode", 0);
    auto* dialog = new CustomSaveDialog(window.Ui(), values, RasterToImage(view->DisplayRaster()),
                                        view->ProposedFileName(extension), filters, selected, view);
    // With the view as context object, the connection ends when the view is destroyed, so the
    // handler never runs with a dangling view.
    QObject::connect(dialog, &QDialog::accepted, view, [&window, dialog, view, &document] {
        const CustomSaveDialog::Values& chosen = dialog->Result();
        const int type = dialog->SelectedType();
        SettingsStore& settings = window.Store();
        // These choices are stored before the calculation starts, so they are kept even if it is
        // cancelled or fails.
        settings.WriteInt("Bitmap", "KeepAspect", chosen.keepAspect ? 1 : 0);
        settings.WriteInt("Bitmap", "XPixel", chosen.x);
        settings.WriteInt("Bitmap", "YPixel", chosen.y);
        settings.WriteInt("Bitmap", "AntiAlias", chosen.antialias ? 1 : 0);
        settings.WriteInt("Bitmap", "Mode", chosen.marginMode);
        CalcProgressDialog::Job job;
        job.fileName = dialog->FileName();
        job.width = chosen.x;
        job.height = chosen.y;
        job.marginMode = chosen.marginMode;
        job.antialias = chosen.antialias;
        auto* progress = new CalcProgressDialog(window, document, job, view);
        // The type chosen is kept once the picture is saved in it.
        QObject::connect(progress, &CalcProgressDialog::ended, &window, [&window, progress, type] {
            // The ending is known only once the progress dialog reports it, so the type is stored
            // here and not with the other choices. After any other ending, or with a negative
            // type, the earlier stored value stays.
            if (progress->GetEnding() == CalcProgressDialog::Ending::Saved && type >= 0)
                window.Store().WriteInt("Bitmap", "FilterLoad", type);
        });
        ShowModal(progress);
    });
    ShowModal(dialog);
    return dialog;
}
