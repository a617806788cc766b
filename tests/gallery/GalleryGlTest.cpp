// The gallery drawn by OpenGL into the device's frame buffer (under xvfb-run, Mesa's software
// renderer), read back and checked pixel by pixel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWindow>

#include <dlfcn.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../collection/DbFixtures.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/CAssetVideo.h"
#include "collection/CMainAssetDB.h"
#include "Fakes.h"
#include "PictureBombs.h"
#include "gallery/CDlgLoading.h"
#include "gallery/CGalleryDlg.h"
#include "gallery/World.h"
#include "GalleryFixtures.h"
#include "imaging/Img32.h"
#include "platform/Cursor.h"
#include "TestEnv.h"
#include "tests/media/MediaFixtures.h"

namespace {

// Mesa's software driver keeps a few blocks for the whole process and is unloaded before the
// leak check runs, which then cannot name them. Kept loaded, they are named and suppressed.
const bool g_driverKept = [] {
    // The lambda runs once during static initialisation, before any test. dlopen returns null
    // where the driver is not at that path; then nothing is kept and the tests run as they would
    // without it.
    return dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE) != nullptr;
}();

// Every World made by makeWorld draws at this size, so the pixel positions in the tests below
// follow from it (centre 320, 240).
constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The pixel read back wherever nothing is drawn. It is compared whole, so a blended or dithered
// clear pixel fails the comparison.
constexpr uint32_t kClear = 0x001478FE;

// Pixels are packed with red in bits 16–23, green in 8–15 and blue in 0–7, and the top byte is
// ignored. For example, 0x00FF00FF gives red 255, green 0 and blue 255.
int red(uint32_t p) { return int((p >> 16) & 0xFF); }
int green(uint32_t p) { return int((p >> 8) & 0xFF); }
int blue(uint32_t p) { return int(p & 0xFF); }
// The classifiers use loose thresholds so that shading, filtering and blending of a textured quad
// still count. isYellow needs red and green both at least 200 and blue at most 80.
bool isYellow(uint32_t p) { return red(p) >= 200 && green(p) >= 200 && blue(p) <= 80; }
bool isRed(uint32_t p) { return red(p) >= 180 && green(p) <= 80 && blue(p) <= 80; }
bool isBlue(uint32_t p) { return blue(p) >= 180 && red(p) <= 80 && green(p) <= 80; }

// The box starts inverted (left and top huge, right and bottom -1), so the first matching pixel
// sets all four edges. With count 0 the edges mean nothing, which is why the tests check count
// first.
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

// Scans rows from rowFrom up to, but not including, rowTo (the whole height when rowTo is
// negative) across every column, and grows the box over each pixel the test accepts. For example,
// boundsOf(frame, isYellow, 0, 20) looks only at the top 20 rows.
template <typename Test>
Box boundsOf(const Img32& frame, Test test, int rowFrom = 0, int rowTo = -1)
{
    Box b;
    const int last = rowTo < 0 ? frame.height() : rowTo;
    for (int r = rowFrom; r < last; ++r)
        for (int x = 0; x < frame.width(); ++x)
            if (test(frame.pixel(x, r))) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x);
                b.top = std::min(b.top, r);
                b.bottom = std::max(b.bottom, r);
                ++b.count;
            }
    return b;
}

// The loading window while it stands, null otherwise.
CDlgLoading* loadingWindow()
{
    // Only top-level widgets are searched, and a hidden CDlgLoading counts as gone, so a loading
    // window that is closed but not yet deleted gives null.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* loading = qobject_cast<CDlgLoading*>(w); loading && loading->isVisible())
            return loading;
    return nullptr;
}

// Notes the progress text each time the loading window paints it on its exposed window (a text
// painted again in a row is noted once).
class ProgressPaints : public QObject {
public:
    // Installed on the application, the filter sees every event of every object. It reacts only to
    // paints of a child whose object name is the text control's id, and it returns false so the
    // paint still happens.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || watched->objectName() != QString::number(CDlgLoading::kTextControl))
            return false;
        const auto* text = qobject_cast<const QLabel*>(watched);
        const auto* loading = text ? qobject_cast<const CDlgLoading*>(text->window()) : nullptr;
        // Paints of a window that is not exposed never reach the screen, so they are not counted
        // as shown.
        if (!loading || !loading->windowHandle() || !loading->windowHandle()->isExposed())
            return false;
        const std::string shown = text->text().toStdString();
        // Only a change from the last noted text is recorded: two paints of "25%" in a row give
        // one entry, but "25%", "50%", "25%" give three.
        if (texts.empty() || texts.back() != shown)
            texts.push_back(shown);
        return false;
    }

    std::vector<std::string> texts;
};

