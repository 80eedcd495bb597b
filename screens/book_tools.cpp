// Find and Print on the book screen, placed by the geometry of the calendar
// and the day list so that they only ever cover white canvas. The places are
// computed from the same expressions those painters use; the caption of the
// day list is measured, since its width depends on the date.
#include "screens/book_tools.h"

#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/calendar.h"
#include "ui/date_names.h"
#include "ui/ui_state.h"

#include <string.h>

enum {
    kBigButtonWidth = 138,   // bitmap 139
    kSmallButtonWidth = 53,  // bitmap 140, as Copy
    kButtonHeight = 42,
    kGap = 8,                // between a new button and its neighbours
    kZoneSpan = 50,          // the zone reaches 50 pixels down, as Copy's does
};

// A button drawn with its bitmap at (x, y) and its zone.
static void AddTool(int textId, int bitmapId, int x, int y, int zoneLeft, int zoneTop, int zoneRight,
                    int zoneBottom)
{
    DrawLabeledButton(textId, bitmapId, x, y);
    AddHitZone(&ui.toolZones, zoneLeft, zoneTop, zoneRight, zoneBottom, textId);
}

// The calendar's bottom strip (landscape only): below the second month's fifth
// week row, right of its second column (a sixth row only ever holds the first
// two weekdays) and left of the next-month arrow. Gives the free box's left
// edge and top, as DrawCalendar lays out the second month.
static void CalendarStrip(int right, int bottom, int* stripLeft, int* stripTop)
{
    int spanH = (18 * (bottom - 5)) / 20;
    int rowStep = spanH / 15;
    int cellH = spanH / 19;
    int firstRowTop = spanH / 6 + spanH / 2 - 10;
    int thirdColumn = (2 * (right - 5)) / 7 + 20;
    *stripLeft = thirdColumn;
    *stripTop = firstRowTop + 4 * rowStep + cellH + 1;
}

// Where the day list's caption ends: its box and font are those DrawDayList
// gives it. -1 when it cannot be measured (no font: nothing may go there).
static int CaptionEnd(int left, int top, int right, int bottom)
{
    int h19 = ((bottom - top) * 19) / 20;
    int w = right - left;
    int U = (unsigned)h19 > (unsigned)w ? h19 / 10 : h19 / 5;
    char caption[kTextCapacity];
    FormatDateCaption(caption, sizeof caption, ui.selDay, ui.selMonth, ui.selYear);
    int boxW = right - 50 - (left + 10);
    int width = PlatformTextWidth(caption, U, FittedFontWidth(boxW, U, (unsigned)strlen(caption)));
    if (width < 0)
        return -1;
    return left + 10 + width;
}

// The caption row's free slots, right to left from Copy: slot 0 beside Copy,
// slot 1 left of it. 1 when slot `slot` is free; *x gets its bitmap's left.
static int CaptionSlot(int slot, int left, int top, int right, int bottom, int captionEnd, int* x)
{
    int h19 = ((bottom - top) * 19) / 20;
    int w = right - left;
    int U = (unsigned)h19 > (unsigned)w ? h19 / 10 : h19 / 5;
    int yS = top + U + 10;
    // Copy's bitmap starts at right - 60.
    int bx = right - 60 - (slot + 1) * (kSmallButtonWidth + kGap);
    *x = bx;
    // The bitmap must stay above the line under the caption, and clear of it.
    if (captionEnd < 0 || yS < top + 5 + kButtonHeight + 2)
        return 0;
    return captionEnd + kGap <= bx && bx >= left + 10;
}

static void AddCaptionTool(int textId, int x, int top, int yS)
{
    // The zone stays inside the frame and stops at the caption's line, so
    // that it never covers a row, and reaches into the gap on its right.
    int zoneBottom = top + kZoneSpan < yS - 1 ? top + kZoneSpan : yS - 1;
    AddTool(textId, kBmpSmallButton, x, top + 5, x, top + 3, x + kSmallButtonWidth + kGap / 2,
            zoneBottom);
}

void DrawBookTools(int landscape, int calendarRight, int calendarBottom, int left, int top,
                   int right, int bottom)
{
    ui.toolZones.count = 0;
    if (ui.screen != Screen::Book || ui.panel != Panel::DayList)
        return;

    int h19 = ((bottom - top) * 19) / 20;
    int w = right - left;
    int U = (unsigned)h19 > (unsigned)w ? h19 / 10 : h19 / 5;
    int yS = top + U + 10;
    int captionEnd = CaptionEnd(left, top, right, bottom);
    int x = 0;

    if (!landscape) {
        if (CaptionSlot(0, left, top, right, bottom, captionEnd, &x))
            AddCaptionTool(kTextFind, x, top, yS);
        if (CaptionSlot(1, left, top, right, bottom, captionEnd, &x))
            AddCaptionTool(kTextPrint, x, top, yS);
        return;
    }

    int stripLeft = 0, stripTop = 0;
    CalendarStrip(calendarRight, calendarBottom, &stripLeft, &stripTop);
    // Level with the next-month arrow, its zone as tall as the arrow's.
    int zoneTop = calendarBottom - 50;
    int y = calendarBottom - 49;
    int findX = calendarRight - 50 - kGap - kBigButtonWidth;
    int stripFree = zoneTop >= stripTop;
    int findShown = stripFree && findX >= stripLeft;
    if (findShown)
        AddTool(kTextFind, kBmpButton, findX, y, findX, zoneTop, findX + kBigButtonWidth, calendarBottom - 6);

    if (CaptionSlot(0, left, top, right, bottom, captionEnd, &x)) {
        AddCaptionTool(kTextPrint, x, top, yS);
        return;
    }
    // No room beside Copy: left of Find, as large as the strip allows.
    int rightEdge = findShown ? findX - kGap : calendarRight - 50 - kGap;
    if (!stripFree)
        return;
    if (rightEdge - kBigButtonWidth >= stripLeft) {
        x = rightEdge - kBigButtonWidth;
        AddTool(kTextPrint, kBmpButton, x, y, x, zoneTop, x + kBigButtonWidth, calendarBottom - 6);
    } else if (rightEdge - kSmallButtonWidth >= stripLeft) {
        x = rightEdge - kSmallButtonWidth;
        AddTool(kTextPrint, kBmpSmallButton, x, y, x, zoneTop, x + kSmallButtonWidth, calendarBottom - 6);
    }
}
