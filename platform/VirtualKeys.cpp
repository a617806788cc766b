/*
 * Turns Qt key events into the virtual-key codes the screens test. virtualKeyFor tries keypadKey
 * first when the event carries Qt::KeypadModifier and falls back to mainKey when that gives 0,
 * which lets the keypad's digits and operators get their own codes while its other keys share the
 * main ones. keyMessageFor drops keys with code 0 and auto-repeated releases, and passes key
 * presses with their repeat flag.
 */
#include "platform/VirtualKeys.h"

#include <QKeyEvent>

namespace platform {

namespace {

int keypadKey(int qtKey)
{
    // Keypad 5 gives kNumpad0 + 5 = 0x65.
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return vk::kNumpad0 + (qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Period:
    // Both give kDecimal, covering layouts whose keypad decimal key types a comma.
    case Qt::Key_Comma: return vk::kDecimal;
    case Qt::Key_Asterisk: return vk::kMultiply;
    case Qt::Key_Plus: return vk::kAdd;
    case Qt::Key_Minus: return vk::kSubtract;
    case Qt::Key_Slash: return vk::kDivide;
    default: return 0;  // the keypad's navigation keys map as the main ones do
    }
}

// Keys whose code is the same wherever they sit on the keyboard.
int mainKey(int qtKey)
{
    // Qt's A to Z run in order, so Qt::Key_Q maps to 'Q' by its offset.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return '0' + (qtKey - Qt::Key_0);
    // F5 gives kF1 + 4 = 0x74.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return vk::kF1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return vk::kBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vk::kTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vk::kReturn;
    case Qt::Key_Shift: return vk::kShift;
    case Qt::Key_Control: return vk::kControl;
    case Qt::Key_Alt: return vk::kMenu;
    case Qt::Key_Pause: return vk::kPause;
    case Qt::Key_CapsLock: return vk::kCapital;
    case Qt::Key_Escape: return vk::kEscape;
    case Qt::Key_Space: return vk::kSpace;
    case Qt::Key_PageUp: return vk::kPrior;
    case Qt::Key_PageDown: return vk::kNext;
    case Qt::Key_End: return vk::kEnd;
    case Qt::Key_Home: return vk::kHome;
    case Qt::Key_Left: return vk::kLeft;
    case Qt::Key_Up: return vk::kUp;
    case Qt::Key_Right: return vk::kRight;
    case Qt::Key_Down: return vk::kDown;
    case Qt::Key_Insert: return vk::kInsert;
    case Qt::Key_Delete: return vk::kDelete;
    case Qt::Key_NumLock: return vk::kNumLock;
    case Qt::Key_ScrollLock: return vk::kScroll;
    // Shifted symbols arrive as their own keys; the code is that of the key under them on a
    // US keyboard, as a key-down message reports it.
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    // Without the keypad modifier '*' is Shift+8; with it, keypadKey has already returned
    // kMultiply.
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return vk::kOemSemicolon;
    case Qt::Key_Equal:
    // '=' and '+' share one key, so both give kOemPlus.
    case Qt::Key_Plus: return vk::kOemPlus;
    case Qt::Key_Comma:
    case Qt::Key_Less: return vk::kOemComma;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return vk::kOemMinus;
    case Qt::Key_Period:
    case Qt::Key_Greater: return vk::kOemPeriod;
    case Qt::Key_Slash:
    case Qt::Key_Question: return vk::kOemSlash;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return vk::kOemBackquote;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return vk::kOemOpenBracket;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return vk::kOemBackslash;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return vk::kOemCloseBracket;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return vk::kOemQuote;
    default: return 0;
    }
}

}  // namespace

int virtualKeyFor(int qtKey, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::KeypadModifier) {
        if (const int code = keypadKey(qtKey))
            return code;
    }
    return mainKey(qtKey);
}

std::optional<KeyMessage> keyMessageFor(const QKeyEvent& event)
{
    const bool down = event.type() == QEvent::KeyPress;
    // Auto-repeated presses pass with autoRepeat set; only the releases are dropped.
    if (!down && event.isAutoRepeat())
        return std::nullopt;
    const int code = virtualKeyFor(event.key(), event.modifiers());
    if (code == 0)
        return std::nullopt;
    return KeyMessage{code, down, event.isAutoRepeat()};
}

}  // namespace platform
