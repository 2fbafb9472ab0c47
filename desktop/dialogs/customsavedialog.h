// "Save Bitmap as..": Qt's own save dialog with the size, antialiasing and margins of the
// picture to save beside it, and a preview of its shape.
#pragma once

#include <QFileDialog>
#include <QImage>

class MarginBox;
class QCheckBox;
class QLineEdit;
class SavePreview;
class SizeCoupling;
class UiServices;

// The added controls by their object names (the margins: MarginBox::kButtonNames).
namespace customsavecontrol {
inline constexpr char kWidth[] = "xPixel";
inline constexpr char kHeight[] = "yPixel";
inline constexpr char kKeepAspect[] = "keepAspect";
inline constexpr char kAntialias[] = "antialias";
inline constexpr char kPreview[] = "preview";
} // namespace customsavecontrol

class CustomSaveDialog final : public QFileDialog {
    Q_OBJECT
public:
    struct Values {
        int x = 0;
        int y = 0;
        bool keepAspect = true;
        bool antialias = false;
        int marginMode = 0;   // 0 to 4, see aspectmargins.h
    };

    // `filters` are the file types ("PNG (*.png)"), `selected` the one shown first; `preview`
    // is the picture the preview shows.
    CustomSaveDialog(UiServices& ui, const Values& values, const QImage& preview, const QString& proposed,
                     const QStringList& filters, int selected, QWidget* parent = nullptr);

    // The values as confirmed.
    const Values& Result() const { return m_values; }
    // The file type chosen, as an index of the filters; -1 when none is.
    int SelectedType() const;
    // The chosen file, once confirmed.
    QString FileName() const;

    SavePreview* Preview() const { return m_preview; }

    // Confirming a file name: the sizes must be 1 to 4096 each, else the dialog stays open
    // after a message; a file that is there already is replaced only when the user agrees.
    void accept() override;

    // The page of the user guide that F1 opens.
    static QString HelpPage();

private:
    void Redraw();

    UiServices& m_ui;
    Values m_values;
    QStringList m_filters;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QCheckBox* m_keepAspect = nullptr;
    QCheckBox* m_antialias = nullptr;
    MarginBox* m_margins = nullptr;
    SavePreview* m_preview = nullptr;
    SizeCoupling* m_coupling = nullptr;
};
