// The questions the batch dialog asks outside its own window: the overwrite prompt and the
// folder chooser. Tests replace them.
#pragma once

#include "batchengine.h"

#include <QString>
#include <QStringList>

#include <memory>

class QWidget;

class BatchPrompts {
public:
    // What the folder chooser gave.
    struct Folder {
        bool chosen = false;   // false: the user cancelled
        QString path;          // the chosen folder's file-system path; empty when it has none
    };

    virtual ~BatchPrompts() = default;
    // The files of one picture that exist (its picture, its ".tesu" file or both): may they be
    // replaced? One answer for both (OverwriteDialog).
    virtual OverwriteAnswer AskOverwrite(QWidget* owner, const QStringList& paths) = 0;
    // A folder, starting on `start`.
    virtual Folder ChooseFolder(QWidget* owner, const QString& title, const QString& start) = 0;
};

// The overwrite prompt and the platform's folder chooser.
std::unique_ptr<BatchPrompts> MakeQtBatchPrompts();
