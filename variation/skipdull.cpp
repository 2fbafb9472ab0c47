// Drawing random expressions until one is worth a look.
#include "skipdull.h"

#include "expression.h"
#include "flatness.h"
#include "storedform.h"

// Draws, settles and judges expressions in a loop, settling first so that the picture judged is
// that of the stored form; a failure leaves made false.
RandomDraw GenerateSkippingDull(Expression& expression, const std::string& path, bool skipDull, const Raster* input)
{
    RandomDraw draw;
    for (;;) {
        if (!expression.ResetPool() || !expression.Generate() || !expression.GetRoot()) {
            draw.error = "the generator made no expression";
            return draw;
        }
        if (!SettleToStoredForm(expression, path, draw.text, draw.error))
            return draw;
        if (!skipDull || draw.skipped >= kMaxDullSkips || expression.NodesHandedOut() > kMaxProbedNodes)
            break;
        Raster probe;
        // An expression whose probe cannot be rendered is kept, not skipped: only a measured dull
        // picture leads to another draw.
        if (!RenderProbe(expression.GetRoot(), input, probe) || !IsDull(MeasureFlatness(probe)))
            break;
        ++draw.skipped;
    }
    draw.made = true;
    return draw;
}
