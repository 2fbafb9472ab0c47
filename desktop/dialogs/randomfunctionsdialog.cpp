// "Random Functions": the fields and their exchange with the values, the rules of Apply,
// Default, Black and White and OK, the terminals' pictures and the live preview.
#include "randomfunctionsdialog.h"

#include "skipdull.h"

#include "appcontext.h"
#include "calcjob.h"
#include "calcwatcher.h"
#include "dialoghelp.h"
#include "inputpicture.h"
#include "rasterimage.h"
#include "storedform.h"
#include "random15.h"
#include "uiservices.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <span>

namespace {

// Edits the settings that random expressions are grown from, beside a live preview. The
// constructor turns the settings into whole-number values in m_values, builds the fields and fills
// them; Apply and OK read the fields back, and OK emits the result as settings. An edit merely
// restarts a single-shot timer, whose timeout grows a tree from the fields as they stand and hands
// it to a CalcWatcher job, and the finished picture lands in the preview frame. A job walks a tree
// that the dialog owns, so the job has to go before its tree does.
constexpr unsigned kScale = 10000;   // a weight of 1 in hundredths of a percent
// Levels count from 1 in the fields and from 0 in the settings, so 20 here is stored as 19.
constexpr unsigned kMaxLevel = 20;
// In device-independent pixels. StartPreview multiplies it by the pixel ratio and rounds up: at a
// ratio of 1.5 the job draws 144 by 144 pixels, which show as 96 by 96.
constexpr int kPreviewSide = 96;
// Also device-independent: at a ratio of 1.25, 22.5 is rounded up to 23 drawn pixels.
constexpr int kTerminalPictureSide = 18;
// How long the preview waits for the typing to pause before it grows a new tree.
constexpr int kPreviewDelayMs = 250;

// A kind's field: its label, the weight that "Black and White" gives it, and what the kind
// draws (for the field's help).
struct KindField {
    // Serves as the index into the weights, m_weightFields and KindName.
    NodeKind kind;
    // Kept as source text: QT_TRANSLATE_NOOP merely marks it for translation, and tr() looks it up
    // when the controls are built.
    const char* label;
    // On the same scale as the weights. Each table adds up to 10000, and SetBlackAndWhite relies
    // on that, as it does not rescale; a change to one entry needs a matching change in another.
    unsigned blackAndWhite;
    // Inserted into the middle of help sentences, so it has to read on from them, without a
    // capital or a full stop.
    const char* draws;
};

// The fields in the order the groups lay them out, column by column.
const KindField kTerminalFields[] = {
    {K_BW, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "BW(random)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "a grey of its own random shade")},
    {K_RGB, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "RGB(r, r, r)"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "a colour of three random channels")},
    {K_X, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "X"), 2000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the horizontal position, dark at the left and light at the right")},
    {K_Y, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "Y"), 2000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the vertical position")},
    {K_R, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "R"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the distance from the middle")},
    {K_R2, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "R2"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the square of the distance from the middle")},
    {K_R2C, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "R2C(r, r)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the square of the distance from a random centre")},
    {K_PHI, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "PHI"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the angle around the middle")},
    {K_XYM, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "XYM"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the position as a colour: red follows x, green follows y, blue their mean")},
    {K_CIR, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "CIR"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "a turn of the plane as a colour: red follows -y, green follows x")},
    {K_SPIR, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "SPIR(random)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "a spiral around the middle, wound by a random amount")},
    {K_SPIRC, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "SPIRC(r,r,r)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "a spiral around a random centre")},
    {K_PIC, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "PIC"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the loaded input picture (black while none is loaded)")},
};
// The nonzero black-and-white weights here are ten of 500 and five of 1000, together 10000. A kind
// listed in kExchangeOrder needs an entry in this table or the one above, because the entries
// create the fields that the exchange looks up.
const KindField kFunctionFields[] = {
    {K_SIN, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "sin(A)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the sine of its argument")},
    {K_COS, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "cos(A)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the cosine of its argument")},
    {K_EXP, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "exp(A)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the exponential of its argument")},
    {K_LN, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "ln(A)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the logarithm of its argument")},
    {K_NEG, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "neg(A)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "its argument negated")},
    {K_CURT, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "curt(A)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the cube root of its argument")},
    {K_CUB, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "cub(A)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the cube of its argument")},
    {K_PLUS, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "plus(A,B)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the sum of its two arguments")},
    {K_MINUS, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "minus(A,B)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the difference of its two arguments")},
    {K_TIMES, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "times(A,B)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the product of its two arguments")},
    {K_DIV1, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "div1(A,B)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "a division of its two arguments")},
    {K_FMOD, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "fmod(A,B)"), 500,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the remainder of dividing its first argument by its second")},
    {K_MIN, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "min(A,B)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the smaller of its two arguments, channel by channel")},
    {K_MAXG, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "maxg(A,B)"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the brighter of its two arguments, as a whole colour")},
    {K_MING, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "ming(A,B)"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the darker of its two arguments, as a whole colour")},
    {K_MAX, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "max(A,B)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the larger of its two arguments, channel by channel")},
    {K_CROSS, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "cross(A,B)"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "the cross product of its two arguments' colours")},
    {K_RGB3, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "rgb(A,B,C)"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "a colour made of one channel of each of its three arguments")},
    {K_IF, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "if(A,B,C)"), 1000,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "its second or third argument, as its first argument chooses")},
    {K_IF3, QT_TRANSLATE_NOOP("RandomFunctionsDialog", "if3(A,B,C)"), 0,
     QT_TRANSLATE_NOOP("RandomFunctionsDialog", "one of its arguments, chosen channel by channel")},
};

// The order in which the weights are exchanged with their fields: the first refused field is
// the one the user is sent back to.
const NodeKind kExchangeOrder[] = {K_BW,    K_RGB,   K_X,    K_Y,    K_R,     K_PHI,  K_R2,   K_R2C,  K_XYM,
                                   K_CIR,   K_PIC,   K_SPIR, K_SPIRC, K_SIN,  K_COS,  K_EXP,  K_LN,   K_NEG,
                                   K_CUB,   K_CURT,  K_PLUS, K_MINUS, K_TIMES, K_DIV1, K_FMOD, K_MIN, K_MAX,
                                   K_MING,  K_MAXG,  K_CROSS, K_RGB3, K_IF,   K_IF3};

