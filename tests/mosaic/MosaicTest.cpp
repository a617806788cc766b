#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "PictureBombs.h"
#include "tests/shows/ShowsFixtures.h"
#include "mosaic/ColourMatcher.h"
#include "mosaic/MosaicPlan.h"
#include "mosaic/MosaicRender.h"
#include "mosaic/MosaicTiles.h"
#include "mosaic/PictureLoad.h"
#include "collection/CAssetImage.h"
#include "imaging/BoxResample.h"
#include "imaging/XForm.h"

using platform::Rect;
using mosaic::MosaicOptions;
using mosaic::MosaicOutcome;
using mosaic::MosaicPlan;

namespace {

constexpr uint32_t kRed = 0xF80000;
constexpr uint32_t kBlue = 0x0000F8;
constexpr uint32_t kGrey = 0x808080;

MosaicOptions optionsFor(int width, int height, int tile, int noise = 0)
{
    MosaicOptions o;
    o.canvasWidth = width;
    o.canvasHeight = height;
    o.tileSize = tile;
    o.noise = noise;
    o.randomOrder = false;
    o.targetAreaOnly = false;
    o.background = 0xC0C0C0;
    return o;
}

class MosaicTest : public showtests::ShowsTest {
protected:
    void SetUp() override
    {
        ShowsTest::SetUp();
        target = pictureAt(writeQuarters("target.bmp", 400, 300), 1);
    }

    // Pixels of the picture inside the rectangle, each colour once.
    static std::set<uint32_t> coloursIn(const Img32& picture, const Rect& r)
    {
        std::set<uint32_t> colours;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                colours.insert(picture.pixel(x, y) & 0xFFFFFF);
        return colours;
    }

    std::unique_ptr<CAssetImage> target;
};

}  // namespace

TEST(MosaicPlan, TilesFollowTheCanvasByIntegerDivision)
{
    struct Case {
        const char* name;
        int width, height, tile;
        int perRow, count;
        Rect last;
    } const cases[] = {
        {"1280 x 1024 at 32", 1280, 1024, 32, 40, 1280, {1248, 992, 1280, 1024}},
        {"1280 x 1024 at 10: a last partial row the canvas cuts off", 1280, 1024, 10, 128, 13107, {500, 1020, 510, 1030}},
        {"tiles larger than 120", 1280, 1024, 150, 8, 58, {150, 1050, 300, 1200}},
    };
    for (const Case& c : cases) {
        const MosaicOptions o = optionsFor(c.width, c.height, c.tile);
        EXPECT_EQ(MosaicPlan::tilesPerRow(o), c.perRow) << c.name;
        EXPECT_EQ(MosaicPlan::tileCount(o), c.count) << c.name;
        EXPECT_EQ(MosaicPlan::tileSquare(o, c.count - 1), c.last) << c.name;
    }
}

TEST(MosaicPlan, OptionsAreBroughtIntoRange)
{
    MosaicOptions o = optionsFor(0, -5, 3, 400);
    o.frameCount = 0;
    const MosaicOptions v = o.validated();
    // Small tiles stand (the poster preview draws 8-pixel ones); a tile is at least a pixel.
    EXPECT_EQ(v.tileSize, 3);
    EXPECT_EQ(v.frameCount, 1);
    EXPECT_EQ(v.noise, 255);
    EXPECT_EQ(v.canvasWidth, 1);
    EXPECT_EQ(v.canvasHeight, 1);
    o.noise = -3;
    EXPECT_EQ(o.validated().noise, 0);
    o.tileSize = 0;
    EXPECT_EQ(o.validated().tileSize, 1);
}

