// Find and Print on the book screen: two buttons put where the calendar and
// the day list leave the canvas empty, so that every zone and pixel of those
// painters stays as it was. Landscape: Find in the calendar's bottom strip,
// right of the last week rows' first two columns and left of the next-month
// arrow; Print beside Copy in the day list's caption row when the caption
// leaves room, otherwise left of Find. Portrait: both in the caption row,
// Find beside Copy, Print left of it, each where the caption leaves room.
// They are offered while the day list is shown.
#pragma once

// Texts (and the command ids of the buttons that carry them).
enum {
    kTextFind = 240,         // "Find": the button and the Find screen's field
    kTextPrint = 241,        // "Print"
    kTextNothingFound = 242,
    kTextPage = 243,         // "Page", before the page numbers of a printed sheet
    kTextContinued = 244,    // after a service heading repeated on a new page
    kTextPrintFailed = 245,
    kTextFindHint = 246,     // shown on the Find screen before anything is typed
};

enum { kCmdFind = kTextFind, kCmdPrint = kTextPrint };

// Draws the buttons and records them in ui.toolZones (emptied first). The
// calendar box is (5, 5, calendarRight, calendarBottom) and the day list box
// (left, top, right, bottom), as the paint composer gave them.
void DrawBookTools(int landscape, int calendarRight, int calendarBottom, int left, int top,
                   int right, int bottom);
