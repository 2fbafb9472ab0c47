// How picture file names are stored in expression files, and read back.
#pragma once

#include <cstddef>
#include <string>

// The longest picture name that the reader takes.
inline constexpr std::size_t kMaxPictureNameBytes = 1023;

// Whether a picture of this full path can be named in an expression file at all: the reader
// ends a name at "," or "]", so a path that holds either would read back cut short.
bool IsNameablePicturePath(const std::string& picturePath);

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

// The name written for picture `picturePath` into the expression file `expressionPath`: the
// relative name when it reads back as the picture, else the full path; empty when no name
// reads back as this picture (a "," or "]" in it, or longer than the reader takes), so that a
// file never names another picture than the one meant.
std::string StoredPictureName(const std::string& picturePath, const std::string& expressionPath);