TEST(MosaicPlan, TheOrderTakesTheTargetAreaAndFiftyThousandSwapsOfTheRandomSource)
{
    // 50,000 swaps of random mod 4: the script gives 1 and 3, then repeats 3 (a swap in place).
    testsupport::FakeRandom random;
    random.values = {1, 3};
    MosaicOptions o = optionsFor(20, 20, 10);
    o.randomOrder = true;
    EXPECT_EQ(MosaicPlan::ShuffleTiles(o, {}, random), (std::vector<int32_t>{0, 3, 2, 1}));

    // A portrait picture fitted into 1280 x 1024 (768 wide from 256): only the tiles whose
    // top-left corner lies inside, in ascending order.
    const MosaicOptions portrait = [] {
        MosaicOptions p = optionsFor(1280, 1024, 32);
        p.targetAreaOnly = true;
        return p;
    }();
    const Rect fitted = FitRectKeepAspect(Rect{0, 0, 1280, 1024}, 3000, 4000);
    ASSERT_EQ(fitted, (Rect{256, 0, 1024, 1024}));
    const std::vector<int32_t> order = MosaicPlan::ShuffleTiles(portrait, fitted, random);
    EXPECT_EQ(order.size(), 24u * 32u);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(order.front(), 8);
    EXPECT_EQ(order.back(), 31 * 40 + 31);
    // An empty target rectangle places every tile.
    EXPECT_EQ(MosaicPlan::ShuffleTiles(portrait, {}, random).size(), 1280u);
}

TEST(MosaicPlan, JitterMovesEachChannelRedFirstAndKeepsItInRange)
{
    struct Case {
        const char* name;
        uint32_t colour;
        int noise;
        std::deque<int> randoms;
        uint32_t expected;
    } const cases[] = {
        {"-20, +19 and 0 with noise 40", 0x408080, 40, {0, 39, 20}, 0x2C9380},
        {"clamped at 0 and 255", 0x05F080, 40, {0, 79, 20}, 0x00FF80},
        {"noise 0 leaves the colour and draws nothing", 0x123456, 0, {7, 7, 7}, 0x123456},
        {"random mod noise", 0x808080, 10, {15, 10, 9}, 0x807B84},
    };
    for (const Case& c : cases) {
        testsupport::FakeRandom random;
        random.values = c.randoms;
        EXPECT_EQ(MosaicPlan::jitter(c.colour, c.noise, random), c.expected) << c.name;
        if (c.noise == 0)
            EXPECT_EQ(random.values.size(), 3u) << c.name;
    }
}

TEST(MosaicPlan, TheAverageSkipsPixelsBeyondThePicture)
{
    Img32 picture = showtests::solidPicture(15, 12, kGrey);
    for (int x = 0; x < 15; ++x)
        picture.setPixel(x, 11, 0x000000);
    EXPECT_EQ(MosaicPlan::averageColour(picture, {10, 10, 20, 20}), 0x404040u) << "two rows, one of them black";
    EXPECT_EQ(MosaicPlan::averageColour(picture, {20, 20, 30, 30}), 0xFFFFFFu) << "nothing inside: white";
    picture.Free();
}

// A printed page's mosaic is made over a target far smaller than the page: each tile takes the
// colour of its part of the target, as it would of the same target at the canvas's size.
TEST_F(MosaicTest, ATargetSmallerThanTheCanvasGivesEachTileTheColourOfItsPart)
{
    addPicture(kRed, kRed, kRed);
    addPicture(kBlue, kBlue, kBlue);
    writeThumbnails();
    const mosaic::ColourMatcher matcher = mosaic::ColourMatcher::fromDatabase(*g_mainDB, nullptr);
    // A quarter of the canvas each way, and the same enlarged to the canvas: blocks of 4 x 4.
    Img32 quarter;
    ASSERT_TRUE(quarter.Create(100, 75));
    for (int y = 0; y < 75; ++y)
        for (int x = 0; x < 100; ++x)
            quarter.setPixel(x, y, uint32_t((x * 37) & 0xFF) << 16 | uint32_t((y * 53) & 0xFF) << 8 | uint32_t(x + y));
    Img32 whole;
    ASSERT_TRUE(whole.Create(400, 300));
    whole.Resize(quarter);
    const MosaicOptions o = optionsFor(400, 300, 20);
    auto tilesOver = [&](Img32& target) {
        MosaicPlan plan;
        testsupport::FakeRandom random;
        plan.MakeFrom(std::move(target), Rect{0, 0, 400, 300}, o, matcher, random);
        return plan.tiles();
    };
    const std::vector<mosaic::MosaicTile> small = tilesOver(quarter);
    const std::vector<mosaic::MosaicTile> large = tilesOver(whole);
    ASSERT_EQ(small.size(), 300u);
    ASSERT_EQ(large.size(), small.size());
    std::set<uint32_t> averages;
    for (size_t i = 0; i < small.size(); ++i) {
        EXPECT_EQ(small[i].average, large[i].average) << "tile " << small[i].index;
        averages.insert(small[i].average);
    }
    EXPECT_GT(averages.size(), 200u) << "the tiles' colours differ across the target";
}

