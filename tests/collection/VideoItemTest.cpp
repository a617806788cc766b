/*
 * Tests how CAssetVideo loads and draws videos. LoadFull decodes the first frame into fullImage
 * and sets frameWidth/frameHeight and editedWidth/editedHeight. Render and RenderFrom draw a frame
 * fitted whole inside a cell, with the film strip round it unless plainFrame is set. SlidePicture
 * and the slide animations use that picture at frame size, or made smaller to fit. The videos are
 * written by mediatest helpers into the fixture's root at test time, and colours are checked
 * against thresholds because video coding shifts them. A sound with no pictures and the shipped
 * film strip bitmap are covered too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/SoundPicture.h"
#include "Fakes.h"
#include "ItemFixtures.h"
#include "TestEnv.h"
#include "tests/imaging/ImageFixtures.h"
#include "tests/media/MediaFixtures.h"

using platform::Rect;

namespace {

using testsupport::makeImage;

// Every pixel is value: a known frame for RenderFrom, or stale pixels that a failed LoadFull must
// clear.
Img32 solid(int width, int height, uint32_t value)
{
    return makeImage(width, height, [value](int, int) { return value; });
}

// These take channels from 0x00RRGGBB pixels; 0x00208040 gives red 0x20, green 0x80 and blue 0x40.
int red(uint32_t p) { return int((p >> 16) & 0xFF); }
int green(uint32_t p) { return int((p >> 8) & 0xFF); }
int blue(uint32_t p) { return int(p & 0xFF); }

// A short MJPEG video of frames red above and blue below (which way up the first frame is).
std::string writeUprightVideo(const std::string& path, int width, int height, int frames = 3)
{
    // Rows above height / 2 get red 0xE0 and the rest blue 0xE0, so after lossy coding a test can
    // still expect a channel above 0xB0.
    EXPECT_TRUE(mediatest::writeStillVideo(path, {.width = width, .height = height, .frames = frames, .quality = 2},
                                           [height](int, int row) { return row < height / 2 ? 0x00E00000u : 0x000000E0u; }));
    return path;
}

// An MP4 of four coloured quarters (mediatest::quarterColour) stored at the size, for pixels of
// the shape and with the turn given.
std::string writeQuarterVideo(const std::string& path, int width, int height, int aspectNumerator,
                              int aspectDenominator, int turn)
{
    // The pixel aspect and the turn are written as stored settings, so the reader must apply them
    // itself to get the right shape and orientation.
    const mediatest::StillVideo spec{.container = platform::MediaWriterSettings::Container::Mp4,
                                     .codec = platform::MediaWriterSettings::VideoCodec::Mpeg4,
                                     .width = width,
                                     .height = height,
                                     .frames = 2,
                                     .quality = 2,
                                     .framesPerSecond = 10,
                                     .aspectNumerator = aspectNumerator,
                                     .aspectDenominator = aspectDenominator,
                                     .turn = turn};
    // width and height are captured so quarterColour splits the stored frame, before any turn,
    // into its quarters.
    EXPECT_TRUE(mediatest::writeStillVideo(
        path, spec, [&](int x, int row) { return mediatest::quarterColour(x, row, width, height); }));
    return path;
}

// The quarters of part of a picture, as mediatest::quartersOf reads a frame.
std::string quartersOf(const Img32& picture, const Rect& part)
{
    // The part is copied row by row into a frame whose stride equals its width, so a rendered
    // picture can be read just like a decoded frame.
    platform::VideoFrame32 frame;
    frame.width = frame.stride = part.width();
    frame.height = part.height();
    for (int r = part.top; r < part.bottom; ++r)
        for (int x = part.left; x < part.right; ++x)
            frame.pixels.push_back(picture.pixel(x, r));
    return mediatest::quartersOf(frame);
}

// The fixture provides root, whose _New folder takes the written videos.
class VideoItemTest : public itemtests::CollectionTest {};

}  // namespace

TEST_F(VideoItemTest, LoadFullTakesTheFirstFrameUprightAndItsSize)
{
    CAssetVideo video(writeUprightVideo(root + "/_New/clip.avi", 64, 48));
    ASSERT_TRUE(video.LoadFull());
    ASSERT_TRUE(video.fullImage().hasPixels());
    EXPECT_EQ(video.fullImage().width(), 64);
    EXPECT_EQ(video.fullImage().height(), 48);
    EXPECT_EQ(video.frameWidth, 64);
    EXPECT_EQ(video.frameHeight, 48);
    EXPECT_EQ(video.editedWidth, 64);
    EXPECT_EQ(video.editedHeight, 48);
    // In the 64x48 frame red covers rows 0 to 23; rows 4 and 43 lie well inside each half, away
    // from the blurred boundary.
    const uint32_t top = video.fullImage().pixel(32, 4);
    const uint32_t bottom = video.fullImage().pixel(32, 43);
    EXPECT_GT(red(top), 0xB0);
    EXPECT_LT(blue(top), 0x40);
    EXPECT_GT(blue(bottom), 0xB0);
    EXPECT_LT(red(bottom), 0x40);
    // Grabbed as 5-6-5: the low bits of every channel are zero.
    EXPECT_EQ(top & 0x00070307u, 0u);
    // The top byte must be zero, so the pixel carries no alpha or other flag bits.
    EXPECT_EQ(top >> 24, 0u);
}

// A video shows in the shape it was made for, upright and whole, in the strips as in its size:
// a PAL video made for a 16:9 screen shows whole and wide in its film strip (not cut to a 4:3
// band of a squeezed picture), a phone's upright video stored on its side shows turned upright
// and whole, as it plays.
TEST_F(VideoItemTest, AVideoShowsInItsShapeAndTurnInItsFilmStrip)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int aspectNumerator;
        int aspectDenominator;
        int turn;
        int frameWidth;
        int frameHeight;
        // The shape of what shows in the strip, and what shows there.
        int shownWidth;
        int shownHeight;
        const char* quarters;
    };
    // For PAL, 720 stored pixels of aspect 64:45 give 720 * 64 / 45 = 1024 wide. For the phone, a
    // 90 turn swaps 320x180 to 180x320, and its quarters string differs because the picture turns.
    const Case cases[] = {
        {"16:9 anamorphic PAL", 720, 576, 64, 45, 0, 1024, 576, 1024, 576, "RG/BW"},
        {"phone, upright", 320, 180, 1, 1, 90, 180, 320, 180, 320, "BR/WG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAssetVideo video(writeQuarterVideo(root + "/_New/" + c.name + ".mp4", c.width, c.height, c.aspectNumerator,
                                            c.aspectDenominator, c.turn));
        ASSERT_TRUE(video.LoadFull());
        EXPECT_EQ(video.frameWidth, c.frameWidth);
        EXPECT_EQ(video.frameHeight, c.frameHeight);
        EXPECT_EQ(video.editedWidth, c.frameWidth);
        EXPECT_EQ(video.editedHeight, c.frameHeight);
        // With no film strip drawn, everything outside the fitted picture must be pure black.
        video.plainFrame = true;
        video.Render(180, 180);
        ASSERT_EQ(video.displayImage.width(), 180);
        // 1024x576 fits the 180 cell as 180 wide by about 101 tall; 180x320 fits as about 101 wide
        // by 180 tall.
        const Rect shown = FitRectKeepAspect(Rect{0, 0, 180, 180}, c.shownWidth, c.shownHeight);
        int outsideLit = 0;
        int insideDark = 0;
        for (int r = 0; r < 180; ++r) {
            for (int x = 0; x < 180; ++x) {
                // Only the RGB bits are compared, so the top byte cannot make a pixel count as
                // lit.
                const bool dark = (video.displayImage.pixel(x, r) & 0xFFFFFF) == 0;
                if (shown.contains({x, r}))
                    insideDark += dark;
                else
                    outsideLit += !dark;
            }
        }
        EXPECT_EQ(outsideLit, 0) << "black round the picture";
        EXPECT_EQ(insideDark, 0) << "the picture fills its place";
        EXPECT_EQ(quartersOf(video.displayImage, shown), c.quarters);
        // Frees the frame and display buffers before the next case loads a video into a fresh
        // object.
        video.FreeAll();
    }
}

TEST_F(VideoItemTest, LoadFullFailsWithoutAFrame)
{
    struct Case {
        const char* name;
        std::string path;
    };
    // The name ends in .avi but the contents are text, so only decoding can reject it.
    testsupport::writeFile(root + "/_New/notes.avi", "not a video at all");
    const Case cases[] = {
        {"missing file", root + "/_New/missing.avi"},
        {"not a video", root + "/_New/notes.avi"},
        {"empty path", ""},
    };
    for (const Case& c : cases) {
        CAssetVideo video(c.path);
        // Old pixels are put in first, so the test shows that a failed LoadFull clears fullImage
        // rather than leaving them.
        video.fullImage() = solid(4, 4, 0x123456);
        EXPECT_FALSE(video.LoadFull()) << c.name;
        EXPECT_FALSE(video.fullImage().hasPixels()) << c.name;
        EXPECT_EQ(video.frameWidth, 0) << c.name;
    }
}

TEST_F(VideoItemTest, ASoundWithoutPicturesShowsALoudspeakerInItsFilmStrip)
{
    CAssetVideo sound(mediatest::writeWav(root + "/_New/voice.wav", 0.5));
    // A WAV has no video frame, yet PrepareDisplay must still succeed and give the cell a picture.
    ASSERT_TRUE(sound.PrepareDisplay(120, 120)) << "a cell of its own, not an empty one";
    ASSERT_EQ(sound.displayImage.width(), 120);
    EXPECT_EQ(sound.frameWidth, soundpicture::kWidth);
    EXPECT_EQ(sound.frameHeight, soundpicture::kHeight);

    // The 4:3 picture fills the strip's frame: the loudspeaker's body left of the middle in
    // the light ink, the ground at the right edge, and plenty of both.
    const Rect fit = FitRectKeepAspect(Rect{0, 0, 120, 120}, soundpicture::kWidth, soundpicture::kHeight);
    // This maps a point in the loudspeaker picture's kWidth x kHeight coordinates into the fitted
    // rectangle by scaling each axis, for example px * fit.width() / kWidth.
    const auto at = [&](int px, int py) {
        return sound.displayImage.pixel(fit.left + px * fit.width() / soundpicture::kWidth,
                                        fit.top + py * fit.height() / soundpicture::kHeight);
    };
    EXPECT_EQ(at(112, 120), soundpicture::kInk);
    EXPECT_EQ(at(300, 120), soundpicture::kGround);
    int ink = 0;
    int ground = 0;
    for (int r = fit.top; r < fit.bottom; ++r) {
        for (int x = fit.left; x < fit.right; ++x) {
            ink += sound.displayImage.pixel(x, r) == soundpicture::kInk;
            ground += sound.displayImage.pixel(x, r) == soundpicture::kGround;
        }
    }
    // At least a twentieth of the fitted area must be ink, and more than half must be ground.
    EXPECT_GT(ink, fit.width() * fit.height() / 20);
    EXPECT_GT(ground, fit.width() * fit.height() / 2);
}

TEST_F(VideoItemTest, AWideFrameShowsWholeInsideTheFilmStrip)
{
    CAssetVideo video;
    // 640x480 fits the 180 cell as 180x135, leaving bands above and below in which the film
    // strip's light sprocket holes must show.
    video.RenderFrom(180, 180, solid(640, 480, 0x00208040));
    ASSERT_EQ(video.displayImage.width(), 180);
    ASSERT_EQ(video.displayImage.height(), 180);
    const Rect fit = FitRectKeepAspect(Rect{0, 0, 180, 180}, 640, 480);
    int light = 0;
    for (int r = 0; r < 180; ++r) {
        for (int x = 0; x < 180; ++x) {
            const uint32_t p = video.displayImage.pixel(x, r);
            // The frame is one solid colour, so any scaling must reproduce it exactly inside the
            // fit.
            if (fit.contains({x, r}))
                ASSERT_EQ(p, 0x00208040u) << x << " " << r;
            else if (red(p) > 0xC0 && green(p) > 0xC0 && blue(p) > 0xC0)
                ++light;  // a sprocket hole of the strip
        }
    }
    EXPECT_GT(light, 100);

    // With plainFrame set, the same band above the fit must be all zero, with no strip.
    video.plainFrame = true;
    video.RenderFrom(180, 180, solid(640, 480, 0x00208040));
    for (int r = 0; r < fit.top; ++r)
        for (int x = 0; x < 180; ++x)
            ASSERT_EQ(video.displayImage.pixel(x, r), 0u);
}

TEST_F(VideoItemTest, ATallFrameShowsWholeInsideTheFilmStrip)
{
    // 480 x 640, red above row 140, blue from row 500: all of it shows, fitted, top to bottom.
    const Img32 frame = makeImage(480, 640, [](int, int r) {
        return r < 140 ? 0x00FF0000u : r < 500 ? 0x0000FF00u : 0x000000FFu;
    });
    CAssetVideo video;
    video.plainFrame = true;
    video.RenderFrom(240, 240, frame);
    const Rect fit = FitRectKeepAspect(Rect{0, 0, 240, 240}, 480, 640);
    // 480x640 scaled to height 240 is 180 wide, centred with a left edge of (240 - 180) / 2 = 30.
    ASSERT_EQ(fit, (Rect{30, 0, 210, 240}));
    const int middle = (fit.left + fit.right) / 2;
    // Rows 2 and 237 sample the first and last colours, so nothing was cut off. Row 120 maps to
    // source row 320, which is green.
    EXPECT_EQ(video.displayImage.pixel(middle, 2), 0x00FF0000u) << "the top of the frame";
    EXPECT_EQ(video.displayImage.pixel(middle, 120), 0x0000FF00u);
    EXPECT_EQ(video.displayImage.pixel(middle, 237), 0x000000FFu) << "the bottom of the frame";
    for (int r = 0; r < 240; ++r) {
        for (int x = 0; x < 240; ++x) {
            if (!fit.contains({x, r}))
                ASSERT_EQ(video.displayImage.pixel(x, r), 0u) << x << " " << r;
        }
    }
}

TEST_F(VideoItemTest, ASmallFrameIsStretchedByNearestPixel)
{
    // x + 4r + 1 runs from 1 to 12, so each pixel is distinct and at most 0x00C0C0C0, with no
    // carry between channels.
    const Img32 frame = makeImage(4, 3, [](int x, int r) { return uint32_t(0x00101010 * (x + 4 * r + 1)); });
    CAssetVideo video;
    video.plainFrame = true;
    // Because the step is truncated to 6553, x = 10 gives 65530 >> 16 = 0 and still shows source
    // column 0, while x = 39 gives 3.
    video.RenderFrom(40, 30, frame);
    // 16.16 steps of 4 x 65536 / 40 and 3 x 65536 / 30.
    for (int r = 0; r < 30; ++r)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(video.displayImage.pixel(x, r), frame.pixel((x * 6553) >> 16, (r * 6553) >> 16));
}

TEST_F(VideoItemTest, AsASlideAVideoArrivesAtItsOwnFrameSizeOrSmallerToFit)
{
    CAssetVideo large(writeUprightVideo(root + "/_New/large.avi", 320, 240));
    // 320x240 into 100x80 is limited by width: 100 / 320 scales 240 to 75.
    const Img32& fitted = large.SlidePicture(100, 80);
    EXPECT_EQ(fitted.width(), 100) << "a frame larger than the slide is made smaller, keeping its shape";
    EXPECT_EQ(fitted.height(), 75);
    large.FreeAll();

    CAssetVideo video(writeUprightVideo(root + "/_New/clip.avi", 32, 24));
    // A frame smaller than the slide keeps its own size rather than being enlarged.
    const Img32& picture = video.SlidePicture(100, 80);
    EXPECT_EQ(picture.width(), 32);
    EXPECT_EQ(picture.height(), 24);
    // Making the slide picture does not leave fullImage loaded.
    EXPECT_FALSE(video.fullImage().hasPixels());

    // The frame starts white, so a black border proves the animation drew the whole frame.
    std::vector<uint32_t> frame(100 * 80, 0x00FFFFFF);
    CAnimFadeIn fade(&video, 1.0f);
    // SkipToEnd followed by one Step draws the final state of the fade.
    ASSERT_EQ(fade.Start(frame.data(), 100, 80), 1);
    fade.SkipToEnd();
    fade.Step(frame.data(), 100, 80);
    // Centred: left 50 - 16 = 34, top 40 - 12 = 28; black around it.
    EXPECT_EQ(frame[0], 0u);
    // The picture spans rows 28 to 51 and its red half ends at row 40, so row 30 must be red and
    // row 50 blue.
    EXPECT_GT(red(frame[size_t(30) * 100 + 50]), 0xB0);
    EXPECT_GT(blue(frame[size_t(50) * 100 + 50]), 0xB0);
    fade.FreeBuffers();
    // FreeBuffers frees the animation's buffers, but the item's displayImage stays.
    EXPECT_TRUE(video.displayImage.hasPixels());
}

TEST_F(VideoItemTest, APictureSlideIsItsDisplayImageAtTheFrameSizeAndAMissingOneDoesNotStart)
{
    const std::string file = root + "/_New/picture.bmp";
    ASSERT_TRUE(solid(40, 30, 0x00336699).SaveAs(file, Img32::kFormatBmp));
    CAssetImage picture(file);
    std::vector<uint32_t> frame(80 * 60, 0);
    CAnimWipe wipe(&picture, 1.0f, 0);
    // Start renders the 40x30 picture's displayImage at the full 80x60 frame size.
    ASSERT_EQ(wipe.Start(frame.data(), 80, 60), 1);
    EXPECT_EQ(picture.displayImage.width(), 80);
    EXPECT_EQ(picture.displayImage.height(), 60);
    wipe.SkipToEnd();
    wipe.Step(frame.data(), 80, 60);
    // The bottom-right corner holds the picture's exact colour once the wipe has ended.
    EXPECT_EQ(frame[size_t(59) * 80 + 79], 0x00336699u);
    wipe.FreeBuffers();
    EXPECT_TRUE(picture.displayImage.hasPixels());

    CAssetImage missing(root + "/_New/gone.jpg");
    CAnimCrossFade fade(&missing, 1.0f);
    // A picture that cannot load makes Start return 0, and the first Step then returns 1.
    EXPECT_EQ(fade.Start(frame.data(), 80, 60), 0);
    EXPECT_EQ(fade.Step(frame.data(), 80, 60), 1);
    fade.FreeBuffers();
}

TEST_F(VideoItemTest, TheShippedFilmStripIsABitmapOurReaderTakes)
{
    Img32 strip;
    // The film strip in the system data folder must load with Img32's own BMP reader, and must be
    // square and at least 256 wide.
    ASSERT_TRUE(strip.LoadBmp(testsupport::systemDataFolder() + "/filmstrip.bmp"));
    EXPECT_GE(strip.width(), 256);
    EXPECT_EQ(strip.width(), strip.height());
    strip.Free();
}
