// An expression settled to its stored form: it is exactly what its ".tesu" text reads back as.
#include "catalogue.h"
#include "inputpicturelink.h"
#include "random15.h"
#include "storedform.h"
#include "expression.h"
#include "textarchive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

void Collect(const ExprNode* node, std::vector<const ExprNode*>& out)
{
    out.push_back(node);
    for (int i = 0; i < node->childCount && i < 3; ++i)
        Collect(node->child[i], out);
}

// Whether two trees have the same kinds, shape and parameter bits.
bool SameTree(const ExprNode* a, const ExprNode* b)
{
    std::vector<const ExprNode*> x, y;
    Collect(a, x);
    Collect(b, y);
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i]->kind != y[i]->kind || x[i]->childCount != y[i]->childCount ||
            std::memcmp(x[i]->param, y[i]->param, sizeof x[i]->param) != 0)
            return false;
    return true;
}

// A picture link that fails the test when anything loads or changes the picture.
class UntouchablePicture final : public InputPictureLink {
public:
    explicit UntouchablePicture(std::string name) : m_name(std::move(name)) {}
    const std::string& FileName() const override { return m_name; }
    void SetFileName(const std::string&) override { ADD_FAILURE() << "picture name changed"; }
    int DeferredLoads() const override { return 0; }
    void AddDeferredLoad() override { ADD_FAILURE() << "deferred load"; }
    bool HasRaster() const override { return true; }
    void MakeBlankPicture() override { ADD_FAILURE() << "blank picture made"; }
    int LoadPicture(const std::string&, int) override
    {
        ADD_FAILURE() << "picture loaded";
        return -1;
    }
    void StopPictureUsers() override { ADD_FAILURE() << "picture users stopped"; }
    void NotifyPictureUsers() override { ADD_FAILURE() << "picture users notified"; }

private:
    std::string m_name;
};

TEST(StoredForm, GeneratedTreesBecomeWhatTheirTextReadsBack)
{
    GenerationSettings settings;
    InitCatalogue(settings);
    Random15 random;
    int changedByRounding = 0;
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        random.Seed(seed);
        Expression generated({nullptr, nullptr, &settings, &random});
        generated.ResetPool();
        ASSERT_TRUE(generated.Generate());
        Expression original;
        original.ResetPool();
        original.CopyFrom(generated.GetRoot());

        std::string text, error;
        ASSERT_TRUE(SettleToStoredForm(generated, "/pictures/a.tesu", text, error)) << error;
        EXPECT_TRUE(error.empty());

        // The text is what the writer writes of the original tree...
        TextArchiveWriter writer("/pictures/a.tesu");
        original.Write(writer, original.GetRoot());
        EXPECT_EQ(text, writer.Text());
        // ...and the settled tree is exactly what that text reads as.
        Expression read;
        TextArchiveReader reader(text, "/pictures/a.tesu");
        ASSERT_NE(read.Read(reader, read.ResetPool()), nullptr);
        EXPECT_TRUE(SameTree(generated.GetRoot(), read.GetRoot())) << "seed " << seed;
        if (!SameTree(generated.GetRoot(), original.GetRoot()))
            ++changedByRounding;
    }
    // Generated parameters have more than six decimals: settling must have changed some trees,
    // or this test would not see a settle that does nothing.
    EXPECT_GT(changedByRounding, 0);
}

TEST(StoredForm, ThePictureNamedIsRecordedNotLoaded)
{
    UntouchablePicture picture("/pictures/photo.png");
    Expression expression({nullptr, &picture, nullptr, nullptr});
    const std::string file = "PIC[photo.png]";
    // Read once without the picture link: the reader itself would load what the file names.
    expression.SetContext({});
    TextArchiveReader first(file, "/pictures/a.tesu");
    ASSERT_NE(expression.Read(first, expression.ResetPool()), nullptr);
    expression.SetContext({nullptr, &picture, nullptr, nullptr});

    std::string text, error;
    ASSERT_TRUE(SettleToStoredForm(expression, "/pictures/b.tesu", text, error)) << error;
    EXPECT_EQ(text, "PIC[\\photo.png]");
    EXPECT_EQ(expression.GetRoot()->kind, K_PIC);
    EXPECT_TRUE(expression.m_usesPicture);
    // The expression keeps its own context afterwards.
    EXPECT_EQ(expression.Context().picture, &picture);
}

} // namespace
