// A reason as a sentence.
#include "sentence.h"

// Trims and capitalises the reason: " too deep " becomes "Too deep."; blank text returns early,
// before text[0].
QString Sentence(const std::string& reason)
{
    QString text = QString::fromStdString(reason).trimmed();
    if (text.isEmpty())
        return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}
