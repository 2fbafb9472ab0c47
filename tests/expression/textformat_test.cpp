// The ".tesu" text format: what the reader accepts and refuses, and what the writer writes.
#include "catalogue.h"
#include "inputpicturelink.h"
#include "messagesink.h"
#include "random15.h"
#include "expression.h"
#include "printabletext.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Default path for both the reader and the writer. Its directory matters to the picture tests:
// with it, /home/art/pics/p.jpg is written as \pics\p.jpg and read back as the full path, so
// another directory here would change those expected texts.
constexpr const char* kFilePath = "/home/art/a.tesu";

// The values of param[0], param[1] and param[2] of one node, in that order.
struct Params {
    double p1, p2, p3;
};

// The tree as text: the kind name, then the children in parentheses.
std::string Shape(const ExprNode* node)
{
    // The range check comes before the lookup in KindName, so a node with a damaged kind shows up
    // as "?" in a failed comparison instead of indexing outside the table.
    if (node->kind < 0 || node->kind >= kKindCount)
        return "?";
    std::string text(KindName[node->kind]);
    if (node->childCount > 0) {
        text += "(";
        for (int i = 0; i < node->childCount; ++i) {
            if (i > 0)
                text += ",";
            // A missing link is spelled out, so a broken tree gives a readable mismatch rather
            // than a null dereference.
            text += node->child[i] ? Shape(node->child[i]) : "null";
        }
        text += ")";
    }
    return text;
}

// Appends the parent first, then its children from left to right; the vector is not cleared. The
// bound of 3 keeps the loop within the links of a node even when childCount is larger.
void PreOrder(const ExprNode* node, std::vector<const ExprNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->childCount && i < 3; ++i)
        if (node->child[i])
            PreOrder(node->child[i], out);
}

// Parameters of the terminals other than "PIC", in pre-order.
std::vector<Params> TerminalParams(const ExprNode* root)
{
    std::vector<const ExprNode*> nodes;
    PreOrder(root, nodes);
    std::vector<Params> out;
    // Picture nodes are left out because their text starts with a file name, and the test of
    // picture nodes checks their numbers by itself.
    for (const ExprNode* n : nodes)
        if (IsTerminal(n->kind) && n->kind != K_PIC)
            out.push_back({n->param[0], n->param[1], n->param[2]});
    return out;
}

// What one read gave: next is the node after the last one of the tree, or null when the text was
// refused; consumed is the reader's position when it stopped.
struct ReadOutcome {
    ExprNode* next = nullptr;
    std::size_t consumed = 0;
};

// The pool is reset before each read and its first node becomes the root, so a pointer into an
// earlier tree of the same expression must not be used after this call. The failure details stay
// in the expression, not in the result.
ReadOutcome ReadText(Expression& expression, std::string_view text, const std::string& path = kFilePath)
{
    TextArchiveReader reader(text, path);
    ReadOutcome outcome;
    outcome.next = expression.Read(reader, expression.ResetPool());
    outcome.consumed = reader.Position();
    return outcome;
}

// Clears the once-per-file flag first, so each call acts as the start of a new file. Without that,
// a second call on the same expression would leave out the picture name.
std::string WriteText(Expression& expression, const std::string& path = kFilePath)
{
    TextArchiveWriter writer(path);
    expression.m_pictureFileWritten = false;
    EXPECT_EQ(expression.Write(writer, expression.GetRoot()), 1);
    return writer.Text();
}

