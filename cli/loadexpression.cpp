// Loading ".tesu" files for tesu-cli.
#include "loadexpression.h"

#include "commandoptions.h"
#include "fileio.h"
#include "pictureexpression.h"
#include "silencedstderr.h"
#include "expression.h"
#include "textarchive.h"

#include <algorithm>
#include <cstdio>
#include <unistd.h>

std::string ExpressionPath(const std::string& file)
{
    // The name "-" in the working folder stands for standard input; only its folder is used.
    return AbsolutePath(file);
}

std::string TextPlace(const std::string& file, std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const auto line = 1 + std::count(before.begin(), before.end(), '\n');
    const auto lineStart = before.rfind('\n');
    const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
    return file + ":" + std::to_string(line) + ":" + std::to_string(column);
}

namespace {

// Reads the expression that a picture carries; prints why when it carries none.
bool LoadPictureExpression(const std::string& file, const std::string& what, const PictureExpression& picture,
                           Expression& expression)
{
    if (picture.text.empty()) {
        std::fprintf(stderr, "tesu-cli: Error loading TESU function: %s is %s\n", what.c_str(),
                     NoPictureExpressionText(picture).c_str());
        return false;
    }
    TextArchiveReader reader(picture.text, ExpressionPath(file));
    if (!expression.Read(reader, expression.ResetPool())) {
        const Expression::ReadFailure& failure = expression.LastReadFailure();
        std::fprintf(stderr, "tesu-cli: Error loading TESU function: the expression that %s carries: %s (at character %zu)\n",
                     what.c_str(), failure.reason.c_str(), failure.offset + 1);
        return false;
    }
    return true;
}

} // namespace

bool LoadExpressionFile(const std::string& file, Expression& expression, bool* fromPicture)
{
    const bool standardInput = file == kStandardStream;
    const std::string shown = standardInput ? std::string("standard input") : file;
    const std::string what = standardInput ? shown : "\"" + shown + "\"";
    if (fromPicture)
        *fromPicture = false;
    PictureExpression picture;
    const auto readPicture = [&](std::string_view bytes) {
        // libpng prints its own errors; a picture's failure is told by what it holds.
        const SilencedStandardError silenced;
        const bool found = standardInput ? ReadPictureExpressionBytes(bytes, picture) : ReadPictureExpression(file, picture);
        if (found && fromPicture)
            *fromPicture = true;
        return found;
    };
    std::string bytes, error;
    const bool read = standardInput ? ReadWholeStream(STDIN_FILENO, bytes, error) : ReadWholeFile(file, bytes, error);
    if (!read) {
        // A picture may be larger than any ".tesu" file.
        if (!standardInput && readPicture({}))
            return LoadPictureExpression(file, what, picture, expression);
        std::fprintf(stderr, "tesu-cli: cannot read \"%s\": %s\n", shown.c_str(), error.c_str());
        return false;
    }
    TextArchiveReader reader(bytes, ExpressionPath(file));
    if (!expression.Read(reader, expression.ResetPool())) {
        const Expression::ReadFailure& failure = expression.LastReadFailure();
        // A file of a known kind (a gzip file is no compressed SVG picture here), a picture, or
        // bytes that are no text are named for what they are; a text is shown where it went wrong.
        std::string kind = DescribeFileContent(bytes);
        if (kind.empty() && readPicture(bytes))
            return LoadPictureExpression(file, what, picture, expression);
        if (kind.empty() && failure.binary)
            kind = "binary data";
        if (!kind.empty()) {
            std::fprintf(stderr,
                         "tesu-cli: Error loading TESU function: %s is %s, not a Tesu expression file: it holds no "
                         "expression\n",
                         what.c_str(), kind.c_str());
        } else {
            std::fprintf(stderr, "tesu-cli: Error loading TESU function: %s: %s\n",
                         TextPlace(shown, bytes, failure.offset).c_str(), failure.reason.c_str());
        }
        return false;
    }
    return true;
}
