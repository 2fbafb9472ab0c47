// An expression made exactly what its ".tesu" text holds, so that a picture drawn from it equals
// the picture of the file.
#pragma once

#include <string>

class Expression;

// Writes `expression` as the text of a ".tesu" file at `path` (empty for none yet: picture names
// stay absolute) into `text`, then reads that text back into the expression, so that every
// parameter keeps the six decimals the file keeps. The picture that PIC nodes name is recorded,
// never loaded. False with the reason in `error` when the text does not read back (the
// expression then holds nothing usable).
bool SettleToStoredForm(Expression& expression, const std::string& path, std::string& text, std::string& error);
