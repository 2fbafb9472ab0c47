// Analysis of a tree (what each subtree reads, which outputs are grey) and code generation.
#include "compiler.h"

#include "pixelevaluator.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

namespace {

enum Deps : unsigned { kReadsX = 1, kReadsY = 2, kReadsPic = 4 };

struct NodeInfo {
    unsigned deps = 0;
    unsigned channelDeps[3] = {0, 0, 0};   // what each channel of the colour reads
    int size = 1;   // nodes in the subtree, itself included
    int id = -1;    // equal for subtrees that compute the same thing
    int need = 1;   // slots its computation holds at most (see SlotsNeeded)
};

// What makes two subtrees compute the same: the kind, the parameters it reads (as bits) and
// the identities of its children.
using SubtreeKey = std::array<std::uint64_t, 7>;

std::uint64_t ParamBits(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

SubtreeKey KeyOf(const ExprNode* node, const int childIds[3])
{
    SubtreeKey key{static_cast<std::uint64_t>(node->kind), 0, 0, 0, ~0ull, ~0ull, ~0ull};
    switch (node->kind) {
    case K_BW:
        key[1] = ParamBits(node->param[0]);
        break;
    case K_RGB:
    case K_SPIRC:
        key[1] = ParamBits(node->param[0]);
        key[2] = ParamBits(node->param[1]);
        key[3] = ParamBits(node->param[2]);
        break;
    case K_R2C:
        key[1] = ParamBits(node->param[0]);
        key[2] = ParamBits(node->param[1]);
        break;
    case K_SPIR:
        key[3] = ParamBits(node->param[2]);
        break;
    default:
        break;
    }
    for (int i = 0; i < KindArity[node->kind]; ++i)
        key[4 + i] = static_cast<std::uint64_t>(childIds[i]);
    return key;
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool TerminalGrey(const ExprNode* node)
{
    switch (node->kind) {
    case K_RGB:
        return SameBits(node->param[0], node->param[1]) && SameBits(node->param[0], node->param[2]);
    case K_XYM:
    case K_CIR:
    case K_PIC:
        return false;
    default:
        return true;
    }
}

// What each channel of a terminal's colour reads.
void TerminalChannelDeps(const ExprNode* node, unsigned deps, unsigned channel[3])
{
    channel[0] = channel[1] = channel[2] = deps;
    if (node->kind == K_XYM) {
        channel[0] = kReadsX;
        channel[1] = kReadsY;
    } else if (node->kind == K_CIR) {
        channel[0] = kReadsY;
        channel[1] = kReadsX;
        channel[2] = 0;
    }
}

// What each channel of a function's colour reads, from its children's channels.
void FunctionChannelDeps(NodeKind kind, const unsigned child[3][3], unsigned channel[3])
{
    auto all = [&](int i) { return child[i][0] | child[i][1] | child[i][2]; };
    for (int c = 0; c < 3; ++c) {
        switch (kind) {
        case K_MAXG:
        case K_MING:
            channel[c] = all(0) | all(1);
            break;
        case K_CROSS:
            channel[c] = child[0][(c + 1) % 3] | child[0][(c + 2) % 3] | child[1][(c + 1) % 3] | child[1][(c + 2) % 3];
            break;
        case K_RGB3:
            channel[c] = child[c][c];
            break;
        case K_IF:
            channel[c] = all(0) | child[1][c] | child[2][c];
            break;
        default:   // channel by channel
            channel[c] = 0;
            for (int i = 0; i < KindArity[kind]; ++i)
                channel[c] |= child[i][c];
            break;
        }
    }
}

unsigned TerminalDeps(const ExprNode* node)
{
    switch (node->kind) {
    case K_BW:
    case K_RGB:
        return 0;
    case K_X:
        return kReadsX;
    case K_Y:
        return kReadsY;
    case K_PIC:
        return kReadsPic;
    case K_SPIR:
    case K_SPIRC:
        // A spiral of no turns is 0 at every point, whatever the point.
        return node->param[2] == 0 ? 0 : kReadsX | kReadsY;
    default:
        return kReadsX | kReadsY;
    }
}

// The nodes around the same centre share the angle atan2(y, x) and the logarithm of the
// squared distance ln(x^2 + y^2): "PHI" and "SPIR" around the origin, "SPIRC" around (p1, p2).
struct PolarKey {
    bool centred;
    std::uint64_t p1, p2;
    bool logarithm;   // ln(x^2 + y^2) rather than the angle
    auto operator<=>(const PolarKey&) const = default;
};

bool HasPolarValues(const ExprNode* node)
{
    return node->kind == K_PHI || ((node->kind == K_SPIR || node->kind == K_SPIRC) && node->param[2] != 0);
}

PolarKey PolarOf(const ExprNode* node, bool logarithm)
{
    if (node->kind == K_SPIRC)
        return {true, ParamBits(node->param[0]), ParamBits(node->param[1]), logarithm};
    return {false, 0, 0, logarithm};
}

Op TerminalOp(NodeKind kind)
{
    switch (kind) {
    case K_X: return Op::X;
    case K_Y: return Op::Y;
    case K_R: return Op::R;
    case K_R2: return Op::R2;
    case K_R2C: return Op::R2C;
    case K_XYM: return Op::Xym;
    case K_CIR: return Op::Cir;
    case K_PIC: return Op::Pic;
    default: return Op::Const;
    }
}

Op FunctionOp(NodeKind kind)
{
    static constexpr Op ops[] = {
        Op::Const /* id: never emitted */, Op::Sin, Op::Cos, Op::Exp, Op::Ln, Op::Neg, Op::Curt, Op::Cub,
        Op::Plus, Op::Minus, Op::Times, Op::Div1, Op::Fmod, Op::Min, Op::Maxg, Op::Ming, Op::Max, Op::Cross,
        Op::Rgb3, Op::IfBranch, Op::If3,
    };
    return ops[kind - K_ID];
}

class Compiler {
public:
    Compiler(CompileMode mode, const PixelEvaluator& evaluator) : m_mode(mode), m_evaluator(evaluator) {}

    std::optional<Program> Compile(const ExprNode* root)
    {
        if (!Analyse(root, 0))
            return std::nullopt;
        FindDemands(m_info[0].id);
        if (m_mode == CompileMode::Raster) {
            BranchPath path;
            FindPolarHomes(root, 0, path, 0);
        }
        m_program.nodeCount = static_cast<int>(m_info.size());
        m_program.readsPicture = (m_info[0].deps & kReadsPic) != 0;
        m_program.blocks.emplace_back();
        const Value v = Emit(root, 0, 0, true, 0);
        Finish(0, v);
        return std::move(m_program);
    }

private:
    // Where a block runs: the "if" nodes (by pre-order number) and their branches (1 or 2)
    // taken from the picture's block down to it.
    using BranchPath = std::vector<std::pair<int, int>>;
    struct BlockPlace {
        int parent = -1;            // the block whose "if" runs this one
        bool underMain = false;     // block 0 or a branch below it, not a table's block
        BranchPath path;
    };

    struct Value {
        int slot;
        bool grey;
        bool shared = false;   // kept for later uses of the same subtree: never freed in its block
    };

    // Fills the pre-order table of node facts; false for a tree the fast engine must not run.
    bool Analyse(const ExprNode* node, int depth)
    {
        if (!node || node->kind < 0 || node->kind >= kKindCount || depth > kMaxTreeDepth)
            return false;
        const int arity = KindArity[node->kind];
        if (m_mode == CompileMode::Thumbnails && node->childCount != arity)
            return false;
        const std::size_t index = m_info.size();
        m_info.emplace_back();
        m_nodes.push_back(node);
        NodeInfo info;
        int childIds[3] = {-1, -1, -1};
        int needs[3] = {0, 0, 0};
        unsigned childChannels[3][3] = {};
        if (arity == 0) {
            info.deps = TerminalDeps(node);
            TerminalChannelDeps(node, info.deps, info.channelDeps);
            if (HasPolarValues(node)) {
                ++m_polarCount[PolarOf(node, false)];
                if (node->kind != K_PHI)
                    ++m_polarCount[PolarOf(node, true)];
            }
        } else {
            for (int i = 0; i < arity; ++i) {
                const std::size_t childIndex = m_info.size();
                if (!Analyse(node->child[i], depth + 1))
                    return false;
                info.deps |= m_info[childIndex].deps;
                for (int c = 0; c < 3; ++c)
                    childChannels[i][c] = m_info[childIndex].channelDeps[c];
                info.size += m_info[childIndex].size;
                childIds[i] = m_info[childIndex].id;
                needs[i] = m_info[childIndex].need;
            }
            FunctionChannelDeps(node->kind, childChannels, info.channelDeps);
        }
        info.need = HasPolarValues(node) ? (node->kind == K_PHI ? 2 : 3) : SlotsNeeded(node->kind, needs);
        const auto [entry, added] = m_ids.try_emplace(KeyOf(node, childIds), static_cast<int>(m_idCount.size()));
        if (added) {
            m_idCount.push_back(0);
            m_idNode.push_back({node, static_cast<int>(index), {childIds[0], childIds[1], childIds[2]}});
        }
        info.id = entry->second;
        ++m_idCount[info.id];
        m_info[index] = info;
        return true;
    }

    // The channels of each subtree's colour that the picture reads. A subtree occurring
    // several times needs what all its occurrences need: its value may be computed once.
    // A child's identity is always made before its parent's, so going down the identities
    // from the highest finds every parent's demand complete before it is handed on.
    void FindDemands(int rootId)
    {
        m_demand.assign(m_idNode.size(), 0);
        m_demand[static_cast<std::size_t>(rootId)] = kAllChannels;
        for (std::size_t id = m_idNode.size(); id-- > 0;) {
            const IdNode& entry = m_idNode[id];
            unsigned d = m_mode == CompileMode::Thumbnails ? kAllChannels : m_demand[id];
            if (ChannelTables(entry.index))
                d &= ComputedChannels(entry.index);   // the others come from tables
            unsigned childDemand[3] = {0, 0, 0};
            ChildDemands(entry.node->kind, d, childDemand);
            for (int i = 0; i < KindArity[entry.node->kind]; ++i)
                m_demand[static_cast<std::size_t>(entry.child[i])] |= childDemand[i];
        }
    }

    // The block in which each polar value that the picture's blocks use is computed: the
    // deepest block that every use lies in, so that the branches below it take the value from
    // there rather than each computing it again on their part of the samples. The walk follows
    // the blocks that code generation will make; subtrees of one coordinate or none, which
    // never hold polar nodes, and "if" nodes past the branch depth, which the reference
    // evaluation computes, are not entered.
    void FindPolarHomes(const ExprNode* node, int index, BranchPath& path, int branchDepth)
    {
        const NodeInfo& info = m_info[index];
        if (OneAxisOrNone(info.deps))
            return;
        if (HasPolarValues(node)) {
            for (bool logarithm : {false, true}) {
                if (logarithm && node->kind == K_PHI)
                    continue;
                const auto [home, added] = m_polarHome.try_emplace(PolarOf(node, logarithm), path);
                if (!added) {
                    const auto differ = std::mismatch(home->second.begin(), home->second.end(), path.begin(), path.end());
                    home->second.erase(differ.first, home->second.end());
                }
            }
            return;
        }
        int childIndex[3];
        ChildIndices(node, index, childIndex);
        if (node->kind == K_IF) {
            if (branchDepth >= kMaxBranchDepth)
                return;
            FindPolarHomes(node->child[0], childIndex[0], path, branchDepth);
            for (int side : {1, 2}) {
                path.emplace_back(index, side);
                FindPolarHomes(node->child[side], childIndex[side], path, branchDepth + 1);
                path.pop_back();
            }
            return;
        }
        for (int i = 0; i < KindArity[node->kind]; ++i)
            FindPolarHomes(node->child[i], childIndex[i], path, branchDepth);
    }

    static void ChildDemands(NodeKind kind, unsigned d, unsigned child[3])
    {
        const unsigned r = 1, g = 2, b = 4;
        switch (kind) {
        case K_MAXG:
        case K_MING:
            child[0] = child[1] = d ? kAllChannels : 0u;   // the sums read every channel
            break;
        case K_CROSS: {
            const unsigned both = (d & r ? g | b : 0u) | (d & g ? b | r : 0u) | (d & b ? r | g : 0u);
            child[0] = child[1] = both;
            break;
        }
        case K_RGB3:
            child[0] = d & r;
            child[1] = d & g;
            child[2] = d & b;
            break;
        case K_IF:
            child[0] = d ? kAllChannels : 0u;   // the test sums every channel
            child[1] = child[2] = d;
            break;
        default:   // channel by channel
            child[0] = child[1] = child[2] = d;
            break;
        }
    }

    // Table blocks compute every channel: a table serves every occurrence of its subtree.
    unsigned Demand(int index, bool allowTables) const
    {
        if (m_mode == CompileMode::Thumbnails || !allowTables)
            return kAllChannels;
        return m_demand[static_cast<std::size_t>(m_info[index].id)];
    }

    static bool OneAxisOrNone(unsigned deps) { return deps == 0 || deps == kReadsX || deps == kReadsY; }

    // The channels of a node's colour that read both coordinates or the input picture.
    unsigned ComputedChannels(int index) const
    {
        unsigned mask = 0;
        for (int c = 0; c < 3; ++c)
            if (!OneAxisOrNone(m_info[index].channelDeps[c]))
                mask |= 1u << c;
        return mask;
    }

    // A function whose colour mixes channels of one coordinate (or none) with channels of
    // both, as over XYM and CIR: its channels of x alone, of y alone and constant ones come
    // from tables and constants, and only the others are computed. "rgb" only moves its
    // children's channels: a table would save it nothing.
    bool ChannelTables(int index) const
    {
        const NodeInfo& info = m_info[index];
        const ExprNode* node = m_nodes[index];
        return !IsTerminal(node->kind) && node->kind != K_ID && node->kind != K_RGB3 && !OneAxisOrNone(info.deps) &&
               ComputedChannels(index) != kAllChannels;
    }

    // The slots a subtree holds at most while it is computed, when the child that needs the
    // most is computed first: the children computed earlier each keep one slot, and the
    // output is taken while every argument is still held.
    int SlotsNeeded(NodeKind kind, const int childNeeds[3]) const
    {
        const int arity = KindArity[kind];
        if (arity == 0)
            return 1;
        if (kind == K_ID)
            return childNeeds[0];
        if (kind == K_IF && m_mode == CompileMode::Raster)
            return std::max(childNeeds[0], 2);   // the branches run in blocks of their own
        int sorted[3] = {childNeeds[0], arity > 1 ? childNeeds[1] : 0, arity > 2 ? childNeeds[2] : 0};
        // Largest first (unused places hold 0 and stay last).
        if (sorted[0] < sorted[1])
            std::swap(sorted[0], sorted[1]);
        if (sorted[1] < sorted[2])
            std::swap(sorted[1], sorted[2]);
        if (sorted[0] < sorted[1])
            std::swap(sorted[0], sorted[1]);
        int need = arity + 1;
        for (int i = 0; i < arity; ++i)
            need = std::max(need, sorted[i] + i);
        return need;
    }

    // The pre-order numbers of a node's children.
    void ChildIndices(const ExprNode* node, int index, int childIndex[3]) const
    {
        int next = index + 1;
        for (int i = 0; i < KindArity[node->kind]; ++i) {
            childIndex[i] = next;
            next += m_info[next].size;
        }
    }

    int Alloc(int block)
    {
        auto& used = m_used[block];
        for (std::size_t i = 0; i < used.size(); ++i)
            if (!used[i]) {
                used[i] = true;
                return static_cast<int>(i);
            }
        used.push_back(true);
        Block& b = m_program.blocks[block];
        b.slots = static_cast<int>(used.size());
        return static_cast<int>(used.size()) - 1;
    }
    // A slot that no instruction of the block has written yet, for a value put there before
    // the block runs.
    int AllocUnused(int block)
    {
        auto& used = m_used[block];
        used.push_back(true);
        m_program.blocks[block].slots = static_cast<int>(used.size());
        return static_cast<int>(used.size()) - 1;
    }
    void Free(int block, const Value& v)
    {
        if (!v.shared)
            m_used[block][v.slot] = false;
    }

    int NewBlock()
    {
        m_program.blocks.emplace_back();
        m_used.emplace_back();
        m_shared.emplace_back();
        m_polar.emplace_back();
        m_place.emplace_back();
        return static_cast<int>(m_program.blocks.size()) - 1;
    }

    // A block for branch `side` of the "if" at `index`, run by `parent`.
    int NewBranchBlock(int parent, int index, int side)
    {
        const int block = NewBlock();
        BlockPlace place{parent, m_place[parent].underMain, m_place[parent].path};
        place.path.emplace_back(index, side);
        m_place[block] = std::move(place);
        return block;
    }

    void Finish(int block, Value v)
    {
        m_program.blocks[block].result = v.slot;
        m_program.blocks[block].resultGrey = v.grey;
    }

    Instr& Add(int block, Instr instr)
    {
        auto& code = m_program.blocks[block].code;
        code.push_back(instr);
        return code.back();
    }

    Value EmitConst(int block, const double colour[3], unsigned mask)
    {
        Instr in{Op::Const};
        in.mask = mask;
        in.grey = SameBits(colour[0], colour[1]) && SameBits(colour[0], colour[2]);
        std::memcpy(in.p, colour, sizeof in.p);
        in.out = Alloc(block);
        Add(block, in);
        return {in.out, in.grey};
    }

    void EvaluateConstant(const ExprNode* node, double colour[3]) const
    {
        // The subtree reads neither the point nor the input colour: any sample gives its value.
        colour[0] = colour[1] = colour[2] = 0;
        m_evaluator.Evaluate(node, 0, 0, colour[0], colour[1], colour[2]);
    }

    // In thumbnails mode every node of a constant subtree gets its own one-colour picture.
    void RecordConstImages(const ExprNode* node, int index)
    {
        ConstImage image{index, {0, 0, 0}};
        EvaluateConstant(node, image.colour);
        m_program.constImages.push_back(image);
        int childIndex[3];
        ChildIndices(node, index, childIndex);
        for (int i = 0; i < KindArity[node->kind]; ++i)
            RecordConstImages(node->child[i], childIndex[i]);
    }

    // A subtree that occurs more than once is computed once in each block and its slot kept
    // (up to kMaxSharedPerBlock of them); in thumbnails mode the pictures of a repeated
    // occurrence are those of the one computed.
    //
    // Emit and EmitFresh recurse once per level of the tree, up to the reader's depth bound:
    // they keep only a few numbers on the stack and leave the instructions to the helpers
    // below, which are kept out of line so that their locals are not part of every level.
    Value Emit(const ExprNode* node, int index, int block, bool allowTables, int branchDepth)
    {
        const NodeInfo& info = m_info[index];
        if (info.deps == 0 || m_idCount[info.id] < 2)
            return EmitFresh(node, index, block, allowTables, branchDepth);
        if (const Value* kept = FindShared(block, index))
            return *kept;
        const Value v = EmitFresh(node, index, block, allowTables, branchDepth);   // may add blocks
        return KeepShared(block, index, v);
    }

    [[gnu::noinline]] const Value* FindShared(int block, int index)
    {
        const NodeInfo& info = m_info[index];
        const auto it = m_shared[block].find(info.id);
        if (it == m_shared[block].end())
            return nullptr;
        AliasImages(index, it->second.second, info.size);
        return &it->second.first;
    }

    [[gnu::noinline]] Value KeepShared(int block, int index, Value v)
    {
        if (m_shared[block].size() < static_cast<std::size_t>(kMaxSharedPerBlock)) {
            v.shared = true;
            m_shared[block].emplace(m_info[index].id, std::make_pair(v, index));
        }
        return v;
    }

    // Whether the nodes being compiled give pictures: not inside the table of a node's
    // channels, which computes the node at (x, 0) or (0, y) where only some channels are right.
    bool Pictures() const { return m_mode == CompileMode::Thumbnails && !m_channelTableBlock; }

    void AliasImages(int index, int source, int count)
    {
        if (Pictures())
            m_program.imageAliases.push_back({index, source, count});
    }

    static long long TableKey(int id, bool axisY) { return static_cast<long long>(id) * 2 + (axisY ? 1 : 0); }

    // The channels of a node's colour that read exactly `deps`.
    unsigned ChannelsReading(int index, unsigned deps) const
    {
        unsigned mask = 0;
        for (int c = 0; c < 3; ++c)
            if (m_info[index].channelDeps[c] == deps)
                mask |= 1u << c;
        return mask;
    }

    // The table of the subtree at `index` over every distinct x (or y), made at its first
    // use and shared by every occurrence; -1 when kMaxTables are made. The table's block
    // computes the subtree at (x, 0) (or (0, y)): right for the channels that read only x.
    int Table(const ExprNode* node, int index, bool axisY, bool ofChannels = false)
    {
        const int id = m_info[index].id;
        if (const auto it = m_sharedTables.find(TableKey(id, axisY)); it != m_sharedTables.end()) {
            AliasImages(index, it->second.second, m_info[index].size);
            return it->second.first;
        }
        if (m_program.tables.size() >= static_cast<std::size_t>(kMaxTables))
            return -1;
        const int tableBlock = NewBlock();
        const bool outer = m_channelTableBlock;
        m_channelTableBlock = ofChannels;
        const Value v = Emit(node, index, tableBlock, false, 0);
        m_channelTableBlock = outer;
        Finish(tableBlock, v);
        m_program.tables.push_back({tableBlock, axisY, v.grey});
        const int table = static_cast<int>(m_program.tables.size()) - 1;
        m_sharedTables.emplace(TableKey(id, axisY), std::make_pair(table, index));
        return table;
    }

    // The angle or the logarithm of a polar node, kept in the block for the other nodes
    // around the same centre (up to kMaxPolarPerBlock values).
    Value EmitPolar(const ExprNode* node, int block, bool logarithm)
    {
        const PolarKey key = PolarOf(node, logarithm);
        auto& kept = m_polar[block];
        if (const auto it = kept.find(key); it != kept.end())
            return it->second;
        if (CarriedFromParent(block, key)) {
            const Value from = EmitPolar(node, m_place[block].parent, logarithm);
            const Value v{AllocUnused(block), true, true};
            m_program.blocks[block].carries.push_back({from.slot, v.slot});
            kept.emplace(key, v);
            return v;
        }
        Instr in{logarithm ? Op::LogR2 : Op::Atan2};
        in.grey = true;
        in.centred = key.centred;
        std::memcpy(in.p, node->param, sizeof in.p);
        in.out = Alloc(block);
        Add(block, in);
        Value v{in.out, true};
        if (m_polarCount[key] > 1 && kept.size() < static_cast<std::size_t>(kMaxPolarPerBlock)) {
            v.shared = true;
            kept.emplace(key, v);
        }
        return v;
    }

    // Whether a branch block takes a polar value from the block that runs it: the value's
    // block lies above, and every block from here up to it can keep one more value.
    bool CarriedFromParent(int block, const PolarKey& key) const
    {
        const BlockPlace& place = m_place[block];
        const auto home = m_polarHome.find(key);
        if (!place.underMain || place.parent < 0 || home == m_polarHome.end() || place.path.size() <= home->second.size() ||
            !std::equal(home->second.begin(), home->second.end(), place.path.begin()))
            return false;
        for (int b = block;; b = m_place[b].parent) {
            const bool has = m_polar[b].count(key) != 0;
            if (!has && m_polar[b].size() >= static_cast<std::size_t>(kMaxPolarPerBlock))
                return false;
            if (has || m_place[b].path.size() == home->second.size())
                return true;
        }
    }

    Value EmitFresh(const ExprNode* node, int index, int block, bool allowTables, int branchDepth)
    {
        const NodeInfo& info = m_info[index];
        const NodeKind kind = node->kind;
        unsigned mask = Demand(index, allowTables);

        if (info.deps == 0)
            return EmitConstSubtree(node, index, block, mask);

        if (allowTables && !IsTerminal(kind) && (info.deps == kReadsX || info.deps == kReadsY)) {
            const int table = Table(node, index, info.deps == kReadsY);
            if (table >= 0)
                return AddTableRead(block, table, mask);
        }

        // Channels of one coordinate or none from tables and constants, the others computed.
        unsigned tabled = 0;
        int tables[2] = {-1, -1};   // over x, over y
        if (allowTables && ChannelTables(index)) {
            tabled = mask & ~ComputedChannels(index);
            mask &= ComputedChannels(index);
            if (!RoomForTables(index, tabled)) {
                // No room for more tables: the reference evaluation, sample by sample, or
                // every channel computed where every node needs its own picture.
                if (m_mode == CompileMode::Raster)
                    return AddEval(block, node, kAllChannels);
                mask = kAllChannels;
                tabled = 0;
            } else {
                // Made now: the children below may make tables of their own.
                for (bool axisY : {false, true})
                    if ((tabled & ChannelsReading(index, axisY ? kReadsY : kReadsX)) != 0)
                        tables[axisY ? 1 : 0] = Table(node, index, axisY, true);
            }
        }

        Value result{};
        int childIndex[3];
        ChildIndices(node, index, childIndex);
        if (tabled != 0 && mask == 0 && !Pictures()) {
            result = {Alloc(block), false};   // every channel read comes from below
        } else if (HasPolarValues(node)) {
            result = EmitPolarNode(node, block, mask);
        } else if (IsTerminal(kind)) {
            result = EmitTerminal(node, block, mask);
        } else if (kind == K_ID) {
            result = Emit(node->child[0], childIndex[0], block, allowTables, branchDepth);
        } else if (kind == K_IF && m_mode == CompileMode::Raster && branchDepth >= kMaxBranchDepth) {
            result = AddEval(block, node, mask);
        } else if (kind == K_IF && m_mode == CompileMode::Raster) {
            const Value a = Emit(node->child[0], childIndex[0], block, allowTables, branchDepth);
            const int blockB = NewBranchBlock(block, index, 1);
            const Value vb = Emit(node->child[1], childIndex[1], blockB, allowTables, branchDepth + 1);
            Finish(blockB, vb);
            const int blockC = NewBranchBlock(block, index, 2);
            const Value vc = Emit(node->child[2], childIndex[2], blockC, allowTables, branchDepth + 1);
            Finish(blockC, vc);
            result = AddIfBranch(block, node, a, {blockB, blockC}, vb, vc, mask);
        } else {
            const int arity = KindArity[kind];
            // The child that needs the most slots first: the values are the same in any
            // order, and the block holds fewer slots at once.
            int order[3] = {0, 1, 2};
            SortByNeed(order, arity, childIndex);
            Value args[3] = {};
            for (int k = 0; k < arity; ++k) {
                const int i = order[k];
                args[i] = Emit(node->child[i], childIndex[i], block, allowTables, branchDepth);
            }
            result = AddFunction(block, kind, args, mask);
        }

        if (tabled != 0) {
            std::vector<Instr>& code = m_program.blocks[block].code;
            if (!code.empty() && code.back().out == result.slot)
                code.back().tabledAfter = true;
            AddTabledChannels(node, index, block, result, tabled, tables);
        }
        if (Pictures())
            AddEmit(block, result, index);
        return result;
    }

    [[gnu::noinline]] Value EmitConstSubtree(const ExprNode* node, int index, int block, unsigned mask)
    {
        double colour[3];
        EvaluateConstant(node, colour);
        if (Pictures())
            RecordConstImages(node, index);
        return EmitConst(block, colour, mask);
    }

    [[gnu::noinline]] Value AddTableRead(int block, int table, unsigned mask)
    {
        Instr in{m_program.tables[table].axisY ? Op::TableY : Op::TableX};
        in.grey = m_program.tables[table].grey;
        in.table = table;
        in.out = Alloc(block);
        in.mask = mask;
        Add(block, in);
        return {in.out, in.grey};
    }

    [[gnu::noinline]] bool RoomForTables(int index, unsigned tabled) const
    {
        int newTables = 0;
        for (bool axisY : {false, true})
            if ((tabled & ChannelsReading(index, axisY ? kReadsY : kReadsX)) != 0 &&
                m_sharedTables.find(TableKey(m_info[index].id, axisY)) == m_sharedTables.end())
                ++newTables;
        return m_program.tables.size() + static_cast<std::size_t>(newTables) <= static_cast<std::size_t>(kMaxTables);
    }

    [[gnu::noinline]] Value AddEval(int block, const ExprNode* node, unsigned mask)
    {
        Instr in{Op::Eval};
        in.node = node;
        in.out = Alloc(block);
        in.mask = mask;
        Add(block, in);
        return {in.out, false};
    }

    [[gnu::noinline]] Value EmitPolarNode(const ExprNode* node, int block, unsigned mask)
    {
        const NodeKind kind = node->kind;
        const Value theta = EmitPolar(node, block, false);
        Instr in{kind == K_PHI ? Op::AngleFrom : Op::SpiralFrom};
        in.grey = true;
        std::memcpy(in.p, node->param, sizeof in.p);
        in.a = theta.slot;
        Value logarithm{-1, true};
        if (kind != K_PHI) {
            logarithm = EmitPolar(node, block, true);
            in.b = logarithm.slot;
        }
        in.out = Alloc(block);
        in.mask = mask;
        Add(block, in);
        Free(block, theta);
        if (kind != K_PHI)
            Free(block, logarithm);
        return {in.out, true};
    }

    [[gnu::noinline]] Value EmitTerminal(const ExprNode* node, int block, unsigned mask)
    {
        Instr in{TerminalOp(node->kind)};
        in.grey = TerminalGrey(node);
        std::memcpy(in.p, node->param, sizeof in.p);
        in.out = Alloc(block);
        in.mask = mask;
        Add(block, in);
        return {in.out, in.grey};
    }

    struct BranchBlocks {
        int b, c;
    };
    [[gnu::noinline]] Value AddIfBranch(int block, const ExprNode* node, Value a, BranchBlocks branches, Value vb,
                                        Value vc, unsigned mask)
    {
        Instr in{Op::IfBranch};
        in.a = a.slot;
        in.aGrey = a.grey;
        in.blockB = branches.b;
        in.blockC = branches.c;
        in.bGrey = vb.grey;
        in.cGrey = vc.grey;
        in.grey = vb.grey && vc.grey;
        in.node = node;
        in.out = Alloc(block);
        in.mask = mask;
        Add(block, in);
        Free(block, a);
        return {in.out, in.grey};
    }

    [[gnu::noinline]] void SortByNeed(int order[3], int arity, const int childIndex[3]) const
    {
        std::stable_sort(order, order + arity,
                         [&](int l, int r) { return m_info[childIndex[l]].need > m_info[childIndex[r]].need; });
    }

    [[gnu::noinline]] Value AddFunction(int block, NodeKind kind, const Value args[3], unsigned mask)
    {
        const int arity = KindArity[kind];
        Instr in{kind == K_IF ? Op::Select : FunctionOp(kind)};
        if (kind == K_RGB3)
            in.grey = false;
        else if (kind == K_IF)
            in.grey = args[1].grey && args[2].grey;
        else
            in.grey = args[0].grey && (arity < 2 || args[1].grey) && (arity < 3 || args[2].grey);
        in.a = args[0].slot;
        in.aGrey = args[0].grey;
        if (arity > 1) {
            in.b = args[1].slot;
            in.bGrey = args[1].grey;
        }
        if (arity > 2) {
            in.c = args[2].slot;
            in.cGrey = args[2].grey;
        }
        in.out = Alloc(block);
        in.mask = mask;
        Add(block, in);
        for (int i = 0; i < arity; ++i)
            Free(block, args[i]);
        return {in.out, in.grey};
    }

    [[gnu::noinline]] void AddTabledChannels(const ExprNode* node, int index, int block, Value result,
                                             unsigned tabled, const int tables[2])
    {
        for (bool axisY : {false, true}) {
            const unsigned channels = tabled & ChannelsReading(index, axisY ? kReadsY : kReadsX);
            if (channels == 0)
                continue;
            Instr in{axisY ? Op::TableY : Op::TableX};
            in.table = tables[axisY ? 1 : 0];
            in.out = result.slot;
            in.mask = channels;
            Add(block, in);
        }
        if (const unsigned constant = tabled & ChannelsReading(index, 0); constant != 0) {
            Instr in{Op::Const};
            EvaluateConstant(node, in.p);   // those channels read nothing that varies
            in.out = result.slot;
            in.mask = constant;
            Add(block, in);
        }
    }

    [[gnu::noinline]] void AddEmit(int block, Value result, int index)
    {
        Instr emit{Op::Emit};
        emit.a = result.slot;
        emit.aGrey = result.grey;
        emit.image = index;
        Add(block, emit);
    }

    CompileMode m_mode;
    const PixelEvaluator& m_evaluator;
    bool m_channelTableBlock = false;   // compiling the table of a node's channels
    std::vector<NodeInfo> m_info;
    Program m_program;
    std::vector<std::vector<bool>> m_used = std::vector<std::vector<bool>>(1);   // per block
    std::map<SubtreeKey, int> m_ids;
    std::vector<int> m_idCount;                       // occurrences of each identity in the tree
    struct IdNode {
        const ExprNode* node;   // the first occurrence
        int index;              // and its pre-order number
        int child[3];           // the identities of its children
    };
    std::vector<IdNode> m_idNode;
    std::vector<unsigned> m_demand;                   // per identity: the channels read (see FindDemands)
    // Per block: the values of subtrees that occur more than once, by identity, with the
    // pre-order number of the occurrence that computed them.
    std::vector<std::unordered_map<int, std::pair<Value, int>>> m_shared =
        std::vector<std::unordered_map<int, std::pair<Value, int>>>(1);
    std::unordered_map<long long, std::pair<int, int>> m_sharedTables;   // TableKey -> table, occurrence computed
    std::vector<const ExprNode*> m_nodes;             // by pre-order number
    std::map<PolarKey, int> m_polarCount;             // nodes that use each polar value
    std::vector<std::map<PolarKey, Value>> m_polar = std::vector<std::map<PolarKey, Value>>(1);   // per block
    std::map<PolarKey, BranchPath> m_polarHome;       // the block each polar value is computed in
    std::vector<BlockPlace> m_place = std::vector<BlockPlace>{BlockPlace{-1, true, {}}};   // per block
};

} // namespace

std::optional<Program> CompileProgram(const ExprNode* root, CompileMode mode, const PixelEvaluator& evaluator)
{
    Compiler compiler(mode, evaluator);
    return compiler.Compile(root);
}
