/*
 * Implements a screen element drawn from picture files that works as a button or a one-line text
 * field. Create sets the kind and reads the up, over, down and optional mask pictures. The mouse
 * handlers move state between normal, hover and pressed and set redraw. Draw picks a picture from
 * toggle, focus and state, renders it to the bar's size through a one-entry cache, copies it onto
 * the owner's surface, adds text for text bars and asks the owner to repaint that rectangle. Keys
 * edit the text only while a text bar has focus.
 */
#include "shell/CUIBar.h"

#include <algorithm>

#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "platform/Services.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowSurface.h"

using platform::Rect;
using platform::ColourRef;
using platform::DeviceContext;
using platform::Point;

namespace {

// The vertical pixels per logical inch of the screens' desktop.
constexpr int kLogicalDpi = 96;

// Scales a by b/c in 64-bit arithmetic, adding half of c to round positive results to nearest:
// mulDiv(10, 96, 72) is (960 + 36) / 72 = 13.
int mulDiv(int a, int b, int c) { return int((int64_t(a) * b + c / 2) / c); }

// Green at or above this in the mask picture marks a hit pixel.
constexpr uint32_t kMaskGreenThreshold = 10;

}  // namespace

CUIBar::CUIBar() = default;

// m_renderedSource is not freed because it only shares the pixels of a picture freed here.
CUIBar::~CUIBar()
{
    upPicture.Free();
    overPicture.Free();
    downPicture.Free();
    m_rendered.Free();
}

ModeLayoutItem CUIBar::ParseLayoutLine(std::string_view record) { return shell::parseLayoutRecord(record); }

void CUIBar::Create(const Rect& barBounds, platform::WindowSurface* ownerWindow, int barKind,
                    const std::string& baseName, bool useMask)
{
    owner = ownerWindow;
    bounds = barBounds;
    textRect = Rect{bounds.left + 4, bounds.top + 2, bounds.right, bounds.bottom};
    // Only buttons and text bars take a mask; other kinds hit anywhere in their bounds.
    m_maskUsed = useMask && (barKind == kLayoutButton || barKind == kLayoutText);
    kind = barKind;
    interactive = barKind == kLayoutButton || barKind == kLayoutText;
    textBar = barKind == kLayoutText;

    // A bar without a name has no pictures: nothing is looked for, not even its mask.
    if (baseName.empty() || !g_dirTree) {
        m_maskUsed = false;
    } else {
        // LoadPictures may clear m_maskUsed again when the mask cannot be read, and it reads the
        // over and down pictures only because interactive was set above.
        LoadPictures(g_dirTree->systemFolder + "/" + baseName, m_maskUsed);
    }
    if (textBar)
        SetFontSize();
}

// Pictures are read at their own size, the file's top row in row 0, and rendered at the bar's
// size when drawn.
void CUIBar::LoadPictures(const std::string& basePath, bool loadMask)
{
    // Old pictures are freed first, so a picture that fails to load, or is not read for this kind,
    // ends up empty instead of keeping an earlier bar's pixels.
    upPicture.Free();
    overPicture.Free();
    downPicture.Free();
    upPicture.LoadAny(basePath + "_up.dat");
    if (loadMask) {
        const std::string maskPath = basePath + "_mask.dat";
        Img32 maskPicture;
        // The mask picture is kept only long enough to become hit flags; a missing mask is
        // reported and the bar falls back to plain rectangle hits.
        if (maskPicture.LoadAny(maskPath)) {
            BuildMask(maskPicture);
        } else {
            platform::messageBox(nullptr, "Cannot load: " + maskPath, constants::kTitleMain);
            m_maskUsed = false;
        }
        maskPicture.Free();
    }
    if (interactive) {
        overPicture.LoadAny(basePath + "_over.dat");
        downPicture.LoadAny(basePath + "_down.dat");
    }
}

void CUIBar::BuildMask(const Img32& maskPicture)
{
    // One flag per mask pixel; bits 8 to 15 of a pixel are its green, and a green of 10 or more
    // marks a hit.
    m_mask.assign(size_t(maskPicture.pixelCount()), 0);
    const uint32_t* p = maskPicture.pixels();
    for (size_t i = 0; i < m_mask.size(); ++i)
        m_mask[i] = ((p[i] >> 8) & 0xFF) >= kMaskGreenThreshold ? 1 : 0;
}

bool CUIBar::HitTest(Point point) const
{
    if (!bounds.contains(point))
        return false;
    if (!m_maskUsed)
        return true;
    // The mask is indexed with the bar's width: for bounds left 100, top 50, right 300 and point
    // (110, 52) the index is 10 + 200 × 2 = 410. Indices past the mask's end count as misses.
    const int64_t width = int64_t(bounds.right) - bounds.left;
    const int64_t index = (int64_t(point.x) - bounds.left) + width * (int64_t(point.y) - bounds.top);
    return index >= 0 && uint64_t(index) < m_mask.size() && m_mask[size_t(index)] == 1;
}

