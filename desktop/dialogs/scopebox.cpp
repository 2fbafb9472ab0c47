// "Apply to:" and its three buttons.
#include "scopebox.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

// Text k of `whatsThis` goes to button k, the same index Scope() returns. No button is checked
// here, so Scope() gives -1 until a click or SetScope().
ScopeBox::ScopeBox(const QString (&whatsThis)[3], QWidget* parent) : QGroupBox(tr("&Apply to:"), parent)
{
    setObjectName(QStringLiteral("applyTo"));
    const QString texts[3] = {tr("this view only"), tr("this and next views"), tr("all views")};
    auto* group = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    for (int k = 0; k < 3; ++k) {
        m_buttons[k] = new QRadioButton(texts[k], this);
        m_buttons[k]->setObjectName(QString::fromLatin1(kButtonNames[k]));
        m_buttons[k]->setWhatsThis(whatsThis[k]);
        group->addButton(m_buttons[k], k);
        layout->addWidget(m_buttons[k]);
    }
}

int ScopeBox::Scope() const
{
    for (int k = 0; k < 3; ++k)
        if (m_buttons[k]->isChecked())
            return k;
    return -1;
}

void ScopeBox::SetScope(int scope)
{
    // Any value outside 0 to 2 clears the choice, so a -1 from Scope() can be passed back in and
    // restores the same state.
    if (scope >= 0 && scope < 3) {
        m_buttons[scope]->setChecked(true);
        return;
    }
    // An exclusive group keeps one button checked; none is left by lifting that for a moment.
    auto* group = m_buttons[0]->group();
    // While the group is exclusive, Qt ignores setChecked(false) on its checked button, so the
    // loop below would leave it checked.
    group->setExclusive(false);
    for (QRadioButton* button : m_buttons)
        button->setChecked(false);
    group->setExclusive(true);
}

// Tab order is built pair by pair from front to back: `before`, buttons 0, 1, 2, then `after`.
void ScopeBox::ChainTabOrder(QWidget* before, QWidget* after)
{
    QWidget* previous = before;
    for (QRadioButton* button : m_buttons) {
        setTabOrder(previous, button);
        previous = button;
    }
    setTabOrder(previous, after);
}
