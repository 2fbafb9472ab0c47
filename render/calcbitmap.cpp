// The calculation job: its run, the reference raster loop and the reference thumbnail walk.
#include "calcbitmap.h"

#include "fastengine.h"
#include "inputsampler.h"
#include "pixeleval.h"
#include "samplegrid.h"

#include <algorithm>

using namespace samplegrid;

CCalcBitmap::~CCalcBitmap()
{
    // The worker reads this object: it must end before the members go.
    SetAbort(1);
    Join();
}

int CCalcBitmap::ThreadCount() const
{
    if (m_nThreads > 0)
        return m_nThreads;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : static_cast<int>(std::min(cores, 64u));
}

int CCalcBitmap::Run()
{
    if (m_pRoot && m_pTarget && !m_pTarget->IsNull()) {
        if (m_pImageList)
            CalcThumbnails(m_pRoot);
        else
            CalcRaster(m_pRoot);
    }
    NotifyOwner(IsAborted() ? -1 : 0, 0);
    return 0;
}

bool CCalcBitmap::CalcRaster(const ExprNode* node)
{
    if (!m_pTarget || m_pTarget->IsNull())
        return !IsAborted();
    const InputSampler input(m_pInput, m_pTarget->Width(), m_pTarget->Height());
    if (m_engine == CalcEngine::Fast) {
        FastRasterJob job{*this, node, *m_pTarget, input, m_bAntialias, ThreadCount()};
        const FastResult result = RenderFast(job);
        if (result != FastResult::NotCompiled)
            return result == FastResult::Finished;
    }
    return CalcRasterReference(node, input);
}

bool CCalcBitmap::CalcRasterReference(const ExprNode* node, const InputSampler& input)
{
    Raster& target = *m_pTarget;
    const int w = CappedSide(target.Width());
    const int h = CappedSide(target.Height());
    for (int i = 0; i < w; ++i) {
        for (int j = 0; j < h; ++j) {
            std::uint32_t pixel = 0;
            if (!EvaluatePixel(*this, node, i, j, w, h, m_bAntialias, input, pixel))
                return false;
            target.Pixel(i, j) = pixel;
            if (IsAborted())
                return false;
        }
        if (i % 10 == 0)
            NotifyOwner(i + 1, 0);
    }
    return !IsAborted();
}

bool CCalcBitmap::CalcThumbnails(const ExprNode* node)
{
    if (!m_pTarget || m_pTarget->IsNull() || !m_pImageList)
        return true;
    const InputSampler input(m_pInput, m_pTarget->Width(), m_pTarget->Height());
    // Thumbnails are sampled once per pixel, whatever the antialias flag says: they are
    // small, and the tree view that asks for them sets no antialias choice.
    const bool antialias = m_bAntialias;
    m_bAntialias = false;
    if (m_engine != CalcEngine::Fast || !RenderThumbnailsFast({*this, node, *m_pTarget, input, false, *m_pImageList}))
        CalcThumbnailsReference(node, input);
    m_bAntialias = antialias;
    return true;
}

void CCalcBitmap::CalcThumbnailsReference(const ExprNode* node, const InputSampler& input)
{
    // Pre-order without recursion on the machine stack: children pushed in reverse.
    std::vector<const ExprNode*> pending{node};
    while (!pending.empty()) {
        const ExprNode* current = pending.back();
        pending.pop_back();
        CalcRasterReference(current, input);
        m_pImageList->push_back(*m_pTarget);
        if (!current || IsTerminal(current->kind))
            continue;
        const int count = std::clamp(current->childCount, 0, 3);
        for (int i = count - 1; i >= 0; --i)
            if (current->child[i])
                pending.push_back(current->child[i]);
    }
}
