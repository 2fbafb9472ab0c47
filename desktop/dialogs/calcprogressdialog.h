// The progress of a picture calculated for a file: "Calculating name", how much is ready, and
// "Abort". At the end the picture takes its margins and is saved.
#pragma once

#include "queuedtarget.h"
#include "raster.h"

#include <QDialog>
#include <QString>

#include <string>
#include <thread>

class AppContext;
class CalcWatcher;
class Document;
class QLabel;
class QProgressBar;
class QPushButton;

// The dialog's controls by their object names.
namespace progresscontrol {
inline constexpr char kBar[] = "progressBar";
inline constexpr char kText[] = "progressText";
inline constexpr char kAbort[] = "abort";
} // namespace progresscontrol

class CalcProgressDialog final : public QDialog {
    Q_OBJECT
public:
    struct Job {
        QString fileName;      // the picture's file, its extension choosing the type; empty to keep
                               // the picture (see TakePicture) instead of saving it
        QString name;          // what the title names when there is no file
        int width = 0;         // the picture calculated, before its margins
        int height = 0;
        int marginMode = 0;    // 0 to 4, see aspectmargins.h
        bool antialias = false;
    };
    enum class Ending {
        Running,
        Saved,        // the file holds the picture
        Calculated,   // the picture is calculated and kept, for a job without a file
        Failed,       // the picture could not be calculated or saved; the user was told
        Aborted,      // the user stopped it; nothing was written
    };

    // Starts calculating the document's picture at once. The expression (also as the text the
    // file carries) and the input picture are copied: the document may change meanwhile.
    CalcProgressDialog(AppContext& app, const Document& document, const Job& job, QWidget* parent = nullptr);
    ~CalcProgressDialog() override;

    Ending GetEnding() const { return m_ending; }
    // The picture of a job without a file once it is calculated, with its margins.
    Raster TakePicture() { return std::move(m_picture); }
    const Job& GetJob() const { return m_job; }

    // Shows `columns` of the picture's columns as done.
    void ShowProgress(int columns);

    // "Abort", Escape and the close box: stops the calculation and ends the dialog as cancelled.
    void reject() override;

    // The page of the user guide that F1 opens.
    static QString HelpPage();

signals:
    // The dialog has ended: saved, failed or aborted (see GetEnding).
    void ended();

private:
    void Finish();
    void WriteEnded(bool saved, const std::string& reason);
    void End(Ending ending);

    AppContext& m_app;
    Job m_job;
    std::string m_pictureText;   // the expression's text, as the file carries it
    Raster m_picture;            // calculated, for TakePicture or while the file is written
    bool m_writing = false;      // the file is being written: nothing can be aborted
    QueuedTarget m_writeTarget;  // the writer's end, told on the dialog's thread
    std::thread m_writer;
    CalcWatcher* m_watcher = nullptr;
    Ending m_ending = Ending::Running;
    QProgressBar* m_bar = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_abort = nullptr;
};
