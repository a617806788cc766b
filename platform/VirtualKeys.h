#pragma once

#include <Qt>

#include <optional>

class QKeyEvent;

namespace platform {

// The virtual-key codes the screens' key handlers are written against. Letters and digits are
// their capital ASCII codes ('A' to 'Z', '0' to '9').
namespace vk {
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kShift = 0x10;
inline constexpr int kControl = 0x11;
inline constexpr int kMenu = 0x12;  // Alt
inline constexpr int kPause = 0x13;
inline constexpr int kCapital = 0x14;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPrior = 0x21;  // Page Up
inline constexpr int kNext = 0x22;   // Page Down
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kNumpad0 = 0x60;  // to kNumpad0 + 9
inline constexpr int kMultiply = 0x6A;
inline constexpr int kAdd = 0x6B;
inline constexpr int kSubtract = 0x6D;
inline constexpr int kDecimal = 0x6E;
inline constexpr int kDivide = 0x6F;
inline constexpr int kF1 = 0x70;  // to kF1 + 23 (F24)
inline constexpr int kNumLock = 0x90;
inline constexpr int kScroll = 0x91;
inline constexpr int kOemSemicolon = 0xBA;
inline constexpr int kOemPlus = 0xBB;
inline constexpr int kOemComma = 0xBC;
inline constexpr int kOemMinus = 0xBD;
inline constexpr int kOemPeriod = 0xBE;
inline constexpr int kOemSlash = 0xBF;
inline constexpr int kOemBackquote = 0xC0;
inline constexpr int kOemOpenBracket = 0xDB;
inline constexpr int kOemBackslash = 0xDC;
inline constexpr int kOemCloseBracket = 0xDD;
inline constexpr int kOemQuote = 0xDE;
}  // namespace vk

// The virtual-key code of a Qt key, 0 for a key the programs do not know. Keys of the numeric
// keypad are told apart by Qt::KeypadModifier. A Qt key value is never passed through as a
// code: Qt's '.' (0x2E) is the code of Delete.
int virtualKeyFor(int qtKey, Qt::KeyboardModifiers modifiers);

struct KeyMessage {
    int virtualKey;
    bool down;       // key down, else key up
    bool autoRepeat;
};

// What a key event means to a screen: nothing for an auto-repeated release (the key is still
// held) or for an unknown key.
std::optional<KeyMessage> keyMessageFor(const QKeyEvent& event);

}  // namespace platform
