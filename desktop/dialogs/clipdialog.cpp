// "Copy to Clipboard": its controls, the calculation and the copy.
#include "clipdialog.h"

#include "appcontext.h"
#include "aspectmargins.h"
#include "calcwatcher.h"
#include "dialoghelp.h"
#include "dialogparts.h"
#include "document.h"
#include "inputpicture.h"
#include "marginbox.h"
#include "numberfield.h"
#include "sizefield.h"
#include "rasterimage.h"
#include "sizecoupling.h"
#include "uiservices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// Copies the document's picture to the clipboard, calculated anew at a size chosen here.
// CopyPicture reads the sizes and starts a CalcWatcher; its finished signal leads to Finish, which
// takes the picture, adds the margins and fills the clipboard. A non-null m_watcher means that a
// calculation runs: it blocks a second copy and keeps the dialog from closing until Finish or
// Abort disposes of the watcher. ShowIdle switches the buttons to match. The application context
// and the document are held by reference and must outlive the dialog.
ClipDialog::ClipDialog(AppContext& app, const Document& document, const Values& values, QWidget* parent)
    : QDialog(parent), m_app(app), m_document(document)
{
    setObjectName(QStringLiteral("clipDialog"));
    setWindowTitle(tr("Copy to Clipboard"));

    m_x = MakeSizeEdit(*this, clipcontrol::kWidth);
    m_y = MakeSizeEdit(*this, clipcontrol::kHeight);
    m_keepAspect = MakeKeepAspectBox(*this, clipcontrol::kKeepAspect);
    m_margins = new MarginBox(this);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QString::fromLatin1(clipcontrol::kProgress));
    m_progress->setTextVisible(false);
    // A range of 0 to 0 would show Qt's busy indicator; 0 to 1 at value 0 is an empty bar until a
    // calculation sets the real range.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);

    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_abort = buttons->addButton(tr("&Abort"), QDialogButtonBox::ActionRole);
    m_copy = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    m_ok->setObjectName(QString::fromLatin1(clipcontrol::kOk));
    m_cancel->setObjectName(QString::fromLatin1(clipcontrol::kCancel));
    m_abort->setObjectName(QString::fromLatin1(clipcontrol::kAbort));
    m_copy->setObjectName(QString::fromLatin1(clipcontrol::kCopy));
    m_ok->setDefault(true);
    // Without auto default neither button becomes the default when it gets the focus, so OK stays
    // the dialog's default button.
    for (QPushButton* button : {m_abort, m_copy})
        button->setAutoDefault(false);
    connect(m_ok, &QPushButton::clicked, this, &ClipDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &ClipDialog::reject);
    connect(m_copy, &QPushButton::clicked, this, &ClipDialog::CopyPicture);
    connect(m_abort, &QPushButton::clicked, this, &ClipDialog::Abort);

    m_x->setWhatsThis(tr("The width of the picture to copy in pixels, 1 to 4096. The picture is calculated anew at "
                         "this size."));
    m_y->setWhatsThis(tr("The height of the picture to copy in pixels, 1 to 4096."));
    m_progress->setWhatsThis(tr("How many of the picture's columns are calculated."));
    m_copy->setWhatsThis(tr("Calculates the picture at the size above, adds the margins and puts it on the "
                            "clipboard. The dialog stays open for further copies."));
    m_abort->setWhatsThis(tr("Stops the calculation; the clipboard stays as it was."));
    m_ok->setWhatsThis(tr("Closes the dialog and keeps the size and the margins for the next copy."));
    m_cancel->setWhatsThis(tr("Closes the dialog without keeping the size and the margins."));

    QGridLayout* sizes =
        MakeSizeRows(*this, *new QLabel(tr("&X ="), this), *m_x, *new QLabel(tr("&Y ="), this), *m_y);
    // MakeSizeRows fills columns 0 to 2; the empty column 3 takes the spare width so that the
    // fields stay beside their labels.
    sizes->setColumnStretch(3, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(sizes);
    left->addWidget(m_keepAspect);
    left->addWidget(m_margins);
    left->addWidget(m_progress);
    LayOutBesideButtons(*this, left, buttons);

    m_x->setText(QString::number(values.x));
    m_y->setText(QString::number(values.y));
    m_keepAspect->setChecked(values.keepAspect);
    m_margins->SetMode(values.marginMode);
    // Created after the fields and the box hold their starting values, so filling them cannot be
    // taken for typing.
    m_coupling = new SizeCoupling(*m_x, *m_y, *m_keepAspect, this);
    ShowIdle(true);

    InstallDialogHelp(*this, HelpPage());
    // ShowIdle(true) above gave the focus to OK, so the width has to take it after that call. With
    // its text selected, the first digit typed replaces the old size.
    m_x->setFocus();
    m_x->selectAll();
}

ClipDialog::~ClipDialog()
{
    // Covers a dialog destroyed during a calculation. Left to the base class, the watcher would go
    // as a child object only after this class's own part is gone.
    CalcWatcher::Dispose(m_watcher);
}

QString ClipDialog::HelpPage()
{
    return QStringLiteral("saving.html#custom-copy");
}

