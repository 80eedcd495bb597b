// The window's keys as the program's own codes: the few keys it acts on, the
// rest left to the toolkit.
#include "platform/framework.h"
#include "platform/qt_keys.h"

#include <Qt>

const char kCanvasObjectName[] = "tabloraCanvas";

int PlatformKeyFromQt(int qtKey, unsigned qtModifiers, int* modifiers)
{
    *modifiers = 0;
    if (qtModifiers & Qt::ShiftModifier)
        *modifiers |= kKeyShift;
    if (qtModifiers & Qt::ControlModifier)
        *modifiers |= kKeyControl;
    switch (qtKey) {
    case Qt::Key_Left: return kKeyLeft;
    case Qt::Key_Right: return kKeyRight;
    case Qt::Key_Up: return kKeyUp;
    case Qt::Key_Down: return kKeyDown;
    case Qt::Key_PageUp: return kKeyPageUp;
    case Qt::Key_PageDown: return kKeyPageDown;
    case Qt::Key_Home: return kKeyHome;
    case Qt::Key_End: return kKeyEnd;
    case Qt::Key_Tab: return kKeyTab;
    // Shift+Tab arrives as its own key on most systems.
    case Qt::Key_Backtab: return kKeyBacktab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return kKeyEnter;
    case Qt::Key_Escape: return kKeyEscape;
    case Qt::Key_Space: return kKeySpace;
    case Qt::Key_Plus: return kKeyPlus;
    case Qt::Key_Minus: return kKeyMinus;
    case Qt::Key_C: return kKeyC;
    case Qt::Key_F: return kKeyF;
    case Qt::Key_P: return kKeyP;
    case Qt::Key_A: return kKeyA;
    case Qt::Key_B: return kKeyB;
    case Qt::Key_N: return kKeyN;
    case Qt::Key_X: return kKeyX;
    default: return kKeyNone;
    }
}
