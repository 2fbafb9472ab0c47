// The user guide compiled into the program: HTML pages under :/help/ and the pictures of the
// node kinds under :/help/nodes/.
#pragma once

#include <QUrl>

// Makes the guide's resources available (they live in a static library) and returns the URL of
// `page`, a file name with an optional anchor such as "settings.html#tree-display"; the
// contents page when `page` is empty.
QUrl HelpPageUrl(const QString& page = QString());
