#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

#include "ImageFixtures.h"
#include "PictureFixtures.h"
#include "TestEnv.h"
#include "imaging/Img32.h"

using namespace testsupport;

namespace {

// A CMYK JPEG as Adobe's programs write it (with their marker, ink stored inverted: 255 is none).
std::vector<uint8_t> cmykJpeg(int width, int height, const uint8_t ink[4])
{
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = 4;
    c.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    std::vector<uint8_t> row(size_t(width) * 4);
    for (int x = 0; x < width; ++x)
        std::copy(ink, ink + 4, row.begin() + x * 4);
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return bytes;
}

std::vector<uint8_t> qtJpeg(const QImage& image, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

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
    const struct {
        const char* name;
        uint8_t ink[4];
        uint32_t expected;
    } cases[] = {
        {"no ink is white", {255, 255, 255, 255}, kWhite},
        {"magenta and yellow make red", {255, 0, 0, 255}, kRed},
        {"full black", {255, 255, 255, 0}, 0},
    };
    const std::string dir = makeTempFolder("cmyk");
    for (const auto& c : cases) {
        writeBytes(dir + "/c.jpg", cmykJpeg(16, 16, c.ink));
        Img32 img;
        ASSERT_TRUE(img.LoadAny(dir + "/c.jpg")) << c.name;
        EXPECT_TRUE(near(img.pixel(8, 8), c.expected, 4)) << c.name << std::hex << " got " << img.pixel(8, 8);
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
        ASSERT_TRUE(scaled ? img.LoadScaled(dir + "/progressive.jpg", 16, 16) : img.LoadAny(dir + "/progressive.jpg"));
        EXPECT_TRUE(near(img.pixel(img.width() / 2, 0), kRed, 12)) << std::hex << img.pixel(img.width() / 2, 0);
        EXPECT_TRUE(near(img.pixel(img.width() / 2, img.height() - 1), kBlue, 12));
        img.Free();
    }
    Img32 grey;
    ASSERT_TRUE(grey.LoadAny(dir + "/grey.jpg"));
    const uint32_t top = grey.pixel(32, 0), bottom = grey.pixel(32, 63);
    EXPECT_EQ(top & 0xFF, top >> 16) << "grey comes out with equal channels";
    EXPECT_EQ(top >> 24, 0u);
    EXPECT_GT(top & 0xFF, bottom & 0xFF) << "red is lighter than blue in grey";
    grey.Free();
}
