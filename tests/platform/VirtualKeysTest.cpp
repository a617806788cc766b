/*
 * Checks how Qt key codes and modifiers become virtual-key codes, and how whole key events become
 * optional key messages. One test runs a table of cases through virtualKeyFor, and each case names
 * itself so that a failure says which key went wrong. The other builds press and release events,
 * with and without auto-repeat, and checks which ones produce a message and what fields that
 * message carries.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>

#include "platform/VirtualKeys.h"

using namespace platform;

namespace {

// One row of the table: the Qt key and modifiers given to virtualKeyFor, the code it must return,
// and the name printed when it does not.
struct KeyCase {
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    int expected;
};

// Keypad and main-row keys share Qt key codes and differ only by KeypadModifier, so the modifier
// alone must pick the code. The keypad digits expect 0x60 to 0x69 in step with the digit, F12
// expects kF1 + 11, a shifted digit gives its unshifted character, and an unmapped key gives 0.
const KeyCase kKeyCases[] = {
    {"keypad 0", Qt::Key_0, Qt::KeypadModifier, 0x60},
    {"keypad 9", Qt::Key_9, Qt::KeypadModifier, 0x69},
    {"main 7", Qt::Key_7, Qt::NoModifier, '7'},
    {"keypad decimal point", Qt::Key_Period, Qt::KeypadModifier, vk::kDecimal},
    {"main full stop is not Delete", Qt::Key_Period, Qt::NoModifier, vk::kOemPeriod},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, vk::kDelete},
    {"keypad Delete without NumLock", Qt::Key_Delete, Qt::KeypadModifier, vk::kDelete},
    {"keypad End without NumLock", Qt::Key_End, Qt::KeypadModifier, vk::kEnd},
    {"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, vk::kAdd},
    {"keypad minus", Qt::Key_Minus, Qt::KeypadModifier, vk::kSubtract},
    {"keypad star", Qt::Key_Asterisk, Qt::KeypadModifier, vk::kMultiply},
    {"keypad slash", Qt::Key_Slash, Qt::KeypadModifier, vk::kDivide},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, vk::kReturn},
    {"Return", Qt::Key_Return, Qt::NoModifier, vk::kReturn},
    {"main plus", Qt::Key_Plus, Qt::ShiftModifier, vk::kOemPlus},
    {"left", Qt::Key_Left, Qt::NoModifier, vk::kLeft},
    {"up", Qt::Key_Up, Qt::NoModifier, vk::kUp},
    {"right", Qt::Key_Right, Qt::NoModifier, vk::kRight},
    {"down", Qt::Key_Down, Qt::NoModifier, vk::kDown},
    {"page up", Qt::Key_PageUp, Qt::NoModifier, vk::kPrior},
    {"page down", Qt::Key_PageDown, Qt::NoModifier, vk::kNext},
    {"backspace", Qt::Key_Backspace, Qt::NoModifier, vk::kBack},
    {"escape", Qt::Key_Escape, Qt::NoModifier, vk::kEscape},
    {"space", Qt::Key_Space, Qt::NoModifier, vk::kSpace},
    {"F1", Qt::Key_F1, Qt::NoModifier, vk::kF1},
    {"F12", Qt::Key_F12, Qt::NoModifier, vk::kF1 + 11},
    {"letter with shift", Qt::Key_Q, Qt::ShiftModifier, 'Q'},
    {"shifted digit", Qt::Key_Exclam, Qt::ShiftModifier, '1'},
    {"unknown key", Qt::Key_Adiaeresis, Qt::NoModifier, 0},
};

}  // namespace

TEST(VirtualKeys, QtKeysMapToTheirCodes)
{
    for (const KeyCase& c : kKeyCases)
        EXPECT_EQ(virtualKeyFor(c.qtKey, c.modifiers), c.expected) << c.name;
}

TEST(VirtualKeys, AutoRepeatedReleasesAreDropped)
{
    // The final true marks the event as auto-repeated. A repeated release gives no message, while
    // the repeated press below is kept with autoRepeat set.
    const QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    EXPECT_FALSE(keyMessageFor(repeatRelease).has_value());

    const QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    const auto press = keyMessageFor(repeatPress);
    ASSERT_TRUE(press.has_value());
    EXPECT_EQ(press->virtualKey, vk::kLeft);
    EXPECT_TRUE(press->down);
    EXPECT_TRUE(press->autoRepeat);

    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    const auto up = keyMessageFor(release);
    ASSERT_TRUE(up.has_value());
    EXPECT_FALSE(up->down);

    // A key with no virtual code gives no message at all, rather than a message with code 0.
    const QKeyEvent unknown(QEvent::KeyPress, Qt::Key_Adiaeresis, Qt::NoModifier);
    EXPECT_FALSE(keyMessageFor(unknown).has_value());
}
