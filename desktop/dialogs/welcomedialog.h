// The welcome dialog, shown at start unless switched off, and the about dialog.
#pragma once

#include <QDialog>
#include <QPushButton>

class QCheckBox;
class SettingsStore;

// The title across the top of the welcome dialog: "Welcome to TESU" in a font twice the
// dialog's height, centred on one line.
class WelcomeTitle final : public QPushButton {
public:
    explicit WelcomeTitle(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class WelcomeDialog final : public QDialog {
    Q_OBJECT
public:
    WelcomeDialog(SettingsStore& store, QWidget* parent);

    // "Do not show on start-up".
    QCheckBox* DontShowBox() const { return m_dontShow; }

    // Whether the welcome dialog appears at start ("Misc"/"Welcome", default 1).
    static bool ShowAtStart(SettingsStore& store);

protected:
    void accept() override;

private:
    SettingsStore& m_store;
    QCheckBox* m_dontShow = nullptr;
};

class AboutDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent);
};
