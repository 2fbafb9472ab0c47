// Reading a ".tesu" file (or standard input) into an expression for the commands, with the messages on failure.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class Expression;

// Reads `file` ("-": standard input) into `expression` (whose context supplies messages and
// the input picture). The file is ".tesu" text, read up to kMaxExpressionFileBytes, or a
// picture that carries its expression (whose picture names are then found beside it).
// `fromPicture`, when given, tells which. On failure prints what went wrong on standard error
// (where in the text; for a file that is no text, what it is) and returns false.
bool LoadExpressionFile(const std::string& file, Expression& expression, bool* fromPicture = nullptr);

// The path that the expression's picture names are relative to: the file's own, or for
// standard input a name in the working folder.
std::string ExpressionPath(const std::string& file);

// "FILE:LINE:COLUMN" of the byte at `offset` of `text`, lines and columns counted from 1.
std::string TextPlace(const std::string& file, std::string_view text, std::size_t offset);
