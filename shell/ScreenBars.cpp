/*
 * Holds a screen's bars in layout order as owned slots. A null slot stands for a bar the screen
 * leaves out, so later bars keep indices equal to their action numbers. Every drawing and pointer
 * call walks all the slots and skips the null ones.
 */
#include "shell/ScreenBars.h"

#include "shell/CUIBar.h"
#include "shell/ModeLayout.h"

using platform::Point;

ScreenBars::ScreenBars() = default;

ScreenBars::~ScreenBars() = default;

CUIBar& ScreenBars::add(const ModeLayoutItem& record, platform::WindowSurface* owner)
{
    // A unique_ptr keeps the bar in place as the vector grows, so the returned reference stays
    // valid until clear or destruction.
    auto bar = std::make_unique<CUIBar>();
    bar->Create(platform::Rect{record.left, record.top, record.right, record.bottom}, owner, record.kind, record.name,
                true);
    m_bars.push_back(std::move(bar));
    return *m_bars.back();
}

void ScreenBars::addEmptyPlace() { m_bars.push_back(nullptr); }

void ScreenBars::clear() { m_bars.clear(); }

CUIBar* ScreenBars::at(int index) const
{
    return index >= 0 && index < count() ? m_bars[size_t(index)].get() : nullptr;
}

void ScreenBars::drawArtFirst(platform::WindowSurface* owner) const
{
    for (const auto& bar : m_bars) {
        if (!bar)
            continue;
        // The first pass sets every bar's owner, not only the pictures', so a new window takes
        // effect before anything is drawn.
        bar->owner = owner;
        if (bar->kind == kLayoutArt)
            bar->Draw();
    }
    for (const auto& bar : m_bars) {
        if (bar && bar->kind != kLayoutArt)
            bar->Draw();
    }
}

void ScreenBars::redrawFlagged() const
{
    for (const auto& bar : m_bars) {
        if (bar && bar->redraw)
            bar->Draw();
    }
}

void ScreenBars::press(Point point) const
{
    for (const auto& bar : m_bars) {
        if (bar)
            bar->OnLButtonDown(point);
    }
}

int ScreenBars::release(Point point) const
{
    int clicked = -1;
    // Every bar gets the release, so each can end its pressed state, but only the lowest clicked
    // place is returned.
    for (size_t i = 0; i < m_bars.size(); ++i) {
        if (m_bars[i] && m_bars[i]->OnLButtonUp(point) && clicked < 0)
            clicked = int(i);
    }
    return clicked;
}

void ScreenBars::move(unsigned buttonFlags, Point point) const
{
    for (const auto& bar : m_bars) {
        if (bar)
            bar->OnMouseMove(buttonFlags, point);
    }
}

void ScreenBars::leave() const { move(0, Point{-1, -1}); }
