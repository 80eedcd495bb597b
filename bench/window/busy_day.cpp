#include "bench/window/busy_day.h"

#include "bench/window/real_window.h"

#include "store/store.h"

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
