// The display settings commands.
#include "displaycommands.h"

#include "document.h"
#include "documentwindow.h"
#include "expressiontreeview.h"
#include "mainwindow.h"
#include "pictureside.h"
#include "pictureview.h"
#include "scopebox.h"
#include "viewsettings.h"

#include <QPointer>

namespace {

// Works for a dialog type that has a nested Values and a Result() returning it. The call returns
// at once, with the dialog still open: apply runs later, from the accepted signal, and not at all
// when the dialog is cancelled.
template <typename Dialog>
void OpenOver(MainWindow& window, Dialog* dialog, Document* active,
              void (*apply)(MainWindow&, const typename Dialog::Values&, Document*))
{
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // While the dialog is open, the application's other windows take no input.
    dialog->setWindowModality(Qt::ApplicationModal);
    // The document may close while the dialog is open; then the choice goes to no document.
    QObject::connect(dialog, &QDialog::accepted, &window,
                     [&window, dialog, apply, document = QPointer<Document>(active)] {
                         // The raw dialog pointer is still good here, because the dialog itself is
                         // emitting the signal. document.data() is null once the document has been
                         // deleted.
                         apply(window, dialog->Result(), document.data());
                     });
    dialog->show();
}

} // namespace

DisplayDialog* OpenDisplaySettings(MainWindow& window)
{
    const ViewSettings& settings = window.Settings();
    DisplayDialog::Values values;
    // The settings fill the values first; an active window then replaces the size, antialias and
    // autoResolution. The scope and keepAspect come from the settings in either case.
    values.x = settings.DisplayX;
    values.y = settings.DisplayY;
    values.keepAspect = settings.Aspect != 0;
    values.scope = settings.DisplayApply;
    values.antialias = settings.AntiAlias != 0;
    values.autoResolution = false;
    // The active window's own values, and its picture's size as set (not as fitted to its pane).
    Document* active = nullptr;
    if (DocumentWindow* documentWindow = window.ActiveWindow()) {
        active = &documentWindow->GetDocument();
        values.antialias = active->Antialias();
        values.autoResolution = active->FollowsPictureSize();
        const QSize size = documentWindow->GetPictureView()->PictureSize();
        values.x = size.width();
        values.y = size.height();
    }
    const InputPicture& picture = window.Picture();
    // An input picture without a file name or without a raster is passed as a default QSize, which
    // is invalid and so differs from a real size.
    const QSize inputPicture =
        !picture.FileName().empty() && picture.HasRaster() ? QSize(picture.Width(), picture.Height()) : QSize();
    auto* dialog = new DisplayDialog(window.Ui(), values, inputPicture, &window);
    OpenOver(window, dialog, active, &ApplyDisplaySettings);
    return dialog;
}

void ApplyDisplaySettings(MainWindow& window, const DisplayDialog::Values& values, Document* active)
{
    ViewSettings& settings = window.Settings();
    // Limited once, so the settings, the input picture and the documents all get the same size.
    const QSize size(LimitPictureSide(values.x), LimitPictureSide(values.y));
    // Set for every scope, even for this view only, so the next dialog opens with the same choice.
    // The other settings change only for the two wider scopes.
    settings.DisplayApply = values.scope;
    if (values.scope == scope::kThisAndNextViews || values.scope == scope::kAllViews) {
        settings.DisplayX = size.width();
        settings.DisplayY = size.height();
        settings.Aspect = values.keepAspect ? 1 : 0;
        settings.PictureResolution = values.autoResolution ? 1 : 0;
        settings.AntiAlias = values.antialias ? 1 : 0;
        settings.SaveDisplay(window.Store());
        // A blank input picture made from now on has the new size too.
        window.Picture().SetDisplaySize(size.width(), size.height());
    }
    settings.SaveAntiAlias(window.Store());
    if (values.scope == scope::kThisView || values.scope == scope::kThisAndNextViews) {
        // A scope of -1 matches neither branch, so no document changes. With the first two scopes,
        // a document closed in the meantime arrives as null and is passed over.
        if (active)
            active->SetDisplay(size, values.antialias, values.autoResolution);
    } else if (values.scope == scope::kAllViews) {
        // `active` plays no part here, so the choice reaches the open documents even when the one
        // that was active has closed.
        for (Document* document : window.Documents())
            document->SetDisplay(size, values.antialias, values.autoResolution);
    }
}

TreeDialog* OpenTreeSettings(MainWindow& window)
{
    const ViewSettings& settings = window.Settings();
    TreeDialog::Values values;
    values.thumbSize = settings.ThumbSize;
    values.expandTree = settings.ExpandTree != 0;
    values.scope = settings.TreeApply;
    // The size of the active tree.
    Document* active = nullptr;
    if (DocumentWindow* documentWindow = window.ActiveWindow()) {
        active = &documentWindow->GetDocument();
        // Only the size comes from the active tree; the expand box and the scope show the
        // settings.
        values.thumbSize = documentWindow->TreeView()->ThumbnailSize();
    }
    auto* dialog = new TreeDialog(window.Ui(), values, &window);
    OpenOver(window, dialog, active, &ApplyTreeSettings);
    return dialog;
}

void ApplyTreeSettings(MainWindow& window, const TreeDialog::Values& values, Document* active)
{
    ViewSettings& settings = window.Settings();
    // With this view only, the settings keep their earlier values, the scope included, so the next
    // dialog shows the scope chosen before. ApplyDisplaySettings differs: it remembers each scope.
    if (values.scope == scope::kThisAndNextViews || values.scope == scope::kAllViews) {
        settings.ThumbSize = values.thumbSize;
        settings.ExpandTree = values.expandTree ? 1 : 0;
        settings.TreeApply = values.scope;
        settings.SaveTree(window.Store());
    }
    if (values.scope == scope::kThisView || values.scope == scope::kThisAndNextViews) {
        // Two things can be missing: the document, closed while the dialog was open, or a window
        // for it. Either gives null, and no tree is refreshed.
        if (DocumentWindow* documentWindow = active ? window.WindowOf(*active) : nullptr)
            documentWindow->TreeView()->Refresh(values.thumbSize);
    } else if (values.scope == scope::kAllViews) {
        // Refresh() is handed the size alone; expandTree goes only into the settings, which are
        // already updated at this point.
        for (Document* document : window.Documents())
            if (DocumentWindow* documentWindow = window.WindowOf(*document))
                documentWindow->TreeView()->Refresh(values.thumbSize);
    }
}