void CUIBar::OnLButtonDown(Point point)
{
    if (!interactive)
        return;
    // A press on the bar gives it focus and, for a text bar, selects all its text; redraw is set
    // only when the shown state changes.
    if (HitTest(point)) {
        focus = true;
        pressedInside = true;
        if (state != kStatePressed) {
            state = kStatePressed;
            SelectAllText();
            redraw = true;
        }
        return;
    }
    // A press elsewhere drops focus and selection, so clicking off a text bar ends editing.
    pressedInside = false;
    if (state != kStateNormal || focus) {
        focus = false;
        ClearSelection();
        state = kStateNormal;
        redraw = true;
    }
}

int CUIBar::OnLButtonUp(Point point)
{
    if (!interactive)
        return 0;
    redraw = false;
    if (!HitTest(point)) {
        pressedInside = false;
        if (state != kStateNormal) {
            state = kStateNormal;
            redraw = true;
        }
        return 0;
    }
    // A click needs the press to have started on the bar; releasing on it after a press elsewhere
    // only shows hover. Each click flips toggleState, which toggle-mode bars show.
    const int clicked = pressedInside ? 1 : 0;
    if (pressedInside)
        toggleState = !toggleState;
    pressedInside = false;
    if (state != kStateHover) {
        state = kStateHover;
        redraw = true;
    }
    return clicked;
}

int CUIBar::OnMouseMove(unsigned buttonFlags, Point point)
{
    if (!interactive)
        return 0;
    const bool hit = HitTest(point);
    // Without the left button held no press can be under way, so pressedInside is dropped and the
    // bar shows hover or normal.
    if (!(buttonFlags & kLeftButton)) {
        pressedInside = false;
        const int wanted = hit ? kStateHover : kStateNormal;
        if (state != wanted) {
            state = wanted;
            redraw = true;
        }
    } else if (pressedInside) {
        const int wanted = hit ? kStatePressed : kStateNormal;
        if (state != wanted) {
            state = wanted;
            redraw = true;
        }
    }
    return pressedInside ? 1 : 0;
}

