// "Add black margins to fit aspect ratio": the margin modes as a group of radio buttons.
#pragma once

#include <QGroupBox>

class QRadioButton;

class MarginBox final : public QGroupBox {
    Q_OBJECT
public:
    // Object names of the five buttons, by mode ("normal" is mode 0).
    static constexpr const char* kButtonNames[5] = {"marginNormal", "marginPortrait23", "marginPortrait34",
                                                    "marginLandscape32", "marginLandscape43"};

    explicit MarginBox(QWidget* parent);

    // The mode chosen, 0 to 4.
    int Mode() const;
    // Checks the mode's button; a mode outside 0 to 4 checks "normal".
    void SetMode(int mode);
    QRadioButton* Button(int mode) const { return m_buttons[mode]; }

signals:
    // The user clicked one of the buttons.
    void clicked();

private:
    QRadioButton* m_buttons[5] = {};
};
