// One round of variations: a parent's mutants, each drawn again while it repeats the parent or
// another tile, or its picture is dull, so that every tile of the grid is worth a look.
#pragma once

#include "edittree.h"
#include "raster.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Expression;
struct GenerationSettings;

struct RoundRequest {
    const EditNode* parent = nullptr;
    const GenerationSettings* settings = nullptr;
    std::uint32_t seed = 0;
    double strength = 0.5;                 // 0: mild, 1: wild
    int count = 8;
    const EditNode* graft = nullptr;       // a second parent to take branches from, or none
    const Raster* input = nullptr;         // the picture that "PIC" nodes sample
    std::vector<const EditNode*> kept;     // tiles kept from earlier rounds: not repeated
};

struct Variation {
    std::unique_ptr<EditNode> tree;   // null when nothing could be made
    int redraws = 0;                  // draws thrown away before this one
};

// How often one variation is drawn again before its last draw is taken as it is.
inline constexpr int kMaxRedraws = 12;

// The variations of a round, in order. The same request gives the same variations on every
// machine: every draw comes from one random source seeded with the request's seed. Stops early
// (fewer variations) when `abort` is set. `made`, when given, hears of each variation as soon as
// it is drawn (its number from 0 and the variation, which it may copy).
std::vector<Variation> MakeRound(const RoundRequest& request, const std::atomic<bool>* abort = nullptr,
                                 const std::function<void(int, const Variation&)>& made = {});

// Builds a variation into `target` and settles it to the text its ".tesu" file (at `path`, which
// picture names are relative to; none: as the document holds it) keeps, in `text`.
bool BuildVariation(const EditNode& tree, Expression& target, std::string& text, std::string& error,
                    const std::string& path = std::string());
