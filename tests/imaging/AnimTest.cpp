/*
 * Checks the slide transitions (fade in, fade out, fade out-in, cross fade, wipe and reveal), the
 * stopwatch that times them, their saved records and the pixel routines they draw with. Each
 * transition test pairs a FakeSlide, which supplies the arriving picture, with a Frame that starts
 * out holding the departing picture. The test then calls Start, advances the shared fake clock
 * from testsupport, calls Step and compares every frame pixel with a formula computed here. Start
 * must come before Step, and FreeBuffers after each run. The clock only moves forward, so times
 * are counted from each Start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "Fakes.h"
#include "ImageFixtures.h"
#include "imaging/Anim.h"
#include "imaging/AnimPixels.h"
#include "imaging/Stopwatch.h"
#include "platform/ByteStream.h"

using testsupport::makeImage;
using testsupport::pixelsOf;
using testsupport::solidImage;

namespace {

// A slide whose picture is made at whatever size the transition asks for (as an item renders
// its display image), or a video whose picture keeps its own size.
class FakeSlide final : public AnimSlide {
public:
    // The paint function gives the pixel for (x, r) and is kept so the picture can be remade at
    // any later size.
    explicit FakeSlide(std::function<uint32_t(int, int)> paint) : m_paint(std::move(paint)) {}

    bool IsVideoSlide() const override { return video; }
    // Counts each request. A missing slide returns its picture untouched, which may have no
    // pixels. A video ignores the asked size and uses videoWidth x videoHeight. The picture is
    // remade only when its size differs or it has no pixels, so repeated requests at one size
    // return the same image object.
    const Img32& SlidePicture(int width, int height) override
    {
        ++requests;
        if (missing)
            return picture;
        if (video) {
            width = videoWidth;
            height = videoHeight;
        }
        if (picture.width() != width || picture.height() != height || !picture.hasPixels())
            picture = makeImage(width, height, m_paint);
        return picture;
    }

    // Handed out by reference, so freeing it here frees what a running transition was given.
    Img32 picture;
    bool video = false;
    bool missing = false;
    int videoWidth = 0;
    int videoHeight = 0;
    int requests = 0;

private:
    std::function<uint32_t(int, int)> m_paint;
};

// Both patterns keep the top byte zero: arriving stays at or below 0x00D0E0EF, and departing at or
// above 0x00706051.
uint32_t arrivingPixel(int x, int r) { return 0x00102030u + uint32_t(x * 0x010203 + r * 0x030201) % 0x00C0C0C0u; }
uint32_t departingPixel(int x, int r) { return 0x00F0E0D0u - uint32_t((x + 2 * r) * 0x00010101) % 0x00808080u; }

// The frame buffer of a player: it holds the picture before when a transition starts.
struct Frame {
    // Filled with the departing pattern so the picture before the transition is known pixel for
    // pixel.
    Frame(int w, int h) : width(w), height(h), image(makeImage(w, h, departingPixel)) {}
    uint32_t* data() { return image.pixels(); }
    uint32_t at(int x, int r) const { return image.pixel(x, r); }
    int width;
    int height;
    Img32 image;
};

// Scales each of the low three bytes by a / 256 with truncation and clears the top byte; for
// example a = 128 turns a channel of 0xD0 into 0x68, and a = 256 leaves the colour bytes
// unchanged.
uint32_t scaledPixel(uint32_t p, int a)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((uint32_t(a) * ((p >> shift) & 0xFF)) >> 8) << shift;
    return out;
}

// For each of the low three bytes this computes (wo x d + wi x s) >> 8, and it takes the top byte
// from s. With wo + wi = 256 a channel cannot pass 255; for example wo = wi = 128 with channels
// 0x10 and 0x30 gives 0x20.
uint32_t blendedPixel(uint32_t d, uint32_t s, int wo, int wi)
{
    uint32_t out = s & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8)
        out |= ((uint32_t(wo) * ((d >> shift) & 0xFF) + uint32_t(wi) * ((s >> shift) & 0xFF)) >> 8) << shift;
    return out;
}

std::vector<uint8_t> recordOf(const CAnimBase& anim)
{
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    anim.Save(w);
    return sink.take();
}

// The int at floatIndex is a placeholder: the float is written in its place, so {2, 0, 3} with
// index 1 gives an i32 of 2, an f32 and an i32 of 3.
std::vector<uint8_t> bytesOf(std::initializer_list<int32_t> ints, int floatIndex, float value)
{
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    int i = 0;
    for (int32_t v : ints) {
        if (i++ == floatIndex)
            w.f32(value);
        else
            w.i32(v);
    }
    return sink.take();
}

// A fatal assertion inside this helper returns only from the helper, so just the first mismatching
// pixel is reported and the calling test goes on.
void expectFrame(const Frame& frame, const std::function<uint32_t(int, int)>& expected, const char* what)
{
    for (int r = 0; r < frame.height; ++r)
        for (int x = 0; x < frame.width; ++x)
            ASSERT_EQ(frame.at(x, r), expected(x, r)) << what << " at (" << x << ", " << r << ")";
}

}  // namespace

TEST(Stopwatch, SecondsFollowTheClockAndResetStartsAgain)
{
    Stopwatch sw;
    sw.Reset();
    testsupport::clock().advance(0.25);
    EXPECT_FLOAT_EQ(sw.Seconds(), 0.25f);
    testsupport::clock().advance(1.5);
    EXPECT_FLOAT_EQ(sw.Seconds(), 1.75f);
    sw.Reset();
    // Reset clears the accumulated count as well as restarting from the current reading.
    EXPECT_EQ(sw.elapsed, 0);
    testsupport::clock().advance(0.5);
    EXPECT_FLOAT_EQ(sw.Seconds(), 0.5f);
}

TEST(Stopwatch, ACounterThatReadsLowerHasWrappedAtTheTopOf63Bits)
{
    constexpr int64_t kTop = std::numeric_limits<int64_t>::max();
    testsupport::clock().counter = 0.000002;  // 20 counts
    Stopwatch sw;
    sw.elapsed = 5;
    sw.last = kTop - 100;
    // The wrap is treated as a run up to the top, kTop minus last = 100 counts, plus the 20
    // counted since, giving 125, and the new reading becomes last.
    sw.Update();
    EXPECT_EQ(sw.elapsed, 5 + 100 + 20);
    EXPECT_EQ(sw.last, 20);

    // A sum past 2^63 stays at the top instead of wrapping negative.
    sw.elapsed = kTop - 10;
    sw.last = kTop - 1;
    // 10 left below the top plus 1 + 20 counts would pass 2^63, so elapsed saturates.
    sw.Update();
    EXPECT_EQ(sw.elapsed, kTop);
}

TEST(Anim, FadeInStepsThroughAlphaThenDrawsTheExactPicture)
{
    FakeSlide slide(arrivingPixel);
    // At a duration of 1 s, steps at 0.25 s intervals give alpha t / D x 256 = 64, 128 and 192. At
    // the end the picture is copied rather than scaled.
    CAnimFadeIn fade(&slide, 1.0f);
    Frame frame(37, 5);
    // Start returns 1 only when it has a frame and a slide picture to work with.
    ASSERT_EQ(fade.Start(frame.data(), frame.width, frame.height), 1);
    for (int a : {64, 128, 192}) {
        testsupport::clock().advance(0.25);
        ASSERT_EQ(fade.Step(frame.data(), frame.width, frame.height), 0);
        ASSERT_TRUE(fade.IsRunning());
        expectFrame(frame, [a](int x, int r) { return scaledPixel(arrivingPixel(x, r), a); }, "fade in");
    }
    testsupport::clock().advance(0.25);
    fade.Step(frame.data(), frame.width, frame.height);
    EXPECT_FALSE(fade.IsRunning());
    expectFrame(frame, arrivingPixel, "last frame");
}

TEST(Anim, FadeOutDarkensAndEndsBlack)
{
    FakeSlide slide(arrivingPixel);
    // A 2 s fade: after 0.5 s a quarter has passed, so alpha is (1 - 0.25) x 256 = 192. SkipToEnd
    // followed by one Step finishes on all-zero pixels.
    CAnimFadeOut fade(&slide, 2.0f);
    Frame frame(9, 4);
    ASSERT_EQ(fade.Start(frame.data(), frame.width, frame.height), 1);
    testsupport::clock().advance(0.5);
    fade.Step(frame.data(), frame.width, frame.height);
    expectFrame(frame, [](int x, int r) { return scaledPixel(arrivingPixel(x, r), 192); }, "a quarter of the way");
    fade.SkipToEnd();
    fade.Step(frame.data(), frame.width, frame.height);
    EXPECT_FALSE(fade.IsRunning());
    expectFrame(frame, [](int, int) { return 0u; }, "last frame");
}

TEST(Anim, FadeOutInSinksTheOldPictureThenRaisesTheNewOne)
{
    FakeSlide slide(arrivingPixel);
    CAnimFadeOutIn fade(&slide, 1.0f);
    Frame frame(11, 3);
    // The departing picture is the frame content at Start; t in the comments below is time left,
    // and h is half the 1 s duration.
    ASSERT_EQ(fade.Start(frame.data(), frame.width, frame.height), 1);
    testsupport::clock().advance(0.125);  // t = 0.875: ((t - h) / h) x 256 = 192
    fade.Step(frame.data(), frame.width, frame.height);
    expectFrame(frame, [](int x, int r) { return scaledPixel(departingPixel(x, r), 192); }, "first half");
    testsupport::clock().advance(0.625);  // t = 0.25: (1 - t / h) x 256 = 128
    fade.Step(frame.data(), frame.width, frame.height);
    expectFrame(frame, [](int x, int r) { return scaledPixel(arrivingPixel(x, r), 128); }, "second half");
    // Past the end, the arriving picture is drawn unscaled.
    testsupport::clock().advance(1.0);
    fade.Step(frame.data(), frame.width, frame.height);
    expectFrame(frame, arrivingPixel, "last frame");
}

TEST(Anim, CrossFadeStartsWithTheOldPictureAndMeetsHalfWay)
{
    // The 0x5A top byte shows that the cross fade takes each pixel's top byte from the arriving
    // picture, even while its weight is still zero.
    FakeSlide slide([](int x, int r) { return arrivingPixel(x, r) | 0x5A000000u; });
    CAnimCrossFade fade(&slide, 1.0f);
    Frame frame(13, 6);
    ASSERT_EQ(fade.Start(frame.data(), frame.width, frame.height), 1);

    fade.Step(frame.data(), frame.width, frame.height);  // no time yet: f = 1, wi = 0
    expectFrame(
        frame, [](int x, int r) { return (departingPixel(x, r) & 0x00FFFFFF) | 0x5A000000u; }, "first step");

    // Half of 1 s gives both weights 128.
    testsupport::clock().advance(0.5);
    fade.Step(frame.data(), frame.width, frame.height);
    expectFrame(
        frame,
        [](int x, int r) { return blendedPixel(departingPixel(x, r), arrivingPixel(x, r) | 0x5A000000u, 128, 128); },
        "half time");
}

TEST(Anim, WipeSlidesTheNewPictureInFromEachEdge)
{
    // W = 20, H = 8, D = 1 s, stepped to t = 0.75.
    struct Case {
        const char* name;
        // 0 to 3 stand for right, top, left and bottom, in the order of the cases.
        int direction;
        // Where frame pixel (x, r) comes from in the new picture, or -1 for the old picture.
        int dx;
        int dy;
        std::function<bool(int, int)> isNew;
    };
    const Case cases[] = {
        {"from the right", 0, -15, 0, [](int x, int) { return x >= 15; }},
        {"from the top", 1, 0, -6, [](int, int r) { return r >= 6; }},
        {"from the left", 2, 15, 0, [](int x, int) { return x < 5; }},
        {"from the bottom", 3, 0, 6, [](int, int r) { return r < 2; }},
    };
    for (const Case& c : cases) {
        FakeSlide slide(arrivingPixel);
        CAnimWipe wipe(&slide, 1.0f, c.direction);
        Frame frame(20, 8);
        ASSERT_EQ(wipe.Start(frame.data(), frame.width, frame.height), 1);
        testsupport::clock().advance(0.25);
        wipe.Step(frame.data(), frame.width, frame.height);
        expectFrame(
            frame,
            [&](int x, int r) { return c.isNew(x, r) ? arrivingPixel(x + c.dx, r + c.dy) : departingPixel(x, r); },
            c.name);
    }
}

TEST(Anim, RevealUncoversTheNewPictureInPlaceFromEachEdge)
{
    struct Case {
        const char* name;
        int direction;
        std::function<bool(int, int)> isNew;
    };
    // Same regions as the wipe, but the new picture is uncovered in place with no offset, and
    // after the full duration it fills the frame.
    const Case cases[] = {
        {"from the right", 0, [](int x, int) { return x >= 15; }},
        {"from the top", 1, [](int, int r) { return r >= 6; }},
        {"from the left", 2, [](int x, int) { return x < 5; }},
        {"from the bottom", 3, [](int, int r) { return r < 2; }},
    };
    for (const Case& c : cases) {
        FakeSlide slide(arrivingPixel);
        CAnimReveal reveal(&slide, 1.0f, c.direction);
        Frame frame(20, 8);
        ASSERT_EQ(reveal.Start(frame.data(), frame.width, frame.height), 1);
        testsupport::clock().advance(0.25);
        reveal.Step(frame.data(), frame.width, frame.height);
        expectFrame(
            frame, [&](int x, int r) { return c.isNew(x, r) ? arrivingPixel(x, r) : departingPixel(x, r); }, c.name);
        testsupport::clock().advance(1.0);
        reveal.Step(frame.data(), frame.width, frame.height);
        expectFrame(frame, arrivingPixel, c.name);
    }
}

TEST(Anim, WithoutASlideOrAPictureStartFailsAndStepDrawsNothing)
{
    // The missing slide's picture is never created, so it has no pixels.
    FakeSlide missing(arrivingPixel);
    missing.missing = true;
    Frame frame(6, 4);
    const std::vector<uint32_t> before = pixelsOf(frame.image);
    // Every type from kAnimWipe to kAnimReveal, each tried with a null slide and with one that has
    // no picture.
    for (int type = kAnimWipe; type <= kAnimReveal; ++type) {
        for (AnimSlide* slide : {static_cast<AnimSlide*>(nullptr), static_cast<AnimSlide*>(&missing)}) {
            std::unique_ptr<CAnimBase> anim = CreateAnim(type, slide);
            ASSERT_TRUE(anim) << type;
            EXPECT_EQ(anim->Start(frame.data(), frame.width, frame.height), 0) << type;
            testsupport::clock().advance(10.0);
            // Even after 10 s, which is longer than any default duration, Step only reports that
            // it is done and leaves every frame pixel as it was.
            EXPECT_EQ(anim->Step(frame.data(), frame.width, frame.height), 1) << type;
            EXPECT_EQ(pixelsOf(frame.image), before) << type;
            anim->FreeBuffers();
        }
    }
    FakeSlide slide(arrivingPixel);
    CAnimFadeIn fade(&slide, 1.0f);
    // A null frame or a zero width also makes Start fail.
    EXPECT_EQ(fade.Start(nullptr, 6, 4), 0);
    EXPECT_EQ(fade.Start(frame.data(), 0, 4), 0);
}

TEST(Anim, AVideoArrivesCentredOnBlackInAPictureOfItsOwn)
{
    // The 6 x 3 video is smaller than the 11 x 8 frame; the rest of the frame comes out black.
    FakeSlide slide(arrivingPixel);
    slide.video = true;
    slide.videoWidth = 6;
    slide.videoHeight = 3;
    CAnimFadeIn fade(&slide, 1.0f);
    Frame frame(11, 8);
    ASSERT_EQ(fade.Start(frame.data(), frame.width, frame.height), 1);
    fade.SkipToEnd();
    fade.Step(frame.data(), frame.width, frame.height);
    // left = (11 >> 1) - (6 >> 1) = 2, top = (8 >> 1) - (3 >> 1) = 3.
    expectFrame(
        frame,
        [](int x, int r) { return x >= 2 && x < 8 && r >= 3 && r < 6 ? arrivingPixel(x - 2, r - 3) : 0u; },
        "video");

    // The transition frees its own picture, never the item's.
    fade.FreeBuffers();
    EXPECT_TRUE(slide.picture.hasPixels());
    slide.video = false;
    // The wipe borrows the item's picture too, and its FreeBuffers must not free it.
    CAnimWipe wipe(&slide, 1.0f, 0);
    ASSERT_EQ(wipe.Start(frame.data(), frame.width, frame.height), 1);
    wipe.FreeBuffers();
    EXPECT_TRUE(slide.picture.hasPixels());
}

TEST(Anim, APictureFreedByItsItemMidTransitionIsNeverRead)
{
    FakeSlide slide(arrivingPixel);
    Frame frame(8, 8);
    for (int type = kAnimWipe; type <= kAnimReveal; ++type) {
        std::unique_ptr<CAnimBase> anim = CreateAnim(type, &slide);
        ASSERT_EQ(anim->Start(frame.data(), frame.width, frame.height), 1);
        // The transition still holds a reference to this object; from now on it is empty and
        // further requests return it empty.
        slide.picture.Free();
        slide.missing = true;
        testsupport::clock().advance(0.1);
        // Both steps are expected to return 0 without touching the freed pixels.
        EXPECT_EQ(anim->Step(frame.data(), frame.width, frame.height), 0) << type;
        anim->SkipToEnd();
        EXPECT_EQ(anim->Step(frame.data(), frame.width, frame.height), 0) << type;
        anim->FreeBuffers();
        slide.missing = false;
    }
}

TEST(Anim, AFrameThatGrowsMidTransitionIsDrawnWithoutReadingPastAPicture)
{
    for (int type = kAnimWipe; type <= kAnimReveal; ++type) {
        FakeSlide slide(arrivingPixel);
        std::unique_ptr<CAnimBase> anim = CreateAnim(type, &slide);
        Frame small(10, 6);
        ASSERT_EQ(anim->Start(small.data(), small.width, small.height), 1);
        Frame large(23, 15);
        for (int i = 0; i < 3; ++i) {
            testsupport::clock().advance(0.1);
            // Every step after Start uses a 23 x 15 frame instead of the 10 x 6 one.
            anim->Step(large.data(), large.width, large.height);
        }
        anim->SkipToEnd();
        anim->Step(large.data(), large.width, large.height);
        // Fades and reveals take the picture again at the new size; the others stretch theirs.
        const bool remade = type == kAnimFadeIn || type == kAnimReveal;
        expectFrame(
            large,
            [&](int x, int r) {
                if (type == kAnimFadeOut)
                    return 0u;
                if (remade)
                    return arrivingPixel(x, r);
                // 16.16 fixed-point stretch: the column step (10 << 16) / 23 = 28493 maps x = 22
                // to 9, and the row step (6 << 16) / 15 = 26214 maps r = 14 to 5, so every sample
                // stays inside the 10 x 6 picture.
                return arrivingPixel(int((x * ((10 << 16) / 23)) >> 16), int((r * ((6 << 16) / 15)) >> 16));
            },
            "last frame at the new size");
        anim->FreeBuffers();
    }
}

TEST(Anim, AStartedAgainTransitionRunsItsWholeDurationAgain)
{
    FakeSlide slide(arrivingPixel);
    CAnimCrossFade fade(&slide, 1.0f);
    Frame frame(5, 5);
    ASSERT_EQ(fade.Start(frame.data(), frame.width, frame.height), 1);
    testsupport::clock().advance(2.0);
    fade.Step(frame.data(), frame.width, frame.height);
    EXPECT_FALSE(fade.IsRunning());
    fade.FreeBuffers();

    // Starting again after the run has ended resets the full 1 s.
    ASSERT_EQ(fade.Start(frame.data(), frame.width, frame.height), 1);
    EXPECT_TRUE(fade.IsRunning());
    EXPECT_FLOAT_EQ(fade.TimeLeft(), 1.0f);
    fade.Stop();
    EXPECT_FALSE(fade.IsRunning());
    fade.FreeBuffers();
}

TEST(Anim, RecordsAreTypeDurationAndDirection)
{
    FakeSlide slide(arrivingPixel);
    // A record is the type as i32, the duration as f32 and, for wipe and reveal only, the
    // direction as i32; the types run 2 to 7 for wipe, fade in, fade out, fade out-in, cross fade
    // and reveal.
    EXPECT_EQ(recordOf(CAnimWipe(&slide, 1.5f, 3)), bytesOf({2, 0, 3}, 1, 1.5f));
    EXPECT_EQ(recordOf(CAnimReveal(&slide, 0.25f, 1)), bytesOf({7, 0, 1}, 1, 0.25f));
    EXPECT_EQ(recordOf(CAnimFadeIn(&slide, 2.0f)), bytesOf({3, 0}, 1, 2.0f));
    EXPECT_EQ(recordOf(CAnimFadeOut(&slide, 0.5f)), bytesOf({4, 0}, 1, 0.5f));
    EXPECT_EQ(recordOf(CAnimFadeOutIn(&slide, 1.0f)), bytesOf({5, 0}, 1, 1.0f));
    EXPECT_EQ(recordOf(CAnimCrossFade(&slide, 3.0f)), bytesOf({6, 0}, 1, 3.0f));
    // Spelled out as literal bytes, so byte order and the float encoding are pinned down as well.
    EXPECT_EQ(recordOf(CAnimWipe(&slide, 1.5f, 3)),
              (std::vector<uint8_t>{2, 0, 0, 0, 0x00, 0x00, 0xC0, 0x3F, 3, 0, 0, 0}));
}

TEST(Anim, LoadReadsTheFieldsAndBringsThemIntoRange)
{
    struct Case {
        const char* name;
        float duration;
        int32_t direction;
        float expectedDuration;
        int32_t expectedDirection;
    };
    // Negative and NaN durations become 0 and huge or infinite ones become kMaxDuration;
    // directions are clamped to 0 through 3.
    const Case cases[] = {
        {"plain", 1.25f, 1, 1.25f, 1},
        {"negative", -3.0f, -7, 0.0f, 0},
        {"huge", 1e30f, 1000, CAnimBase::kMaxDuration, 3},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 2, 0.0f, 2},
        {"infinite", std::numeric_limits<float>::infinity(), 0, CAnimBase::kMaxDuration, 0},
    };
    for (const Case& c : cases) {
        // Load reads the duration then the direction, without the type, which the factory has
        // already chosen.
        const std::vector<uint8_t> fields = std::vector<uint8_t>(bytesOf({0, c.direction}, 0, c.duration));
        platform::ByteReader in(fields);
        std::unique_ptr<CAnimBase> anim = CreateAnim(kAnimReveal, nullptr);
        ASSERT_TRUE(anim->Load(in)) << c.name;
        EXPECT_EQ(anim->Duration(), c.expectedDuration) << c.name;
        EXPECT_EQ(static_cast<CAnimReveal&>(*anim).Direction(), c.expectedDirection) << c.name;
    }

    // Only a duration is present, so Load fails for want of the direction.
    const std::vector<uint8_t> cut = bytesOf({0}, 0, 1.0f);
    platform::ByteReader in(cut);
    EXPECT_FALSE(CreateAnim(kAnimWipe, nullptr)->Load(in));
}

TEST(Anim, FactoryDefaultsAndClonesKeepTheKindAndSettings)
{
    struct Case {
        int32_t type;
        float duration;
    };
    // Defaults are 0.5 s for types 2, 3, 4 and 7 and 1 s for types 5 and 6; any type outside 2 to
    // 7 gives null.
    for (const Case c : {Case{2, 0.5f}, Case{3, 0.5f}, Case{4, 0.5f}, Case{5, 1.0f}, Case{6, 1.0f}, Case{7, 0.5f}}) {
        std::unique_ptr<CAnimBase> anim = CreateAnim(c.type, nullptr);
        ASSERT_TRUE(anim);
        EXPECT_EQ(anim->GetType(), c.type);
        EXPECT_EQ(anim->Duration(), c.duration);
    }
    for (int32_t type : {-1, 0, 1, 8, 1000})
        EXPECT_FALSE(CreateAnim(type, nullptr)) << type;

    FakeSlide other(arrivingPixel);
    CAnimWipe wipe(nullptr, 2.5f, 3);
    // The clone keeps kind, duration and direction but is bound to the slide it is given.
    std::unique_ptr<CAnimBase> copy = wipe.CloneFor(&other);
    EXPECT_EQ(copy->GetType(), kAnimWipe);
    EXPECT_EQ(copy->Slide(), &other);
    EXPECT_EQ(copy->Duration(), 2.5f);
    EXPECT_EQ(static_cast<CAnimWipe&>(*copy).Direction(), 3);
    EXPECT_EQ(CAnimBase::ClampDuration(0.75f), 0.75f);
}

TEST(AnimPixels, VectorAndSampledPathsGiveThePerChannelFormula)
{
    // 203 = 25 x 8 + 3: the widest vectors take most of a row, the narrower ones and the scalar
    // loop the rest; the fourth bytes are random too.
    constexpr int kW = 203;
    constexpr int kH = 40;
    std::mt19937 rng(7);
    const Img32 from = makeImage(kW, kH, [&](int, int) { return uint32_t(rng()); });
    const Img32 to = makeImage(kW, kH, [&](int, int) { return uint32_t(rng()); });
    const Img32 small = makeImage(61, 17, [&](int, int) { return uint32_t(rng()); });
    // Covers both ends of the weight range, 0 and 256. Random top bytes check that Fade clears
    // them and that CrossFade takes them from the arriving picture.
    for (int a : {0, 1, 127, 255, 256}) {
        Img32 frame = solidImage(kW, kH, 0);
        anim::Fade(frame, from, a);
        for (int r = 0; r < kH; ++r)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(frame.pixel(x, r), scaledPixel(from.pixel(x, r), a)) << a << " " << x << " " << r;

        // The same frame is reused; every pixel is expected to be overwritten.
        anim::CrossFade(frame, from, to, a, 256 - a);
        for (int r = 0; r < kH; ++r)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(frame.pixel(x, r), blendedPixel(from.pixel(x, r), to.pixel(x, r), a, 256 - a));

        // A departing picture of another size is sampled by its own size.
        anim::CrossFade(frame, small, to, a, 256 - a);
        for (int r = 0; r < kH; ++r)
            for (int x = 0; x < kW; ++x) {
                // 64-bit 16.16 steps: (61 << 16) / 203 = 19703 maps x = 202 to 60, and (17 << 16)
                // / 40 = 27852 maps r = 39 to 16, which are the last column and row of the small
                // picture.
                const uint32_t d = small.pixel(int((x * ((61LL << 16) / kW)) >> 16), int((r * ((17LL << 16) / kH)) >> 16));
                ASSERT_EQ(frame.pixel(x, r), blendedPixel(d, to.pixel(x, r), a, 256 - a));
            }
    }
}
