// What every kind of item shares in showing itself: the title, caption and date strips, the
// rank badges, the copies and blits the screens use, thumbnails and rendered-picture saves.

#include <QImage>

#include <algorithm>
#include <cmath>

#include "collection/CAssetBase.h"
#include "collection/DateText.h"
#include "collection/RankBadges.h"
#include "imaging/Img16.h"
#include "imaging/BoxResample.h"
#include "imaging/formats/PictureFormat.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"

using platform::Rect;

namespace {

constexpr int kStripRows = 30;
constexpr int kShadowOffset = 2;

// A measure of the strips at the scale of the display image.
int scaled(int measure, double scale) { return scale == 1.0 ? measure : int(std::lround(measure * scale)); }

// Draws one strip's text into display rows firstRow .. firstRow + 29 (at scale 1), upright as
// the picture is (row 0 at the top): a shadow in black two pixels right and down, then the
// text in white.
void drawStrip(Img32& display, int firstRow, const std::string& text, const platform::FontSpec& font, double scale)
{
    const int stripRows = scaled(kStripRows, scale);
    const int shadowOffset = scaled(kShadowOffset, scale);
    if (firstRow < 0 || firstRow + stripRows > display.height())
        return;
    {
        // A top-down view of exactly the strip's rows, so text lands the picture's way up.
        QImage rows(reinterpret_cast<uchar*>(display.row(firstRow)), display.width(), stripRows,
                    qsizetype(display.width()) * 4, QImage::Format_RGB32);
        platform::DeviceContext dc(rows);
        dc.selectFont(font);
        dc.setBackgroundMode(platform::BackgroundMode::Transparent);
        const unsigned flags = platform::text::Center | platform::text::VCenter | platform::text::SingleLine;
        Rect shadow{shadowOffset, shadowOffset, display.width() + shadowOffset, stripRows + shadowOffset};
        dc.setTextColour(platform::colourRef(0, 0, 0));
        dc.drawText(text, shadow, flags);
        Rect face{0, 0, display.width(), stripRows};
        dc.setTextColour(platform::colourRef(255, 255, 255));
        dc.drawText(text, face, flags);
    }
    // The painter marks what it touched in the fourth byte; pixels carry colour only.
    for (int r = firstRow; r < firstRow + stripRows; ++r) {
        uint32_t* p = display.row(r);
        for (int x = 0; x < display.width(); ++x)
            p[x] &= 0x00FFFFFF;
    }
}

}  // namespace

void CAssetBase::DrawStrips(int width, int height)
{
    if (!(showTitle || showCaption || showDate) || !displayImage.hasPixels())
        return;
    const double scale = stripScale > 0 ? stripScale : 1.0;
    platform::FontSpec font;
    font.face = "Arial";
    font.height = scaled(24, scale);
    font.weight = 700;
    if (showTitle)
        drawStrip(displayImage, scaled(40, scale), titleText(), font, scale);
    const Rect fit = FitRect(width, height);
    if (fit.isEmpty())
        return;
    if (showCaption)
        drawStrip(displayImage, fit.bottom - scaled(70, scale), caption, font, scale);
    if (showDate) {
        // A date the C library cannot represent leaves its strip without text.
        drawStrip(displayImage, fit.bottom - scaled(40, scale), formatLocalDate(date, "%X %p, %A, %B %d, %Y"), font,
                  scale);
    }
}

const Img32* CAssetBase::Badge(bool selected) const { return rankbadges::badgeFor(rank, selected); }

void CAssetBase::CopyDisplay(uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    Img32 target(width, height, pixels);
    if (displayImage.hasPixels())
        target.Resize(displayImage);
    else
        target.Clear();
}

void CAssetBase::CopyDisplayRect(const Rect& rect, uint32_t* pixels, int width, int height)
{
    if (!pixels || width <= 0 || height <= 0)
        return;
    Img32 target(width, height, pixels);
    if (displayImage.hasPixels())
        target.StretchInto(rect, displayImage);
    else
        target.Clear();
}

namespace {

// The badge's non-zero pixels over a buffer with the badge's first pixel at (x, row), clipped.
void overlayBadge(const Img32& badge, uint32_t* pixels, int rowLength, int rows, int x, int row, bool flip)
{
    for (int r = 0; r < badge.height(); ++r) {
        const int target = row + r;
        if (target < 0 || target >= rows)
            continue;
        const uint32_t* src = badge.row(flip ? badge.height() - 1 - r : r);
        uint32_t* dst = pixels + int64_t(target) * rowLength;
        for (int c = 0; c < badge.width(); ++c) {
            const int column = x + c;
            if (column >= 0 && column < rowLength && src[c] != 0)
                dst[column] = src[c];
        }
    }
}

}  // namespace

void CAssetBase::DrawRankBadge(platform::Point point, uint32_t* pixels, int rowLength, int rows)
{
    const Img32* badge = Badge(false);
    if (!badge || !pixels || badge->width() >= rowLength || badge->height() >= rows)
        return;
    overlayBadge(*badge, pixels, rowLength, rows, point.x, point.y, false);
}