// Each test gets a fresh temporary system folder with an empty Model folder. The helpers below
// fill it with a scene, textures and meshes before a World is made.
class GalleryGlTest : public itemtests::CollectionTest {
protected:
    void SetUp() override
    {
        CollectionTest::SetUp();
        system = testsupport::makeTempFolder("system");
        model = system + "/Model/";
        std::filesystem::create_directories(model);
        // Read after the base setup, so that the gallery's cursor hides and shows can be compared
        // against the starting value.
        startCursor = platform::cursorCounter();
    }

    void TearDown() override
    {
        exhibition.Clear();
        CollectionTest::TearDown();
    }

    void scene(const std::string& text) { testsupport::writeFile(model + "scene.txt", text); }

    // Writes a 16 × 16 picture of one colour. That is enough for the classifiers because the
    // texture is stretched over the whole quad.
    void texture(const std::string& name, uint32_t colour)
    {
        dbtests::writePicture(model + name, 16, 16, colour);
    }

    void quadMesh(const std::string& name, const std::vector<gallerytest::QuadCorner>& quad,
                  const std::string& textureName)
    {
        testsupport::writeFile(model + name, gallerytest::quadMeshText({quad}, textureName));
    }

    void shipped(const std::string& name)
    {
        std::filesystem::copy_file(testsupport::systemDataFolder() + "/Model/" + name, model + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // The picture file goes under the collection root's Pictures folder. The item joins the
    // exhibition with a guid one past the current count, so the first added gets guid 1 and the
    // second guid 2.
    void addPicture(const std::string& name, int width, int height, uint32_t (*paint)(int, int, int))
    {
        const std::string path = root + "/Pictures/" + name;
        gallerytest::writePictureFile(path, width, height, paint);
        auto item = std::make_unique<CAssetImage>(path);
        item->guid = dbtests::guidOf(uint32_t(exhibition.GetCount() + 1));
        exhibition.Add(std::move(item), -1, nullptr);
    }

    // The loading window is turned off so that a World can be built and rendered without the
    // window loop. A null camera is reported as "no OpenGL 3.3 device" without stopping the test.
    std::unique_ptr<World> makeWorld(int width = kWidth, int height = kHeight)
    {
        WorldSetup setup;
        setup.screenWidth = width;
        setup.screenHeight = height;
        setup.systemFolder = system;
        setup.exhibition = &exhibition;
        setup.showLoading = false;
        auto world = std::make_unique<World>(setup);
        EXPECT_NE(world->camera(), nullptr) << "no OpenGL 3.3 device";
        return world;
    }

    // Frames of a white canvas, the scene telling its progress after each.
    void sceneOfFrames(int count)
    {
        texture("canvas.bmp", 0x00FFFFFF);
        // The scene opens at 0% and, after frame i, reports i*100/count using integer division.
        // With count 4 it reports 0, 25, 50, 75, 100; with count 6 it reports 0, 16, 33, 50, 66,
        // 83, 100.
        std::string text = "DisplayPercentLoaded = 0%\n";
        for (int i = 1; i <= count; ++i) {
            // Each frame stands one unit further back than the last, frame 1 at z = -5, so no two
            // frames share a depth.
            quadMesh("f" + std::to_string(i) + ".x", gallerytest::facingQuad(-4.0f - float(i)), "canvas.bmp");
            text += "Mesh frame" + std::to_string(i) + " {\nf" + std::to_string(i) + ".x\n}\n";
            text += "DisplayPercentLoaded = " + std::to_string(i * 100 / count) + "%\n";
        }
        scene(text);
    }

    // CGalleryDlg makes its own World from these settings, at this small window size.
    CGalleryDlg::Setup windowSetup()
    {
        CGalleryDlg::Setup setup;
        setup.systemFolder = system;
        setup.exhibition = &exhibition;
        setup.screenWidth = 320;
        setup.screenHeight = 240;
        return setup;
    }

    Img32 render(World& world)
    {
        // ReadFrame copies the drawn image into frame. The caller owns the copy and must Free it.
        world.Render();
        Img32 frame;
        EXPECT_TRUE(world.ReadFrame(frame));
        return frame;
    }

    std::string system;
    std::string model;
    CAssetBucketDB exhibition;
    int startCursor = 0;
};

TEST_F(GalleryGlTest, AnEmptyWorldShowsTheClearColourAndTheHintInYellow)
{
    auto world = makeWorld();
    Img32 frame = render(*world);
    ASSERT_EQ(frame.width(), kWidth);
    EXPECT_EQ(frame.pixel(kWidth / 2, kHeight / 2), kClear);
    EXPECT_EQ(frame.pixel(kWidth - 1, kHeight - 1), kClear);
    // The hint is the only yellow in an empty world, so its box must lie inside the hint rectangle
    // that World declares.
    const Box hint = boundsOf(frame, isYellow);
    EXPECT_GT(hint.count, 100);
    EXPECT_GE(hint.left, World::kHintLeft);
    EXPECT_GE(hint.top, World::kHintTop);
    EXPECT_LT(hint.right, World::kHintRight);
    EXPECT_LT(hint.bottom, World::kHintBottom);
    EXPECT_GT(hint.bottom, World::kHintTop + 40) << "the walking lines below the first";
    frame.Free();
}

TEST_F(GalleryGlTest, TheFpsLineShowsOnlyWithDisplayFps)
{
    for (const bool on : {false, true}) {
        scene(on ? "DisplayFPS = true;\r\n" : "DisplayFPS = false;\r\n");
        auto world = makeWorld();
        EXPECT_EQ(world->displayFps, on);
        Img32 frame = render(*world);
        // Only the top 20 rows are scanned, where the FPS line is drawn, so the yellow hint lower
        // down does not count.
        const Box fps = boundsOf(frame, isYellow, 0, 20);
        if (on) {
            EXPECT_GT(fps.count, 10);
            EXPECT_GE(fps.left, 5);
            EXPECT_LT(fps.right, 100);
            EXPECT_GE(fps.top, 5);
        } else {
            EXPECT_EQ(fps.count, 0);
        }
        frame.Free();
    }
}

TEST_F(GalleryGlTest, TheGroundPlaneShowsTheWalkMapInTheLowerHalfAndNoFloor)
{
    // Every cell 0, and colour 0 of the map a clear green.
    testsupport::writeFile(model + "walkmap.bmp",
                           gallerytest::walkmapBytes(1024, 1024, {0x0000C800}, std::vector<uint8_t>(1024 * 1024, 0)));
    texture("red.bmp", 0x00FF0000);
    quadMesh("floor.x", gallerytest::floorQuad(), "red.bmp");
    scene("DisplayGroundPlane = TRUE;\nMesh floor {\nfloor.x\n}\n");
    auto world = makeWorld();
    ASSERT_TRUE(world->displayGroundPlane);
    Img32 frame = render(*world);
    // Rows 5/8, 3/4 and just above the bottom of a 480-row frame (300, 360 and 478) lie below the
    // horizon, where the green ground plane must show instead of the red floor mesh.
    for (const int r : {kHeight * 5 / 8, kHeight * 3 / 4, kHeight - 2}) {
        const uint32_t p = frame.pixel(kWidth / 2, r);
        EXPECT_GE(green(p), 150) << "row " << r;
        EXPECT_LE(red(p), 60) << "row " << r << ": the floor is not drawn with the ground plane";
    }
    // A quarter of the way down (row 120) is above the horizon and shows only the clear colour.
    EXPECT_EQ(frame.pixel(kWidth / 2, kHeight / 4), kClear);
    frame.Free();
}

TEST_F(GalleryGlTest, ReflectionsShowInTheFloor)
{
    texture("grey.bmp", 0x00A0A0A0);
    texture("magenta.bmp", 0x00FF00FF);
    quadMesh("floor.x", gallerytest::floorQuad(), "grey.bmp");
    quadMesh("frame.x", gallerytest::facingQuad(-10.0f), "magenta.bmp");
    Img32 frames[2];
    for (const bool reflect : {false, true}) {
        scene(std::string("Mesh floor {\nfloor.x\n}\nMesh frame1 {\nframe.x\n") + (reflect ? "RenderYReflection\n" : "") +
              "}\n");
        auto world = makeWorld();
        // The bool indexes the array, so frames[0] is drawn without the reflection line and
        // frames[1] with it. Each World is destroyed at the end of its pass, but its read-back
        // frame is kept.
        frames[reflect] = render(*world);
    }
    // The picture itself is the same in both; below the horizon only the mirrored one differs.
    const int pictureRow = kHeight / 2 - 30;
    EXPECT_EQ(frames[0].pixel(kWidth / 2, pictureRow), frames[1].pixel(kWidth / 2, pictureRow));
    // Row 384 of 480 lies well below the horizon, where the floor shows the mirrored picture.
    const int mirrorRow = int(kHeight * 0.8);
    const uint32_t plain = frames[0].pixel(kWidth / 2, mirrorRow);
    const uint32_t mirrored = frames[1].pixel(kWidth / 2, mirrorRow);
    EXPECT_NE(plain, mirrored);
    // The mirror image carries the picture's colour: more red and blue than green.
    EXPECT_GT(red(mirrored), green(mirrored) + 30);
    EXPECT_GT(blue(mirrored), green(mirrored) + 30);
    frames[0].Free();
    frames[1].Free();
}

TEST_F(GalleryGlTest, AHungPictureIsUpright)
{
    addPicture("upright.bmp", 60, 60, gallerytest::uprightPaint);
    texture("canvas.bmp", 0x00FFFFFF);
    quadMesh("frame.x", gallerytest::facingQuad(), "canvas.bmp");
    scene("Mesh frame1 {\nframe.x\nPictureFrame\n}\n");
    auto world = makeWorld();
    Img32 frame = render(*world);
    // The picture's red part must end above its blue part. The message ties this to the picture's
    // top row standing at the top of its frame.
    const Box redPart = boundsOf(frame, isRed);
    const Box bluePart = boundsOf(frame, isBlue);
    ASSERT_GT(redPart.count, 100);
    ASSERT_GT(bluePart.count, 100);
    EXPECT_LT(redPart.bottom, bluePart.top) << "the top row of the picture is at the top of its frame";
    frame.Free();
}

// A frame's picture is decoded at the frame's resolution (256 unless the scene says otherwise):
// a small file that claims a huge picture hangs small or not at all, and a camera's photograph
// is fitted to the frame's whole resolution as its rows are read, never held larger nor made
// from a smaller decode.
TEST_F(GalleryGlTest, AFramesPictureIsDecodedAtTheFramesResolution)
{
    texture("canvas.bmp", 0x00FFFFFF);
    quadMesh("frame.x", gallerytest::facingQuad(), "canvas.bmp");
    scene("Mesh frame1 {\nframe.x\nPictureFrame\n}\n");
    struct Case {
        const char* name;
        std::string path;
        int64_t leastBytes, mostBytes;  // the decode the frame's picture asks for
    };
    // The bounds are decode sizes in bytes at four bytes a pixel: 1250 × 1250 × 4 = 6,250,000 for
    // the flat PNG, 1 MiB for the GIF, and for the photograph between 256 × 192 × 4 = 196,608 and
    // 1250 × 938 × 4 = 4,690,000.
    const Case cases[] = {
        {"flat PNG", testsupport::flatPngBombPath(), 0, int64_t(1250) * 1250 * 4},
        {"GIF claiming 16000 x 16000", testsupport::gifBombPath(), 0, int64_t(1) << 20},
        {"camera photo", testsupport::largePhotoPath(), int64_t(256) * 192 * 4, int64_t(1250) * 938 * 4},
    };
    for (const Case& c : cases) {
        exhibition.Clear();
        auto item = std::make_unique<CAssetImage>(c.path);
        item->guid = dbtests::guidOf(1);
        exhibition.Add(std::move(item), -1, nullptr);
        // The probe records the largest picture decode made while it lives, so it is created for
        // each case before the World that decodes the frame's picture.
        testsupport::PictureMemoryProbe probe;
        auto world = makeWorld();
        // The frame mesh must still be there whatever its picture decodes to.
        ASSERT_EQ(world->meshes.size(), 1u) << c.name;
        EXPECT_GE(probe.largestDecodeBytes(), c.leastBytes) << c.name;
        EXPECT_LE(probe.largestDecodeBytes(), c.mostBytes) << c.name;
    }
}

TEST_F(GalleryGlTest, ExhibitionPicturesTakeTheirAspectAndFramesWrapRoundTheList)
{
    addPicture("a.bmp", 80, 40, [](int, int, int) { return 0x00FF0000u; });
    addPicture("b.bmp", 40, 40, [](int, int, int) { return 0x0000FF00u; });
    texture("canvas.bmp", 0x00FFFFFF);
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        quadMesh("f" + std::to_string(i) + ".x", gallerytest::facingQuad(-4.0f - float(i)), "canvas.bmp");
        text += "Mesh frame" + std::to_string(i) + " {\nf" + std::to_string(i) + ".x\nPictureFrame\n}\n";
    }
    scene(text);
    auto world = makeWorld();
    ASSERT_EQ(world->meshes.size(), 3u);
    // Frame 1 the wide picture (half as high), 2 the square one, 3 the wide one again.
    const float expectedTop[] = {2.0f, 3.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        float lo[3];
        float hi[3];
        world->meshes[size_t(i)].mesh->BoundingBox(lo, hi);
        EXPECT_FLOAT_EQ(lo[1], 1.0f) << i;
        EXPECT_FLOAT_EQ(hi[1], expectedTop[i]) << i;
        // A nonzero texture name shows the picture was uploaded to the frame.
        EXPECT_NE(world->meshes[size_t(i)].mesh->texture(0), 0u);
    }
}

TEST_F(GalleryGlTest, TheWaterRipples)
{
    shipped("water.jpg");
    quadMesh("water.x", gallerytest::facingQuad(), "water.jpg");
    scene("Mesh water {\nwater.x\n}\n");
    auto world = makeWorld();
    // The water mesh, textured with the shipped water.jpg, must have its ripples on before
    // anything is drawn.
    ASSERT_TRUE(world->meshes.at(0).mesh->waterOn());
    // Fixed random draws and the fake clock make the ripples the same on every run.
    testsupport::random().values = {100, 900, 500, 250, 750, 333, 666, 10, 990, 400, 600, 50};
    Img32 first = render(*world);
    Img32 later;
    for (int i = 0; i < 4; ++i) {
        // Four steps of 0.07 s, 0.28 s in all, pass between the first frame and the last.
        testsupport::clock().advance(0.07);
        // Each earlier frame is freed before the next render, so only the last one is held.
        later.Free();
        later = render(*world);
    }
    int changed = 0;
    // Only the middle half of each axis is compared (rows 120–359, columns 160–479), where the
    // water quad fills the view. More than 500 changed pixels counts as moving water.
    for (int r = kHeight / 4; r < kHeight * 3 / 4; ++r)
        for (int x = kWidth / 4; x < kWidth * 3 / 4; ++x)
            changed += first.pixel(x, r) != later.pixel(x, r);
    EXPECT_GT(changed, 500);
    first.Free();
    later.Free();
}

// A video plays upright in a frame of its shape: one stored as it shows, and a phone's upright
// video stored on its side (landscape pictures with a quarter turn in the file), whose frame
// stands taller than it is wide.
TEST_F(GalleryGlTest, AVideoPlaysUprightInAFrameOfItsShape)
{
    struct Case {
        const char* name;
        mediatest::StillVideo spec;
        bool portrait;
    };
    // The side-stored clip is 96 × 48 with a 90° turn, so it shows 48 wide and 96 high. The first
    // clip, 64 × 48, shows wider than it is high.
    const Case cases[] = {
        {"stored as it shows", {.width = 64, .height = 48, .frames = 10, .framesPerSecond = 10}, false},
        {"stored on its side",
         {.container = platform::MediaWriterSettings::Container::Mp4,
          .codec = platform::MediaWriterSettings::VideoCodec::Mpeg4,
          .width = 96,
          .height = 48,
          .frames = 10,
          .quality = 2,
          .framesPerSecond = 10,
          .turn = 90},
         true},
    };
    std::filesystem::create_directories(root + "/Videos");
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root + "/Videos/clip" + std::to_string(n++) + (c.portrait ? ".mp4" : ".avi");
        // Turned a quarter clockwise, the stored picture's left column becomes the top row.
        ASSERT_TRUE(mediatest::writeStillVideo(path, c.spec, [&](int x, int row) {
            // For the turned clip the painter's coordinates are swapped, so after the turn the red
            // part ends up on top, just as in the flat clip.
            return c.portrait ? gallerytest::uprightPaint(row, x, c.spec.width)
                              : gallerytest::uprightPaint(x, row, c.spec.height);
        }));
        exhibition.Clear();
        auto item = dbtests::video(1, "Clips", kRankBlueRibbon);
        item->path = path;
        exhibition.Add(std::move(item), -1, nullptr);
        texture("screen.bmp", 0x00202020);
        quadMesh("frame.x", gallerytest::facingQuad(), "screen.bmp");
        scene("Mesh frame1 {\nframe.x\nVideoFrame\n}\n");
        auto world = makeWorld();
        ASSERT_TRUE(world->meshes.at(0).mesh->playsVideo());
        Box redPart;
        Box bluePart;
        // Renders are repeated every 20 ms until both colours show, because a video frame may not
        // have arrived at the first render; the loop gives up after 60 seconds.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            Img32 frame = render(*world);
            redPart = boundsOf(frame, isRed);
            bluePart = boundsOf(frame, isBlue);
            frame.Free();
            if (redPart.count > 100 && bluePart.count > 100)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ASSERT_GT(redPart.count, 100) << "no video frame arrived";
        ASSERT_GT(bluePart.count, 100);
        EXPECT_LT(redPart.bottom, bluePart.top) << "upright";
        // The shown size is measured from the coloured parts' boxes: across the columns of both
        // boxes, and from red's top to blue's bottom.
        const int shownWidth = std::max(redPart.right, bluePart.right) - std::min(redPart.left, bluePart.left);
        const int shownHeight = bluePart.bottom - redPart.top;
        EXPECT_EQ(shownHeight > shownWidth, c.portrait) << shownWidth << " x " << shownHeight;
    }
}

