// The batch dialog: its controls and their rules, the "Batch" settings, and the batch engine it drives.
#include "batchdialog.h"

#include "appcontext.h"
#include "batchprompts.h"
#include "dialoghelp.h"
#include "elidedpathlabel.h"
#include "queuedtarget.h"
#include "imageformats.h"
#include "pictureside.h"
#include "rasterimage.h"
#include "sentence.h"
#include "settingsstore.h"
#include "uiservices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// LoadSettings and StoreSettings both pass this name as the section, so changing it would leave
// settings stored earlier unread and every field at its default.
const char* const kSection = "Batch";
// The index is the margin mode itself: the radio buttons, m_fields.marginMode and the stored
// "Mode" number all use it, so reordering the texts would change what a stored number means. The
// texts are only marked for translation here; CreateControls passes them through tr, in the same
// "BatchDialog" context.
const char* const kMarginTexts[5] = {
    QT_TRANSLATE_NOOP("BatchDialog", "normal"),          QT_TRANSLATE_NOOP("BatchDialog", "portrait (2:3)"),
    QT_TRANSLATE_NOOP("BatchDialog", "portrait (3:4)"),  QT_TRANSLATE_NOOP("BatchDialog", "landscape (3:2)"),
    QT_TRANSLATE_NOOP("BatchDialog", "landscape (4:3)")};
// The longest text the "Same as Tesu directory" button copies.
constexpr int kMaxDirectoryChars = 1023;

// QString reads the bytes as UTF-8, the counterpart of the toStdString calls that fill the
// settings and the run's parameters, so paths with non-Latin letters survive the round trip.
QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// A bar's range and position; a range beyond what the bar holds is scaled down, and an empty
// range shows an empty bar rather than the busy indicator.
void SetBar(QProgressBar* bar, std::uint64_t maximum, std::uint64_t position)
{
    // The bar counts in int. A maximum of 5,000,000,000 gives scale 5,000,000,000 / 2,147,483,647
    // + 1 = 3 and a top of 1,666,666,666. The position is divided by the same scale, so the share
    // shown stays right.
    constexpr std::uint64_t kMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    const std::uint64_t scale = maximum > kMost ? maximum / kMost + 1 : 1;
    const int top = static_cast<int>(maximum / scale);
    bar->setRange(0, top > 0 ? top : 1);
    // Cutting the position to the maximum before scaling keeps it inside the range. With a maximum
    // of 0 the range is 0 to 1 and the value 0, which is the empty bar.
    bar->setValue(static_cast<int>(std::min(position, maximum) / scale));
}

// The text of a number field read loosely, as the size coupling reads it: not a number is 0.
double LooseNumber(const QLineEdit* edit)
{
    // The validator lets only digits be typed, but an empty field, or more digits than 64 bits
    // hold, still fails to convert and counts as 0. No message appears, because this runs at each
    // keystroke.
    bool ok = false;
    const qulonglong value = edit->text().toULongLong(&ok);
    return ok ? static_cast<double>(value) : 0.0;
}

} // namespace