TEST_F(MosaicTest, AOneColourCollectionGivesAUniformMosaic)
{
    for (int i = 0; i < 30; ++i)
        addPicture(kGrey, kGrey, kGrey);
    writeThumbnails();
    Img32 picture;
    MosaicOptions o = optionsFor(400, 300, 20, 40);
    o.targetAreaOnly = true;
    ASSERT_EQ(mosaic::drawMosaic(*g_mainDB, *target, o, picture), MosaicOutcome::Done);
    EXPECT_EQ(picture.width(), 400);
    EXPECT_EQ(coloursIn(picture, {0, 0, 400, 300}), std::set<uint32_t>{kGrey});
    picture.Free();
}

TEST_F(MosaicTest, TilesAreUprightAndSitWhereTheTargetHasTheirColour)
{
    // Four pictures with the target's four quarter colours; each thumbnail red above, blue below.
    for (uint32_t colour : {showtests::kTopLeft, showtests::kTopRight, showtests::kBottomLeft, showtests::kBottomRight})
        addPicture(colour, kRed, kBlue);
    writeThumbnails();
    Img32 picture;
    ASSERT_EQ(mosaic::drawMosaic(*g_mainDB, *target, optionsFor(400, 300, 20), picture), MosaicOutcome::Done);
    const std::vector<mosaic::MosaicTile> tiles = [&] {
        mosaic::MosaicPlan plan;
        testsupport::FakeRandom random;
        plan.Make(*target, optionsFor(400, 300, 20), mosaic::ColourMatcher::fromDatabase(*g_mainDB, target.get()),
                  random);
        return plan.tiles();
    }();
    ASSERT_EQ(tiles.size(), 300u);
    EXPECT_EQ(tiles.front().match, 0) << "the top-left tile takes the top-left colour's picture";
    EXPECT_EQ(tiles.back().match, 3) << "the bottom-right tile takes the bottom-right colour's picture";
    for (const mosaic::MosaicTile& t : tiles) {
        EXPECT_EQ(picture.pixel(t.square.left + 5, t.square.top + 2), kRed) << "tile " << t.index;
        EXPECT_EQ(picture.pixel(t.square.left + 5, t.square.bottom - 3), kBlue) << "tile " << t.index;
    }
    picture.Free();
}

// The on-screen mosaic places a tile by its corner: along the right (and bottom) edge of a
// picture fitted into a wider canvas the tiles reach past the picture into the black around it.
// Their colour is still the picture's: a light picture gets no column of dark tiles.
TEST_F(MosaicTest, TilesReachingPastThePicturesEdgeTakeThePicturesColour)
{
    addPicture(0x101010, kRed, kRed);
    addPicture(0xF0F0F0, kBlue, kBlue);
    writeThumbnails();
    // 100 x 300 fitted into 400 x 300 stands at x 150 to 250: with tiles of 40 the placed
    // columns start at 160, 200 and 240, the last one reaching 30 pixels past the picture.
    const auto light = pictureAt(writeSolid("light.bmp", 100, 300, 0xF0F0F0), 3);
    MosaicOptions o = optionsFor(400, 300, 40);
    o.targetAreaOnly = true;
    MosaicPlan plan;
    testsupport::FakeRandom random;
    ASSERT_TRUE(plan.Make(*light, o, mosaic::ColourMatcher::fromDatabase(*g_mainDB, light.get()), random));
    ASSERT_EQ(plan.targetRect(), (Rect{150, 0, 250, 300}));
    std::set<int> columns;
    for (const mosaic::MosaicTile& t : plan.tiles()) {
        columns.insert(t.square.left);
        EXPECT_EQ(t.average, 0xF0F0F0u) << "tile at " << t.square.left << ", " << t.square.top;
        EXPECT_EQ(t.match, 1) << "tile at " << t.square.left << ", " << t.square.top;
    }
    EXPECT_EQ(columns, (std::set<int>{160, 200, 240}));
}

