#include "imaging/formats/Orientation.h"

#include <functional>

namespace imaging {

namespace {

struct Point {
    int x;
    int y;
};

// The orientation is the same whatever the picture's size; a size whose sides differ tells
// every case apart.
constexpr int kWidth = 1000;
constexpr int kHeight = 700;

Point storedOf(const Orientation& o, Point p)
{
    const int a = o.swapAxes ? p.y : p.x;
    const int b = o.swapAxes ? p.x : p.y;
    return {o.flipX ? kWidth - 1 - a : a, o.flipY ? kHeight - 1 - b : b};
}

// The orientation that, for a pixel of the newly turned picture, looks through the step (where
// that pixel was before it) and then through o.
Orientation followedBy(const Orientation& o, const std::function<Point(Point, int width, int height)>& step)
{
    const int width = o.turnedWidth(kWidth, kHeight);
    const int height = o.turnedHeight(kWidth, kHeight);
    auto through = [&](Point p) { return storedOf(o, step(p, width, height)); };
    const Point origin = through({0, 0}), right = through({1, 0}), down = through({0, 1});
    Orientation next;
    next.swapAxes = right.x == origin.x;
    next.flipX = next.swapAxes ? down.x < origin.x : right.x < origin.x;
    next.flipY = next.swapAxes ? right.y < origin.y : down.y < origin.y;
    return next;
}

}  // namespace

Orientation Orientation::turned(int degrees) const
{
    switch (((degrees % 360) + 360) % 360) {
    case 90: return followedBy(*this, [](Point p, int w, int) { return Point{w - 1 - p.y, p.x}; });
    case 180: return followedBy(*this, [](Point p, int w, int h) { return Point{w - 1 - p.x, h - 1 - p.y}; });
    case 270: return followedBy(*this, [](Point p, int, int h) { return Point{p.y, h - 1 - p.x}; });
    default: return *this;
    }
}

Orientation Orientation::mirrored() const
{
    return followedBy(*this, [](Point p, int w, int) { return Point{w - 1 - p.x, p.y}; });
}

}  // namespace imaging
