// Image type lists as Qt file-dialog filters.
#include "imagetypes.h"

#include "imageformats.h"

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
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString shown = parts[i];
        const QString patterns = parts[i + 1];
        if (shown.isEmpty() || patterns.isEmpty())
            continue;
        const int open = shown.lastIndexOf(QLatin1Char('('));
        const QString name = (open > 0 ? shown.left(open) : shown).trimmed();
        entries.append(QStringLiteral("%1 (%2)").arg(name, QString(patterns).replace(QLatin1Char(';'), QLatin1Char(' '))));
    }
    return entries;
}
