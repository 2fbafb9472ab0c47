// What the fuzz targets share: an expression loaded from bytes with a picture that only records names,
// and the checks that the fuzz targets and the corpus test run.
#pragma once

#include "calcjob.h"
#include "recordingpicture.h"
#include "messagesink.h"
#include "raster.h"
#include "expression.h"
#include "textarchive.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class FuzzExpression {
public:
    static constexpr const char* kPath = "/fuzz/folder/expression.tesu";

    // The engines are checked on trees that lack arguments as well, which files cannot hold.
    explicit FuzzExpression(bool readsMissingArguments = false)
        : m_expression(ExprContext{&m_messages, &m_picture, nullptr, nullptr})
    {
        m_expression.SetReadsMissingArguments(readsMissingArguments);
    }

    bool Load(std::string_view text)
    {
        TextArchiveReader reader(text, kPath);
        return m_expression.Read(reader, m_expression.ResetPool()) != nullptr;
    }
    std::string Save()
    {
        TextArchiveWriter writer(kPath);
        m_expression.m_pictureFileWritten = false;
        m_expression.Write(writer, m_expression.GetRoot());
        return writer.Text();
    }
    bool LongPictureName() const { return m_picture.FileName().size() > 1000; }
    const ExprNode* Root() const { return m_expression.GetRoot(); }
    long long NodeCount() const { return m_expression.NodesHandedOut(); }

private:
    SilentMessageSink m_messages;
    RecordingPictureLink m_picture;
    Expression m_expression;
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

// What loads writes back and loads again to the same text. False marks a fault.
inline bool CheckReaderRoundTrip(std::string_view text)
{
    FuzzExpression first;
    if (!first.Load(text))
        return true;
    const std::string written = first.Save();
    FuzzExpression second;
    if (!second.Load(written))
        // Only a picture name that grew past the format's limit when it was made full may
        // fail to load again.
        return first.LongPictureName();
    return second.Save() == written;
}

inline Raster FuzzRender(const ExprNode* root, const Raster* input, bool antialias, CalcEngine engine, int threads)
{
    Raster target(7, 5, 0x00123456);
    CalcJob job;
    job.m_target = &target;
    job.m_input = input;
    job.m_antialias = antialias;
    job.m_engine = engine;
    job.m_threads = threads;
    job.CalcRaster(root);
    return target;
}

inline std::vector<Raster> FuzzThumbs(const ExprNode* root, const Raster* input, CalcEngine engine)
{
    Raster target(4, 3, 0x00654321);
    std::vector<Raster> images;
    CalcJob job;
    job.m_target = &target;
    job.m_input = input;
    job.m_imageList = &images;
    job.m_engine = engine;
    job.CalcThumbnails(root);
    images.push_back(target);
    return images;
}

// Both engines give the same bytes, for rasters and for thumbnails. False marks a fault.
inline bool CheckEnginesAgree(std::string_view text)
{
    FuzzExpression expression(true);
    if (!expression.Load(text) || expression.NodeCount() > 400)
        return true;
    const Raster input = MakeFuzzPicture(3, 2);
    const ExprNode* root = expression.Root();
    for (bool antialias : {false, true})
        if (FuzzRender(root, &input, antialias, CalcEngine::Reference, 1) !=
            FuzzRender(root, &input, antialias, CalcEngine::Fast, 2))
            return false;
    return FuzzThumbs(root, &input, CalcEngine::Reference) == FuzzThumbs(root, &input, CalcEngine::Fast);
}
