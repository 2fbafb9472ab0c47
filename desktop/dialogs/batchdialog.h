// The batch dialog: sets up a batch run, starts it, shows its progress and aborts it.
#pragma once

#include "batchengine.h"
#include "batchmanifest.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <cstdint>
#include <deque>
#include <map>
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
inline constexpr char kType[] = "pictureType";
inline constexpr char kSameName[] = "sameName";
inline constexpr char kSameAsTesu[] = "sameAsTesu";
inline constexpr char kTesuFileLabel[] = "tesuFileLabel";
inline constexpr char kOverwrite[] = "overwritePrompt";
// The margin modes 0 to 4: "normal", "portrait (2:3)", "portrait (3:4)", "landscape (3:2)", "landscape (4:3)".
inline constexpr const char* kMargins[5] = {"marginNormal", "marginPortrait23", "marginPortrait34", "marginLandscape32",
                                            "marginLandscape43"};
} // namespace batchcontrol


class BatchDialog final : public QDialog, private BatchHost {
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

    bool IsRunning() const { return m_pEngine->IsRunning(); }
    BatchEnd LastEnd() const { return m_pEngine->LastEnd(); }
    // The picture the preview control shows ("No picture" until the first run).
    const QImage& PreviewImage() const { return m_imgPreview; }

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

    // BatchHost.
    void PostReport(const BatchReport& report) override;
    // A worker's report, on this dialog's thread.
    void HandleReport(const BatchReport& report);
    void ShowMessage(const BatchMessage& message) override;
    OverwriteAnswer AskOverwrite(const std::vector<std::string>& paths) override;
    bool PrepareOutput(const BatchParameters& parameters) override;
    void FeedbackChanged(const BatchFeedback& feedback) override;
    void PictureFinished(const BatchPictureRecord& record) override;

    void CreateControls();
    void OnInitDialog();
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

    void OnCreate();
    void OnAbort();
    void OnCreateMode();
    void OnSameName();
    void OnKeepAspect();
    void OnSizeChanged(QLineEdit* changed, QLineEdit* other, bool changedIsX);
    void OnSearch(QLineEdit* edit, const QString& title);
    void OnSameAsTesu();
    void ShowPreview();

    // Calls into the engine one at a time: a report that arrives while the engine waits for
    // a message box or the overwrite prompt is handed over once the engine has returned.
    template <typename F>
    void CallEngine(F&& call);
    void DeliverDeferred();

    AppContext& m_app;
    std::unique_ptr<BatchPrompts> m_pOwnPrompts;
    BatchPrompts* m_pPrompts = nullptr;
    std::unique_ptr<QueuedTarget> m_reports;   // the workers' reports, to this dialog's thread
    std::unique_ptr<BatchEngine> m_pEngine;
    int m_nEngineDepth = 0;
    std::deque<BatchReport> m_deferred;
    // The manifest of the current or last run, as the command line writes it.
    std::unique_ptr<BatchManifest> m_pManifest;
    bool m_bManifestFailed = false;

    Fields m_fields;
    BatchParameters m_params;
    // X ÷ Y when "keep aspect" was last clicked (or the dialog opened); 0 when undefined.
    double m_dRatio = 1.0;
    // Set while a field is filled by the dialog itself: its change runs no coupling.
    bool m_bQuietSize = false;
    // Set while the fields are put into the controls: the controls' own rules wait for the end.
    bool m_bPutting = false;
    bool m_bInCreate = false;
    bool m_bLocked = false;
    bool m_bPromptShown = true;
    unsigned m_nPreviewVersion = 0;
    QImage m_imgPreview;

    QRadioButton* m_pModeRandom = nullptr;
    QRadioButton* m_pModeFiles = nullptr;
    QLineEdit* m_pTesuDir = nullptr;
    QPushButton* m_pTesuSearch = nullptr;
    QCheckBox* m_pSaveCopy = nullptr;
    QLineEdit* m_pBmpDir = nullptr;
    QPushButton* m_pSameAsTesu = nullptr;
    QPushButton* m_pBmpSearch = nullptr;
    QComboBox* m_pType = nullptr;
    QLineEdit* m_pX = nullptr;
    QLineEdit* m_pY = nullptr;
    QCheckBox* m_pKeepAspect = nullptr;
    QCheckBox* m_pAntialias = nullptr;
    QRadioButton* m_pMargins[5] = {};
    QLineEdit* m_pPrefix = nullptr;
    QLineEdit* m_pOffset = nullptr;
    QCheckBox* m_pSameName = nullptr;
    QLineEdit* m_pCount = nullptr;
    QCheckBox* m_pOverwrite = nullptr;
    QPushButton* m_pCreate = nullptr;
    BatchPreview* m_pPreview = nullptr;
    QLabel* m_pTesuFileLabel = nullptr;
    ElidedPathLabel* m_pTesuFile = nullptr;
    ElidedPathLabel* m_pBitmapName = nullptr;
    QProgressBar* m_pPictureBar = nullptr;
    QProgressBar* m_pBatchBar = nullptr;
    QLabel* m_pProgressLine = nullptr;
    QLabel* m_pTimeLine = nullptr;
    QPushButton* m_pAbort = nullptr;
    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
};