ClipDialog::Values ClipDialog::Current() const
{
    Values values;
    // The cap comes before the cast because converting a double outside int's range is undefined:
    // 99999999999 becomes 1000000000, which fits. The limit of 4096 is not applied here, so a
    // typed 5000 is returned as 5000.
    values.x = static_cast<int>(std::min(LooseNumber(*m_x), 1e9));
    values.y = static_cast<int>(std::min(LooseNumber(*m_y), 1e9));
    values.keepAspect = m_keepAspect->isChecked();
    values.marginMode = m_margins->Mode();
    return values;
}

void ClipDialog::ShowIdle(bool idle)
{
    m_abort->setEnabled(!idle);
    for (QPushButton* button : {m_copy, m_ok, m_cancel})
        button->setEnabled(idle);
    // The focus moves after the buttons are switched, since a disabled widget does not accept it.
    if (idle)
        m_ok->setFocus();
    else
        m_abort->setFocus();
}

// Returns as soon as the calculation is started; the result arrives later in Finish. Each early
// return leaves the dialog idle and the clipboard as it was.
void ClipDialog::CopyPicture()
{
    if (m_watcher)
        return;
    const SizeReading reading = ReadPictureSize(*this, m_app.Ui(), *m_x, *m_y);
    if (reading.tooLarge)
        TellLargestSize(*this, m_app.Ui(), *m_x, *m_y);
    const std::optional<QSize> size = reading.size;
    if (!size)
        return;
    const Expression& expression = m_document.Tree();
    CalcWatcher::Request request;
    request.root = expression.GetRoot();
    // The input picture goes along only when the expression uses it; otherwise the request keeps
    // its default input.
    if (expression.m_usesPicture)
        request.input = m_app.Picture().SharedPicture();
    request.width = size->width();
    request.height = size->height();
    request.engine = CalcEngine::Fast;
    request.completedOnly = true;
    // Kept for Finish because the margin buttons stay usable during the calculation: a mode
    // changed meanwhile counts for the next copy, not for this one.
    m_marginMode = m_margins->Mode();
    m_watcher = new CalcWatcher(request, this);
    // A watcher that did not start is dropped before anything is connected. Its failure text is
    // fetched first, while it still exists.
    if (!m_watcher->Started()) {
        m_app.Ui().Message(this, tr("Tesu"), m_watcher->FailureText(), UiServices::Icon::Warning);
        CalcWatcher::Dispose(m_watcher);
        return;
    }
    // One step for each column: a picture 640 wide fills the bar at 640.
    m_progress->setRange(0, size->width());
    m_progress->setValue(0);
    connect(m_watcher, &CalcWatcher::progress, m_progress, &QProgressBar::setValue);
    connect(m_watcher, &CalcWatcher::finished, this, &ClipDialog::Finish);
    ShowIdle(false);
}

void ClipDialog::Abort()
{
    if (m_watcher) {
        // Both connections go before Stop, so that no signal sent while stopping enters Finish,
        // which would dispose of the same watcher. The progress bar is a receiver of its own and
        // needs its own disconnect.
        disconnect(m_watcher, nullptr, this, nullptr);
        disconnect(m_watcher, nullptr, m_progress, nullptr);
        m_watcher->Stop();
        CalcWatcher::Dispose(m_watcher);
    }
    m_progress->setValue(0);
    ShowIdle(true);
}

void ClipDialog::Finish()
{
    // Everything needed from the watcher is taken out before Dispose. The picture is taken only
    // from a completed calculation; otherwise an empty Raster stands in and is not used further.
    const CalcOutcome outcome = m_watcher->Outcome();
    const QString failure = m_watcher->FailureText();
    Raster picture = outcome == CalcOutcome::Completed ? m_watcher->TakePicture() : Raster();
    CalcWatcher::Dispose(m_watcher);
    // The dialog is idle again before any message below appears, so a failed copy leaves it ready
    // for another try.
    m_progress->setValue(0);
    ShowIdle(true);
    if (outcome == CalcOutcome::Aborted)
        return;
    if (outcome != CalcOutcome::Completed) {
        // A picture whose calculation failed somewhere is not the expression's picture.
        QString text = tr("The picture could not be calculated.");
        if (!failure.isEmpty())
            text += QStringLiteral("\n\n") + failure;
        m_app.Ui().Message(this, tr("Tesu"), text, UiServices::Icon::Warning);
        return;
    }
    unsigned a = 0;
    unsigned b = 0;
    // When MarginRatio returns false the picture stays without margins and AddAspectMargins is not
    // called. A result of 0 from the latter counts as failure, and the clipboard then keeps its
    // content.
    if (MarginRatio(m_marginMode, a, b) && AddAspectMargins(picture, a, b) == 0) {
        m_app.Ui().Message(this, tr("Tesu"), tr("There is not enough memory for the picture with its margins."),
                           UiServices::Icon::Error);
        return;
    }
    m_app.Ui().SetClipboardImage(RasterToImage(picture));
    emit copied();
}

void ClipDialog::accept()
{
    if (!m_watcher)
        QDialog::accept();
}

void ClipDialog::reject()
{
    // Escape calls reject() directly, past the disabled Cancel button, so the test has to be here
    // too.
    if (!m_watcher)
        QDialog::reject();
}

void ClipDialog::closeEvent(QCloseEvent* event)
{
    // The title bar's close button arrives here. Without a calculation, QDialog's own handler goes
    // on to reject().
    if (m_watcher)
        event->ignore();
    else
        QDialog::closeEvent(event);
}