void CUIBar::OnKeyDown(int virtualKey)
{
    if (!textBar || !focus)
        return;
    // Return ends editing; any other key first erases the selection, whose end is inclusive, so
    // start 0 and end 3 erase four characters.
    if (virtualKey == platform::vk::kReturn) {
        focus = false;
        pressedInside = false;
        state = kStateNormal;
    } else {
        if (SelectionExists() && selectionEnd >= selectionStart) {
            const size_t start = std::min(size_t(selectionStart), text.size());
            text.erase(start, size_t(selectionEnd - selectionStart) + 1);
            selectionStart = selectionEnd = 0;
        }
        // Digit and letter key codes equal their ASCII characters, so letters are added in upper
        // case; Back and Delete both remove the last character.
        const bool letterOrDigit = (virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z');
        if (virtualKey == platform::vk::kBack || virtualKey == platform::vk::kDelete) {
            if (!text.empty())
                text.pop_back();
        } else if (letterOrDigit) {
            text.push_back(char(virtualKey));
        } else if (virtualKey == platform::vk::kSpace) {
            text.push_back(' ');
        }
    }
    Draw();
}

void CUIBar::SetFont(const std::string& face, ColourRef colour, int format, int pointSize)
{
    // 0 means the default 10 points; other sizes are held to 6..24, so 30 becomes 24.
    int size = pointSize == 0 ? 10 : std::clamp(pointSize, 6, 24);
    font = platform::FontSpec{};
    font.face = face.empty() ? "Arial" : face;
    // Points to pixels at 96 per inch, stored negated: 10 points give -13.
    font.height = -mulDiv(size, kLogicalDpi, 72);
    font.weight = 400;
    font.antialiased = true;
    hasFont = true;
    textColour = colour;
    textFormat = format;
}

void CUIBar::SetFontSize() { SetFont("Arial", platform::colourRef(10, 10, 10), 0, 10); }

void CUIBar::SelectAllText()
{
    if (textBar && !text.empty()) {
        selectionStart = 0;
        // selectionEnd is the inclusive index of the last character, so a five-letter text selects
        // 0..4.
        selectionEnd = int(std::min<size_t>(text.size(), INT32_MAX)) - 1;
    } else {
        ClearSelection();
    }
}

void CUIBar::ClearSelection() { selectionStart = selectionEnd = -1; }

const Img32* CUIBar::ChoosePicture() const
{
    // Toggle mode outranks everything, then a text bar's focus, then the hover and pressed states
    // of other interactive bars.
    if (toggleMode)
        return toggleState ? &downPicture : &upPicture;
    if (textBar)
        return focus ? &downPicture : &upPicture;
    if (!interactive)
        return &upPicture;
    switch (state) {
    case kStateHover: return &overPicture;
    case kStatePressed: return &downPicture;
    default: return &upPicture;
    }
}

bool CUIBar::DrawableSize(const Rect& r)
{
    // Taken in 64 bits so extreme coordinates cannot overflow before the limits are checked.
    const int64_t w = int64_t(r.right) - r.left;
    const int64_t h = int64_t(r.bottom) - r.top;
    return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && w * h <= kMaxPixels;
}

const Img32* CUIBar::Rendered(const Img32& picture, int width, int height)
{
    if (!picture.hasPixels() || width <= 0 || height <= 0)
        return nullptr;
    // The cache is reused only at the same size and for the same source pixels; any other picture
    // or size rebuilds it.
    const bool current = m_rendered.hasPixels() && m_rendered.width() == width && m_rendered.height() == height &&
                         m_renderedSource.sharesPixelsWith(picture) && m_renderedSource.hasPixels();
    if (!current) {
        m_rendered.Free();
        // The old source is forgotten before Create, so a failed allocation leaves an empty cache
        // that cannot match later.
        m_renderedSource = Img32();
        if (!m_rendered.Create(width, height))
            return nullptr;
        m_rendered.Resize(picture);
        m_renderedSource.ShallowCopy(picture);
    }
    return &m_rendered;
}

DeviceContext CUIBar::WindowDC() const { return DeviceContext(owner->surface()); }

void CUIBar::BlitTransparent(DeviceContext& target, int x, int y, int width, int height, const Img32& picture,
                             ColourRef key)
{
    if (!picture.hasPixels())
        return;
    // The whole picture is the source, stretched onto the target rectangle with key-coloured
    // pixels skipped.
    const DeviceContext source(picture.pixels(), picture.width(), picture.height());
    target.transparentBlt(x, y, width, height, source, 0, 0, picture.width(), picture.height(), key);
}

void CUIBar::Draw()
{
    // Cleared before the checks, so the flag is dropped even when nothing can be drawn.
    redraw = false;
    if (!owner || !DrawableSize(bounds))
        return;
    const Img32* picture = ChoosePicture();
    const Img32* buffer = picture ? Rendered(*picture, bounds.width(), bounds.height()) : nullptr;
    if (!buffer)
        return;
    {
        // The device context lives only in this block, so it is gone before the owner is asked to
        // repaint.
        DeviceContext dc = WindowDC();
        if (transparent) {
            BlitTransparent(dc, bounds.left, bounds.top, bounds.width(), bounds.height(), *buffer, keyColour);
        } else {
            const DeviceContext source(buffer->pixels(), buffer->width(), buffer->height());
            dc.bitBlt(bounds.left, bounds.top, bounds.width(), bounds.height(), source, 0, 0);
        }
        if (textBar)
            DrawText(dc);
    }
    owner->invalidate(QRect(bounds.left, bounds.top, bounds.width(), bounds.height()));
}

void CUIBar::DrawText(DeviceContext& dc)
{
    // Format 0 draws one vertically centred line; any other value wraps words.
    const unsigned flags = textFormat == 0 ? (platform::text::SingleLine | platform::text::VCenter)
                                           : platform::text::WordBreak;
    if (hasFont)
        dc.selectFont(font);
    dc.setTextColour(textColour);
    dc.setBackgroundMode(platform::BackgroundMode::Transparent);
    Rect r = textRect;
    dc.drawText(text, r, flags);
    if (!SelectionExists())
        return;
    // The selection shows as the text up to its end in white on blue, with the part before its
    // start drawn again in black on the bar's background colour.
    dc.setBackgroundMode(platform::BackgroundMode::Opaque);
    dc.setTextColour(platform::colourRef(255, 255, 255));
    dc.setBackgroundColour(platform::colourRef(0, 0, 255));
    r = textRect;
    // selectionEnd + 1 turns the inclusive end into a length, capped at the text's size.
    dc.drawText(text.substr(0, std::min(text.size(), size_t(selectionEnd) + 1)), r, flags);
    dc.setTextColour(platform::colourRef(0, 0, 0));
    dc.setBackgroundColour(selectionBackground);
    r = textRect;
    dc.drawText(text.substr(0, std::min(text.size(), size_t(selectionStart))), r, flags);
}
