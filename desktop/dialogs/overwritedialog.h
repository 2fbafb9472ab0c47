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
    // The results of exec(), one per answer.
    enum Result { kYes = 1, kCancel = 2, kYesToAll = 3, kNo = 7 };

    explicit OverwriteDialog(QWidget* parent = nullptr);

    // The file asked about, set before the prompt is shown.
    QString m_strFileName;
    // The file that goes with it (a picture's ".tesu" file), when that exists too; the answer
    // is for both. Empty: one file is asked about.
    QString m_strCompanionName;

    // The answer that a result of exec() stands for (Cancel for anything unknown).
    static OverwriteAnswer AnswerOf(int result);

    QPushButton* Button(OverwriteAnswer answer) const;
    ElidedPathLabel* NameText() const { return m_pName; }
    ElidedPathLabel* CompanionText() const { return m_pCompanion; }
    QLabel* QuestionText() const { return m_pQuestion; }

    void accept() override;   // "&Yes"
    void reject() override;   // "Cancel", Escape and the close box

    // Showing puts the file name into its text (before the size is settled) and plays the
    // warning sound.
    void setVisible(bool visible) override;

private:
    ElidedPathLabel* m_pName = nullptr;
    ElidedPathLabel* m_pCompanion = nullptr;
    QLabel* m_pQuestion = nullptr;
    QPushButton* m_pYes = nullptr;
    QPushButton* m_pYesToAll = nullptr;
    QPushButton* m_pNo = nullptr;
    QPushButton* m_pCancel = nullptr;
    bool m_bSounded = false;
};
