// The fast engine against the reference evaluation, side by side in one run.
//
// Sixteen trees from the generator (fixed seeds, default settings) are rendered at
// 512 x 512 with one sample per pixel by both engines, interleaved, in five rounds (each
// round every tree with every engine), so that a slow spell of a shared machine falls on
// all of them alike; the summary gives the ratios of the median times and their spread:
// the lowest and highest ratio of the totals of one round. Before timing, every
// channel value of both engines is compared bit for bit. Trees of unusual shape (long
// chains, thousands of "if" nodes, repeated subtrees) follow, with the working memory
// of one fast-engine thread.
#include "calcjob.h"
#include "compiler.h"
#include "fastengine.h"
#include "inputsampler.h"
#include "messagesink.h"
#include "programrunner.h"
#include "random15.h"
#include "recordingpicture.h"
#include "samplegrid.h"
#include "expression.h"
#include "textarchive.h"
#include "unusualtrees.h"
#include "widevectors.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kTrees = 16;
constexpr int kSide = 512;
constexpr int kThumbSide = 96;
constexpr int kShapeSide = 128;   // the unusual shapes have thousands of nodes
constexpr int kRounds = 5;

struct Trees {
    GenerationSettings settings;
    std::vector<std::unique_ptr<Expression>> expressions;

    Trees()
    {
        for (int t = 0; t < kTrees; ++t) {
            Random15 random(1000 + t);
            auto e = std::make_unique<Expression>(ExprContext{nullptr, nullptr, &settings, &random});
            e->ResetPool();
            e->Generate();
            e->SetContext({});
            expressions.push_back(std::move(e));
        }
    }
    const ExprNode* Root(int t) const { return expressions[t]->GetRoot(); }
};

const Trees& AllTrees()
{
    static const Trees trees;
    return trees;
}

// The unusual shapes, read from their text.
struct Shapes {
    SilentMessageSink messages;
    RecordingPictureLink picture;
    std::vector<unusualtrees::Shape> shapes = unusualtrees::LargeShapes();
    std::vector<std::unique_ptr<Expression>> expressions;

    Shapes()
    {
        for (const unusualtrees::Shape& shape : shapes) {
            auto e = std::make_unique<Expression>(ExprContext{&messages, &picture, nullptr, nullptr});
            TextArchiveReader reader(shape.text, "/bench/shape.tesu");
            if (!e->Read(reader, e->ResetPool()))
                std::printf("shape %s does not load\n", shape.name);
            expressions.push_back(std::move(e));
        }
    }
    const ExprNode* Root(int s) const { return expressions[s]->GetRoot(); }
};

const Shapes& AllShapes()
{
    static const Shapes shapes;
    return shapes;
}

void RenderShape(benchmark::State& state, CalcEngine engine)
{
    const ExprNode* root = AllShapes().Root(static_cast<int>(state.range(0)));
    Raster target(kShapeSide, kShapeSide);
    CalcJob job;
    job.m_target = &target;
    job.m_engine = engine;
    job.m_threads = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(job.CalcRaster(root));
}

// The working memory of one fast-engine thread for a raster of the tree.
std::size_t RunnerBytes(const ExprNode* root)
{
    const PixelEvaluator evaluator;
    const std::optional<Program> program = CompileProgram(root, CompileMode::Raster, evaluator);
    return program ? ProgramRunner(*program, evaluator, kFastTileSamples).BufferBytes() : 0;
}

int NodeCount(const ExprNode* node)
{
    int n = 1;
    for (int i = 0; i < KindArity[node->kind]; ++i)
        n += NodeCount(node->child[i]);
    return n;
}

void Render(benchmark::State& state, CalcEngine engine, int threads)
{
    const ExprNode* root = AllTrees().Root(static_cast<int>(state.range(0)));
    Raster target(kSide, kSide);
    CalcJob job;
    job.m_target = &target;
    job.m_engine = engine;
    job.m_threads = threads;
    for (auto _ : state)
        benchmark::DoNotOptimize(job.CalcRaster(root));
}

// The fast engine on one thread with the 128-bit loops that every x86-64 processor has.
void RenderNarrow(benchmark::State& state)
{
    AllowWideVectors(false);
    Render(state, CalcEngine::Fast, 1);
    AllowWideVectors(true);
}

