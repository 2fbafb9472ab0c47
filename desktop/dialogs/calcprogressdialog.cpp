// The progress dialog of a picture calculated for a file.
#include "calcprogressdialog.h"

#include "appcontext.h"
#include "aspectmargins.h"
#include "calcwatcher.h"
#include "dialoghelp.h"
#include "document.h"
#include "imagefile.h"
#include "imageformats.h"
#include "inputpicture.h"
#include "uiservices.h"

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <system_error>

CalcProgressDialog::CalcProgressDialog(AppContext& app, const Document& document, const Job& job, QWidget* parent)
    : QDialog(parent), m_app(app), m_job(job), m_pictureText(document.PictureText()), m_writeTarget(this)
{
    setObjectName(QStringLiteral("calcProgressDialog"));
    const QString name = job.fileName.isEmpty() ? job.name : QFileInfo(job.fileName).fileName();
    setWindowTitle(tr("Calculating %1").arg(name));
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QString::fromLatin1(progresscontrol::kBar));
    m_bar->setRange(0, std::clamp(job.width, 0, 65535));
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setMinimumWidth(260);
    m_bar->setWhatsThis(tr("How many of the picture's columns are calculated."));
    m_text = new QLabel(this);
    m_text->setObjectName(QString::fromLatin1(progresscontrol::kText));
    m_text->setWhatsThis(tr("How much of the picture is calculated, in percent."));
    m_abort = new QPushButton(tr("Abort"), this);
    m_abort->setObjectName(QString::fromLatin1(progresscontrol::kAbort));
    m_abort->setDefault(true);
    m_abort->setWhatsThis(tr("Stops the calculation. No file is written; a file of that name stays as it was."));
    connect(m_abort, &QPushButton::clicked, this, &CalcProgressDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_bar);
    layout->addWidget(m_text);
    layout->addWidget(m_abort, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    InstallDialogHelp(*this, HelpPage());
    ShowProgress(0);

    const Expression& expression = document.Tree();
    CalcWatcher::Request request;
    request.root = expression.GetRoot();
    if (expression.m_usesPicture)
        request.input = app.Picture().SharedPicture();
    request.width = job.width;
    request.height = job.height;
    request.antialias = job.antialias;
    request.engine = CalcEngine::Fast;
    request.completedOnly = true;
    m_watcher = new CalcWatcher(request, this);
    if (!m_watcher->Started()) {
        const QString why = m_watcher->FailureText();
        // Told once the dialog shows, so that whoever opened it sees it end.
        QTimer::singleShot(0, this, [this, why] {
            m_app.Ui().Message(this, tr("Tesu"), why, UiServices::Icon::Warning);
            End(Ending::Failed);
        });
        return;
    }
    connect(m_watcher, &CalcWatcher::progress, this, &CalcProgressDialog::ShowProgress);
    connect(m_watcher, &CalcWatcher::finished, this, &CalcProgressDialog::Finish);
}

CalcProgressDialog::~CalcProgressDialog()
{
    CalcWatcher::Dispose(m_watcher);
    m_writeTarget.Detach();
    if (m_writer.joinable())
        m_writer.join();
}

QString CalcProgressDialog::HelpPage()
{
    return QStringLiteral("saving.html#progress");
}

void CalcProgressDialog::ShowProgress(int columns)
{
    m_bar->setValue(std::clamp(columns, 0, m_bar->maximum()));
    const unsigned width = static_cast<unsigned>(std::max(m_job.width, 1));
    const unsigned percent = static_cast<unsigned>(std::max(columns, 0)) * 100u / width;
    m_text->setText(tr("%1 % ready").arg(percent));
}

void CalcProgressDialog::Finish()
{
    if (m_watcher->Outcome() == CalcOutcome::Aborted) {
        End(Ending::Aborted);
        return;
    }
    if (m_watcher->Outcome() != CalcOutcome::Completed) {
        // A picture whose calculation failed somewhere is not the expression's picture.
        QString text = tr("The picture could not be calculated.");
        if (!m_watcher->FailureText().isEmpty())
            text += QStringLiteral("\n\n") + m_watcher->FailureText();
        m_app.Ui().Message(this, tr("Tesu"), text, UiServices::Icon::Warning);
        End(Ending::Failed);
        return;
    }
    Raster picture = m_watcher->TakePicture();
    CalcWatcher::Dispose(m_watcher);
    m_bar->setValue(0);
    unsigned a = 0;
    unsigned b = 0;
    if (MarginRatio(m_job.marginMode, a, b) && AddAspectMargins(picture, a, b) == 0) {
        m_app.Ui().Message(this, tr("Tesu"), tr("There is not enough memory for the picture with its margins."),
                           UiServices::Icon::Error);
        End(Ending::Failed);
        return;
    }
    if (m_job.fileName.isEmpty()) {
        m_picture = std::move(picture);
        End(Ending::Calculated);
        return;
    }
    // The picture is written beside the file and renamed over it: a former file of that name
    // stays intact unless the new one is complete. A large picture takes seconds to encode: it
    // is written on a worker, and the window keeps answering meanwhile. Nothing is left to
    // abort then.
    m_writing = true;
    m_abort->setEnabled(false);
    m_text->setText(tr("Writing the file..."));
    // The dialog's thread leaves the picture alone until the writer has ended.
    m_picture = std::move(picture);
    const auto write = [this, path = m_job.fileName.toStdString(), formats = WritableImageFormats()] {
        std::string reason;
        const bool saved = SaveImageFile(m_picture, path, formats, reason, m_pictureText) == kSaveOk;
        m_writeTarget.Post([this, saved, reason] { WriteEnded(saved, reason); });
    };
    try {
        m_writer = std::thread(write);
    } catch (const std::system_error&) {
        // No thread to be had: written here, the window waits for it.
        write();
    }
}

void CalcProgressDialog::WriteEnded(bool saved, const std::string& reason)
{
    if (m_writer.joinable())
        m_writer.join();
    m_writing = false;
    m_picture = Raster();
    if (!saved) {
        const std::string path = m_job.fileName.toStdString();
        QString text = QString::fromStdString(SaveImageErrorText(path));
        if (!reason.empty())
            text += QStringLiteral("\n\n") + QString::fromStdString(reason);
        m_app.Ui().Message(this, QString::fromLatin1(kSaveImageErrorCaption), text, UiServices::Icon::Error);
        End(Ending::Failed);
        return;
    }
    End(Ending::Saved);
}

void CalcProgressDialog::reject()
{
    // The file being written is finished either way: stopping it now would leave nothing
    // behind that an abort promises.
    if (m_writing)
        return;
    if (m_ending != Ending::Running) {
        QDialog::reject();
        return;
    }
    if (m_watcher) {
        // Nothing the job tells from now on counts.
        disconnect(m_watcher, nullptr, this, nullptr);
        m_watcher->Stop();
    }
    End(Ending::Aborted);
}

void CalcProgressDialog::End(Ending ending)
{
    if (m_ending != Ending::Running)
        return;
    m_ending = ending;
    if (ending == Ending::Aborted)
        QDialog::reject();
    else
        QDialog::accept();
    emit ended();
}
