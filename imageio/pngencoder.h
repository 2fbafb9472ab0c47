// Writing a raster as a PNG file without Qt: 8-bit RGB, rows filtered by their upper
// neighbours and compressed by libdeflate, the expression's text in a chunk of its own.
#pragma once

#include "raster.h"

#include <string>
#include <string_view>

// The raster as the bytes of an opaque PNG file: colour type RGB, 8 bits a sample, no
// interlacing, 100 dots per inch. A non-empty `expressionText` goes into a text chunk whose
// key is kExpressionTextKey: tEXt, or zTXt from 40 bytes on, for text of printable Latin-1
// characters and line feeds (read as UTF-8 into Latin-1); iTXt in UTF-8 for any other text.
// False with a reason when the raster is empty or memory is refused.
bool EncodePng(const Raster& raster, std::string_view expressionText, std::string& bytes, std::string& reason);
