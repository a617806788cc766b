#pragma once

#include <QPointF>

#include <cmath>

#include "platform/Geometry.h"

namespace platform {

// The button flags a mouse message carries to the screens' elements and input managers.
inline constexpr unsigned kMouseLeft = 0x0001;
inline constexpr unsigned kMouseRight = 0x0002;
inline constexpr unsigned kMouseMiddle = 0x0010;

inline unsigned mouseButtonFlags(Qt::MouseButtons buttons)
{
    unsigned flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kMouseLeft;
    if (buttons & Qt::RightButton)
        flags |= kMouseRight;
    if (buttons & Qt::MiddleButton)
        flags |= kMouseMiddle;
    return flags;
}

// The client pixel a pointer position lies in.
inline Point clientPoint(const QPointF& p) { return Point{int(std::floor(p.x())), int(std::floor(p.y()))}; }

}  // namespace platform
