// The overwrite prompt of batch runs.
#include "overwritedialog.h"

#include "elidedpathlabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

OverwriteDialog::OverwriteDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("TESU"));
    setWhatsThis(QStringLiteral("A file that the batch job is about to write exists already. Choose whether it is "
                                "replaced."));

    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignCenter);

    m_pName = new ElidedPathLabel(this);
    m_pName->setPreferredChars(72);
    m_pName->setWhatsThis(QStringLiteral("The full name of the file that exists. A long path is shortened in its "
                                         "middle; its tooltip shows it whole."));
    m_pCompanion = new ElidedPathLabel(this);
    m_pCompanion->setPreferredChars(72);
    m_pCompanion->setWhatsThis(QStringLiteral("The file that goes with the first one: the picture's .tesu file, which "
                                              "holds its expression. The answer is for both files, so that a picture "
                                              "and its expression are replaced together or not at all."));
    m_pCompanion->hide();
    m_pQuestion = new QLabel(QStringLiteral("already exists. Overwrite file?"), this);

    m_pYes = new QPushButton(QStringLiteral("&Yes"), this);
    m_pYes->setWhatsThis(QStringLiteral("Replaces this file (with the file that goes with it) and goes on."));
    m_pYesToAll = new QPushButton(QStringLiteral("Yes to &All"), this);
    m_pYesToAll->setWhatsThis(QStringLiteral("Replaces this file and every further existing file of this run "
                                             "without asking again; the overwrite prompt box of the batch dialog "
                                             "is cleared."));
    m_pNo = new QPushButton(QStringLiteral("&No"), this);
    m_pNo->setWhatsThis(QStringLiteral("Leaves this file as it is and goes on with the run; nothing of this "
                                       "picture is written, neither the picture nor its .tesu file."));
    m_pCancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_pCancel->setWhatsThis(QStringLiteral("Leaves this file as it is and stops the run; nothing of this picture "
                                           "is written."));
    m_pCancel->setDefault(true);

    connect(m_pYes, &QPushButton::clicked, this, &OverwriteDialog::accept);
    connect(m_pYesToAll, &QPushButton::clicked, this, [this] { done(kYesToAll); });
    connect(m_pNo, &QPushButton::clicked, this, [this] { done(kNo); });
    connect(m_pCancel, &QPushButton::clicked, this, &OverwriteDialog::reject);

    // The answers stand in a fixed order, Yes first and Cancel last, on every platform: a
    // button box would arrange them by the platform's habit.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_pYes, m_pYesToAll, m_pNo, m_pCancel})
        buttons->addWidget(button);
    buttons->addStretch(1);
    // Tab order: Yes, Cancel, Yes to All, No.
    setTabOrder(m_pYes, m_pCancel);
    setTabOrder(m_pCancel, m_pYesToAll);
    setTabOrder(m_pYesToAll, m_pNo);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(m_pName);
    layout->addWidget(m_pCompanion);
    layout->addWidget(m_pQuestion);
    layout->addSpacing(fontMetrics().height());
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
}

OverwriteAnswer OverwriteDialog::AnswerOf(int result)
{
    switch (result) {
    case kYes: return OverwriteAnswer::Yes;
    case kYesToAll: return OverwriteAnswer::YesToAll;
    case kNo: return OverwriteAnswer::No;
    default: return OverwriteAnswer::Cancel;
    }
}

QPushButton* OverwriteDialog::Button(OverwriteAnswer answer) const
{
    switch (answer) {
    case OverwriteAnswer::Yes: return m_pYes;
    case OverwriteAnswer::YesToAll: return m_pYesToAll;
    case OverwriteAnswer::No: return m_pNo;
    case OverwriteAnswer::Cancel: return m_pCancel;
    }
    return nullptr;
}

void OverwriteDialog::accept()
{
    done(kYes);
}

void OverwriteDialog::reject()
{
    done(kCancel);
}

void OverwriteDialog::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        m_pName->setText(m_strFileName);
        m_pCompanion->setText(m_strCompanionName);
        m_pCompanion->setVisible(!m_strCompanionName.isEmpty());
        m_pQuestion->setText(m_strCompanionName.isEmpty() ? QStringLiteral("already exists. Overwrite file?")
                                                          : QStringLiteral("already exist. Overwrite files?"));
        m_pCancel->setFocus();
    }
    QDialog::setVisible(visible);
    if (visible && !m_bSounded) {
        m_bSounded = true;
        QApplication::beep();
    }
}
