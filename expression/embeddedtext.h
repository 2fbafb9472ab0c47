// The ".tesu" text that a saved picture carries in its own metadata.
#pragma once

#include <string>

class Expression;

// The expression as its ".tesu" file holds it, with the input picture named by its file name
// only: a picture that leaves the machine takes no folder of it along. Read back from the
// picture file, the name is found beside that file. `picturePath` is the full path of the input
// picture that PIC nodes sample (empty for none); the expression's own context is left as it is.
std::string EmbeddedExpressionText(Expression& expression, const std::string& picturePath);

// The same with the picture of the expression's context.
std::string EmbeddedExpressionText(Expression& expression);
