// Small files that claim huge pictures, read as the programs read pictures: whole (LoadAny, the
// full-size work), reduced for a box (LoadForBox, what thumbnails, slides and printed cells are
// rendered from) and stretched to a size (LoadScaled). A bomb is refused or comes out small, at
// the memory of what is drawn; a real large photograph still comes at full resolution.

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "PictureBombs.h"
#include "PictureFixtures.h"
#include "PictureMakers.h"
#include "TestEnv.h"
#include "imaging/Img32.h"
#include "imaging/formats/JpegCodec.h"

using namespace testsupport;

namespace {

constexpr int64_t kMB = int64_t(1) << 20;

// A real JPEG of 16 x 16 whose frame header then claims side x side.
std::string jpegClaiming(int side)
{
    std::vector<uint32_t> pixels(16 * 16, 0x00808080);
    std::vector<uint8_t> jpeg = imaging::encodeJpeg(pixels.data(), 16, 16).value();
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(side >> 8);
            jpeg[i + 6] = uint8_t(side);
            jpeg[i + 7] = uint8_t(side >> 8);
            jpeg[i + 8] = uint8_t(side);
            break;
        }
    }
    const std::string path = makeTempFolder("jpegbomb") + "/claims.jpg";
    writeBytes(path, jpeg);
    return path;
}

// A PNG of 64 x 64 from a palette, interlaced or not.
std::vector<uint8_t> smallPng(bool interlaced)
{
    return picturemakers::palettePng(64, 64, {0x00FF0000, 0x000000FF},
                                     [](int y, uint8_t* row) {
                                         for (int x = 0; x < 64; ++x)
                                             row[x] = uint8_t(((x / 8) + (y / 8)) & 1);
                                     },
                                     interlaced);
}

// The PNG with a text chunk that claims length bytes put in before the chunk of the given type;
// the file ends a few bytes into it.
std::vector<uint8_t> withClaimingText(std::vector<uint8_t> png, const char* before, uint32_t length)
{
    size_t at = 8;
    while (at + 8 <= png.size() && std::memcmp(png.data() + at + 4, before, 4) != 0) {
        const uint32_t chunk = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
        at += 12 + chunk;
    }
    const uint8_t header[] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
                              't', 'E', 'X', 't', 'd', 'a', 't', 'e', 0, '2', '0'};
    if (std::strcmp(before, "IEND") == 0) {
        png.resize(at);
        png.insert(png.end(), std::begin(header), std::end(header));
    } else {
        png.insert(png.begin() + std::ptrdiff_t(at), std::begin(header), std::end(header));
    }
    return png;
}

}  // namespace

TEST(PictureBombs, AWholeDecodeRefusesWhatTheFileCannotHold)
{
    struct Case {
        const char* name;
        std::string path;
    };
    const Case bombs[] = {
        {"flat PNG of 25 megapixels in 70 KB", flatPngBombPath()},
        {"GIF of 35 bytes claiming 16000 x 16000", gifBombPath()},
        {"JPEG of 700 bytes claiming 6400 x 6400", jpegClaiming(6400)},
    };
    for (const Case& c : bombs) {
        PictureMemoryProbe probe;
        Img32 img;
        EXPECT_FALSE(img.LoadAny(c.path)) << c.name;
        EXPECT_LT(probe.peakBytes(), 8 * kMB) << c.name;
    }
    // A camera's photograph of the same size class is read whole, at its own size.
    Img32 photo;
    ASSERT_TRUE(photo.LoadAny(largePhotoPath()));
    EXPECT_EQ(photo.width(), kLargePhotoWidth);
    EXPECT_EQ(photo.height(), kLargePhotoHeight);
    EXPECT_GT(stripeContrast(photo.pixels(), photo.width(), photo.height(), kStripesLeft, kStripesTop), 150);
    photo.Free();
}

TEST(PictureBombs, AReducedDecodeGivesWhatTheBoxDrawsAtItsMemory)
{
    struct Case {
        const char* name;
        std::string path;
        int boxWidth, boxHeight;
        bool loads;
        int64_t mostBytes;  // picture memory the decode may take
    };
    const Case cases[] = {
        // Twice the fitted 1080 x 1080 would be a scale of a half, 2500 x 2500; the file's bytes
        // allow 4 megapixels.
        {"flat PNG as a slide", flatPngBombPath(), 1920, 1080, true, (int64_t(4) << 20) * 4 + 2 * kMB},
        // A printed page's box: no more than the file's bytes allow (4 megapixels at least).
        {"flat PNG on a printed page", flatPngBombPath(), 5000, 5000, true, (int64_t(4) << 20) * 4 + 2 * kMB},
        {"flat PNG as a thumbnail", flatPngBombPath(), 120, 120, true, 2 * kMB},
        {"GIF claiming 16000 x 16000 on a printed page", gifBombPath(), 5000, 5000, false, 2 * kMB},
        {"JPEG claiming 6400 x 6400 as a slide", jpegClaiming(6400), 1920, 1080, true, 2200 * 2200 * 4 + 2 * kMB},
    };
    for (const Case& c : cases) {
        PictureMemoryProbe probe;
        Img32 img;
        int ownWidth = 0, ownHeight = 0;
        ASSERT_EQ(img.LoadForBox(c.path, c.boxWidth, c.boxHeight, &ownWidth, &ownHeight), c.loads) << c.name;
        EXPECT_LE(probe.peakBytes(), c.mostBytes) << c.name;
        if (c.loads) {
            EXPECT_LE(img.pixelCount() * 4, c.mostBytes) << c.name;
            EXPECT_GT(ownWidth, img.width()) << c.name << ": the item keeps the size its file gives";
        }
        img.Free();
    }
}

