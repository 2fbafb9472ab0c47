// Pieces of a file's bytes quoted in messages: printable text only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// `bytes` as text that a message box or a terminal shows as it is: printable ASCII and whole
// UTF-8 characters are kept, every other byte (control characters, DEL, bytes of no UTF-8
// character) becomes "\xNN". Beyond `maxChars` characters the rest is left out and "..." ends it.
std::string PrintableExcerpt(std::string_view bytes, std::size_t maxChars = 40);

// Whether the byte never appears in the text of an expression: a control character other than
// white space (tab, line feed, vertical tab, form feed, carriage return), or DEL. Such a byte
// marks binary data.
bool IsBinaryByte(int byte);
