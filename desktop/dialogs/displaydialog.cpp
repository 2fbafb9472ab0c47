// "Set Display": its controls, the keep-aspect coupling and OK.
#include "displaydialog.h"

#include "dialoghelp.h"
#include "numberfield.h"
#include "scopebox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr unsigned kMaxSide = 4096;

} // namespace

DisplayDialog::DisplayDialog(UiServices& ui, const Values& values, QSize inputPicture, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_values(values), m_inputPicture(inputPicture)
{
    setObjectName(QStringLiteral("displayDialog"));
    setWindowTitle(tr("Set Display"));

    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    const auto sizeEdit = [&](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setValidator(digits);
        edit->setAlignment(Qt::AlignRight);
        edit->setMaxLength(10);
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 24);
        return edit;
    };
    m_x = sizeEdit(displaycontrol::kWidth);
    m_y = sizeEdit(displaycontrol::kHeight);
    auto* xLabel = new QLabel(tr("&X resolution"), this);
    auto* yLabel = new QLabel(tr("&Y resolution"), this);
    xLabel->setBuddy(m_x);
    yLabel->setBuddy(m_y);
    m_keepAspect = new QCheckBox(tr("keep aspect"), this);
    m_keepAspect->setObjectName(QString::fromLatin1(displaycontrol::kKeepAspect));
    m_antialias = new QCheckBox(tr("antialias"), this);
    m_antialias->setObjectName(QString::fromLatin1(displaycontrol::kAntialias));
    m_autoResolution = new QCheckBox(tr("Automatically change resolution when loading picture"), this);
    m_autoResolution->setObjectName(QString::fromLatin1(displaycontrol::kAutoResolution));
    m_pictureSize = new QPushButton(tr("X,Y of Picture"), this);
    m_pictureSize->setObjectName(QString::fromLatin1(displaycontrol::kPictureSize));
    // Return confirms the dialog wherever the focus is.
    m_pictureSize->setAutoDefault(false);
    const QString scopeHelp[3] = {
        tr("The size and antialiasing go to the picture of the active window only. Windows opened later keep the "
           "size set before; the settings are not stored."),
        tr("The size and antialiasing go to the picture of the active window and to every window opened from now "
           "on; the settings are stored for the next start."),
        tr("The size and antialiasing go to the pictures of every open window and to every window opened from now "
           "on; the settings are stored for the next start.")};
    m_scope = new ScopeBox(scopeHelp, this);

    m_x->setWhatsThis(tr("The width of the picture in pixels, 1 to 4096. The picture is calculated at this size; "
                         "saving and copying use it too."));
    m_y->setWhatsThis(tr("The height of the picture in pixels, 1 to 4096."));
    m_keepAspect->setWhatsThis(tr("Keeps the ratio of width and height: typing one of them changes the other. The "
                                  "ratio is the one the sizes have when this box is clicked."));
    m_antialias->setWhatsThis(tr("Calculates four points per pixel for smoother edges; the picture takes four times "
                                 "as long."));
    m_autoResolution->setWhatsThis(tr("When a picture file is loaded for \"PIC\", the picture takes the size of that "
                                      "file instead of the size above."));
    m_pictureSize->setWhatsThis(tr("Puts the size of the loaded picture file into X and Y. Only when a picture file is "
                                   "loaded."));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ok->setObjectName(QString::fromLatin1(displaycontrol::kOk));
    cancel->setObjectName(QString::fromLatin1(displaycontrol::kCancel));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DisplayDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &DisplayDialog::reject);

    auto* sizes = new QGridLayout;
    sizes->addWidget(xLabel, 0, 0);
    sizes->addWidget(m_x, 0, 1);
    sizes->addWidget(new QLabel(tr("Pixel"), this), 0, 2);
    sizes->addWidget(yLabel, 1, 0);
    sizes->addWidget(m_y, 1, 1);
    sizes->addWidget(new QLabel(tr("Pixel"), this), 1, 2);
    sizes->addWidget(m_pictureSize, 0, 3, 2, 1, Qt::AlignVCenter);
    sizes->setColumnMinimumWidth(3, 0);
    sizes->setColumnStretch(4, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(sizes);
    left->addWidget(m_keepAspect);
    left->addWidget(m_antialias);
    left->addWidget(m_autoResolution);
    left->addWidget(m_scope);
    left->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_x, m_y);
    setTabOrder(m_y, m_pictureSize);
    setTabOrder(m_pictureSize, m_keepAspect);
    setTabOrder(m_keepAspect, m_antialias);
    setTabOrder(m_antialias, m_autoResolution);
    setTabOrder(m_autoResolution, m_scope->Button(0));
    setTabOrder(m_scope->Button(0), m_scope->Button(1));
    setTabOrder(m_scope->Button(1), m_scope->Button(2));
    setTabOrder(m_scope->Button(2), ok);
    setTabOrder(ok, cancel);

    m_x->setText(QString::number(values.x));
    m_y->setText(QString::number(values.y));
    m_keepAspect->setChecked(values.keepAspect);
    m_antialias->setChecked(values.antialias);
    m_autoResolution->setChecked(values.autoResolution);
    m_scope->SetScope(values.scope);
    m_pictureSize->setEnabled(!inputPicture.isEmpty());
    TakeRatio();

    // Only what the user types couples the sizes: the dialog's own writes do not answer.
    connect(m_x, &QLineEdit::textEdited, this, [this] { Couple(*m_x, *m_y, true); });
    connect(m_y, &QLineEdit::textEdited, this, [this] { Couple(*m_y, *m_x, false); });
    connect(m_keepAspect, &QCheckBox::clicked, this, &DisplayDialog::TakeRatio);
    connect(m_pictureSize, &QPushButton::clicked, this, &DisplayDialog::TakePictureSize);

    InstallDialogHelp(*this, Overview());
    m_x->setFocus();
    m_x->selectAll();
}

