// The welcome and about dialogs.
#include "welcomedialog.h"

#include "helpwindow.h"
#include "icons.h"
#include "settingsstore.h"
#include "tesu_version.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// A small picture of a toolbar button, at the toolbar's size.
QLabel* ButtonPicture(const QString& icon, const char* theme, QWidget* parent)
{
    // A label and not a button: it shows what to look for in the toolbar but cannot be pressed.
    // The 24 x 24 pixels equal the icon size of the help button, so both kinds of picture match
    // within a line.
    auto* label = new QLabel(parent);
    label->setPixmap(TesuIcon(icon, theme).pixmap(24, 24));
    return label;
}

QLabel* Text(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

// Texts and pictures side by side, centred in the dialog's width.
QHBoxLayout* Line(std::initializer_list<QWidget*> widgets)
{
    // The equal stretches before and after the widgets share the spare width and so centre them.
    // The line has no parent yet; adding it to the dialog's layout hands it over.
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    for (QWidget* widget : widgets)
        line->addWidget(widget, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return line;
}

// The room between the dialog's groups of lines: one line of its text.
int ParagraphSpacing(const QWidget* dialog)
{
    // Taken from the font and not a fixed number of pixels, so the gaps grow with the text.
    return dialog->fontMetrics().height();
}

} // namespace

// A flat button that takes no focus: Tab passes it by, and it serves only to show its text.
WelcomeTitle::WelcomeTitle(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    setFocusPolicy(Qt::NoFocus);
    // The class has no Q_OBJECT, so a plain tr() would be the one inherited from QPushButton and
    // look the text up under that class. WelcomeDialog's tr() keeps it with the dialog's other
    // texts.
    setText(WelcomeDialog::tr("Welcome to TESU"));
}

QSize WelcomeTitle::sizeHint() const
{
    // The doubling has to match the one in paintEvent, or the layout reserves the wrong room: a
    // dialog font of 9 points is measured and drawn at 18. The 24 and 16 pixels are margins for
    // both sides together.
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2);
    const QFontMetrics metrics(big);
    return QSize(metrics.horizontalAdvance(text()) + 24, metrics.height() + 16);
}

void WelcomeTitle::paintEvent(QPaintEvent*)
{
    // The base class is not called, so neither a frame nor a pressed or hovered look is drawn,
    // only the text in the palette's button colour.
    QPainter painter(this);
    QFont big = font();
    big.setPointSizeF(big.pointSizeF() * 2);
    big.setBold(true);
    painter.setFont(big);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, text());
}

WelcomeDialog::WelcomeDialog(SettingsStore& store, QWidget* parent) : QDialog(parent), m_store(store)
{
    setWindowTitle(tr("Welcome to Tesu"));
    // The dialog deletes itself on closing, so it has to be created with new, and a pointer to it
    // must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new WelcomeTitle(this));
    layout->addLayout(Line({Text(tr("Version %1").arg(QStringLiteral(TESU_VERSION)), this)}));
    layout->addLayout(Line({Text(tr("A program which generates random pictures"), this)}));
    layout->addSpacing(ParagraphSpacing(this));
    // Each sentence reads on one line with the pictures of the buttons it names.
    layout->addLayout(Line({Text(tr("Press"), this), ButtonPicture(QStringLiteral("new-random"), nullptr, this),
                            Text(tr("to create a new picture"), this)}));
    // The help's picture is its button: it opens the user guide.
    auto* help = new QToolButton(this);
    help->setObjectName(QStringLiteral("welcomeHelp"));
    help->setIcon(TesuIcon(QStringLiteral("help"), "help-contents"));
    help->setIconSize(QSize(24, 24));
    help->setAutoRaise(true);
    help->setToolTip(tr("Help Topics"));
    connect(help, &QToolButton::clicked, this, [] { HelpWindow::ShowPage(); });
    layout->addLayout(Line({Text(tr("There is a help file"), this), help,
                            Text(tr("and context help"), this),
                            ButtonPicture(QStringLiteral("whats-this"), "help-whatsthis", this)}));
    layout->addSpacing(ParagraphSpacing(this));
    layout->addLayout(Line({Text(tr("Programmed by"), this)}));
    layout->addLayout(Line({Text(tr("the Tesu developers"), this)}));
    layout->addSpacing(ParagraphSpacing(this));

    m_dontShow = new QCheckBox(tr("Do n&ot show on start-up"), this);
    // The box says the opposite of the stored number: 1 or a missing entry leaves it unchecked, 0
    // checks it.
    m_dontShow->setChecked(!ShowAtStart(store));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // accept() is virtual, so the connection through QDialog still reaches
    // WelcomeDialog::accept(), which stores the box.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_dontShow);
    bottom->addStretch(1);
    bottom->addWidget(buttons);
    layout->addLayout(bottom);
    // Holds the dialog at the size its contents ask for; the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool WelcomeDialog::ShowAtStart(SettingsStore& store)
{
    return store.ReadInt("Misc", "Welcome", 1) != 0;
}

void WelcomeDialog::accept()
{
    // Written in both directions, so clearing the box brings the dialog back at start. Esc and the
    // window's close button go through reject() instead and leave the stored number as it was.
    m_store.WriteInt("Misc", "Welcome", m_dontShow->isChecked() ? 0 : 1);
    QDialog::accept();
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Tesu"));
    auto* layout = new QGridLayout(this);
    layout->setHorizontalSpacing(2 * fontMetrics().averageCharWidth());
    auto* icon = new QLabel(this);
    icon->setPixmap(TesuIcon(QStringLiteral("tesu"), nullptr).pixmap(64, 64));
    // The icon spans rows 0 to 2 of the first column, beside the three lines of text in the
    // second. A further line of text needs a larger span and moves the rows below.
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    auto* title = new QLabel(tr("<b>Tesu</b> version %1").arg(QStringLiteral(TESU_VERSION)), this);
    layout->addWidget(title, 0, 1);
    layout->addWidget(new QLabel(tr("Random pictures from expression trees"), this), 1, 1);
    layout->addWidget(new QLabel(tr("By the Tesu developers"), this), 2, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // Row 3 holds no widget; its minimum height of half a text line is the gap above the OK button
    // in row 4.
    layout->setRowMinimumHeight(3, fontMetrics().height() / 2);
    layout->addWidget(buttons, 4, 0, 1, 2);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
