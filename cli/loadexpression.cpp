// Loading ".tesu" files for tesu-cli.
#include "loadexpression.h"

#include "fileio.h"
#include "tesuexpression.h"
#include "textarchive.h"

#include <cstdio>

bool LoadExpressionFile(const std::string& file, CTesuExpression& expression)
{
    std::string bytes, error;
    if (!ReadWholeFile(file, bytes, error)) {
        std::fprintf(stderr, "tesu-cli: cannot read \"%s\": %s\n", file.c_str(), error.c_str());
        return false;
    }
    TextArchiveReader reader(bytes, AbsolutePath(file));
    if (!expression.Read(reader, expression.ResetPool())) {
        std::fprintf(stderr, "tesu-cli: Error loading TESU function (\"%s\")\n", file.c_str());
        return false;
    }
    return true;
}
