// Image type lists as Qt file-dialog filters.
#include "imagetypes.h"

#include "imageformats.h"

#include <QCoreApplication>

// Turns type lists of the form "shown text|patterns|..." into Qt filter entries of the form "name
// (patterns)", and reads such entries again. The load and save lists both pass through
// FilterEntriesFromTypeList; the load list then collects the patterns from between the
// parentheses, and InitialSaveType finds PNG through FirstExtension, so a change to the entries'
// form affects them all.
QStringList ImageTypeFilterEntries(unsigned mask)
{
    return FilterEntriesFromTypeList(QString::fromStdString(BuildImageTypeFilter(mask)));
}

QStringList FilterEntriesFromTypeList(const QString& typeList)
{
    // Pairs of a shown text and its patterns; the shown text already names the patterns,
    // which Qt wants separated by spaces.
    const QStringList parts = typeList.split(QLatin1Char('|'));
    QStringList entries;
    // A last part without a partner, such as the empty one after a closing bar, is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString shown = parts[i];
        const QString patterns = parts[i + 1];
        if (shown.isEmpty() || patterns.isEmpty())
            continue;
        // The last parenthesis is taken, so a name may contain others. "JPEG (*.jpg;*.jpeg)" with
        // "*.jpg;*.jpeg" becomes "JPEG (*.jpg *.jpeg)".
        const int open = shown.lastIndexOf(QLatin1Char('('));
        const QString name = (open > 0 ? shown.left(open) : shown).trimmed();
        entries.append(QStringLiteral("%1 (%2)").arg(name, QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' '))));
    }
    return entries;
}

QStringList SaveImageTypeFilterEntries()
{
    return FilterEntriesFromTypeList(
        QString::fromStdString(BuildImageTypeFilter(kSaveTypesMask, WritableImageFormats())));
}

int InitialSaveType(const QStringList& entries, int stored)
{
    // The list can differ from the one the index was stored for, so an index outside it, or -1,
    // falls through to the search for PNG.
    if (stored >= 0 && stored < entries.size())
        return stored;
    for (int i = 0; i < entries.size(); ++i)
        if (FirstExtension(entries[i]) == QLatin1String("png"))
            return i;
    // Also the answer for an empty list: a caller must check the range before using it as an
    // index.
    return 0;
}

QStringList LoadImageTypeFilterEntries()
{
    QStringList entries = ImageTypeFilterEntries(kAllTypesMask);
    if (entries.isEmpty())
        return entries;
    QStringList patterns;
    for (const QString& entry : entries) {
        const int open = entry.lastIndexOf(QLatin1Char('('));
        const int close = entry.lastIndexOf(QLatin1Char(')'));
        // For "PNG (*.png)" the parentheses are at 4 and 10, so five characters from 5 are taken:
        // "*.png".
        if (open >= 0 && close > open)
            patterns.append(entry.mid(open + 1, close - open - 1));
    }
    entries.prepend(QCoreApplication::translate("ImageTypes", "All pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    return entries;
}

QString FirstExtension(const QString& entry)
{
    const int open = entry.indexOf(QLatin1String("(*."));
    if (open < 0)
        return {};
    // Skips the three characters of "(*.". In "JPEG (*.jpg *.jpeg)" the extension starts at 8 and
    // ends before the space at 11: "jpg".
    const int start = open + 3;
    int end = start;
    while (end < entry.size() && entry[end] != QLatin1Char(' ') && entry[end] != QLatin1Char(')'))
        ++end;
    return entry.mid(start, end - start);
}
