// "Copy to Clipboard": the document's picture calculated anew at a size of its own, with black
// margins if wished, onto the clipboard. The dialog stays open for further copies.
#pragma once

#include <QDialog>

class AppContext;
class CalcWatcher;
class Document;
class MarginBox;
class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class SizeCoupling;

// The dialog's controls by their object names (the margins: MarginBox::kButtonNames).
namespace clipcontrol {
inline constexpr char kWidth[] = "width";
inline constexpr char kHeight[] = "height";
inline constexpr char kKeepAspect[] = "keepAspect";
inline constexpr char kProgress[] = "progressBar";
inline constexpr char kAbort[] = "abort";
inline constexpr char kCopy[] = "copyPicture";
inline constexpr char kOk[] = "ok";
inline constexpr char kCancel[] = "cancel";
} // namespace clipcontrol

class ClipDialog final : public QDialog {
    Q_OBJECT
public:
    struct Values {
        int x = 0;
        int y = 0;
        bool keepAspect = false;
        int marginMode = 0;    // 0 to 4, see aspectmargins.h
    };

    // Shows `values`; "&Copy" calculates the document's picture as it is then.
    ClipDialog(AppContext& app, const Document& document, const Values& values, QWidget* parent = nullptr);
    ~ClipDialog() override;

    // The values as the dialog shows them (the sizes read loosely: not a number is 0).
    Values Current() const;
    bool IsCalculating() const { return m_watcher != nullptr; }

    // "&Copy": reads the sizes (1 to 4096 each) and starts the calculation; a size out of
    // range is told and nothing is calculated.
    void CopyPicture();
    // "&Abort": stops the calculation; the clipboard stays as it was.
    void Abort();

    // While a calculation runs the dialog does not close.
    void accept() override;
    void reject() override;

    // The page of the user guide that F1 opens.
    static QString HelpPage();

signals:
    // A picture went onto the clipboard.
    void copied();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Finish();
    void ShowIdle(bool idle);

    AppContext& m_app;
    const Document& m_document;
    CalcWatcher* m_watcher = nullptr;
    int m_marginMode = 0;            // of the running calculation
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QCheckBox* m_keepAspect = nullptr;
    MarginBox* m_margins = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_abort = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    SizeCoupling* m_coupling = nullptr;
};
