/*
 * Sets up the benchmarks' busy day and times clicks through the real window. LoadCaches and
 * FreeAllCaches bracket the three caches. ShowBusyDay points the shared ui at the book screen's
 * day list and repaints it, and that paint fills the hit tables FindZone searches. TimeAddClicks
 * and TimeDeleteClicks repeat show, find and click, timing only the Add or Delete click, so a
 * repaint must come before each FindZone.
 */
#include "bench/window/busy_day.h"

#include "bench/window/real_window.h"

#include "platform/platform.h"
#include "store/store.h"

#include <stdio.h>

void FreeAllCaches(void)
{
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
}

void LoadCaches(Runs* runs)
{
    Stopwatch watch = StartStopwatch();
    LoadServiceCache();
    LoadTableCategoryCache();
    FirstReservationOn(1, kBusyDay, kBusyMonth, kBusyYear);
    if (runs)
        StopStopwatch(watch, runs);
}

int ReservationsOnBusyDay(void)
{
    int count = 0;
    // Needs ServiceCache loaded; it walks each cached service's reservations on the busy day until
    // the next id is negative, so an empty cache gives 0.
    for (int s = 0; s < ServiceCache.count; s++)
        for (int id = FirstReservationOn(ServiceCache.ids[s], kBusyDay, kBusyMonth, kBusyYear); id >= 0;
             id = NextReservationOn(id, ServiceCache.ids[s], kBusyDay, kBusyMonth, kBusyYear))
            count++;
    return count;
}

void ShowBusyDayState(void)
{
    ui.screen = Screen::Book;
    ui.panel = Panel::DayList;
    ui.scrollOffset = 0;
    ui.selDay = kBusyDay;
    ui.selMonth = kBusyMonth;
    ui.selYear = kBusyYear;
}

int ShowBusyDay(void)
{
    ShowBusyDayState();
    return BenchRepaintWindow();
}

int FindZone(const HitTable* table, int (*wanted)(int payload), int* x, int* y)
{
    for (int i = 0; i < table->count; i++) {
        const HitZone* zone = &table->zones[i];
        if (wanted(zone->payload)) {
            *x = (zone->left + zone->right) / 2;
            *y = (zone->top + zone->bottom) / 2;
            return 1;
        }
    }
    return 0;
}

// Heading rows carry negative payloads and reservation rows positive ones, so payload 0 matches
// neither.
int IsHeadingRow(int payload) { return payload < 0; }
int IsReservationRow(int payload) { return payload > 0; }
int IsAdd(int payload) { return payload == kCmdAdd; }
int IsModify(int payload) { return payload == kCmdModify; }
int IsDelete(int payload) { return payload == kCmdDelete; }

int TimeClick(int x, int y, Runs* runs)
{
    Stopwatch watch = StartStopwatch();
    int painted = BenchClickWindow(x, y);
    StopStopwatch(watch, runs);
    return painted;
}

void TimeAddClicks(int runs, Runs* add)
{
    int x, y;
    for (int i = 0; i < runs; i++) {
        // A heading row opens the new-reservation panel of its service.
        ShowBusyDay();
        // A nonzero result means the click did not paint, so the loop stops.
        if (!FindZone(&ui.rowZones, IsHeadingRow, &x, &y) || BenchClickWindow(x, y) != 0)
            break;
        snprintf(ui.nameText, sizeof ui.nameText, "bench %d", i);
        ui.people = 1 + i % 6;
        // Paints the opened panel so buttonZones holds its Add button before the search.
        BenchRepaintWindow();
        // On a full service the Add asks first: the party is added all the same.
        PlatformQueueAnswer(1);
        int failed = !FindZone(&ui.buttonZones, IsAdd, &x, &y) || TimeClick(x, y, add) != 0;
        // Runs before the failure check, so the failing pass resets too.
        PlatformResetBoxes();
        if (failed)
            break;
    }
}

void TimeDeleteClicks(int count, Runs* remove)
{
    int x, y;
    for (int i = 0; i < count; i++) {
        ShowBusyDay();
        if (!FindZone(&ui.rowZones, IsReservationRow, &x, &y) || BenchClickWindow(x, y) != 0)
            break;
        // Paints the selected reservation's panel so its Delete button is in buttonZones.
        BenchRepaintWindow();
        if (!FindZone(&ui.buttonZones, IsDelete, &x, &y))
            break;
        PlatformQueueAnswer(1);
        if (TimeClick(x, y, remove) != 0)
            break;
    }
}
