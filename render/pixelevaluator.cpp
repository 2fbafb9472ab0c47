// The reference pixel evaluator: one recursive call per node and sample.
#include "pixelevaluator.h"

#include "nodemath.h"

using namespace nodemath;

// Evaluates a tree by plain recursion: each call computes one node's colour for one sample from
// the colours of its children. The references carry the input colour in and the node's colour out,
// and they are written only once every child the node needs has succeeded, so a failure leaves
// them as they were. The reason functions further down retrace the same path to put a failure into
// words, so the order of children, the choice of branch and the depth limit must stay alike in
// both.
bool PixelEvaluator::EvaluateAt(const ExprNode* node, double x, double y, double& r, double& g, double& b,
                             int depth) const
{
    // The root has depth 0, so a node at depth kMaxTreeDepth is still evaluated and its children
    // fail. The limit also bounds the stack that the recursion uses.
    if (!node || depth > kMaxTreeDepth)
        return false;
    const EvalConstants& c = m_constants;
    const double inR = r, inG = g, inB = b;
    const double* p = node->param;

    // Each child starts from the saved input colour, not from a sibling's result, because a
    // picture leaf returns whatever colour it is given.
    auto child = [&](int i, double& cr, double& cg, double& cb) {
        cr = inR;
        cg = inG;
        cb = inB;
        return EvaluateAt(node->child[i], x, y, cr, cg, cb, depth + 1);
    };
    auto one = [&](double v) { r = g = b = v; return true; };

    switch (node->kind) {
    case K_BW: return one(p[0]);
    case K_RGB: r = p[0]; g = p[1]; b = p[2]; return true;
    case K_X: return one(x);
    case K_Y: return one(y);
    case K_R: return one(Radius(x, y));
    case K_R2: return one(Radius2(x, y));
    case K_R2C: return one(RadiusCentred(x, y, p[0], p[1]));
    case K_PHI: return one(Angle(x, y, c));
    case K_XYM: r = x; g = y; b = (y + x) / 2; return true;
    case K_CIR: r = -y; g = x; b = 0; return true;
    case K_SPIR: return one(Spiral(x, y, p[2], c));
    case K_SPIRC: return one(SpiralCentred(x, y, p[0], p[1], p[2], c));
    // The input colour is already in r, g and b, so leaving them alone is the result.
    case K_PIC: return true;
    default: break;
    }

    // Relies on the one-child kinds being consecutive in the enumeration. The default case stands
    // for K_CUB, so a kind added inside this range needs a case of its own.
    if (node->kind >= K_ID && node->kind <= K_CUB) {
        double ar, ag, ab;
        if (!child(0, ar, ag, ab))
            return false;
        switch (node->kind) {
        case K_ID: r = ar; g = ag; b = ab; break;
        case K_SIN: r = Sin(ar, c); g = Sin(ag, c); b = Sin(ab, c); break;
        case K_COS: r = Cos(ar, c); g = Cos(ag, c); b = Cos(ab, c); break;
        case K_EXP: r = Exp(ar, c); g = Exp(ag, c); b = Exp(ab, c); break;
        case K_LN: r = Ln(ar, c); g = Ln(ag, c); b = Ln(ab, c); break;
        case K_NEG: r = Neg(ar); g = Neg(ag); b = Neg(ab); break;
        case K_CURT: r = Curt(ar); g = Curt(ag); b = Curt(ab); break;
        default: r = Cub(ar); g = Cub(ag); b = Cub(ab); break;
        }
        return true;
    }

    if (node->kind >= K_PLUS && node->kind <= K_CROSS) {
        double ar, ag, ab, br, bg, bb;
        if (!child(0, ar, ag, ab) || !child(1, br, bg, bb))
            return false;
        switch (node->kind) {
        case K_PLUS: r = Plus(ar, br); g = Plus(ag, bg); b = Plus(ab, bb); break;
        case K_MINUS: r = Minus(ar, br); g = Minus(ag, bg); b = Minus(ab, bb); break;
        case K_TIMES: r = Times(ar, br); g = Times(ag, bg); b = Times(ab, bb); break;
        case K_DIV1: r = Div1(ar, br); g = Div1(ag, bg); b = Div1(ab, bb); break;
        case K_FMOD: r = Fmod(ar, br); g = Fmod(ag, bg); b = Fmod(ab, bb); break;
        case K_MIN: r = Min(ar, br); g = Min(ag, bg); b = Min(ab, bb); break;
        case K_MAX: r = Max(ar, br); g = Max(ag, bg); b = Max(ab, bb); break;
        // Picks a whole colour by its channel sum, never mixing channels: (0.5, 0, 0) loses to
        // (0.25, 0.25, 0.25), although its red is larger. Equal sums, or a NaN in either, take the
        // second child.
        case K_MAXG:
            if (Sum(ar, ag, ab) > Sum(br, bg, bb)) { r = ar; g = ag; b = ab; }
            else { r = br; g = bg; b = bb; }
            break;
        case K_MING:
            if (Sum(ar, ag, ab) < Sum(br, bg, bb)) { r = ar; g = ag; b = ab; }
            else { r = br; g = bg; b = bb; }
            break;
        default:   // cross
            // Each channel comes from the other two in cyclic order. For (1, 0, 0) and (0, 1, 0),
            // red and green are 0 and blue is (1 * 1 - 0 * 0) / 2 = 0.5.
            r = Cross(ag, ab, bg, bb);
            g = Cross(ab, ar, bb, br);
            b = Cross(ar, ag, br, bg);
            break;
        }
        return true;
    }

    if (node->kind == K_IF) {
        double ar, ag, ab;
        if (!child(0, ar, ag, ab))
            return false;
        double cr, cg, cb;
        // Only the chosen branch is evaluated, so a failure in the other one goes unnoticed. A sum
        // of exactly 0, as from (0.5, -0.25, -0.25), takes child 1; a NaN sum takes child 2.
        if (!child(Sum(ar, ag, ab) >= 0 ? 1 : 2, cr, cg, cb))
            return false;
        r = cr; g = cg; b = cb;
        return true;
    }

    if (node->kind == K_RGB3 || node->kind == K_IF3) {
        double ar, ag, ab, br, bg, bb, cr, cg, cb;
        // Unlike K_IF, all three children are evaluated, and a failure in any one fails the node.
        if (!child(0, ar, ag, ab) || !child(1, br, bg, bb) || !child(2, cr, cg, cb))
            return false;
        if (node->kind == K_RGB3) {
            r = ar; g = bg; b = cb;
        } else {
            // Each channel tests itself: a first child of (1, -1, 0) takes red and blue from the
            // second child and green from the third.
            r = ar >= 0 ? br : cr;
            g = ag >= 0 ? bg : cg;
            b = ab >= 0 ? bb : cb;
        }
        return true;
    }
    return false;   // a kind outside the catalogue
}

