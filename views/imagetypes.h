// The image types of the save and load dialogs as Qt file-dialog filters.
#pragma once

#include <QStringList>

// One filter entry per type that the mask keeps, in the order of the type list:
// "JPEG (*.jpg *.jpeg)".
QStringList ImageTypeFilterEntries(unsigned mask);
// The same for a type list text ("description (patterns)|patterns|...|").
QStringList FilterEntriesFromTypeList(const QString& typeList);
