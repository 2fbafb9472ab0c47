// The batch dialog's questions through OverwriteDialog and Qt's folder chooser.
#include "batchprompts.h"

#include "overwritedialog.h"

#include <QFileDialog>
#include <QUrl>

namespace {

class QtBatchPrompts final : public BatchPrompts {
public:
    OverwriteAnswer AskOverwrite(QWidget* owner, const QStringList& paths) override
    {
        OverwriteDialog prompt(owner);
        prompt.m_fileName = paths.value(0);
        prompt.m_companionName = paths.value(1);
        return OverwriteDialog::AnswerOf(prompt.exec());
    }

    Folder ChooseFolder(QWidget* owner, const QString& title, const QString& start) override
    {
        // Only file-system folders are offered; a choice without a local path (a remote
        // place of the platform's dialog) is reported as such.
        const QUrl url = QFileDialog::getExistingDirectoryUrl(owner, title, QUrl::fromLocalFile(start),
                                                              QFileDialog::ShowDirsOnly,
                                                              QStringList{QStringLiteral("file")});
        Folder folder;
        if (url.isEmpty())
            return folder;
        folder.chosen = true;
        folder.path = url.isLocalFile() ? url.toLocalFile() : QString();
        return folder;
    }
};

} // namespace

std::unique_ptr<BatchPrompts> MakeQtBatchPrompts()
{
    return std::make_unique<QtBatchPrompts>();
}
