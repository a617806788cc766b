/*
 * Tests Img32's picture loading and saving and CImageLoad's drawing. Qt writes the reference
 * files, and fixture helpers build bitmaps and metafiles. Pixels are compared channel by channel,
 * and the fourth byte only has to be zero. Each format gets its own tolerance: exact for lossless
 * files, a worst-case or mean bound for JPEG. Orientation is checked with pictures whose top band
 * is red and bottom band blue, so a reader that flips rows fails. Further tests cover exact
 * LoadScaled sizes, JPEG decode scaling, failed loads that must leave the image unchanged, the
 * bitmap reader's limits, and how CImageLoad reports a broken picture and places rows in a device
 * context.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "Fakes.h"
#include "ImageFixtures.h"
#include "PictureFixtures.h"
#include "TestEnv.h"
#include "imaging/CImageLoad.h"
#include "imaging/Img32.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/PictureFormat.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"

using namespace testsupport;

namespace {

// The largest absolute difference among the three low bytes. For example, 0x00102030 against
// 0x00122A30 gives max(0, 10, 2) = 10.
int channelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)));
    return worst;
}

// Every pixel within the tolerance (a negative tolerance: the mean error within its size, for
// lossy files), and none with a fourth byte.
void expectImagesClose(const Img32& actual, const Img32& expected, int tolerance, const std::string& what)
{
    ASSERT_TRUE(actual.hasPixels()) << what;
    ASSERT_EQ(actual.width(), expected.width()) << what;
    ASSERT_EQ(actual.height(), expected.height()) << what;
    int worst = 0;
    int64_t total = 0;
    bool fourthByte = false;
    for (int r = 0; r < actual.height(); ++r)
        for (int x = 0; x < actual.width(); ++x) {
            const int d = channelDistance(actual.pixel(x, r), expected.pixel(x, r));
            worst = std::max(worst, d);
            total += d;
            fourthByte |= (actual.pixel(x, r) >> 24) != 0;
        }
    // A tolerance of -5 allows a summed distance of 5 per pixel, which is 20480 for a 64x64
    // picture.
    if (tolerance >= 0)
        EXPECT_LE(worst, tolerance) << what;
    else
        EXPECT_LE(total, int64_t(-tolerance) * actual.pixelCount()) << what << ": mean error";
    EXPECT_FALSE(fourthByte) << what << ": the fourth byte must be 0";
}

// Red top row, blue bottom row: checks a row's colour within a tolerance.
void expectOrientation(const Img32& img, int tolerance, const std::string& what)
{
    ASSERT_TRUE(img.hasPixels()) << what;
    // Uses the middle column so that scaled edges do not decide the check.
    const int mid = img.width() / 2;
    EXPECT_LE(channelDistance(img.pixel(mid, 0), kRed), tolerance) << what << ": row 0 must be the top row";
    EXPECT_LE(channelDistance(img.pixel(mid, img.height() - 1), kBlue), tolerance) << what;
}

QImage toQImage(const Img32& img)
{
    // Qt's RGB32 format expects a top byte of 0xFF, so it is set here whatever the Img32 word
    // holds.
    QImage q(img.width(), img.height(), QImage::Format_RGB32);
    for (int r = 0; r < img.height(); ++r)
        for (int x = 0; x < img.width(); ++x)
            q.setPixel(x, r, img.pixel(x, r) | 0xFF000000u);
    return q;
}

// A quality of -1 leaves Qt's default. A failed write is recorded through EXPECT_TRUE and returns
// whatever bytes were produced.
std::vector<uint8_t> qtEncoded(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Orientation fixture with thick bands, so lossy and scaled readers keep them.
Img32 bandedPicture(int width, int height)
{
    // Each band is an eighth of the height, 6 rows at 48. The middle is dark grey with a small
    // ramp of (x * 4) & 0x3F along x.
    return makeImage(width, height, [height](int x, int r) -> uint32_t {
        if (r < height / 8)
            return kRed;
        if (r >= height - height / 8)
            return kBlue;
        return 0x00404040u + uint32_t((x * 4) & 0x3F);
    });
}

// Bands of whole 16-row JPEG blocks around a smooth middle, so a lossy round trip stays close;
// 130 colours, so a GIF keeps every one.
Img32 smoothPicture()
{
    // Red and blue take rows 0 to 15 and 48 to 63. The middle varies red in 16 steps along x and
    // green in 8 steps over rows 16 to 47, giving 128 colours plus red and blue.
    return makeImage(64, 64, [](int x, int r) -> uint32_t {
        if (r < 16)
            return kRed;
        if (r >= 48)
            return kBlue;
        return uint32_t(64 + x / 4 * 8) << 16 | uint32_t(r / 4 * 12) << 8 | 0x80;
    });
}

std::string folder() { return makeTempFolder("imagefiles"); }

}  // namespace

TEST(ImageFiles, EveryReaderPutsTheTopRowInRowZero)
{
    const Img32 picture = bandedPicture(64, 48);
    const QImage q = toQImage(picture);
    const std::string dir = folder();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int tolerance;
    };
    // JPEG at quality 95 gets a tolerance of 24; the metafile comes from the fixtures and must
    // draw exactly.
    const Case cases[] = {
        {"png", qtEncoded(q, "png"), 0},
        {"bmp", qtEncoded(q, "bmp"), 0},
        {"tiff", qtEncoded(q, "tiff"), 0},
        {"ico", qtEncoded(q, "ico"), 0},
        {"jpeg", qtEncoded(q, "jpeg", 95), 24},
        {"wmf", makeBandedWmf(), 0},
    };
    for (const Case& c : cases) {
        // Named ".dat" as the screens' pictures are: the content decides.
        const std::string path = dir + "/" + c.name + "_up.dat";
        writeBytes(path, c.bytes);
        Img32 any;
        ASSERT_TRUE(any.LoadAny(path)) << c.name;
        expectOrientation(any, c.tolerance, std::string("LoadAny ") + c.name);
        Img32 scaled;
        // 32x40 changes the aspect ratio, so the scaled path must keep row order even when
        // stretching.
        ASSERT_TRUE(scaled.LoadScaled(path, 32, 40)) << c.name;
        EXPECT_EQ(scaled.width(), 32);
        EXPECT_EQ(scaled.height(), 40);
        expectOrientation(scaled, c.tolerance, std::string("LoadScaled ") + c.name);
        any.Free();
        scaled.Free();
    }
    // Qt writes such a picture with 24 bits, which our own bitmap reader takes too.
    const std::vector<uint8_t> bmp = qtEncoded(q, "bmp");
    // Byte 28 of a BMP is the low byte of the bits-per-pixel field, after the 14-byte file header.
    ASSERT_EQ(bmp[28], 24);
    writeBytes(dir + "/qt.bmp", bmp);
    Img32 fast;
    ASSERT_TRUE(fast.LoadBmp(dir + "/qt.bmp"));
    expectImagesClose(fast, picture, 0, "LoadBmp of Qt's bitmap");
    fast.Free();
}

TEST(ImageFiles, SavedPicturesReadBackAsTheyWere)
{
    const Img32 picture = smoothPicture();
    const std::vector<uint32_t> before = pixelsOf(picture);
    const std::string dir = folder();
    struct Case {
        int format;
        const char* name;
        imaging::PictureFormat expected;
        int tolerance;
    };
    // SaveAs takes numeric format codes. As the expectations show, codes 8 and 0 produce a JPEG
    // file.
    const Case cases[] = {
        {1, "bmp", imaging::PictureFormat::Bmp, 0},    {4, "jpeg", imaging::PictureFormat::Jpeg, -5},
        {5, "png", imaging::PictureFormat::Png, 0},    {6, "gif", imaging::PictureFormat::Gif, 0},
        {7, "tiff", imaging::PictureFormat::Tiff, 0},  {9, "ico", imaging::PictureFormat::Ico, 0},
        {8, "eight", imaging::PictureFormat::Jpeg, -5}, {0, "zero", imaging::PictureFormat::Jpeg, -5},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/saved_" + c.name;
        ASSERT_TRUE(picture.SaveAs(path, c.format)) << c.name;
        // The saved files have no extension, so the format is read from their bytes.
        EXPECT_EQ(imaging::sniffPictureFormat(readBytes(path)), c.expected) << c.name;
        Img32 back;
        ASSERT_TRUE(back.LoadAny(path)) << c.name;
        expectImagesClose(back, picture, c.tolerance, c.name);
        back.Free();
        EXPECT_EQ(pixelsOf(picture), before) << c.name << ": saving must not touch the picture";
    }
    Img32 fast;
    ASSERT_TRUE(fast.LoadBmp(dir + "/saved_bmp"));
    expectImagesClose(fast, picture, 0, "our bitmap through our bitmap reader");
    fast.Free();
}

TEST(ImageFiles, GifOfManyColoursKeepsItsShape)
{
    // 64 x 64 distinct colours cannot fit a 256-entry palette, hence the loose tolerance.
    const Img32 gradient = makeImage(64, 64, [](int x, int r) { return uint32_t(x * 4) << 16 | uint32_t(r * 4) << 8 | 0x80; });
    const std::string path = folder() + "/many.gif";
    ASSERT_TRUE(gradient.SaveAs(path, 6));
    Img32 back;
    ASSERT_TRUE(back.LoadAny(path));
    expectImagesClose(back, gradient, 40, "4096 colours in a 256-colour palette");
    back.Free();
}

TEST(ImageFiles, SaveWithoutAnEncoderFailsAndWritesNothing)
{
    const Img32 picture = bandedPicture(8, 8);
    const std::string dir = folder();
    // Codes 2 and 3 have no encoder; the save must fail without creating the file.
    for (int format : {2, 3}) {
        const std::string path = dir + "/meta" + std::to_string(format);
        EXPECT_FALSE(picture.SaveAs(path, format));
        EXPECT_FALSE(platform::pathExists(path));
    }
    // A failed save leaves an existing file alone.
    const std::string kept = dir + "/kept.emf";
    writeFile(kept, "old");
    EXPECT_FALSE(picture.SaveAs(kept, 2));
    EXPECT_EQ(readFileText(kept), "old");

    Img32 empty;
    // An image with no pixels cannot be saved, and a save into a missing folder fails too.
    EXPECT_FALSE(empty.SaveAs(dir + "/empty.bmp", 1));
    EXPECT_FALSE(platform::pathExists(dir + "/empty.bmp"));
    EXPECT_FALSE(picture.SaveAs(dir + "/no-such-folder/x.png", 5));
}

TEST(ImageFiles, IconIsFittedInto256)
{
    // 600x300 fitted into 256 keeps its 2:1 shape: 256x128.
    const Img32 wide = bandedPicture(600, 300);
    const std::string path = folder() + "/wide.ico";
    ASSERT_TRUE(wide.SaveAs(path, 9));
    Img32 back;
    ASSERT_TRUE(back.LoadAny(path));
    EXPECT_EQ(back.width(), 256);
    EXPECT_EQ(back.height(), 128);
    expectOrientation(back, 0, "fitted icon");
    back.Free();
}

TEST(ImageFiles, LoadScaledGivesExactlyTheSizeAsked)
{
    const Img32 picture = bandedPicture(640, 480);
    const std::string dir = folder();
    ASSERT_TRUE(picture.SaveAs(dir + "/p.jpg", 4));
    ASSERT_TRUE(picture.SaveAs(dir + "/p.png", 5));
    const struct {
        int width, height;
    } sizes[] = {{120, 120}, {64, 48}, {1024, 768}, {50, 300}, {641, 1}, {1, 1}};
    for (const char* name : {"/p.jpg", "/p.png"}) {
        for (const auto& s : sizes) {
            Img32 img;
            ASSERT_TRUE(img.LoadScaled(dir + name, s.width, s.height)) << name << " " << s.width << "x" << s.height;
            EXPECT_EQ(img.width(), s.width);
            EXPECT_EQ(img.height(), s.height);
            // Below eight rows, the red and blue bands, each an eighth of the height, may blend
            // into the middle.
            if (s.height >= 8)
                expectOrientation(img, 40, std::string(name) + " scaled");
            img.Free();
        }
    }
}

TEST(ImageFiles, ScaledFlatPictureKeepsItsColour)
{
    // Widths both below and above 300 are tried, so both shrinking and enlarging must keep a flat
    // colour exact.
    const Img32 flat = solidImage(300, 200, 0x00336699);
    const std::string path = folder() + "/flat.png";
    ASSERT_TRUE(flat.SaveAs(path, 5));
    for (int w : {7, 120, 301, 900}) {
        Img32 img;
        ASSERT_TRUE(img.LoadScaled(path, w, 13));
        for (uint32_t p : pixelsOf(img))
            ASSERT_EQ(p, 0x00336699u) << w;
        img.Free();
    }
}

TEST(ImageFiles, JpegShrinksWhileDecodingButNeverBelowTheSizeAsked)
{
    // The expected denominator is the largest of 1, 2, 4 and 8 that keeps both sides at least the
    // size asked. 4000x3000 for 500x375 gives 8 (500x375), but 501 gives 4 (1000 wide). 3x3 for
    // 1x1 still gives 8, and 0x0 asked gives 1.
    const struct {
        int width, height, minWidth, minHeight, expected;
    } cases[] = {
        {4000, 3000, 0, 0, 1},      {4000, 3000, 120, 120, 8},  {4000, 3000, 1024, 768, 2},
        {4000, 3000, 500, 375, 8},  {4000, 3000, 501, 375, 4},  {100, 100, 200, 200, 1},
        {4000, 3000, 120, 3000, 1}, {3, 3, 1, 1, 8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(imaging::jpegScaleDenominator(c.width, c.height, c.minWidth, c.minHeight), c.expected)
            << c.width << "x" << c.height << " for " << c.minWidth << "x" << c.minHeight;
}

TEST(ImageFiles, FailedLoadsLeaveTheImageAsItWas)
{
    const std::string dir = folder();
    // Cut after 20 bytes, the JPEG ends inside its header segments.
    std::vector<uint8_t> jpeg = imaging::encodeJpeg(pixelsOf(bandedPicture(16, 16)).data(), 16, 16).value();
    std::vector<uint8_t> headerOnly(jpeg.begin(), jpeg.begin() + 20);
    // A PNG header that announces 40000 x 10 pixels.
    std::vector<uint8_t> hugePng = qtEncoded(toQImage(bandedPicture(4, 4)), "png");
    // The PNG IHDR width sits in bytes 16 to 19, big-endian; 0x00009C40 is 40000.
    hugePng[16] = 0x00, hugePng[17] = 0x00, hugePng[18] = 0x9C, hugePng[19] = 0x40;
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o'}},
        {"jpeg cut inside its header", headerOnly},
        {"png wider than 32767", hugePng},
        {"emf", {1, 0, 0, 0, 0x6C, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/bad.dat";
        writeBytes(path, c.bytes);
        // A green 3x2 image, so any change made by a failed load is visible afterwards.
        Img32 img = solidImage(3, 2, kGreen);
        EXPECT_FALSE(img.LoadAny(path)) << c.name;
        EXPECT_FALSE(img.LoadScaled(path, 10, 10)) << c.name;
        EXPECT_FALSE(img.LoadBmp(path)) << c.name;
        ASSERT_TRUE(img.hasPixels()) << c.name;
        EXPECT_EQ(img.width(), 3);
        EXPECT_EQ(pixelsOf(img), pixelsOf(solidImage(3, 2, kGreen))) << c.name;
        img.Free();
    }
    Img32 img = solidImage(3, 2, kGreen);
    EXPECT_FALSE(img.LoadAny(dir + "/missing.png"));
    EXPECT_TRUE(img.hasPixels());
    img.Free();
}

TEST(ImageFiles, PngWithAlphaLoadsWithoutAFourthByte)
{
    // Format_ARGB32 with one fully transparent green pixel at (0, 0); every loaded pixel must
    // still have a zero top byte.
    QImage q(4, 4, QImage::Format_ARGB32);
    q.fill(QColor(255, 0, 0, 255));
    q.setPixel(0, 0, qRgba(0, 255, 0, 0));
    const std::string path = folder() + "/alpha.png";
    writeBytes(path, qtEncoded(q, "png"));
    Img32 img;
    ASSERT_TRUE(img.LoadAny(path));
    for (uint32_t p : pixelsOf(img))
        EXPECT_EQ(p >> 24, 0u);
    EXPECT_EQ(img.pixel(1, 1), kRed);
    img.Free();
}

TEST(LoadBmp, BottomUpAndTopDownGiveTheSameMemory)
{
    const std::vector<uint32_t> topDown = {kRed, kGreen, kBlue, 0x00010203, 0x00A0B0C0, kWhite};
    BmpSpec spec;
    spec.width = 3;  // rows of 9 bytes padded to 12
    spec.height = 2;
    spec.topDownPixels = topDown;
    const std::string dir = folder();
    writeBytes(dir + "/up.bmp", makeBmp(spec));
    // A negative height marks a BMP whose rows are stored top-down; both files must give the same
    // top-down memory.
    spec.height = -2;
    writeBytes(dir + "/down.bmp", makeBmp(spec));
    for (const char* name : {"/up.bmp", "/down.bmp"}) {
        Img32 img;
        ASSERT_TRUE(img.LoadBmp(dir + name)) << name;
        EXPECT_EQ(img.width(), 3);
        EXPECT_EQ(img.height(), 2);
        EXPECT_EQ(pixelsOf(img), topDown) << name;
        img.Free();
    }
}

TEST(LoadBmp, PaletteOfEightBitFiles)
{
    // Each index maps to a distinct colour, so a wrong palette slot shows up.
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = i << 16 | (255 - i) << 8 | (i ^ 0x55);
    const struct {
        const char* name;
        uint32_t infoSize;
        uint32_t coloursUsed;
        size_t paletteEntries;
        std::vector<uint32_t> indexes;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"used count 0 means 256", 40, 0, 256, {0, 200, 255, 7}, {palette[0], palette[200], palette[255], palette[7]}},
        {"short palette pads with black", 40, 2, 2, {0, 1, 2, 255}, {palette[0], palette[1], 0, 0}},
        {"palette after a 124-byte header", 124, 3, 3, {2, 1, 0, 0}, {palette[2], palette[1], palette[0], palette[0]}},
    };
    const std::string dir = folder();
    for (const auto& c : cases) {
        BmpSpec spec;
        spec.width = 2;
        spec.height = 2;
        spec.bitCount = 8;
        spec.infoSize = c.infoSize;
        spec.coloursUsed = c.coloursUsed;
        spec.palette.assign(palette.begin(), palette.begin() + std::ptrdiff_t(c.paletteEntries));
        spec.topDownPixels = c.indexes;
        writeBytes(dir + "/p.bmp", makeBmp(spec));
        Img32 img;
        ASSERT_TRUE(img.LoadBmp(dir + "/p.bmp")) << c.name;
        EXPECT_EQ(pixelsOf(img), c.expected) << c.name;
        img.Free();
    }
}

TEST(LoadBmp, RefusesWhatItDoesNotRead)
{
    BmpSpec good;
    good.width = 4;
    good.height = 4;
    good.topDownPixels.assign(16, kRed);
    const std::vector<uint8_t> goodBytes = makeBmp(good);
    // variant rebuilds the file from a changed spec, while patched overwrites bytes of the good
    // file at a BMP header offset: 0 signature, 10 data offset, 14 info size, 18 width, 22 height,
    // 28 bit count.
    auto variant = [&](auto change) {
        BmpSpec s = good;
        change(s);
        return makeBmp(s);
    };
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> b = goodBytes;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"run-length compressed", variant([](BmpSpec& s) { s.compression = 1; })},
        {"16 bits", patched(28, {16, 0})},
        {"32 bits", patched(28, {32, 0})},
        {"rows cut short", std::vector<uint8_t>(goodBytes.begin(), goodBytes.end() - 1)},
        {"headers cut short", std::vector<uint8_t>(goodBytes.begin(), goodBytes.begin() + 40)},
        {"core header of 12 bytes", patched(14, {12, 0, 0, 0})},
        {"width 0", patched(18, {0, 0, 0, 0})},
        {"negative width", patched(18, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"height 0", patched(22, {0, 0, 0, 0})},
        {"height of INT_MIN", patched(22, {0, 0, 0, 0x80})},
        {"wider than 32767", patched(18, {0x00, 0x80, 0, 0})},
        {"sides whose rows overflow 32 bits", patched(18, {0xFF, 0x7F, 0, 0, 0xFF, 0x7F, 0, 0})},
        {"data offset past the end", patched(10, {0xFF, 0xFF, 0xFF, 0x7F})},
        {"not BM", patched(0, {'P', 'K'})},
    };
    const std::string dir = folder();
    // Each case must fail and leave a fresh image with no pixels; the untouched file then proves
    // the spec itself loads.
    for (const auto& c : cases) {
        writeBytes(dir + "/bad.bmp", c.bytes);
        Img32 img;
        EXPECT_FALSE(img.LoadBmp(dir + "/bad.bmp")) << c.name;
        EXPECT_FALSE(img.hasPixels()) << c.name;
    }
    writeBytes(dir + "/good.bmp", goodBytes);
    Img32 img;
    EXPECT_TRUE(img.LoadBmp(dir + "/good.bmp"));
    img.Free();
}

TEST(ImageFiles, MetafileIsDrawnAtAnySize)
{
    const std::string path = folder() + "/filmstrip.wmf";
    writeBytes(path, makeBandedWmf());
    Img32 natural;
    ASSERT_TRUE(natural.LoadAny(path));
    EXPECT_EQ(natural.width(), 96);  // 100 units at 100 a inch, shown at 96 dots an inch
    EXPECT_EQ(natural.height(), 96);
    natural.Free();
    Img32 img;
    // Drawn at 200x50, rows 0 and 4 fall in the red band and row 49 in the blue one.
    ASSERT_TRUE(img.LoadScaled(path, 200, 50));
    EXPECT_EQ(img.pixel(100, 0), kRed);
    EXPECT_EQ(img.pixel(100, 4), kRed);
    EXPECT_EQ(img.pixel(100, 25), 0u) << "the background stays black";
    EXPECT_EQ(img.pixel(100, 49), kBlue);
    img.Free();
}

TEST(CImageLoad, EmptyPathFailsAndSizesStayUnknown)
{
    CImageLoad loader;
    // A failed load leaves both sizes at -1.
    EXPECT_FALSE(loader.Load(""));
    EXPECT_EQ(loader.width, -1);
    EXPECT_EQ(loader.height, -1);
    EXPECT_FALSE(loader.Load(folder() + "/missing.png"));
}

TEST(CImageLoad, RenderWithoutPictureOrContextDrawsNothing)
{
    CImageLoad loader;
    Img32 img = solidImage(4, 4, kGreen);
    // Before any load, with a null context, or with a width of 0, Render returns 0 and the image
    // stays green.
    EXPECT_EQ(loader.Render(img.GetDC(), 4, 4), 0);
    const std::string path = folder() + "/p.png";
    ASSERT_TRUE(bandedPicture(8, 8).SaveAs(path, 5));
    ASSERT_TRUE(loader.Load(path));
    EXPECT_EQ(loader.width, 8);
    EXPECT_EQ(loader.height, 8);
    EXPECT_EQ(loader.Render(nullptr, 4, 4), 0);
    EXPECT_EQ(loader.Render(img.GetDC(), 0, 4), 0);
    EXPECT_EQ(pixelsOf(img), pixelsOf(solidImage(4, 4, kGreen)));
    img.Free();
}

TEST(CImageLoad, BrokenPictureIsReportedOnceNotAtEveryDraw)
{
    // A PNG whose header is sound and whose image data fails its checksum.
    std::vector<uint8_t> png = qtEncoded(toQImage(bandedPicture(64, 64)), "png");
    const std::string text(png.begin(), png.end());
    const size_t idat = text.find("IDAT");
    ASSERT_NE(idat, std::string::npos);
    // Flips a byte inside the IDAT chunk's data while the header chunks stay intact, so Load
    // succeeds and only drawing fails.
    png[idat + 8] ^= 0xFF;
    const std::string path = folder() + "/broken_up.dat";
    writeBytes(path, png);

    const testsupport::LogCapture log;
    CImageLoad loader;
    ASSERT_TRUE(loader.Load(path));
    Img32 img;
    ASSERT_TRUE(img.Create(64, 64));
    // Each of three paints returns kRenderFailed, yet only one message box and one log line naming
    // the path appear.
    for (int paint = 0; paint < 3; ++paint)
        EXPECT_EQ(loader.Render(img.GetDC(), 64, 64), CImageLoad::kRenderFailed);
    ASSERT_EQ(messageBoxes().texts.size(), 1u);
    EXPECT_EQ(messageBoxes().texts[0], "E_FAIL");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find(path), std::string::npos);

    Img32 kept = solidImage(2, 2, kGreen);
    // LoadScaled draws the picture too, so it must fail and keep the 2x2 image.
    EXPECT_FALSE(kept.LoadScaled(path, 10, 10)) << "a picture that cannot be drawn is no success";
    EXPECT_EQ(kept.width(), 2);
    kept.Free();
    img.Free();
}

TEST(CImageLoad, RenderIntoALargerContextFillsItsTopRows)
{
    const std::string path = folder() + "/p.png";
    ASSERT_TRUE(bandedPicture(16, 16).SaveAs(path, 5));
    CImageLoad loader;
    ASSERT_TRUE(loader.Load(path));
    // In the 30-row image, the 16-row picture lands in rows 30 - 16 = 14 to 29, with its top row
    // at 14; columns 16 to 19 stay green.
    Img32 img = solidImage(20, 30, kGreen);
    EXPECT_EQ(loader.Render(img.GetDC(), 16, 16), 0);
    EXPECT_EQ(img.pixel(5, 13), kGreen) << "rows below the picture's band are untouched";
    EXPECT_EQ(img.pixel(5, 14), kRed) << "the picture's top row comes first in memory";
    EXPECT_EQ(img.pixel(5, 29), kBlue);
    EXPECT_EQ(img.pixel(17, 20), kGreen) << "columns past the picture are untouched";
    img.Free();
}

TEST(CImageLoad, WindowShowsThePictureAsABitmapIsShown)
{
    // Memory row 0 holds the file's top row and a window shows the last row at the top, as
    // it does for every bitmap; screen bars store their pictures upside down for this.
    const std::string path = folder() + "/bar_up.dat";
    ASSERT_TRUE(bandedPicture(16, 16).SaveAs(path, 5));
    CImageLoad loader;
    ASSERT_TRUE(loader.Load(path));
    // A QImage surface stands for a window; row 0 of the surface must show the picture's blue
    // bottom band.
    QImage surface(16, 16, QImage::Format_RGB32);
    surface.fill(Qt::green);
    platform::DeviceContext dc(surface);
    EXPECT_EQ(loader.Render(&dc, 16, 16), 0);
    EXPECT_EQ(surface.pixel(8, 0) & 0x00FFFFFFu, kBlue);
    EXPECT_EQ(surface.pixel(8, 15) & 0x00FFFFFFu, kRed);
}
