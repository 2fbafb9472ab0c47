// Loading ".tesu" files for tesu-cli.
#include "loadexpression.h"

#include "commandoptions.h"
#include "fileio.h"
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

bool LoadExpressionFile(const std::string& file, Expression& expression)
{
    const bool standardInput = file == kStandardStream;
    const std::string shown = standardInput ? std::string("standard input") : file;
    std::string bytes, error;
    const bool read = standardInput ? ReadWholeStream(STDIN_FILENO, bytes, error) : ReadWholeFile(file, bytes, error);
    if (!read) {
        std::fprintf(stderr, "tesu-cli: cannot read \"%s\": %s\n", shown.c_str(), error.c_str());
        return false;
    }
    TextArchiveReader reader(bytes, ExpressionPath(file));
    if (!expression.Read(reader, expression.ResetPool())) {
        const Expression::ReadFailure& failure = expression.LastReadFailure();
        if (failure.binary) {
            const std::string what = standardInput ? shown : "\"" + shown + "\"";
            std::fprintf(stderr, "tesu-cli: Error loading TESU function: %s is not a Tesu expression file: %s: %s\n",
                         what.c_str(), TextPlace(shown, bytes, failure.offset).c_str(), failure.reason.c_str());
        } else {
            std::fprintf(stderr, "tesu-cli: Error loading TESU function: %s: %s\n",
                         TextPlace(shown, bytes, failure.offset).c_str(), failure.reason.c_str());
        }
        return false;
    }
    return true;
}
