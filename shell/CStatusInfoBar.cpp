#include "shell/CStatusInfoBar.h"

#include <QFontMetrics>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "collection/CAssetBase.h"
#include "imaging/MediaPlayback.h"
#include "platform/FileOps.h"
#include "platform/NumberFormat.h"
#include "platform/media/SoundOnly.h"
#include "platform/WindowSurface.h"
#include "shell/CUIAnim.h"

using platform::Rect;
using platform::DeviceContext;

CStatusInfoBar::CStatusInfoBar() = default;

CStatusInfoBar::~CStatusInfoBar()
{
    if (filmstripId != -1)
        CUIAnimList::Stop(filmstripId);
}

std::string CStatusInfoBar::FormatDate(int64_t time, bool withTime)
{
    const std::time_t t = std::time_t(time);
    std::tm local{};
    // A time the calendar cannot hold shows as nothing.
    if (int64_t(t) != time || !localtime_r(&t, &local))
        return {};
    char buffer[96];
    if (!withTime) {
        std::snprintf(buffer, sizeof buffer, "%d/%d/%d", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900);
        return buffer;
    }
    const int hour = local.tm_hour > 12 ? local.tm_hour - 12 : local.tm_hour;
    char minutes[8];
    std::snprintf(minutes, sizeof minutes, "%s%d", local.tm_min < 10 ? "0" : "", local.tm_min);
    std::snprintf(buffer, sizeof buffer, "%d/%d/%d %2d:%s %s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
                  hour, minutes, local.tm_hour < 12 ? "A.M." : "P.M.");
    return buffer;
}

std::string CStatusInfoBar::FormatTime(float seconds)
{
    // Durations come from media files: no duration, a negative one or one beyond a lifetime
    // shows as what it can be, never as an undefined conversion.
    constexpr double kLongest = 1.0e9;
    double s = seconds;
    if (!(s >= 0.0))
        s = 0.0;
    s = std::min(s, kLongest);
    const int h = int(s / 3600.0);
    const double r = s - 3600.0 * h;
    const int m = int(r / 60.0);
    const int sec = int(r - 60.0 * m);
    const std::string hours = h != 0 ? std::to_string(h) + ":" : std::string();
    const std::string mins = (h >= 1 && m < 10 ? "0" : "") + std::to_string(m);
    const std::string secs = (sec < 10 ? "0" : "") + std::to_string(sec);
    return hours + mins + ":" + secs;
}

std::string CStatusInfoBar::FormatSize(int64_t bytes)
{
    if (bytes > 1048575) {
        const float v = float(bytes) / 1048576.0f;
        const int digits = v >= 100.0f ? 4 : v >= 10.0f ? 3 : 2;
        std::string text = platform::formatSignificant(double(v), digits);
        if (!text.empty() && text.back() == '.')
            text += "0";
        return text + " MB";
    }
    // A failed size query counts as -1 and shows as 0 KB, as does any other negative count.
    const int64_t kilobytes = bytes < 0 ? 0 : (bytes / 10240) * 10;
    return std::to_string(kilobytes) + " KB";
}

void CStatusInfoBar::SetItemInfo(const CAssetBase* item)
{
    lines.clear();
    if (!item)
        return;
    const std::string& path = item->path;
    // The name after the last separator; nothing for a path without any "." at all.
    const size_t cut = path.find_last_of("/\\");
    itemFileName = path.find('.') == std::string::npos ? std::string()
                   : cut == std::string::npos       ? path
                                                    : path.substr(cut + 1);
    itemDate = FormatDate(item->date, true);
    // Without a stored size the file system is asked; a file that cannot be found counts as -1.
    itemSize = FormatSize(item->sourceFileSize != 0 ? int64_t(item->sourceFileSize) : platform::fileSize(path));
    // Pictures and films have dimensions; a sound (a WAV taken in as a video, shown as a
    // loudspeaker of the program's own size) and a show have none to show.
    const bool picture = item->GetType() == CAssetBase::kTypeImage;
    const bool film = item->GetType() == CAssetBase::kTypeVideo && !platform::isSoundOnly(path);
    itemDimensions.clear();
    if (picture || film)
        itemDimensions = std::to_string(item->editedWidth) + " x " + std::to_string(item->editedHeight);
    itemTopic = item->topic;
    itemCaption = item->caption;
    lines = {FittedLine("File name: ", itemFileName), "Created: " + itemDate, "File size: " + itemSize};
    if (!itemDimensions.empty())
        lines.push_back("Dimensions: " + itemDimensions);
    lines.push_back(FittedLine("Topic: ", itemTopic, Qt::ElideRight));
    lines.push_back(FittedLine("Caption: ", itemCaption, Qt::ElideRight));
    itemRunningTime.clear();
    if (item->GetType() == CAssetBase::kTypeVideo) {
        itemRunningTime = FormatTime(float(MediaGetDuration(path)));
        lines.push_back("Running time: " + itemRunningTime);
    }
}

