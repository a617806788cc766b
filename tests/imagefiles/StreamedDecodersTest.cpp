// The GIF and PNG readers that stream their rows, held to what Qt's readers make of the same
// files (the readers the programs used before, whose pictures the collection's thumbnails and
// edits were made from).

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <png.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QImageWriter>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "TestEnv.h"
#include "imaging/Img32.h"
#include "imaging/formats/GifCodec.h"
#include "imaging/formats/PictureDecoder.h"
#include "imaging/formats/PngCodec.h"
#include "imaging/formats/QtCodec.h"

namespace {

// Keeps what a decoder delivers, row by row.
class Collect final : public imaging::RowSink {
public:
    bool begin(int w, int h, int64_t) override
    {
        width = w;
        height = h;
        pixels.assign(size_t(w) * size_t(h), 0xDEADBEEFu);
        return true;
    }
    uint32_t* rowBuffer(int y) override { return pixels.data() + size_t(y) * size_t(width); }
    void rowDone(int y) override { rowsDone.push_back(y); }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    std::vector<int> rowsDone;
};

std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// ---- GIF files through giflib's writer ----

struct GifSpec {
    int screenWidth = 0, screenHeight = 0;
    int background = 0;
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    bool localTable = false;
    int transparent = -1;
    // The image's indices, row by row; fewer than width x height leaves the data short.
    std::function<int(int x, int y)> index;
};

int appendTo(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(length));
    return length;
}

ColorMapObject* table(int shift)
{
    ColorMapObject* map = GifMakeMapObject(8, nullptr);
    for (int i = 0; i < 8; ++i)
        map->Colors[i] = GifColorType{GifByteType((i * 37 + shift) & 0xFF), GifByteType((i * 91 + shift) & 0xFF),
                                      GifByteType((i * 53 + 7 * shift) & 0xFF)};
    return map;
}

std::vector<uint8_t> makeGif(const GifSpec& spec)
{
    std::string out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendTo, &error);
    ColorMapObject* global = table(0);
    ColorMapObject* local = spec.localTable ? table(100) : nullptr;
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 3, spec.background, global);
    if (spec.transparent >= 0) {
        const GifByteType control[4] = {1, 0, 0, GifByteType(spec.transparent)};
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control);
    }
    EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlace, local);
    // giflib's writer takes the rows in the order they are stored: by pass when interlaced.
    std::vector<int> order;
    if (spec.interlace) {
        for (const auto& [first, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
            for (int y = first; y < spec.height; y += step)
                order.push_back(y);
    } else {
        for (int y = 0; y < spec.height; ++y)
            order.push_back(y);
    }
    std::vector<GifPixelType> line(size_t(spec.width));
    for (int y : order) {
        for (int x = 0; x < spec.width; ++x)
            line[size_t(x)] = GifPixelType(spec.index(x, y) & 7);
        EGifPutLine(gif, line.data(), spec.width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(global);
    if (local)
        GifFreeMapObject(local);
    return bytesOf(out);
}

// A GIF of width x height (eight colours, background 6) whose LZW data gives three pixels (the
// first row of a picture three wide) and then its end code: the data ends long before the picture.
std::vector<uint8_t> gifEndingEarly(int width, int height)
{
    std::string g = "GIF89a";
    auto put16 = [&](int v) {
        g.push_back(char(v & 0xFF));
        g.push_back(char(v >> 8));
    };
    put16(width);
    put16(height);
    g += std::string("\xA2\x06\x00", 3);  // a global table of eight colours, background 6
    for (int i = 0; i < 8; ++i)
        g += std::string{char(i * 37 + 1), char(i * 91 + 1), char(i * 53 + 1)};
    g += ',';
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    g += '\0';
    // Code size 3: four-bit codes clear (8), 1, 2, 3, end (9), packed from the low bits.
    g += std::string("\x03\x03\x18\x32\x09\x00;", 7);
    return bytesOf(g);
}

// ---- PNG files ----

std::vector<uint8_t> qtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    EXPECT_TRUE(writer.write(image));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void appendPng(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) {}

// Through libpng's writer, for what Qt's writer never writes: an interlaced picture, 16-bit grey
// with alpha, a gamma chunk. Rows of 8-bit RGB, or 16-bit grey and alpha.
std::vector<uint8_t> libpngPng(int width, int height, bool interlace, bool greyAlpha16, bool gamma)
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendPng, noFlush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), greyAlpha16 ? 16 : 8,
                 greyAlpha16 ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_RGB,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (gamma)
        png_set_gAMA(png, info, 0.7);
    png_write_info(png, info);
    const size_t rowBytes = size_t(width) * (greyAlpha16 ? 4 : 3);
    std::vector<std::vector<uint8_t>> rows{size_t(height), std::vector<uint8_t>(rowBytes)};
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y) {
        for (size_t i = 0; i < rowBytes; ++i)
            rows[size_t(y)][i] = uint8_t((i * 29 + size_t(y) * 71) % 251);
        pointers.push_back(rows[size_t(y)].data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

QImage pattern(int width, int height, QImage::Format format)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37 + y * 5) & 0xFF, (x * 11 + y * 23) & 0xFF, (x * y) & 0xFF,
                                       (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 128 : 255));
    return image.convertToFormat(format);
}