// "%f" of the C library; the tests run in the "C" locale unless they switch it.
std::string PrintfF(double value)
{
    // The longest "%f" text of a finite double has a sign, 309 digits, a point and six decimals,
    // 317 characters in all, so the buffer cannot cut it.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

// The text that the writer must give for a tree without "PIC" nodes, built from the
// format's rules with the C library's own formatting.
std::string ExpectedText(const ExprNode* node)
{
    // Builds the text without calling the writer, so that a mistake in the writer cannot hide in
    // the expected value. Terminals take their numbers from the switch, functions fall to the
    // default and get their children from the loop below.
    std::string text(KindName[node->kind]);
    text += "[";
    const auto p = [&](int i) { return PrintfF(node->param[i]); };
    switch (node->kind) {
    case K_BW: text += p(0); break;
    case K_RGB:
    case K_SPIRC: text += p(0) + "," + p(1) + "," + p(2); break;
    // The third value is not written, but its comma is: 0.5, -0.25 and 0.75 give
    // "R2C[0.500000,-0.250000,]". The reader takes the empty third item as zero.
    case K_R2C: text += p(0) + "," + p(1) + ","; break;
    // The one number written is the third parameter, not the first. The reader copies a single
    // number to all three, so the third value survives a round trip and the other two do not.
    case K_SPIR: text += p(2); break;
    default: break;
    }
    for (int i = 0; i < node->childCount; ++i) {
        if (i > 0)
            text += ",";
        text += ExpectedText(node->child[i]);
    }
    return text + "]";
}

// Keeps messages and questions in order of arrival, so that a test can check their number, text
// and icon. The expression gets a pointer to it, so it is declared before the expression and
// outlives it.
class RecordingMessages final : public MessageSink {
public:
    void ShowMessage(const std::string& text, MessageIcon icon) override { shown.push_back({text, icon}); }
    bool AskYesNo(const std::string& text) override
    {
        // Questions go into the same list, marked by their icon, and are answered with yes so that
        // no test waits for a user.
        shown.push_back({text, MessageIcon::Question});
        return true;
    }
    std::vector<std::pair<std::string, MessageIcon>> shown;
};

// An input picture that only holds a name and loads whatever it is asked to.
class NamedPicture final : public InputPictureLink {
public:
    explicit NamedPicture(std::string name = {}) : m_name(std::move(name)) {}
    const std::string& FileName() const override { return m_name; }
    void SetFileName(const std::string& path) override { m_name = path; }
    int DeferredLoads() const override { return 0; }
    void AddDeferredLoad() override {}
    bool HasRaster() const override { return true; }
    void MakeBlankPicture() override {}
    // Takes over the path without opening a file, so the picture paths in these tests need not
    // exist on disk.
    int LoadPicture(const std::string& path, int) override
    {
        m_name = path;
        return 0;
    }
    void StopPictureUsers() override {}
    void NotifyPictureUsers() override {}

private:
    std::string m_name;
};

// The count must not be negative: the cast to size_t would turn it into a huge reservation.
std::string Repeat(std::string_view piece, int count)
{
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

// ---------------------------------------------------------------- accepted texts

struct AcceptedCase {
    // One row of the table: a label for the failure trace, the text to read, the tree in the
    // notation of Shape and the numbers expected in the terminals.
    const char* what;
    std::string text;
    const char* shape;
    std::vector<Params> params;   // of the terminals other than "PIC", in pre-order
};

// Each text is read by a fresh expression and checked in three ways: the shape of the tree, the
// exact parameters, and the place of the nodes in the pool.
TEST(TextReader, AcceptedTextsGiveTheirTrees)
{
    // 3 + 253 = 256 characters, the longest token that is accepted. The refusal tests use one zero
    // more.
    const std::string token256 = "0.5" + std::string(253, '0');
    std::string spacedToken256;
    // Puts a space after each character: 512 bytes, of which 256 count. This shows that the limit
    // applies to the token after white space is dropped, not to the bytes read.
    for (char c : token256)
        spacedToken256 += std::string(1, c) + " ";

    // Two rules explain the odd rows. An item opened by a comma but left empty is zero, while an
    // item that is absent takes the first number. So "BW[0.5,]" gives 0.5, 0, 0.5: the second is
    // empty, the third absent. "R2C[0.5,-0.25,]" ends in 0 because its third item is opened by the
    // last comma.
    const AcceptedCase cases[] = {
        {"three numbers", "RGB[0.1,0.2,0.3]", "RGB", {{0.1, 0.2, 0.3}}},
        {"one number sets all three", "RGB[0.1]", "RGB", {{0.1, 0.1, 0.1}}},
        {"two numbers keep the first as third", "RGB[0.1,0.2]", "RGB", {{0.1, 0.2, 0.1}}},
        {"empty text reads as zero", "RGB[]", "RGB", {{0, 0, 0}}},
        {"comma before the closing bracket", "R2C[0.5,-0.25,]", "R2C", {{0.5, -0.25, 0}}},
        {"empty second item", "BW[0.5,]", "BW", {{0.5, 0, 0.5}}},
        {"one is allowed", "BW[1.0]", "BW", {{1, 1, 1}}},
        {"minus one is allowed", "BW[-1]", "BW", {{-1, -1, -1}}},
        {"exponent", "BW[1e-1]", "BW", {{0.1, 0.1, 0.1}}},
        {"exponent with sign and point", "BW[-1.0E+0]", "BW", {{-1, -1, -1}}},
        {"not a number reads as zero", "BW[abc]", "BW", {{0, 0, 0}}},
        {"longest number prefix", "BW[0.25xyz]", "BW", {{0.25, 0.25, 0.25}}},
        {"exponent without digits is not part of the number", "BW[1e]", "BW", {{1, 1, 1}}},
        {"leading point and plus sign", "BW[+.5]", "BW", {{0.5, 0.5, 0.5}}},
        {"white space inside a number", "BW[ - 0 . 5 ]", "BW", {{-0.5, -0.5, -0.5}}},
        // Vertical tab and form feed enter the token, and the number conversion skips them.
        {"vertical tab and form feed before numbers", "RGB[\f-0.25,\v0.5,\v\f1]", "RGB", {{-0.25, 0.5, 1}}},
        {"single value of a spiral", "SPIR[-0.75]", "SPIR", {{-0.75, -0.75, -0.75}}},
        {"terminal without parameters", "X[]", "X", {{0, 0, 0}}},
        {"white space inside a name", "s i n [X[]]", "sin(X)", {{0, 0, 0}}},
        {"alias Const", "Const[0.5,0.5,0.5]", "RGB", {{0.5, 0.5, 0.5}}},
        {"alias +", "+[X[],Y[]]", "plus(X,Y)", {{0, 0, 0}, {0, 0, 0}}},
        {"alias *", "*[X[],Y[]]", "times(X,Y)", {{0, 0, 0}, {0, 0, 0}}},
        {"spaces after commas", "rgb[X[], Y[], BW[0]]", "rgb(X,Y,BW)", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"white space before names and around numbers", "\t\r\n rgb\n[ X[],\r\n\tY[],BW[\t0.5\n]]",
         "rgb(X,Y,BW)", {{0, 0, 0}, {0, 0, 0}, {0.5, 0.5, 0.5}}},
        {"more children than the arity", "sin[X[],Y[]]", "sin(X,Y)", {{0, 0, 0}, {0, 0, 0}}},
        {"text after the root", "rgb[X[],Y[],BW[0]]\nrubbish ]]] [", "rgb(X,Y,BW)",
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"bracket after the root", "BW[0.5]]", "BW", {{0.5, 0.5, 0.5}}},
        {"token of 256 characters", "BW[" + token256 + "]", "BW", {{0.5, 0.5, 0.5}}},
        {"white space does not count in a token", "BW[" + spacedToken256 + "]", "BW", {{0.5, 0.5, 0.5}}},
        {"nested functions", "if[R2C[0.5,-0.25,],SPIRC[0.1,0.2,0.25],rgb[Y[],BW[0.125],SPIR[-0.75]]]",
         "if(R2C,SPIRC,rgb(Y,BW,SPIR))",
         {{0.5, -0.25, 0}, {0.1, 0.2, 0.25}, {0, 0, 0}, {0.125, 0.125, 0.125}, {-0.75, -0.75, -0.75}}},
    };

    for (const AcceptedCase& c : cases) {
        // The text is cut to 80 characters because the token rows run to hundreds of bytes.
        SCOPED_TRACE(std::string(c.what) + ": " + c.text.substr(0, 80));
        Expression expression;
        const ReadOutcome outcome = ReadText(expression, c.text);
        // A refused text leaves no tree to inspect, so the test stops here instead of going on to
        // the root.
        ASSERT_NE(outcome.next, nullptr);
        const ExprNode* root = expression.GetRoot();
        EXPECT_EQ(Shape(root), c.shape);
        EXPECT_FALSE(expression.m_usesPicture);

        const std::vector<Params> params = TerminalParams(root);
        // The sizes must agree before the loop indexes both lists with the same i.
        ASSERT_EQ(params.size(), c.params.size());
        for (std::size_t i = 0; i < params.size(); ++i) {
            // Compared without tolerance: the reader must give the same double as the compiler
            // does for the literal, not one that is merely near.
            EXPECT_EQ(params[i].p1, c.params[i].p1) << "terminal " << i;
            EXPECT_EQ(params[i].p2, c.params[i].p2) << "terminal " << i;
            EXPECT_EQ(params[i].p3, c.params[i].p3) << "terminal " << i;
        }

        // The tree lies in pre-order at the start of the pool, and the reader returns
        // the node that follows it; links beyond a node's child count are null.
        std::vector<const ExprNode*> nodes;
        PreOrder(root, nodes);
        for (std::size_t i = 0; i < nodes.size(); ++i) {
            // Comparing addresses, not contents, proves that the nodes lie side by side in the
            // order in which they are read.
            EXPECT_EQ(nodes[i], root + i) << "node " << i;
            for (int k = nodes[i]->childCount; k < 3; ++k)
                EXPECT_EQ(nodes[i]->child[k], nullptr) << "node " << i << " link " << k;
        }
        EXPECT_EQ(outcome.next, root + nodes.size());
        // The extra one is the node that the reader returns. For "sin[X[]]" the tree has two
        // nodes, next is root + 2, and three nodes have been handed out.
        EXPECT_EQ(expression.NodesHandedOut(), static_cast<long long>(nodes.size()) + 1);
    }
}

// The reader looks one byte past the last bracket and no further. "BW[0.5]" has 7 bytes, so with
// two line breaks after it the position ends at 8 and the second break stays unread.
TEST(TextReader, OnlyTheByteAfterTheRootIsConsumed)
{
    const std::pair<std::string, std::string> cases[] = {
        {"rgb[X[],Y[],BW[0]]", "\nsecond line"},
        {"BW[0.5]", "\n\n"},
        {"sin[X[]]", " ]"},
    };
    for (const auto& [root, rest] : cases) {
        SCOPED_TRACE(root + rest);
        Expression expression;
        const ReadOutcome outcome = ReadText(expression, root + rest);
        ASSERT_NE(outcome.next, nullptr);
        EXPECT_EQ(outcome.consumed, root.size() + 1);
    }
}

// The numbers after the name go to param[1] and param[2], not to param[0] as they do in other
// terminals.
TEST(TextReader, PictureNodeReadsNameThenOptionalNumbers)
{
    struct Case {
        const char* text;
        const char* name;
        // Decides which of p2 and p3 are compared. The zeros in rows with fewer numbers only fill
        // the table and are not checked.
        int numbers;   // how many numbers follow the name
        double p2, p3;
    };
    const Case cases[] = {
        // The name ends at "," or "]"; spaces belong to it.
        {"PIC[/pictures/a b.jpg]", "/pictures/a b.jpg", 0, 0, 0},
        {"PIC[/pictures/p.jpg,0.5]", "/pictures/p.jpg", 1, 0.5, 0},
        {"PIC[/pictures/p.jpg,0.5,-0.25]", "/pictures/p.jpg", 2, 0.5, -0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Expression expression;
        ASSERT_NE(ReadText(expression, c.text).next, nullptr);
        const ExprNode* root = expression.GetRoot();
        EXPECT_EQ(root->kind, K_PIC);
        EXPECT_TRUE(expression.m_usesPicture);
        EXPECT_EQ(expression.m_pictureFile, c.name);
        if (c.numbers >= 1) {
            EXPECT_EQ(root->param[1], c.p2);
        }
        if (c.numbers >= 2) {
            EXPECT_EQ(root->param[2], c.p3);
        }
    }
}

// ---------------------------------------------------------------- refused texts

TEST(TextReader, RefusedTextsFailTheWholeRead)
{
    // 3 + 254 = 257 characters, one more than a token may have.
    const std::string token257 = "0.5" + std::string(254, '0');
    // Many rows differ from an accepted text in a single point. White space may stand before a
    // name or inside it, yet after a closing bracket the next byte must be a comma or another
    // bracket, so "rgb[X[], Y[]" passes and "rgb[X[] ,Y[]" fails.
    const std::pair<const char*, std::string> cases[] = {
        {"empty file", ""},
        {"only white space", " \n\t "},
        {"four numbers", "RGB[0.1,0.2,0.3,0.4]"},
        {"four numbers on a terminal without parameters", "X[0,0,0,0]"},
        {"magnitude above one", "BW[1.5]"},
        {"magnitude above minus one", "BW[-1.5]"},
        {"just above one", "BW[1.0000001]"},
        {"exponent above one", "BW[2e0]"},
        {"second parameter above one", "RGB[0.1,1.5,0.1]"},
        {"third parameter above one", "R2C[0.5,-0.25,1.5]"},
        {"parameter above one inside a tree", "rgb[X[],Y[],BW[-2]]"},
        {"capitalised name", "Sin[X[]]"},
        {"unknown name", "foo[X[]]"},
        {"empty name", "[X[]]"},
        {"unknown child name", "sin[Q[]]"},
        {"space after a closing bracket", "rgb[X[] ,Y[],BW[0]]"},
        {"line break after a closing bracket", "rgb[X[]\n,Y[],BW[0]]"},
        {"node after a closing bracket", "plus[X[]Y[]]"},
        {"function without children", "sin[]"},
        {"fewer children than the arity", "plus[X[]]"},
        {"fewer children deep in the tree", "rgb[X[],Y[],if[X[],Y[]]]"},
        {"fourth child", "rgb[X[],Y[],BW[0],X[]]"},
        {"number at the start", "0.5]"},
        {"number and comma at the start", "0.5,X[]"},
        {"number as the only child", "sin[0.5]"},
        {"number as a later child", "rgb[X[],0.5,Y[]]"},
        {"empty child", "plus[X[],]"},
        {"node inside a terminal", "BW[X[]]"},
        {"token of 257 characters", "BW[" + token257 + "]"},
        {"end inside a name", "rg"},
        {"end after a name", "rgb["},
        {"end inside a number", "BW[0.5"},
        {"end after a comma", "RGB[0.1,0.2,"},
        {"end inside a child", "rgb[X[],Y["},
        {"end before the last bracket", "rgb[X[],Y[],BW[0]"},
        {"end inside a picture name", "PIC[/pictures/p.jpg"},
        {"end after a picture name and comma", "PIC[/pictures/p.jpg,"},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(std::string(what) + ": " + text.substr(0, 60));
        Expression expression;
        // Null is expected even where most of the tree was read before the fault: a partial tree
        // is never reported as a success.
        EXPECT_EQ(ReadText(expression, text).next, nullptr);
    }
}

// Checks the offset and wording of LastReadFailure. These strings are exact, so a change to a
// message in the reader must be made here too.
TEST(TextReader, RefusalsSayWhereAndWhy)
{
    // The offset is that of the byte at fault, or the length of the text when it ends too early.
    struct Case {
        std::string text;
        std::size_t offset;
        std::string reason;
    };
    // The first 256 characters are accepted and the 257th is at fault; after the three bytes of
    // "BW[" that is offset 3 + 256.
    const std::string token257 = "0.5" + std::string(254, '0');
    // The slash and 1023 letters make a name of 1024 bytes. The byte over the limit is the last
    // letter, 1023 bytes after the name starts at offset 4.
    const std::string longName = "PIC[/" + std::string(Expression::kMaxPictureFile, 'p') + "]";
    // One level more than allowed. Each "neg[" takes four bytes, so the leaf that is too deep
    // starts at 4 * (kMaxTreeDepth + 1).
    const std::string tooDeep = Repeat("neg[", kMaxTreeDepth + 1) + "X[]" + std::string(kMaxTreeDepth + 1, ']');
    // White space is skipped before the offset is taken: in "sin[ \n Q[]]" it is 7, where Q
    // stands. A fourth item is blamed on the comma that opens it, but a function with too few
    // arguments on the start of its own name, hence 17 for "times" in the rgb row. The last
    // literal is split in two because a hexadecimal escape would otherwise swallow the digit 1.
    const Case cases[] = {
        {"", 0, "the text ends before the tree is complete"},
        {"rgb[X[],Y[]", 11, "the text ends before the tree is complete"},
        {"PIC[/p.jpg", 10, "the text ends before the tree is complete"},
        {"Sin[X[]]", 0, "unknown node name \"Sin\""},
        {"sin[ \n Q[]]", 7, "unknown node name \"Q\""},
        {"[X[]]", 0, "a node name is missing before \"[\""},
        {"0.5]", 0, "a node belongs here, not the number 0.5"},
        {"plus[X[],]", 9, "a node is missing"},
        {"BW[1.5]", 3, "the number 1.5 lies outside -1 to 1"},
        {"RGB[0.1, -2e0]", 9, "the number -2e0 lies outside -1 to 1"},
        {"BW[X[]]", 3, "BW holds numbers, not nodes"},
        {"RGB[0.1,0.2,0.3,0.4]", 15, "RGB holds at most three numbers"},
        {"rgb[X[],Y[],BW[0],X[]]", 17, "rgb takes at most three arguments"},
        {"rgb[X[] ,Y[],BW[0]]", 7, "\"]\" must be followed by \",\" or \"]\""},
        {"BW[" + token257 + "]", 3 + 256, "a name or number of more than 256 characters"},
        {longName, 4 + 1023, "a picture file name of more than 1023 characters"},
        {tooDeep, 4 * (kMaxTreeDepth + 1), "the tree is deeper than 1000 levels"},
        // A function that lacks arguments cannot be calculated: the reason the calculation gives.
        {"plus[X[]]", 0, "plus needs 2 arguments"},
        {"cos[if[X[],Y[]]]", 4, "if needs 3 arguments"},
        {"rgb[X[],Y[],sin[ times[X[]]]]", 17, "times needs 2 arguments"},
        // Quoted text is printable: bytes of no UTF-8 character are escaped, UTF-8 is kept.
        {"caf\xE9[X[]]", 0, "unknown node name \"caf\\xE9\""},
        {"caf\xC3\xA9[X[]]", 0, "unknown node name \"caf\xC3\xA9\""},
        {"\xFF" "1]", 0, "a node belongs here, not the number \\xFF1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        Expression expression;
        // Stops the test if the text is accepted, since the failure fields would then say nothing
        // about this row.
        ASSERT_EQ(ReadText(expression, c.text).next, nullptr);
        EXPECT_EQ(expression.LastReadFailure().offset, c.offset);
        EXPECT_EQ(expression.LastReadFailure().reason, c.reason);

        // A read that succeeds forgets the failure.
        ASSERT_NE(ReadText(expression, "X[]").next, nullptr);
        EXPECT_EQ(expression.LastReadFailure().reason, "");
    }
}

TEST(TextReader, BinaryDataIsNoText)
{
    // A control character that no text holds marks the bytes as binary (a picture opened by
    // mistake); the reason names the byte, in printable text.
    struct Case {
        std::string what;
        std::string text;
        std::size_t offset;
        std::string reason;
    };
    // Literals that hold a NUL are given with their length, because the plain constructor would
    // stop at the first NUL. Bytes from 0x80 up and line breaks do not count as binary: in the PNG
    // row the carriage return and line feed at offsets 4 and 5 pass, and 0x1A at offset 6 is
    // reported.
    const Case cases[] = {
        {"PNG signature", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), 6, "binary data, not text (byte 0x1A)"},
        {"JPEG start", std::string("\xFF\xD8\xFF\xE0\0\x10JFIF", 10), 4, "binary data, not text (byte 0x00)"},
        {"NUL inside a number", std::string("BW[0.5\0]", 8), 6, "binary data, not text (byte 0x00)"},
        {"escape inside a tree", "plus[X[],\x1b[0mY[]]", 9, "binary data, not text (byte 0x1B)"},
        {"DEL", "sin\x7f[X[]]", 3, "binary data, not text (byte 0x7F)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Expression expression;
        ASSERT_EQ(ReadText(expression, c.text).next, nullptr);
        EXPECT_TRUE(expression.LastReadFailure().binary);
        EXPECT_EQ(expression.LastReadFailure().offset, c.offset);
        EXPECT_EQ(expression.LastReadFailure().reason, c.reason);
    }
    // Other refusals are of text.
    Expression expression;
    // An unknown name is a fault in text, so the flag must stay false although the read fails in
    // the same way.
    ASSERT_EQ(ReadText(expression, "foo[X[]]").next, nullptr);
    EXPECT_FALSE(expression.LastReadFailure().binary);
}

TEST(TextReader, PrintableExcerptsEscapeWhatCannotBeShown)
{
    // Bytes that cannot be shown become a backslash, x and two capital hexadecimal digits. A UTF-8
    // sequence that is not valid is escaped byte by byte, so a surrogate gives three escapes. The
    // last row shows the length limit: 50 letters come back as 40 and three points.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {std::string("a\0b", 3), "a\\x00b"},
        {"tab\there", "tab\\x09here"},
        {"\x7f", "\\x7F"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},                    // UTF-8 stays
        {"\xC3", "\\xC3"},                                 // a cut UTF-8 character
        {"\xC0\x80", "\\xC0\\x80"},                         // an overlong form
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},                // a surrogate
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},          // beyond the first plane
        {std::string(50, 'x'), std::string(40, 'x') + "..."},
    };
    for (const auto& [bytes, shown] : cases)
        EXPECT_EQ(PrintableExcerpt(bytes), shown);
}

TEST(TextReader, PictureNameOf1023BytesLoadsAnd1024Fails)
{
    constexpr int kLimit = Expression::kMaxPictureFile;
    // The sizes in the test's name and in the messages above are written as plain numbers, so a
    // change of the limit stops the build here until they are adapted.
    static_assert(kLimit == 1023);
    // The slash counts as part of the name: 1 + 1022 bytes are exactly the limit, and the next
    // string has one byte more.
    const std::string atLimit = "/" + std::string(kLimit - 1, 'p');
    const std::string overLimit = "/" + std::string(kLimit, 'p');

    {
        RecordingMessages messages;
        // The four pointers are the message sink, the input picture, the generation settings and
        // the random source, in that order. Null stands for a service that the test does without.
        Expression expression({&messages, nullptr, nullptr, nullptr});
        ASSERT_NE(ReadText(expression, "plus[PIC[" + atLimit + "],X[]]").next, nullptr);
        EXPECT_EQ(expression.m_pictureFile, atLimit);
        EXPECT_TRUE(expression.m_usesPicture);
        EXPECT_TRUE(messages.shown.empty());
    }
    {
        RecordingMessages messages;
        Expression expression({&messages, nullptr, nullptr, nullptr});
        // The long name sits inside the first child of a function, so the refusal must reach the
        // root and fail the whole tree.
        EXPECT_EQ(ReadText(expression, "plus[PIC[" + overLimit + "],X[]]").next, nullptr);
        // One message and no more: the function around the picture node must not report the same
        // failure again. The check also guards the indexing below.
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].first, "Filename of picture too long");
        EXPECT_EQ(messages.shown[0].second, MessageIcon::Error);
    }
}