std::string CStatusInfoBar::FittedLine(const std::string& label, const std::string& value, Qt::TextElideMode elide) const
{
    const Rect area = TextArea();
    if (area.width() <= 0)
        return label + value;
    QImage scratch(1, 1, QImage::Format_RGB32);
    DeviceContext dc(scratch);
    if (hasFont)
        dc.selectFont(font);
    const QFontMetrics metrics(DeviceContext::toQFont(dc.font()));
    const QString whole = QString::fromStdString(label + value);
    if (metrics.horizontalAdvance(whole) <= area.width())
        return label + value;
    const int room = area.width() - metrics.horizontalAdvance(QString::fromStdString(label));
    return label + metrics.elidedText(QString::fromStdString(value), elide, std::max(room, 0)).toStdString();
}

void CStatusInfoBar::Draw()
{
    redraw = false;
    if (!owner || !visible || bounds == Rect{} || !DrawableSize(bounds))
        return;
    const int w = bounds.width();
    const int h = bounds.height();
    {
        DeviceContext dc = WindowDC();
        if (pictureBackground) {
            const Img32* buffer = Rendered(upPicture, w, h);
            if (!buffer)
                return;  // no background picture: not even the text is drawn
            // Rows reversed, so that unlike a plain bar the panel shows its picture upright.
            const DeviceContext source(buffer->pixels(), w, h);
            dc.stretchBlt(bounds.left, bounds.top, w, h, source, 0, h - 1, w, -h);
        } else {
            dc.fillRect(bounds, platform::colourRefFromPixel(fillColour));
        }
        if (hasFont)
            dc.selectFont(font);
        dc.setTextColour(textColour);
        dc.setBackgroundMode(platform::BackgroundMode::Transparent);
        const Rect area = TextArea();
        int top = area.top;
        if (centreVertically)
            top += std::max(0, (area.height() - TextHeight(dc, area)) / 2);
        for (const std::string& line : lines) {
            Rect r{area.left, top, area.right, area.bottom};
            top += dc.drawText(line, r, platform::text::WordBreak) + 1;
        }
    }
    owner->invalidate(QRect(bounds.left, bounds.top, w, h));
}

void CStatusInfoBar::PlayFilmstrip(const std::string& scriptPath, const Rect& rect)
{
    StopFilmstrip();
    filmstripId = CUIAnimList::PlayFilmstrip(owner, rect, scriptPath, nullptr);
}

void CStatusInfoBar::StopFilmstrip()
{
    if (filmstripId != -1)
        CUIAnimList::Stop(filmstripId);
    filmstripId = -1;
}

Rect CStatusInfoBar::TextArea() const
{
    return Rect{bounds.left + marginX + indentLeft, bounds.top + marginY, bounds.right - marginX - indentRight,
                bounds.bottom - marginY};
}

int CStatusInfoBar::TextHeight(DeviceContext& dc, const Rect& area, bool* widthFits) const
{
    if (widthFits)
        *widthFits = true;
    int height = 0;
    for (const std::string& line : lines) {
        Rect need{area.left, area.top, area.right, area.bottom};
        height += dc.drawText(line, need, platform::text::WordBreak | platform::text::CalcRect) + 1;
        if (widthFits && need.right > area.right)
            *widthFits = false;
    }
    // The gap after the last line is no part of the text.
    return std::max(height - 1, 0);
}

bool CStatusInfoBar::TextFits() const
{
    const Rect area = TextArea();
    if (lines.empty())
        return true;
    if (area.isEmpty())
        return false;
    QImage scratch(1, 1, QImage::Format_RGB32);
    DeviceContext dc(scratch);
    if (hasFont)
        dc.selectFont(font);
    bool widthFits = true;
    const int height = TextHeight(dc, area, &widthFits);
    return widthFits && height <= area.height();
}
