// The batch dialog: its controls and their rules, the "Batch" settings, and the batch engine it drives.
#include "batchdialog.h"

#include "appcontext.h"
#include "batchprompts.h"
#include "elidedpathlabel.h"
#include "queuedtarget.h"
#include "imageformats.h"
#include "rasterimage.h"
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
#include <QShortcut>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <cmath>
#include <limits>
#include <mutex>

namespace {

const char* const kSection = "Batch";
const char* const kMarginTexts[5] = {"normal", "portrait (2:3)", "portrait (3:4)", "landscape (3:2)",
                                     "landscape (4:3)"};
// The longest text the "Same as Tesu directory" button copies.
constexpr int kMaxDirectoryChars = 1023;

QString FromStd(const std::string& text)
{
    return QString::fromStdString(text);
}

// A reason the engine gives after a message, as a sentence of its own.
QString Sentence(const std::string& reason)
{
    QString text = FromStd(reason).trimmed();
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// A bar's range and position; a range beyond what the bar holds is scaled down, and an empty
// range shows an empty bar rather than the busy indicator.
void SetBar(QProgressBar* bar, std::uint64_t maximum, std::uint64_t position)
{
    constexpr std::uint64_t kMost = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    const std::uint64_t scale = maximum > kMost ? maximum / kMost + 1 : 1;
    const int top = static_cast<int>(maximum / scale);
    bar->setRange(0, top > 0 ? top : 1);
    bar->setValue(static_cast<int>(std::min(position, maximum) / scale));
}

// The text of a number field read loosely, as the size coupling reads it: not a number is 0.
double LooseNumber(const QLineEdit* edit)
{
    bool ok = false;
    const qulonglong value = edit->text().toULongLong(&ok);
    return ok ? static_cast<double>(value) : 0.0;
}

} // namespace

// "Last bitmap created": the preview unscaled and centred on dark grey, in a sunken frame.
class BatchPreview final : public QFrame {
public:
    explicit BatchPreview(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
        setAccessibleName(QStringLiteral("Display"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    void SetImage(const QImage* image)
    {
        m_pImage = image;
        update();
    }

    // Room for the largest preview (150 pixels) and the frame.
    QSize sizeHint() const override
    {
        const int side = 150 + 2 * frameWidth() + 12;
        return QSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(63, 63, 63));
            if (m_pImage && !m_pImage->isNull()) {
                // Halves rounded toward minus infinity, as when the preview is wider than the control.
                const int left = static_cast<int>(std::floor((width() - m_pImage->width()) / 2.0));
                const int top = static_cast<int>(std::floor((height() - m_pImage->height()) / 2.0));
                painter.drawImage(left, top, *m_pImage);
            }
        }
        QFrame::paintEvent(event);
    }

private:
    const QImage* m_pImage = nullptr;
};

BatchDialog::BatchDialog(AppContext& app, QWidget* parent, BatchPrompts* prompts)
    : QDialog(parent), m_app(app), m_pPrompts(prompts)
{
    if (!m_pPrompts) {
        m_pOwnPrompts = MakeQtBatchPrompts();
        m_pPrompts = m_pOwnPrompts.get();
    }
    m_reports = std::make_unique<QueuedTarget>(this);
    BatchHost& host = *this;
    m_pEngine = std::make_unique<BatchEngine>(
        host, BatchSources{&app.Messages(), &app.Picture(), &app.Generation(), &app.Random()});
    CreateControls();
    OnInitDialog();
}

BatchDialog::~BatchDialog()
{
    // Reports of workers that are still ending go nowhere; the engine waits for its workers.
    m_reports->Detach();
    if (m_pEngine->IsRunning())
        m_pEngine->Abort();
    m_pEngine.reset();
}

QWidget* BatchDialog::Control(const QString& name) const
{
    return findChild<QWidget*>(name);
}

// --- controls ------------------------------------------------------------------------------------

void BatchDialog::CreateControls()
{
    setWindowTitle(QStringLiteral("Batch creation"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, true);
    setSizeGripEnabled(false);

    const auto help = [](QWidget* widget, const char* text) { widget->setWhatsThis(QString::fromUtf8(text)); };
    const auto control = [](const char* name, QWidget* widget) {
        widget->setObjectName(QString::fromLatin1(name));
        return widget;
    };
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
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
    auto* createBox = new QGroupBox(QStringLiteral("Create bitmaps"), this);
    m_pModeRandom = new QRadioButton(QStringLiteral("from new &random tesu files"), createBox);
    m_pModeFiles = new QRadioButton(QStringLiteral("from &existing tesu files in directory"), createBox);
    help(m_pModeRandom, "Every picture comes from a new random expression, which is written as a .tesu file under "
                        "the same number as its picture.");
    help(m_pModeFiles, "Every .tesu file of the Tesu directory is rendered once, oldest first. A copy of the "
                       "expression is written only when \"Save copy of tesu file to bitmap directory\" is on.");
    control(batchcontrol::kModeRandom, m_pModeRandom);
    control(batchcontrol::kModeFiles, m_pModeFiles);
    {
        auto* layout = new QVBoxLayout(createBox);
        layout->addWidget(m_pModeRandom);
        layout->addWidget(m_pModeFiles);
    }

    // "Tesu files directory".
    auto* tesuBox = new QGroupBox(QStringLiteral("Tesu files directory"), this);
    m_pTesuDir = new QLineEdit(tesuBox);
    m_pTesuSearch = new QPushButton(QStringLiteral("&Search"), tesuBox);
    m_pSaveCopy = new QCheckBox(QStringLiteral("Save cop&y of tesu file to bitmap directory"), tesuBox);
    auto* tesuLabel = new QLabel(QStringLiteral("Tesu directory"), tesuBox);
    tesuLabel->setBuddy(m_pTesuDir);
    help(m_pTesuDir, "The folder where new .tesu files are written, or where the existing .tesu files are read "
                     "from.");
    help(m_pTesuSearch, "Chooses the Tesu directory in a folder chooser.");
    help(m_pSaveCopy, "Writes the .tesu file of every picture into the bitmap directory, named like the picture, "
                      "instead of the Tesu directory.");
    control(batchcontrol::kTesuFolder, m_pTesuDir);
    control(batchcontrol::kTesuBrowse, m_pTesuSearch);
    control(batchcontrol::kSaveCopy, m_pSaveCopy);
    {
        auto* layout = new QGridLayout(tesuBox);
        layout->addWidget(tesuLabel, 0, 0, 1, 2);
        layout->addWidget(m_pTesuDir, 1, 0);
        layout->addWidget(m_pTesuSearch, 1, 1);
        layout->addWidget(m_pSaveCopy, 2, 0, 1, 2);
        layout->setColumnStretch(0, 1);
    }

    // "Bitmap directory and type".
    auto* bmpBox = new QGroupBox(QStringLiteral("Bitmap directory and type"), this);
    m_pBmpDir = new QLineEdit(bmpBox);
    m_pSameAsTesu = new QPushButton(QStringLiteral("Same as Tesu directory"), bmpBox);
    m_pBmpSearch = new QPushButton(QStringLiteral("Searc&h"), bmpBox);
    m_pType = new QComboBox(bmpBox);
    m_pType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* bmpLabel = new QLabel(QStringLiteral("Bitmap directory"), bmpBox);
    bmpLabel->setBuddy(m_pBmpDir);
    auto* typeLabel = new QLabel(QStringLiteral("Bitmap type"), bmpBox);
    typeLabel->setBuddy(m_pType);
    help(m_pBmpDir, "The folder where the pictures are written.");
    help(m_pSameAsTesu, "Copies the Tesu directory into the bitmap directory.");
    help(m_pBmpSearch, "Chooses the bitmap directory in a folder chooser.");
    help(m_pType, "The type of the picture files; the names get its extension.");
    control(batchcontrol::kPictureFolder, m_pBmpDir);
    control(batchcontrol::kSameAsTesu, m_pSameAsTesu);
    control(batchcontrol::kPictureBrowse, m_pBmpSearch);
    control(batchcontrol::kType, m_pType);
    {
        auto* layout = new QGridLayout(bmpBox);
        layout->addWidget(bmpLabel, 0, 0, 1, 2);
        layout->addWidget(m_pBmpDir, 1, 0);
        layout->addWidget(m_pBmpSearch, 1, 1);
        auto* row = new QHBoxLayout;
        row->addWidget(m_pSameAsTesu);
        row->addStretch(1);
        row->addWidget(typeLabel);
        row->addWidget(m_pType);
        layout->addLayout(row, 2, 0, 1, 2);
        layout->setColumnStretch(0, 1);
    }

    // "Bitmap size and quality".
    auto* sizeBox = new QGroupBox(QStringLiteral("Bitmap size and quality"), this);
    m_pX = numberEdit(batchcontrol::kWidth, true);
    m_pY = numberEdit(batchcontrol::kHeight, true);
    m_pKeepAspect = new QCheckBox(QStringLiteral("keep aspect"), sizeBox);
    m_pAntialias = new QCheckBox(QStringLiteral("antialias"), sizeBox);
    help(m_pX, "The width of the pictures in pixels, before margins; at most 4096.");
    help(m_pY, "The height of the pictures in pixels, before margins; at most 4096.");
    help(m_pKeepAspect, "Keeps the ratio of width and height: typing one of them changes the other. The ratio is "
                        "the one the sizes have when this box is ticked.");
    help(m_pAntialias, "Calculates four points per pixel for smoother pictures; takes four times as long.");
    control(batchcontrol::kKeepAspect, m_pKeepAspect);
    control(batchcontrol::kAntialias, m_pAntialias);
    {
        auto* layout = new QGridLayout(sizeBox);
        auto* xLabel = new QLabel(QStringLiteral("X ="), sizeBox);
        auto* yLabel = new QLabel(QStringLiteral("Y ="), sizeBox);
        xLabel->setBuddy(m_pX);
        yLabel->setBuddy(m_pY);
        layout->addWidget(xLabel, 0, 0);
        layout->addWidget(m_pX, 0, 1);
        layout->addWidget(new QLabel(QStringLiteral("Pixel"), sizeBox), 0, 2);
        layout->addWidget(yLabel, 1, 0);
        layout->addWidget(m_pY, 1, 1);
        layout->addWidget(new QLabel(QStringLiteral("Pixel"), sizeBox), 1, 2);
        layout->addWidget(m_pKeepAspect, 2, 0, 1, 3);
        layout->addWidget(m_pAntialias, 3, 0, 1, 3);
        layout->setColumnStretch(3, 1);
    }

    // "Add black margins to fit aspect ratio".
    auto* marginBox = new QGroupBox(QStringLiteral("Add black margins to fit aspect ratio"), this);
    {
        auto* layout = new QVBoxLayout(marginBox);
        for (int mode = 0; mode < 5; ++mode) {
            m_pMargins[mode] = new QRadioButton(QString::fromLatin1(kMarginTexts[mode]), marginBox);
            layout->addWidget(m_pMargins[mode]);
            control(batchcontrol::kMargins[mode], m_pMargins[mode]);
        }
    }
    help(m_pMargins[0], "Saves the pictures as they are calculated.");
    for (int mode = 1; mode < 5; ++mode)
        help(m_pMargins[mode], "Puts black margins around every picture so that the saved file has this page shape; "
                               "the picture itself keeps its size.");

    // "Name generation (Tesu and bitmap)".
    auto* nameBox = new QGroupBox(QStringLiteral("Name generation (Tesu and bitmap)"), this);
    m_pPrefix = new QLineEdit(nameBox);
    control(batchcontrol::kPrefix, m_pPrefix);
    m_pOffset = numberEdit(batchcontrol::kOffset, false);
    m_pSameName = new QCheckBox(QStringLiteral("Same name for bitmap"), nameBox);
    control(batchcontrol::kSameName, m_pSameName);
    help(m_pPrefix, "The first part of every file name; a number of at least six digits follows.");
    help(m_pOffset, "Added to the picture number in the names: with 1000 the first picture is number 001001.");
    help(m_pSameName, "When existing .tesu files are rendered: each picture gets the name of its .tesu file and is "
                      "written beside it.");
    {
        auto* layout = new QGridLayout(nameBox);
        auto* prefixLabel = new QLabel(QStringLiteral("Prefix"), nameBox);
        prefixLabel->setBuddy(m_pPrefix);
        auto* offsetLabel = new QLabel(QStringLiteral("Offset for number"), nameBox);
        offsetLabel->setBuddy(m_pOffset);
        layout->addWidget(prefixLabel, 0, 0);
        layout->addWidget(m_pPrefix, 0, 1);
        layout->addWidget(offsetLabel, 1, 0);
        layout->addWidget(m_pOffset, 1, 1, Qt::AlignLeft);
        layout->addWidget(m_pSameName, 2, 0, 1, 2);
        layout->setColumnStretch(1, 1);
    }

    // Number of pictures, the overwrite prompt and Create.
    m_pCount = numberEdit(batchcontrol::kCount, false);
    m_pOverwrite = new QCheckBox(QStringLiteral("&overwrite prompt"), this);
    m_pCreate = new QPushButton(QStringLiteral("&Create"), this);
    m_pCreate->setAutoDefault(false);
    control(batchcontrol::kOverwrite, m_pOverwrite);
    control(batchcontrol::kCreate, m_pCreate);
    help(m_pCount, "How many pictures a run from new random expressions makes. When existing .tesu files are "
                   "rendered, the number of files found is shown here.");
    help(m_pOverwrite, "Asks before a file that exists already is replaced.");
    help(m_pCreate, "Starts the batch run.");
    auto* countLabel = new QLabel(QStringLiteral("Number of pictures"), this);
    countLabel->setBuddy(m_pCount);

    // "Feedback".
    auto* feedbackBox = new QGroupBox(QStringLiteral("Feedback"), this);
    m_pPreview = new BatchPreview(feedbackBox);
    control(batchcontrol::kPreview, m_pPreview);
    m_pTesuFileLabel = new QLabel(QStringLiteral("Processing tesu file"), feedbackBox);
    control(batchcontrol::kTesuFileLabel, m_pTesuFileLabel);
    m_pTesuFile = new ElidedPathLabel(feedbackBox);
    control(batchcontrol::kTesuFile, m_pTesuFile);
    m_pBitmapName = new ElidedPathLabel(feedbackBox);
    control(batchcontrol::kPictureName, m_pBitmapName);
    m_pPictureBar = new QProgressBar(feedbackBox);
    m_pPictureBar->setTextVisible(false);
    control(batchcontrol::kPictureBar, m_pPictureBar);
    m_pBatchBar = new QProgressBar(feedbackBox);
    m_pBatchBar->setTextVisible(false);
    control(batchcontrol::kBatchBar, m_pBatchBar);
    m_pProgressLine = new QLabel(feedbackBox);
    control(batchcontrol::kProgressLine, m_pProgressLine);
    m_pTimeLine = new QLabel(feedbackBox);
    control(batchcontrol::kTimeLine, m_pTimeLine);
    m_pAbort = new QPushButton(QStringLiteral("&Abort"), feedbackBox);
    m_pAbort->setAutoDefault(false);
    control(batchcontrol::kAbort, m_pAbort);
    help(m_pPreview, "The last picture the run created, reduced to fit.");
    help(m_pTesuFile, "The .tesu file being rendered.");
    help(m_pBitmapName, "The picture file being calculated.");
    help(m_pPictureBar, "How much of the current picture is calculated.");
    help(m_pBatchBar, "How many pictures of the run are finished.");
    help(m_pProgressLine, "How many pictures of the run are finished.");
    help(m_pTimeLine, "The time the run still needs, and at its end the time it took.");
    help(m_pAbort, "Stops the run. The picture being calculated is not written; the files written before stay.");
    {
        auto* layout = new QGridLayout(feedbackBox);
        auto* previewColumn = new QVBoxLayout;
        previewColumn->addWidget(new QLabel(QStringLiteral("Last bitmap created"), feedbackBox));
        previewColumn->addWidget(m_pPreview);
        previewColumn->addStretch(1);
        layout->addLayout(previewColumn, 0, 0, 9, 1);
        layout->addWidget(m_pTesuFileLabel, 0, 1, 1, 2);
        layout->addWidget(m_pTesuFile, 1, 1, 1, 2);
        layout->addWidget(new QLabel(QStringLiteral("Name of bitmap"), feedbackBox), 2, 1, 1, 2);
        layout->addWidget(m_pBitmapName, 3, 1, 1, 2);
        layout->addWidget(new QLabel(QStringLiteral("Progress of bitmap"), feedbackBox), 4, 1);
        layout->addWidget(m_pPictureBar, 4, 2);
        layout->addWidget(new QLabel(QStringLiteral("Progress of batch job"), feedbackBox), 5, 1);
        layout->addWidget(m_pBatchBar, 5, 2);
        layout->addWidget(m_pProgressLine, 6, 1, 1, 2);
        layout->addWidget(m_pTimeLine, 7, 1, 1, 2);
        layout->addWidget(m_pAbort, 8, 2, Qt::AlignRight | Qt::AlignBottom);
        layout->setColumnStretch(2, 1);
        layout->setRowStretch(8, 1);
    }
    // The label stays in the layout when hidden, so that the texts below it do not move.
    QSizePolicy keepRoom = m_pTesuFileLabel->sizePolicy();
    keepRoom.setRetainSizeWhenHidden(true);
    m_pTesuFileLabel->setSizePolicy(keepRoom);

    // OK and Cancel, top right.
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_pOk = buttons->addButton(QDialogButtonBox::Ok);
    m_pCancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_pOk->setDefault(true);
    control(batchcontrol::kOk, m_pOk);
    control(batchcontrol::kCancel, m_pCancel);
    help(m_pOk, "Stores the settings of this dialog and closes it.");
    help(m_pCancel, "Closes the dialog without storing its settings.");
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
    countRow->addWidget(m_pCount);
    countRow->addSpacing(fontMetrics().averageCharWidth() * 2);
    countRow->addWidget(m_pOverwrite);
    countRow->addStretch(1);
    countRow->addWidget(m_pCreate);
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
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(m_pModeFiles, &QRadioButton::toggled, this, &BatchDialog::OnCreateMode);
    connect(m_pSameName, &QCheckBox::clicked, this, &BatchDialog::OnSameName);
    connect(m_pKeepAspect, &QCheckBox::clicked, this, &BatchDialog::OnKeepAspect);
    connect(m_pX, &QLineEdit::textChanged, this, [this] { OnSizeChanged(m_pX, m_pY, true); });
    connect(m_pY, &QLineEdit::textChanged, this, [this] { OnSizeChanged(m_pY, m_pX, false); });
    connect(m_pTesuSearch, &QPushButton::clicked, this,
            [this] { OnSearch(m_pTesuDir, QStringLiteral("Directory for tesu files")); });
    connect(m_pBmpSearch, &QPushButton::clicked, this,
            [this] { OnSearch(m_pBmpDir, QStringLiteral("Directory for bmp files")); });
    connect(m_pSameAsTesu, &QPushButton::clicked, this, &BatchDialog::OnSameAsTesu);
    connect(m_pCreate, &QPushButton::clicked, this, &BatchDialog::OnCreate);
    connect(m_pAbort, &QPushButton::clicked, this, &BatchDialog::OnAbort);

    // F1: the What's This text of the control that has the focus.
    auto* contextHelp = new QShortcut(QKeySequence::HelpContents, this);
    connect(contextHelp, &QShortcut::activated, this, [this] {
        QWidget* focus = focusWidget();
        if (focus && !focus->whatsThis().isEmpty())
            QWhatsThis::showText(focus->mapToGlobal(focus->rect().center()), focus->whatsThis(), focus);
    });
}

// --- opening, settings, exchange -----------------------------------------------------------------

void BatchDialog::OnInitDialog()
{
    m_bQuietSize = true;
    PutFields();
    m_pAbort->setEnabled(false);

    m_imgPreview = QImage(100, 100, QImage::Format_RGB32);
    m_imgPreview.fill(Qt::white);
    {
        QPainter painter(&m_imgPreview);
        painter.setPen(QColor(0, 255, 0));
        painter.setFont(QFont());
        painter.drawText(m_imgPreview.rect(), Qt::AlignCenter | Qt::TextSingleLine, QStringLiteral("No picture"));
    }
    m_pPreview->SetImage(&m_imgPreview);

    BuildTypeList();
    LoadSettings();
    LimitSize();

    m_pProgressLine->setText(FromStd(ReadyText()));
    m_pTimeLine->clear();
    m_pBitmapName->setText(QString());
    m_pTesuFile->setText(QString());
    m_pTesuFileLabel->hide();

    PutFields();
    m_dRatio = m_fields.y != 0 ? static_cast<double>(m_fields.x) / m_fields.y : 0.0;
    m_bQuietSize = false;
    m_bLocked = true;
    LockControls(false);
}

void BatchDialog::BuildTypeList()
{
    m_pType->clear();
    for (const std::string& entry : BatchTypeList(BuildImageTypeFilter(kSaveTypesMask)))
        m_pType->addItem(FromStd(entry));
    m_pType->setCurrentIndex(-1);
    SelectType(QStringLiteral("*.bmp"));
}

// Selects the first entry that begins with `type`, ignoring case; without one the selection stays.
void BatchDialog::SelectType(const QString& type)
{
    if (type.isEmpty())
        return;
    for (int i = 0; i < m_pType->count(); ++i) {
        if (m_pType->itemText(i).startsWith(type, Qt::CaseInsensitive)) {
            m_pType->setCurrentIndex(i);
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
    m_fields.tesuDir = text("TesuDir", QDir::toNativeSeparators(QDir::currentPath()));
    m_fields.bmpDir = text("BmpDir", m_fields.tesuDir);
    m_fields.bmpExt = text("BmpExt", m_fields.bmpExt);
    m_fields.prefix = text("Filename", QStringLiteral("TesuPic"));
    m_fields.x = number("XPixel", 100);
    m_fields.y = number("YPixel", 100);
    m_fields.keepAspect = number("KeepAspect", 1) != 0;
    m_fields.createMode = number("CreateMode", 0) == 1 ? 1 : 0;
    m_fields.saveCopy = number("TesuCopy", 0) != 0;
    m_fields.offset = static_cast<std::uint32_t>(number("offset", 0));
    const int margin = number("Mode", 0);
    m_fields.marginMode = margin >= 0 && margin < 5 ? margin : 0;
    m_fields.antialias = number("AntiAlias", 0) != 0;
    m_fields.sameName = number("SameName", 0) != 0;
    m_fields.noOverwrite = number("NoOverwrite", 1) != 0;
}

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

// A size that, read as unsigned, is 4096 or more becomes 4096 (a negative one too).
void BatchDialog::LimitSize()
{
    for (int* side : {&m_fields.x, &m_fields.y})
        if (static_cast<unsigned>(*side) >= static_cast<unsigned>(kBatchMaxSide))
            *side = kBatchMaxSide;
}

void BatchDialog::PutFields()
{
    // The dialog fills the size fields with what they held: that is no typing to couple.
    const bool quiet = m_bQuietSize;
    m_bQuietSize = true;
    m_bPutting = true;
    m_pTesuDir->setText(m_fields.tesuDir);
    m_pBmpDir->setText(m_fields.bmpDir);
    SelectType(m_fields.bmpExt);
    m_pPrefix->setText(m_fields.prefix);
    m_pCount->setText(QString::number(m_fields.count));
    m_pX->setText(QString::number(m_fields.x));
    m_pY->setText(QString::number(m_fields.y));
    m_pKeepAspect->setChecked(m_fields.keepAspect);
    (m_fields.createMode == 1 ? m_pModeFiles : m_pModeRandom)->setChecked(true);
    m_pSaveCopy->setChecked(m_fields.saveCopy);
    m_pOffset->setText(QString::number(m_fields.offset));
    m_pMargins[m_fields.marginMode]->setChecked(true);
    m_pAntialias->setChecked(m_fields.antialias);
    m_pSameName->setChecked(m_fields.sameName);
    m_pOverwrite->setChecked(m_fields.noOverwrite);
    m_bPutting = false;
    m_bQuietSize = quiet;
    // The mode shown may have changed: its rules decide which name fields can be used.
    if (!m_bLocked)
        OnCreateMode();
}

// Reads the controls in the order of the exchange; at a number field that holds no number the
// standard message is shown and that field and those after it keep their values.
bool BatchDialog::ReadFields()
{
    m_fields.tesuDir = m_pTesuDir->text();
    m_fields.bmpDir = m_pBmpDir->text();
    m_fields.bmpExt = m_pType->currentIndex() >= 0 ? m_pType->currentText() : QString();
    m_fields.prefix = m_pPrefix->text();
    if (!ReadUnsigned(m_pCount, m_fields.count) || !ReadSigned(m_pX, m_fields.x) || !ReadSigned(m_pY, m_fields.y))
        return false;
    m_fields.keepAspect = m_pKeepAspect->isChecked();
    m_fields.createMode = m_pModeFiles->isChecked() ? 1 : 0;
    m_fields.saveCopy = m_pSaveCopy->isChecked();
    if (!ReadUnsigned(m_pOffset, m_fields.offset))
        return false;
    for (int mode = 0; mode < 5; ++mode)
        if (m_pMargins[mode]->isChecked())
            m_fields.marginMode = mode;
    m_fields.antialias = m_pAntialias->isChecked();
    m_fields.sameName = m_pSameName->isChecked();
    m_fields.noOverwrite = m_pOverwrite->isChecked();
    return true;
}

bool BatchDialog::ReadUnsigned(QLineEdit* edit, std::uint32_t& value)
{
    bool ok = false;
    const qulonglong number = edit->text().trimmed().toULongLong(&ok);
    if (!ok || number > std::numeric_limits<std::uint32_t>::max()) {
        FailField(edit, QStringLiteral("Enter a positive integer."));
        return false;
    }
    value = static_cast<std::uint32_t>(number);
    return true;
}

bool BatchDialog::ReadSigned(QLineEdit* edit, int& value)
{
    bool ok = false;
    const int number = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        FailField(edit, QStringLiteral("Enter an integer."));
        return false;
    }
    value = number;
    return true;
}

void BatchDialog::FailField(QLineEdit* edit, const QString& text)
{
    m_app.Ui().Message(this, QStringLiteral("Tesu"), text, UiServices::Icon::Warning);
    edit->setFocus();
    edit->selectAll();
}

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
    if (lock == m_bLocked)
        return;
    m_bLocked = lock;
    m_fields.sameName = m_pSameName->isChecked();
    m_fields.createMode = m_pModeRandom->isChecked() ? 0 : 1;
    const bool on = !lock;
    // "keep aspect" stays usable during a run.
    for (QWidget* widget :
         {static_cast<QWidget*>(m_pOk), static_cast<QWidget*>(m_pCancel), static_cast<QWidget*>(m_pModeRandom),
          static_cast<QWidget*>(m_pModeFiles), static_cast<QWidget*>(m_pTesuDir),
          static_cast<QWidget*>(m_pTesuSearch), static_cast<QWidget*>(m_pSaveCopy), static_cast<QWidget*>(m_pBmpDir),
          static_cast<QWidget*>(m_pBmpSearch), static_cast<QWidget*>(m_pType), static_cast<QWidget*>(m_pX),
          static_cast<QWidget*>(m_pY), static_cast<QWidget*>(m_pAntialias), static_cast<QWidget*>(m_pCreate),
          static_cast<QWidget*>(m_pOverwrite), static_cast<QWidget*>(m_pSameAsTesu)})
        widget->setEnabled(on);
    for (QRadioButton* margin : m_pMargins)
        margin->setEnabled(on);
    m_pAbort->setEnabled(lock);
    const bool names = on && (m_fields.createMode == 0 || !m_fields.sameName);
    m_pPrefix->setEnabled(names);
    m_pOffset->setEnabled(names);
    m_pCount->setEnabled(on && m_fields.createMode == 0);
    m_pSameName->setEnabled(on && m_fields.createMode == 1);
    if (on) {
        m_pOk->setFocus();
        m_pPictureBar->setValue(0);
        m_pBatchBar->setValue(0);
    } else {
        m_pAbort->setFocus();
    }
}

void BatchDialog::OnCreateMode()
{
    if (m_bPutting)
        return;
    m_fields.sameName = m_pSameName->isChecked();
    const bool files = m_pModeFiles->isChecked();
    m_pCount->setEnabled(!files);
    m_pSameName->setEnabled(files);
    const bool names = !files || !m_fields.sameName;
    m_pPrefix->setEnabled(names);
    m_pOffset->setEnabled(names);
}

void BatchDialog::OnSameName()
{
    m_fields.sameName = m_pSameName->isChecked();
    m_pPrefix->setEnabled(!m_fields.sameName);
    m_pOffset->setEnabled(!m_fields.sameName);
}

void BatchDialog::OnKeepAspect()
{
    ReadFields();
    // Without a height the ratio is undefined, and typing couples nothing until it is set again.
    m_dRatio = m_fields.y != 0 && m_fields.x > 0 && m_fields.y > 0 ? static_cast<double>(m_fields.x) / m_fields.y
                                                                     : 0.0;
}

// The X–Y coupling: typing one size sets the other from the ratio, truncated toward zero.
void BatchDialog::OnSizeChanged(QLineEdit* changed, QLineEdit* other, bool changedIsX)
{
    if (m_bQuietSize)
        return;
    m_fields.keepAspect = m_pKeepAspect->isChecked();
    if (!m_fields.keepAspect || !(m_dRatio > 0.0) || !std::isfinite(m_dRatio))
        return;
    const double typed = LooseNumber(changed);
    const double shown = LooseNumber(other);
    const double wanted = changedIsX ? typed / m_dRatio : typed * m_dRatio;
    if (shown == wanted)
        return;
    const double truncated = std::trunc(std::min(wanted, 1e18));
    m_bQuietSize = true;
    other->setText(QString::number(static_cast<qulonglong>(truncated)));
    m_bQuietSize = false;
}

void BatchDialog::OnSearch(QLineEdit* edit, const QString& title)
{
    const BatchPrompts::Folder folder = m_pPrompts->ChooseFolder(this, title, edit->text());
    if (!folder.chosen)
        return;
    if (folder.path.isEmpty()) {
        m_app.Ui().Message(this, QStringLiteral("Tesu"), QStringLiteral("FAILED_GET_DIRECTORY"),
                           UiServices::Icon::Error);
        return;
    }
    edit->setText(QDir::toNativeSeparators(folder.path));
}

void BatchDialog::OnSameAsTesu()
{
    const QString tesuDir = m_pTesuDir->text().left(kMaxDirectoryChars);
    if (!tesuDir.isEmpty())
        m_pBmpDir->setText(tesuDir);
}

// --- OK and Cancel -----------------------------------------------------------------------------------

void BatchDialog::accept()
{
    if (IsRunning())
        return;
    // A field that holds no number is reported; the others are stored all the same, and the
    // dialog stays open until every field is valid.
    const bool valid = ReadFields();
    LimitSize();
    StoreSettings();
    if (valid)
        QDialog::accept();
}

void BatchDialog::reject()
{
    if (IsRunning())
        return;
    QDialog::reject();
}

void BatchDialog::closeEvent(QCloseEvent* event)
{
    if (IsRunning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// --- the run -------------------------------------------------------------------------------------------

template <typename F>
void BatchDialog::CallEngine(F&& call)
{
    ++m_nEngineDepth;
    call();
    --m_nEngineDepth;
    if (m_nEngineDepth == 0)
        DeliverDeferred();
}

void BatchDialog::DeliverDeferred()
{
    while (!m_deferred.empty()) {
        const BatchReport report = m_deferred.front();
        m_deferred.pop_front();
        ++m_nEngineDepth;
        m_pEngine->HandleReport(report);
        --m_nEngineDepth;
    }
}

void BatchDialog::OnCreate()
{
    if (IsRunning())
        return;
    ReadFields();
    m_params = Parameters();
    m_bInCreate = true;
    CallEngine([this] { m_pEngine->Create(m_params); });
    m_bInCreate = false;
    if (m_pEngine->LastEnd() == BatchEnd::Refused) {
        PutFields();
        return;
    }
    // The fields made files: they are stored as OK stores them, so that closing with Cancel
    // afterwards does not lose the settings of the files on disk.
    LimitSize();
    StoreSettings();
}

void BatchDialog::OnAbort()
{
    CallEngine([this] { m_pEngine->Abort(); });
}

void BatchDialog::HandleReport(const BatchReport& report)
{
    // A report that arrives while the engine is busy (a message box of its own is open) waits
    // until the engine returns.
    if (m_nEngineDepth > 0)
        m_deferred.push_back(report);
    else
        CallEngine([this, &report] { m_pEngine->HandleReport(report); });
}

void BatchDialog::PostReport(const BatchReport& report)
{
    m_reports->Post([this, report] { HandleReport(report); });
}

void BatchDialog::ShowMessage(const BatchMessage& message)
{
    QString text = FromStd(message.text);
    const QString reason = Sentence(message.reason);
    if (!reason.isEmpty())
        text += QLatin1Char('\n') + reason;
    m_app.Ui().Message(this, FromStd(message.caption), text, UiServices::Icon::Warning);
}

OverwriteAnswer BatchDialog::AskOverwrite(const std::vector<std::string>& paths)
{
    QStringList files;
    for (const std::string& path : paths)
        files << FromStd(path);
    return m_pPrompts->AskOverwrite(this, files);
}

bool BatchDialog::PrepareOutput(const BatchParameters& parameters)
{
    // The folders are made as the command line makes them; the manifest goes beside the pictures.
    std::string folder, reason;
    if (!MakeBatchFolders(parameters, folder, reason)) {
        ShowMessage({batchtext::CannotMakeFolder(folder), batchtext::kCaptionBatch, reason});
        return false;
    }
    const std::string path = JoinPath(BatchPictureFolder(parameters), BatchManifest::kFileName);
    m_pManifest = std::make_unique<BatchManifest>();
    m_bManifestFailed = false;
    if (!m_pManifest->Open(path, reason)) {
        m_pManifest.reset();
        ShowMessage({batchtext::CannotWriteManifest(path), batchtext::kCaptionBatch, reason});
        return false;
    }
    // The dialog's generator is not seeded by the user: there is no seed to record.
    m_pManifest->SetRun(std::string(), std::to_string(parameters.x) + "x" + std::to_string(parameters.y),
                        parameters.antialias, BatchMarginName(parameters.marginMode), parameters.reproducible);
    return true;
}

void BatchDialog::PictureFinished(const BatchPictureRecord& record)
{
    std::string reason;
    if (!m_pManifest || m_bManifestFailed || m_pManifest->Record(record, reason))
        return;
    // Said once a run; the pictures matter more than their list, and the run goes on.
    m_bManifestFailed = true;
    ShowMessage({batchtext::CannotWriteManifest(m_pManifest->Path()), batchtext::kCaptionBatch, reason});
}

void BatchDialog::FeedbackChanged(const BatchFeedback& feedback)
{
    m_pProgressLine->setText(FromStd(feedback.progressLine));
    m_pTimeLine->setText(FromStd(feedback.timeLine));
    m_pBitmapName->setText(FromStd(feedback.bitmapName));
    m_pTesuFile->setText(FromStd(feedback.tesuFile));
    m_pTesuFileLabel->setVisible(feedback.tesuLabelVisible);
    SetBar(m_pPictureBar, static_cast<std::uint64_t>(std::max(feedback.pictureBarMax, 0)),
           static_cast<std::uint64_t>(std::max(feedback.pictureBarPos, 0)));
    SetBar(m_pBatchBar, feedback.batchBarMax, feedback.batchBarPos);

    // Rendering a folder's files, the number of pictures is the number found: the engine
    // tells it once it has listed the folder, when the run starts or when none was found.
    if (m_bInCreate && m_params.createMode == 1 && (feedback.locked || feedback.numberOfPictures == 0) &&
        feedback.numberOfPictures <= std::numeric_limits<std::uint32_t>::max()) {
        m_fields.count = static_cast<std::uint32_t>(feedback.numberOfPictures);
        m_pCount->setText(QString::number(m_fields.count));
    }

    // Yes to All turns the prompt off for the rest of the run, and the box with it.
    if (m_bPromptShown && !feedback.overwritePrompt) {
        m_pOverwrite->setChecked(false);
        m_fields.noOverwrite = false;
    }
    m_bPromptShown = feedback.overwritePrompt;

    if (feedback.previewVersion != m_nPreviewVersion) {
        m_nPreviewVersion = feedback.previewVersion;
        ShowPreview();
    }
    LockControls(feedback.locked);
}

void BatchDialog::ShowPreview()
{
    m_imgPreview = RasterToImage(m_pEngine->Preview());
    m_pPreview->SetImage(&m_imgPreview);
}
