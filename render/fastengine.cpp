// Tiling, threads and progress of the fast engine, for rasters and for thumbnails.
#include "fastengine.h"

#include "compiler.h"
#include "inputsampler.h"
#include "pixeleval.h"
#include "pixelpacking.h"
#include "programrunner.h"
#include "samplegrid.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

using namespace samplegrid;

namespace {

constexpr int kTileSamples = kFastTileSamples;

// The grid of one render: its size, its samples per pixel, and every distinct x and y value.
struct Grid {
    int w = 0, h = 0;
    int samples = 1;
    std::vector<double> xs, ys;   // indexed by a sample's x index and y index

    Grid(int width, int height, bool antialias) : w(width), h(height), samples(antialias ? 4 : 1)
    {
        if (antialias) {
            xs.resize(static_cast<std::size_t>(w) * 3);
            ys.resize(static_cast<std::size_t>(h) * 2);
            for (int i = 0; i < w; ++i)
                for (int q = 0; q < 3; ++q)
                    xs[i * 3 + q] = Coordinate(i, kDistinctDx[q], w);
            for (int j = 0; j < h; ++j)
                for (int q = 0; q < 2; ++q)
                    ys[j * 2 + q] = Coordinate(j, kDistinctDy[q], h);
        } else {
            xs.resize(w);
            ys.resize(h);
            for (int i = 0; i < w; ++i)
                xs[i] = Coordinate(i, kSingleDx, w);
            for (int j = 0; j < h; ++j)
                ys[j] = Coordinate(j, kSingleDy, h);
        }
    }
    int XIndex(int i, int k) const { return samples == 4 ? i * 3 + kAntialiasXSel[k] : i; }
    int YIndex(int j, int k) const { return samples == 4 ? j * 2 + kAntialiasYSel[k] : j; }
};

// One tile: columns [i0, i1) by rows [j0, j1), its pixels taken row by row, so that the
// pixels of a tile's row are stored together.
struct TileRect {
    int i0, i1, j0, j1;
};

// Tiles cover bands of up to 16 columns from the left, each band from the top, so that
// threads working on different bands write different parts of the raster's rows, and a
// band's columns are finished together. One thread drawing every node's picture takes
// bands as wide as a tile allows instead: a tile of whole rows is one run of pixels.
struct Tiling {
    static constexpr int kBandWidth = 16;
    int w, h, bandWidth, rows, tilesPerBand;
    long long count;

    explicit Tiling(const Grid& grid, int widestBand = kBandWidth)
        : w(grid.w), h(grid.h), bandWidth(std::min(widestBand, grid.w)),
          rows(std::min(grid.h, std::max(1, kTileSamples / (grid.samples * bandWidth)))),
          tilesPerBand((grid.h + rows - 1) / rows),
          count(static_cast<long long>((grid.w + bandWidth - 1) / bandWidth) * tilesPerBand)
    {
    }
    // Bands of whole rows where a tile holds at least one row of samples.
    static int WholeRows(const Grid& grid) { return std::max(kBandWidth, kTileSamples / grid.samples); }
    TileRect Tile(long long t) const
    {
        const int band = static_cast<int>(t / tilesPerBand);
        const int chunk = static_cast<int>(t % tilesPerBand);
        const int i0 = band * bandWidth, j0 = chunk * rows;
        return {i0, std::min(i0 + bandWidth, w), j0, std::min(j0 + rows, h)};
    }
    // Columns finished from the left when the first `tiles` tiles are done.
    int ColumnsDone(long long tiles) const
    {
        return static_cast<int>(std::min<long long>(w, tiles / tilesPerBand * bandWidth));
    }
};

// The sample buffers of one tile.
struct TileSamples {
    std::vector<double> x, y, in[3];
    std::vector<int> xi, yi;

    explicit TileSamples(int capacity)
        : x(capacity), y(capacity), in{std::vector<double>(capacity), std::vector<double>(capacity),
                                        std::vector<double>(capacity)},
          xi(capacity), yi(capacity)
    {
    }

