#pragma once

#include <memory>
#include <vector>

#include "platform/Geometry.h"

class CUIBar;
struct ModeLayoutItem;

namespace platform {
class WindowSurface;
}

// The bars of a bitmap-drawn screen in layout order: a bar's place among them is its action.
// A place may stay empty where the screen leaves a bar of its layout out; it keeps the places
// of the bars after it.
class ScreenBars {
public:
    ScreenBars();
    ~ScreenBars();
    ScreenBars(const ScreenBars&) = delete;
    ScreenBars& operator=(const ScreenBars&) = delete;

    // Makes the record's bar over the owner window (its pictures read, its hit mask used).
    CUIBar& add(const ModeLayoutItem& record, platform::WindowSurface* owner);
    void addEmptyPlace();
    void clear();

    // The bar at the place, null outside them or at an empty one.
    CUIBar* at(int index) const;
    int count() const { return int(m_bars.size()); }
    const std::vector<std::unique_ptr<CUIBar>>& all() const { return m_bars; }

    // Every bar drawn into the owner window, pictures first so that buttons and texts lie over them.
    void drawArtFirst(platform::WindowSurface* owner) const;
    // The bars whose look changed since they were drawn, drawn again.
    void redrawFlagged() const;

    // The pointer's messages handed to every bar, in client pixels; nothing is drawn.
    void press(platform::Point point) const;
    // The place of the first bar clicked (pressed and released inside), or -1.
    int release(platform::Point point) const;
    void move(unsigned buttonFlags, platform::Point point) const;
    // Hover ends when the pointer leaves the window.
    void leave() const;

private:
    std::vector<std::unique_ptr<CUIBar>> m_bars;
};