void CAssetBase::DrawRankBadgeAtOrigin(uint32_t* pixels, int rowLength, int rows, double scale)
{
    const Img32* badge = Badge(false);
    if (!badge || !pixels || !badge->hasPixels())
        return;
    if (scale == 1.0) {
        if (badge->width() > rowLength || badge->height() > rows)
            return;
        overlayBadge(*badge, pixels, rowLength, rows, 0, 0, false);
        return;
    }
    const int width = std::max(1, int(std::lround(badge->width() * scale)));
    const int height = std::max(1, int(std::lround(badge->height() * scale)));
    Img32 enlarged;
    if (width > rowLength || height > rows || !enlarged.Create(width, height))
        return;
    // To the nearest pixel: black, the badge's transparent colour, stays exactly black.
    for (int r = 0; r < height; ++r) {
        const uint32_t* from = badge->row(std::min(badge->height() - 1, int(r / scale)));
        uint32_t* to = enlarged.row(r);
        for (int c = 0; c < width; ++c)
            to[c] = from[std::min(badge->width() - 1, int(c / scale))];
    }
    overlayBadge(enlarged, pixels, rowLength, rows, 0, 0, false);
    enlarged.Free();
}

void CAssetBase::BlitDisplay(platform::DeviceContext& dc, int x, int y)
{
    platform::DeviceContext* source = displayImage.GetDC();
    if (!source)
        return;
    dc.bitBlt(x, y, displayImage.width(), displayImage.height(), *source, 0, 0);
    displayImage.ReleaseDC();
}

void CAssetBase::BlitDisplayFit(platform::DeviceContext& dc, int x, int y)
{
    const Rect fit = FitRect(displayImage.width(), displayImage.height());
    platform::DeviceContext* source = displayImage.GetDC();
    if (!source || fit.isEmpty())
        return;
    // The fitted rectangle counts rows from the picture's top; the display image's context
    // counts them from its bottom, where the picture's last row is fit.bottom - 1. The rows
    // land where BlitDisplay would put them, and no row of the margin comes along.
    const int fromBottom = displayImage.height() - fit.bottom;
    dc.bitBlt(x + fit.left, y + fromBottom, fit.width(), fit.height(), *source, fit.left, fromBottom);
    displayImage.ReleaseDC();
}

void CAssetBase::BlitWithBadge(platform::DeviceContext& dc, int x, int y, bool flip, bool selected)
{
    const Img32* badge = Badge(selected);
    if (!badge)
        return;
    Img32 under;
    if (!under.Create(badge->width(), badge->height()))
        return;
    platform::DeviceContext* buffer = under.GetDC();
    if (!buffer)
        return;
    buffer->bitBlt(0, 0, under.width(), under.height(), dc, x, y);
    overlayBadge(*badge, under.pixels(), under.width(), under.height(), 0, 0, flip);
    dc.bitBlt(x, y, under.width(), under.height(), *buffer, 0, 0);
    under.Free();
}

void CAssetBase::DrawRect(const Rect& rect, platform::DeviceContext& dc) { dc.rectangle(rect); }

void CAssetBase::MakeIcon(int width, int height, Img16& icon)
{
    if (width <= 0 || height <= 0)
        return;
    // A display image rendered at the thumbnail's size is the thumbnail (the import renders it
    // so): resampling it through the table would shift its first row and column by one.
    if (displayImage.hasPixels() && displayImage.width() == width && displayImage.height() == height) {
        Convert32To16(displayImage, icon);
        return;
    }
    if (displayImage.hasPixels()) {
        Img32 fitted;
        if (!fitted.Create(width, height))
            return;
        imaging::resampleBoxes(displayImage, fitted,
                               FitRectKeepAspect(Rect{0, 0, width, height}, displayImage.width(), displayImage.height()));
        Convert32To16(fitted, icon);
        fitted.Free();
        return;
    }
    const bool wasLoaded = fullImage().hasPixels();
    if (!wasLoaded && !LoadForDisplay(width, height))
        return;
    Render(width, height);
    if (displayImage.hasPixels())
        Convert32To16(displayImage, icon);
    displayImage.Free();
    if (!wasLoaded)
        FreeFull();
}

bool CAssetBase::SaveRenderedJpeg(int maxWidth, int maxHeight, const std::string& file, int format)
{
    return SaveRendered(maxWidth, maxHeight, file, format).ok();
}

platform::Status CAssetBase::SaveRendered(int maxWidth, int maxHeight, const std::string& file, int format)
{
    const Rect fit = FitRect(maxWidth, maxHeight);
    if (fit.isEmpty())
        return platform::fail("no size to render " + path + " at");
    // Saved at its own size (an export at the original size, the wallpaper), a picture whose
    // small file claims far more than it holds would cost gigabytes: what its file may be held
    // whole at is as large as a saved picture gets.
    const int64_t fileBytes = GetType() == kTypeImage ? platform::fileSize(path) : -1;
    if (fileBytes >= 0 && int64_t(fit.width()) * fit.height() > imaging::wholePictureAllowance(uint64_t(fileBytes)))
        return platform::fail(path + " claims a larger picture than its file holds");
    const int oldWidth = displayImage.width();
    const int oldHeight = displayImage.height();
    if (!PrepareDisplay(fit.width(), fit.height()))
        return platform::fail("cannot read " + path);
    const platform::Status saved = displayImage.Save(file, format);
    if (oldWidth > 0 && oldHeight > 0)
        PrepareDisplay(oldWidth, oldHeight);
    return saved;
}
