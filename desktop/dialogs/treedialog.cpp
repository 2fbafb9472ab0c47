// "Set Tree Appearence": its controls and OK.
#include "treedialog.h"

#include "dialoghelp.h"
#include "dialogparts.h"
#include "numberfield.h"
#include "scopebox.h"
#include "sizefield.h"
#include "viewsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// m_values starts as a copy of the values passed in, so Result() gives those until accept()
// succeeds. The controls are made first, then laid out, chained for Tab and filled.
TreeDialog::TreeDialog(UiServices& ui, const Values& values, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_values(values)
{
    setObjectName(QStringLiteral("treeDialog"));
    setWindowTitle(tr("Set Tree Appearence"));

    m_thumbSize = MakeSizeEdit(*this, treecontrol::kThumbSize);
    auto* sizeLabel = new QLabel(tr("Thumbnail size"), this);
    sizeLabel->setBuddy(m_thumbSize);
    m_expandTree = new QCheckBox(tr("&Expand tree after creation"), this);
    m_expandTree->setObjectName(QString::fromLatin1(treecontrol::kExpandTree));
    // The order is that of the scope numbers: the text at index 0 belongs to kThisView, 1 to
    // kThisAndNextViews and 2 to kAllViews.
    const QString scopeHelp[3] = {
        tr("The size goes to the tree of the active window only. Windows opened later keep the size set before, "
           "and nothing is stored: \"Expand tree after creation\" has no effect with this choice."),
        tr("The size goes to the tree of the active window and to every window opened from now on; the settings "
           "are stored for the next start."),
        tr("The size goes to the trees of every open window and to every window opened from now on; the settings "
           "are stored for the next start.")};
    m_scope = new ScopeBox(scopeHelp, this);

    m_thumbSize->setWhatsThis(tr("The width and height of the small pictures beside the tree's items, in pixels, "
                                 "0 to 64. 0 keeps the size of the open trees; windows opened later show no "
                                 "small pictures."));
    m_expandTree->setWhatsThis(tr("Opens every branch of a tree when the tree is built; otherwise only the topmost "
                                  "item shows."));

    QDialogButtonBox* buttons = MakeOkCancelColumn(*this, treecontrol::kOk, treecontrol::kCancel);

    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(sizeLabel);
    sizeRow->addWidget(m_thumbSize);
    sizeRow->addWidget(new QLabel(tr("Pixel"), this));
    sizeRow->addStretch(1);

    auto* left = new QVBoxLayout;
    left->addLayout(sizeRow);
    left->addWidget(m_expandTree);
    left->addWidget(m_scope);
    left->addStretch(1);

    LayOutBesideButtons(*this, left, buttons);

    // Each call links one pair, so the pairs go in the order Tab walks: size, expand box, the
    // three scopes, OK, Cancel. A new control has to be put into this chain at its place.
    setTabOrder(m_thumbSize, m_expandTree);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    m_scope->ChainTabOrder(m_expandTree, ok);
    setTabOrder(ok, buttons->button(QDialogButtonBox::Cancel));

    // setText() does not ask the validator, so the size shows as it came; its range is checked
    // only in accept().
    m_thumbSize->setText(QString::number(values.thumbSize));
    m_expandTree->setChecked(values.expandTree);
    // A scope of -1 leaves no button checked. If the user picks none, accept() reads -1 back, and
    // ApplyTreeSettings then matches none of its cases and changes nothing.
    m_scope->SetScope(values.scope);

    InstallDialogHelp(*this, HelpPage());
    // Focus and selection come after the text is set, so that the first digit typed replaces the
    // whole size.
    m_thumbSize->setFocus();
    m_thumbSize->selectAll();
}

QString TreeDialog::HelpPage()
{
    return QStringLiteral("settings.html#tree-display");
}

void TreeDialog::accept()
{
    // The lower limit is 0 here, unlike the 1 of ReadPictureSize, because 0 is a choice of its
    // own: it keeps the size of the open trees.
    const std::optional<unsigned> size =
        ReadUnsignedInRange(*this, m_ui, *m_thumbSize, 0, static_cast<unsigned>(kMaxThumbSize));
    if (!size)
        return;
    // Nothing is written to m_values before the size has passed, so a refused OK leaves Result()
    // unchanged. The writes must stay ahead of QDialog::accept(): it emits accepted, and the
    // handler connected in OpenOver reads Result() at that moment.
    m_values.thumbSize = static_cast<int>(*size);
    m_values.expandTree = m_expandTree->isChecked();
    m_values.scope = m_scope->Scope();
    QDialog::accept();
}