// The kinds whose weights take the rounding remainder when a group is brought to 10000.
constexpr NodeKind kTerminalRemainder = K_CIR;
constexpr NodeKind kFunctionRemainder = K_IF3;

// The kinds of each group that have a field: every terminal, every function but "id".
bool InTerminals(NodeKind kind)
{
    // This test and InFunctions are passed as function pointers, so that the counting in
    // ShowValues and TakeValues and the rescaling in Apply run the same code for both groups.
    return IsTerminal(kind);
}
bool InFunctions(NodeKind kind)
{
    // Without the second test "id", which has no field, would take part in the counts and sums of
    // the functions.
    return !IsTerminal(kind) && kind != kKindId;
}

// The parameters each terminal's picture is drawn with: a middle grey, a warm colour, centres
// and turns off the middle so that the picture shows what the parameters do.
ExprNode TerminalNode(NodeKind kind)
{
    // Value-initialised, so that a parameter which its case below does not set keeps the initial
    // value; SPIR, for one, sets just param[2].
    ExprNode node{};
    node.kind = kind;
    switch (kind) {
    case K_BW: node.param[0] = 0.2; break;
    case K_RGB: node.param[0] = 0.8; node.param[1] = -0.1; node.param[2] = -0.6; break;
    case K_R2C: node.param[0] = 0.3; node.param[1] = -0.3; break;
    case K_SPIR: node.param[2] = 0.5; break;
    case K_SPIRC: node.param[0] = -0.3; node.param[1] = 0.3; node.param[2] = 0.6; break;
    default: break;
    }
    return node;
}

// The terminal drawn by the engine at `side` device pixels.
QPixmap TerminalPicture(NodeKind kind, int side, qreal pixelRatio)
{
    const ExprNode node = TerminalNode(kind);
    Raster target(side, side);
    CalcJob job;
    job.m_root = &node;
    job.m_target = &target;
    job.m_threads = 1;
    // The raster is read right after this call, and the node, the target and the job all live on
    // the stack, so the calculation has to be complete when it returns.
    job.CalcRaster(&node);
    QPixmap pixmap = QPixmap::fromImage(RasterToImage(target));
    // Without the ratio a pixmap of 23 pixels would count as 23 units wide and be cut off by its
    // label, which is fixed at 18.
    pixmap.setDevicePixelRatio(pixelRatio);
    return pixmap;
}

// An unsigned field's text: digits only (spaces around them allowed). A number too large for
// any field reads as the largest value, so that it meets the range check.
bool ReadUnsigned(const QString& text, unsigned& value)
{
    const QString digits = text.trimmed();
    // Empty text has to be turned away here: its conversion would fail below, and a failed
    // conversion is read there as a number that is too large.
    if (digits.isEmpty())
        return false;
    // Once nothing but digits is left, the conversion can fail for one reason alone, a number
    // beyond 64 bits. Signs are refused too, so "+5" and "-1" are no numbers here.
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    bool ok = false;
    const qulonglong read = digits.toULongLong(&ok);
    // For example "10001" stays 10001, while "99999999999" becomes UINT_MAX; both then get the
    // message that names the permitted range, not the one for text that is no number.
    value = ok && read <= UINT_MAX ? static_cast<unsigned>(read) : UINT_MAX;
    return true;
}

