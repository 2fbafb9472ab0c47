// Drawing a round of variations.
#include "variationround.h"

#include "expression.h"
#include "flatness.h"
#include "mutation.h"
#include "random15.h"
#include "storedform.h"

#include <algorithm>

namespace {

// The small render of a tree, or a null raster when it cannot be calculated or is too large to
// judge by its picture (see kMaxProbedNodes).
Raster ProbeOf(const EditNode& tree, const Raster* input)
{
    if (BranchSize(tree) > kMaxProbedNodes)
        return Raster();
    Expression built;
    std::string error;
    Raster probe;
    if (!BuildExpression(tree, built, error) || !RenderProbe(built.GetRoot(), input, probe))
        return Raster();
    return probe;
}

} // namespace

std::vector<Variation> MakeRound(const RoundRequest& request, const std::atomic<bool>* abort,
                                 const std::function<void(int, const Variation&)>& made)
{
    std::vector<Variation> round;
    if (!request.parent || !request.settings || request.count <= 0)
        return round;
    Random15 random(request.seed);
    MutationContext context{*request.settings, random, std::clamp(request.strength, 0.0, 1.0), request.graft,
                            LimitsFor(*request.parent)};

    // What a new tile must differ from: the parent, the kept tiles and the tiles drawn so far.
    std::vector<const EditNode*> trees{request.parent};
    std::vector<Raster> probes{ProbeOf(*request.parent, request.input)};
    for (const EditNode* kept : request.kept) {
        if (!kept)
            continue;
        trees.push_back(kept);
        probes.push_back(ProbeOf(*kept, request.input));
    }

    for (int k = 0; k < request.count; ++k) {
        if (abort && abort->load(std::memory_order_relaxed))
            break;
        Variation variation;
        for (int draw = 0; draw <= kMaxRedraws; ++draw) {
            if (abort && abort->load(std::memory_order_relaxed))
                return round;
            std::unique_ptr<EditNode> candidate = Mutate(*request.parent, context);
            if (!candidate)
                continue;
            const bool repeated = std::any_of(trees.begin(), trees.end(),
                                              [&](const EditNode* other) { return SameBranch(*candidate, *other); });
            Raster probe;
            bool worthy = !repeated;
            if (worthy) {
                // A tree too large to judge by its small picture is judged by its expression alone.
                probe = ProbeOf(*candidate, request.input);
                const bool judged = BranchSize(*candidate) <= kMaxProbedNodes;
                worthy = !judged || (!probe.IsNull() && !IsDull(MeasureFlatness(probe)) &&
                                     std::none_of(probes.begin(), probes.end(),
                                                  [&](const Raster& p) { return p == probe; }));
            }
            variation.tree = std::move(candidate);
            variation.redraws = draw;
            if (worthy) {
                probes.push_back(std::move(probe));
                break;
            }
        }
        if (variation.tree) {
            trees.push_back(variation.tree.get());
            if (probes.size() < trees.size())
                probes.push_back(ProbeOf(*variation.tree, request.input));
        }
        if (made)
            made(k, variation);
        round.push_back(std::move(variation));
    }
    return round;
}

bool BuildVariation(const EditNode& tree, Expression& target, std::string& text, std::string& error,
                    const std::string& path)
{
    return BuildExpression(tree, target, error) && SettleToStoredForm(target, path, text, error);
}