TEST_F(GalleryGlTest, EscapeEndsTheLoopAndTheWindowLeavesNothingBehind)
{
    texture("canvas.bmp", 0x00FFFFFF);
    quadMesh("frame.x", gallerytest::facingQuad(), "canvas.bmp");
    scene("Mesh frame1 {\nframe.x\n}\n");
    CGalleryDlg::Setup setup = windowSetup();
    // Far more frames than Escape lets the loop draw, so an Escape that does not end it shows.
    setup.frameLimit = 2000;
    int frames = 0;
    size_t inhibitedWhileRunning = 0;
    int cursorWhileRunning = 0;
    // beforeTeardown runs while the World still exists, so the frame count, the screen-saver
    // inhibits and the cursor counter are read as they were while the gallery ran.
    setup.beforeTeardown = [&](World& world) {
        frames = world.framesDrawn;
        inhibitedWhileRunning = testsupport::screenSaver().active.size();
        cursorWhileRunning = platform::cursorCounter();
    };
    CGalleryDlg window(setup);
    // Escape once the frame loop has drawn a frame.
    int framesAtEscape = 0;
    // An interval of 0 fires whenever the event loop is idle, so the check runs between frames of
    // the modal loop.
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const World* world = window.world();
        // Escape is posted only once, after the first frame, and the frame count at that moment is
        // recorded.
        if (framesAtEscape > 0 || !world || world->framesDrawn == 0)
            return;
        framesAtEscape = world->framesDrawn;
        QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    });
    watch.start();
    EXPECT_EQ(window.DoModal(), 0);
    ASSERT_GT(framesAtEscape, 0) << "the frame loop never ran";
    // At once: the frame under way when the key arrives is the last.
    EXPECT_LE(frames, framesAtEscape + 1) << "Escape did not end the loop";
    // While running there is exactly one screen-saver inhibit and the cursor counter is below its
    // start value. After DoModal returns, both are back where they started.
    EXPECT_EQ(inhibitedWhileRunning, 1u);
    EXPECT_LT(cursorWhileRunning, startCursor);
    EXPECT_TRUE(testsupport::screenSaver().active.empty());
    EXPECT_EQ(platform::cursorCounter(), startCursor);
}

