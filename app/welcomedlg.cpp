// The welcome and about dialogs.
#include "welcomedlg.h"

#include "icons.h"
#include "settingsstore.h"
#include "tesu_version.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A small picture of a toolbar button, and the text beside it.
QLabel* ButtonPicture(const QString& icon, const char* theme, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(TesuIcon(icon, theme).pixmap(24, 24));
    return label;
}

} // namespace

// Flat and without focus, the button reads as a heading: Tab passes it by and the keyboard stays
// with the check box and OK. The text set here is what sizeHint measures and paintEvent draws.
WelcomeTitle::WelcomeTitle(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    setText(QStringLiteral("Welcome to TESU"));
}

// Measures the text at twice the widget's point size, as paintEvent draws it, and adds room around
// it: text 200 wide and 30 high asks for 224 x 46.
QSize WelcomeTitle::sizeHint() const
{
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2);
    const QFontMetrics metrics(big);
    return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 16);
}

// Draws the text alone and never calls the base class, so no button frame or pressed look appears.
// The font is enlarged in a copy; setting it on the widget would double it again at each paint.
void WelcomeTitle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    painter.setFont(big);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

CTesuWelcome::CTesuWelcome(SettingsStore& store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setWindowTitle(QStringLiteral("Welcome to Tesu"));
    // The dialog deletes itself when closed, so it must be created with new. CTesuApp holds it in
    // a QPointer, which then turns null, and the next ShowWelcome builds a fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new WelcomeTitle(this));
    layout->addWidget(new QLabel(QStringLiteral("Version %1").arg(QStringLiteral(TESU_VERSION)), this), 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("A program which generates random pictures"), this), 0, Qt::AlignHCenter);
    layout->addSpacing(8);

    auto* steps = new QGridLayout;
    steps->setColumnStretch(2, 1);
    steps->addWidget(new QLabel(QStringLiteral("Press"), this), 0, 0);
    steps->addWidget(ButtonPicture(QStringLiteral("new-random"), nullptr, this), 0, 1);
    steps->addWidget(new QLabel(QStringLiteral("to create a new picture"), this), 0, 2);
    steps->addWidget(new QLabel(QStringLiteral("There is a help file"), this), 1, 0);
    steps->addWidget(ButtonPicture(QStringLiteral("help"), "help-contents", this), 1, 1);
    steps->addWidget(new QLabel(QStringLiteral("and context help"), this), 1, 2);
    steps->addWidget(ButtonPicture(QStringLiteral("whats-this"), "help-whatsthis", this), 2, 1);
    layout->addLayout(steps);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Programmed by"), this), 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QStringLiteral("the Tesu developers"), this), 0, Qt::AlignHCenter);

    m_pDontShow = new QCheckBox(QStringLiteral("Do n&ot show on start-up"), this);
    // The box says the opposite of the stored value: 1 (show) leaves it clear, 0 ticks it.
    m_pDontShow->setChecked(!ShowAtStart(store));
    layout->addWidget(m_pDontShow);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // accept is virtual, so OK reaches CTesuWelcome::accept, which stores the choice.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Static, since InitInstance asks before any dialog exists. Any value but 0 means show.
bool CTesuWelcome::ShowAtStart(SettingsStore& store)
{
    return store.ReadInt("Misc", "Welcome", 1) != 0;
}

// Only OK stores the choice; Escape or the window's close button goes through reject and leaves
// the setting alone. The box is read before the base call, which closes the dialog and sets off
// its deletion.
void CTesuWelcome::accept()
{
    m_store.WriteInt("Misc", "Welcome", m_pDontShow->isChecked() ? 0 : 1);
    QDialog::accept();
}

// Has no delete-on-close attribute, because OnAppAbout keeps it on the stack and runs it with
// exec.
CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Tesu"));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(TesuIcon(QStringLiteral("tesu"), nullptr).pixmap(64, 64));
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    auto* title = new QLabel(QStringLiteral("<b>Tesu</b> version %1").arg(QStringLiteral(TESU_VERSION)), this);
    layout->addWidget(title, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("Random pictures from expression trees"), this), 1, 1);
    layout->addWidget(new QLabel(QStringLiteral("By the Tesu developers"), this), 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 3, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
