// The overwrite prompt: may the existing files of a picture be replaced? Yes, Yes to All, No or Cancel.
#pragma once

#include "batchengine.h"

#include <QDialog>
#include <QString>

class ElidedPathLabel;
class QLabel;
class QPushButton;

class OverwriteDialog final : public QDialog {
    Q_OBJECT
public:
    // The results of exec(), one per answer; Rejected (0), from Escape or the close box, is Cancel.
    enum Result { kYes = 1, kCancel = 2, kYesToAll = 3, kNo = 4 };

    explicit OverwriteDialog(QWidget* parent = nullptr);

    // The file asked about, set before the prompt is shown.
    QString m_fileName;
    // The file that goes with it (a picture's ".tesu" file), when that exists too; the answer
    // is for both. Empty: one file is asked about.
    QString m_companionName;

    // The answer that a result of exec() stands for (Cancel for anything unknown).
    static OverwriteAnswer AnswerOf(int result);

    QPushButton* Button(OverwriteAnswer answer) const;
    ElidedPathLabel* NameText() const { return m_name; }
    ElidedPathLabel* CompanionText() const { return m_companion; }
    QLabel* QuestionText() const { return m_question; }

    void accept() override;   // "&Yes"
    void reject() override;   // "Cancel", Escape and the close box

    // Showing puts the file name into its text (before the size is settled) and plays the
    // warning sound.
    void setVisible(bool visible) override;

private:
    ElidedPathLabel* m_name = nullptr;
    ElidedPathLabel* m_companion = nullptr;
    QLabel* m_question = nullptr;
    QPushButton* m_yes = nullptr;
    QPushButton* m_yesToAll = nullptr;
    QPushButton* m_no = nullptr;
    QPushButton* m_cancel = nullptr;
    bool m_sounded = false;
};