namespace {

// The kind indexes both tables, so its range must be checked before the call, as ReasonAt does.
std::string MissingArguments(NodeKind kind)
{
    const int arity = KindArity[kind];
    return std::string(KindName[kind]) + " needs " + std::to_string(arity) + (arity == 1 ? " argument" : " arguments");
}

} // namespace

std::string PixelEvaluator::FailureReason(const ExprNode* node, double x, double y, double r, double g,
                                          double b) const
{
    // ReasonAt reads the node at once, so a missing root is caught here; missing children are
    // caught by their parent.
    if (!node)
        return "there is no expression";
    return ReasonAt(node, x, y, r, g, b, 0);
}

// Walks the children in the order Evaluate takes them, with the same input colour, and
// names the first thing that stops it.
std::string PixelEvaluator::ReasonAt(const ExprNode* node, double x, double y, double r, double g, double b,
                                     int depth) const
{
    if (depth > kMaxTreeDepth)
        return "the expression is nested more than " + std::to_string(kMaxTreeDepth) + " levels deep";
    // Must come before the table lookup below, which this kind indexes.
    if (node->kind < 0 || node->kind >= kKindCount)
        return "unknown node kind " + std::to_string(node->kind);
    const int arity = KindArity[node->kind];
    // A missing child is reported under its parent's name, since it has no kind of its own.
    auto childReason = [&](int i) -> std::string {
        if (!node->child[i])
            return MissingArguments(node->kind);
        return ReasonAt(node->child[i], x, y, r, g, b, depth + 1);
    };
    if (node->kind == K_IF) {
        if (std::string reason = childReason(0); !reason.empty())
            return reason;
        double ar = r, ag = g, ab = b;
        // The result can be ignored: childReason has just found nothing that stops this child. Its
        // colour is needed only to follow the same branch as the evaluation.
        EvaluateAt(node->child[0], x, y, ar, ag, ab, depth + 1);
        return childReason(Sum(ar, ag, ab) >= 0 ? 1 : 2);
    }
    for (int i = 0; i < arity; ++i)
        if (std::string reason = childReason(i); !reason.empty())
            return reason;
    return {};
}
