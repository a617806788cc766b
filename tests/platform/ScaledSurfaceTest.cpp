#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdint>
#include <vector>

#include "platform/DeviceContext.h"
#include "platform/DialogPlacement.h"
#include "platform/FullScreen.h"
#include "platform/SurfaceDialog.h"
#include "platform/WindowSurface.h"

using namespace platform;

namespace {

constexpr uint32_t kRed = 0x00FF0000;
constexpr uint32_t kBlue = 0x000000FF;
constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr uint32_t kBlack = 0x00000000;

// The screens of tests/support/TwoScaledScreens.json. 0: the screen at ratio 2 (1280 x 720, too
// low for a 1024 x 740 screen), 1: the one at 1.5 (1024 x 768).
QScreen* screenAt(int index)
{
    const QString name = index == 0 ? QStringLiteral("Ratio2") : QStringLiteral("Ratio1.5");
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

// A window of 40 x 30 logical pixels on one of the scaled screens.
class Window : public SurfaceWidget {
public:
    explicit Window(int screen, QSize size = QSize(40, 30))
    {
        resize(size);
        winId();
        windowHandle()->setScreen(screenAt(screen));
    }
};

uint32_t devicePixel(const QImage& image, int x, int y) { return image.pixel(x, y) & 0x00FFFFFFu; }

// Every device pixel of the surface differs from its right and lower neighbours.
void fillWithDetail(QImage& surface)
{
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            surface.setPixel(x, y, qRgb(x % 256, y % 256, (x * 3 + y * 5) % 256));
}

}  // namespace

TEST(ScaledSurface, HoldsTheDevicePixelsOfItsScreen)
{
    struct Case {
        const char* name;
        int screen;
        QSize device;
    };
    const Case cases[] = {{"ratio 2", 0, QSize(80, 60)}, {"ratio 1.5", 1, QSize(60, 45)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(c.screen);
        EXPECT_EQ(w.surface().size(), c.device);
        EXPECT_EQ(w.logicalSize(), QSize(40, 30));
        EXPECT_DOUBLE_EQ(w.surface().devicePixelRatio(), w.devicePixelRatioF());
        EXPECT_EQ(w.deviceRect(QRect(10, 10, 2, 2)).size(), c.screen == 0 ? QSize(4, 4) : QSize(3, 3));
    }
}

TEST(ScaledSurface, PaintingShowsEveryDevicePixelAsItIs)
{
    for (int screen : {0, 1}) {
        SCOPED_TRACE(screen == 0 ? "ratio 2" : "ratio 1.5");
        Window w(screen);
        fillWithDetail(w.surface());
        const QImage shown = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(shown.size(), w.surface().size());
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += devicePixel(shown, x, y) != devicePixel(w.surface(), x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(ScaledSurface, AContextDrawsInLogicalPixelsAtDeviceResolution)
{
    Window w(0);
    w.surface().fill(Qt::white);
    {
        DeviceContext dc(w.surface());
        EXPECT_EQ(dc.width(), 40);
        EXPECT_EQ(dc.height(), 30);
        dc.fillRect(Rect{2, 3, 5, 4}, colourRef(255, 0, 0));
        dc.setPixel(30, 20, colourRef(0, 0, 255));
        EXPECT_EQ(dc.pixel(30, 20), kBlue);
        dc.moveTo(3, 10);
        dc.lineTo(10, 10);
        dc.flush();
    }
    const QImage& s = w.surface();
    // The fill covers the device pixels of its logical pixels, and no more.
    EXPECT_EQ(devicePixel(s, 4, 6), kRed);
    EXPECT_EQ(devicePixel(s, 9, 7), kRed);
    EXPECT_EQ(devicePixel(s, 10, 6), kWhite);
    EXPECT_EQ(devicePixel(s, 4, 8), kWhite);
    EXPECT_EQ(devicePixel(s, 3, 6), kWhite);
    for (int x : {60, 61})
        for (int y : {40, 41})
            EXPECT_EQ(devicePixel(s, x, y), kBlue);
    // A line one logical pixel wide covers its pixels' two device rows.
    for (int x = 6; x < 20; ++x) {
        EXPECT_EQ(devicePixel(s, x, 19), kWhite) << x;
        EXPECT_EQ(devicePixel(s, x, 20), kBlack) << x;
        EXPECT_EQ(devicePixel(s, x, 21), kBlack) << x;
        EXPECT_EQ(devicePixel(s, x, 22), kWhite) << x;
    }
    EXPECT_EQ(w.pixel(4, 10), kBlack);
    EXPECT_EQ(w.pixel(4, 11), kWhite);
}

TEST(ScaledSurface, TextIsDrawnAtDeviceResolution)
{
    Window w(0, QSize(120, 30));
    w.surface().fill(Qt::white);
    {
        DeviceContext dc(w.surface());
        FontSpec font;
        font.height = -12;
        dc.selectFont(font);
        dc.setBackgroundMode(BackgroundMode::Transparent);
        dc.textOut(2, 2, QStringLiteral("Quorvane sharp text"));
    }
    // Text enlarged from logical pixels would repeat every device column twice.
    const QImage& s = w.surface();
    int pairsDiffering = 0;
    for (int x = 0; x + 1 < s.width(); x += 2)
        for (int y = 0; y < s.height(); ++y)
            pairsDiffering += devicePixel(s, x, y) != devicePixel(s, x + 1, y);
    EXPECT_GT(pairsDiffering, 100);
}

TEST(ScaledSurface, PicturesOfLogicalPixelsAreEnlargedAndDevicePicturesLandPixelForPixel)
{
    Window w(0);
    w.surface().fill(Qt::black);
    // A logical picture of two pixels, red then blue, as an image buffer holds it.
    uint32_t pair[] = {kRed, kBlue};
    {
        DeviceContext dc(w.surface());
        const DeviceContext source(pair, 2, 1);
        dc.bitBlt(10, 10, 2, 1, source, 0, 0);
        dc.transparentBlt(10, 12, 2, 1, source, 0, 0, 2, 1, colourRef(0, 0, 255));
    }
    const QImage& s = w.surface();
    // Enlarged smoothly: its ends keep their colours, the middle blends.
    EXPECT_EQ(devicePixel(s, 20, 20), kRed);
    EXPECT_EQ(devicePixel(s, 23, 21), kBlue);
    const uint32_t between = devicePixel(s, 21, 20);
    EXPECT_NE(between, kRed);
    EXPECT_NE(between, kBlue);
    // With a key, to the nearest pixel: the key's colour never blends into an edge.
    EXPECT_EQ(devicePixel(s, 21, 24), kRed);
    EXPECT_EQ(devicePixel(s, 22, 24), kBlack);

    // A picture made at the device size of its rectangle shows every pixel as it is.
    std::vector<uint32_t> detail(size_t(6 * 4));
    for (size_t i = 0; i < detail.size(); ++i)
        detail[i] = uint32_t(0x0A0B0Cu * (i + 1)) & 0x00FFFFFFu;
    {
        DeviceContext dc(w.surface());
        const Rect target{5, 5, 8, 7};
        ASSERT_TRUE(dc.deviceRect(target) == (Rect{10, 10, 16, 14}));
        dc.drawPicture(target, detail.data(), 6, 4);
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(devicePixel(s, 10 + x, 10 + y), detail[size_t(y * 6 + x)]) << x << ", " << y;
}

TEST(ScaledSurface, BlocksAndGrabsGoBackAsTheyWere)
{
    Window w(0);
    fillWithDetail(w.surface());
    const QImage before = w.surface().copy();
    // A passing overlay puts back the device pixels it covered.
    const QRect covered(4, 4, 10, 8);
    const QImage under = w.grabDevice(covered);
    EXPECT_EQ(under.size(), QSize(20, 16));
    std::vector<uint32_t> block(size_t(10 * 8), kRed);
    w.blitDib(covered.x(), covered.y(), block.data(), 10, 8, RowOrder::TopDown);
    EXPECT_EQ(devicePixel(w.surface(), 9, 9), kRed);
    EXPECT_EQ(devicePixel(w.surface(), 27, 23), kRed);
    w.restoreDevice(covered, under);
    EXPECT_EQ(w.surface(), before);

    // A logical grab reads each pixel's middle, in the bottom-up order blitDib puts back.
    std::vector<uint32_t> grabbed(2 * 2);
    w.grabDib(QRect(1, 1, 2, 2), grabbed.data());
    EXPECT_EQ(grabbed[0], devicePixel(before, 3, 5));  // the bottom row first
    EXPECT_EQ(grabbed[3], devicePixel(before, 5, 3));
}

TEST(ScaledSurface, OnePixelFillsNeverLeaveGapsNorVanishAtAFractionalRatio)
{
    Window w(1);
    w.surface().fill(Qt::black);
    {
        DeviceContext dc(w.surface());
        for (int x = 0; x < 40; ++x)
            dc.fillRect(Rect{x, 0, x + 1, 30}, x % 2 ? colourRef(0, 0, 255) : colourRef(255, 0, 0));
    }
    const QImage& s = w.surface();
    for (int x = 0; x < s.width(); ++x)
        EXPECT_NE(devicePixel(s, x, 5), kBlack) << "device column " << x;
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(w.pixel(x, 5), x % 2 ? kBlue : kRed) << "logical column " << x;

    // A one-pixel line of a screen drawn smaller than its pixels keeps a device pixel.
    EXPECT_EQ((PixelScale{0.9, 0.9}.deviceRect(QRect(7, 7, 1, 1)).size()), QSize(1, 1));
}

namespace {

// A bitmap screen of the main screen's size that notes where its clicks and moves land; like
// CHOOSE, it may go full screen.
class DesignScreen : public SurfaceDialog {
public:
    explicit DesignScreen(QWidget* owner = nullptr) : SurfaceDialog(owner)
    {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
        setDesignSize(QSize(1024, 740), false);
        setMouseTracking(true);
    }
    std::vector<QPoint> presses;
    std::vector<QPoint> moves;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.push_back(event->position().toPoint()); }
    void mouseMoveEvent(QMouseEvent* event) override { moves.push_back(event->position().toPoint()); }
};

}  // namespace

TEST(FittedScreen, AScreenTooLargeForItsScreenIsDrawnWholeAndItsInputLandsOnTheSameControls)
{
    // The screen stands over its owner on the screen at ratio 2.
    QWidget owner;
    owner.resize(200, 100);
    owner.winId();
    owner.windowHandle()->setScreen(screenAt(0));
    DesignScreen screen(&owner);
    placeDialog(screen);
    const QRect area = screenAt(0)->availableGeometry();
    ASSERT_TRUE(screen.drawnToFit());
    EXPECT_TRUE(area.contains(screen.geometry())) << screen.width() << " x " << screen.height();
    EXPECT_EQ(screen.height(), area.height());
    // The shape stays: 1024 : 740.
    EXPECT_NEAR(double(screen.width()) / screen.height(), 1024.0 / 740.0, 0.01);
    EXPECT_EQ(screen.logicalSize(), QSize(1024, 740));

    // The bottom-right control, drawn in the design's pixels, shows at the window's corner.
    {
        DeviceContext dc(screen.surface());
        dc.fillRect(Rect{0, 0, 1024, 740}, colourRef(0, 0, 0));
        dc.fillRect(Rect{1000, 720, 1024, 740}, colourRef(255, 0, 0));
    }
    const QImage shown = screen.grab().toImage();
    EXPECT_EQ(shown.size(), screen.size() * 2);
    EXPECT_EQ(shown.pixel(shown.width() - 1, shown.height() - 1) & 0xFFFFFF, kRed);
    EXPECT_EQ(shown.pixel(shown.width() - 60, shown.height() - 1) & 0xFFFFFF, kBlack);

    // Clicks and hovers land where the controls are drawn.
    screen.show();
    QTest::mouseClick(&screen, Qt::LeftButton, {}, QPoint(screen.width() - 2, screen.height() - 2));
    ASSERT_EQ(screen.presses.size(), 1u);
    EXPECT_TRUE(QRect(1000, 720, 24, 20).contains(screen.presses[0])) << screen.presses[0].x() << ", "
                                                                         << screen.presses[0].y();
    QTest::mouseMove(&screen, QPoint(screen.width() / 2, screen.height() / 2));
    ASSERT_FALSE(screen.moves.empty());
    EXPECT_NEAR(screen.moves.back().x(), 512, 2);
    EXPECT_NEAR(screen.moves.back().y(), 370, 2);

    // Full screen draws at the screen's own size; back again, the fit returns.
    FullScreenHost host;
    host.enter(screen);
    EXPECT_FALSE(screen.drawnToFit());
    EXPECT_EQ(screen.logicalSize(), FullScreenHost::primaryScreenRect().size());
    host.leave(screen);
    screen.restoreDesignSize();
    EXPECT_TRUE(screen.drawnToFit());
    EXPECT_EQ(screen.logicalSize(), QSize(1024, 740));
}

TEST(FittedScreen, AScreenThatFitsKeepsItsSize)
{
    DesignScreen screen;
    screen.winId();
    screen.windowHandle()->setScreen(screenAt(1));
    screen.fitInto(screenAt(1)->availableGeometry().size());
    EXPECT_FALSE(screen.drawnToFit());
    EXPECT_EQ(screen.size(), QSize(1024, 740));
    EXPECT_EQ(screen.surface().size(), QSize(1536, 1110));
}
