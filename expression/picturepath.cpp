// Relative and full picture names of expression files.
#include "picturepath.h"

#include <algorithm>

namespace {

// The folder of `path` without a trailing separator; npos when the path names no folder.
std::string::size_type FolderEnd(const std::string& path)
{
    return path.rfind('/');
}

} // namespace

std::string RelativePictureFile(const std::string& picturePath, const std::string& expressionPath,
                                bool* madeRelative)
{
    if (madeRelative)
        *madeRelative = false;
    const auto end = FolderEnd(expressionPath);
    if (end == std::string::npos)
        return picturePath;
    // Compare the folder and the separator after it, so "art" never matches "art2".
    const std::string folder = expressionPath.substr(0, end + 1);
    if (picturePath.size() <= folder.size() || picturePath.compare(0, folder.size(), folder) != 0)
        return picturePath;
    std::string rest = picturePath.substr(end);
    std::replace(rest.begin(), rest.end(), '/', '\\');
    if (madeRelative)
        *madeRelative = true;
    return rest;
}

std::string ResolvePictureFile(const std::string& storedName, const std::string& expressionPath,
                               bool* changed)
{
    if (changed)
        *changed = false;
    if (storedName.empty() || storedName.find(':') != std::string::npos || storedName.front() == '/')
        return storedName;
    std::string relative = storedName;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    if (changed)
        *changed = true;
    const auto end = FolderEnd(expressionPath);
    if (end == std::string::npos)   // a bare file name lies in the working folder
        return "./" + (relative.front() == '/' ? relative.substr(1) : relative);
    // Names that Tesu writes begin with the separator; others are joined with one.
    return expressionPath.substr(0, end) + (relative.front() == '/' ? "" : "/") + relative;
}

bool IsNameablePicturePath(const std::string& picturePath)
{
    return picturePath.find_first_of(",]") == std::string::npos;
}

std::string StoredPictureName(const std::string& picturePath, const std::string& expressionPath)
{
    bool relative = false;
    std::string name = RelativePictureFile(picturePath, expressionPath, &relative);
    // A file name that holds a backslash or a ":" reads back as another path when relative.
    if (relative && ResolvePictureFile(name, expressionPath) != picturePath)
        name = picturePath;
    if (!IsNameablePicturePath(name) || name.size() > kMaxPictureNameBytes)
        return {};
    return name;
}
