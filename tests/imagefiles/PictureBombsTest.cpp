// Small files that claim huge pictures, read as the programs read pictures: whole (LoadAny, the
// full-size work), reduced for a box (LoadForBox, what thumbnails, slides and printed cells are
// rendered from) and stretched to a size (LoadScaled). A bomb is refused or comes out small, at
// the memory of what is drawn; a real large photograph still comes at full resolution.

#include <gtest/gtest.h>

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