TEST_F(MosaicTest, ALandscapePictureIsLetterboxedInTheTilesOwnAverage)
{
    addPicture(0x303030, kRed, kRed, 240, 120);  // twice as wide as high: bars above and below
    addPicture(0xF0F0F0, kBlue, kBlue);
    writeThumbnails();
    const auto dark = pictureAt(writeSolid("dark.bmp", 60, 60, 0x282828), 2);
    Img32 picture;
    ASSERT_EQ(mosaic::drawMosaic(*g_mainDB, *dark, optionsFor(60, 60, 60), picture), MosaicOutcome::Done);
    EXPECT_EQ(picture.pixel(30, 2), 0x282828u) << "the bar takes the target's colour, not the picture's";
    EXPECT_EQ(picture.pixel(30, 30), kRed);
    EXPECT_EQ(picture.pixel(30, 57), 0x282828u);
    picture.Free();
}

TEST_F(MosaicTest, APictureWithoutAThumbnailTakesItsOwnAverageColour)
{
    addPicture(0x202020, kRed, kRed);
    addPicture(0xE0E0E0, kBlue, kBlue);  // no thumbnail file written at all
    Img32 picture;
    const auto light = pictureAt(writeSolid("light.bmp", 40, 40, 0xE8E8E8), 2);
    ASSERT_EQ(mosaic::drawMosaic(*g_mainDB, *light, optionsFor(40, 40, 20), picture), MosaicOutcome::Done);
    EXPECT_EQ(coloursIn(picture, {0, 0, 40, 40}), std::set<uint32_t>{0xE0E0E0});
    picture.Free();
}

TEST_F(MosaicTest, ThirteenThousandTilesAtSizeTenCoverTheCanvasAndWriteNothingOutside)
{
    addPicture(showtests::kTopLeft, kRed, kRed);
    addPicture(showtests::kBottomRight, kBlue, kBlue);
    writeThumbnails();
    Img32 picture;
    std::vector<int> reported;
    const MosaicOutcome outcome = mosaic::drawMosaic(*g_mainDB, *target, optionsFor(1280, 1024, 10, 40), picture,
                                                    [&](int drawn, int total) {
                                                        EXPECT_EQ(total, 13107);
                                                        reported.push_back(drawn);
                                                        return true;
                                                    });
    ASSERT_EQ(outcome, MosaicOutcome::Done);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), 13107);
    // The last partial row (1020-1029) is drawn as far as the canvas goes; beyond its 51 tiles
    // the background shows.
    EXPECT_NE(picture.pixel(0, 1023), 0xC0C0C0u);
    EXPECT_NE(picture.pixel(509, 1023), 0xC0C0C0u);
    EXPECT_EQ(picture.pixel(510, 1023), 0xC0C0C0u);
    picture.Free();
}

// The target is decoded at the canvas's size: a small file that claims a huge picture comes out
// small or not at all, a camera's photograph in full at a canvas of its size, and a picture
// with edits is brought to the canvas without a table four times its own size.
TEST_F(MosaicTest, TheTargetIsDecodedAtTheCanvasSize)
{
    addPicture(kRed, kRed, kRed);
    addPicture(kBlue, kBlue, kBlue);
    writeThumbnails();
    const MosaicOptions o = optionsFor(1280, 1024, 32);
    {
        auto bomb = pictureAt(testsupport::flatPngBombPath(), 7);
        testsupport::PictureMemoryProbe probe;
        Img32 picture;
        EXPECT_EQ(mosaic::drawMosaic(*g_mainDB, *bomb, o, picture), MosaicOutcome::Done);
        EXPECT_LE(probe.largestDecodeBytes(), int64_t(1024) * 1024 * 4);
        picture.Free();
    }
    {
        auto bomb = pictureAt(testsupport::gifBombPath(), 8);
        testsupport::PictureMemoryProbe probe;
        Img32 picture;
        EXPECT_EQ(mosaic::drawMosaic(*g_mainDB, *bomb, o, picture), MosaicOutcome::NoTarget);
        EXPECT_LT(probe.peakBytes(), int64_t(8) << 20);
        picture.Free();
    }
    auto photo = pictureAt(testsupport::largePhotoPath(), 9);
    Img32 whole = mosaic::loadPictureWithin(*photo, testsupport::kLargePhotoWidth, testsupport::kLargePhotoHeight);
    ASSERT_EQ(whole.width(), testsupport::kLargePhotoWidth);
    EXPECT_GT(testsupport::stripeContrast(whole.pixels(), whole.width(), whole.height(), testsupport::kStripesLeft,
                                          testsupport::kStripesTop),
              150);
    whole.Free();

    photo->AddEdit(std::make_unique<CXFormSepia>());
    testsupport::PictureMemoryProbe probe;
    Img32 fitted = mosaic::loadPictureWithin(*photo, 1280, 1024);
    EXPECT_EQ(fitted.width(), 1280);
    // The picture, its working copy and its rendering with the edit (and the small fitted
    // result); a table would add 16 bytes a pixel of the picture.
    const int64_t picture = int64_t(testsupport::kLargePhotoWidth) * testsupport::kLargePhotoHeight * 4;
    EXPECT_LT(probe.peakBytes(), 4 * picture);
    fitted.Free();
}