TEST(TextReader, PoolWithoutBlockFailsTheRead)
{
    // An expression whose pool was never reset cannot hand out a node; the reader
    // must fail instead of linking to nothing.
    const char* texts[] = {"BW[0.5]", "sin[X[]]"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Expression expression;
        // A usable root that does not come from the pool, so the failure can only come from asking
        // the pool for more. Even "BW[0.5]", which has no children, must fail, because the reader
        // also takes the node that follows the tree.
        ExprNode outside{};
        TextArchiveReader reader(text, kFilePath);
        EXPECT_EQ(expression.Read(reader, &outside), nullptr);
    }
}

// ---------------------------------------------------------------- depth limit

TEST(TextReader, MillionNestedFunctionsFailQuickly)
{
    // Four million bytes without a closing bracket. The reader has to give up at the depth limit;
    // descending one call per level for the whole text could exhaust the stack.
    const std::string text = Repeat("sin[", 1000000);
    Expression expression;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadText(expression, text).next, nullptr);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // A loose bound, wide enough for a slow machine, that still catches a reader whose time grows
    // steeply with the length of the text.
    EXPECT_LT(elapsed, std::chrono::seconds(5));
}

TEST(TextReader, DepthLimitIsInclusive)
{
    // A chain of "neg" nodes with an "X" leaf at the given depth (the root at depth 0).
    const auto chain = [](int leafDepth) {
        return Repeat("neg[", leafDepth) + "X[]" + std::string(static_cast<std::size_t>(leafDepth), ']');
    };

    Expression tooDeep;
    EXPECT_EQ(ReadText(tooDeep, chain(kMaxTreeDepth + 1)).next, nullptr);

    const std::string atLimit = chain(kMaxTreeDepth);
    Expression expression;
    ASSERT_NE(ReadText(expression, atLimit).next, nullptr);
    // kMaxTreeDepth functions, the leaf, and the node after the tree that the reader takes as
    // well.
    EXPECT_EQ(expression.NodesHandedOut(), kMaxTreeDepth + 2);
    const ExprNode* node = expression.GetRoot();
    int depth = 0;
    // Walks down in a loop and counts the links, which checks the depth itself without building a
    // text for the whole chain.
    while (node->kind == K_NEG && node->childCount == 1) {
        node = node->child[0];
        ++depth;
    }
    EXPECT_EQ(depth, kMaxTreeDepth);
    EXPECT_EQ(node->kind, K_X);

    // What loads writes back whole, also from a copy.
    EXPECT_EQ(WriteText(expression), atLimit);
    Expression copy;
    copy.CopyFrom(expression.GetRoot());
    EXPECT_EQ(WriteText(copy), atLimit);
}

