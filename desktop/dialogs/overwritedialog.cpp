// The overwrite prompt of batch runs.
#include "overwritedialog.h"

#include "elidedpathlabel.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

// Asks whether existing files may be replaced and turns each way of closing into one result code,
// which AnswerOf maps to an OverwriteAnswer. The caller sets m_fileName and m_companionName before
// showing; setVisible copies them into the labels, so a change made while the prompt is open does
// not appear. The buttons end in done with a code of the Result enum, by way of accept and reject
// for Yes and Cancel.
OverwriteDialog::OverwriteDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("TESU"));
    setWhatsThis(tr("A file that the batch job is about to write exists already. Choose whether it is "
                    "replaced."));

    auto* icon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side, side));
    icon->setAlignment(Qt::AlignCenter);

    m_name = new ElidedPathLabel(this);
    m_name->setPreferredChars(72);
    m_name->setWhatsThis(tr("The full name of the file that exists. A long path is shortened in its "
                             "middle; its tooltip shows it whole."));
    m_companion = new ElidedPathLabel(this);
    m_companion->setPreferredChars(72);
    m_companion->setWhatsThis(tr("The file that goes with the first one: the picture's .tesu file, which "
                                  "holds its expression. The answer is for both files, so that a picture "
                                  "and its expression are replaced together or not at all."));
    // Stays hidden until setVisible finds a companion name.
    m_companion->hide();
    m_question = new QLabel(tr("already exists. Overwrite file?"), this);

    m_yes = new QPushButton(tr("&Yes"), this);
    m_yes->setWhatsThis(tr("Replaces this file (with the file that goes with it) and goes on."));
    m_yesToAll = new QPushButton(tr("Yes to &All"), this);
    m_yesToAll->setWhatsThis(tr("Replaces this file and every further existing file of this run "
                                 "without asking again; the overwrite prompt box of the batch dialog "
                                 "is cleared."));
    m_no = new QPushButton(tr("&No"), this);
    m_no->setWhatsThis(tr("Leaves this file as it is and goes on with the run; nothing of this "
                           "picture is written, neither the picture nor its .tesu file."));
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setWhatsThis(tr("Leaves this file as it is and stops the run; nothing of this picture "
                               "is written."));
    // Enter answers Cancel unless the focus has moved to another button, so a stray key press
    // replaces nothing.
    m_cancel->setDefault(true);

    connect(m_yes, &QPushButton::clicked, this, &OverwriteDialog::accept);
    // This code is neither Accepted nor Rejected, so QDialog emits finished but not accepted or
    // rejected; a listener has to go by the code.
    connect(m_yesToAll, &QPushButton::clicked, this, [this] { done(kYesToAll); });
    connect(m_no, &QPushButton::clicked, this, [this] { done(kNo); });
    connect(m_cancel, &QPushButton::clicked, this, &OverwriteDialog::reject);

    // The answers stand in a fixed order, Yes first and Cancel last, on every platform: a
    // button box would arrange them by the platform's habit.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {m_yes, m_yesToAll, m_no, m_cancel})
        buttons->addWidget(button);
    buttons->addStretch(1);
    // Tab order: Yes, Cancel, Yes to All, No.
    setTabOrder(m_yes, m_cancel);
    setTabOrder(m_cancel, m_yesToAll);
    setTabOrder(m_yesToAll, m_no);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(fontMetrics().height() / 2);
    layout->addWidget(m_name);
    layout->addWidget(m_companion);
    layout->addWidget(m_question);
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
    // kCancel (2) and QDialog::Rejected (0) both arrive here.
    default: return OverwriteAnswer::Cancel;
    }
}

QPushButton* OverwriteDialog::Button(OverwriteAnswer answer) const
{
    switch (answer) {
    case OverwriteAnswer::Yes: return m_yes;
    case OverwriteAnswer::YesToAll: return m_yesToAll;
    case OverwriteAnswer::No: return m_no;
    case OverwriteAnswer::Cancel: return m_cancel;
    }
    return nullptr;
}

void OverwriteDialog::accept()
{
    // kYes equals QDialog::Accepted (1), so accepted is emitted as usual.
    done(kYes);
}

void OverwriteDialog::reject()
{
    // Escape and the close box come through here too, so they yield 2 rather than QDialog's own 0,
    // and rejected is not emitted.
    done(kCancel);
}

void OverwriteDialog::setVisible(bool visible)
{
    // The texts are filled in before the base class shows the window, so that its size is worked
    // out with them. A call while the prompt is already visible skips this.
    if (visible && !isVisible()) {
        m_name->setText(m_fileName);
        m_companion->setText(m_companionName);
        m_companion->setVisible(!m_companionName.isEmpty());
        m_question->setText(m_companionName.isEmpty() ? tr("already exists. Overwrite file?")
                                                          : tr("already exist. Overwrite files?"));
        // Puts the focus back on Cancel at each new showing, wherever it was left before.
        m_cancel->setFocus();
    }
    QDialog::setVisible(visible);
    // Beeps once in the life of the dialog object; showing it again is silent.
    if (visible && !m_sounded) {
        m_sounded = true;
        QApplication::beep();
    }
}