// "Last bitmap created": the preview unscaled and centred on dark grey, in a sunken frame.
class BatchPreview final : public QFrame {
public:
    // The class has no Q_OBJECT of its own, so a plain tr would look the name up under QFrame;
    // BatchDialog::tr finds it among the dialog's texts. The fixed size policy makes sizeHint the
    // actual size in the layout.
    explicit BatchPreview(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
        setAccessibleName(BatchDialog::tr("Display"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Keeps the pointer, not a copy: the image must outlive its use here. The dialog passes the
    // address of its member m_previewImage each time, so after changing the picture it has to call
    // this again to get a repaint.
    void SetImage(const QImage* image)
    {
        m_image = image;
        update();
    }

    // Room for the largest preview (150 pixels) and the frame.
    QSize sizeHint() const override
    {
        // With a frame width of 2 this is 150 + 4 + 12 = 166 pixels a side, which leaves 6 pixels
        // of grey around a picture of 150.
        const int side = 150 + 2 * frameWidth() + 12;
        return QSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QFrame::paintEvent opens its own on the
            // same widget, as two painters must not be active on one device. Drawing the frame
            // last also keeps it above the picture.
            QPainter painter(this);
            painter.fillRect(rect(), QColor(63, 63, 63));
            if (m_image && !m_image->isNull()) {
                // Halves rounded toward minus infinity, as when the preview is wider than the control.
                const int left = static_cast<int>(std::floor((width() - m_image->width()) / 2.0));
                // In a control 166 high, a picture of 101 gives 32.5 and so 32. One of 171 gives
                // -2.5 and so -3, where integer division would give -2.
                const int top = static_cast<int>(std::floor((height() - m_image->height()) / 2.0));
                painter.drawImage(left, top, *m_image);
            }
        }
        QFrame::paintEvent(event);
    }

private:
    // Not owned. While it is null, paintEvent draws just the grey ground and the frame.
    const QImage* m_image = nullptr;
};

// The order matters: ReportsWaiting needs m_reports, so the queue exists before the run that
// reports through it, and PrepareFields writes into controls that CreateControls must have made.
// Prompts passed in stay the caller's and must outlive the dialog; without any, the dialog makes
// its own and keeps them in m_ownPrompts.
BatchDialog::BatchDialog(AppContext& app, QWidget* parent, BatchPrompts* prompts)
    : QDialog(parent), m_app(app), m_prompts(prompts)
{
    if (!m_prompts) {
        m_ownPrompts = MakeQtBatchPrompts();
        m_prompts = m_ownPrompts.get();
    }
    m_reports = std::make_unique<QueuedTarget>(this);
    BatchFront& front = *this;
    m_run = std::make_unique<BatchRun>(
        front, BatchSources{&app.Messages(), &app.Picture(), &app.Generation(), &app.Random()});
    CreateControls();
    PrepareFields();
}

BatchDialog::~BatchDialog()
{
    // Reports of workers that are still ending go nowhere; the run aborts and its engine waits
    // for its workers.
    m_reports->Detach();
    // Destroying the run here, in the body, means every other member of the dialog is still alive
    // while it shuts down, since the run holds a reference to the dialog as its front. Left to the
    // members' own destruction, that would depend on their order in the class.
    m_run.reset();
}

// Searches all descendants by the object name that CreateControls sets, so a control without such
// a name cannot be found here. The result is null when nothing matches.
QWidget* BatchDialog::Control(const QString& name) const
{
    return findChild<QWidget*>(name);
}

// --- controls ------------------------------------------------------------------------------------

void BatchDialog::CreateControls()
{
    setWindowTitle(tr("Batch creation"));
    setSizeGripEnabled(false);

    const auto help = [](QWidget* widget, const QString& text) { widget->setWhatsThis(text); };
    const auto control = [](const char* name, QWidget* widget) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    // The pattern also accepts an empty text and any number of digits, so ReadUnsigned and
    // ReadSigned still have to reject empty and overflowing fields. It restrains typing only:
    // setText bypasses it.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // The width limit, ten digits and some room, bounds what is visible and not how much can be
    // typed. The edit starts as a child of the dialog; the layout it is added to later moves it
    // into that layout's group box.
    const auto numberEdit = [&](const char* id, bool right) {
        auto* edit = new QLineEdit(this);
        edit->setValidator(digits);
        if (right)
            edit->setAlignment(Qt::AlignRight);
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
        control(id, edit);
        return edit;
    };

    // "Create bitmaps".
    auto* createBox = new QGroupBox(tr("Create bitmaps"), this);
    // The two buttons exclude each other because they share a parent, as do the margin buttons in
    // their own box. Moving one to another parent would break its group. Since switching either
    // way toggles m_modeFiles, connecting that button alone is enough for FollowMode.
    m_modeRandom = new QRadioButton(tr("from new &random tesu files"), createBox);
    m_modeFiles = new QRadioButton(tr("from &existing tesu files in directory"), createBox);
    help(m_modeRandom, tr("Every picture comes from a new random expression, which is written as a .tesu file under "
                           "the same number as its picture."));
    help(m_modeFiles, tr("Every .tesu file of the Tesu directory is rendered once, oldest first. A copy of the "
                          "expression is written only when \"Save copy of tesu file to bitmap directory\" is on."));
    control(batchcontrol::kModeRandom, m_modeRandom);
    control(batchcontrol::kModeFiles, m_modeFiles);
    {
        auto* layout = new QVBoxLayout(createBox);
        layout->addWidget(m_modeRandom);
        layout->addWidget(m_modeFiles);
    }

    // "Tesu files directory".
    auto* tesuBox = new QGroupBox(tr("Tesu files directory"), this);
    m_tesuDir = new QLineEdit(tesuBox);
    m_tesuSearch = new QPushButton(tr("&Search"), tesuBox);
    m_saveCopy = new QCheckBox(tr("Save cop&y of tesu file to bitmap directory"), tesuBox);
    auto* tesuLabel = new QLabel(tr("Tesu directory"), tesuBox);
    tesuLabel->setBuddy(m_tesuDir);
    help(m_tesuDir, tr("The folder where new .tesu files are written, or where the existing .tesu files are read "
                        "from."));
    help(m_tesuSearch, tr("Chooses the Tesu directory in a folder chooser."));
    help(m_saveCopy, tr("Writes the .tesu file of every picture into the bitmap directory, named like the picture, "
                         "instead of the Tesu directory."));
    control(batchcontrol::kTesuFolder, m_tesuDir);
    control(batchcontrol::kTesuBrowse, m_tesuSearch);
    control(batchcontrol::kSaveCopy, m_saveCopy);
    {
        auto* layout = new QGridLayout(tesuBox);
        layout->addWidget(tesuLabel, 0, 0, 1, 2);
        layout->addWidget(m_tesuDir, 1, 0);
        layout->addWidget(m_tesuSearch, 1, 1);
        layout->addWidget(m_saveCopy, 2, 0, 1, 2);
        layout->setColumnStretch(0, 1);
    }

    // "Bitmap directory and type".
    auto* bmpBox = new QGroupBox(tr("Bitmap directory and type"), this);
    m_bmpDir = new QLineEdit(bmpBox);
    m_sameAsTesu = new QPushButton(tr("Same as Tesu directory"), bmpBox);
    m_bmpSearch = new QPushButton(tr("Searc&h"), bmpBox);
    m_type = new QComboBox(bmpBox);
    m_type->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* bmpLabel = new QLabel(tr("Bitmap directory"), bmpBox);
    bmpLabel->setBuddy(m_bmpDir);
    auto* typeLabel = new QLabel(tr("Bitmap type"), bmpBox);
    typeLabel->setBuddy(m_type);
    help(m_bmpDir, tr("The folder where the pictures are written."));
    help(m_sameAsTesu, tr("Copies the Tesu directory into the bitmap directory."));
    help(m_bmpSearch, tr("Chooses the bitmap directory in a folder chooser."));
    help(m_type, tr("The type of the picture files; the names get its extension."));
    control(batchcontrol::kPictureFolder, m_bmpDir);
    control(batchcontrol::kSameAsTesu, m_sameAsTesu);
    control(batchcontrol::kPictureBrowse, m_bmpSearch);
    control(batchcontrol::kType, m_type);
    {
        auto* layout = new QGridLayout(bmpBox);
        layout->addWidget(bmpLabel, 0, 0, 1, 2);
        layout->addWidget(m_bmpDir, 1, 0);
        layout->addWidget(m_bmpSearch, 1, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(m_sameAsTesu);
        row->addStretch(1);
        row->addWidget(typeLabel);
        row->addWidget(m_type);
        layout->addLayout(row, 2, 0, 1, 2);
        layout->setColumnStretch(0, 1);
    }

    // "Bitmap size and quality".
    auto* sizeBox = new QGroupBox(tr("Bitmap size and quality"), this);
    m_x = numberEdit(batchcontrol::kWidth, true);
    m_y = numberEdit(batchcontrol::kHeight, true);
    m_keepAspect = new QCheckBox(tr("keep aspect"), sizeBox);
    m_antialias = new QCheckBox(tr("antialias"), sizeBox);
    help(m_x, tr("The width of the pictures in pixels, before margins; at most 4096."));
    help(m_y, tr("The height of the pictures in pixels, before margins; at most 4096."));
    help(m_keepAspect, tr("Keeps the ratio of width and height: typing one of them changes the other. The ratio is "
                           "the one the sizes have when this box is ticked."));
    help(m_antialias, tr("Calculates four points per pixel for smoother pictures; takes four times as long."));
    control(batchcontrol::kKeepAspect, m_keepAspect);
    control(batchcontrol::kAntialias, m_antialias);
    {
        auto* layout = new QGridLayout(sizeBox);
        auto* xLabel = new QLabel(tr("X ="), sizeBox);
        auto* yLabel = new QLabel(tr("Y ="), sizeBox);
        xLabel->setBuddy(m_x);
        yLabel->setBuddy(m_y);
        layout->addWidget(xLabel, 0, 0);
        layout->addWidget(m_x, 0, 1);
        layout->addWidget(new QLabel(tr("Pixel"), sizeBox), 0, 2);
        layout->addWidget(yLabel, 1, 0);
        layout->addWidget(m_y, 1, 1);
        layout->addWidget(new QLabel(tr("Pixel"), sizeBox), 1, 2);
        layout->addWidget(m_keepAspect, 2, 0, 1, 3);
        layout->addWidget(m_antialias, 3, 0, 1, 3);
        layout->setColumnStretch(3, 1);
    }

    // "Add black margins to fit aspect ratio".
    auto* marginBox = new QGroupBox(tr("Add black margins to fit aspect ratio"), this);
    {
        auto* layout = new QVBoxLayout(marginBox);
        for (int mode = 0; mode < 5; ++mode) {
            m_margins[mode] = new QRadioButton(tr(kMarginTexts[mode]), marginBox);
            layout->addWidget(m_margins[mode]);
            control(batchcontrol::kMargins[mode], m_margins[mode]);
        }
    }
    help(m_margins[0], tr("Saves the pictures as they are calculated."));
    for (int mode = 1; mode < 5; ++mode)
        help(m_margins[mode], tr("Puts black margins around every picture so that the saved file has this page shape; "
                                  "the picture itself keeps its size."));

    // "Name generation (Tesu and bitmap)".
    auto* nameBox = new QGroupBox(tr("Name generation (Tesu and bitmap)"), this);
    m_prefix = new QLineEdit(nameBox);
    control(batchcontrol::kPrefix, m_prefix);
    m_offset = numberEdit(batchcontrol::kOffset, false);
    m_sameName = new QCheckBox(tr("Same name for bitmap"), nameBox);
    control(batchcontrol::kSameName, m_sameName);
    help(m_prefix, tr("The first part of every file name; a number of at least six digits follows."));
    help(m_offset, tr("Added to the picture number in the names: with 1000 the first picture is number 001001."));
    help(m_sameName, tr("When existing .tesu files are rendered: each picture gets the name of its .tesu file and is "
                         "written beside it."));
    {
        auto* layout = new QGridLayout(nameBox);
        auto* prefixLabel = new QLabel(tr("Prefix"), nameBox);
        prefixLabel->setBuddy(m_prefix);
        auto* offsetLabel = new QLabel(tr("Offset for number"), nameBox);
        offsetLabel->setBuddy(m_offset);
        layout->addWidget(prefixLabel, 0, 0);
        layout->addWidget(m_prefix, 0, 1);
        layout->addWidget(offsetLabel, 1, 0);
        layout->addWidget(m_offset, 1, 1, Qt::AlignLeft);
        layout->addWidget(m_sameName, 2, 0, 1, 2);
        layout->setColumnStretch(1, 1);
    }

    // Number of pictures, the overwrite prompt and Create.
    m_count = numberEdit(batchcontrol::kCount, false);
    m_overwrite = new QCheckBox(tr("&overwrite prompt"), this);
    m_create = new QPushButton(tr("&Create"), this);
    // Push buttons in a QDialog are auto-default, so Enter would press this one whenever it has
    // the focus. Without that, Enter goes to the default button, OK.
    m_create->setAutoDefault(false);
    control(batchcontrol::kOverwrite, m_overwrite);
    control(batchcontrol::kCreate, m_create);
    help(m_count, tr("How many pictures a run from new random expressions makes. When existing .tesu files are "
                      "rendered, the number of files found is shown here."));
    help(m_overwrite, tr("Asks before a file that exists already is replaced."));
    help(m_create, tr("Starts the batch run."));
    auto* countLabel = new QLabel(tr("Number of pictures"), this);
    countLabel->setBuddy(m_count);

    // "Feedback".
    auto* feedbackBox = new QGroupBox(tr("Feedback"), this);
    m_preview = new BatchPreview(feedbackBox);
    control(batchcontrol::kPreview, m_preview);
    m_tesuFileLabel = new QLabel(tr("Processing tesu file"), feedbackBox);
    control(batchcontrol::kTesuFileLabel, m_tesuFileLabel);
    m_tesuFile = new ElidedPathLabel(feedbackBox);
    control(batchcontrol::kTesuFile, m_tesuFile);
    m_bitmapName = new ElidedPathLabel(feedbackBox);
    control(batchcontrol::kPictureName, m_bitmapName);
    m_pictureBar = new QProgressBar(feedbackBox);
    m_pictureBar->setTextVisible(false);
    control(batchcontrol::kPictureBar, m_pictureBar);
    m_batchBar = new QProgressBar(feedbackBox);
    m_batchBar->setTextVisible(false);
    control(batchcontrol::kBatchBar, m_batchBar);
    m_progressLine = new QLabel(feedbackBox);
    control(batchcontrol::kProgressLine, m_progressLine);
    m_timeLine = new QLabel(feedbackBox);
    control(batchcontrol::kTimeLine, m_timeLine);
    m_skippedLine = new QLabel(feedbackBox);
    control(batchcontrol::kSkippedLine, m_skippedLine);
    m_abort = new QPushButton(tr("&Abort"), feedbackBox);
    m_abort->setAutoDefault(false);
    control(batchcontrol::kAbort, m_abort);
    help(m_preview, tr("The last picture the run created, reduced to fit."));
    help(m_tesuFileLabel, tr("Shown while existing .tesu files are rendered: the file below is the one being "
                             "rendered."));
    help(m_tesuFile, tr("The .tesu file being rendered."));
    help(m_bitmapName, tr("The picture file being calculated."));
    help(m_pictureBar, tr("How much of the current picture is calculated."));
    help(m_batchBar, tr("How many pictures of the run are finished."));
    help(m_progressLine, tr("How many pictures of the run are finished."));
    help(m_timeLine, tr("The time the run still needs, and at its end the time it took."));
    help(m_skippedLine, tr("How many dull pictures the run passed over (\"Skip dull pictures\" in Random "
                           "Functions)."));
    help(m_abort, tr("Stops the run. The picture being calculated is not written; the files written before stay."));
    {
        auto* layout = new QGridLayout(feedbackBox);
        auto* previewColumn = new QVBoxLayout;
        previewColumn->addWidget(new QLabel(tr("Last bitmap created"), feedbackBox));
        previewColumn->addWidget(m_preview);
        previewColumn->addStretch(1);
        // Spans rows 0 to 8, all the rows of the texts and bars beside it. A row added there needs
        // this span and the stretch of row 8 adjusted.
        layout->addLayout(previewColumn, 0, 0, 9, 1);
        layout->addWidget(m_tesuFileLabel, 0, 1, 1, 2);
        layout->addWidget(m_tesuFile, 1, 1, 1, 2);
        layout->addWidget(new QLabel(tr("Name of bitmap"), feedbackBox), 2, 1, 1, 2);
        layout->addWidget(m_bitmapName, 3, 1, 1, 2);
        layout->addWidget(new QLabel(tr("Progress of bitmap"), feedbackBox), 4, 1);
        layout->addWidget(m_pictureBar, 4, 2);
        layout->addWidget(new QLabel(tr("Progress of batch job"), feedbackBox), 5, 1);
        layout->addWidget(m_batchBar, 5, 2);
        layout->addWidget(m_progressLine, 6, 1, 1, 2);
        layout->addWidget(m_timeLine, 7, 1, 1, 2);
        layout->addWidget(m_skippedLine, 8, 1, Qt::AlignLeft | Qt::AlignBottom);
        layout->addWidget(m_abort, 8, 2, Qt::AlignRight | Qt::AlignBottom);
        layout->setColumnStretch(2, 1);
        layout->setRowStretch(8, 1);
    }
    // The label stays in the layout when hidden, so that the texts below it do not move.
    QSizePolicy keepRoom = m_tesuFileLabel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_tesuFileLabel->setSizePolicy(keepRoom);

    // OK and Cancel, top right.
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_ok->setDefault(true);
    control(batchcontrol::kOk, m_ok);
    control(batchcontrol::kCancel, m_cancel);
    help(m_ok, tr("Stores the settings of this dialog and closes it."));
    help(m_cancel, tr("Closes the dialog without storing its settings."));
    connect(buttons, &QDialogButtonBox::accepted, this, &BatchDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &BatchDialog::reject);

    // Left: what to make and where; right: size, margins and the buttons; below: the feedback.
    auto* left = new QVBoxLayout;
    left->addWidget(createBox);
    left->addWidget(tesuBox);
    left->addWidget(bmpBox);
    left->addWidget(nameBox);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(countLabel);
    countRow->addWidget(m_count);
    countRow->addSpacing(fontMetrics().averageCharWidth() * 2);
    countRow->addWidget(m_overwrite);
    countRow->addStretch(1);
    countRow->addWidget(m_create);
    left->addLayout(countRow);
    left->addStretch(1);

    auto* right = new QVBoxLayout;
    auto* top = new QHBoxLayout;
    top->addWidget(sizeBox, 1);
    top->addWidget(buttons, 0, Qt::AlignTop);
    right->addLayout(top);
    right->addWidget(marginBox);
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(feedbackBox);
    // The dialog cannot be made smaller than its layout needs, also when longer translations or
    // larger fonts raise that minimum.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    // These connections exist before PrepareFields runs, so filling the controls from code fires
    // them too. That is why FollowMode checks m_putting and KeepAspectWhileTyping checks
    // m_quietSize.
    connect(m_modeFiles, &QRadioButton::toggled, this, &BatchDialog::FollowMode);
    connect(m_sameName, &QCheckBox::toggled, this, &BatchDialog::FollowMode);
    connect(m_saveCopy, &QCheckBox::toggled, this, &BatchDialog::FollowMode);
    // The signal clicked comes only from the user, unlike toggled. With toggled, the setChecked in
    // PutFields would call TakeAspectRatio, which reads all the controls back while they are only
    // partly filled.
    connect(m_keepAspect, &QCheckBox::clicked, this, &BatchDialog::TakeAspectRatio);
    // textChanged also fires for setText, so setting the other size from here would call back for
    // that field if m_quietSize did not stop it.
    connect(m_x, &QLineEdit::textChanged, this, [this] { KeepAspectWhileTyping(m_x, m_y, true); });
    connect(m_y, &QLineEdit::textChanged, this, [this] { KeepAspectWhileTyping(m_y, m_x, false); });
    connect(m_tesuSearch, &QPushButton::clicked, this,
            [this] { BrowseForFolder(m_tesuDir, tr("Directory for tesu files")); });
    connect(m_bmpSearch, &QPushButton::clicked, this,
            [this] { BrowseForFolder(m_bmpDir, tr("Directory for bmp files")); });
    connect(m_sameAsTesu, &QPushButton::clicked, this, &BatchDialog::CopyTesuFolder);
    connect(m_create, &QPushButton::clicked, this, &BatchDialog::StartRun);
    connect(m_abort, &QPushButton::clicked, this, &BatchDialog::AbortRun);

    InstallDialogHelp(*this, HelpPage());
}

QString BatchDialog::HelpPage()
{
    return QStringLiteral("batch.html");
}

// --- opening, settings, exchange -----------------------------------------------------------------

void BatchDialog::PrepareFields()
{
    // Stays set until the ratio is known. Otherwise the first sizes put into the fields could
    // change each other through a ratio that does not belong to them.
    m_quietSize = true;
    PutFields();
    m_abort->setEnabled(false);

    m_previewImage = QImage(100, 100, QImage::Format_RGB32);
    m_previewImage.fill(Qt::white);
    {
        // The block ends the painter before the preview gets the image, as an image should not be
        // read elsewhere while it is still being painted on.
        QPainter painter(&m_previewImage);
        painter.setPen(QColor(0, 255, 0));
        painter.setFont(QFont());
        painter.drawText(m_previewImage.rect(), Qt::AlignCenter | Qt::TextSingleLine, tr("No picture"));
    }
    m_preview->SetImage(&m_previewImage);

    // The list must be filled before the second PutFields, because SelectType can only choose
    // among entries that exist. Settings are loaded and sizes limited before that call too, so the
    // controls show the values that will be used.
    BuildTypeList();
    LoadSettings();
    LimitSize();

    m_progressLine->setText(FromStd(ReadyText()));
    m_timeLine->clear();
    m_bitmapName->setText(QString());
    m_tesuFile->setText(QString());
    m_tesuFileLabel->hide();

    PutFields();
    // Taken from the limited sizes: 300 by 200 gives 1.5. A height of 0 gives a ratio of 0, which
    // KeepAspectWhileTyping treats as no coupling.
    m_ratio = m_fields.y != 0 ? static_cast<double>(m_fields.x) / m_fields.y : 0.0;
    m_quietSize = false;
    // LockControls does nothing when the state is unchanged. Claiming to be locked first forces a
    // full unlocking pass, which enables the controls, applies the rules of FollowMode, empties
    // the bars and gives OK the focus.
    m_locked = true;
    LockControls(false);
}

void BatchDialog::BuildTypeList()
{
    m_type->clear();
    // Only types that a picture can be written as: a run with any other would fail at its
    // first picture.
    for (const std::string& entry : WritableBatchTypeList())
        m_type->addItem(FromStd(entry));
    // Adding the first entry to an empty combo box selects it. Clearing that means a list without
    // a "*.bmp" entry shows no choice at all, which ReadFields turns into an empty type.
    m_type->setCurrentIndex(-1);
    SelectType(QStringLiteral("*.bmp"));
}

// Selects the first entry that begins with `type`, ignoring case; without one the selection stays.
void BatchDialog::SelectType(const QString& type)
{
    // Every text begins with the empty string, so without this check an empty type would select
    // the first entry.
    if (type.isEmpty())
        return;
    for (int i = 0; i < m_type->count(); ++i) {
        if (m_type->itemText(i).startsWith(type, Qt::CaseInsensitive)) {
            m_type->setCurrentIndex(i);
            return;
        }
    }
}

void BatchDialog::LoadSettings()
{
    SettingsStore& store = m_app.Store();
    const auto text = [&](const char* name, const QString& otherwise) {
        return FromStd(store.ReadString(kSection, name, otherwise.toStdString()));
    };
    const auto number = [&](const char* name, int otherwise) { return store.ReadInt(kSection, name, otherwise); };
    // This must be read before "BmpDir", which falls back to the value just loaded: with neither
    // stored, both folders become the current directory.
    m_fields.tesuDir = text("TesuDir", QDir::toNativeSeparators(QDir::currentPath()));
    m_fields.bmpDir = text("BmpDir", m_fields.tesuDir);
    m_fields.bmpExt = text("BmpExt", m_fields.bmpExt);
    m_fields.prefix = text("Filename", QStringLiteral("TesuPic"));
    m_fields.x = number("XPixel", 100);
    m_fields.y = number("YPixel", 100);
    m_fields.keepAspect = number("KeepAspect", 1) != 0;
    // Any number other than 1 counts as mode 0, so an unexpected stored value cannot lead to a
    // third mode.
    m_fields.createMode = number("CreateMode", 0) == 1 ? 1 : 0;
    m_fields.saveCopy = number("TesuCopy", 0) != 0;
    // Settings hold signed numbers, so an offset above 2,147,483,647 is stored as a negative one
    // and turned back here: 3,000,000,000 is written as -1,294,967,296 and read again as
    // 3,000,000,000.
    m_fields.offset = static_cast<std::uint32_t>(number("offset", 0));
    const int margin = number("Mode", 0);
    // The mode indexes the five entries of m_margins in PutFields without a further check, so a
    // number outside 0 to 4, such as 7, has to become 0 here.
    m_fields.marginMode = margin >= 0 && margin < 5 ? margin : 0;
    m_fields.antialias = number("AntiAlias", 0) != 0;
    m_fields.sameName = number("SameName", 0) != 0;
    // Despite its name, 1 means that the prompt is on: the value goes to the "overwrite prompt"
    // box and, through Parameters, to overwritePrompt.
    m_fields.noOverwrite = number("NoOverwrite", 1) != 0;
}

// Writes m_fields and not the controls, so callers run ReadFields and LimitSize first. The number
// of pictures is not among the stored values.
void BatchDialog::StoreSettings()
{
    SettingsStore& store = m_app.Store();
    store.WriteString(kSection, "TesuDir", m_fields.tesuDir.toStdString());
    store.WriteString(kSection, "BmpDir", m_fields.bmpDir.toStdString());
    store.WriteString(kSection, "BmpExt", m_fields.bmpExt.toStdString());
    store.WriteString(kSection, "Filename", m_fields.prefix.toStdString());
    store.WriteInt(kSection, "TesuCopy", m_fields.saveCopy ? 1 : 0);
    store.WriteInt(kSection, "KeepAspect", m_fields.keepAspect ? 1 : 0);
    store.WriteInt(kSection, "XPixel", m_fields.x);
    store.WriteInt(kSection, "YPixel", m_fields.y);
    store.WriteInt(kSection, "Mode", m_fields.marginMode);
    store.WriteInt(kSection, "CreateMode", m_fields.createMode);
    store.WriteInt(kSection, "offset", static_cast<int>(m_fields.offset));
    store.WriteInt(kSection, "AntiAlias", m_fields.antialias ? 1 : 0);
    store.WriteInt(kSection, "SameName", m_fields.sameName ? 1 : 0);
    store.WriteInt(kSection, "NoOverwrite", m_fields.noOverwrite ? 1 : 0);
}

// Changes only m_fields. The edits go on showing what was typed until PutFields runs.
void BatchDialog::LimitSize()
{
    m_fields.x = CapPictureSide(m_fields.x);
    m_fields.y = CapPictureSide(m_fields.y);
}

void BatchDialog::PutFields()
{
    // The dialog fills the size fields with what they held: that is no typing to couple.
    const bool quiet = m_quietSize;
    m_quietSize = true;
    // Each setChecked may fire FollowMode, which copies the "Same name for bitmap" box into
    // m_fields.sameName. Without this flag, switching the mode button would overwrite a loaded
    // value with the box's old state before the box itself is set below.
    m_putting = true;
    m_tesuDir->setText(m_fields.tesuDir);
    m_bmpDir->setText(m_fields.bmpDir);
    SelectType(m_fields.bmpExt);
    m_prefix->setText(m_fields.prefix);
    m_count->setText(QString::number(m_fields.count));
    m_x->setText(QString::number(m_fields.x));
    m_y->setText(QString::number(m_fields.y));
    m_keepAspect->setChecked(m_fields.keepAspect);
    (m_fields.createMode == 1 ? m_modeFiles : m_modeRandom)->setChecked(true);
    m_saveCopy->setChecked(m_fields.saveCopy);
    m_offset->setText(QString::number(m_fields.offset));
    m_margins[m_fields.marginMode]->setChecked(true);
    m_antialias->setChecked(m_fields.antialias);
    m_sameName->setChecked(m_fields.sameName);
    m_overwrite->setChecked(m_fields.noOverwrite);
    m_putting = false;
    // Restores the earlier state instead of clearing the flag, because PrepareFields calls this
    // while it keeps the coupling off for longer.
    m_quietSize = quiet;
    // The mode shown may have changed: its rules decide which name fields can be used.
    if (!m_locked)
        FollowMode();
}

// Reads the controls in the order of the exchange; at a number field that holds no number the
// standard message is shown and that field and those after it keep their values.
bool BatchDialog::ReadFields()
{
    m_fields.tesuDir = m_tesuDir->text();
    m_fields.bmpDir = m_bmpDir->text();
    m_fields.bmpExt = m_type->currentIndex() >= 0 ? m_type->currentText() : QString();
    m_fields.prefix = m_prefix->text();
    // The || stops at the first field that fails, so the user sees one message and not three. If
    // the width fails, the new folders, type, prefix and count are already taken, while width,
    // height and everything after them keep their former values.
    if (!ReadUnsigned(m_count, m_fields.count) || !ReadSigned(m_x, m_fields.x) || !ReadSigned(m_y, m_fields.y))
        return false;
    m_fields.keepAspect = m_keepAspect->isChecked();
    m_fields.createMode = m_modeFiles->isChecked() ? 1 : 0;
    m_fields.saveCopy = m_saveCopy->isChecked();
    if (!ReadUnsigned(m_offset, m_fields.offset))
        return false;
    for (int mode = 0; mode < 5; ++mode)
        if (m_margins[mode]->isChecked())
            m_fields.marginMode = mode;
    m_fields.antialias = m_antialias->isChecked();
    m_fields.sameName = m_sameName->isChecked();
    m_fields.noOverwrite = m_overwrite->isChecked();
    return true;
}

// Accepts 0 to 4,294,967,295. The text is converted with 64 bits first, so that 4,294,967,296 is
// seen as too large instead of wrapping to 0. On failure `value` is left as it was.
bool BatchDialog::ReadUnsigned(QLineEdit* edit, std::uint32_t& value)
{
    bool ok = false;
    const qulonglong number = edit->text().trimmed().toULongLong(&ok);
    if (!ok || number > std::numeric_limits<std::uint32_t>::max()) {
        FailField(edit, tr("Enter a positive integer."));
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

// An empty field, or a number beyond int such as 2,147,483,648, is reported and leaves `value`
// alone. Sizes that pass are not limited here; LimitSize does that.
bool BatchDialog::ReadSigned(QLineEdit* edit, int& value)
{
    bool ok = false;
    const int number = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        FailField(edit, tr("Enter an integer."));
        return false;
    }
    value = number;
    return true;
}

// Focus and selection are set after the message, so the user returns to the faulty field and the
// next key typed replaces its whole text.
void BatchDialog::FailField(QLineEdit* edit, const QString& text)
{
    m_app.Ui().Message(this, tr("Tesu"), text, UiServices::Icon::Warning);
    edit->setFocus();
    edit->selectAll();
}

// Copies m_fields and not the controls, so what the user typed counts only after ReadFields.
BatchParameters BatchDialog::Parameters() const
{
    BatchParameters p;
    p.tesuDir = m_fields.tesuDir.toStdString();
    p.bmpDir = m_fields.bmpDir.toStdString();
    p.bmpType = m_fields.bmpExt.toStdString();
    p.prefix = m_fields.prefix.toStdString();
    p.x = m_fields.x;
    p.y = m_fields.y;
    p.antialias = m_fields.antialias;
    p.marginMode = m_fields.marginMode;
    p.offset = m_fields.offset;
    p.count = m_fields.count;
    p.createMode = m_fields.createMode;
    p.saveCopy = m_fields.saveCopy;
    p.sameName = m_fields.sameName;
    p.overwritePrompt = m_fields.noOverwrite;
    // One picture at a time, its calculation spread over the cores.
    p.jobs = 1;
    p.threadsPerJob = 0;
    return p;
}

// --- locking and the controls' rules ---------------------------------------------------------------

void BatchDialog::LockControls(bool lock)
{
    // FeedbackChanged calls this at each progress report. Without the early return, every report
    // during a run would move the focus back to Abort and enable that button again after AbortRun
    // has disabled it.
    if (lock == m_locked)
        return;
    m_locked = lock;
    m_fields.sameName = m_sameName->isChecked();
    m_fields.createMode = m_modeRandom->isChecked() ? 0 : 1;
    const bool on = !lock;
    // "keep aspect" stays usable during a run.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_ok), static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_modeRandom),
          static_cast<QWidget*>(m_modeFiles), static_cast<QWidget*>(m_tesuDir),
          static_cast<QWidget*>(m_tesuSearch), static_cast<QWidget*>(m_saveCopy), static_cast<QWidget*>(m_type),
          static_cast<QWidget*>(m_x), static_cast<QWidget*>(m_y), static_cast<QWidget*>(m_antialias),
          static_cast<QWidget*>(m_create), static_cast<QWidget*>(m_overwrite)})
        widget->setEnabled(on);
    for (QRadioButton* margin : m_margins)
        margin->setEnabled(on);
    m_abort->setEnabled(lock);
    // Comes after m_locked is set, because FollowMode reads it. The count, the prefix, the offset,
    // the same-name box and the bitmap folder are missing from the list above, as their state
    // depends on the mode as well as on the lock. It also has to run after the loop, which enables
    // without regard to the mode.
    FollowMode();
    // The control that had the focus may just have been disabled, so the focus goes to a button
    // that works in the new state: Abort during a run, OK otherwise.
    if (on) {
        m_ok->setFocus();
        m_pictureBar->setValue(0);
        m_batchBar->setValue(0);
    } else {
        m_abort->setFocus();
    }
}

// Which fields can be used follows the mode, "Same name for bitmap" and the copies: a field
// that has no effect on the run is disabled. While a run goes on every one of them is.
void BatchDialog::FollowMode()
{
    // While PutFields is filling the controls they show a mixture of old and new values; it calls
    // this method itself once they agree.
    if (m_putting)
        return;
    m_fields.sameName = m_sameName->isChecked();
    const bool on = !m_locked;
    const bool files = m_modeFiles->isChecked();
    BatchParameters rules;
    rules.createMode = files ? 1 : 0;
    rules.sameName = m_fields.sameName;
    rules.saveCopy = m_saveCopy->isChecked();
    m_count->setEnabled(on && !files);
    m_sameName->setEnabled(on && files);
    // The prefix and offset are open for random pictures whatever the same-name box holds, and for
    // existing files only while that box is off. With files and "Same name for bitmap" both on,
    // the names come from the .tesu files and both fields are closed.
    const bool names = on && (!files || !m_fields.sameName);
    m_prefix->setEnabled(names);
    m_offset->setEnabled(names);
    // Only the mode and the two boxes are filled into `rules`; the other parameters keep their
    // defaults, so the answer of UsesBitmapFolder must not come to depend on them without filling
    // them here too.
    const bool bitmapFolder = on && UsesBitmapFolder(rules);
    for (QWidget* widget : {static_cast<QWidget*>(m_bmpDir), static_cast<QWidget*>(m_bmpSearch),
                            static_cast<QWidget*>(m_sameAsTesu)})
        widget->setEnabled(bitmapFolder);
}

void BatchDialog::TakeAspectRatio()
{
    // Runs when the box is ticked and also when it is cleared. If a field holds no number its
    // message appears here, and the ratio is then calculated from the sizes that m_fields still
    // holds.
    ReadFields();
    // Without a height the ratio is undefined, and typing couples nothing until it is set again.
    m_ratio = m_fields.y != 0 && m_fields.x > 0 && m_fields.y > 0 ? static_cast<double>(m_fields.x) / m_fields.y
                                                                     : 0.0;
}

// The X–Y coupling: typing one size sets the other from the ratio, truncated toward zero.
void BatchDialog::KeepAspectWhileTyping(QLineEdit* changed, QLineEdit* other, bool changedIsX)
{
    if (m_quietSize)
        return;
    m_fields.keepAspect = m_keepAspect->isChecked();
    // Written as !(m_ratio > 0.0) so that a ratio that is not a number is turned away together
    // with zero and negative ones.
    if (!m_fields.keepAspect || !(m_ratio > 0.0) || !std::isfinite(m_ratio))
        return;
    const double typed = LooseNumber(changed);
    const double shown = LooseNumber(other);
    // The ratio is width by height, so a typed width is divided and a typed height multiplied. At
    // 1.5, typing 500 as X gives 333.33 and sets Y to 333. Clearing X sets Y to 0, but the ratio
    // lives in m_ratio and not in the fields, so the next digits typed couple correctly again.
    const double wanted = changedIsX ? typed / m_ratio : typed * m_ratio;
    if (shown == wanted)
        return;
    // The cap keeps the conversion to a 64-bit integer defined: at a ratio of 0.5, a typed X of
    // 10,000,000,000,000,000,000 would ask for twice that, more than the type holds.
    const double truncated = std::trunc(std::min(wanted, 1e18));
    // Without this, setting Y to 333 would couple back at once: 333 times 1.5 is 499.5, and the
    // 500 being typed would turn into 499.
    m_quietSize = true;
    other->setText(QString::number(static_cast<qulonglong>(truncated)));
    m_quietSize = false;
}

void BatchDialog::BrowseForFolder(QLineEdit* edit, const QString& title)
{
    const BatchPrompts::Folder folder = m_prompts->ChooseFolder(this, title, edit->text());
    // A cancelled chooser leaves the field as it is. A confirmed choice without a path is a
    // different case, and gets the error message below.
    if (!folder.chosen)
        return;
    if (folder.path.isEmpty()) {
        m_app.Ui().Message(this, tr("Tesu"), tr("FAILED_GET_DIRECTORY"),
                           UiServices::Icon::Error);
        return;
    }
    edit->setText(QDir::toNativeSeparators(folder.path));
}

void BatchDialog::CopyTesuFolder()
{
    const QString tesuDir = m_tesuDir->text().left(kMaxDirectoryChars);
    // An empty Tesu directory is not copied, so the button cannot wipe out a bitmap directory
    // already entered.
    if (!tesuDir.isEmpty())
        m_bmpDir->setText(tesuDir);
}

// --- OK and Cancel -----------------------------------------------------------------------------------

void BatchDialog::accept()
{
    if (IsRunning())
        return;
    // A field that holds no number is reported; the others are stored all the same, and the
    // dialog stays open until every field is valid.
    const bool valid = ReadFields();
    // Runs also when a field was invalid, so that what gets stored is within the limits in either
    // case.
    LimitSize();
    StoreSettings();
    if (valid)
        QDialog::accept();
}

void BatchDialog::reject()
{
    // Escape reaches this method without the Cancel button, so disabling that button during a run
    // is not enough to keep the dialog open.
    if (IsRunning())
        return;
    QDialog::reject();
}

void BatchDialog::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when its close button is used during a run; the run
    // has to end or be aborted first.
    if (IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- the run -------------------------------------------------------------------------------------------

void BatchDialog::StartRun()
{
    if (IsRunning())
        return;
    ReadFields();
    // Kept as a member because FeedbackChanged looks at its createMode, also while Start is still
    // working.
    m_params = Parameters();
    m_skippedLine->clear();
    // Marks the time inside Start. Only feedback arriving then may write the number of files found
    // into the count field; later progress reports leave that field alone.
    m_inCreate = true;
    m_run->Start(m_params);
    m_inCreate = false;
    // A refused run stores nothing. The fields are put back into the controls, so that they show
    // the values as they were read.
    if (m_run->LastEnd() == BatchEnd::Refused) {
        PutFields();
        return;
    }
    // The fields made files: they are stored as OK stores them, so that closing with Cancel
    // afterwards does not lose the settings of the files on disk.
    LimitSize();
    StoreSettings();
}

void BatchDialog::AbortRun()
{
    // The run ends once its workers have stopped; the controls unlock then (FeedbackChanged).
    m_abort->setEnabled(false);
    // Abort stays disabled while the workers stop: feedback that still says locked changes nothing
    // in LockControls, so the button is not enabled again.
    m_run->Abort();
}

void BatchDialog::ReportsWaiting()
{
    // Touches no control itself but queues the delivery, and DeliverReports then leads to
    // FeedbackChanged. Once the destructor has detached m_reports, a report posted here goes
    // nowhere.
    m_reports->Post([this] { m_run->DeliverReports(); });
}

void BatchDialog::ShowMessage(const BatchMessage& message)
{
    QString text = FromStd(message.text);
    const QString reason = Sentence(message.reason);
    // The reason goes on a line of its own, and an empty one adds no line, so the message does not
    // end in a blank line.
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    m_app.Ui().Message(this, FromStd(message.caption), text, UiServices::Icon::Warning);
}

OverwriteAnswer BatchDialog::AskOverwrite(const std::vector<std::string>& paths)
{
    QStringList files;
    for (const std::string& path : paths)
        files << FromStd(path);
    return m_prompts->AskOverwrite(this, files);
}

void BatchDialog::RunEnded(BatchEnd)
{
    // Which way the run ended makes no difference to this line. StartRun has cleared it, so with
    // nothing skipped it stays empty and shows no zero.
    if (const std::uint64_t skipped = m_run->Engine().DullSkipped(); skipped > 0)
        m_skippedLine->setText(FromStd(batchtext::SkippedDull(skipped)));
}

// Each call brings the complete state, and every text is set again from it, so a missed
// intermediate report leaves nothing wrong on the screen. Only the count field, the overwrite box,
// the preview and the lock react to particular values or changes.
void BatchDialog::FeedbackChanged(const BatchFeedback& feedback)
{
    m_progressLine->setText(FromStd(feedback.progressLine));
    m_timeLine->setText(FromStd(feedback.timeLine));
    m_bitmapName->setText(FromStd(feedback.bitmapName));
    m_tesuFile->setText(FromStd(feedback.tesuFile));
    m_tesuFileLabel->setVisible(feedback.tesuLabelVisible);
    // A negative int turned into an unsigned 64-bit number would be huge, -1 becoming
    // 18,446,744,073,709,551,615, so negative values are raised to 0 first.
    SetBar(m_pictureBar, static_cast<std::uint64_t>(std::max(feedback.pictureBarMax, 0)),
           static_cast<std::uint64_t>(std::max(feedback.pictureBarPos, 0)));
    SetBar(m_batchBar, feedback.batchBarMax, feedback.batchBarPos);

    // Rendering a folder's files, the number of pictures is the number found: the engine
    // tells it once it has listed the folder, when the run starts or when none was found.
    if (m_inCreate && m_params.createMode == 1 && (feedback.locked || feedback.numberOfPictures == 0) &&
        feedback.numberOfPictures <= std::numeric_limits<std::uint32_t>::max()) {
        // The check against the 32-bit maximum above makes this cast exact; a larger number leaves
        // the count as it was. Field and control are set together, so that a later PutFields shows
        // the same number.
        m_fields.count = static_cast<std::uint32_t>(feedback.numberOfPictures);
        m_count->setText(QString::number(m_fields.count));
    }

    // Yes to All turns the prompt off for the rest of the run, and the box with it.
    if (m_promptShown && !feedback.overwritePrompt) {
        m_overwrite->setChecked(false);
        m_fields.noOverwrite = false;
    }
    // Remembers the last state, so that only a change from on to off clears the box. A run started
    // with the prompt off never meets that condition.
    m_promptShown = feedback.overwritePrompt;

    // Progress reports come far more often than finished pictures, so the raster is converted
    // again only when its version has changed.
    if (feedback.previewVersion != m_previewVersion) {
        m_previewVersion = feedback.previewVersion;
        ShowPreview();
    }
    // Has to be last: when the run ends, unlocking sets both bars to 0, and a SetBar after it
    // would fill them again.
    LockControls(feedback.locked);
}

void BatchDialog::ShowPreview()
{
    // The new image replaces the contents of the same member, the "No picture" placeholder at
    // first, so the pointer held by the preview stays valid. SetImage is still needed, because it
    // asks for the repaint.
    m_previewImage = RasterToImage(m_run->Engine().Preview());
    m_preview->SetImage(&m_previewImage);
}
