// The ".tesu" text format: one line of bracketed prefix notation.
#include "expression.h"

#include "inputpicturelink.h"
#include "messagesink.h"
#include "numbertext.h"
#include "picturepath.h"
#include "printabletext.h"
#include "textarchive.h"

#include <cmath>
#include <cstdio>

namespace {

// Writes an expression tree as nested "Name[...]" text and reads such text back. Both directions
// recurse over the tree in prefix order and share the depth limit kMaxTreeDepth. The reader fills
// a node that its caller already took from the pool, then returns a fresh node for whatever comes
// next together with the byte after the closing bracket, which tells the parent whether another
// argument follows. Failures are kept in m_readFailure and travel up as a null node. The picture
// name is gathered during the reading and acted on only when the whole tree has been accepted.
constexpr std::size_t kMaxToken = 256;

// Vertical tab and form feed are not skipped here, nor are they binary, so they stay in the token.
bool IsSkipped(int c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }
bool IsDelimiter(int c) { return c == '[' || c == ',' || c == ']'; }

enum class TokenEnd { Delimiter, EndOfStream, TooLong, Binary };

// Collects one token; `start` receives the offset of its first byte (or of its delimiter
// when it is empty).
TokenEnd CollectToken(TextArchiveReader& archive, std::string& token, int& endChar, std::size_t& start)
{
    token.clear();
    start = archive.Position();
    for (;;) {
        const int c = archive.Get();
        if (c < 0)
            return TokenEnd::EndOfStream;
        // White space is dropped inside a token too, so "B W[" gives the token "BW". `start` moves
        // along only until the first kept byte.
        if (IsSkipped(c)) {
            if (token.empty())
                start = archive.Position();
            continue;
        }
        if (IsDelimiter(c)) {
            endChar = c;
            return TokenEnd::Delimiter;
        }
        if (IsBinaryByte(c)) {
            endChar = c;
            return TokenEnd::Binary;
        }
        // Tested after the delimiter, so a token of exactly 256 characters is still accepted when
        // a delimiter comes next.
        if (token.size() == kMaxToken)
            return TokenEnd::TooLong;
        token.push_back(static_cast<char>(c));
    }
}

const char* const kEndsEarly = "the text ends before the tree is complete";
const char* const kNoNodeText = "the tree has more nodes than the memory for it holds";

std::string TokenTooLongText() { return "a name or number of more than " + std::to_string(kMaxToken) + " characters"; }

std::string MissingArgumentsText(NodeKind kind)
{
    const int arity = KindArity[kind];
    return std::string(KindName[kind]) + " needs " + std::to_string(arity) + (arity == 1 ? " argument" : " arguments");
}

} // namespace

// Reads one number inside a terminal's brackets; fails when it is not ended by "," or "]"
// or its magnitude exceeds 1.
bool Expression::ReadNumber(TextArchiveReader& archive, NodeKind kind, double& value, int& endChar)
{
    std::string token;
    std::size_t start = 0;
    switch (CollectToken(archive, token, endChar, start)) {
    case TokenEnd::EndOfStream:
        return FailRead(archive.Position(), kEndsEarly);
    case TokenEnd::TooLong:
        return FailRead(archive.Position() - 1, TokenTooLongText());
    case TokenEnd::Binary:
        return FailBinary(archive.Position() - 1, endChar);
    case TokenEnd::Delimiter:
        break;
    }
    // A delimiter is "[", "," or "]"; with "[" ruled out, the caller can rely on `endChar` being
    // one of the other two.
    if (endChar == '[')
        return FailRead(start, std::string(KindName[kind]) + " holds numbers, not nodes");
    // Like atof: leading white space that the token kept (vertical tab, form feed) is skipped.
    value = ParseNumberPrefix(token, true);
    // An empty token has already become 0, so "BW[]" reads as black-and-white value 0 and passes
    // this test.
    if (std::fabs(value) > 1.0)
        return FailRead(start, "the number " + PrintableExcerpt(token) + " lies outside -1 to 1");
    return true;
}

// Returns false in each case, so that a caller can record the failure and leave in one statement.
bool Expression::FailRead(std::size_t offset, std::string reason)
{
    // The innermost failure is the one that explains the others.
    if (m_readFailure.reason.empty())
        m_readFailure = {offset, std::move(reason), false};
    return false;
}

bool Expression::FailBinary(std::size_t offset, int byte)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned>(byte));
    // Looked up before FailRead fills the reason: the binary flag may be set only when this
    // failure is the one that is kept.
    const bool first = m_readFailure.reason.empty();
    FailRead(offset, std::string("binary data, not text (byte ") + hex + ")");
    if (first)
        m_readFailure.binary = true;
    return false;
}


