#pragma once

#include <QImage>

#include <string>
#include <vector>

class CAssetBase;
class QWidget;

namespace platform {
class WindowSurface;
}

namespace screenshots {

// What a shot is taken over: a collection root of the program's own with a few pictures filed
// by topic and rank (and a few more waiting in "_New"), the folder-and-settings object, the log
// and the collection database loaded from them, and the shipped system folder.
class ShotContext {
public:
    virtual ~ShotContext() = default;

    virtual const std::string& collectionRoot() const = 0;
    virtual const std::string& systemFolder() const = 0;
    // The collection's items in database order.
    virtual std::vector<CAssetBase*> items() const = 0;

    // Shows the window, lets it paint (events and timers run for the given time) and returns
    // what it shows.
    virtual QImage capture(QWidget& window, int settleMs = 150) = 0;
    // The same, read from the screen: the window with the window manager's frame round it (its
    // title bar and borders; none on a bare server), or with wholeScreen the whole screen,
    // every window stacked as the window manager stacks them.
    virtual QImage captureOnScreen(QWidget& window, bool wholeScreen, int settleMs = 150) = 0;
    // Lets events and timers run without capturing.
    virtual void settle(int ms) = 0;
};

// A shot: builds its screen over the context, lets it paint and returns the picture. A null
// picture, or one of a single colour, fails the run.
using ShootFunction = QImage (*)(ShotContext&);

// Adds a shot to the table; returns true so that it can initialise a static.
bool registerShot(const char* name, ShootFunction shoot);

struct Shot {
    std::string name;
    ShootFunction shoot;
};
const std::vector<Shot>& registeredShots();

}  // namespace screenshots

// Registers a shot from a source file of the screenshot program:
//   QUORVANE_SCREENSHOT("status-panel", shootStatusPanel);
// The picture lands in <build>/screenshots/<name>.png.
#define QUORVANE_SCREENSHOT_JOIN2(a, b) a##b
#define QUORVANE_SCREENSHOT_JOIN(a, b) QUORVANE_SCREENSHOT_JOIN2(a, b)
#define QUORVANE_SCREENSHOT(name, function)                                                                 \
    [[maybe_unused]] static const bool QUORVANE_SCREENSHOT_JOIN(g_registeredShot, __LINE__) =              \
        ::screenshots::registerShot(name, function)