// A phone photo taken in portrait carries its camera's turn as its only edit: the target and the
// tile game's picture are decoded fitted, the turn taken into the boxes, and never held whole.
// With any other edit it is decoded whole. Either way the picture is what the whole picture edited and
// brought to the size shows, standing in the corner of its own block.
TEST_F(MosaicTest, APortraitPictureWithEditsComesFittedWhole)
{
    auto photo = pictureAt(testsupport::largePhotoPath(), 9);
    auto rotate = std::make_unique<CXFormRotateCCW>();
    rotate->SetAngle(270);
    photo->AddEdit(std::move(rotate));
    const int64_t wholePicture = int64_t(testsupport::kLargePhotoWidth) * testsupport::kLargePhotoHeight * 4;

    for (const bool turnOnly : {true, false}) {
        SCOPED_TRACE(turnOnly ? "the camera's turn alone" : "a turn and sepia");
        if (!turnOnly)
            photo->AddEdit(std::make_unique<CXFormSepia>());
        Img32 expected;
        {
            auto whole = CAssetBase::CopyByKind(*photo);
            auto* picture = static_cast<CAssetImage*>(whole.get());
            ASSERT_TRUE(picture->LoadFull());
            picture->RenderEdited();
            const Img32& edited = picture->renderedImage();
            ASSERT_EQ(edited.width(), testsupport::kLargePhotoHeight);
            const platform::Rect fit = FitRectKeepAspect(platform::Rect{0, 0, 1280, 1024}, edited.width(), edited.height());
            ASSERT_TRUE(expected.Create(fit.width(), fit.height()));
            imaging::resampleBoxes(edited, expected, platform::Rect{0, 0, fit.width(), fit.height()});
        }

        testsupport::PictureMemoryProbe probe;
        Img32 fitted = mosaic::loadPictureWithin(*photo, 1280, 1024);
        if (turnOnly)
            EXPECT_LT(probe.peakBytes(), wholePicture / 4) << "held whole";
        ASSERT_EQ(fitted.width(), expected.width());
        ASSERT_EQ(fitted.height(), expected.height());
        int64_t difference = 0;
        for (int y = 0; y < fitted.height(); ++y)
            for (int x = 0; x < fitted.width(); ++x)
                for (int shift : {0, 8, 16})
                    difference +=
                        std::abs(int(fitted.pixel(x, y) >> shift & 0xff) - int(expected.pixel(x, y) >> shift & 0xff));
        EXPECT_LT(double(difference) / (3.0 * fitted.width() * fitted.height()), 3.0) << "another picture, or moved";
        fitted.Free();
        expected.Free();
    }
}

