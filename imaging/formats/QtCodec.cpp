#include "imaging/formats/QtCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace imaging {

namespace {

const char* qtFormatName(PictureFormat format)
{
    switch (format) {
    case PictureFormat::Png: return "png";
    case PictureFormat::Gif: return "gif";
    case PictureFormat::Bmp: return "bmp";
    case PictureFormat::Tiff: return "tiff";
    case PictureFormat::Ico: return "ico";
    default: return nullptr;
    }
}

void applyQtAllocationLimit()
{
    // Qt's limit is in megabytes of decoded image; ours is in pixels of four bytes. It is one
    // setting for the process, which readers on other threads read: it is set only when the
    // budget changed.
    static std::mutex mutex;
    static int applied = -1;
    const int64_t megabytes = (processPictureBudget() * 4 + (1 << 20) - 1) >> 20;
    const int limit = int(std::min<int64_t>(megabytes, 1 << 30));
    std::lock_guard lock(mutex);
    if (limit != applied) {
        QImageReader::setAllocationLimit(limit);
        applied = limit;
    }
}

// The source as a device Qt's readers read from (and seek in, as TIFF's does), a piece at a time.
class SourceDevice final : public QIODevice {
public:
    explicit SourceDevice(const PictureSource& source) : m_source(source)
    {
        // Unbuffered, so that pos() is where readData reads (as QBuffer has it).
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return qint64(m_source.size()); }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (maxSize <= 0)
            return 0;
        return qint64(m_source.readAt(uint64_t(pos()), data, size_t(maxSize)));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const PictureSource& m_source;
};

// A reader over the source, positioned on the picture to take. The source stays the caller's.
class Reader {
public:
    Reader(const PictureSource& source, const char* format) : m_device(source)
    {
        applyQtAllocationLimit();
        m_reader.setDevice(&m_device);
        m_reader.setFormat(format);
        m_reader.setDecideFormatFromContent(false);
        m_reader.setAutoTransform(false);
        if (std::strcmp(format, "ico") == 0)
            jumpToLargestIcon(source.size());
    }

    QImageReader& reader() { return m_reader; }

private:
    // The directory's count is the file's word: only entries that the file can hold are looked at.
    void jumpToLargestIcon(uint64_t fileSize)
    {
        constexpr uint64_t kDirectoryHeader = 6, kEntrySize = 16;
        const uint64_t entries = fileSize > kDirectoryHeader ? (fileSize - kDirectoryHeader) / kEntrySize : 0;
        const int count = int(std::min<uint64_t>(uint64_t(std::max(m_reader.imageCount(), 0)), entries));
        int best = 0;
        int64_t bestArea = -1;
        for (int i = 0; i < count && m_reader.jumpToImage(i); ++i) {
            const QSize s = m_reader.size();
            if (int64_t(s.width()) * s.height() > bestArea) {
                bestArea = int64_t(s.width()) * s.height();
                best = i;
            }
        }
        m_reader.jumpToImage(best);
    }

    SourceDevice m_device;  // read by the reader: made before it, gone after it
    QImageReader m_reader;
};

}  // namespace

platform::Result<QSize> readQtPictureSize(const PictureSource& source, PictureFormat format)
{
    const char* name = qtFormatName(format);
    if (!name)
        return platform::fail("no Qt reader for this format");
    Reader r(source, name);
    const QSize size = r.reader().size();
    if (!size.isValid())
        return platform::fail("picture header unreadable");
    return size;
}

namespace {

// What the picture Qt builds of the reader's file takes: its rows in the form the reader makes
// (a bit a pixel for a fax scan, a byte for a palette), four bytes a pixel when it cannot tell.
int64_t qtPictureBytes(QImageReader& reader, QSize size)
{
    const QImage::Format format = reader.imageFormat();
    const int bits = format == QImage::Format_Invalid ? 32 : int(QImage::toPixelFormat(format).bitsPerPixel());
    const int64_t rowBytes = (int64_t(size.width()) * bits + 31) / 32 * 4;
    return rowBytes * size.height();
}

}  // namespace

platform::Status decodeWithQt(const PictureSource& source, PictureFormat format, RowSink& sink)
{
    const char* name = qtFormatName(format);
    if (!name)
        return platform::fail("no Qt reader for this format");
    Reader r(source, name);
    const QSize announced = r.reader().size();
    // A reader that cannot tell the size before decoding is not trusted with the decoding.
    if (!announced.isValid() || !pictureSizeAllowed(announced.width(), announced.height()))
        return platform::fail("picture size missing or too large");
    // Qt builds the whole picture, whatever is made of it afterwards: the sink weighs it first.
    const int width = announced.width(), height = announced.height();
    if (!sink.begin(width, height, qtPictureBytes(r.reader(), announced)))
        return platform::fail("picture too large for its file");
    const QImage image = r.reader().read();
    if (image.isNull())
        return platform::fail("picture could not be decoded: " + r.reader().errorString().toStdString());
    if (image.width() != width || image.height() != height)
        return platform::fail("picture not of the size its header gave");
    // Qt's 32-bit form is read as it is; any other is converted a band of rows at a time.
    const bool direct = image.format() == QImage::Format_RGB32;
    constexpr int kBandRows = 64;
    for (int top = 0; top < height; top += kBandRows) {
        const int rows = std::min(kBandRows, height - top);
        QImage band;
        if (!direct) {
            band = image.copy(0, top, width, rows).convertToFormat(QImage::Format_RGB32);
            if (band.isNull())
                return platform::fail("out of memory converting the picture");
        }
        for (int k = 0; k < rows; ++k) {
            const uchar* in = direct ? image.constScanLine(top + k) : band.constScanLine(k);
            uint32_t* out = sink.rowBuffer(top + k);
            std::memcpy(out, in, size_t(width) * 4);
            clearFourthBytes(out, width);
            sink.rowDone(top + k);
        }
    }
    return {};
}

platform::Result<std::vector<uint8_t>> encodeWithQt(const uint32_t* pixels, int width, int height,
                                                    const char* format)
{
    // RGB32 ignores the fourth byte; three bytes a pixel keep every writer from storing it as alpha.
    const QImage view(reinterpret_cast<const uchar*>(pixels), width, height, qsizetype(width) * 4,
                      QImage::Format_RGB32);
    const QImage rgb = view.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull())
        return platform::fail("out of memory encoding the picture");
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (!writer.write(rgb))
        return platform::fail("encoding failed: " + writer.errorString().toStdString());
    return std::vector<uint8_t>(out.begin(), out.end());
}

}  // namespace imaging
