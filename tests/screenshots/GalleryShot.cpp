// The 3D gallery: the fixture collection's pictures hung in the shipped scene, drawn by
// OpenGL into the device's frame buffer at 1024 x 768. Two views: the hall from the entrance,
// and down the east wing. And the loading window that stands in front while the scene loads.

#include "Screenshots.h"

#include <dlfcn.h>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "gallery/CDlgLoading.h"
#include "gallery/World.h"
#include "imaging/Img32.h"

namespace {

// Mesa's software driver keeps a few blocks for the whole process and is unloaded before the
// leak check runs, which then cannot name them. Kept loaded, they are named and suppressed.
const bool g_driverKept = [] {
    return dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE) != nullptr;
}();

// Looks from the eye toward a heading given as the cursor's x on a 1024-wide screen (256 east,
// 512 south, 768 west, 0 north), letting the camera turn for a second of frames.
QImage shootGallery(screenshots::ShotContext& context, Vec3 eye, int cursorX, int cursorY)
{
    CAssetBucketDB exhibition;
    for (CAssetBase* item : context.items())
        exhibition.AddCopy(*item, -1, nullptr);
    CameraInput input;
    WorldSetup setup;
    setup.screenWidth = 1024;
    setup.screenHeight = 768;
    setup.systemFolder = context.systemFolder();
    setup.exhibition = &exhibition;
    setup.input = &input;
    setup.showLoading = false;
    World world(setup);
    if (!world.camera())
        return {};
    world.camera()->eye = eye;
    world.camera()->lookAt = {eye.x, eye.y, eye.z - 1.0f};
    input.cursorX = cursorX;
    input.cursorY = cursorY;
    for (int i = 0; i < 40; ++i) {
        world.Render();
        context.settle(5);
    }
    Img32 frame;
    if (!world.ReadFrame(frame))
        return {};
    QImage image(frame.width(), frame.height(), QImage::Format_RGB32);
    for (int r = 0; r < frame.height(); ++r)
        for (int x = 0; x < frame.width(); ++x)
            image.setPixel(x, r, frame.pixel(x, r) | 0xFF000000u);
    frame.Free();
    return image;
}

QImage shootHall(screenshots::ShotContext& context) { return shootGallery(context, {0.0f, 2.0f, 3.0f}, 512, 400); }

QImage shootWing(screenshots::ShotContext& context) { return shootGallery(context, {15.0f, 2.0f, 0.0f}, 256, 390); }

// Part-way through the shipped scene's load, as its progress lines say.
QImage shootLoading(screenshots::ShotContext& context)
{
    CDlgLoading loading;
    loading.SetProgressText(QStringLiteral("43%"));
    return context.capture(loading);
}

}  // namespace

QUORVANE_SCREENSHOT("gallery-loading", shootLoading);
QUORVANE_SCREENSHOT("gallery-hall", shootHall);
QUORVANE_SCREENSHOT("gallery-east-wing", shootWing);
