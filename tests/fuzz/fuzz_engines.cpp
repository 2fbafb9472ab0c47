// Fuzz target: trees that the reader accepts render to the same bytes on both engines.
#include "fuzzsupport.h"

#include "calcbitmap.h"

#include <cstdlib>

namespace {

Raster Render(const ExprNode* root, const Raster* input, bool antialias, CalcEngine engine, int threads)
{
    Raster target(7, 5, 0x00123456);
    CCalcBitmap job;
    job.m_pTarget = &target;
    job.m_pInput = input;
    job.m_bAntialias = antialias;
    job.m_engine = engine;
    job.m_nThreads = threads;
    job.CalcRaster(root);
    return target;
}

std::vector<Raster> Thumbs(const ExprNode* root, const Raster* input, CalcEngine engine)
{
    Raster target(4, 3, 0x00654321);
    std::vector<Raster> images;
    CCalcBitmap job;
    job.m_pTarget = &target;
    job.m_pInput = input;
    job.m_pImageList = &images;
    job.m_engine = engine;
    job.CalcThumbnails(root);
    images.push_back(target);
    return images;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzExpression expression;
    if (!expression.Load(text) || expression.NodeCount() > 400)
        return 0;
    const Raster input = MakeFuzzPicture(3, 2);
    const ExprNode* root = expression.Root();
    for (bool antialias : {false, true})
        if (Render(root, &input, antialias, CalcEngine::Reference, 1) !=
            Render(root, &input, antialias, CalcEngine::Fast, 2))
            std::abort();
    if (Thumbs(root, &input, CalcEngine::Reference) != Thumbs(root, &input, CalcEngine::Fast))
        std::abort();
    return 0;
}
