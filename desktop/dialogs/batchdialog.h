// The batch dialog: sets up a batch run, starts it, shows its progress and aborts it.
#pragma once

#include "batchrun.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class AppContext;
class BatchPreview;
class BatchPrompts;
class QueuedTarget;
class ElidedPathLabel;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

// The dialog's controls by their object names.
namespace batchcontrol {
inline constexpr char kOk[] = "ok";
inline constexpr char kCancel[] = "cancel";
inline constexpr char kWidth[] = "width";
inline constexpr char kHeight[] = "height";
inline constexpr char kKeepAspect[] = "keepAspect";
inline constexpr char kAntialias[] = "antialias";
inline constexpr char kTesuFolder[] = "tesuFolder";
inline constexpr char kTesuBrowse[] = "tesuBrowse";
inline constexpr char kPrefix[] = "prefix";
inline constexpr char kCount[] = "count";
inline constexpr char kPreview[] = "preview";
inline constexpr char kAbort[] = "abort";
inline constexpr char kProgressLine[] = "progressLine";
inline constexpr char kPictureBar[] = "pictureBar";
inline constexpr char kBatchBar[] = "batchBar";
inline constexpr char kCreate[] = "create";
inline constexpr char kPictureFolder[] = "pictureFolder";
inline constexpr char kPictureBrowse[] = "pictureBrowse";
inline constexpr char kModeRandom[] = "modeRandom";
inline constexpr char kModeFiles[] = "modeFiles";
inline constexpr char kSaveCopy[] = "saveCopy";
inline constexpr char kOffset[] = "offset";
inline constexpr char kPictureName[] = "pictureName";
inline constexpr char kTesuFile[] = "tesuFile";
inline constexpr char kTimeLine[] = "timeLine";
inline constexpr char kSkippedLine[] = "skippedLine";
inline constexpr char kType[] = "pictureType";
inline constexpr char kSameName[] = "sameName";
inline constexpr char kSameAsTesu[] = "sameAsTesu";
inline constexpr char kTesuFileLabel[] = "tesuFileLabel";
inline constexpr char kOverwrite[] = "overwritePrompt";
// The margin modes 0 to 4: "normal", "portrait (2:3)", "portrait (3:4)", "landscape (3:2)", "landscape (4:3)".
inline constexpr const char* kMargins[5] = {"marginNormal", "marginPortrait23", "marginPortrait34", "marginLandscape32",
                                            "marginLandscape43"};
} // namespace batchcontrol


class BatchDialog final : public QDialog, private BatchFront {
    Q_OBJECT
public:
    // `prompts` asks the overwrite question and chooses folders; null: the platform's own.
    BatchDialog(AppContext& app, QWidget* parent, BatchPrompts* prompts = nullptr);
    // A run still going on is aborted.
    ~BatchDialog() override;

    // A control by its object name (null for an unknown one).
    QWidget* Control(const QString& name) const;
    template <typename T>
    T* ControlAs(const QString& name) const
    {
        return qobject_cast<T*>(Control(name));
    }

    bool IsRunning() const { return m_run->IsRunning(); }
    BatchEnd LastEnd() const { return m_run->LastEnd(); }
    // The page of the user guide that F1 opens.
    static QString HelpPage();

    // The picture the preview control shows ("No picture" until the first run).
    const QImage& PreviewImage() const { return m_previewImage; }

    // OK: stores the settings and closes when every field is valid. Ignored while a run goes on.
    void accept() override;
    // Cancel, Escape and the close box: closes without storing. Ignored while a run goes on.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The values exchanged with the controls, in the order of the exchange.
    struct Fields {
        QString tesuDir;
        QString bmpDir;
        QString bmpExt = QStringLiteral("*.bmp");
        QString prefix;
        std::uint32_t count = 100;
        int x = 100;
        int y = 100;
        bool keepAspect = true;
        int createMode = 0;
        bool saveCopy = false;
        std::uint32_t offset = 0;
        int marginMode = 0;
        bool antialias = false;
        bool sameName = false;
        bool noOverwrite = true;
    };

    // BatchFront.
    void ReportsWaiting() override;
    void ShowMessage(const BatchMessage& message) override;
    OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) override;
    void FeedbackChanged(const BatchFeedback& feedback) override;
    void RunEnded(BatchEnd end) override;

    void CreateControls();
    void PrepareFields();
    void LoadSettings();
    void StoreSettings();
    void LimitSize();
    void BuildTypeList();
    void PutFields();
    bool ReadFields();
    bool ReadUnsigned(QLineEdit* edit, std::uint32_t& value);
    bool ReadSigned(QLineEdit* edit, int& value);
    void FailField(QLineEdit* edit, const QString& text);
    void SelectType(const QString& type);
    void LockControls(bool lock);
    BatchParameters Parameters() const;

    void StartRun();
    void AbortRun();
    void FollowMode();
    void TakeAspectRatio();
    void KeepAspectWhileTyping(QLineEdit* changed, QLineEdit* other, bool changedIsX);
    void BrowseForFolder(QLineEdit* edit, const QString& title);
    void CopyTesuFolder();
    void ShowPreview();

    AppContext& m_app;
    std::unique_ptr<BatchPrompts> m_ownPrompts;
    BatchPrompts* m_prompts = nullptr;
    std::unique_ptr<QueuedTarget> m_reports;   // the workers' reports, to this dialog's thread
    // The run: its engine, folders and manifest, as the command line has them.
    std::unique_ptr<BatchRun> m_run;

    Fields m_fields;
    BatchParameters m_params;
    // X ÷ Y when "keep aspect" was last clicked (or the dialog opened); 0 when undefined.
    double m_ratio = 1.0;
    // Set while a field is filled by the dialog itself: its change runs no coupling.
    bool m_quietSize = false;
    // Set while the fields are put into the controls: the controls' own rules wait for the end.
    bool m_putting = false;
    bool m_inCreate = false;
    bool m_locked = false;
    bool m_promptShown = true;
    unsigned m_previewVersion = 0;
    QImage m_previewImage;

    QRadioButton* m_modeRandom = nullptr;
    QRadioButton* m_modeFiles = nullptr;
    QLineEdit* m_tesuDir = nullptr;
    QPushButton* m_tesuSearch = nullptr;
    QCheckBox* m_saveCopy = nullptr;
    QLineEdit* m_bmpDir = nullptr;
    QPushButton* m_sameAsTesu = nullptr;
    QPushButton* m_bmpSearch = nullptr;
    QComboBox* m_type = nullptr;
    QLineEdit* m_x = nullptr;
    QLineEdit* m_y = nullptr;
    QCheckBox* m_keepAspect = nullptr;
    QCheckBox* m_antialias = nullptr;
    QRadioButton* m_margins[5] = {};
    QLineEdit* m_prefix = nullptr;
    QLineEdit* m_offset = nullptr;
    QCheckBox* m_sameName = nullptr;
    QLineEdit* m_count = nullptr;
    QCheckBox* m_overwrite = nullptr;
    QPushButton* m_create = nullptr;
    BatchPreview* m_preview = nullptr;
    QLabel* m_tesuFileLabel = nullptr;
    ElidedPathLabel* m_tesuFile = nullptr;
    ElidedPathLabel* m_bitmapName = nullptr;
    QProgressBar* m_pictureBar = nullptr;
    QProgressBar* m_batchBar = nullptr;
    QLabel* m_progressLine = nullptr;
    QLabel* m_timeLine = nullptr;
    QLabel* m_skippedLine = nullptr;
    QPushButton* m_abort = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