TEST_F(GalleryGlTest, EscapeOrACloseBeforeTheWindowIsPaintedEndsTheGalleryWithoutAWorld)
{
    sceneOfFrames(2);
    for (const bool close : {false, true}) {
        const char* name = close ? "a close" : "Escape";
        CGalleryDlg::Setup setup = windowSetup();
        setup.frameLimit = 200;
        bool worldMade = false;
        // The callback runs only if a World was made, so worldMade stays false when the gallery
        // ends before loading.
        setup.beforeTeardown = [&](World&) { worldMade = true; };
        CGalleryDlg window(setup);
        // Queued before the window shows, it arrives before the first paint makes the world.
        if (close)
            QCoreApplication::postEvent(&window, new QCloseEvent);
        else
            QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        EXPECT_EQ(window.DoModal(), 0) << name;
        EXPECT_FALSE(worldMade) << name << " was lost: the gallery loaded and ran";
        // No loading window may be left standing, and the cursor and screen saver must be back
        // where they started.
        EXPECT_EQ(loadingWindow(), nullptr) << name;
        EXPECT_EQ(platform::cursorCounter(), startCursor) << name;
        EXPECT_TRUE(testsupport::screenSaver().active.empty()) << name;
    }
}

TEST_F(GalleryGlTest, TheLoadingWindowIsShownAndPaintedBeforeAndDuringTheLoad)
{
    // Four frames make the progress steps 0%, 25%, 50%, 75% and 100%.
    sceneOfFrames(4);
    CGalleryDlg::Setup setup = windowSetup();
    // Three frames are enough to show that the gallery ran after the load.
    setup.frameLimit = 3;
    int frames = 0;
    setup.beforeTeardown = [&](World& world) { frames = world.framesDrawn; };
    CGalleryDlg window(setup);
    // Every text the loading window paints, in order. What this window paints is watched, not the
    // screen: other programs' windows on a shared display may stand over it.
    ProgressPaints paints;
    qApp->installEventFilter(&paints);
    EXPECT_EQ(window.DoModal(), 0);
    qApp->removeEventFilter(&paints);
    // The first text, "0", is what the loading window shows before the scene's first progress
    // line.
    const std::vector<std::string> expected = {"0", "0%", "25%", "50%", "75%", "100%"};
    EXPECT_EQ(paints.texts, expected) << "the loading window was not painted before the load and at each of its steps";
    EXPECT_EQ(frames, 3) << "the gallery ran once loaded";
    EXPECT_EQ(loadingWindow(), nullptr);
}