    // The samples of a tile; their input colours only for a program that reads the input
    // picture, their indices among the distinct x and y values only for one that has tables.
    SampleSet Fill(const Grid& grid, const InputSampler& input, const TileRect& tile, const Program& program)
    {
        const bool colours = program.readsPicture;
        const bool indices = !program.tables.empty();
        int s = 0;
        if (grid.samples == 1 && !colours) {
            // A row of the tile: the same x values in every row, one y value along it.
            // Rows are short (16 in a band, a few hundred at most in a thumbnail's whole
            // row): plain loops, no calls.
            const int width = tile.i1 - tile.i0;
            const double* xs = grid.xs.data() + tile.i0;
            for (int j = tile.j0; j < tile.j1; ++j, s += width) {
                const double yj = grid.ys[static_cast<std::size_t>(j)];
                for (int k = 0; k < width; ++k) {
                    x[s + k] = xs[k];
                    y[s + k] = yj;
                }
                if (indices)
                    for (int k = 0; k < width; ++k) {
                        xi[s + k] = tile.i0 + k;
                        yi[s + k] = j;
                    }
            }
        } else {
            for (int j = tile.j0; j < tile.j1; ++j)
                for (int i = tile.i0; i < tile.i1; ++i) {
                    double r = 0, g = 0, b = 0;
                    if (colours)
                        input.ColourAt(i, j, r, g, b);
                    for (int k = 0; k < grid.samples; ++k, ++s) {
                        const int xIndex = grid.XIndex(i, k), yIndex = grid.YIndex(j, k);
                        x[s] = grid.xs[xIndex];
                        y[s] = grid.ys[yIndex];
                        if (indices) {
                            xi[s] = xIndex;
                            yi[s] = yIndex;
                        }
                        if (colours) {
                            in[0][s] = r;
                            in[1][s] = g;
                            in[2][s] = b;
                        }
                    }
                }
        }
        SampleSet set;
        set.n = s;
        set.rowWidth = indices && grid.samples == 1 ? tile.i1 - tile.i0 : 0;
        set.x = x.data();
        set.y = y.data();
        set.xi = indices ? xi.data() : nullptr;
        set.yi = indices ? yi.data() : nullptr;
        for (int c = 0; c < 3; ++c)
            set.in[c] = colours ? in[c].data() : nullptr;
        return set;
    }
};

// Converts a tile's channel values to pixels of `raster`. With one sample per pixel the
// samples of a tile's row are its pixels in order, packed straight into the raster's row.
void StorePixels(Raster& raster, const Grid& grid, const TileRect& tile, const double* const ch[3])
{
    const int width = tile.i1 - tile.i0;
    if (grid.samples == 1) {
        if (width == raster.Width())   // whole rows: one run of pixels
            PackPixelRows(ch[0], ch[1], ch[2], width * (tile.j1 - tile.j0), 1, raster.Row(tile.j0), 0);
        else
            PackPixelRows(ch[0], ch[1], ch[2], width, tile.j1 - tile.j0, raster.Row(tile.j0) + tile.i0, raster.Width());
        return;
    }
    const int n = width * (tile.j1 - tile.j0) * grid.samples;
    std::uint32_t pixels[kTileSamples];
    const bool grey = ch[0] == ch[1] && ch[0] == ch[2];
    std::int32_t ints[3][kTileSamples];
    for (int c = 0; c < (grey ? 1 : 3); ++c)
        ChannelsToInts(ch[c], n, ints[c]);
    const std::int32_t* r = ints[0];
    const std::int32_t* g = grey ? ints[0] : ints[1];
    const std::int32_t* b = grey ? ints[0] : ints[2];
    for (int p = 0, s = 0; s < n; ++p, s += 4)
        pixels[p] = PackChannels(AverageOfFour(r[s], r[s + 1], r[s + 2], r[s + 3]),
                                 AverageOfFour(g[s], g[s + 1], g[s + 2], g[s + 3]),
                                 AverageOfFour(b[s], b[s + 1], b[s + 2], b[s + 3]));
    for (int j = tile.j0, p = 0; j < tile.j1; ++j, p += width)
        std::copy(pixels + p, pixels + p + width, raster.Row(j) + tile.i0);
}

// Collects what the nodes inside table subtrees emit: their colour at every distinct x
// (or y) value, from which their pictures are spread over whole columns (or rows).
class TableEmitCollector final : public EmitTarget {
public:
    struct Values {
        bool axisY = false;
        std::vector<double> ch[3];
    };

