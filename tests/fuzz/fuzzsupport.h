// What the fuzz targets share: an expression loaded from bytes with a picture that only records names.
#pragma once

#include "inputpicturelink.h"
#include "messagesink.h"
#include "raster.h"
#include "tesuexpression.h"
#include "textarchive.h"

#include <cstdint>
#include <string>
#include <string_view>

class FuzzPicture final : public InputPictureLink {
public:
    const std::string& FileName() const override { return m_name; }
    void SetFileName(const std::string& path) override { m_name = path; }
    int DeferredLoads() const override { return 0; }
    void AddDeferredLoad() override {}
    bool HasRaster() const override { return true; }
    void MakeBlankPicture() override {}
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

class FuzzExpression {
public:
    static constexpr const char* kPath = "/fuzz/folder/expression.tesu";

    FuzzExpression() : m_expression(ExprContext{&m_messages, &m_picture, nullptr, nullptr}) {}

    bool Load(std::string_view text)
    {
        TextArchiveReader reader(text, kPath);
        return m_expression.Read(reader, m_expression.ResetPool()) != nullptr;
    }
    std::string Save()
    {
        TextArchiveWriter writer(kPath);
        m_expression.m_bPictureFileWritten = 0;
        m_expression.Write(writer, m_expression.GetRoot());
        return writer.Text();
    }
    bool LongPictureName() const { return m_picture.FileName().size() > 1000; }
    const ExprNode* Root() const { return m_expression.GetRoot(); }
    long long NodeCount() const { return m_expression.NodesHandedOut(); }

private:
    SilentMessageSink m_messages;
    FuzzPicture m_picture;
    CTesuExpression m_expression;
};

// A small picture of fixed colours.
inline Raster MakeFuzzPicture(int width, int height)
{
    Raster picture(width, height);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
            picture.Pixel(i, j) = PackRgb(i * 97 + 13, j * 61 + 7, (i + j) * 41);
    return picture;
}