TEST(PictureBombs, ALargePhotoOnAPageComesAtFullResolution)
{
    Img32 img;
    int ownWidth = 0, ownHeight = 0;
    ASSERT_TRUE(img.LoadForBox(largePhotoPath(), 5000, 5000, &ownWidth, &ownHeight));
    EXPECT_EQ(img.width(), kLargePhotoWidth);
    EXPECT_EQ(img.height(), kLargePhotoHeight);
    EXPECT_GT(stripeContrast(img.pixels(), img.width(), img.height(), kStripesLeft, kStripesTop), 150);
    img.Free();
}

TEST(PictureBombs, APictureStretchedToASizeIsDecodedIntoIt)
{
    PictureMemoryProbe probe;
    Img32 img;
    ASSERT_TRUE(img.LoadScaled(flatPngBombPath(), 800, 600));
    EXPECT_LT(probe.peakBytes(), 4 * kMB);
    EXPECT_EQ(img.pixel(400, 300), kFlatBombColour);
    img.Free();
    EXPECT_FALSE(img.LoadScaled(gifBombPath(), 800, 600));
}


// A JPEG of several scans (progressive, or a scan for each component) is decoded from a buffer of
// every coefficient of the picture, which libjpeg takes as its decoding starts, whatever size the
// picture is drawn at. A file of a few hundred bytes that claims 8000 x 8000 or more is refused
// before that buffer is taken, however it is read; a real progressive photograph still reads.
TEST(PictureBombs, ATinyJpegOfSeveralScansNeverTakesItsCoefficients)
{
    struct Case {
        const char* name;
        std::string path;
    };
    const Case bombs[] = {
        {"progressive, claiming 8000 x 8000", jpegClaimingPath(8000, JpegLayout::Progressive)},
        {"a scan for each component, claiming 8000 x 8000", jpegClaimingPath(8000, JpegLayout::ScanPerComponent)},
        {"progressive, claiming 13000 x 13000", jpegClaimingPath(13000, JpegLayout::Progressive)},
    };
    for (const Case& c : bombs) {
        ResidentPeakProbe probe;
        Img32 img;
        EXPECT_FALSE(img.LoadAny(c.path)) << c.name;
        int ownWidth = 0, ownHeight = 0;
        if (img.LoadForBox(c.path, 120, 120, &ownWidth, &ownHeight))
            img.Free();
        if (img.LoadScaled(c.path, 800, 600))
            img.Free();
        EXPECT_LT(probe.growthBytes(), 64 * kMB) << c.name;
    }
    const std::string photo = makeTempFolder("progressive") + "/photo.jpg";
    picturemakers::writeFile(photo, picturemakers::cameraPhoto(3000, 2000, true));
    Img32 img;
    ASSERT_TRUE(img.LoadAny(photo));
    EXPECT_EQ(img.width(), 3000);
    img.Free();
    int ownWidth = 0, ownHeight = 0;
    ASSERT_TRUE(img.LoadForBox(photo, 120, 120, &ownWidth, &ownHeight));
    EXPECT_EQ(ownWidth, 3000);
    img.Free();
}

// A PNG's chunk of text that claims hundreds of megabytes in a file of a few hundred bytes is
// never taken at its word, before the pixels or after them, whichever reader reads the file
// (interlaced PNGs go to another reader than the rest). An interlaced PNG that is whole reads.
TEST(PictureBombs, APngChunkClaimingMoreThanTheFileHoldsTakesNothing)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case bombs[] = {
        {"interlaced, a text chunk after the pixels claiming 592 MB", withClaimingText(smallPng(true), "IEND", 0x25000000)},
        {"interlaced, a text chunk before the pixels claiming 2 GB", withClaimingText(smallPng(true), "IDAT", 0x7FFFFF00)},
        {"plain, a text chunk before the pixels claiming 2 GB", withClaimingText(smallPng(false), "IDAT", 0x7FFFFF00)},
    };
    const std::string folder = makeTempFolder("pngchunk");
    int n = 0;
    for (const Case& c : bombs) {
        const std::string path = folder + "/bomb" + std::to_string(n++) + ".png";
        picturemakers::writeFile(path, c.bytes);
        ResidentPeakProbe probe;
        Img32 img;
        if (img.LoadAny(path))
            img.Free();
        int ownWidth = 0, ownHeight = 0;
        if (img.LoadForBox(path, 120, 120, &ownWidth, &ownHeight))
            img.Free();
        if (img.LoadScaled(path, 800, 600))
            img.Free();
        EXPECT_LT(probe.growthBytes(), 64 * kMB) << c.name;
    }
    const std::string whole = folder + "/interlaced.png";
    picturemakers::writeFile(whole, smallPng(true));
    Img32 img;
    ASSERT_TRUE(img.LoadAny(whole));
    EXPECT_EQ(img.width(), 64);
    EXPECT_EQ(img.pixels()[0] & 0x00FFFFFFu, 0x00FF0000u);
    EXPECT_EQ(img.pixels()[8] & 0x00FFFFFFu, 0x000000FFu);
}
