// The image codecs on Qt's image readers and writers: the module that imageio loads when a
// picture is first read or written (see imagecodecs.h).
#include "imagecodecs.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// A device that writes into a string at its position, as a file would (the TIFF writer goes
// back to fill in offsets): an encoder's output in the caller's own buffer, not in a copy of
// Qt's (a 4096 x 4096 BMP is 48 MB).
class StringDevice final : public QIODevice {
public:
    explicit StringDevice(std::string& bytes) : m_bytes(bytes) {}

    qint64 size() const override { return static_cast<qint64>(m_bytes.size()); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        const auto at = static_cast<std::size_t>(pos());
        const auto count = static_cast<std::size_t>(size);
        try {
            if (m_bytes.size() < at + count)
                m_bytes.resize(at + count);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        std::memcpy(m_bytes.data() + at, data, count);
        return size;
    }

private:
    std::string& m_bytes;
};

std::vector<std::string> NamesOf(const QList<QByteArray>& formats)
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(formats.size()));
    for (const QByteArray& format : formats)
        names.push_back(format.toStdString());
    return names;
}

bool ReadFrom(QImageReader& reader, const std::string& key, PictureText& picture)
{
    picture = {};
    const QByteArray format = reader.format();
    if (format.isEmpty())
        return false;
    picture.format = format.toStdString();
    const QString textKey = QString::fromStdString(key);
    // The reader's own text folds runs of white space; the decoded image keeps the text as
    // written. A picture too large to decode still gives the folded text.
    QString text = reader.text(textKey);
    if (text.isEmpty())
        return true;
    const QImage image = reader.read();
    if (!image.isNull() && !image.text(textKey).isEmpty())
        text = image.text(textKey);
    picture.text = text.toStdString();
    return true;
}

class QtImageCodecs final : public ImageCodecs {
public:
    std::vector<std::string> ReadableNames() const override { return NamesOf(QImageReader::supportedImageFormats()); }
    std::vector<std::string> WritableNames() const override { return NamesOf(QImageWriter::supportedImageFormats()); }

    bool Encode(const std::uint32_t* pixels, int width, int height, const std::string& codec, const std::string& key,
                const std::string& text, std::string& bytes, std::string& reason) const override
    {
        // A read-only view of the pixels: Format_RGB32 has their layout (0xffRRGGBB words, the
        // top byte ignored). Any conversion an encoder makes works on a copy.
        QImage image(reinterpret_cast<const uchar*>(pixels), width, height, static_cast<qsizetype>(width) * 4,
                     QImage::Format_RGB32);
        if (image.isNull()) {
            reason = "there is no picture";
            return false;
        }
        // The image's own text, not QImageWriter::setText, which folds runs of white space (a
        // picture name may hold two spaces). Setting it copies no pixels.
        if (!text.empty())
            image.setText(QString::fromStdString(key), QString::fromStdString(text));
        StringDevice device(bytes);
        device.open(QIODevice::WriteOnly);
        QImageWriter writer(&device, QByteArray::fromStdString(codec));
        if (!writer.write(image)) {
            reason = writer.errorString().toStdString();
            return false;
        }
        return true;
    }

    bool ReadText(const std::string& path, const std::string& key, PictureText& picture) const override
    {
        QImageReader reader(QString::fromStdString(path));
        reader.setDecideFormatFromContent(true);
        return ReadFrom(reader, key, picture);
    }

    bool ReadTextFromBytes(std::string_view bytes, const std::string& key, PictureText& picture) const override
    {
        QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        return ReadFrom(reader, key, picture);
    }

    bool Decode(const std::string& path, int maxWidth, int maxHeight, const PixelAllocator& allocate, int& fullWidth,
                int& fullHeight, std::string& reason) const override
    {
        QImageReader reader(QFile::decodeName(QByteArray::fromStdString(path)));
        reader.setAutoTransform(false);   // pixels as stored, so that the clip is the stored top-left corner

        // Handlers that know the size before decoding are asked for the top-left clip only.
        // Those that cannot clip decode the whole picture (within the allocation limit) and
        // QImageReader cuts it; the cut below catches any handler that still gives more.
        const QSize announced = reader.size();
        bool clipped = false;
        if (announced.isValid() && (announced.width() > maxWidth || announced.height() > maxHeight)) {
            reader.setClipRect(
                QRect(0, 0, std::min(announced.width(), maxWidth), std::min(announced.height(), maxHeight)));
            clipped = true;
        }

        QImage image;
        if (!reader.read(&image) || image.isNull()) {
            if (reader.error() == QImageReader::UnsupportedFormatError)
                reason = "not a picture, or of a type that cannot be read";
            else
                reason = "not a picture that can be read: " + reader.errorString().toStdString();
            return false;
        }

        const QSize full = clipped ? announced : image.size();
        const int width = std::min(image.width(), maxWidth);
        const int height = std::min(image.height(), maxHeight);
        if (width != image.width() || height != image.height())
            image = image.copy(0, 0, width, height);
        // Premultiplied alpha is each colour laid over black; the alpha byte is then dropped.
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        std::uint32_t* target = nullptr;
        if (image.isNull() || image.width() != width || image.height() != height ||
            (target = allocate(width, height)) == nullptr) {
            reason = std::strerror(ENOMEM);
            return false;
        }
        for (int y = 0; y < height; ++y) {
            const auto* source = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                target[static_cast<std::size_t>(y) * width + x] = static_cast<std::uint32_t>(source[x]) & 0x00FFFFFFu;
        }
        fullWidth = full.width();
        fullHeight = full.height();
        return true;
    }
};

// Qt's messages, for a program that says what went wrong itself: only a fatal one is printed.
void PrintOnlyFatalMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg)
        std::fprintf(stderr, "tesu-cli: %s\n", text.toLocal8Bit().constData());
}

} // namespace

extern "C" __attribute__((visibility("default"))) ImageCodecs* TesuCreateImageCodecs()
{
    return new (std::nothrow) QtImageCodecs;
}

extern "C" __attribute__((visibility("default"))) void TesuQuietImageCodecs()
{
    qInstallMessageHandler(PrintOnlyFatalMessages);
}