// ---------------------------------------------------------------- writing and round trips

TEST(TextWriter, DefaultExpression)
{
    Expression expression;
    // The pool is reset before the default tree is built, as it is before every tree that these
    // tests build by hand or generate.
    expression.ResetPool();
    expression.SetDefaultExpression();
    const std::string text = WriteText(expression);
    EXPECT_EQ(text, "rgb[X[],Y[],BW[-1.000000]]");

    Expression back;
    ASSERT_NE(ReadText(back, text).next, nullptr);
    EXPECT_EQ(Shape(back.GetRoot()), "rgb(X,Y,BW)");
    const std::vector<Params> params = TerminalParams(back.GetRoot());
    ASSERT_EQ(params.size(), 3u);
    // Index 2 is the BW node, after X and Y in pre-order. Its single written number comes back in
    // all three parameters.
    EXPECT_EQ(params[2].p1, -1.0);
    EXPECT_EQ(params[2].p2, -1.0);
    EXPECT_EQ(params[2].p3, -1.0);
}

TEST(TextWriter, EachKindWritesItsParameters)
{
    struct Case {
        NodeKind kind;
        Params p;
        const char* text;
    };
    // The values that must not appear differ from those that must, so a wrong index in the writer
    // shows. The later rows fix the rounding of "%f": a tiny negative value keeps its sign as
    // "-0.000000", and -0.9999996 becomes "-1.000000", which the reader still accepts because the
    // limit itself is allowed.
    const Case cases[] = {
        {K_BW, {-1, 0.5, 0.5}, "BW[-1.000000]"},
        {K_RGB, {0.25, -0.5, 1}, "RGB[0.250000,-0.500000,1.000000]"},
        {K_R2C, {0.5, -0.25, 0.75}, "R2C[0.500000,-0.250000,]"},
        {K_SPIR, {0.1, 0.2, -0.75}, "SPIR[-0.750000]"},
        {K_SPIRC, {0.1, 0.2, 0.25}, "SPIRC[0.100000,0.200000,0.250000]"},
        {K_X, {0.1, 0.2, 0.3}, "X[]"},
        {K_CIR, {0.1, 0.2, 0.3}, "CIR[]"},
        {K_BW, {-0.0, 0, 0}, "BW[-0.000000]"},
        {K_BW, {-1e-7, 0, 0}, "BW[-0.000000]"},
        {K_BW, {0.0000004, 0, 0}, "BW[0.000000]"},
        {K_BW, {0.1234567, 0, 0}, "BW[0.123457]"},
        {K_BW, {-0.9999996, 0, 0}, "BW[-1.000000]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Expression expression;
        ExprNode* root = expression.ResetPool();
        root->kind = c.kind;
        root->param[0] = c.p.p1;
        root->param[1] = c.p.p2;
        root->param[2] = c.p.p3;
        // Set by hand, as are the kind and the parameters, because the writer takes the number of
        // children from the node itself.
        root->childCount = 0;
        EXPECT_EQ(WriteText(expression), c.text);
        // The table agrees with the C library's "%f".
        EXPECT_EQ(WriteText(expression), ExpectedText(root));
    }
}

TEST(TextWriter, FunctionParametersAreNotWritten)
{
    Expression expression;
    ExprNode* root = expression.ResetPool();
    root->kind = K_SIN;
    // Values other than zero, so that a writer that let them through would give a visibly
    // different text.
    root->param[0] = root->param[1] = root->param[2] = 0.5;
    root->childCount = 1;
    ExprNode* child = expression.NewNode();
    root->child[0] = child;
    child->kind = K_Y;
    child->childCount = 0;
    EXPECT_EQ(WriteText(expression), "sin[Y[]]");
}

// Takes generated trees through writing, reading and writing again. The seeds are fixed, so a
// failure repeats with the seed named in the trace.
TEST(TextWriter, GeneratedTreesRoundTrip)
{
    GenerationSettings settings;
    InitCatalogue(settings);
    std::set<NodeKind> seen;
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Random15 random(seed);
        Expression generated({nullptr, nullptr, &settings, &random});
        generated.ResetPool();
        ASSERT_EQ(generated.Generate(), 1);

        const std::string first = WriteText(generated);
        // Compares the writer with the separate formatting in ExpectedText, so a fault shared by
        // writer and reader is still noticed.
        EXPECT_EQ(first, ExpectedText(generated.GetRoot()));

        Expression back;
        ASSERT_NE(ReadText(back, first).next, nullptr);
        EXPECT_EQ(Shape(back.GetRoot()), Shape(generated.GetRoot()));

        // Parameters come back as their six-decimal text reads.
        std::vector<const ExprNode*> want, got;
        PreOrder(generated.GetRoot(), want);
        PreOrder(back.GetRoot(), got);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            seen.insert(want[i]->kind);
            // Formats the value with six decimals and converts it back with the C library, which
            // gives the exact double that the reader should return. A value of 0.1234567 is thus
            // expected as 0.123457.
            const auto rounded = [&](int p) { return std::strtod(PrintfF(want[i]->param[p]).c_str(), nullptr); };
            const double* q = got[i]->param;
            switch (want[i]->kind) {
            case K_BW:
                EXPECT_EQ(q[0], rounded(0));
                EXPECT_EQ(q[1], rounded(0));
                EXPECT_EQ(q[2], rounded(0));
                break;
            case K_RGB:
            case K_SPIRC:
                EXPECT_EQ(q[0], rounded(0));
                EXPECT_EQ(q[1], rounded(1));
                EXPECT_EQ(q[2], rounded(2));
                break;
            case K_R2C:
                EXPECT_EQ(q[0], rounded(0));
                // The third value was never written, so it comes back as zero whatever the
                // generated tree held.
                EXPECT_EQ(q[1], rounded(1));
                EXPECT_EQ(q[2], 0.0);
                break;
            case K_SPIR:
                // All three are compared with the third original value, the one that the writer
                // puts in the text.
                EXPECT_EQ(q[0], rounded(2));
                EXPECT_EQ(q[1], rounded(2));
                EXPECT_EQ(q[2], rounded(2));
                break;
            default:
                break;
            }
        }

        // Rounding happens once: a value already read from six decimals is written with the same
        // digits, so the second text equals the first.
        EXPECT_EQ(WriteText(back), first);
    }
    // The seeds reach every kind that stores parameters.
    for (NodeKind kind : {K_BW, K_RGB, K_R2C, K_SPIR, K_SPIRC})
        EXPECT_EQ(seen.count(kind), 1u) << KindName[kind];
}

