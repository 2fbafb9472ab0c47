// A stand-in for the batch dialog's overwrite prompt and folder chooser: it records what it is
// asked and answers from scripted lists.
#pragma once

#include "batchprompts.h"

#include <QString>

#include <deque>
#include <functional>
#include <vector>

class FakeBatchPrompts final : public BatchPrompts {
public:
    struct FolderQuestion {
        QString title;
        QString start;
    };

    // Answers, taken from the front; when a list is empty: Yes, and a cancelled chooser.
    std::deque<OverwriteAnswer> overwriteAnswers;
    std::deque<Folder> folderAnswers;
    // Called while the prompt is "open", before it answers (to look at the dialog meanwhile).
    std::function<void(const QStringList&)> whileAsking;

    // The questions, each with the existing files of one picture.
    std::vector<QStringList> asked;
    std::vector<FolderQuestion> folderQuestions;

    OverwriteAnswer AskOverwrite(QWidget*, const QStringList& paths) override
    {
        asked.push_back(paths);
        if (whileAsking)
            whileAsking(paths);
        if (overwriteAnswers.empty())
            return OverwriteAnswer::Yes;
        const OverwriteAnswer answer = overwriteAnswers.front();
        overwriteAnswers.pop_front();
        return answer;
    }

    Folder ChooseFolder(QWidget*, const QString& title, const QString& start) override
    {
        folderQuestions.push_back({title, start});
        if (folderAnswers.empty())
            return {};
        const Folder answer = folderAnswers.front();
        folderAnswers.pop_front();
        return answer;
    }
};
