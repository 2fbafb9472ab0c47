// "Set Display": its controls, the keep-aspect coupling and OK.
#include "displaydialog.h"

#include "dialoghelp.h"
#include "dialogparts.h"
#include "numberfield.h"
#include "scopebox.h"
#include "sizecoupling.h"
#include "sizefield.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Edits a set of display values and hands back a checked copy. The constructor fills the controls
// from the given values, TakePictureSize can replace the sizes by those of the loaded picture, and
// accept() reads the controls back into m_values once both sizes are in range. Until then Result()
// returns the starting values, also after a cancel. The input picture's size is a copy from the
// time of opening and does not follow a later load. The UiServices object is held by reference and
// must outlive the dialog.
DisplayDialog::DisplayDialog(UiServices& ui, const Values& values, QSize inputPicture, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_values(values), m_inputPicture(inputPicture)
{
    setObjectName(QStringLiteral("displayDialog"));
    setWindowTitle(tr("Set Display"));

    m_x = MakeSizeEdit(*this, displaycontrol::kWidth);
    m_y = MakeSizeEdit(*this, displaycontrol::kHeight);
    m_keepAspect = MakeKeepAspectBox(*this, displaycontrol::kKeepAspect);
    m_antialias = MakeAntialiasBox(*this, displaycontrol::kAntialias);
    m_autoResolution = new QCheckBox(tr("Automatically change resolution when loading picture"), this);
    m_autoResolution->setObjectName(QString::fromLatin1(displaycontrol::kAutoResolution));
    m_pictureSize = new QPushButton(tr("X,Y of Picture"), this);
    m_pictureSize->setObjectName(QString::fromLatin1(displaycontrol::kPictureSize));
    // Return confirms the dialog wherever the focus is.
    m_pictureSize->setAutoDefault(false);
    // The texts are handed over as an array, so their position alone ties each one to its scope;
    // the order must match that of the scopes.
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
    m_autoResolution->setWhatsThis(tr("When a picture file is loaded for \"PIC\", the picture takes the size of that "
                                      "file instead of the size above."));
    m_pictureSize->setWhatsThis(tr("Puts the size of the loaded picture file into X and Y. Only when a picture file is "
                                   "loaded."));

    QDialogButtonBox* buttons = MakeOkCancelColumn(*this, displaycontrol::kOk, displaycontrol::kCancel);

    QGridLayout* sizes = MakeSizeRows(*this, *new QLabel(tr("&X resolution"), this), *m_x,
                                      *new QLabel(tr("&Y resolution"), this), *m_y);
    // The button stands beside both size rows, in the first column that MakeSizeRows leaves free.
    // The empty column 4 takes the spare width.
    sizes->addWidget(m_pictureSize, 0, 3, 2, 1, Qt::AlignVCenter);
    sizes->setColumnStretch(4, 1);

    auto* left = new QVBoxLayout;
    left->addLayout(sizes);
    left->addWidget(m_keepAspect);
    left->addWidget(m_antialias);
    left->addWidget(m_autoResolution);
    left->addWidget(m_scope);
    left->addStretch(1);

    LayOutBesideButtons(*this, left, buttons);

    // Each pair starts where the one before ended, which makes one unbroken chain. It is needed
    // because Qt's default is the order of creation, where the picture size button would come
    // after the check boxes.
    setTabOrder(m_x, m_y);
    setTabOrder(m_y, m_pictureSize);
    setTabOrder(m_pictureSize, m_keepAspect);
    setTabOrder(m_keepAspect, m_antialias);
    setTabOrder(m_antialias, m_autoResolution);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    // The scope buttons are linked in between the last check box and OK, so the chain goes on from
    // OK to Cancel.
    m_scope->ChainTabOrder(m_autoResolution, ok);
    setTabOrder(ok, buttons->button(QDialogButtonBox::Cancel));

    m_x->setText(QString::number(values.x));
    m_y->setText(QString::number(values.y));
    m_keepAspect->setChecked(values.keepAspect);
    m_antialias->setChecked(values.antialias);
    m_autoResolution->setChecked(values.autoResolution);
    m_scope->SetScope(values.scope);
    // QSize::isEmpty is true as soon as one side is 0 or less, so the button needs a picture with
    // both sides.
    m_pictureSize->setEnabled(!inputPicture.isEmpty());
    // The coupling starts after the fields are filled, so the starting values cannot be taken for
    // typing.
    m_coupling = new SizeCoupling(*m_x, *m_y, *m_keepAspect, this);
    connect(m_pictureSize, &QPushButton::clicked, this, &DisplayDialog::TakePictureSize);

    InstallDialogHelp(*this, HelpPage());
    m_x->setFocus();
    m_x->selectAll();
}

QString DisplayDialog::HelpPage()
{
    return QStringLiteral("settings.html#picture-display");
}

void DisplayDialog::TakePictureSize()
{
    // The button is disabled in this case; the test keeps a direct call from writing an empty size
    // into the fields.
    if (m_inputPicture.isEmpty())
        return;
    m_x->setText(QString::number(m_inputPicture.width()));
    m_y->setText(QString::number(m_inputPicture.height()));
    // Follows both texts, so that the ratio is that of the new pair. After 800 by 600 is replaced
    // by 1920 by 1080, "keep aspect" works with 16:9, and typing a width of 960 leads to a height
    // of 540 instead of 720.
    m_coupling->TakeRatio();
}

void DisplayDialog::accept()
{
    // The width is read first, and a refusal ends the function before the height is looked at.
    // With 5000 by 0 the height's turn comes only after the width is corrected.
    const std::optional<unsigned> x = ReadUnsignedInRange(*this, m_ui, *m_x, 1, kLargestPictureSide);
    if (!x)
        return;
    const std::optional<unsigned> y = ReadUnsignedInRange(*this, m_ui, *m_y, 1, kLargestPictureSide);
    if (!y)
        return;
    // Nothing is stored before both sizes have passed, so m_values cannot hold a new width with an
    // old height. Both lie between 1 and kLargestPictureSide, so the conversion to int loses
    // nothing.
    m_values.x = static_cast<int>(*x);
    m_values.y = static_cast<int>(*y);
    m_values.keepAspect = m_keepAspect->isChecked();
    m_values.antialias = m_antialias->isChecked();
    m_values.autoResolution = m_autoResolution->isChecked();
    m_values.scope = m_scope->Scope();
    // Comes last because it closes the dialog and sends accepted(); a receiver then finds the new
    // values in Result().
    QDialog::accept();
}
