// The window's keys as the program's own codes: the keys it acts on, the
// modifiers it reads, and every other key left to the toolkit.
#include "platform/framework.h"
#include "platform/qt_keys.h"

#include <gtest/gtest.h>

#include <Qt>

namespace {

// One row of the table: the toolkit's key and modifier flags go in, and the program's key code and
// modifier bits are expected back, with kKeyNone marking a key the window leaves to the toolkit.
struct KeyCase {
    int qtKey;
    unsigned qtModifiers;
    int key;
    int modifiers;
};

// Keypad flags on Down, Enter and Minus expect 0 modifiers, so the keypad flag is never reported.
// Shift on Backtab and Plus is reported even though the key already carries it. Control on Delete
// is reported although the key itself gives kKeyNone, so modifiers are read whether or not the key
// is one the program uses.
const KeyCase kKeyCases[] = {
    {Qt::Key_Left, Qt::NoModifier, kKeyLeft, 0},
    {Qt::Key_Right, Qt::NoModifier, kKeyRight, 0},
    {Qt::Key_Up, Qt::NoModifier, kKeyUp, 0},
    {Qt::Key_Down, Qt::KeypadModifier, kKeyDown, 0},
    {Qt::Key_PageUp, Qt::NoModifier, kKeyPageUp, 0},
    {Qt::Key_PageDown, Qt::NoModifier, kKeyPageDown, 0},
    {Qt::Key_Home, Qt::NoModifier, kKeyHome, 0},
    {Qt::Key_End, Qt::NoModifier, kKeyEnd, 0},
    {Qt::Key_Tab, Qt::NoModifier, kKeyTab, 0},
    {Qt::Key_Backtab, Qt::ShiftModifier, kKeyBacktab, kKeyShift},
    {Qt::Key_Return, Qt::NoModifier, kKeyEnter, 0},
    {Qt::Key_Enter, Qt::KeypadModifier, kKeyEnter, 0},
    {Qt::Key_Escape, Qt::NoModifier, kKeyEscape, 0},
    {Qt::Key_Space, Qt::NoModifier, kKeySpace, 0},
    {Qt::Key_Plus, Qt::ShiftModifier, kKeyPlus, kKeyShift},
    {Qt::Key_Minus, Qt::KeypadModifier, kKeyMinus, 0},
    {Qt::Key_C, Qt::ControlModifier, kKeyC, kKeyControl},
    {Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier, kKeyF, kKeyControl | kKeyShift},
    {Qt::Key_P, Qt::ControlModifier, kKeyP, kKeyControl},
    {Qt::Key_A, Qt::NoModifier, kKeyA, 0},
    {Qt::Key_X, Qt::NoModifier, kKeyX, 0},
    {Qt::Key_Q, Qt::NoModifier, kKeyNone, 0},
    {Qt::Key_F1, Qt::NoModifier, kKeyNone, 0},
    {Qt::Key_Delete, Qt::ControlModifier, kKeyNone, kKeyControl},
};

TEST(KeyCodes, EachKeyTheProgramUsesHasItsCodeAndTheRestNone)
{
    for (const KeyCase& c : kKeyCases) {
        SCOPED_TRACE(c.qtKey);
        // Starts at -1 so that a conversion that never writes the modifiers fails the check below,
        // even for the rows that expect 0.
        int modifiers = -1;
        EXPECT_EQ(PlatformKeyFromQt(c.qtKey, c.qtModifiers, &modifiers), c.key);
        EXPECT_EQ(modifiers, c.modifiers);
    }
}

} // namespace