TEST_F(GalleryGlTest, EscapeOrACloseDuringTheLoadEndsTheGallery)
{
    constexpr int kFrames = 6;
    sceneOfFrames(kFrames);
    enum class Act { EscapeAtTheLoadingWindow, EscapeAtTheGallery, CloseTheGallery };
    struct Case {
        const char* name;
        Act act;
    };
    constexpr Case kCases[] = {
        {"Escape at the loading window", Act::EscapeAtTheLoadingWindow},
        {"Escape at the gallery's window", Act::EscapeAtTheGallery},
        {"the gallery's window closed", Act::CloseTheGallery},
    };
    for (const Case& c : kCases) {
        CGalleryDlg::Setup setup = windowSetup();
        setup.frameLimit = 200;
        int frames = -1;
        size_t loaded = 0;
        setup.beforeTeardown = [&](World& world) {
            frames = world.framesDrawn;
            loaded = world.meshes.size();
        };
        CGalleryDlg window(setup);
        bool acted = false;
        QTimer watch;
        watch.setInterval(0);
        // Acts only once, as soon as a loading window has painted, so the load has begun but not
        // finished.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            CDlgLoading* loading = loadingWindow();
            if (acted || !loading || !loading->hasPainted())
                return;
            acted = true;
            switch (c.act) {
            case Act::EscapeAtTheLoadingWindow:
                // Escape goes to the loading window itself in the first case; the other two cases
                // act on the gallery's window.
                QCoreApplication::postEvent(loading, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                break;
            case Act::EscapeAtTheGallery:
                QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                break;
            case Act::CloseTheGallery:
                QCoreApplication::postEvent(&window, new QCloseEvent);
                break;
            }
        });
        watch.start();
        EXPECT_EQ(window.DoModal(), 0) << c.name;
        EXPECT_TRUE(acted) << c.name << ": the loading window never showed";
        // frames stays -1 if no World reached teardown; 0 means a World was built but drew
        // nothing.
        EXPECT_EQ(frames, 0) << c.name << ": the gallery went on after the load";
        // Fewer meshes than the scene's six shows that the load stopped partway.
        EXPECT_LT(loaded, size_t(kFrames)) << c.name << ": the load went on";
        EXPECT_EQ(loadingWindow(), nullptr) << c.name;
        EXPECT_EQ(platform::cursorCounter(), startCursor) << c.name;
        EXPECT_TRUE(testsupport::screenSaver().active.empty()) << c.name;
    }
}