// Takes a sign, unlike ReadUnsigned, and leaves the limits to the caller. Empty text or a number
// beyond int gives false, and value is then 0, not what it held before.
bool ReadInteger(const QString& text, int& value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

bool ReadNumber(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

unsigned StoredWeight(double probability)
{
    // Written as a negation so that a NaN, for which each comparison is false, also ends up as 0.
    if (!(probability > 0.0))
        return 0;
    // Rounds to the nearest whole weight and caps it before the cast: 0.05 gives 500.5 and so 500,
    // and 1.7 gives 10000.
    return static_cast<unsigned>(std::min(probability * kScale + 0.5, double(kScale)));
}

} // namespace

// The preview's frame: the picture centred, or a word why there is none.
class PreviewPicture final : public QFrame {
public:
    explicit PreviewPicture(QWidget* parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
        // Fixed both ways, so that the layout cannot stretch the frame away from the size the
        // picture is drawn for.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void SetImage(const QImage& image)
    {
        m_image = image;
        // The image and the note exclude each other: setting one drops the other.
        m_note.clear();
        update();
    }
    void SetNote(const QString& note)
    {
        m_image = QImage();
        m_note = note;
        update();
    }
    QSize sizeHint() const override
    {
        // The frame is added on both sides, so that the area inside it keeps the full 96 units.
        const int side = kPreviewSide + 2 * frameWidth();
        return QSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        {
            // The inner block ends this painter before QFrame::paintEvent opens its own, because a
            // widget can have one active painter at a time. The frame is drawn last, around the
            // finished content.
            QPainter painter(this);
            const QRect area = contentsRect();
            painter.fillRect(area, palette().color(QPalette::Dark));
            if (!m_image.isNull()) {
                // The size in units, not pixels: 144 pixels at a ratio of 1.5 count as 96 here.
                // Centring by the pixel size would shift the picture up and to the left.
                const QSizeF size = m_image.deviceIndependentSize();
                const QPointF origin(area.left() + (area.width() - size.width()) / 2,
                                     area.top() + (area.height() - size.height()) / 2);
                painter.drawImage(origin, m_image);
            } else if (!m_note.isEmpty()) {
                painter.setPen(palette().color(QPalette::BrightText));
                painter.drawText(area.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, m_note);
            }
        }
        QFrame::paintEvent(event);
    }

private:
    // Null while a note is shown, and before the first picture.
    QImage m_image;
    // Empty while a picture is shown; with neither of them the frame is a plain dark area.
    QString m_note;
};

RandomFunctionsDialog::RandomFunctionsDialog(AppContext& app, const GenerationSettings& settings, QWidget* parent)
    : QDialog(parent), m_app(app), m_original(settings)
{
    // "id" gets no field, so its weight is held at 0; Result leaves its probability as it was in
    // the original settings.
    for (NodeKind kind = 0; kind < kKindCount; ++kind)
        m_values.weights[kind] = kind == kKindId ? 0 : StoredWeight(settings.Prob[kind]);
    // The settings count levels from 0 and the fields from 1: a stored 8 shows as 9. Result takes
    // the 1 off again.
    m_values.maxLevel = static_cast<unsigned>(settings.Maxlevel + 1);
    m_values.termLevel = static_cast<unsigned>(settings.Termlevel + 1);
    m_values.termProb = settings.Termprob;
    m_values.randomTerminals = settings.UseRandConst != 0;
    m_values.randomFunctions = settings.UseRandFunc != 0;
    m_values.terminalCount = settings.NumConsts;
    m_values.functionCount = settings.NumFuncs;
    m_values.skipDull = settings.SkipDull;

    // The seed stays the same until "Another tree" is pressed, so that edits are compared on the
    // same draws.
    m_previewSeed = QRandomGenerator::global()->generate();
    CreateControls();
    ShowValues();
    // ShowValues ticks the boxes with setChecked, which does not emit clicked, so their handlers
    // do not run and the count fields have to be switched here.
    UpdateCountFields();
}

RandomFunctionsDialog::~RandomFunctionsDialog()
{
    // The job has to go here, while the trees still exist: members are destroyed before QObject
    // deletes its children, so a job left to its parent would outlive the tree it walks.
    CalcWatcher::Dispose(m_previewJob);
}

QString RandomFunctionsDialog::WeightControlName(NodeKind kind)
{
    // Kinds without a field, and numbers that are no kind at all, get an empty name instead of a
    // read outside KindName.
    if (kind < 0 || kind >= kKindCount || kind == kKindId)
        return {};
    return QStringLiteral("weight_") + QString::fromLatin1(KindName[kind].data(), qsizetype(KindName[kind].size()));
}

QWidget* RandomFunctionsDialog::Control(const QString& name) const
{
    // Searches nested children too, so the names have to be unique in the whole dialog; an unknown
    // name gives null.
    return findChild<QWidget*>(name);
}

// --- controls ------------------------------------------------------------------------------------

void RandomFunctionsDialog::CreateControls()
{
    setWindowTitle(tr("Random Functions"));

    // One validator, owned by the dialog, serves all the digit fields. It keeps out other
    // characters while typing but lets through empty text and numbers of any length, so the range
    // checks of TakeValues are still needed.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // Six digits and a margin, enough to show the largest weight, 10000.
    const int numberWidth = fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12;
    const auto numberField = [&](QWidget* parent, const QString& name) {
        auto* field = new QLineEdit(parent);
        field->setObjectName(name);
        field->setValidator(digits);
        field->setAlignment(Qt::AlignRight);
        field->setMaximumWidth(numberWidth);
        field->setMinimumWidth(numberWidth);
        return field;
    };
    const qreal ratio = devicePixelRatioF();
    const int pictureSide = static_cast<int>(std::ceil(kTerminalPictureSide * ratio));

    // One group of weights: the fields in two columns, then the count line.
    const auto weightGroup = [&](const QString& title, std::span<const KindField> fields, bool pictures,
                                 const char* countName, QLineEdit*& count, const char* ofName, QLabel*& of,
                                 const char* randomName, QCheckBox*& random) {
        auto* box = new QGroupBox(title, this);
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(6);
        // Rounded up, so an odd number of fields puts the extra one on the left: 13 terminals make
        // 7 rows, with 7 and 6 fields, and 20 functions make 10 rows.
        const int rows = static_cast<int>((fields.size() + 1) / 2);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const KindField& field = fields[i];
            const int row = static_cast<int>(i) % rows;
            // Each half of the grid takes four columns: picture, label, field and gap. The last
            // terminal, index 12, lands in row 12 % 7 = 5 and starts at column 4.
            const int column = (static_cast<int>(i) / rows) * 4;
            // PIC goes without a thumbnail, as TerminalPicture gives its job no input picture. Its
            // label and field keep their usual columns.
            if (pictures && field.kind != K_PIC) {
                auto* picture = new QLabel(box);
                picture->setObjectName(QStringLiteral("picture_") + QString::fromLatin1(KindName[field.kind].data()));
                picture->setPixmap(TerminalPicture(field.kind, pictureSide, ratio));
                picture->setFixedSize(kTerminalPictureSide, kTerminalPictureSide);
                picture->setWhatsThis(tr("How %1 looks on its own: %2.").arg(tr(field.label), tr(field.draws)));
                grid->addWidget(picture, row, column);
            }
            auto* label = new QLabel(tr(field.label), box);
            QLineEdit* edit = numberField(box, WeightControlName(field.kind));
            label->setBuddy(edit);
            // From here on the field is reached by its kind; the exchange, the preview and the tab
            // order all depend on this entry.
            m_weightFields[field.kind] = edit;
            edit->setWhatsThis(
                (pictures ? tr("How often a leaf of a random tree is %1, %2, in hundredths of a percent "
                               "(10000 is always, 0 never). Apply brings the weights of this group to a sum "
                               "of 10000.")
                          : tr("How often a branching node of a random tree is %1, %2, in hundredths of a "
                               "percent (10000 is always, 0 never). Apply brings the weights of this group to "
                               "a sum of 10000."))
                    .arg(tr(field.label), tr(field.draws)));
            grid->addWidget(label, row, column + 1);
            grid->addWidget(edit, row, column + 2);
            // textEdited reports the user's typing but not setText, so ShowValues can fill the
            // fields without starting a preview for each one.
            connect(edit, &QLineEdit::textEdited, this, [this] { SchedulePreview(kPreviewDelayMs); });
        }
        // Column 3 is the gap between the two halves, and it takes up the spare width so that the
        // labels stay beside their fields.
        grid->setColumnMinimumWidth(3, 12);
        grid->setColumnStretch(3, 1);

        auto* countLine = new QHBoxLayout;
        auto* use = new QLabel(tr("Use"), box);
        // count, of and random are references to the member pointers passed in, so these
        // assignments set the dialog's own members.
        count = numberField(box, QString::fromLatin1(countName));
        use->setBuddy(count);
        of = new QLabel(box);
        of->setObjectName(QString::fromLatin1(ofName));
        // Room for the widest "of" label the group can show.
        of->setMinimumWidth(of->fontMetrics().horizontalAdvance(tr("of %1").arg(20)));
        random = new QCheckBox(tr("Use random number"), box);
        random->setObjectName(QString::fromLatin1(randomName));
        countLine->addWidget(use);
        countLine->addWidget(count);
        countLine->addWidget(of);
        countLine->addSpacing(12);
        countLine->addWidget(random);
        countLine->addStretch(1);
        connect(count, &QLineEdit::textEdited, this, [this] { SchedulePreview(kPreviewDelayMs); });

        auto* layout = new QVBoxLayout(box);
        layout->addLayout(grid);
        layout->addStretch(1);
        layout->addLayout(countLine);
        return box;
    };

    QWidget* terminals = weightGroup(tr("&Constants && Functions(x,y) ( % * 100) "), kTerminalFields, true,
                                     randomcontrol::kTerminalCount, m_terminalCount, randomcontrol::kTerminalOf,
                                     m_terminalOf, randomcontrol::kTerminalRandom, m_terminalRandom);
    QWidget* functions = weightGroup(tr("&Functions ( % * 100) "), kFunctionFields, false,
                                     randomcontrol::kFunctionCount, m_functionCount, randomcontrol::kFunctionOf,
                                     m_functionOf, randomcontrol::kFunctionRandom, m_functionRandom);
    m_terminalCount->setWhatsThis(tr("How many kinds of terminal one random expression draws its leaves from, "
                                     "at most as many as have a weight. Used when \"Use random number\" is off."));
    m_terminalRandom->setWhatsThis(tr("On: every random expression draws how many kinds of terminal it uses "
                                      "(3 to 13, most often 8). Off: it uses the number beside \"Use\"."));
    m_functionCount->setWhatsThis(tr("How many kinds of function one random expression draws its nodes from, "
                                     "at most as many as have a weight. Used when \"Use random number\" is off."));
    m_functionRandom->setWhatsThis(tr("On: every random expression draws how many kinds of function it uses "
                                      "(3 to 21, all equally often). Off: it uses the number beside \"Use\"."));
    // A click on a box takes its state at once and switches its count field.
    connect(m_terminalRandom, &QCheckBox::clicked, this, [this](bool on) {
        // Stored at once, because UpdateCountFields goes by m_values and not by the box.
        m_values.randomTerminals = on;
        UpdateCountFields();
        SchedulePreview(0);
    });
    connect(m_functionRandom, &QCheckBox::clicked, this, [this](bool on) {
        m_values.randomFunctions = on;
        UpdateCountFields();
        SchedulePreview(0);
    });

    // "&Tree".
    auto* treeBox = new QGroupBox(tr("&Tree"), this);
    {
        m_maxLevel = numberField(treeBox, QString::fromLatin1(randomcontrol::kMaxLevel));
        m_termLevel = numberField(treeBox, QString::fromLatin1(randomcontrol::kTermLevel));
        // Not made by numberField, whose validator would keep out the decimal point.
        m_termProb = new QLineEdit(treeBox);
        m_termProb->setObjectName(QString::fromLatin1(randomcontrol::kTermProb));
        m_termProb->setAlignment(Qt::AlignRight);
        m_termProb->setMinimumWidth(numberWidth);
        // Wide enough for 15 decimals, in keeping with the 15 significant digits that ShowValues
        // writes.
        m_termProb->setMaximumWidth(fontMetrics().horizontalAdvance(QStringLiteral("0.000000000000000")) + 12);
        auto* grid = new QGridLayout(treeBox);
        const auto row = [&](int at, const QString& text, QLineEdit* field) {
            auto* label = new QLabel(text, treeBox);
            label->setBuddy(field);
            grid->addWidget(label, at, 0);
            grid->addWidget(field, at, 1, Qt::AlignLeft);
            connect(field, &QLineEdit::textEdited, this, [this] { SchedulePreview(kPreviewDelayMs); });
        };
        m_maxLevel->setWhatsThis(tr("How many levels a random tree has at most, 1 to 20: the root is the first "
                                    "level, and at the last every branch ends in a terminal."));
        m_termLevel->setWhatsThis(tr("From which level on a branch may end early in a terminal, 1 to 20; "
                                     "no higher than the maximum level."));
        m_termProb->setWhatsThis(tr("The chance, from 0 to 1, that a branch ends early at a level where it "
                                    "may. 0: every branch grows to the maximum level."));
        row(0, tr("Maximum level"), m_maxLevel);
        row(1, tr("Start terminating at level"), m_termLevel);
        row(2, tr("Terminating probability"), m_termProb);
        m_skipDull = new QCheckBox(tr("S&kip dull pictures"), treeBox);
        m_skipDull->setObjectName(QString::fromLatin1(randomcontrol::kSkipDull));
        m_skipDull->setWhatsThis(tr("On: a new random expression whose picture is nearly one colour, or shows "
                                    "next to no detail, is passed over and another is drawn, up to 20 times; "
                                    "the status bar says how many were skipped. Off: every draw is kept, so "
                                    "that a seed gives the same expression as in any other program of this "
                                    "kind."));
        grid->addWidget(m_skipDull, 3, 0, 1, 2);
        connect(m_skipDull, &QCheckBox::clicked, this, [this](bool on) {
            // This handler is where the box enters m_values; TakeValues does not read it, and
            // Result takes the stored value.
            m_values.skipDull = on;
            SchedulePreview(0);
        });
        grid->setColumnStretch(2, 1);
    }

    // The preview.
    auto* previewBox = new QGroupBox(tr("Preview"), this);
    {
        m_preview = new PreviewPicture(previewBox);
        m_preview->setObjectName(QString::fromLatin1(randomcontrol::kPreview));
        m_preview->setAccessibleName(tr("Preview"));
        m_another = new QPushButton(tr("A&nother tree"), previewBox);
        m_another->setObjectName(QString::fromLatin1(randomcontrol::kAnotherTree));
        // An auto-default button would become the dialog's default while it has the focus, and
        // Enter would then grow a tree instead of confirming.
        m_another->setAutoDefault(false);
        m_preview->setWhatsThis(tr("A random tree grown from the values as they stand in this dialog, before "
                                   "they are applied. Drawing it never changes the trees that New Random "
                                   "makes."));
        m_another->setWhatsThis(tr("Grows another random tree for the preview from the same values."));
        connect(m_another, &QPushButton::clicked, this, &RandomFunctionsDialog::AnotherPreview);
        auto* layout = new QVBoxLayout(previewBox);
        layout->addWidget(m_preview, 0, Qt::AlignHCenter);
        layout->addWidget(m_another, 0, Qt::AlignHCenter);
        m_previewTimer = new QTimer(this);
        // Single-shot, so that one pause in the typing leads to one preview.
        m_previewTimer->setSingleShot(true);
        connect(m_previewTimer, &QTimer::timeout, this, &RandomFunctionsDialog::StartPreview);
    }

    // The buttons, at the lower right.
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    // Buttons with the action role cause neither accepted nor rejected, so these three are
    // connected one by one below and leave the dialog open.
    m_apply = buttons->addButton(tr("&Apply"), QDialogButtonBox::ActionRole);
    m_default = buttons->addButton(tr("&Default"), QDialogButtonBox::ActionRole);
    m_blackAndWhite = buttons->addButton(tr("Black and &White"), QDialogButtonBox::ActionRole);
    m_ok->setObjectName(QString::fromLatin1(randomcontrol::kOk));
    m_cancel->setObjectName(QString::fromLatin1(randomcontrol::kCancel));
    m_apply->setObjectName(QString::fromLatin1(randomcontrol::kApply));
    m_default->setObjectName(QString::fromLatin1(randomcontrol::kDefault));
    m_blackAndWhite->setObjectName(QString::fromLatin1(randomcontrol::kBlackAndWhite));
    m_ok->setDefault(true);
    m_apply->setWhatsThis(tr("Checks the values and brings each group's weights to a sum of 10000, keeping "
                             "their proportions; CIR and if3 take what the rounding leaves. Nothing is kept "
                             "until OK."));
    m_default->setWhatsThis(tr("Shows the weights and tree shape the program starts with, both \"Use random "
                               "number\" boxes on."));
    m_blackAndWhite->setWhatsThis(tr("Shows weights that leave out the colour terminals and functions, for "
                                     "pictures mostly in shades of grey, with the default tree shape."));
    connect(buttons, &QDialogButtonBox::accepted, this, &RandomFunctionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &RandomFunctionsDialog::reject);
    connect(m_apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(m_default, &QPushButton::clicked, this, &RandomFunctionsDialog::SetDefaults);
    connect(m_blackAndWhite, &QPushButton::clicked, this, &RandomFunctionsDialog::SetBlackAndWhite);

    InstallDialogHelp(*this, QStringLiteral("generating.html#random-functions"));

    // Weights on the left, the tree's shape and the preview on the right above the buttons.
    auto* side = new QVBoxLayout;
    side->addWidget(treeBox);
    side->addWidget(previewBox);
    side->addStretch(1);
    side->addWidget(buttons, 0, Qt::AlignRight);

    auto* layout = new QGridLayout(this);
    layout->addWidget(terminals, 0, 0);
    layout->addWidget(functions, 1, 0);
    layout->addLayout(side, 0, 1, 2, 1);

    // Tab order: the weights group by group, column by column, their count lines, the tree's
    // shape, the preview's button, then the buttons.
    QWidget* previous = nullptr;
    // Links each widget to the one given before it, so the sequence of calls below is the tab
    // order; a new control has to be inserted at its place in that sequence.
    const auto chain = [&previous, this](QWidget* next) {
        if (previous)
            setTabOrder(previous, next);
        previous = next;
    };
    for (const KindField& field : kTerminalFields)
        chain(m_weightFields[field.kind]);
    chain(m_terminalCount);
    chain(m_terminalRandom);
    for (const KindField& field : kFunctionFields)
        chain(m_weightFields[field.kind]);
    chain(m_functionCount);
    chain(m_functionRandom);
    chain(m_maxLevel);
    chain(m_termLevel);
    chain(m_termProb);
    chain(m_skipDull);
    chain(m_another);
    chain(m_ok);
    chain(m_cancel);
    chain(m_apply);
    chain(m_default);
    chain(m_blackAndWhite);
}

void RandomFunctionsDialog::UpdateCountFields()
{
    // A count applies when its random box is off. The disabled field keeps its number for the time
    // the box is cleared again.
    m_terminalCount->setEnabled(!m_values.randomTerminals);
    m_functionCount->setEnabled(!m_values.randomFunctions);
}

// --- the exchange --------------------------------------------------------------------------------

void RandomFunctionsDialog::Refuse(QLineEdit* field, const QString& text)
{
    m_app.Ui().Message(this, tr("Tesu"), text, UiServices::Icon::Warning);
    // Set after the message, so that the user returns to the refused text and can type over it.
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

void RandomFunctionsDialog::ShowValues()
{
    // Writes all of m_values to the controls, replacing anything typed there that was not taken
    // yet. It has to follow a change of m_values that is to be read back, as TakeValues goes by
    // the texts.
    for (const NodeKind kind : kExchangeOrder)
        m_weightFields[kind]->setText(QString::number(m_values.weights[kind]));
    m_maxLevel->setText(QString::number(m_values.maxLevel));
    // Fifteen significant digits show 0.2 as "0.2", without the tail of its binary form.
    m_termProb->setText(QString::number(m_values.termProb, 'g', 15));
    m_termLevel->setText(QString::number(m_values.termLevel));

    const auto showCount = [this](bool (*inGroup)(NodeKind), QLabel* of, QLineEdit* field, int& count) {
        int used = 0;
        for (NodeKind kind = 0; kind < kKindCount; ++kind)
            if (inGroup(kind) && m_values.weights[kind] != 0)
                ++used;
        of->setText(tr("of %1").arg(used));
        // Lowers the stored count too, not just the text: after "Black and White", where 9
        // terminals have a weight, a count of 13 becomes 9 and stays 9 when further weights are
        // added later.
        count = std::min(count, used);
        field->setText(QString::number(count));
    };
    showCount(InTerminals, m_terminalOf, m_terminalCount, m_values.terminalCount);
    m_terminalRandom->setChecked(m_values.randomTerminals);
    showCount(InFunctions, m_functionOf, m_functionCount, m_values.functionCount);
    m_functionRandom->setChecked(m_values.randomFunctions);
    m_skipDull->setChecked(m_values.skipDull);
}

bool RandomFunctionsDialog::TakeValues()
{
    // Stores the number after both checks have passed, so a refused field leaves its old value in
    // m_values. Fields taken before it in the same run have already been stored.
    const auto takeUnsigned = [this](QLineEdit* field, unsigned low, unsigned high, unsigned& value) {
        unsigned read = 0;
        if (!ReadUnsigned(field->text(), read)) {
            Refuse(field, tr("Enter a positive integer."));
            return false;
        }
        if (read < low || read > high) {
            Refuse(field, tr("Enter an integer between %1 and %2.").arg(low).arg(high));
            return false;
        }
        value = read;
        return true;
    };

    // The weights come first because the counts at the end are checked against the number of
    // weights that are not 0.
    for (const NodeKind kind : kExchangeOrder)
        if (!takeUnsigned(m_weightFields[kind], 0, kScale, m_values.weights[kind]))
            return false;
    if (!takeUnsigned(m_maxLevel, 1, kMaxLevel, m_values.maxLevel))
        return false;
    double probability = 0.0;
    if (!ReadNumber(m_termProb->text(), probability)) {
        Refuse(m_termProb, tr("Enter a number."));
        return false;
    }
    // Both ends are permitted. ReadNumber has already refused a NaN, for which neither comparison
    // would be true.
    if (probability < 0.0 || probability > 1.0) {
        Refuse(m_termProb, tr("Enter a number between %1 and %2.").arg(0).arg(1));
        return false;
    }
    m_values.termProb = probability;
    // Checked against the fixed limit of 20 alone; that it may not exceed the maximum level is
    // settled in accept.
    if (!takeUnsigned(m_termLevel, 1, kMaxLevel, m_values.termLevel))
        return false;

    // Each count lies from 1 to the number of kinds of its group that have a weight; a count
    // above that number is lowered to it first.
    const auto takeCount = [this](bool (*inGroup)(NodeKind), QLabel* of, QLineEdit* field, QCheckBox* random,
                                  int& count, bool& useRandom) {
        // Counted from the weights just taken, so the "of" label and the limit follow what is
        // typed now, not what was last applied.
        int used = 0;
        for (NodeKind kind = 0; kind < kKindCount; ++kind)
            if (inGroup(kind) && m_values.weights[kind] != 0)
                ++used;
        of->setText(tr("of %1").arg(used));
        int read = 0;
        if (!ReadInteger(field->text(), read)) {
            Refuse(field, tr("Enter an integer."));
            return false;
        }
        // Too large a count is corrected without a message: with 9 weighted kinds, 13 becomes 9 in
        // the field as well.
        if (read > used) {
            read = used;
            field->setText(QString::number(read));
        }
        // What is still refused after the lowering is a count below 1.
        if (read < 1 || read > used) {
            Refuse(field, tr("Enter an integer between %1 and %2.").arg(1).arg(used));
            return false;
        }
        count = read;
        useRandom = random->isChecked();
        return true;
    };
    // The && stops at a refused terminal count, so the user gets one message and the focus stays
    // on the field it speaks of.
    return takeCount(InTerminals, m_terminalOf, m_terminalCount, m_terminalRandom, m_values.terminalCount,
                     m_values.randomTerminals) &&
           takeCount(InFunctions, m_functionOf, m_functionCount, m_functionRandom, m_values.functionCount,
                     m_values.randomFunctions);
}

// --- the buttons ---------------------------------------------------------------------------------

bool RandomFunctionsDialog::Apply()
{
    // Nothing is rescaled until all fields have passed; the rescaling works on the values taken
    // here.
    if (!TakeValues())
        return false;
    // Brings a group's weights to a sum of 10000, each scaled down to an integer and one kind
    // taking what the rounding left over; false when the group sums to 0.
    const auto rescale = [this](bool (*inGroup)(NodeKind), NodeKind remainder) {
        // A weight is at most 10000, so even the product weight * 10000 below is at most 100000000
        // and fits in 32 bits.
        unsigned sum = 0;
        for (NodeKind kind = 0; kind < kKindCount; ++kind)
            if (inGroup(kind))
                sum += m_values.weights[kind];
        // Also keeps the division below from dividing by 0.
        if (sum == 0)
            return false;
        // A group that already sums to 10000 is left alone, so a second Apply changes nothing.
        if (sum != kScale) {
            unsigned scaled = 0;
            for (NodeKind kind = 0; kind < kKindCount; ++kind)
                if (inGroup(kind) && kind != remainder) {
                    // The division rounds down: BW, X and Y at 1 each have a sum of 3 and become
                    // 3333 each, 9999 together.
                    m_values.weights[kind] = m_values.weights[kind] * kScale / sum;
                    scaled += m_values.weights[kind];
                }
            // Rounding down keeps scaled at or below 10000, so this cannot wrap below 0. In the
            // example CIR gets the missing 1, although its own weight was 0.
            m_values.weights[remainder] = kScale - scaled;
        }
        return true;
    };
    if (!rescale(InTerminals, kTerminalRemainder)) {
        m_app.Ui().Message(this, tr("Tesu"), tr("At least one terminating rule should have a probability not equal zero"),
                           UiServices::Icon::Warning);
        return false;
    }
    if (!rescale(InFunctions, kFunctionRemainder)) {
        m_app.Ui().Message(this, tr("Tesu"), tr("At least one function rule should have a probability not equal zero"),
                           UiServices::Icon::Warning);
        return false;
    }
    // The rescaled weights go back to the fields and the counts are worked out anew, since a small
    // weight can drop out: 1 in a sum of 20000 becomes 0.
    ShowValues();
    SchedulePreview(0);
    return true;
}

void RandomFunctionsDialog::SetDefaults()
{
    std::array<double, kKindCount> defaults{};
    SetDefaultProbabilities(defaults);
    // The same rounding as in StoredWeight, so the defaults show as the whole numbers they would
    // have when read from settings.
    for (NodeKind kind = 0; kind < kKindCount; ++kind)
        if (kind != kKindId)
            m_values.weights[kind] = static_cast<unsigned>(defaults[kind] * kScale + 0.5);
    // Counted from 1 like the fields, so Result turns 9 and 4 into 8 and 3.
    m_values.maxLevel = 9;
    m_values.termLevel = 4;
    m_values.termProb = 0.2;
    m_values.randomTerminals = true;
    m_values.randomFunctions = true;
    // 13 and 20 are the sizes of the two field tables. ShowValues lowers them to the number of
    // kinds that really have a weight.
    m_values.terminalCount = 13;
    m_values.functionCount = 20;
    m_values.skipDull = false;
    ShowValues();
    // The boxes are on now: the count fields follow them.
    UpdateCountFields();
    // Has to come after ShowValues, because it starts by reading the fields back and would
    // otherwise return to the old texts. It also brings the sums to 10000 and schedules the
    // preview.
    Apply();
}

void RandomFunctionsDialog::SetBlackAndWhite()
{
    // The two tables together cover the kinds that have a field, so no earlier weight survives.
    for (const KindField& field : kTerminalFields)
        m_values.weights[field.kind] = field.blackAndWhite;
    for (const KindField& field : kFunctionFields)
        m_values.weights[field.kind] = field.blackAndWhite;
    m_values.maxLevel = 9;
    m_values.termLevel = 4;
    m_values.termProb = 0.2;
    // No Apply is needed as in SetDefaults, since both tables already sum to 10000. The random
    // boxes and "Skip dull pictures" keep their state, while the counts are lowered to at most 9
    // terminals and 15 functions.
    ShowValues();
    UpdateCountFields();
    SchedulePreview(0);
}

void RandomFunctionsDialog::accept()
{
    // A refused field ends the attempt here, with the dialog still open and the message already
    // shown.
    if (!TakeValues())
        return;
    // Reads the same texts again, which have just passed, and then rescales. Its result needs no
    // check: a count from 1 up to the number of weighted kinds means that each group has a sum
    // above 0.
    Apply();
    // A branch cannot begin to end below the deepest level. With a maximum of 5 and a start of 8,
    // the start becomes 5 and the dialog stays open so that the user sees the change; the next OK
    // goes through.
    if (m_values.maxLevel < m_values.termLevel) {
        m_values.termLevel = m_values.maxLevel;
        ShowValues();
        QApplication::beep();
        m_termLevel->setFocus(Qt::OtherFocusReason);
        m_termLevel->selectAll();
        return;
    }
    // Emitted before the dialog closes, so a receiver connected directly has the settings while
    // the dialog is still open.
    emit confirmed(Result());
    QDialog::accept();
}

void RandomFunctionsDialog::done(int result)
{
    // Accepting and rejecting both close through here. The timer stops first, so that no new job
    // starts, and the job goes before the tree it walks. The picture already shown is kept.
    m_previewTimer->stop();
    CalcWatcher::Dispose(m_previewJob);
    m_pendingTree.reset();
    QDialog::done(result);
}

GenerationSettings RandomFunctionsDialog::Result() const
{
    // Starts from the original, so settings that the dialog does not show, and the probability of
    // "id", pass through unchanged.
    GenerationSettings settings = m_original;
    for (NodeKind kind = 0; kind < kKindCount; ++kind)
        if (kind != kKindId)
            settings.Prob[kind] = static_cast<double>(m_values.weights[kind]) / kScale;
    // Undoes the constructor's shift: level 9 is stored as 8, as a weight of 500 above is stored
    // as 0.05.
    settings.Maxlevel = static_cast<int>(m_values.maxLevel) - 1;
    settings.Termlevel = static_cast<int>(m_values.termLevel) - 1;
    settings.Termprob = m_values.termProb;
    settings.UseRandConst = m_values.randomTerminals ? 1 : 0;
    settings.UseRandFunc = m_values.randomFunctions ? 1 : 0;
    settings.NumConsts = m_values.terminalCount;
    settings.NumFuncs = m_values.functionCount;
    settings.SkipDull = m_values.skipDull;
    return settings;
}

// --- the preview ---------------------------------------------------------------------------------

void RandomFunctionsDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Starts a preview when there is neither a tree on show nor one on its way; a dialog that is
    // shown again keeps its last picture.
    if (!m_shownTree && !m_pendingTree && !m_previewTimer->isActive())
        SchedulePreview(0);
}

bool RandomFunctionsDialog::PreviewPending() const
{
    // Covers both the waiting time and the calculation; a note or a finished picture ends it.
    return m_previewTimer->isActive() || m_previewJob != nullptr;
}

void RandomFunctionsDialog::AnotherPreview()
{
    // A new seed with the same values gives other draws; the values and the fields are not
    // touched.
    m_previewSeed = QRandomGenerator::global()->generate();
    SchedulePreview(0);
}

void RandomFunctionsDialog::SchedulePreview(int delayMs)
{
    // Starting a running timer sets it anew, so typing keeps putting the preview off and the
    // latest request wins. With a delay of 0 it still waits for the event loop, so several
    // requests from one click give one preview.
    m_previewTimer->start(delayMs);
}

bool RandomFunctionsDialog::PreviewSettings(GenerationSettings& settings) const
{
    // Begins with the last values taken, which stand in for a level, probability or count that
    // cannot be read at the moment. Neither the fields nor m_values are changed, and no message
    // appears while the user is typing.
    settings = Result();
    unsigned terminalSum = 0, functionSum = 0;
    int terminalsUsed = 0, functionsUsed = 0;
    for (NodeKind kind = 0; kind < kKindCount; ++kind) {
        if (kind == kKindId)
            continue;
        unsigned weight = 0;
        // An unreadable weight, such as a field just emptied, counts as 0 and does not fall back
        // on the old value.
        if (!ReadUnsigned(m_weightFields[kind]->text(), weight))
            weight = 0;
        // 99999 is treated as 10000 instead of being refused. The weights are not brought to a
        // common sum here, so two of 3000 go on as 0.3 each.
        weight = std::min(weight, kScale);
        settings.Prob[kind] = static_cast<double>(weight) / kScale;
        (IsTerminal(kind) ? terminalSum : functionSum) += weight;
        if (weight != 0)
            ++(IsTerminal(kind) ? terminalsUsed : functionsUsed);
    }
    // A tree needs leaves and branching nodes, so a group without any weight gives no preview.
    // Past this point both used counts are at least 1.
    if (terminalSum == 0 || functionSum == 0)
        return false;

    unsigned level = 0;
    if (ReadUnsigned(m_maxLevel->text(), level))
        settings.Maxlevel = static_cast<int>(std::clamp(level, 1u, kMaxLevel)) - 1;
    if (ReadUnsigned(m_termLevel->text(), level))
        settings.Termlevel = static_cast<int>(std::clamp(level, 1u, kMaxLevel)) - 1;
    // The rule that accept enforces with a beep, applied quietly.
    settings.Termlevel = std::min(settings.Termlevel, settings.Maxlevel);
    double probability = 0.0;
    if (ReadNumber(m_termProb->text(), probability))
        settings.Termprob = std::clamp(probability, 0.0, 1.0);
    settings.UseRandConst = m_terminalRandom->isChecked() ? 1 : 0;
    settings.UseRandFunc = m_functionRandom->isChecked() ? 1 : 0;
    int count = 0;
    if (ReadInteger(m_terminalCount->text(), count))
        settings.NumConsts = count;
    if (ReadInteger(m_functionCount->text(), count))
        settings.NumFuncs = count;
    // std::clamp requires its lower limit to be no higher than the upper one, which the early
    // return above ensures.
    settings.NumConsts = std::clamp(settings.NumConsts, 1, terminalsUsed);
    settings.NumFuncs = std::clamp(settings.NumFuncs, 1, functionsUsed);
    return true;
}

void RandomFunctionsDialog::StartPreview()
{
    // The job goes first, since it holds the root of the tree that the next line deletes.
    CalcWatcher::Dispose(m_previewJob);
    m_pendingTree.reset();
    GenerationSettings settings;
    if (!PreviewSettings(settings)) {
        ShowPreviewNote(tr("No tree: every group needs a probability"));
        return;
    }
    // The same seed for the same values: a changed value shows what it does to the same draws.
    Random15 random(m_previewSeed);
    // The tree is grown with the settings and the random generator of this call, so the preview
    // takes no draws from a generator used elsewhere.
    auto tree = std::make_unique<Expression>(ExprContext{&m_previewMessages, nullptr, &settings, &random});
    const RandomDraw draw = GenerateSkippingDull(*tree, std::string(), settings.SkipDull, &m_app.Picture().Picture());
    if (!draw.made) {
        ShowPreviewNote(tr("No tree: %1").arg(QString::fromStdString(draw.error)));
        return;
    }
    // The context points to settings and random, which end with this function while the tree lives
    // on, so those pointers have to be cleared.
    tree->SetContext({});

    const qreal ratio = m_preview->devicePixelRatioF();
    const int side = static_cast<int>(std::ceil(kPreviewSide * ratio));
    CalcWatcher::Request request;
    request.root = tree->GetRoot();
    // The input picture goes along just for a tree that makes use of it.
    if (tree->m_usesPicture)
        request.input = m_app.Picture().SharedPicture();
    request.width = side;
    request.height = side;
    m_previewJob = new CalcWatcher(request, this);
    // A job that did not start is dealt with here, before finished is connected: its text is
    // copied out first, as the job is gone by the time the note is shown.
    if (!m_previewJob->Started()) {
        const QString failure = m_previewJob->FailureText();
        CalcWatcher::Dispose(m_previewJob);
        ShowPreviewNote(failure);
        return;
    }
    // Moving the pointer leaves the expression where it is, so the root already given to the job
    // stays valid.
    m_pendingTree = std::move(tree);
    connect(m_previewJob, &CalcWatcher::finished, this, &RandomFunctionsDialog::TakePreview);
}

void RandomFunctionsDialog::TakePreview()
{
    CalcWatcher* job = m_previewJob;
    // Cleared at the start, so that PreviewPending is false by the time previewShown is emitted.
    m_previewJob = nullptr;
    // deleteLater waits for the event loop, so the job can still be asked for its outcome and
    // picture below, and it is not deleted inside its own signal.
    job->deleteLater();
    // An aborted calculation leaves the frame as it is and announces nothing.
    if (job->Outcome() == CalcOutcome::Aborted)
        return;
    if (job->Outcome() == CalcOutcome::Failed) {
        m_pendingTree.reset();
        ShowPreviewNote(job->FailureText());
        return;
    }
    // The tree now belongs to a picture on show, which is what showEvent looks for.
    m_shownTree = std::move(m_pendingTree);
    {
        m_previewImage = RasterToImage(job->TakePicture());
        // Without the ratio an image of 144 pixels would be painted 144 units wide and run out of
        // the frame of 96.
        m_previewImage.setDevicePixelRatio(m_preview->devicePixelRatioF());
        m_preview->SetImage(m_previewImage);
    }
    emit previewShown();
}

void RandomFunctionsDialog::ShowPreviewNote(const QString& note)
{
    // The old tree and image go too, so the frame does not show a picture that no longer fits the
    // values; a dialog shown again after a note also tries a new preview.
    m_shownTree.reset();
    m_previewImage = QImage();
    m_preview->SetNote(note);
    // Emitted for a note as well as for a picture, so a listener learns that the attempt is over
    // either way.
    emit previewShown();
}
