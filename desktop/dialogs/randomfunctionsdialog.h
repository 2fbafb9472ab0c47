// "Random Functions": the weight of every node kind, how many kinds one expression uses and the
// shape of random trees, with a live preview of a tree grown from the values as they stand.
#pragma once

#include "catalogue.h"
#include "expression.h"
#include "messagesink.h"
#include "raster.h"

#include <QDialog>
#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class AppContext;
class CalcWatcher;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class PreviewPicture;

// The dialog's controls by their object names; a kind's weight field is named by
// RandomFunctionsDialog::WeightControlName.
namespace randomcontrol {
inline constexpr char kOk[] = "ok";
inline constexpr char kCancel[] = "cancel";
inline constexpr char kApply[] = "apply";
inline constexpr char kDefault[] = "default";
inline constexpr char kBlackAndWhite[] = "blackAndWhite";
inline constexpr char kTerminalCount[] = "terminalCount";
inline constexpr char kTerminalOf[] = "terminalOf";
inline constexpr char kTerminalRandom[] = "terminalRandom";
inline constexpr char kFunctionCount[] = "functionCount";
inline constexpr char kFunctionOf[] = "functionOf";
inline constexpr char kFunctionRandom[] = "functionRandom";
inline constexpr char kMaxLevel[] = "maxLevel";
inline constexpr char kTermLevel[] = "termLevel";
inline constexpr char kTermProb[] = "termProb";
inline constexpr char kSkipDull[] = "skipDull";
inline constexpr char kPreview[] = "preview";
inline constexpr char kAnotherTree[] = "anotherTree";
} // namespace randomcontrol

class RandomFunctionsDialog final : public QDialog {
    Q_OBJECT
public:
    // Shows `settings`; OK hands the values over by confirmed(), the caller keeps and stores them.
    RandomFunctionsDialog(AppContext& app, const GenerationSettings& settings, QWidget* parent = nullptr);
    ~RandomFunctionsDialog() override;

    // The object name of a kind's weight field ("weight_X"); kinds without a field ("id")
    // have none.
    static QString WeightControlName(NodeKind kind);
    // A control by its object name (null for an unknown one).
    QWidget* Control(const QString& name) const;
    template <typename T>
    T* ControlAs(const QString& name) const
    {
        return qobject_cast<T*>(Control(name));
    }

    // The buttons' work, as a click does it.
    // Takes the values back and brings each group's weights to a sum of 10000; false when a
    // value was refused or a group sums to 0 (after a message saying so).
    bool Apply();
    void SetDefaults();
    void SetBlackAndWhite();

    // The preview: the tree of the picture shown (null before the first one is ready), the
    // picture itself, and whether a newer one is on its way.
    const Expression* PreviewTree() const { return m_shownTree.get(); }
    const QImage& PreviewImage() const { return m_previewImage; }
    bool PreviewPending() const;
    // Grows another tree from the values as they stand.
    void AnotherPreview();

    // The settings OK would hand over now (the values as last taken back).
    GenerationSettings Result() const;

public slots:
    void accept() override;
    // Closing stops the preview: nothing is drawn for a dialog that has gone.
    void done(int result) override;

signals:
    // OK with valid values: the new generation settings.
    void confirmed(const GenerationSettings& settings);
    // A new preview picture shows.
    void previewShown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The values the dialog works on, as its fields show them.
    struct Values {
        std::array<unsigned, kKindCount> weights{};   // hundredths of a percent; "id" unused
        unsigned maxLevel = 9;                         // Maxlevel + 1
        unsigned termLevel = 4;                        // Termlevel + 1
        double termProb = 0.2;
        bool randomTerminals = true;
        bool randomFunctions = true;
        int terminalCount = 13;
        int functionCount = 20;
        bool skipDull = false;
    };
    void CreateControls();
    // The exchange of the values with the fields, in both directions. Taking them back stops
    // at the first refused field, with a message and the focus on it.
    void ShowValues();
    bool TakeValues();
    void Refuse(QLineEdit* field, const QString& text);
    void UpdateCountFields();
    void SchedulePreview(int delayMs);
    void StartPreview();
    void TakePreview();
    // No picture, and why.
    void ShowPreviewNote(const QString& note);
    // The settings from the fields as they stand, read loosely; false when no tree can be grown
    // (a group without weight).
    bool PreviewSettings(GenerationSettings& settings) const;

    AppContext& m_app;
    const GenerationSettings m_original;
    Values m_values;

    std::array<QLineEdit*, kKindCount> m_weightFields{};
    QCheckBox* m_skipDull = nullptr;
    QLineEdit* m_terminalCount = nullptr;
    QLabel* m_terminalOf = nullptr;
    QCheckBox* m_terminalRandom = nullptr;
    QLineEdit* m_functionCount = nullptr;
    QLabel* m_functionOf = nullptr;
    QCheckBox* m_functionRandom = nullptr;
    QLineEdit* m_maxLevel = nullptr;
    QLineEdit* m_termLevel = nullptr;
    QLineEdit* m_termProb = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_default = nullptr;
    QPushButton* m_blackAndWhite = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_another = nullptr;

    // The preview grows its trees from a random sequence of its own: the program's sequence,
    // which shapes every new random document, is never drawn from here.
    PreviewPicture* m_preview = nullptr;
    QTimer* m_previewTimer = nullptr;
    std::uint32_t m_previewSeed = 0;
    SilentMessageSink m_previewMessages;
    std::unique_ptr<Expression> m_pendingTree;
    std::unique_ptr<Expression> m_shownTree;
    CalcWatcher* m_previewJob = nullptr;
    QImage m_previewImage;
};
