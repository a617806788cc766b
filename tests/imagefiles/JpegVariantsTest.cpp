/*
 * Tests that Img32 reads three kinds of JPEG: Adobe-style CMYK, progressive and greyscale files,
 * and files whose restart markers are damaged. Each test builds its fixture with libjpeg
 * (libjpegFile) or Qt's writer (qtJpeg) and writes it to a temp folder. It then loads the file
 * whole or scaled and compares sampled pixels with near, which allows a per-channel tolerance.
 * jpegWarnings decodes the damaged fixture with libjpeg itself first, so the loader is only judged
 * on a file that really does warn.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include <jpeglib.h>

#include "ImageFixtures.h"
#include "PictureFixtures.h"
#include "TestEnv.h"
#include "imaging/Img32.h"

using namespace testsupport;

namespace {

// A JPEG made by libjpeg at the quality, its rows filled by fill(y, row); setup sets whatever
// else the file needs after the defaults.
std::vector<uint8_t> libjpegFile(int width, int height, int components, J_COLOR_SPACE space, int quality,
                                 const std::function<void(jpeg_compress_struct&)>& setup,
                                 const std::function<void(int y, uint8_t* row)>& fill)
{
    // With the standard error manager, a fatal libjpeg error goes to its default error_exit, which
    // ends the process rather than returning here.
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates and grows out as it compresses; size holds the byte count once
    // jpeg_finish_compress returns.
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = components;
    c.in_color_space = space;
    // jpeg_set_defaults must come after in_color_space, because it picks the stored colour space
    // from it; setup runs afterwards so it can override any default.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    setup(c);
    jpeg_start_compress(&c, TRUE);
    // One row buffer of width × components bytes is reused for every scanline.
    std::vector<uint8_t> row(size_t(width) * size_t(components));
    while (c.next_scanline < c.image_height) {
        fill(int(c.next_scanline), row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    // The bytes are copied out before out is freed.
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return bytes;
}

// A CMYK JPEG as Adobe's programs write it (with their marker, ink stored inverted: 255 is none).
std::vector<uint8_t> cmykJpeg(int width, int height, const uint8_t ink[4])
{
    return libjpegFile(width, height, 4, JCS_CMYK, 95, [](jpeg_compress_struct&) {}, [&](int, uint8_t* row) {
        // Every pixel gets the same ink, so any sampled pixel shows the colour.
        for (int x = 0; x < width; ++x)
            std::copy(ink, ink + 4, row + x * 4);
    });
}

std::vector<uint8_t> qtJpeg(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    // A failed write is reported, but the (possibly empty) bytes are still returned.
    EXPECT_TRUE(writer.write(image));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// A tall picture, red over its top quarter, blue over its bottom quarter and grey between, with
// a restart marker after every row of blocks, each one then renumbered wrongly: a camera file
// whose entropy data is damaged in many places, which libjpeg decodes to the end with a
// "Corrupt JPEG data" warning per marker.
std::vector<uint8_t> jpegWithDamagedRestarts(int width, int height)
{
    std::vector<uint8_t> bytes = libjpegFile(
        width, height, 3, JCS_RGB, 90, [](jpeg_compress_struct& c) { c.restart_in_rows = 1; },
        [&](int y, uint8_t* row) {
            // The bands follow the row: for height 4000, rows 0–999 are red, rows 3000–3999 are
            // blue, and the rest are grey 128.
            const uint8_t rgb[3] = {uint8_t(y < height / 4 ? 255 : y >= height * 3 / 4 ? 0 : 128),
                                    uint8_t(y < height / 4 || y >= height * 3 / 4 ? 0 : 128),
                                    uint8_t(y < height / 4 ? 0 : y >= height * 3 / 4 ? 255 : 128)};
            for (int x = 0; x < width; ++x)
                std::copy(rgb, rgb + 3, row + x * 3);
        });
    // Entropy data never holds 0xFF followed by 0xD0 to 0xD7 except as a restart marker.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] >= 0xD0 && bytes[i + 1] <= 0xD7)
            bytes[i + 1] = uint8_t(0xD0 + (bytes[i + 1] - 0xD0 + 4) % 8);
    // Each restart number was shifted by four mod 8 (RST6 becomes RST2), so no marker follows the
    // expected sequence.
    return bytes;
}

// How many warnings libjpeg gives while decoding the whole file.
int jpegWarnings(const std::vector<uint8_t>& bytes)
{
    // pub must be the first member so that cinfo->err, which points at pub, can be cast back to
    // the Counter.
    struct Counter {
        jpeg_error_mgr pub;
        int warnings = 0;
    } counter{};
    jpeg_decompress_struct d{};
    d.err = jpeg_std_error(&counter.pub);
    // libjpeg passes level -1 for warnings and non-negative levels for trace messages; only
    // warnings are counted, and nothing is printed.
    counter.pub.emit_message = [](j_common_ptr cinfo, int level) {
        if (level < 0)
            ++reinterpret_cast<Counter*>(cinfo->err)->warnings;
    };
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    std::vector<uint8_t> row(size_t(d.output_width) * size_t(d.output_components));
    while (d.output_scanline < d.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&d, &r, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return counter.warnings;
}

// Only the low three bytes (the colour channels) are compared. For example, 0x00FF0000 and
// 0x00F50306 differ by 10, 3 and 6, which is within a tolerance of 12.
bool near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16})
        if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance)
            return false;
    return true;
}

}  // namespace

TEST(JpegVariants, CmykInkBecomesItsColour)
{
    // The ink is stored inverted, so {255, 0, 0, 255} means no cyan or black and full magenta and
    // yellow, which gives red.
    const struct {
        const char* name;
        uint8_t ink[4];
        uint32_t expected;
    } cases[] = {
        {"no ink is white", {255, 255, 255, 255}, kWhite},
        {"magenta and yellow make red", {255, 0, 0, 255}, kRed},
        {"full black", {255, 255, 255, 0}, 0},
    };
    // The same c.jpg is overwritten for each case.
    const std::string dir = makeTempFolder("cmyk");
    for (const auto& c : cases) {
        writeBytes(dir + "/c.jpg", cmykJpeg(16, 16, c.ink));
        Img32 img;
        ASSERT_TRUE(img.LoadAny(dir + "/c.jpg")) << c.name;
        EXPECT_TRUE(near(img.pixel(8, 8), c.expected, 4)) << c.name << std::hex << " got " << img.pixel(8, 8);
        // Checks that the top byte of the loaded pixel is zero.
        EXPECT_EQ(img.pixel(8, 8) >> 24, 0u);
        img.Free();
    }
}

TEST(JpegVariants, GreyAndProgressiveFilesKeepOrientation)
{
    QImage picture(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            picture.setPixel(x, y, y < 16 ? qRgb(255, 0, 0) : y >= 48 ? qRgb(0, 0, 255) : qRgb(128, 128, 128));
    const std::string dir = makeTempFolder("variants");
    writeBytes(dir + "/progressive.jpg", qtJpeg(picture, true));
    writeBytes(dir + "/grey.jpg", qtJpeg(picture.convertToFormat(QImage::Format_Grayscale8), false));

    for (bool scaled : {false, true}) {
        Img32 img;
        // When scaled, the 64-row picture shrinks to 16 rows, and the top and bottom rows must
        // still be red and blue.
        ASSERT_TRUE(scaled ? img.LoadScaled(dir + "/progressive.jpg", 16, 16) : img.LoadAny(dir + "/progressive.jpg"));
        EXPECT_TRUE(near(img.pixel(img.width() / 2, 0), kRed, 12)) << std::hex << img.pixel(img.width() / 2, 0);
        EXPECT_TRUE(near(img.pixel(img.width() / 2, img.height() - 1), kBlue, 12));
        img.Free();
    }
    Img32 grey;
    ASSERT_TRUE(grey.LoadAny(dir + "/grey.jpg"));
    const uint32_t top = grey.pixel(32, 0), bottom = grey.pixel(32, 63);
    // With the top byte zero (checked next), top >> 16 is the red channel, so this compares red
    // with blue.
    EXPECT_EQ(top & 0xFF, top >> 16) << "grey comes out with equal channels";
    EXPECT_EQ(top >> 24, 0u);
    EXPECT_GT(top & 0xFF, bottom & 0xFF) << "red is lighter than blue in grey";
    grey.Free();
}

TEST(JpegVariants, DamagedEntropyDataLoadsAsFarAsLibjpegDecodesIt)
{
    // Rows 32 × 4000 give about 250 restart intervals of 16 rows each under libjpeg's default 2×2
    // luma sampling, which is enough to pass the 200-warning check.
    const std::vector<uint8_t> bytes = jpegWithDamagedRestarts(32, 4000);
    ASSERT_GT(jpegWarnings(bytes), 200) << "the fixture must warn far more than a handful of times";
    const std::string dir = makeTempFolder("damaged");
    writeBytes(dir + "/damaged.jpg", bytes);
    for (bool scaled : {false, true}) {
        Img32 img;
        ASSERT_TRUE(scaled ? img.LoadScaled(dir + "/damaged.jpg", 8, 1000) : img.LoadAny(dir + "/damaged.jpg"))
            << (scaled ? "scaled" : "whole");
        // A blue last row shows that decoding went on past every warning instead of stopping at
        // the first one.
        EXPECT_EQ(img.height(), scaled ? 1000 : 4000);
        EXPECT_TRUE(near(img.pixel(img.width() / 2, 0), kRed, 12)) << std::hex << img.pixel(img.width() / 2, 0);
        EXPECT_TRUE(near(img.pixel(img.width() / 2, img.height() - 1), kBlue, 12))
            << std::hex << img.pixel(img.width() / 2, img.height() - 1);
        img.Free();
    }
}
