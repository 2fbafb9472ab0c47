// The shared controls and their arrangement.
#include "dialogparts.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Makes the controls that several dialogs share, so that their texts, help and arrangement agree.
// The widgets become children of the given owner or dialog, which deletes them. The texts are
// translated under the fixed context "DialogParts", as free functions have no tr() of their own.
QString Tr(const char* text)
{
    return QCoreApplication::translate("DialogParts", text);
}

QCheckBox* MakeCheckBox(QWidget& owner, const char* name, const QString& text, const QString& help)
{
    auto* box = new QCheckBox(text, &owner);
    box->setObjectName(QString::fromLatin1(name));
    box->setWhatsThis(help);
    return box;
}

} // namespace

QCheckBox* MakeKeepAspectBox(QWidget& owner, const char* name)
{
    return MakeCheckBox(owner, name, Tr("keep aspect"),
                        Tr("Keeps the ratio of width and height: typing one of them changes the other. The ratio is "
                           "the one the sizes have when this box is clicked."));
}

QCheckBox* MakeAntialiasBox(QWidget& owner, const char* name)
{
    return MakeCheckBox(owner, name, Tr("antialias"),
                        Tr("Calculates four points per pixel for smoother edges; the picture takes four times as "
                           "long."));
}

QGridLayout* MakeSizeRows(QWidget& owner, QLabel& xLabel, QLineEdit& x, QLabel& yLabel, QLineEdit& y)
{
    // The buddy makes a label's shortcut letter work: with "&X =" the key Alt+X moves the focus to
    // the width.
    xLabel.setBuddy(&x);
    yLabel.setBuddy(&y);
    // The grid has no parent yet; the caller must add it to a layout. Columns 0 to 2 are used
    // here, so callers can add their own from column 3 on.
    auto* rows = new QGridLayout;
    rows->addWidget(&xLabel, 0, 0);
    rows->addWidget(&x, 0, 1);
    rows->addWidget(new QLabel(Tr("Pixel"), &owner), 0, 2);
    rows->addWidget(&yLabel, 1, 0);
    rows->addWidget(&y, 1, 1);
    rows->addWidget(new QLabel(Tr("Pixel"), &owner), 1, 2);
    return rows;
}

QDialogButtonBox* MakeOkCancelColumn(QDialog& dialog, const char* okName, const char* cancelName)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Vertical, &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QString::fromLatin1(okName));
    ok->setDefault(true);
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::fromLatin1(cancelName));
    // accept() and reject() are virtual, so a dialog's override runs, such as
    // DisplayDialog::accept with its checks.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

void LayOutBesideButtons(QDialog& dialog, QLayout* controls, QWidget* buttons)
{
    // Constructed with the dialog, the layout becomes the dialog's own, so the dialog must not
    // have one already.
    auto* layout = new QHBoxLayout(&dialog);
    layout->addLayout(controls, 1);
    layout->addWidget(buttons, 0, Qt::AlignTop);
    // Holds the dialog at its size hint; the user cannot resize it, and it follows when the
    // contents change.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
