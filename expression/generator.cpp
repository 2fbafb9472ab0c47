// The random generator: draws the kinds one expression may use, then grows its tree.
#include "expression.h"

#include "inputpicturelink.h"
#include "messagesink.h"
#include "random15.h"

namespace {

// Normalises the weights of the kinds in use; all-zero weights become uniform.
void NormaliseInUse(const GenerationSettings& settings, const int* kinds, double* prob, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        prob[i] = settings.Prob[kinds[i]];
        sum += prob[i];
    }
    for (int i = 0; i < count; ++i)
        prob[i] = (sum > 0.0) ? prob[i] / sum : 1.0 / count;
}

// The first kind in table order at which the fraction does not exceed the running sum; -1 if none.
int ChooseKind(double fraction, const int* kinds, const double* prob, int count)
{
    // With weights 0.2, 0.3 and 0.5, a fraction of 0.4 passes the first sum, 0.2, and stops at the
    // second, 0.5. Rounding can leave the last sum just under 1, so -1 is possible and callers
    // must handle it.
    double running = 0.0;
    for (int i = 0; i < count; ++i) {
        running += prob[i];
        if (fraction <= running)
            return kinds[i];
    }
    return -1;
}

int Clamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

} // namespace

const GenerationSettings& Expression::GrowSettings() const
{
    static const GenerationSettings defaults;
    return m_context.settings ? *m_context.settings : defaults;
}

Random15& Expression::GrowRandom()
{
    if (m_context.random)
        return *m_context.random;
    if (!m_ownRandom)
        m_ownRandom = std::make_unique<Random15>(1);
    return *m_ownRandom;
}

// For one state of the random source the tree depends on the number and order of the draws here
// and in GrowNode. An added, dropped or moved draw gives other trees.
int Expression::Generate()
{
    const GenerationSettings& settings = GrowSettings();
    Random15& random = GrowRandom();

    m_usesPicture = false;

    if (settings.UseRandConst == 1) {
        const int a = random.NextIndex(11);
        const int b = random.NextIndex(11);
        // With a and b from 0 to 10 this gives 3 (7 / 2) to 13 (27 / 2), the size of the table,
        // and middle counts come up more often than the ends.
        m_termCount = (a + b + 7) / 2;
    } else {
        m_termCount = Clamp(settings.NumConsts, 1, 13);
    }

    for (int i = 0; i < 13; ++i)
        m_termKinds[i] = i;
    // Only the first m_termCount entries are used, so the neighbour swaps decide which kinds get
    // in. With all 13 in use no draws are spent on mixing.
    if (m_termCount != 13) {
        for (int n = 0; n < 500; ++n) {
            const int j = random.NextIndex(12);
            std::swap(m_termKinds[j], m_termKinds[j + 1]);
        }
    }

    if (settings.Prob[kKindPic] > 0.0) {
        bool present = false;
        for (int i = 0; i < m_termCount; ++i)
            present = present || m_termKinds[i] == kKindPic;
        // A picture kind with a weight must stay drawable, so it takes the last place in use; the
        // kind that stood there is lost to this expression.
        if (!present)
            m_termKinds[m_termCount - 1] = kKindPic;
    }
    NormaliseInUse(settings, m_termKinds, m_termProb, m_termCount);

    if (settings.UseRandFunc == 1)
        m_funcCount = random.NextIndex(19) + 3;
    else
        m_funcCount = Clamp(settings.NumFuncs, 1, 21);

    for (int i = 0; i < 21; ++i)
        m_funcKinds[i] = kFirstFunction + i;
    if (m_funcCount != 21) {
        for (int n = 0; n < 250; ++n) {
            const int j = random.NextIndex(20);
            std::swap(m_funcKinds[j], m_funcKinds[j + 1]);
        }
    }
    NormaliseInUse(settings, m_funcKinds, m_funcProb, m_funcCount);

    ExprNode* root = GetRoot();
    if (!root)
        root = ResetPool();
    const int maxlevel = Clamp(settings.Maxlevel, 0, 19);
    Grow(root, static_cast<unsigned>(maxlevel));

    if (m_usesPicture) {
        InputPictureLink* picture = m_context.picture;
        if (picture && !picture->HasRaster())
            picture->MakeBlankPicture();
        const bool loaded = picture && !picture->FileName().empty();
        if (!loaded && !m_noPictureWarned) {
            if (m_context.messages)
                m_context.messages->ShowMessage("Warning: Picture in expression but no picture loaded (yet)",
                                                MessageIcon::Error);
            m_noPictureWarned = true;
        }
    }
    return 1;
}

ExprNode* Expression::Grow(ExprNode* node, unsigned level)
{
    return GrowNode(node, level);
}

// Fills `node` and returns a spare node, taken from the pool before any child is grown; null means
// the pool is empty. With two children, the spare becomes child 0, growing that returns child 1,
// and growing that returns the spare for the caller.
ExprNode* Expression::GrowNode(ExprNode* node, unsigned level)
{
    const GenerationSettings& settings = GrowSettings();
    Random15& random = GrowRandom();

    for (double& p : node->param)
        p = random.NextFraction() * 2 - 1;
    node->kind = K_BW;
    node->childCount = 0;

    ExprNode* next = NewNode();

    const int maxlevel = Clamp(settings.Maxlevel, 0, 19);
    const int termlevel = Clamp(settings.Termlevel, 0, maxlevel);
    bool terminate = false;
    // `level` counts down from maxlevel, so this asks whether the depth has reached termlevel:
    // with 6 and 2, early ends begin at level 4. The draw is made at level 0 too.
    if (static_cast<long long>(level) <= static_cast<long long>(maxlevel) - termlevel)
        terminate = random.NextFraction() < settings.Termprob;

    if (level == 0 || terminate) {
        const int kind = ChooseKind(random.NextFraction(), m_termKinds, m_termProb, m_termCount);
        if (kind >= 0) {
            node->kind = kind;
            if (kind == kKindPic)
                m_usesPicture = true;
        }
        return next;
    }

    const int kind = ChooseKind(random.NextFraction(), m_funcKinds, m_funcProb, m_funcCount);
    if (kind < 0)
        return next;
    node->kind = kind;
    node->childCount = KindArity[kind];
    for (int i = 0; i < KindArity[kind]; ++i) {
        if (!next) {
            // The pool ran dry: this node cannot get all its children, so it ends as a terminal.
            node->kind = K_BW;
            node->childCount = 0;
            node->child[0] = node->child[1] = node->child[2] = nullptr;
            // The null goes up: a parent still short of a child ends as a terminal too, while one
            // that has all its children stays as it is.
            return nullptr;
        }
        node->child[i] = next;
        next = GrowNode(next, level - 1);
    }
    return next;
}
