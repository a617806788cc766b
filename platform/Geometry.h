/*
 * Integer point and rectangle value types compared member by member. Because Rect's right and
 * bottom edges are exclusive, width and height are plain differences.
 */
#pragma once

#include <algorithm>

namespace platform {

struct Point {
    int x = 0;
    int y = 0;

    friend bool operator==(const Point&, const Point&) = default;
};

// A rectangle with exclusive right and bottom edges: (0, 0, 2, 2) covers four pixels.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect intersected(const Rect& o) const
    {
        // Disjoint rectangles give an inverted result rather than a zeroed one: (0,0,2,2) with
        // (3,0,5,2) yields (3,0,2,2), width -1, which isEmpty reports as empty.
        return {std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    }
    Rect translated(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace platform
