// The expression context of documents.
#include "appcontext.h"

#include "inputpicture.h"

ExprContext AppContext::ExpressionContext()
{
    return ExprContext{&Messages(), &Picture(), &Generation(), &Random()};
}
