// The custom save dialog: the added controls, their checks and the preview.
#include "customsavedialog.h"

#include "dialoghelp.h"
#include "dialogparts.h"
#include "marginbox.h"
#include "numberfield.h"
#include "savepreview.h"
#include "sizecoupling.h"
#include "sizefield.h"
#include "uiservices.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// The extension of a filter entry's first pattern, without the dot ("jpg" of "JPEG (*.jpg
// *.jpeg)"); empty when it has none.
QString FilterExtension(const QString& filter)
{
    // Captures what follows "(*." up to the next blank or closing bracket: "JPEG (*.jpg *.jpeg)"
    // gives "jpg", "All (*.*)" gives "*", and "All (*)" does not match at all. The static object
    // compiles the expression once.
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([^ )]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// Sets up Qt's dialog first, then builds a panel with the added controls and places it in that
// dialog's layout. m_values holds the starting values until accept() confirms new ones, so after a
// cancel Result() still returns what was passed in. The UiServices object is held by reference and
// must outlive the dialog.
CustomSaveDialog::CustomSaveDialog(UiServices& ui, const Values& values, const QImage& preview,
                                   const QString& proposed, const QStringList& filters, int selected, QWidget* parent)
    : QFileDialog(parent, tr("Save Bitmap as..")), m_ui(ui), m_values(values), m_filters(filters)
{
    setObjectName(QStringLiteral("customSaveDialog"));
    // Qt's own dialog, which takes further controls; the platform's does not.
    setOption(QFileDialog::DontUseNativeDialog);
    // Replacing a file is asked below, through the program's own questions.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile lets the user name a file that does not exist yet.
    setFileMode(QFileDialog::AnyFile);
    setNameFilters(filters);
    // An index outside the list is ignored and leaves the dialog's own choice of filter.
    if (selected >= 0 && selected < filters.size())
        selectNameFilter(filters[selected]);
    // A name typed without extension gets the extension of the chosen type.
    const auto suffixFor = [this](const QString& filter) {
        const QString suffix = FilterExtension(filter);
        // An entry without an extension, or with the wildcard "*", offers nothing to append, so
        // "jpg" is used.
        setDefaultSuffix(suffix.isEmpty() || suffix == QLatin1String("*") ? QStringLiteral("jpg") : suffix);
    };
    // The first filter was chosen before the signal was connected, so its suffix is set by hand.
    suffixFor(selectedNameFilter());
    connect(this, &QFileDialog::filterSelected, this, suffixFor);
    selectFile(proposed);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("customSavePanel"));
    m_preview = new SavePreview(preview, panel);
    m_x = MakeSizeEdit(*panel, customsavecontrol::kWidth);
    m_y = MakeSizeEdit(*panel, customsavecontrol::kHeight);
    auto* xLabel = new QLabel(tr("X Pixel"), panel);
    auto* yLabel = new QLabel(tr("Y Pixel"), panel);
    xLabel->setBuddy(m_x);
    yLabel->setBuddy(m_y);
    m_keepAspect = MakeKeepAspectBox(*panel, customsavecontrol::kKeepAspect);
    m_antialias = MakeAntialiasBox(*panel, customsavecontrol::kAntialias);
    m_margins = new MarginBox(panel);

    m_x->setWhatsThis(tr("The width of the picture to save in pixels, 1 to 4096. The picture is calculated anew at "
                         "this size."));
    m_y->setWhatsThis(tr("The height of the picture to save in pixels, 1 to 4096."));

    auto* sizes = new QGridLayout;
    sizes->addWidget(xLabel, 0, 0);
    sizes->addWidget(yLabel, 0, 1);
    sizes->addWidget(m_x, 1, 0);
    sizes->addWidget(m_y, 1, 1);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    // The preview alone has a stretch factor, so it takes the extra height when the dialog grows.
    column->addWidget(m_preview, 1);
    column->addLayout(sizes);
    column->addWidget(m_keepAspect);
    column->addWidget(m_antialias);
    column->addWidget(m_margins);
    // In a grid the panel gets a new column at the right, beside all rows: with 3 columns and 4
    // rows it goes to column 3 and spans 4 rows. Another kind of layout gets it appended.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(panel, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (layout())
        layout()->addWidget(panel);

    m_x->setText(QString::number(values.x));
    m_y->setText(QString::number(values.y));
    m_keepAspect->setChecked(values.keepAspect);
    m_antialias->setChecked(values.antialias);
    m_margins->SetMode(values.marginMode);
    m_coupling = new SizeCoupling(*m_x, *m_y, *m_keepAspect, this);
    connect(m_coupling, &SizeCoupling::edited, this, [this] {
        // While "keep aspect" is off, each edit sets the ratio anew. While it is on the ratio is
        // left alone, so that an edit follows it instead of redefining it.
        if (!m_keepAspect->isChecked())
            m_coupling->TakeRatio();
        Redraw();
    });
    connect(m_margins, &MarginBox::clicked, this, &CustomSaveDialog::Redraw);
    // The fields were filled before the connections existed, so the first preview is drawn by
    // hand.
    Redraw();

    InstallDialogHelp(*this, HelpPage());
}

QString CustomSaveDialog::HelpPage()
{
    return QStringLiteral("saving.html#custom-save");
}

void CustomSaveDialog::Redraw()
{
    // Reads the fields loosely because they may be half typed: text that is not a number counts as
    // 0. The strict check waits for accept().
    m_preview->Show(LooseNumber(*m_x), LooseNumber(*m_y), m_margins->Mode());
}

int CustomSaveDialog::SelectedType() const
{
    // Finds the type by comparing the whole filter text, so of two equal entries the first one's
    // index is returned.
    return static_cast<int>(m_filters.indexOf(selectedNameFilter()));
}

QString CustomSaveDialog::FileName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

// Checks the sizes first, then the file name, then asks about replacing. m_values changes only
// after all three have passed, so a refusal leaves the earlier values in Result().
void CustomSaveDialog::accept()
{
    const SizeReading reading = ReadPictureSize(*this, m_ui, *m_x, *m_y);
    if (!reading.size) {
        if (reading.zero)
            m_ui.Message(this, tr("Tesu"), tr("Invalid value for pixel"), UiServices::Icon::Warning);
        else if (reading.tooLarge)
            TellLargestSize(*this, m_ui, *m_x, *m_y);
        return;
    }
    const QString file = FileName();
    if (file.isEmpty() || QFileInfo(file).isDir()) {
        // Qt's dialog opens a folder, or waits for a name.
        QFileDialog::accept();
        return;
    }
    // Folders were dealt with above, so an existing path here is a file to be replaced. Answering
    // no returns to the open dialog, where another name can be chosen.
    if (QFileInfo::exists(file) &&
        !m_ui.AskYesNo(this, tr("Save Bitmap as.."),
                       tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(file).fileName())))
        return;
    // Stored before the base class accepts, because that closes the dialog and sends its signals;
    // a receiver can already read the new values from Result().
    m_values.x = reading.size->width();
    m_values.y = reading.size->height();
    m_values.keepAspect = m_keepAspect->isChecked();
    m_values.antialias = m_antialias->isChecked();
    m_values.marginMode = m_margins->Mode();
    QFileDialog::accept();
}