    void SetChunk(bool axisY, std::size_t start, std::size_t total)
    {
        m_axisY = axisY;
        m_start = start;
        m_total = total;
    }
    void Emit(int image, const double* const ch[3], int n) override
    {
        Values& v = m_values[image];
        v.axisY = m_axisY;
        for (int c = 0; c < 3; ++c) {
            v.ch[c].resize(m_total);
            std::copy(ch[c], ch[c] + n, v.ch[c].begin() + static_cast<std::ptrdiff_t>(m_start));
        }
    }
    const std::map<int, Values>& Collected() const { return m_values; }

private:
    std::map<int, Values> m_values;
    bool m_axisY = false;
    std::size_t m_start = 0, m_total = 0;
};

// Fills the tables of the subtrees that read only x or only y.
std::vector<TableData> BuildTables(const Program& program, const Grid& grid, const PixelEvaluator& evaluator,
                                   TableEmitCollector* collector = nullptr)
{
    std::vector<TableData> tables(program.tables.size());
    if (tables.empty())
        return tables;
    ProgramRunner runner(program, evaluator, kTileSamples, nullptr, RunnerBlocks::Tables);
    std::vector<double> zeros(kTileSamples, 0.0);
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const TableSpec& entry = program.tables[t];
        const std::vector<double>& values = entry.axisY ? grid.ys : grid.xs;
        TableData& table = tables[t];
        table.grey = entry.grey;
        for (int c = 0; c < (entry.grey ? 1 : 3); ++c)
            table.ch[c].resize(values.size());
        for (std::size_t start = 0; start < values.size(); start += kTileSamples) {
            const int n = static_cast<int>(std::min<std::size_t>(kTileSamples, values.size() - start));
            SampleSet set;
            set.n = n;
            set.x = entry.axisY ? zeros.data() : values.data() + start;
            set.y = entry.axisY ? values.data() + start : zeros.data();
            for (int c = 0; c < 3; ++c)
                set.in[c] = zeros.data();
            const double* result[3];
            if (collector)
                collector->SetChunk(entry.axisY, start, values.size());
            runner.Run(entry.block, set, result, collector);
            for (int c = 0; c < (entry.grey ? 1 : 3); ++c)
                std::copy(result[c], result[c] + n, table.ch[c].begin() + static_cast<std::ptrdiff_t>(start));
        }
    }
    return tables;
}

// Reports the columns of the finished prefix of tiles, from whichever thread finishes a tile.
class ProgressTracker {
public:
    ProgressTracker(const EngineContext& context, const Tiling& tiling)
        : m_context(context), m_done(static_cast<std::size_t>(tiling.count)), m_tiling(tiling)
    {
    }

    void TileDone(long long tile)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done[static_cast<std::size_t>(tile)] = 1;
        while (m_prefix < static_cast<long long>(m_done.size()) && m_done[static_cast<std::size_t>(m_prefix)])
            ++m_prefix;
        // An aborted render reports nothing more.
        if (!m_context.IsAborted())
            m_context.progress.ColumnsDone(m_tiling.ColumnsDone(m_prefix));
    }

private:
    const EngineContext& m_context;
    std::mutex m_mutex;
    std::vector<char> m_done;
    long long m_prefix = 0;
    const Tiling& m_tiling;
};

} // namespace

