// One expression tree in a pool of node blocks, with its generator, reader and writer.
#pragma once

#include "catalogue.h"
#include "exprnode.h"
#include "picturepath.h"

#include <cstddef>
#include <memory>
#include <string>

class InputPictureLink;
class MessageSink;
class Random15;
class TextArchiveReader;
class TextArchiveWriter;

// What an expression reaches outside itself. Any pointer may be null: no messages,
// no input picture, and (for the generator only) no settings or random source.
struct ExprContext {
    MessageSink* messages = nullptr;
    InputPictureLink* picture = nullptr;
    const GenerationSettings* settings = nullptr;
    Random15* random = nullptr;
};

class Expression {
public:
    static constexpr int kFirstBlockSize = 4096;
    static constexpr int kMaxFurtherBlocks = 16;
    static constexpr int kMaxPictureFile = static_cast<int>(kMaxPictureNameBytes);

    explicit Expression(ExprContext context = {});
    virtual ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    const ExprContext& Context() const { return m_context; }
    void SetContext(const ExprContext& context) { m_context = context; }

    // --- node pool ---
    ExprNode* ResetPool();
    ExprNode* NewNode();
    ExprNode* GetCurrentNode() const { return m_current; }
    ExprNode* GetRoot() const { return m_root.get(); }
    void FreePool();
    // Nodes handed out so far, the root included.
    long long NodesHandedOut() const;

    // --- builders ---
    int SetDefaultExpression();
    int CopyFrom(const ExprNode* source);
    bool UpdateUsesPicture();

    // --- random generator ---
    int Generate();
    ExprNode* Grow(ExprNode* node, unsigned level);

    // --- text format ---
    int Write(TextArchiveWriter& archive, const ExprNode* node);
    ExprNode* Read(TextArchiveReader& archive, ExprNode* root);

    // Why the last Read failed: the offset of the byte at fault in the stream (its length
    // when the text ended too early) and a short reason. Empty after a successful read.
    struct ReadFailure {
        std::size_t offset = 0;
        std::string reason;
        bool binary = false;   // the bytes are no text at all (a picture, a program...)
    };
    const ReadFailure& LastReadFailure() const { return m_readFailure; }

    // The reader refuses a function that lacks arguments, which no picture can be calculated
    // from ("plus needs 2 arguments"). Checks of the engines, which calculate such a tree up to
    // the missing argument and stop there, read them when this is set.
    void SetReadsMissingArguments(bool reads) { m_readsMissingArguments = reads; }

    bool m_usesPicture = false;
    std::string m_pictureFile;
    bool m_pictureFileWritten = false;
    bool m_noPictureWarned = false;

    int m_termCount = 0;
    int m_funcCount = 0;
    int m_termKinds[32] = {};
    int m_funcKinds[32] = {};
    double m_termProb[32] = {};
    double m_funcProb[32] = {};

private:
    struct ReadStep {
        ExprNode* next;   // the next node to fill; null on failure
        int endChar;      // the byte that ended the node, -1 at the end of the stream
    };
    ReadStep ReadNode(TextArchiveReader& archive, ExprNode* node, int depth);
    bool ReadNumber(TextArchiveReader& archive, NodeKind kind, double& value, int& endChar);
    // Records the failure unless an inner one was recorded first; always false.
    bool FailRead(std::size_t offset, std::string reason);
    // The same for a byte that no text holds; marks the failure as binary.
    bool FailBinary(std::size_t offset, int byte);
    ExprNode* CopyNode(const ExprNode* source, ExprNode* node, int depth);
    void WriteNode(TextArchiveWriter& archive, const ExprNode* node, int depth);
    ExprNode* GrowNode(ExprNode* node, unsigned level);
    const GenerationSettings& GrowSettings() const;
    Random15& GrowRandom();

    ExprContext m_context;
    ReadFailure m_readFailure;
    bool m_readsMissingArguments = false;
    std::unique_ptr<Random15> m_ownRandom;   // used only when the context names no random source

    std::unique_ptr<ExprNode[]> m_root;
    ExprNode* m_current = nullptr;
    int m_usedCount = 0;
    int m_capacityCount = 0;
    std::unique_ptr<ExprNode[]> m_blocks[kMaxFurtherBlocks];
    int m_blockCount = 0;
};
