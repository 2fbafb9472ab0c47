// The pool of files, built from plain text and small generated pictures.
#include "filepool.h"

#include <QBuffer>
#include <QImage>

namespace {

// A balanced tree of about 2^depth leaves that reads both coordinates everywhere.
QByteArray Balanced(int depth, int& counter)
{
    if (depth == 0) {
        const int k = counter++;
        // The first four leaves are `X[]`, `Y[]`, `BW[-0.700000]` and
        // `RGB[0.100000,-0.250000,0.428571]`. The `BW` values run from -0.9 to 0.9 and the last
        // `RGB` value from 0 to 6/7.
        switch (k % 4) {
        case 0:
            return "X[]";
        case 1:
            return "Y[]";
        case 2:
            return "BW[" + QByteArray::number((k % 19) / 10.0 - 0.9, 'f', 6) + "]";
        default:
            return "RGB[0.100000,-0.250000," + QByteArray::number((k % 7) / 7.0, 'f', 6) + "]";
        }
    }
    static const char* const kFunctions[] = {"plus", "times", "minus", "max", "min", "cross"};
    // The name is picked before the branches are built, so `counter` is still the number of the
    // first leaf below. At depth 1 that gives `times` for leaf 0 and `max` for leaf 2.
    const char* name = kFunctions[(depth + counter) % 6];
    // Two statements fix the order in which the branches advance `counter`. Calling both inside
    // one expression could leave that order to the compiler and change the text.
    const QByteArray left = Balanced(depth - 1, counter);
    const QByteArray right = Balanced(depth - 1, counter);
    QByteArray node = QByteArray(name) + "[" + left + "," + right + "]";
    return (depth % 3 == 0) ? "sin[" + node + "]" : node;
}

// A chain of one-argument functions `levels` deep.
QByteArray Chain(int levels)
{
    static const char* const kUnary[] = {"sin", "cos", "neg", "id", "curt", "cub"};
    QByteArray open, close;
    // The innermost `plus` counts as one level, hence `levels - 1` turns: 3 gives
    // `sin[cos[plus[X[],Y[]]]]`, and 1 gives the `plus` alone.
    for (int k = 0; k < levels - 1; ++k) {
        open += kUnary[k % 6];
        open += '[';
        close += ']';
    }
    return open + "plus[X[],Y[]]" + close;
}

QByteArray Png(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Row 0 and column 0 have `seed` as their blue value, and the other blue values are shifted by
    // it, so pictures with different seeds differ.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, (x * y * 37 + seed) & 0xFF));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

std::vector<PoolFile> MakePool()
{
    int counter = 0;
    using Kind = PoolFile::Kind;
    // `picture.tesu` relies on the `picture.png` entry below, while `not-there.png` must never
    // become an entry. CheckSettledPictures in session.cpp repeats the sizes 20x14 and 12x18, so
    // both places have to change together.
    return {
        {"small.tesu", "sin[plus[X[],times[Y[],BW[0.500000]]]]", Kind::Expression},
        {"every-kind.tesu",
         "rgb[plus[sin[X[]],cos[Y[]]],if[R[],exp[ln[R2[]]],neg[curt[cub[PHI[]]]]],"
         "if3[XYM[],times[CIR[],div1[SPIR[0.250000],SPIRC[0.100000,-0.200000,0.300000]]],"
         "fmod[min[R2C[0.500000,-0.250000,],maxg[BW[0.125000],RGB[0.100000,0.200000,0.300000]]],"
         "ming[max[X[],Y[]],minus[cross[X[],Y[]],id[X[]]]]]]]",
         Kind::Expression},
        {"large.tesu", Balanced(10, counter), Kind::Expression},
        {"deep.tesu", Chain(990), Kind::Expression},
        {"picture.tesu", "plus[times[PIC[picture.png],X[]],BW[-0.250000]]", Kind::Expression},
        {"missing-picture.tesu", "minus[PIC[not-there.png],Y[]]", Kind::Expression},
        {"broken-end.tesu", "plus[X[],sin[", Kind::Broken},
        {"broken-name.tesu", "plus[X[],Sine[Y[]]]", Kind::Broken},
        {"broken-number.tesu", "BW[1.500000]", Kind::Broken},
        {"too-deep.tesu", Chain(1100), Kind::Broken},
        {"empty.tesu", "", Kind::Broken},
        {"picture.png", Png(20, 14, 3), Kind::Picture},
        {"other.png", Png(12, 18, 91), Kind::Picture},
        {"not-a-picture.png", "these bytes are no picture", Kind::BrokenPicture},
    };
}

} // namespace

const std::vector<PoolFile>& PoolFiles()
{
    static const std::vector<PoolFile> files = MakePool();
    return files;
}

QStringList PoolExpressionNames()
{
    QStringList names;
    for (const PoolFile& file : PoolFiles())
        if (file.kind == PoolFile::Kind::Expression || file.kind == PoolFile::Kind::Broken)
            names.append(file.name);
    return names;
}

QStringList PoolPictureNames()
{
    QStringList names;
    for (const PoolFile& file : PoolFiles())
        if (file.kind == PoolFile::Kind::Picture)
            names.append(file.name);
    // A second pass puts the undecodable file last wherever it stands in the pool.
    for (const PoolFile& file : PoolFiles())
        if (file.kind == PoolFile::Kind::BrokenPicture)
            names.append(file.name);
    return names;
}
