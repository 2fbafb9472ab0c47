// The pixel edits and their reading.
#include "sizefield.h"

#include "numberfield.h"
#include "uiservices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QRegularExpressionValidator>

namespace {

// The edit's text as a number, if it is one.
std::optional<qulonglong> Typed(const QLineEdit& edit)
{
    // Empty text, or a number too big for 64 bits, leaves ok false, so an emptied edit gives
    // nullopt and stays distinct from a typed 0.
    bool ok = false;
    const qulonglong value = edit.text().trimmed().toULongLong(&ok);
    return ok ? std::optional<qulonglong>(value) : std::nullopt;
}

} // namespace

QLineEdit* MakeSizeEdit(QWidget& owner, const char* name)
{
    auto* edit = new QLineEdit(&owner);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setAlignment(Qt::AlignRight);
    // Ten digits reach 9999999999, more than 32 bits hold. Typed() reads 64 bits, so such an entry
    // still counts as a number above the limit.
    edit->setMaxLength(10);
    edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 24);
    return edit;
}

SizeReading ReadPictureSize(QDialog& dialog, UiServices& ui, QLineEdit& x, QLineEdit& y)
{
    SizeReading reading;
    unsigned sides[2] = {};
    QLineEdit* edits[2] = {&x, &y};
    for (int i = 0; i < 2; ++i) {
        const std::optional<unsigned> side = ReadUnsignedInRange(dialog, ui, *edits[i], 1, kLargestPictureSide);
        if (!side) {
            // The range check gives back only nullopt, so the text is read again for the reason:
            // 5000 sets tooLarge, 0 sets zero, and an empty edit sets neither. The size stays
            // empty in all three cases.
            const std::optional<qulonglong> typed = Typed(*edits[i]);
            reading.tooLarge = typed && *typed > kLargestPictureSide;
            reading.zero = typed && *typed == 0;
            return reading;
        }
        sides[i] = *side;
    }
    reading.size = QSize(static_cast<int>(sides[0]), static_cast<int>(sides[1]));
    return reading;
}

void TellLargestSize(QDialog& dialog, UiServices& ui, QLineEdit& x, QLineEdit& y)
{
    ui.Message(&dialog, QCoreApplication::translate("SizeField", "Tesu"),
               QCoreApplication::translate("SizeField", "Maximum resolution for x and y is %1").arg(kLargestPictureSide),
               UiServices::Icon::Warning);
    // Each side is limited on its own, so 8192 x 5000 becomes 4096 x 4096. setText() does not emit
    // textEdited, the signal SizeCoupling listens to, so no coupling changes the other side.
    for (QLineEdit* side : {&x, &y}) {
        const std::optional<qulonglong> typed = Typed(*side);
        if (typed && *typed >= kLargestPictureSide)
            side->setText(QString::number(kLargestPictureSide));
    }
}