void Thumbnails(benchmark::State& state, bool allNodes)
{
    const ExprNode* root = AllTrees().Root(static_cast<int>(state.range(0)));
    Raster target(kThumbSide, kThumbSide);
    CalcJob job;
    job.m_target = &target;
    job.m_threads = 1;
    for (auto _ : state) {
        if (allNodes) {
            std::vector<Raster> images;
            job.m_imageList = &images;
            job.CalcThumbnails(root);
            benchmark::DoNotOptimize(images.data());
        } else {
            job.m_imageList = nullptr;
            benchmark::DoNotOptimize(job.CalcRaster(root));
        }
    }
}

// Every channel double of both engines, bit for bit; the number of samples that differ.
long long CompareChannels(const ExprNode* root, bool antialias)
{
    PixelEvaluator evaluator;
    const InputSampler input(nullptr, kSide, kSide);
    std::vector<double> fast[3];
    if (!ComputeChannelsFast(evaluator, root, kSide, kSide, antialias, input, fast))
        return -1;
    const int samples = antialias ? 4 : 1;
    long long differing = 0;
    std::size_t s = 0;
    for (int i = 0; i < kSide; ++i)
        for (int j = 0; j < kSide; ++j)
            for (int k = 0; k < samples; ++k, ++s) {
                using namespace samplegrid;
                const double x = Coordinate(i, antialias ? kAntialiasDx[k] : kSingleDx, kSide);
                const double y = Coordinate(j, antialias ? kAntialiasDy[k] : kSingleDy, kSide);
                double v[3] = {-1, -1, -1};
                evaluator.Evaluate(root, x, y, v[0], v[1], v[2]);
                for (int c = 0; c < 3; ++c)
                    if (std::memcmp(&v[c], &fast[c][s], sizeof(double)) != 0) {
                        ++differing;
                        break;
                    }
            }
    return differing;
}

// Keeps every time of every benchmark, round by round: the real time, and the CPU time of the
// benchmark's thread. On cores shared with other work the CPU time of one thread is the steadier
// measure of single-thread work; scaling over threads can only be seen in real time.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> real;
    std::map<std::string, std::vector<double>> cpu;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            // The family and the tree, without the minimum time the name also carries.
            const std::string name = run.run_name.function_name + "/" + run.run_name.args;
            real[name].push_back(run.GetAdjustedRealTime());
            cpu[name].push_back(run.GetAdjustedCPUTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double At(const std::map<std::string, double>& values, const std::string& name)
{
    const auto found = values.find(name);
    return found == values.end() ? 0 : found->second;
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The medians of every benchmark.
std::map<std::string, double> Medians(const std::map<std::string, std::vector<double>>& times)
{
    std::map<std::string, double> medians;
    for (const auto& [name, values] : times)
        medians[name] = Median(values);
    return medians;
}

// The lowest and highest over the rounds of (sum of `over` of the trees) / (sum of `under`), the
// trees that have both in every round.
std::pair<double, double> RoundSpread(const std::map<std::string, std::vector<double>>& times, const char* over,
                                      const char* under, int trees)
{
    double lowest = 0, highest = 0;
    for (int r = 0; r < kRounds; ++r) {
        double a = 0, b = 0;
        for (int t = 0; t < trees; ++t) {
            const auto x = times.find(std::string(over) + "/" + std::to_string(t));
            const auto y = times.find(std::string(under) + "/" + std::to_string(t));
            if (x == times.end() || y == times.end() || x->second.size() <= static_cast<std::size_t>(r) ||
                y->second.size() <= static_cast<std::size_t>(r))
                continue;
            a += x->second[static_cast<std::size_t>(r)];
            b += y->second[static_cast<std::size_t>(r)];
        }
        if (b <= 0)
            continue;
        const double ratio = a / b;
        lowest = lowest == 0 ? ratio : std::min(lowest, ratio);
        highest = std::max(highest, ratio);
    }
    return {lowest, highest};
}

std::string Name(const char* family, int tree)
{
    return std::string(family) + "/" + std::to_string(tree);
}

} // namespace

// With --fast-only: one thread of the fast engine renders every tree the same number of times and
// nothing else, for a profiler to split its time between the engine and the maths library
// (scripts/bench.sh) as the total of the trees' times weighs them.
bool TakeFastOnly(int& argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--fast-only") == 0) {
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            return true;
        }
    return false;
}

