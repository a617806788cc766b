#pragma once

#include <string>
#include <string_view>
#include <vector>

// Kinds of the records of a screen layout file. Kind 7 has no keyword.
enum LayoutKind : int {
    kLayoutIgnored = 0,
    kLayoutButton = 1,
    kLayoutArt = 2,
    kLayoutText = 3,
    kLayoutShowBox = 4,
    kLayoutSourceBox = 5,
    kLayoutDestBox = 6,
    kLayoutInfoBox = 8,
    kLayoutGizmoDisplayBox = 9,
    kLayoutGizmoControlBox = 10,
    kLayoutTextBox = 11,
};

// One record of a layout file: KEYWORD~left~top~right~bottom~name. The rectangle is in client
// pixels of the screen's window, right and bottom exclusive.
struct ModeLayoutItem {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int kind = kLayoutIgnored;
    std::string name;
    int flag = 0;  // 1 for every record parsed past its keyword

    bool isBar() const { return kind == kLayoutButton || kind == kLayoutArt || kind == kLayoutText; }
};

namespace shell {

// A layout word is at most this long; a longer one is skipped whole.
inline constexpr size_t kLayoutWordMax = 1023;
// Numbers of a record saturate here, so that differences of two still fit an int.
inline constexpr int kLayoutNumberLimit = 1'000'000'000;

// Parses one record. An unknown keyword gives kind 0 and nothing else.
ModeLayoutItem parseLayoutRecord(std::string_view record);

// The records of a layout file's text, in file order: every blank-separated word that does not
// begin with "#", parsed; records of kind 0 are left out.
std::vector<ModeLayoutItem> parseLayoutText(std::string_view text);

// The same for a file; a missing or unreadable file gives no records.
std::vector<ModeLayoutItem> readLayoutFile(const std::string& path);

// A screen's bars are its BUTTON, ART and TEXT records in file order; a bar's position among
// them is its action number.
std::vector<ModeLayoutItem> layoutBars(const std::vector<ModeLayoutItem>& records);

}  // namespace shell
