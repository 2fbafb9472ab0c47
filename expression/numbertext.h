// Numbers as text, independent of the user's locale: "%f"-style output and atof-style input.
#pragma once

#include <string>
#include <string_view>

// Fixed notation with `decimals` digits after a point, as printf("%.*f") in the "C" locale.
std::string FormatFixed(double value, int decimals);

// The value a ".tesu" file keeps of `value`: what its six decimals read back as.
double StoredNumber(double value);

// The shortest text that reads back as exactly `value` (digits, a point, an exponent when
// shorter), independent of the locale.
std::string FormatExact(double value);

// Converts the longest prefix of `text` that reads as a decimal number (optional sign,
// digits, optional point and digits, optional exponent); 0 when there is none.
// Leading white space is skipped when `skipSpace` is set.
double ParseNumberPrefix(std::string_view text, bool skipSpace = false);