TEST(TextWriter, GeneratedTreesWithPicturesRoundTrip)
{
    GenerationSettings settings;
    InitCatalogue(settings);
    settings.Prob[K_PIC] = 0.3;
    // Trees without a picture are skipped by the continue below, so this counter must end above
    // zero or the loop would have compared nothing.
    int withPicture = 0;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        NamedPicture picture("/home/art/pics/p.jpg");
        Random15 random(seed);
        Expression generated({nullptr, &picture, &settings, &random});
        generated.ResetPool();
        generated.Generate();
        const std::string first = WriteText(generated);
        if (generated.UpdateUsesPicture() == 0)
            continue;
        ++withPicture;
        // The name goes with the first "PIC" node in pre-order, every later one is empty.
        std::vector<const ExprNode*> nodes;
        PreOrder(generated.GetRoot(), nodes);
        std::size_t pictures = 0;
        for (const ExprNode* n : nodes)
            pictures += n->kind == K_PIC;
        const auto count = [&](const std::string& what) {
            std::size_t n = 0;
            // Starts again one byte after each hit, so every occurrence is counted.
            for (std::size_t at = first.find(what); at != std::string::npos; at = first.find(what, at + 1))
                ++n;
            return n;
        };
        EXPECT_EQ(count("PIC["), pictures);
        // The part of the path shared with the directory of the text file is dropped, and the rest
        // is written with backslashes.
        EXPECT_EQ(count("PIC[\\pics\\p.jpg]"), 1u);
        EXPECT_EQ(count("PIC[]"), pictures - 1);
        // Both searches must end at the same offset, which proves that the node with the name is
        // the first picture node in the text.
        EXPECT_EQ(first.find("PIC["), first.find("PIC[\\pics\\p.jpg]"));

        Expression back({nullptr, &picture, nullptr, nullptr});
        ASSERT_NE(ReadText(back, first).next, nullptr);
        EXPECT_TRUE(back.m_usesPicture);
        EXPECT_EQ(back.m_pictureFile, "/home/art/pics/p.jpg");
        EXPECT_EQ(WriteText(back), first);
    }
    EXPECT_GT(withPicture, 0);
}

