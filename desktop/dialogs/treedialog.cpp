// "Set Tree Appearence": its controls and OK.
#include "treedialog.h"

#include "dialoghelp.h"
#include "numberfield.h"
#include "scopebox.h"
#include "viewsettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TreeDialog::TreeDialog(UiServices& ui, const Values& values, QWidget* parent)
    : QDialog(parent), m_ui(ui), m_values(values)
{
    setObjectName(QStringLiteral("treeDialog"));
    setWindowTitle(tr("Set Tree Appearence"));

    m_thumbSize = new QLineEdit(this);
    m_thumbSize->setObjectName(QString::fromLatin1(treecontrol::kThumbSize));
    m_thumbSize->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    m_thumbSize->setAlignment(Qt::AlignRight);
    m_thumbSize->setMaxLength(10);
    m_thumbSize->setMaximumWidth(m_thumbSize->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 24);
    auto* sizeLabel = new QLabel(tr("Thumbnail size"), this);
    sizeLabel->setBuddy(m_thumbSize);
    m_expandTree = new QCheckBox(tr("&Expand tree after creation"), this);
    m_expandTree->setObjectName(QString::fromLatin1(treecontrol::kExpandTree));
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

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, this);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel);
    ok->setObjectName(QString::fromLatin1(treecontrol::kOk));
    cancel->setObjectName(QString::fromLatin1(treecontrol::kCancel));
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &TreeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TreeDialog::reject);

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

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(m_thumbSize, m_expandTree);
    setTabOrder(m_expandTree, m_scope->Button(0));
    setTabOrder(m_scope->Button(0), m_scope->Button(1));
    setTabOrder(m_scope->Button(1), m_scope->Button(2));
    setTabOrder(m_scope->Button(2), ok);
    setTabOrder(ok, cancel);

    m_thumbSize->setText(QString::number(values.thumbSize));
    m_expandTree->setChecked(values.expandTree);
    m_scope->SetScope(values.scope);

    InstallDialogHelp(*this, Overview());
    m_thumbSize->setFocus();
    m_thumbSize->selectAll();
}

QString TreeDialog::Overview()
{
    return tr("Set Tree Appearence\n\n"
              "Sets the size of the small pictures beside the items of the expression trees, and whether a tree "
              "opens all its branches when it is built. \"Apply to\" decides where the change goes: to the active "
              "window only, also to the windows opened later, or to every open window as well. The last two are "
              "remembered for the next start.\n\n"
              "Shift+F1 or the question mark in the title bar explains each control.");
}

void TreeDialog::accept()
{
    const std::optional<unsigned> size =
        ReadUnsignedInRange(*this, m_ui, *m_thumbSize, 0, static_cast<unsigned>(kMaxThumbSize));
    if (!size)
        return;
    m_values.thumbSize = static_cast<int>(*size);
    m_values.expandTree = m_expandTree->isChecked();
    m_values.scope = m_scope->Scope();
    QDialog::accept();
}
