#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shell/CUIBar.h"

class CAssetBase;

// A rectangle of a screen that shows lines of text over a solid colour or a background
// picture: statistics, help tips, an item's file information, status lines. It can also play a
// filmstrip inside its window.
class CStatusInfoBar : public CUIBar {
public:
    CStatusInfoBar();
    ~CStatusInfoBar() override;

    void Draw() override;

    // The lines become the item's file information; none clears them.
    void SetItemInfo(const CAssetBase* item);

    // Text formatting. Times are seconds since 1970, shown in local time.
    static std::string FormatDate(int64_t time, bool withTime);
    static std::string FormatTime(float seconds);
    static std::string FormatSize(int64_t bytes);

    // Plays a filmstrip script in the owner window at the rectangle, stopping this panel's
    // previous one.
    void PlayFilmstrip(const std::string& scriptPath, const platform::Rect& rect);

    std::vector<std::string> lines;
    int marginX = 3;
    int marginY = 3;
    bool visible = true;
    bool pictureBackground = false;
    uint32_t fillColour = 0x000000FF;  // a pixel value: blue
    int filmstripId = -1;

    // What the panel last showed of an item.
    std::string itemFileName, itemDate, itemSize, itemDimensions, itemTopic, itemCaption, itemRunningTime;
};