TEST(TextWriter, TwoPictureNodesCarryOneName)
{
    // The name reaches the writer from this link; the test itself never sets m_pictureFile.
    NamedPicture picture("/home/art/sunset.jpg");
    Expression expression({nullptr, &picture, nullptr, nullptr});
    ExprNode* root = expression.ResetPool();
    root->kind = K_PLUS;
    root->childCount = 2;
    for (int i = 0; i < 2; ++i) {
        ExprNode* child = expression.NewNode();
        child->kind = K_PIC;
        child->childCount = 0;
        root->child[i] = child;
    }

    const std::string text = WriteText(expression);
    EXPECT_EQ(text, "plus[PIC[\\sunset.jpg],PIC[]]");
    EXPECT_TRUE(expression.m_pictureFileWritten);

    // Without a reset of the once-per-file flag no name is written again.
    TextArchiveWriter again(kFilePath);
    // Calls Write directly, because WriteText would clear the flag that this step relies on.
    expression.Write(again, expression.GetRoot());
    EXPECT_EQ(again.Text(), "plus[PIC[],PIC[]]");

    Expression back({nullptr, &picture, nullptr, nullptr});
    ASSERT_NE(ReadText(back, text).next, nullptr);
    EXPECT_TRUE(back.m_usesPicture);
    EXPECT_EQ(back.m_pictureFile, "/home/art/sunset.jpg");
    EXPECT_EQ(Shape(back.GetRoot()), "plus(PIC,PIC)");
}

