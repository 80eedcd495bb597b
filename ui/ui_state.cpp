// The global UI record and the hit-table helpers.
#include "ui/ui_state.h"

#include "seating/occupancy.h"

#include <string.h>

// Holds the one UI record and keeps it in its start state: ResetUiState zeroes it, then sets the
// Book screen, the day list, -1 edit ids and each hit table's capacity. A static object runs that
// reset before main. Painters fill the tables through AddHitZone and AddDayCell, and clicks test
// them with IsInsideZone.
UiState ui;

static void ResetHitTable(HitTable* table, int capacity)
{
    table->count = 0;
    table->capacity = capacity;
}

void RebuildOccupancy(void)
{
    FreeOccupancy();
    ui.occupancy = BuildOccupancyGrid(ui.viewMonth, ui.viewYear);
}

void FreeOccupancy(void)
{
    ReleaseOccupancyGrid(ui.occupancy);
    ui.occupancy = nullptr;
}

void ResetUiState(void)
{
    // The zero fill leaves every capacity 0, so the table resets below must follow it or every
    // zone would be dropped.
    memset(&ui, 0, sizeof ui);
    ui.screen = Screen::Book;
    ui.panel = Panel::DayList;
    ui.editServiceId = -1;
    ui.editTableId = -1;
    ResetHitTable(&ui.navZones, kNavZonesCapacity);
    ResetHitTable(&ui.dayCells, kDayCellsCapacity);
    ResetHitTable(&ui.buttonZones, kButtonZonesCapacity);
    ResetHitTable(&ui.fieldZones, kFieldZonesCapacity);
    ResetHitTable(&ui.rowZones, kRowZonesCapacity);
    ResetHitTable(&ui.toolZones, kToolZonesCapacity);
}

// The record must hold its start values before main() runs, since the
// framework may create the window (and paint) from static initialisation.
static struct UiStateInit { UiStateInit() { ResetUiState(); } } uiStateInit;

void AddHitZone(HitTable* table, int left, int top, int right, int bottom, int payload)
{
    // The second test keeps writes inside the zones array even when a capacity exceeds its size.
    if (table->count >= table->capacity || table->count >= kDayCellsCapacity)
        return;
    HitZone* z = &table->zones[table->count++];
    z->left = left;
    z->top = top;
    z->right = right;
    z->bottom = bottom;
    z->payload = payload;
    z->date = DayDate{0, 0, 0};
}

void AddDayCell(HitTable* table, int left, int top, int right, int bottom, DayDate date)
{
    int before = table->count;
    AddHitZone(table, left, top, right, bottom, 0);
    // A full table leaves count unchanged, so the date is written only when a zone was really
    // appended.
    if (table->count > before)
        table->zones[before].date = date;
}

int IsInsideZone(const HitZone* zone, int x, int y)
{
    // Edges are inclusive: a zone from 10 to 20 contains x = 20.
    return zone->left <= x && x <= zone->right && zone->top <= y && y <= zone->bottom;
}
