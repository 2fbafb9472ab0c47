// The image types of the save and load dialogs as Qt file-dialog filters.
#pragma once

#include <QString>
#include <QStringList>

// One filter entry per type that the mask keeps, in the order of the type list:
// "JPEG (*.jpg *.jpeg)".
QStringList ImageTypeFilterEntries(unsigned mask);
// The same for a type list text ("description (patterns)|patterns|...|").
QStringList FilterEntriesFromTypeList(const QString& typeList);

// The types a picture can be saved as: those that can be written, without the kinds the save
// dialogs leave out.
QStringList SaveImageTypeFilterEntries();
// Of the save types, the entry to show first: `stored` (the index chosen last) when it is one
// of them, else PNG, else the first.
int InitialSaveType(const QStringList& entries, int stored);
// The types a picture can be loaded from, led by "All pictures" with the patterns of all of them.
QStringList LoadImageTypeFilterEntries();

// The extension of a filter entry's first pattern, without the dot: "jpg" of "JPEG (*.jpg
// *.jpeg)"; empty when it has none.
QString FirstExtension(const QString& entry);