TEST(TextReader, PictureNameOfEarlierReadsIsKept)
{
    // One expression serves all three reads on purpose: resetting the pool drops the tree, but the
    // picture name must outlast it.
    Expression expression;
    ASSERT_NE(ReadText(expression, "plus[PIC[/a/first.jpg],PIC[/a/second.jpg]]").next, nullptr);
    EXPECT_EQ(expression.m_pictureFile, "/a/second.jpg");   // the last name read

    ASSERT_NE(ReadText(expression, "PIC[]").next, nullptr);   // an empty name keeps it
    EXPECT_TRUE(expression.m_usesPicture);
    EXPECT_EQ(expression.m_pictureFile, "/a/second.jpg");

    ASSERT_NE(ReadText(expression, "X[]").next, nullptr);     // each read recomputes the flag
    EXPECT_FALSE(expression.m_usesPicture);
}

TEST(TextWriter, PicturePathWithCommaIsNotWritten)
{
    // The reader would end the name at the comma and name another file: no name is written.
    NamedPicture picture("/other/my,picture.jpg");
    Expression expression({nullptr, &picture, nullptr, nullptr});
    ExprNode* root = expression.ResetPool();
    root->kind = K_PIC;
    root->childCount = 0;
    const std::string text = WriteText(expression);
    // Dropping the name keeps the node, so the tree is still complete. Reading it back sets
    // m_usesPicture while m_pictureFile stays empty.
    EXPECT_EQ(text, "PIC[]");

    Expression back;
    ASSERT_NE(ReadText(back, text).next, nullptr);
    EXPECT_TRUE(back.m_usesPicture);
    EXPECT_EQ(back.m_pictureFile, "");
}