int RunFastOnly(int argc, char** argv)
{
    for (int round = 0; round < kRounds; ++round)
        for (int t = 0; t < kTrees; ++t)
            benchmark::RegisterBenchmark("fast_1thread", Render, CalcEngine::Fast, 1)->Arg(t)->Iterations(4);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

int main(int argc, char** argv)
{
    if (TakeFastOnly(argc, argv))
        return RunFastOnly(argc, argv);
    std::printf("Checking every channel value of both engines (%d trees, %dx%d, with and without antialiasing)...\n",
                kTrees, kSide, kSide);
    long long mismatches = 0;
    for (int t = 0; t < kTrees; ++t)
        for (bool aa : {false, true}) {
            const long long d = CompareChannels(AllTrees().Root(t), aa);
            if (d != 0) {
                std::printf("  tree %d%s: %lld samples differ\n", t, aa ? " (antialiased)" : "", d);
                mismatches += d < 0 ? 1 : d;
            }
        }
    std::printf("%s\n\n", mismatches == 0 ? "All channel values are equal." : "CHANNEL VALUES DIFFER");

    // Interleaved per tree: reference, fast on one thread, fast on every core; then thumbnails;
    // every tree in each round.
    for (int round = 0; round < kRounds; ++round)
        for (int t = 0; t < kTrees; ++t) {
            benchmark::RegisterBenchmark("reference", Render, CalcEngine::Reference, 1)->Arg(t)->MinTime(0.1);
            benchmark::RegisterBenchmark("fast_1thread", Render, CalcEngine::Fast, 1)->Arg(t)->MinTime(0.1);
            if (ProcessorHasWideVectors())
                benchmark::RegisterBenchmark("fast_1thread_128bit", RenderNarrow)->Arg(t)->MinTime(0.1);
            benchmark::RegisterBenchmark("fast_allcores", Render, CalcEngine::Fast, 0)->Arg(t)->MinTime(0.1);
            benchmark::RegisterBenchmark("thumbs_allnodes", Thumbnails, true)->Arg(t)->MinTime(0.1);
            benchmark::RegisterBenchmark("thumbs_rootonly", Thumbnails, false)->Arg(t)->MinTime(0.1);
        }
    const int shapeCount = static_cast<int>(AllShapes().shapes.size());
    for (int s = 0; s < shapeCount; ++s) {
        benchmark::RegisterBenchmark("shape_reference", RenderShape, CalcEngine::Reference)->Arg(s);
        benchmark::RegisterBenchmark("shape_fast", RenderShape, CalcEngine::Fast)->Arg(s);
    }
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const std::map<std::string, double> m = Medians(reporter.real);
    double refTotal = 0, fastTotal = 0, allTotal = 0, thumbAll = 0, thumbRoot = 0, worst = 1e9;
    std::printf("\n%-6s %6s %12s %12s %9s %12s %9s %9s\n", "tree", "nodes", "reference", "fast 1 thr", "ratio",
                "fast all", "scaling", "thumbs");
    for (int t = 0; t < kTrees; ++t) {
        const double ref = At(m, Name("reference", t)), fast = At(m, Name("fast_1thread", t));
        const double all = At(m, Name("fast_allcores", t));
        const double ta = At(m, Name("thumbs_allnodes", t)), tr = At(m, Name("thumbs_rootonly", t));
        thumbAll += ta;
        thumbRoot += tr;
        if (ref == 0 || fast == 0 || all == 0) {
            if (tr > 0)
                std::printf("%-6d %6d %51s %8.2fx\n", t, NodeCount(AllTrees().Root(t)), "", ta / tr);
            continue;
        }
        refTotal += ref;
        fastTotal += fast;
        allTotal += all;
        worst = std::min(worst, ref / fast);
        std::printf("%-6d %6d %10.2fms %10.2fms %8.2fx %10.2fms %8.2fx %8.2fx\n", t, NodeCount(AllTrees().Root(t)),
                    ref / 1e6, fast / 1e6, ref / fast, all / 1e6, fast / all, ta / tr);
    }
    const auto spread = [&](const char* over, const char* under) {
        const auto [low, high] = RoundSpread(reporter.real, over, under, kTrees);
        char text[64];
        std::snprintf(text, sizeof text, "(rounds %.2f to %.2f)", low, high);
        return std::string(text);
    };
    if (fastTotal > 0) {
        std::printf("\nmedians of %d rounds; in brackets the lowest and highest ratio of the totals of one round\n",
                    kRounds);
        std::printf("single thread: reference / fast = %.2f in total %s, %.2f on the worst tree\n",
                    refTotal / fastTotal, spread("reference", "fast_1thread").c_str(), worst);
        std::printf("all cores (%u): fast on one thread / fast on all cores = %.2f %s\n",
                    std::thread::hardware_concurrency(), fastTotal / allTotal,
                    spread("fast_1thread", "fast_allcores").c_str());
    }
    if (thumbRoot > 0)
        std::printf("thumbnails of every node in one pass / one render of the tree (%dx%d) = %.2f %s\n", kThumbSide,
                    kThumbSide, thumbAll / thumbRoot, spread("thumbs_allnodes", "thumbs_rootonly").c_str());
    double narrowTotal = 0, wideTotal = 0;
    for (int t = 0; t < kTrees; ++t) {
        const double narrow = At(m, Name("fast_1thread_128bit", t)), wide = At(m, Name("fast_1thread", t));
        if (narrow > 0 && wide > 0) {
            narrowTotal += narrow;
            wideTotal += wide;
        }
    }
    if (wideTotal > 0)
        std::printf("single thread: 128-bit loops / 256-bit loops = %.2f in total %s\n", narrowTotal / wideTotal,
                    spread("fast_1thread_128bit", "fast_1thread").c_str());

    const std::map<std::string, double> cpu = Medians(reporter.cpu);
    double refCpu = 0, fastCpu = 0, thumbAllCpu = 0, thumbRootCpu = 0, worstCpu = 1e9;
    int worstTree = -1;
    for (int t = 0; t < kTrees; ++t) {
        const double ref = At(cpu, Name("reference", t)), fast = At(cpu, Name("fast_1thread", t));
        thumbAllCpu += At(cpu, Name("thumbs_allnodes", t));
        thumbRootCpu += At(cpu, Name("thumbs_rootonly", t));
        if (ref == 0 || fast == 0)
            continue;
        refCpu += ref;
        fastCpu += fast;
        if (ref / fast < worstCpu) {
            worstCpu = ref / fast;
            worstTree = t;
        }
    }
    if (fastCpu > 0) {
        const auto [low, high] = RoundSpread(reporter.cpu, "reference", "fast_1thread", kTrees);
        std::printf("single thread by CPU time of the rendering thread: reference / fast = %.2f in total (rounds %.2f "
                    "to %.2f), %.2f on the worst tree (%d)\n",
                    refCpu / fastCpu, low, high, worstCpu, worstTree);
    }
    if (thumbRootCpu > 0) {
        const auto [low, high] = RoundSpread(reporter.cpu, "thumbs_allnodes", "thumbs_rootonly", kTrees);
        std::printf("thumbnails by CPU time: every node in one pass / one render = %.2f (rounds %.2f to %.2f)\n",
                    thumbAllCpu / thumbRootCpu, low, high);
    }

    std::printf("\n%-22s %7s %12s %12s %9s %14s   (%dx%d)\n", "unusual shape", "nodes", "reference", "fast 1 thr", "ratio",
                "thread memory", kShapeSide, kShapeSide);
    for (int s = 0; s < shapeCount; ++s) {
        const double ref = At(m, Name("shape_reference", s)), fast = At(m, Name("shape_fast", s));
        if (ref == 0 || fast == 0)
            continue;
        const ExprNode* root = AllShapes().Root(s);
        std::printf("%-22s %7d %10.2fms %10.2fms %8.2fx %12.2fMB\n", AllShapes().shapes[s].name, NodeCount(root),
                    ref / 1e6, fast / 1e6, ref / fast, RunnerBytes(root) / 1048576.0);
    }
    return mismatches == 0 ? 0 : 1;
}