// ---------------------------------------------------------------- writing

int Expression::Write(TextArchiveWriter& archive, const ExprNode* node)
{
    // A null root writes no text. m_pictureFileWritten is not cleared here, so the caller resets
    // it before each separate text, as SettleToStoredForm does.
    if (node)
        WriteNode(archive, node, 0);
    return 1;
}

void Expression::WriteNode(TextArchiveWriter& archive, const ExprNode* node, int depth)
{
    const NodeKind kind = node->kind;
    if (kind < 0 || kind >= kKindCount)
        return;   // a failed root is never written
    const auto number = [&archive](double value) {
        return archive.ExactNumbers() ? FormatExact(value) : FormatFixed(value, 6);
    };
    archive.Put(KindName[kind]);
    archive.Put("[");
    switch (kind) {
    case K_BW:
        archive.Put(number(node->param[0]));
        break;
    case K_RGB:
    case K_SPIRC:
        archive.Put(number(node->param[0]));
        archive.Put(",");
        archive.Put(number(node->param[1]));
        archive.Put(",");
        archive.Put(number(node->param[2]));
        break;
    case K_R2C:
        archive.Put(number(node->param[0]));
        archive.Put(",");
        archive.Put(number(node->param[1]));
        // The comma after the second number leaves an empty third one: "[0.500000,0.250000,]"
        // reads back as 0.5, 0.25 and 0.
        archive.Put(",");
        break;
    case K_SPIR:
        // Only param[2] is written; ReadNode copies a lone number into all three parameters, which
        // puts it back in param[2].
        archive.Put(number(node->param[2]));
        break;
    case K_PIC:
        // Only the first picture node carries the name. Later ones are written with empty
        // brackets, which the reader takes as the name already seen.
        if (!m_pictureFileWritten) {
            const std::string current = m_context.picture ? m_context.picture->FileName() : std::string();
            archive.Put(StoredPictureName(current, archive.FilePath()));
            m_pictureFileWritten = true;
        }
        break;
    default:
        break;
    }
    if (!IsTerminal(kind) && depth < kMaxTreeDepth) {
        // The count is held to the three child slots, and the loop stops at the first null child,
        // so no empty argument is written between commas.
        const int count = node->childCount < 0 ? 0 : (node->childCount > 3 ? 3 : node->childCount);
        for (int i = 0; i < count; ++i) {
            if (!node->child[i])
                break;
            if (i > 0)
                archive.Put(",");
            WriteNode(archive, node->child[i], depth + 1);
        }
    }
    archive.Put("]");
}

// ---------------------------------------------------------------- reading

ExprNode* Expression::Read(TextArchiveReader& archive, ExprNode* root)
{
    // Both results of an earlier read are cleared first; FailRead would otherwise keep the old
    // reason.
    m_usesPicture = false;
    m_readFailure = {};
    if (!root) {
        FailRead(archive.Position(), kNoNodeText);
        return nullptr;
    }
    const ReadStep step = ReadNode(archive, root, 0);
    if (!step.next)
        return nullptr;

    InputPictureLink* picture = m_context.picture;
    // A copy, because the picture's own name can change in the calls below.
    const std::string current = picture ? picture->FileName() : std::string();
    // The name is compared as the text holds it. A full path equal to the current picture needs no
    // work; a relative name differs and is resolved against the archive's folder.
    if (m_usesPicture && m_pictureFile != current) {
        m_pictureFile = ResolvePictureFile(m_pictureFile, archive.FilePath());
        if (picture) {
            // While several files are being opened, the name is only recorded and the load counted
            // for later.
            if (picture->DeferredLoads() > 0) {
                picture->SetFileName(m_pictureFile);
                picture->AddDeferredLoad();
            } else {
                // The documents that use the picture stop before it is replaced and start again
                // after the load.
                picture->StopPictureUsers();
                picture->LoadPicture(m_pictureFile, 0);
                picture->NotifyPictureUsers();
            }
        }
    }
    // The node returned is the spare one left after the tree, not the root: callers test it for
    // null to learn whether the read succeeded.
    return step.next;
}