namespace {

// Memory refused before the tiles start leaves nothing written; the caller catches it.
FastResult RenderFastUnguarded(const FastRasterJob& job)
{
    const std::optional<Program> compiled = CompileProgram(job.node, CompileMode::Raster, job.context.evaluator);
    if (!compiled)
        return FastResult::NotCompiled;
    const Program& program = *compiled;

    const Grid grid(CappedSide(job.target.Width()), CappedSide(job.target.Height()), job.antialias);
    const PixelEvaluator& evaluator = job.context.evaluator;
    const std::vector<TableData> tables = BuildTables(program, grid, evaluator);

    const Tiling tiling(grid);
    const long long tiles = tiling.count;
    ProgressTracker progress(job.context, tiling);
    std::atomic<long long> next{0};
    std::atomic<bool> outOfMemory{false};

    auto worker = [&] {
        try {
            ProgramRunner runner(program, evaluator, kTileSamples, &tables);
            TileSamples samples(kTileSamples);
            for (;;) {
                if (job.context.IsAborted() || outOfMemory.load())
                    return;
                const long long tile = next.fetch_add(1);
                if (tile >= tiles)
                    return;
                const TileRect rect = tiling.Tile(tile);
                const SampleSet set = samples.Fill(grid, job.input, rect, program);
                const double* result[3];
                runner.Run(0, set, result);
                StorePixels(job.target, grid, rect, result);
                progress.TileDone(tile);
            }
        } catch (const std::bad_alloc&) {
            outOfMemory.store(true);
        }
    };

    const int wanted = static_cast<int>(std::max<long long>(1, std::min<long long>(job.threads, tiles / 2)));
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<std::size_t>(wanted));
    for (int t = 1; t < wanted; ++t) {
        try {
            helpers.emplace_back(worker);
        } catch (const std::exception&) {
            break;   // fewer threads: the work is shared among those that started
        }
    }
    worker();
    for (std::thread& t : helpers)
        t.join();

    if (job.context.IsAborted()) {
        // The pixel loop looks at the flag only after a pixel: an abort seen before any
        // tile still leaves the first pixel written.
        std::uint32_t pixel = 0;
        if (next.load() == 0 && EvaluatePixel(job.context.evaluator, job.node, 0, 0, grid.w, grid.h, job.antialias, job.input, pixel))
            job.target.Pixel(0, 0) = pixel;
        return FastResult::Aborted;
    }
    if (outOfMemory.load())
        return FastResult::NotCompiled;
    return FastResult::Finished;
}

} // namespace

FastResult RenderFast(const FastRasterJob& job)
{
    try {
        return RenderFastUnguarded(job);
    } catch (const std::bad_alloc&) {
        return FastResult::NotCompiled;
    }
}

bool ComputeChannelsFast(const PixelEvaluator& evaluator, const ExprNode* node, int w, int h, bool antialias,
                         const InputSampler& input, std::vector<double> channels[3])
{
    const std::optional<Program> program = CompileProgram(node, CompileMode::Raster, evaluator);
    if (!program)
        return false;
    const Grid grid(w, h, antialias);
    const std::vector<TableData> tables = BuildTables(*program, grid, evaluator);
    ProgramRunner runner(*program, evaluator, kTileSamples, &tables);
    TileSamples samples(kTileSamples);
    const Tiling tiling(grid);
    for (int c = 0; c < 3; ++c)
        channels[c].assign(static_cast<std::size_t>(w) * h * grid.samples, 0.0);
    for (long long t = 0; t < tiling.count; ++t) {
        const TileRect rect = tiling.Tile(t);
        const SampleSet set = samples.Fill(grid, input, rect, *program);
        const double* result[3];
        runner.Run(0, set, result);
        int s = 0;
        for (int j = rect.j0; j < rect.j1; ++j)
            for (int i = rect.i0; i < rect.i1; ++i)
                for (int k = 0; k < grid.samples; ++k, ++s) {
                    const std::size_t at = (static_cast<std::size_t>(i) * h + j) * grid.samples + k;
                    for (int c = 0; c < 3; ++c)
                        channels[c][at] = result[c][s];
                }
    }
    return true;
}