// ---------------------------------------------------------------- locale

namespace {

// Switches LC_NUMERIC for one scope.
class NumericLocale {
public:
    explicit NumericLocale(const char* name)
    {
        // A null name only asks for the current setting. The result is copied at once, because the
        // next setlocale call may overwrite the string it points to.
        const char* old = std::setlocale(LC_NUMERIC, nullptr);
        m_old = old ? old : "C";
        // A locale that is not installed gives null and leaves the setting unchanged; Active then
        // tells the test to try the next one.
        m_active = std::setlocale(LC_NUMERIC, name) != nullptr;
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT. The
    // locale belongs to the whole process, so without this later tests would format with a decimal
    // comma.
    ~NumericLocale() { std::setlocale(LC_NUMERIC, m_old.c_str()); }
    bool Active() const { return m_active; }

private:
    std::string m_old;
    bool m_active = false;
};

} // namespace

TEST(TextFormat, IndependentOfNumericLocale)
{
    // Systems spell and install locales differently, so several names are tried and the first one
    // with a decimal comma decides.
    const char* candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                "es_ES.UTF-8", "it_IT.UTF-8", "ru_RU.UTF-8", "de_DE", "fr_FR"};
    // Already in the writer's own form, with six decimals, so it can also serve as the expected
    // output.
    const char* text = "rgb[RGB[0.250000,-0.500000,1.000000],R2C[0.500000,-0.250000,],BW[-0.125000]]";

    for (const char* name : candidates) {
        NumericLocale locale(name);
        // A locale may load and still use a decimal point, which would prove nothing, so the
        // separator itself is checked.
        if (!locale.Active() || std::string(std::localeconv()->decimal_point) != ",")
            continue;

        Expression expression;
        // With a comma as separator, C library conversion would stop after the 0 of "0.250000",
        // and its "%f" would write "0,250000", which the format would take for two numbers.
        ASSERT_NE(ReadText(expression, text).next, nullptr) << name;
        const std::vector<Params> params = TerminalParams(expression.GetRoot());
        ASSERT_EQ(params.size(), 3u);
        EXPECT_EQ(params[0].p1, 0.25);
        EXPECT_EQ(params[0].p2, -0.5);
        EXPECT_EQ(params[1].p2, -0.25);
        EXPECT_EQ(params[2].p1, -0.125);
        EXPECT_EQ(WriteText(expression), text) << name;
        return;
    }
    // Reports the test as skipped, not passed, when no candidate could put the format to the test.
    GTEST_SKIP() << "no locale with a decimal comma is installed";
}
