// How picture file names are stored in expression files, and read back.
#pragma once

#include <string>

// The name to store for picture `picturePath` in the expression file `expressionPath`:
// a picture in the file's folder or below it becomes the rest of its path after that
// folder, beginning with a backslash and with backslashes as separators; any other
// picture is stored as its full path. `madeRelative` says which.
std::string RelativePictureFile(const std::string& picturePath, const std::string& expressionPath,
                                bool* madeRelative = nullptr);

// The full path of a stored name. Empty names, names with a drive ":" and names that
// begin with "/" are full; every other name is relative to the expression file's folder,
// with backslashes read as separators, and joined to that folder with exactly one separator
// whether or not it begins with one. `changed` says whether the name was changed.
std::string ResolvePictureFile(const std::string& storedName, const std::string& expressionPath,
                               bool* changed = nullptr);