// Fills `node` and its subtree. In "plus[BW[0],BW[1]]" the first child takes a new node N1 and
// returns N2 with ","; N2 becomes the second child and returns N3 with "]"; N3 goes up unused. A
// tree therefore needs one pool node more than it has.
Expression::ReadStep Expression::ReadNode(TextArchiveReader& archive, ExprNode* node, int depth)
{
    const ReadStep failed{nullptr, -1};
    if (depth > kMaxTreeDepth) {
        FailRead(archive.Position(), "the tree is deeper than " + std::to_string(kMaxTreeDepth) + " levels");
        return failed;
    }

    std::string token;
    int endChar = 0;
    std::size_t start = 0;
    switch (CollectToken(archive, token, endChar, start)) {
    case TokenEnd::EndOfStream:
        FailRead(archive.Position(), kEndsEarly);
        return failed;
    case TokenEnd::TooLong:
        FailRead(archive.Position() - 1, TokenTooLongText());
        return failed;
    case TokenEnd::Binary:
        FailBinary(archive.Position() - 1, endChar);
        return failed;
    case TokenEnd::Delimiter:
        break;
    }
    // A name must end at "["; a token that ends at "," or "]" is a number in a node's place, or
    // nothing at all.
    if (endChar != '[') {
        FailRead(start, token.empty() ? "a node is missing" : "a node belongs here, not the number " + PrintableExcerpt(token));
        return failed;
    }
    const NodeKind kind = FindKind(token);
    if (kind < 0) {
        FailRead(start, token.empty() ? "a node name is missing before \"[\"" : "unknown node name \"" + PrintableExcerpt(token) + "\"");
        return failed;
    }
    node->kind = kind;
    node->childCount = 0;

    if (IsTerminal(kind)) {
        if (kind == kKindPic) {
            std::string name;
            // Read byte by byte instead of through CollectToken, which would drop the blanks of a
            // file name.
            for (;;) {
                const int c = archive.Get();
                if (c < 0) {
                    FailRead(archive.Position(), kEndsEarly);
                    return failed;
                }
                if (c == ',' || c == ']') {
                    endChar = c;
                    break;
                }
                // Tested before the byte is added, so a name of exactly kMaxPictureFile bytes is
                // still taken.
                if (name.size() == static_cast<std::size_t>(kMaxPictureFile)) {
                    if (m_context.messages)
                        m_context.messages->ShowMessage("Filename of picture too long", MessageIcon::Error);
                    FailRead(archive.Position() - 1, "a picture file name of more than " +
                                                         std::to_string(kMaxPictureFile) + " characters");
                    return failed;
                }
                name.push_back(static_cast<char>(c));
            }
            m_usesPicture = true;
            // An empty name keeps the one from an earlier picture node, or the one held before
            // this read.
            if (!name.empty())
                m_pictureFile = name;
        } else {
            double value = 0.0;
            if (!ReadNumber(archive, kind, value, endChar))
                return failed;
            // One number fills all three parameters: "RGB[0.5]" gives 0.5, 0.5, 0.5. Numbers that
            // follow overwrite the second and third.
            node->param[0] = node->param[1] = node->param[2] = value;
        }
        if (endChar == ',') {
            if (!ReadNumber(archive, kind, node->param[1], endChar))
                return failed;
            if (endChar == ',' && !ReadNumber(archive, kind, node->param[2], endChar))
                return failed;
        }
        if (endChar != ']') {
            FailRead(archive.Position() - 1, std::string(KindName[kind]) + " holds at most three numbers");
            return failed;
        }
        // The byte behind "]" is taken here for the parent, which decides by it whether to go on;
        // -1 means the text ended.
        const int after = archive.Get();
        ExprNode* next = NewNode();
        if (!next) {
            FailRead(archive.Position(), kNoNodeText);
            return failed;
        }
        return {next, after};
    }

    ExprNode* next = NewNode();
    if (!next) {
        FailRead(archive.Position(), kNoNodeText);
        return failed;
    }
    node->child[0] = next;
    ReadStep step = ReadNode(archive, next, depth + 1);
    if (!step.next)
        return failed;
    int count = 1;
    while (step.endChar == ',') {
        // Checked before the store, since `child` has three slots and a further comma would
        // announce a fourth argument.
        if (count == 3) {
            FailRead(archive.Position() - 1, std::string(KindName[kind]) + " takes at most three arguments");
            return failed;
        }
        node->child[count] = step.next;
        step = ReadNode(archive, step.next, depth + 1);
        if (!step.next)
            return failed;
        ++count;
    }
    if (step.endChar != ']') {
        // The byte after a child's "]" is the last one read.
        if (step.endChar < 0)
            FailRead(archive.Position(), kEndsEarly);
        else
            FailRead(archive.Position() - 1, "\"]\" must be followed by \",\" or \"]\"");
        return failed;
    }
    // A function without all its arguments cannot be calculated: it is refused here, with
    // the reason the calculation would give, rather than opened as a picture that never comes.
    if (count < KindArity[kind] && !m_readsMissingArguments) {
        // `start` still points at the function's name, so the failure is placed there and not at
        // its closing bracket.
        FailRead(start, MissingArgumentsText(kind));
        return failed;
    }
    // Set only once every argument is accepted; after a failure the node still counts no children,
    // although some slots are filled.
    node->childCount = count;
    return {step.next, archive.Get()};
}
