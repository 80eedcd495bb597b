// The month calendar: one month (portrait window) or two stacked months
// (landscape window) laid out on a Monday-first grid. Each day carries one bar
// per booked service, read from the occupancy grid, so painting never seats
// anything. Records the day cells and the three navigation hot spots.
#include "screens/calendar_view.h"

#include "screens/widgets.h"
#include "seating/calendar.h"
#include "seating/occupancy.h"
#include "ui/date_names.h"
#include "ui/ui_state.h"

#include <stdio.h>

enum : unsigned {
    kYearColour = 0xF8F0EB,       // very pale blue-grey, behind the grid
    kMonthNameColour = 0xECE1F7,  // very pale pink, behind the grid
    kTodayColour = 0xFF0000,      // blue
    kSelectedColour = 0xFFFF00,   // cyan outline
    kBarGreen = 0x00FF00,
    kBarOrange = 0x0080FF,        // first month
    kBarYellow = 0x00FFFF,        // second month
    kBarRed = 0x0000FF,
    kBarBlack = 0x000000,
};

enum { kSecondMonthSlot = 31 }; // grid slot of day 1 of the second month

// The geometry shared by both months, from the calendar's right and bottom.
struct CalendarLayout {
    int right;
    int spanH;    // height of two stacked months (doubled when one is shown)
    int colW;     // weekday column width
    int numW;     // day-number box width
    int nameW;    // weekday-name box width
    int numH;     // day-number text height
    int cellH;    // day cell height
    int rowStep;  // distance between week rows
};

static int ColumnLeft(const CalendarLayout* lay, int weekday)
{
    return (weekday * (lay->right - 5)) / 7 + 20;
}

// Colour of a bar by the free percentage; the second month trades orange for
// yellow so that the two months tell apart at a glance.
static unsigned BarColour(int freePercent, int secondMonth)
{
    if (freePercent > 50)
        return kBarGreen;
    if (freePercent >= 21)
        return secondMonth ? kBarYellow : kBarOrange;
    if (freePercent >= 11)
        return kBarRed;
    return kBarBlack;
}

// One bar per service booked on the day of grid slot `slot`, side by side to
// the right of the day number, standing on the cell's bottom edge.
static void DrawOccupancyBars(const CalendarLayout* lay, int slot, int cellRight, int cellBottom,
                              int secondMonth)
{
    const OccupancyGrid* grid = ui.occupancy;
    if (grid == nullptr || grid->entries == nullptr || grid->serviceCount == 0)
        return;
    unsigned services = grid->serviceCount;
    const OccupancyEntry* day = grid->entries + (unsigned)slot * services;

    int booked = 0;
    for (unsigned s = 0; s < services; s++)
        if (day[s].reservationCount > 0)
            booked++;
    if (booked == 0)
        return;

    int slotW = (lay->colW / 2) / booked;
    int barW = (2 * slotW) / 3;
    int j = 0;
    for (unsigned s = 0; s < services; s++) {
        if (day[s].reservationCount <= 0)
            continue;
        int h = (lay->cellH * (100 - day[s].freePercent)) / 100;
        if (h < 2)
            h = 2;
        int x = cellRight + j * slotW;
        FillBox(x, cellBottom - h, x + barW, cellBottom, BarColour(day[s].freePercent, secondMonth));
        j++;
    }
}

// Draws one month. `second` selects the lower half's rectangles, the grid's
// second-month slots and the second month's colours.
static void DrawMonth(const CalendarLayout* lay, unsigned month, unsigned year, int second)
{
    int H = lay->spanH;
    int right = lay->right;
    char text[kTextCapacity];

    snprintf(text, sizeof text, "%u", year);
    if (!second)
        DrawFittedText(text, 10, 10, right - 15, H / 2 - 10, kYearColour, TextAlign::Left);
    else
        DrawFittedText(text, 10, H / 2 + 10, right - 15, H - 10, kYearColour, TextAlign::Left);

    MonthName(month, text);
    if (!second)
        DrawFittedText(text, 10, 10, right - 10, H / 5 + 10, kMonthNameColour, TextAlign::Left);
    else
        DrawFittedText(text, 10, H / 2 - 10, right - 15, H / 2 - 10 + H / 5, kMonthNameColour,
                       TextAlign::Left);

    int nameTop = second ? H / 2 - 10 + H / 10 : H / 10 + 10;
    for (int i = 0; i < 7; i++) {
        WeekdayAbbrev((unsigned)i, text);
        int x = ColumnLeft(lay, i);
        DrawFittedText(text, x, nameTop, x + lay->nameW, nameTop + H / 20, kNavy, TextAlign::Left);
    }

    int w = DayOfWeek(month, year);
    int rowTop = second ? H / 6 + H / 2 - 10 : H / 6 + 10;
    int days = DaysInMonth(month, year);
    int firstSlot = second ? kSecondMonthSlot : 0;
    for (int n = 1; n <= days; n++) {
        int x = ColumnLeft(lay, w);
        int cellRight = x + lay->numW;
        int cellBottom = rowTop + lay->cellH;
        int isToday = !second && (unsigned)n == ui.todayDay && month == ui.todayMonth
                      && year == ui.todayYear;

        snprintf(text, sizeof text, "%2u", (unsigned)n);
        unsigned colour = isToday ? (unsigned)kTodayColour : (unsigned)kBlack;
        DrawFittedText(text, x, rowTop, cellRight, rowTop + lay->numH, colour, TextAlign::Left);
        AddDayCell(&ui.dayCells, x, rowTop, cellRight, cellBottom, DayDate{(unsigned)n, month, year});
        DrawOccupancyBars(lay, firstSlot + n - 1, cellRight, cellBottom, second);
        if ((unsigned)n == ui.selDay && month == ui.selMonth && year == ui.selYear)
            DrawFrame(x, rowTop, cellRight, cellBottom, 3, kSelectedColour);

        w++;
        if (w == 7) {
            w = 0;
            rowTop += lay->rowStep;
        }
    }
}

void DrawCalendar(int right, int bottom, int mode)
{
    ui.dayCells.count = 0;
    DrawFrame(5, 5, right, bottom, 2, kBlack);

    CalendarLayout lay;
    lay.right = right;
    lay.spanH = (18 * (bottom - 5)) / 20;
    if (mode == 1)
        lay.spanH *= 2;
    lay.colW = (right - 5) / 7;
    lay.numW = (2 * lay.colW) / 5;
    lay.nameW = (2 * lay.colW) / 3;
    lay.numH = lay.spanH / 20;
    lay.cellH = lay.spanH / 19;
    lay.rowStep = lay.spanH / 15;

    unsigned month = ui.viewMonth;
    unsigned year = ui.viewYear;
    DrawMonth(&lay, month, year, 0);
    if (mode == 2) {
        if (month == 12) {
            month = 1;
            year++;
        } else {
            month++;
        }
        DrawMonth(&lay, month, year, 1);
    }

    DrawBitmap(kBmpPreviousMonth, right - 50, 10);
    AddHitZone(&ui.navZones, right - 50, 10, right - 6, 54, kCmdPreviousMonth);
    DrawBitmap(kBmpNextMonth, right - 50, bottom - 50);
    AddHitZone(&ui.navZones, right - 50, bottom - 50, right - 6, bottom - 6, kCmdNextMonth);
    DrawBitmap(kBmpSettings, 10, bottom - 32);
    AddHitZone(&ui.navZones, 10, bottom - 32, 51, bottom - 5, kCmdSettings);
}