// What the programs got from Qt's reader for these bytes.
Collect throughQt(const std::vector<uint8_t>& bytes, imaging::PictureFormat format)
{
    Collect qt;
    EXPECT_TRUE(imaging::decodeWithQt(bytes, format, qt).ok());
    return qt;
}

void expectSame(const Collect& ours, const Collect& qt, int tolerance, const std::string& what)
{
    ASSERT_EQ(ours.width, qt.width) << what;
    ASSERT_EQ(ours.height, qt.height) << what;
    int worst = 0;
    size_t firstBad = ours.pixels.size();
    for (size_t i = 0; i < ours.pixels.size(); ++i) {
        for (int shift : {0, 8, 16, 24}) {
            const int d = std::abs(int(ours.pixels[i] >> shift & 0xFF) - int(qt.pixels[i] >> shift & 0xFF));
            if (d > worst) {
                worst = d;
                firstBad = i;
            }
        }
    }
    EXPECT_LE(worst, tolerance) << what << ": pixel " << firstBad % size_t(ours.width) << ","
                                << firstBad / size_t(ours.width) << " is " << std::hex << ours.pixels[firstBad]
                                << ", Qt's " << qt.pixels[firstBad];
    std::vector<int> inOrder(size_t(ours.height));
    for (int y = 0; y < ours.height; ++y)
        inOrder[size_t(y)] = y;
    EXPECT_EQ(ours.rowsDone, inOrder) << what << ": every row once, top to bottom";
}

}  // namespace