TEST_F(GalleryGlTest, AnEmptyExhibitionHangsRandomCollectionItems)
{
    // The collection, in database order: a wide picture, a higher one, a video and a tall one.
    CMainAssetDB collection;
    // {0, 0} marks the video's slot, and no picture is written for it.
    const std::pair<int, int> sizes[] = {{80, 40}, {40, 60}, {0, 0}, {40, 140}};
    for (uint32_t i = 0; i < 4; ++i) {
        if (i == 2) {
            const std::string path = root + "/Videos/clip.avi";
            std::filesystem::create_directories(root + "/Videos");
            ASSERT_TRUE(mediatest::writeStillVideo(path, {.width = 64, .height = 48, .frames = 4, .framesPerSecond = 10},
                                                   [](int, int) { return 0x00FF0000u; }));
            // The video gets guid 3, matching its position in the database.
            auto item = dbtests::video(i + 1, "Clips", kRankBlueRibbon);
            item->path = path;
            collection.Add(std::move(item));
            continue;
        }
        const std::string path = root + "/Pictures/c" + std::to_string(i) + ".bmp";
        dbtests::writePicture(path, sizes[i].first, sizes[i].second, 0x0000FF00);
        collection.Add(dbtests::picture(i + 1, "Topic", kRankBlueRibbon, 0, 0, path));
    }
    texture("canvas.bmp", 0x00FFFFFF);
    std::string text;
    for (int i = 1; i <= 5; ++i) {
        quadMesh("f" + std::to_string(i) + ".x", gallerytest::facingQuad(-4.0f - float(i)), "canvas.bmp");
        text += "Mesh frame" + std::to_string(i) + " {\nf" + std::to_string(i) + ".x\n" +
                (i == 5 ? "VideoFrame" : "PictureFrame") + "\n}\n";
    }
    scene(text);
    // Each frame's counter moves on by the next draw modulo 3 and wraps round the four items:
    // frame 1 (counter 0) + 1 takes the higher picture, frame 2 (1) + 2 the tall one, frame 3
    // (2) + 0 finds the video and hangs no picture, frame 4 (3) + 1 wraps round to the wide one;
    // the video frame (video counter 0) + 2 plays the video.
    testsupport::random().values = {1, 5, 3, 4, 8};
    WorldSetup setup;
    setup.screenWidth = kWidth;
    setup.screenHeight = kHeight;
    setup.systemFolder = system;
    setup.exhibition = &exhibition;
    setup.collection = &collection;
    setup.showLoading = false;
    // Built directly rather than through makeWorld, so the collection can be set beside the empty
    // exhibition.
    World world(setup);
    ASSERT_NE(world.camera(), nullptr);
    ASSERT_EQ(world.meshes.size(), 5u);
    // From y = 1, a frame 2 high takes the picture's aspect (the tall one held to the highest a
    // frame may be); the frame with nothing hung keeps its own shape.
    const float expectedTop[] = {4.0f, 1.0f + world.maxFrameHeight, 3.0f, 2.0f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(world.meshes[i].maximum[1], expectedTop[i]) << "frame " << i + 1;
    EXPECT_FALSE(world.meshes[2].mesh->playsVideo());
    EXPECT_TRUE(world.meshes[4].mesh->playsVideo());
    // Index 2, the video, is skipped.
    for (CAssetBase* item : {collection.GetAt(0), collection.GetAt(1), collection.GetAt(3)})
        EXPECT_FALSE(item->displayImage.hasPixels()) << "a collection picture kept its display image";
}

}  // namespace
