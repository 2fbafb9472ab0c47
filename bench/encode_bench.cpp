// The cost of writing pictures: the same 100 rasters of 256 x 256 (random trees, rendered once)
// encoded in memory as PNG, as BMP and, for comparison, as PNG through Qt's own writer, each
// with the expression's text where the type keeps it, as a batch writes them.
//
// Every type is timed in turn over all the rasters, REPETITIONS times (5 unless given); the
// table gives milliseconds a picture (minimum, median, maximum of the repetitions) and the
// bytes of all pictures, then the ratios of the medians to BMP.
//
// Usage: encode_bench [REPETITIONS]
#include "calcjob.h"
#include "embeddedtext.h"
#include "expression.h"
#include "imagefile.h"
#include "imageformats.h"
#include "random15.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kPictures = 100;
constexpr int kSide = 256;

struct Picture {
    Raster raster;
    std::string text;
};

std::vector<Picture> RenderPictures()
{
    GenerationSettings settings;
    std::vector<Picture> pictures;
    for (int k = 1; k <= kPictures; ++k) {
        Random15 random(k);
        Expression expression(ExprContext{nullptr, nullptr, &settings, &random});
        expression.ResetPool();
        expression.Generate();
        expression.SetContext({});
        Picture picture{Raster(kSide, kSide), EmbeddedExpressionText(expression)};
        CalcJob job;
        job.m_target = &picture.raster;
        if (!job.CalcRaster(expression.GetRoot()))
            std::printf("picture %d does not render\n", k);
        pictures.push_back(std::move(picture));
    }
    return pictures;
}

// The bytes of one picture, or none when its encoder failed.
using Encoder = std::function<std::size_t(const Picture&)>;

Encoder Through(const ImageFormat& format)
{
    return [&format](const Picture& picture) {
        std::string bytes, reason;
        return EncodeImage(picture.raster, format, bytes, reason, picture.text) == kSaveOk ? bytes.size() : 0;
    };
}

// Qt's PNG writer at its default settings, the text set on the image as the other types take it.
std::size_t ThroughQtPng(const Picture& picture)
{
    QImage image(reinterpret_cast<const uchar*>(picture.raster.Data()), picture.raster.Width(),
                 picture.raster.Height(), static_cast<qsizetype>(picture.raster.Width()) * 4, QImage::Format_RGB32);
    image.setText(QStringLiteral("Tesu"), QString::fromStdString(picture.text));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    return writer.write(image) ? static_cast<std::size_t>(bytes.size()) : 0;
}

struct Row {
    Row(const char* rowName, Encoder rowEncoder) : name(rowName), encode(std::move(rowEncoder)) {}

    const char* name;
    Encoder encode;
    std::vector<double> msPerPicture;
    std::size_t bytes = 0;
    bool failed = false;

    double Median() const
    {
        std::vector<double> sorted = msPerPicture;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv)
{
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<ImageFormat> formats = WritableImageFormats();
    const ImageFormat* png = FindWriteFormat("a.png", formats);
    const ImageFormat* bmp = FindWriteFormat("a.bmp", formats);
    if (png == nullptr || bmp == nullptr) {
        std::printf("PNG and BMP must both be writable\n");
        return 1;
    }
    std::printf("rendering %d pictures of %d x %d...\n", kPictures, kSide, kSide);
    const std::vector<Picture> pictures = RenderPictures();

    std::vector<Row> rows = {{"PNG", Through(*png)}, {"BMP", Through(*bmp)}, {"PNG (Qt's writer)", ThroughQtPng}};
    // The types take turns within each repetition, so that a slower spell of the machine falls
    // on all of them.
    for (int r = 0; r < repetitions; ++r)
        for (Row& row : rows) {
            std::size_t bytes = 0;
            const auto start = std::chrono::steady_clock::now();
            for (const Picture& picture : pictures) {
                const std::size_t size = row.encode(picture);
                row.failed = row.failed || size == 0;
                bytes += size;
            }
            const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
            row.msPerPicture.push_back(spent.count() / kPictures);
            row.bytes = bytes;
        }

    std::printf("%-18s %9s %9s %9s %12s   (ms a picture over %d repetitions)\n", "type", "min", "median", "max",
                "bytes", repetitions);
    for (const Row& row : rows) {
        const auto [low, high] = std::minmax_element(row.msPerPicture.begin(), row.msPerPicture.end());
        std::printf("%-18s %9.3f %9.3f %9.3f %12zu%s\n", row.name, *low, row.Median(), *high, row.bytes,
                    row.failed ? "   (some pictures failed)" : "");
    }
    const double bmpMedian = rows[1].Median();
    std::printf("PNG / BMP encoding time: %.2f (Qt's PNG writer / BMP: %.2f); PNG bytes / Qt's PNG bytes: %.3f\n",
                rows[0].Median() / bmpMedian, rows[2].Median() / bmpMedian,
                static_cast<double>(rows[0].bytes) / static_cast<double>(rows[2].bytes));
    return 0;
}
