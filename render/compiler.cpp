// Analysis of a tree (what each subtree reads, which outputs are grey) and code generation.
#include "compiler.h"

#include "calcbitmap.h"

#include <cstring>

namespace {

enum Deps : unsigned { kReadsX = 1, kReadsY = 2, kReadsPic = 4 };

struct NodeInfo {
    unsigned deps = 0;
    bool grey = false;
    int size = 1;   // nodes in the subtree, itself included
};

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

unsigned TerminalDeps(NodeKind kind)
{
    switch (kind) {
    case K_BW:
    case K_RGB:
        return 0;
    case K_X:
        return kReadsX;
    case K_Y:
        return kReadsY;
    case K_PIC:
        return kReadsPic;
    default:
        return kReadsX | kReadsY;
    }
}

Op TerminalOp(NodeKind kind)
{
    switch (kind) {
    case K_X: return Op::X;
    case K_Y: return Op::Y;
    case K_R: return Op::R;
    case K_R2: return Op::R2;
    case K_R2C: return Op::R2C;
    case K_PHI: return Op::Phi;
    case K_XYM: return Op::Xym;
    case K_CIR: return Op::Cir;
    case K_SPIR: return Op::Spir;
    case K_SPIRC: return Op::Spirc;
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
    Compiler(CompileMode mode, const CCalcBitmap& evaluator) : m_mode(mode), m_evaluator(evaluator) {}

    std::optional<Program> Compile(const ExprNode* root)
    {
        if (!Analyse(root, 0))
            return std::nullopt;
        m_program.nodeCount = static_cast<int>(m_info.size());
        m_program.blocks.emplace_back();
        m_next = 0;
        const Value v = Emit(root, 0, true);
        Finish(0, v);
        return std::move(m_program);
    }

private:
    struct Value {
        int slot;
        bool grey;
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
        NodeInfo info;
        if (arity == 0) {
            info.deps = TerminalDeps(node->kind);
            info.grey = TerminalGrey(node);
        } else {
            std::size_t childIndex[3] = {};
            for (int i = 0; i < arity; ++i) {
                childIndex[i] = m_info.size();
                if (!Analyse(node->child[i], depth + 1))
                    return false;
            }
            const NodeInfo* child[3] = {};
            for (int i = 0; i < arity; ++i) {
                child[i] = &m_info[childIndex[i]];
                info.deps |= child[i]->deps;
                info.size += child[i]->size;
            }
            switch (node->kind) {
            case K_RGB3:
                info.grey = false;
                break;
            case K_IF:
                info.grey = child[1]->grey && child[2]->grey;
                break;
            default: {
                bool grey = true;
                for (int i = 0; i < arity; ++i)
                    grey = grey && child[i]->grey;
                info.grey = grey;
            }
            }
        }
        m_info[index] = info;
        return true;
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
    void Free(int block, int slot) { m_used[block][slot] = false; }

    int NewBlock()
    {
        m_program.blocks.emplace_back();
        m_used.emplace_back();
        return static_cast<int>(m_program.blocks.size()) - 1;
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

    Value EmitConst(int block, const double colour[3])
    {
        Instr in{Op::Const};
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
    void RecordConstImages(const ExprNode* node)
    {
        const int index = m_next++;
        ConstImage image{index, {0, 0, 0}};
        EvaluateConstant(node, image.colour);
        m_program.constImages.push_back(image);
        for (int i = 0; i < KindArity[node->kind]; ++i)
            RecordConstImages(node->child[i]);
    }

    Value Emit(const ExprNode* node, int block, bool allowTables)
    {
        const int index = m_next;
        const NodeInfo& info = m_info[index];
        const NodeKind kind = node->kind;

        if (info.deps == 0) {
            double colour[3];
            EvaluateConstant(node, colour);
            if (m_mode == CompileMode::Thumbnails)
                RecordConstImages(node);
            else
                m_next += info.size;
            return EmitConst(block, colour);
        }

        if (allowTables && !IsTerminal(kind) &&
            (info.deps == kReadsX || info.deps == kReadsY)) {
            const int tableBlock = NewBlock();
            const Value v = Emit(node, tableBlock, false);
            Finish(tableBlock, v);
            m_program.tables.push_back({tableBlock, info.deps == kReadsY, v.grey});
            Instr in{info.deps == kReadsY ? Op::TableY : Op::TableX};
            in.grey = v.grey;
            in.table = static_cast<int>(m_program.tables.size()) - 1;
            in.out = Alloc(block);
            Add(block, in);
            return {in.out, in.grey};
        }

        ++m_next;
        Value result{};
        if (IsTerminal(kind)) {
            Instr in{TerminalOp(kind)};
            in.grey = TerminalGrey(node);
            std::memcpy(in.p, node->param, sizeof in.p);
            in.out = Alloc(block);
            Add(block, in);
            result = {in.out, in.grey};
        } else if (kind == K_ID) {
            result = Emit(node->child[0], block, allowTables);
        } else if (kind == K_IF && m_mode == CompileMode::Raster) {
            const Value a = Emit(node->child[0], block, allowTables);
            const int blockB = NewBlock();
            const Value vb = Emit(node->child[1], blockB, allowTables);
            Finish(blockB, vb);
            const int blockC = NewBlock();
            const Value vc = Emit(node->child[2], blockC, allowTables);
            Finish(blockC, vc);
            Instr in{Op::IfBranch};
            in.a = a.slot;
            in.aGrey = a.grey;
            in.blockB = blockB;
            in.blockC = blockC;
            in.bGrey = vb.grey;
            in.cGrey = vc.grey;
            in.grey = vb.grey && vc.grey;
            in.out = Alloc(block);
            Add(block, in);
            Free(block, a.slot);
            result = {in.out, in.grey};
        } else {
            const int arity = KindArity[kind];
            Value args[3] = {};
            for (int i = 0; i < arity; ++i)
                args[i] = Emit(node->child[i], block, allowTables);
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
            Add(block, in);
            for (int i = 0; i < arity; ++i)
                Free(block, args[i].slot);
            result = {in.out, in.grey};
        }

        if (m_mode == CompileMode::Thumbnails) {
            Instr emit{Op::Emit};
            emit.a = result.slot;
            emit.aGrey = result.grey;
            emit.image = index;
            Add(block, emit);
        }
        return result;
    }

    CompileMode m_mode;
    const CCalcBitmap& m_evaluator;
    std::vector<NodeInfo> m_info;
    Program m_program;
    std::vector<std::vector<bool>> m_used = std::vector<std::vector<bool>>(1);   // per block
    int m_next = 0;   // pre-order number of the next node met
};

} // namespace

std::optional<Program> CompileProgram(const ExprNode* root, CompileMode mode, const CCalcBitmap& evaluator)
{
    Compiler compiler(mode, evaluator);
    return compiler.Compile(root);
}
