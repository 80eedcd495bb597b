// The busy day of the benchmarks' book (80 reservations) as the paint and
// click figures use it: the caches loaded and counted, the day list shown,
// the zone to click found, a click through the real window timed.
#pragma once

#include "bench/bench_support.h"

#include "ui/ui_state.h"

// The day the benchmarks' book gives 80 reservations, and the month shown.
enum { kBusyDay = 14, kBusyMonth = 3, kBusyYear = 2024 };

void FreeAllCaches(void);
// Loads the three caches, timed into runs when given.
void LoadCaches(Runs* runs);
int ReservationsOnBusyDay(void);
// The book screen with the busy day's list, scrolled to its top; ShowBusyDay
// also paints it through the window (BenchRepaintWindow's result).
void ShowBusyDayState(void);
int ShowBusyDay(void);

// The middle of the first zone of a table whose payload passes the test: 1,
// or 0 when no zone does.
int FindZone(const HitTable* table, int (*wanted)(int payload), int* x, int* y);
int IsHeadingRow(int payload);
int IsReservationRow(int payload);
int IsAdd(int payload);
int IsModify(int payload);
int IsDelete(int payload);

// Clicks at (x, y) through the window's pointer events: the time to the end
// of the paint that follows, the copy to the window included.
int TimeClick(int x, int y, Runs* runs);

// Adds `runs` reservations to the busy day through the window (a heading row
// opens the panel, Add is the timed click); deletes `count` of its
// reservations the same way (Delete timed, the question answered yes). Each
// stops at the first click that fails.
void TimeAddClicks(int runs, Runs* add);
void TimeDeleteClicks(int count, Runs* remove);