namespace {

// Converts each node's output on the current tile into that node's picture.
class ThumbnailEmitter final : public EmitTarget {
public:
    ThumbnailEmitter(std::vector<Raster>& images, std::size_t first, const Grid& grid)
        : m_images(images), m_first(first), m_grid(grid)
    {
    }
    void SetTile(const TileRect& tile) { m_tile = tile; }
    void Emit(int image, const double* const ch[3], int) override
    {
        StorePixels(m_images[m_first + static_cast<std::size_t>(image)], m_grid, m_tile, ch);
    }

private:
    std::vector<Raster>& m_images;
    std::size_t m_first;
    const Grid& m_grid;
    TileRect m_tile{0, 0, 0, 0};
};

// The picture of a node that reads only x (or only y): one pixel value per column (or row).
void SpreadTableImage(Raster& image, const Grid& grid, const TableEmitCollector::Values& values)
{
    auto pixelAt = [&](int index) {
        std::int32_t v[3];
        for (int c = 0; c < 3; ++c) {
            const std::vector<double>& t = values.ch[c];
            if (grid.samples == 1) {
                v[c] = ChannelToInt(t[index]);
            } else if (values.axisY) {
                v[c] = AverageOfFour(ChannelToInt(t[index * 2 + kAntialiasYSel[0]]), ChannelToInt(t[index * 2 + kAntialiasYSel[1]]),
                                     ChannelToInt(t[index * 2 + kAntialiasYSel[2]]), ChannelToInt(t[index * 2 + kAntialiasYSel[3]]));
            } else {
                v[c] = AverageOfFour(ChannelToInt(t[index * 3 + kAntialiasXSel[0]]), ChannelToInt(t[index * 3 + kAntialiasXSel[1]]),
                                     ChannelToInt(t[index * 3 + kAntialiasXSel[2]]), ChannelToInt(t[index * 3 + kAntialiasXSel[3]]));
            }
        }
        return PackChannels(v[0], v[1], v[2]);
    };
    if (values.axisY) {
        for (int j = 0; j < grid.h; ++j)
            FillPixels(image.Row(j), grid.w, pixelAt(j));
    } else {
        // The first row, then the same row below it.
        for (int i = 0; i < grid.w; ++i)
            image.Pixel(i, 0) = pixelAt(i);
        for (int j = 1; j < grid.h; ++j)
            std::copy(image.Row(0), image.Row(0) + grid.w, image.Row(j));
    }
}

// The pictures of repeated occurrences are copies of the occurrence that was computed. An
// alias may point into a range that holds aliases itself; following the chain always ends
// at a computed picture.
void CopyAliasedImages(const Program& program, std::vector<Raster>& images, std::size_t first)
{
    if (program.imageAliases.empty())
        return;
    std::vector<int> source(static_cast<std::size_t>(program.nodeCount), -1);
    for (const ImageAlias& alias : program.imageAliases)
        for (int k = 0; k < alias.count; ++k)
            source[static_cast<std::size_t>(alias.image + k)] = alias.source + k;
    for (std::size_t image = 0; image < source.size(); ++image) {
        int from = source[image];
        if (from < 0)
            continue;
        while (source[static_cast<std::size_t>(from)] >= 0)
            from = source[static_cast<std::size_t>(from)];
        images[first + image] = images[first + static_cast<std::size_t>(from)];
    }
}

void CollectPreOrder(const ExprNode* node, std::vector<const ExprNode*>& nodes)
{
    std::vector<const ExprNode*> pending{node};
    while (!pending.empty()) {
        const ExprNode* current = pending.back();
        pending.pop_back();
        nodes.push_back(current);
        for (int i = KindArity[current->kind] - 1; i >= 0; --i)
            pending.push_back(current->child[i]);
    }
}

} // namespace

