// Trees for the tests of variations: random parents from seeds, and reading text back.
#pragma once

#include "edittree.h"
#include "expression.h"
#include "random15.h"
#include "storedform.h"
#include "textarchive.h"

#include <memory>
#include <string>

// The tree that a default random draw with `seed` gives, as its ".tesu" file holds it.
inline std::unique_ptr<EditNode> RandomParent(std::uint32_t seed, const GenerationSettings& settings = {})
{
    Random15 random(seed);
    Expression expression({nullptr, nullptr, &settings, &random});
    expression.ResetPool();
    expression.Generate();
    std::string text, error;
    if (!SettleToStoredForm(expression, std::string(), text, error))
        return nullptr;
    return ToEditTree(expression.GetRoot());
}

inline std::unique_ptr<EditNode> ParseTree(const std::string& text)
{
    Expression expression;
    TextArchiveReader reader(text, std::string());
    if (!expression.Read(reader, expression.ResetPool()))
        return nullptr;
    return ToEditTree(expression.GetRoot());
}

// The ".tesu" text of a tree, or "error: ..." when it cannot be built.
inline std::string TextOf(const EditNode& tree)
{
    Expression expression;
    std::string error;
    if (!BuildExpression(tree, expression, error))
        return "error: " + error;
    TextArchiveWriter writer(std::string{});
    expression.Write(writer, expression.GetRoot());
    return writer.Text();
}
