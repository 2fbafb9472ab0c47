// The expression that a picture file carries in its own text metadata, and what other files are.
#pragma once

#include "imageformats.h"

#include <string>
#include <string_view>

// The key of the text that holds the expression: a PNG text chunk of this key, a JPEG comment
// "Tesu: ..." or a TIFF description "Tesu: ...".
inline constexpr const char* kExpressionTextKey = "Tesu";

// Whether files of the format keep the expression's text: PNG in a text chunk, JPEG in the
// comment that Qt's writer makes, TIFF in the description that is added to the bytes Qt's writer
// makes. BMP, GIF, WebP and the others are written without it.
bool KeepsExpressionText(const ImageFormat& format);
bool KeepsExpressionText(int formatKind);

// The expression's text as a picture's description: "Tesu: " and the text, the form that Qt
// gives the JPEG comment, so that a description that another program wrote is not taken for an
// expression.
std::string ExpressionDescription(std::string_view text);
// The expression's text in such a description; empty for any other description.
std::string ExpressionFromDescription(std::string_view description);

// What a picture file holds.
struct PictureExpression {
    int kind = kFormatOther;   // the picture's kind of format
    std::string type;          // the picture's type as the format lists name it ("PNG", "JPEG")
    std::string text;          // the expression's ".tesu" text; empty when the picture carries none
};

// Reads the expression of the picture at `path`, or of a picture's bytes. False when they are
// no picture that an image reader knows, and for a path that names no regular file; a picture
// that carries no expression is read with an empty text.
bool ReadPictureExpression(const std::string& path, PictureExpression& picture);
bool ReadPictureExpressionBytes(std::string_view bytes, PictureExpression& picture);

// What a file that holds no ".tesu" text is, for messages, from its first bytes: "a ZIP
// archive", "a PDF document", ...; empty when its kind is not known.
std::string DescribeFileContent(std::string_view bytes);

// Why a picture holds no expression: "a PNG picture that carries no Tesu expression", and for
// a type that keeps none "a BMP picture, a type that carries no Tesu expression".
std::string NoPictureExpressionText(const PictureExpression& picture);
