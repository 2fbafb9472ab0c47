// "Set Display": the size of the picture views, keep aspect, antialias, whether loading a
// picture changes the size, and which views the choice goes to.
#pragma once

#include <QDialog>
#include <QSize>

class QCheckBox;
class QLineEdit;
class QPushButton;
class ScopeBox;
class SizeCoupling;
class UiServices;

// The dialog's controls by their object names (the scopes: ScopeBox::kButtonNames).
namespace displaycontrol {
inline constexpr char kWidth[] = "width";
inline constexpr char kHeight[] = "height";
inline constexpr char kKeepAspect[] = "keepAspect";
inline constexpr char kAntialias[] = "antialias";
inline constexpr char kAutoResolution[] = "autoResolution";
inline constexpr char kPictureSize[] = "pictureSize";
inline constexpr char kOk[] = "ok";
inline constexpr char kCancel[] = "cancel";
} // namespace displaycontrol

class DisplayDialog final : public QDialog {
    Q_OBJECT
public:
    struct Values {
        int x = 0;
        int y = 0;
        bool keepAspect = false;
        bool antialias = false;
        bool autoResolution = false;   // the picture takes the input picture's size when it changes
        int scope = 0;                 // see scope:: in scopebox.h; -1 for none
    };

    // Shows `values`; `inputPicture` is the size of the loaded picture file, empty when none
    // is loaded ("X,Y of Picture" is disabled then).
    DisplayDialog(UiServices& ui, const Values& values, QSize inputPicture, QWidget* parent = nullptr);

    // The values as confirmed by OK.
    const Values& Result() const { return m_values; }

    // OK: reads the sizes (1 to 4096 each) and closes; a size out of range is told and the
    // dialog stays open.
    void accept() override;

    // The page of the user guide that F1 opens.
    static QString HelpPage();

private:
    void TakePictureSize();

    UiServices& m_ui;
    Values m_values;
    QSize m_inputPicture;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QCheckBox* m_keepAspect = nullptr;
    QCheckBox* m_antialias = nullptr;
    QCheckBox* m_autoResolution = nullptr;
    QPushButton* m_pictureSize = nullptr;
    ScopeBox* m_scope = nullptr;
    // "X,Y of Picture" takes the picture's shape for "keep aspect".
    SizeCoupling* m_coupling = nullptr;
};