QString DisplayDialog::Overview()
{
    return tr("Set Display\n\n"
              "Sets the size of the pictures in pixels and whether they are calculated with antialiasing. "
              "\"Apply to\" decides where the change goes: to the active window only, also to the windows opened "
              "later, or to every open window as well. The last two are remembered for the next start.\n\n"
              "With \"keep aspect\" typing the width changes the height to the same shape, and the other way "
              "round. \"X,Y of Picture\" takes the size of the loaded picture file; \"Automatically change "
              "resolution when loading picture\" does so every time a picture file is loaded.\n\n"
              "Shift+F1 or the question mark in the title bar explains each control.");
}

void DisplayDialog::TakeRatio()
{
    const double x = LooseNumber(*m_x);
    const double y = LooseNumber(*m_y);
    m_ratio = x / y;
}

// Typing one size sets the other from the ratio, truncated toward zero, unless they already
// agree. Without a usable ratio (a height of 0 when it was taken) the sizes stay apart.
void DisplayDialog::Couple(QLineEdit& changed, QLineEdit& other, bool changedIsX)
{
    if (!m_keepAspect->isChecked() || !(m_ratio > 0.0) || !std::isfinite(m_ratio))
        return;
    const double typed = LooseNumber(changed);
    const double shown = LooseNumber(other);
    if (changedIsX ? typed == shown * m_ratio : shown == typed * m_ratio)
        return;
    const double wanted = std::trunc(changedIsX ? typed / m_ratio : typed * m_ratio);
    other.setText(QString::number(static_cast<qulonglong>(std::min(wanted, 1e15))));
}

void DisplayDialog::TakePictureSize()
{
    if (m_inputPicture.isEmpty())
        return;
    m_x->setText(QString::number(m_inputPicture.width()));
    m_y->setText(QString::number(m_inputPicture.height()));
    m_ratio = static_cast<double>(m_inputPicture.width()) / m_inputPicture.height();
}

void DisplayDialog::accept()
{
    const std::optional<unsigned> x = ReadUnsignedInRange(*this, m_ui, *m_x, 1, kMaxSide);
    if (!x)
        return;
    const std::optional<unsigned> y = ReadUnsignedInRange(*this, m_ui, *m_y, 1, kMaxSide);
    if (!y)
        return;
    m_values.x = static_cast<int>(*x);
    m_values.y = static_cast<int>(*y);
    m_values.keepAspect = m_keepAspect->isChecked();
    m_values.antialias = m_antialias->isChecked();
    m_values.autoResolution = m_autoResolution->isChecked();
    m_values.scope = m_scope->Scope();
    QDialog::accept();
}
