#pragma once

#include <Qt>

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
    // Stops the panel's filmstrip, if one plays.
    void StopFilmstrip();

    // Where the lines are drawn: the panel less its margins and the text's indents.
    platform::Rect TextArea() const;
    // Whether every line, wrapped at its words as Draw lays it out, fits the text area: no
    // word wider than it, the last line ending inside it.
    bool TextFits() const;

    std::vector<std::string> lines;
    int marginX = 3;
    int marginY = 3;
    // Room kept free of text beside the margins, e.g. for a picture on the panel.
    int indentLeft = 0;
    int indentRight = 0;
    // The lines stand in the middle of the text area instead of at its top (status lines in a
    // row of buttons).
    bool centreVertically = false;
    bool visible = true;
    bool pictureBackground = false;
    uint32_t fillColour = 0x000000FF;  // a pixel value: blue
    int filmstripId = -1;

    // What the panel last showed of an item.
    std::string itemFileName, itemDate, itemSize, itemDimensions, itemTopic, itemCaption, itemRunningTime;

private:
    // label + value on one line of the text area: a value too long for it is shortened, a file
    // name in its middle (its start and its extension both show), a text at its end. One line
    // each, an item's lines fit the panels that show them, the running time last included.
    std::string FittedLine(const std::string& label, const std::string& value,
                           Qt::TextElideMode elide = Qt::ElideMiddle) const;
    // The height of the lines wrapped at the area's width in the context's font; whether every
    // word fits that width goes to widthFits.
    int TextHeight(platform::DeviceContext& dc, const platform::Rect& area, bool* widthFits = nullptr) const;
};
