// Reading a ".tesu" file into an expression for the commands, with the messages on failure.
#pragma once

#include <string>

class CTesuExpression;

// Reads `file` into `expression` (whose context supplies messages and the input picture).
// On failure prints what went wrong on standard error and returns false.
bool LoadExpressionFile(const std::string& file, CTesuExpression& expression);
