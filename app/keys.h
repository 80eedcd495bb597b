// The keyboard: every action of the pointer reached by keys. The keys move a
// focus over what the last paint drew and recorded in its hit zones (the
// calendar's selected day, the list rows, the fields, the buttons and the
// calendar's hot spots), and act through the same click actions as a click
// on that item (app/clicks.h). The window only reports keys, as the codes of
// platform/framework.h.
//
// Focus order, each screen the items its painters drew: the calendar (the
// selected day), the list rows or the open editor's fields, the buttons,
// Find and Print, then the calendar's hot spots; on the Find screen its field,
// its results and Back. Tab and Shift+Tab move along it, wrapping round.
#pragma once

#include "ui/ui_state.h"

// What the focus is on; ui.focusKind holds one of these.
enum class FocusKind {
    None = 0,       // not yet settled: the next paint takes the first item
    Calendar = 1,   // the selected day (payload unused)
    Row = 2,        // a list row: payload its record id (minus a service id for a heading)
    Field = 3,      // payload the field's command id
    Button = 4,     // payload the button's command id
    Navigation = 5, // payload the hot spot's command id
    Tool = 6,       // Find or Print on the book screen: payload its command id
};

// One key pressed (kKey... of platform/framework.h, with kKeyShift and
// kKeyControl). Acts on the focused item of the last paint and shows the
// focus cursor from then on. 1 when the key did something or moved the
// focus; Enter and Escape never close anything but an open edit box. The
// caller repaints.
int HandleKey(int key, int modifiers);

// The paint's part, after every painter has run: settles ui.focus* on an item
// this paint recorded and, once a key was used, draws the focus cursor
// around it. Also what the accessible description reads as focused.
void SettleFocus(void);
void DrawFocusCursor(void);

// Whether the last paint drew the open editor's fields, and list rows that
// react: a hit table that no painter of the current state fills keeps the
// zones of an earlier paint, which are not on the screen.
int FieldsArePainted(void);
int RowsArePainted(void);

// 1 for the fields that take typed text (name, phone, comment, Find's
// field); the others are stepped by "+" and "-".
int IsTextFieldId(int id);

// The zone of the focused item of the last paint, or null when none.
const HitZone* FindFocusedZone(void);