TEST(StreamedDecoders, GifGivesWhatQtsReaderGave)
{
    auto checker = [](int x, int y) { return (x / 3 + y / 2) % 8; };
    struct Case {
        const char* name;
        GifSpec spec;
    };
    const Case cases[] = {
        {"whole screen", {24, 16, 1, 0, 0, 24, 16, false, false, -1, checker}},
        {"image inside a larger screen, background around it", {30, 20, 5, 4, 3, 17, 11, false, false, -1, checker}},
        {"transparent index, filled around the image", {30, 20, 5, 4, 3, 17, 11, false, false, 2, checker}},
        {"local colour table", {24, 16, 1, 0, 0, 24, 16, false, true, -1, checker}},
        {"image past the screen's edge", {20, 12, 0, 8, 5, 20, 12, false, false, -1, checker}},
        {"no screen size: the image's extent", {0, 0, 0, 3, 2, 15, 9, false, false, -1, checker}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> gif = makeGif(c.spec);
        Collect ours;
        ASSERT_TRUE(imaging::decodeGif(gif, ours).ok()) << c.name;
        expectSame(ours, throughQt(gif, imaging::PictureFormat::Gif), 0, c.name);
    }
}

// Each row from its pass, at every height (small pictures leave passes empty); held to the
// picture as it was written, since Qt's reader loses a row of some small interlaced pictures.
TEST(StreamedDecoders, InterlacedGifOfEveryHeightComesOutInRowOrder)
{
    auto index = [](int x, int y) { return (x + 3 * y) % 8; };
    for (int height = 1; height <= 19; ++height) {
        const std::vector<uint8_t> interlaced = makeGif({13, height, 0, 0, 0, 13, height, true, false, -1, index});
        const std::vector<uint8_t> plain = makeGif({13, height, 0, 0, 0, 13, height, false, false, -1, index});
        Collect ours, expected;
        ASSERT_TRUE(imaging::decodeGif(interlaced, ours).ok()) << height;
        ASSERT_TRUE(imaging::decodeGif(plain, expected).ok()) << height;
        expectSame(ours, expected, 0, "height " + std::to_string(height));
        if (height >= 5)
            expectSame(ours, throughQt(interlaced, imaging::PictureFormat::Gif), 0, "Qt, height " + std::to_string(height));
    }
}

// A GIF whose data ends early (an end code too soon, or a download or copy cut short) shows the
// rows that were read, and the rest of the picture in its background colour, through the
// decoder and through a file alike.
TEST(StreamedDecoders, GifEndingEarlyShowsWhatWasReadAndTheRestInTheBackground)
{
    // Noise, which LZW cannot pack: the file holds many data blocks, and a cut keeps the first.
    auto index = [](int x, int y) { return int((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 13) % 8; };
    const uint32_t background = 0x00255B35;  // entry 1 of the global table
    const std::vector<uint8_t> plain = makeGif({24, 160, 1, 0, 0, 24, 160, false, false, -1, index});
    const std::vector<uint8_t> interlaced = makeGif({24, 160, 1, 0, 0, 24, 160, true, false, -1, index});
    std::vector<uint8_t> plainCut(plain.begin(), plain.begin() + std::ptrdiff_t(plain.size() / 2));
    std::vector<uint8_t> interlacedCut(interlaced.begin(), interlaced.begin() + std::ptrdiff_t(interlaced.size() / 2));
    std::vector<uint8_t> endCode = gifEndingEarly(3, 40);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        const std::vector<uint8_t>& whole;
        int rowsRead;        // at least this many rows come as the whole file has them
        int firstBackground; // and from this row on every pixel is the background
        uint32_t background;
    };
    const Case cases[] = {
        {"cut short in the middle of the data", plainCut, plain, 40, 100, background},
        // Half an interlaced file holds the first passes: every eighth row, then the fourth ones.
        {"interlaced, cut short", interlacedCut, interlaced, 0, 160, background},
        {"an end code after the first row", endCode, endCode, 1, 1, 0x00DF233F},
    };
    for (const Case& c : cases) {
        Collect ours, whole;
        ASSERT_TRUE(imaging::decodeGif(c.bytes, ours).ok()) << c.name;
        ASSERT_TRUE(imaging::decodeGif(c.whole, whole).ok()) << c.name;
        ASSERT_EQ(ours.pixels.size(), whole.pixels.size()) << c.name;
        const size_t w = size_t(ours.width);
        for (int y = 0; y < c.rowsRead; ++y)
            EXPECT_TRUE(std::equal(whole.pixels.begin() + std::ptrdiff_t(y * w), whole.pixels.begin() + std::ptrdiff_t((y + 1) * w),
                                   ours.pixels.begin() + std::ptrdiff_t(y * w)))
                << c.name << ": row " << y;
        const bool cutInterlaced = &c.bytes == &interlacedCut;
        for (int y = c.firstBackground; y < ours.height; ++y)
            for (size_t x = 0; x < w; ++x)
                ASSERT_EQ(ours.pixels[size_t(y) * w + x], c.background) << c.name << ": " << x << "," << y;
        if (cutInterlaced) {
            // Rows of the first pass were read; the last pass's rows were not.
            EXPECT_TRUE(std::equal(whole.pixels.begin(), whole.pixels.begin() + std::ptrdiff_t(w), ours.pixels.begin()));
            EXPECT_TRUE(std::equal(whole.pixels.begin() + std::ptrdiff_t(152 * w),
                                   whole.pixels.begin() + std::ptrdiff_t(153 * w), ours.pixels.begin() + std::ptrdiff_t(152 * w)));
            for (size_t x = 0; x < w; ++x)
                EXPECT_EQ(ours.pixels[159 * w + x], background) << "row 159, of the last pass";
        }
        EXPECT_EQ(ours.rowsDone.size(), size_t(ours.height)) << c.name;
    }
    // Through a file, as the collection reads it.
    const std::string file = testsupport::makeTempFolder("gifcut") + "/cut.gif";
    testsupport::writeBytes(file, plainCut);
    Img32 img;
    ASSERT_TRUE(img.LoadAny(file));
    EXPECT_EQ(img.width(), 24);
    EXPECT_EQ(img.pixel(5, 159), background);
    img.Free();
}

TEST(StreamedDecoders, NotAGifFails)
{
    Collect ours;
    const std::vector<uint8_t> notGif = bytesOf("GIF89a\x05");
    EXPECT_FALSE(imaging::decodeGif(notGif, ours).ok());
    EXPECT_FALSE(imaging::readGifSize(notGif).ok());
}

TEST(StreamedDecoders, PngGivesWhatQtsReaderGave)
{
    QImage palette(21, 13, QImage::Format_Indexed8);
    palette.setColorTable({qRgba(255, 0, 0, 255), qRgba(0, 255, 0, 0), qRgba(0, 0, 255, 128), qRgba(9, 99, 199, 255)});
    for (int y = 0; y < palette.height(); ++y)
        for (int x = 0; x < palette.width(); ++x)
            palette.setPixel(x, y, uint((x + y) % 4));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int tolerance;
    };
    const Case cases[] = {
        {"colour", qtPng(pattern(23, 17, QImage::Format_RGB32)), 0},
        {"colour with alpha: the colours as they are", qtPng(pattern(23, 17, QImage::Format_ARGB32)), 0},
        {"grey", qtPng(pattern(23, 17, QImage::Format_Grayscale8)), 0},
        {"16-bit grey", qtPng(pattern(23, 17, QImage::Format_Grayscale16)), 1},
        {"16-bit colour with alpha", qtPng(pattern(23, 17, QImage::Format_RGBA64)), 1},
        {"one bit", qtPng(pattern(23, 17, QImage::Format_Mono)), 0},
        {"palette with transparent entries", qtPng(palette), 0},
        {"16-bit grey with alpha", libpngPng(19, 11, false, true, false), 1},
        {"a gamma chunk changes nothing", libpngPng(19, 11, false, false, true), 0},
    };
    for (const Case& c : cases) {
        Collect ours;
        ASSERT_EQ(imaging::decodePng(c.bytes, ours), imaging::PngDecode::Done) << c.name;
        expectSame(ours, throughQt(c.bytes, imaging::PictureFormat::Png), c.tolerance, c.name);
    }
}

TEST(StreamedDecoders, InterlacedPngIsLeftToQtAndCutShortFails)
{
    const std::vector<uint8_t> interlaced = libpngPng(19, 11, true, false, false);
    Collect ours;
    EXPECT_EQ(imaging::decodePng(interlaced, ours), imaging::PngDecode::NotStreamed);
    EXPECT_EQ(ours.width, 0) << "nothing is delivered before the decoder gives way";
    // The picture still loads, through Qt.
    Img32 img;
    EXPECT_TRUE(imaging::decodePicture(interlaced, 0, 0, [&](int w, int h) -> imaging::PixelView {
                    img.CreateForWriting(w, h);
                    return {img.pixels(), img.width(), img.height()};
                }).ok());
    EXPECT_EQ(img.width(), 19);
    img.Free();

    std::vector<uint8_t> cut = qtPng(pattern(40, 40, QImage::Format_RGB32));
    cut.resize(cut.size() / 2);
    EXPECT_EQ(imaging::decodePng(cut, ours), imaging::PngDecode::Failed);
}