TEST_F(MosaicTest, OutcomesWithoutEnoughPicturesAndWhenCancelled)
{
    Img32 picture;
    addPicture(kGrey, kGrey, kGrey);
    EXPECT_EQ(mosaic::drawMosaic(*g_mainDB, *target, optionsFor(40, 40, 10), picture), MosaicOutcome::TooFewPictures);

    // Two pictures, both the target itself (one GUID): none other to take a tile's place.
    g_mainDB->Clear();
    addPicture(kGrey, kGrey, kGrey, 120, 120, 1);
    addPicture(kRed, kGrey, kGrey, 120, 120, 1);
    EXPECT_EQ(mosaic::drawMosaic(*g_mainDB, *target, optionsFor(40, 40, 10), picture), MosaicOutcome::NoPictureFound);

    addPicture(kBlue, kBlue, kBlue);
    const auto missing = pictureAt(folder + "/gone.jpg", 2);
    EXPECT_EQ(mosaic::drawMosaic(*g_mainDB, *missing, optionsFor(40, 40, 10), picture), MosaicOutcome::NoTarget);
    EXPECT_EQ(mosaic::drawMosaic(*g_mainDB, *target, optionsFor(40, 40, 10), picture,
                                [](int, int) { return false; }),
              MosaicOutcome::Cancelled);
    picture.Free();
}

TEST_F(MosaicTest, TheThumbnailCacheReadsARecentPictureOnce)
{
    for (int i = 0; i < 70; ++i)
        addPicture(kGrey, i == 0 ? kRed : kGrey, kBlue);
    writeThumbnails();
    const mosaic::MosaicTileSource source(*g_mainDB);
    mosaic::ThumbnailCache cache(source);
    const Img32* first = cache.get(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pixel(60, 0), kRed);
    EXPECT_EQ(first->pixel(60, 119), kBlue);
    EXPECT_EQ(cache.get(0), first);
    EXPECT_EQ(cache.reads(), 1u);
    for (int i = 1; i <= int(mosaic::ThumbnailCache::kCapacity); ++i)
        cache.get(i);
    EXPECT_EQ(cache.reads(), 65u);
    cache.get(64);
    EXPECT_EQ(cache.reads(), 65u) << "a recent one is kept";
    cache.get(0);
    EXPECT_EQ(cache.reads(), 66u) << "the least recently used went first";
    EXPECT_EQ(cache.get(500), nullptr) << "no record, no thumbnail";
}

// A caller's page (a printed poster page) gets only the tiles: where no whole tile fits, at its
// right and bottom edges, the page keeps its own white. A picture the mosaic makes itself is
// filled with the background first.
TEST_F(MosaicTest, OnlyTheTilesAreDrawnIntoACallersPage)
{
    for (uint32_t colour : {showtests::kTopLeft, showtests::kTopRight, showtests::kBottomLeft, showtests::kBottomRight})
        addPicture(colour, kRed, kBlue);
    writeThumbnails();
    // 20 x 15 whole tiles cover 400 x 300; the count (410 x 305) / 400 = 312 adds 12 tiles of a
    // last row the canvas cuts off.
    const MosaicOptions o = optionsFor(410, 305, 20);
    mosaic::MosaicPlan plan;
    testsupport::FakeRandom random;
    ASSERT_TRUE(plan.Make(*target, o, mosaic::ColourMatcher::fromDatabase(*g_mainDB, target.get()), random));

    Img32 page;
    ASSERT_TRUE(page.Create(410, 305));
    page.Fill(0xFFFFFF);
    ASSERT_EQ(mosaic::drawPlan(*g_mainDB, plan, page), MosaicOutcome::Done);
    EXPECT_EQ(coloursIn(page, {400, 0, 410, 305}), std::set<uint32_t>{0xFFFFFF}) << "the right edge";
    EXPECT_EQ(coloursIn(page, {240, 300, 410, 305}), std::set<uint32_t>{0xFFFFFF}) << "the bottom edge";
    EXPECT_EQ(coloursIn(page, {0, 300, 240, 305}), std::set<uint32_t>{kRed}) << "the cut-off row's tops";
    EXPECT_EQ(coloursIn(page, {0, 0, 400, 300}), (std::set<uint32_t>{kRed, kBlue})) << "every tile drawn";
    page.Free();

    Img32 made;
    ASSERT_EQ(mosaic::drawPlan(*g_mainDB, plan, made), MosaicOutcome::Done);
    ASSERT_EQ(made.width(), 410);
    EXPECT_EQ(coloursIn(made, {400, 0, 410, 305}), std::set<uint32_t>{0xC0C0C0});
    made.Free();
}
