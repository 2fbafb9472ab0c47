// The margin modes' radio group.
#include "marginbox.h"

#include "aspectmargins.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

// Builds five exclusive radio buttons, one per margin mode, and translates between the checked
// button and its index; m_buttons, the button group's ids and the two text tables all use that
// same index.
MarginBox::MarginBox(QWidget* parent) : QGroupBox(tr("Add black margins to fit aspect ratio"), parent)
{
    setObjectName(QStringLiteral("margins"));
    // The tables and loops below are written for five modes, so a changed mode count stops the
    // build here.
    static_assert(kMarginModeCount == 5);
    const QString texts[5] = {tr("normal"), tr("portrait (2:3)"), tr("portrait (3:4)"), tr("landscape (3:2)"),
                              tr("landscape (4:3)")};
    const QString help[5] = {
        tr("The picture as it is, without margins."),
        tr("Black bands above and below, or left and right, make the picture an upright page of 2 by 3; the "
           "picture itself keeps its size and sits in the middle."),
        tr("Black bands make the picture an upright page of 3 by 4; the picture itself keeps its size."),
        tr("Black bands make the picture a wide page of 3 by 2; the picture itself keeps its size."),
        tr("Black bands make the picture a wide page of 4 by 3; the picture itself keeps its size.")};
    auto* group = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(this);
    for (int mode = 0; mode < 5; ++mode) {
        m_buttons[mode] = new QRadioButton(texts[mode], this);
        m_buttons[mode]->setObjectName(QString::fromLatin1(kButtonNames[mode]));
        m_buttons[mode]->setWhatsThis(help[mode]);
        group->addButton(m_buttons[mode], mode);
        layout->addWidget(m_buttons[mode]);
        // Qt emits clicked for the user's clicks but not for setChecked, so SetMode changes the
        // choice without this signal.
        connect(m_buttons[mode], &QRadioButton::clicked, this, &MarginBox::clicked);
    }
    m_buttons[0]->setChecked(true);
}

int MarginBox::Mode() const
{
    for (int mode = 0; mode < 5; ++mode) {
        if (m_buttons[mode]->isChecked())
            return mode;
    }
    return 0;
}

void MarginBox::SetMode(int mode)
{
    // For example 3 checks the landscape (3:2) button, while -1 and 5 both check button 0.
    m_buttons[mode >= 0 && mode < 5 ? mode : 0]->setChecked(true);
}