namespace {

bool ThumbnailsInOnePass(const FastThumbnailJob& job)
{
    std::optional<Program> compiled;
    try {
        compiled = CompileProgram(job.node, CompileMode::Thumbnails, job.context.evaluator);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!compiled)
        return false;
    const Program& program = *compiled;
    const Grid grid(CappedSide(job.target.Width()), CappedSide(job.target.Height()), job.antialias);
    const PixelEvaluator& evaluator = job.context.evaluator;

    // Every picture starts as the target raster: the columns and rows past 4096 keep it.
    // A raster within 4096 has every pixel of every picture written: they start uncleared.
    const std::size_t first = job.images.size();
    const bool blankStart = grid.w == job.target.Width() && grid.h == job.target.Height();
    if (blankStart) {
        job.images.reserve(first + static_cast<std::size_t>(program.nodeCount));
        for (int k = 0; k < program.nodeCount; ++k)
            if (!job.images.emplace_back().CreateForOverwrite(grid.w, grid.h))
                throw std::bad_alloc();   // as a copy of the target would have thrown
    } else {
        job.images.resize(first + static_cast<std::size_t>(program.nodeCount), job.target);
    }

    for (const ConstImage& c : program.constImages) {
        const std::int32_t n[3] = {ChannelToInt(c.colour[0]), ChannelToInt(c.colour[1]), ChannelToInt(c.colour[2])};
        std::int32_t v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = grid.samples == 4 ? AverageOfFour(n[k], n[k], n[k], n[k]) : n[k];
        Raster& image = job.images[first + static_cast<std::size_t>(c.image)];
        const std::uint32_t pixel = PackChannels(v[0], v[1], v[2]);
        for (int j = 0; j < grid.h; ++j)
            FillPixels(image.Row(j), grid.w, pixel);
    }

    TableEmitCollector collector;
    const std::vector<TableData> tables = BuildTables(program, grid, evaluator, &collector);
    for (const auto& [image, values] : collector.Collected())
        SpreadTableImage(job.images[first + static_cast<std::size_t>(image)], grid, values);

    const Tiling tiling(grid, Tiling::WholeRows(grid));
    ProgramRunner runner(program, evaluator, kTileSamples, &tables);
    TileSamples samples(kTileSamples);
    ThumbnailEmitter emitter(job.images, first, grid);
    bool aborted = false;
    long long tilesRun = 0;
    for (; tilesRun < tiling.count; ++tilesRun) {
        if (job.context.IsAborted()) {
            aborted = true;
            break;
        }
        const TileRect rect = tiling.Tile(tilesRun);
        const SampleSet set = samples.Fill(grid, job.input, rect, program);
        emitter.SetTile(rect);
        const double* result[3];
        runner.Run(0, set, result, &emitter);
    }
    aborted = aborted || job.context.IsAborted();

    if (aborted) {
        // As the walk node by node would have left them: the first picture as far as it
        // got, and each later node only its first pixel, over the picture before it.
        std::vector<const ExprNode*> nodes;
        CollectPreOrder(job.node, nodes);
        if (blankStart) {
            // The first picture is the target with the tiles that were finished.
            Raster drawn = job.target;
            for (long long t = 0; t < tilesRun; ++t) {
                const TileRect rect = tiling.Tile(t);
                for (int j = rect.j0; j < rect.j1; ++j)
                    std::copy(job.images[first].Row(j) + rect.i0, job.images[first].Row(j) + rect.i1, drawn.Row(j) + rect.i0);
            }
            job.images[first] = std::move(drawn);
        }
        std::uint32_t firstPixel = 0;
        if (tilesRun == 0 &&
            EvaluatePixel(job.context.evaluator, nodes[0], 0, 0, grid.w, grid.h, job.antialias, job.input, firstPixel))
            job.images[first].Pixel(0, 0) = firstPixel;
        for (std::size_t k = 1; k < nodes.size(); ++k) {
            Raster& image = job.images[first + k];
            image = job.images[first + k - 1];
            std::uint32_t pixel = 0;
            if (EvaluatePixel(job.context.evaluator, nodes[k], 0, 0, grid.w, grid.h, job.antialias, job.input, pixel))
                image.Pixel(0, 0) = pixel;
        }
    } else {
        CopyAliasedImages(program, job.images, first);
        // Each node's progress, as the walk node by node would report it.
        for (int k = 0; k < program.nodeCount && !job.context.IsAborted(); ++k) {
            job.context.progress.Restart();
            job.context.progress.ColumnsDone(grid.w);
        }
    }
    job.target = job.images.back();
    return true;
}

} // namespace

bool RenderThumbnailsFast(const FastThumbnailJob& job)
{
    const std::size_t first = job.images.size();
    try {
        return ThumbnailsInOnePass(job);
    } catch (const std::bad_alloc&) {
        // Nothing of this pass stays (the target is written only at its end): the walk
        // node by node starts from where it began.
        job.images.resize(first);
        return false;
    }
}
