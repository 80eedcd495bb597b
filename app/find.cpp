// The Find actions. The screen lives over the book screen while ui.findShown
// is set: the index of every live reservation is built when it opens and
// released when it closes, and each change of the typed text searches it
// again. Nothing is written to the store here.
#include "app/find.h"

#include "app/clicks.h"
#include "platform/platform.h"
#include "screens/book_tools.h"
#include "screens/day_print.h"
#include "screens/find_screen.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/find.h"
#include "ui/ui_state.h"

enum { kFindTextLimit = 255 };

int FindScreenShown(void)
{
    return ui.screen == Screen::Book && ui.findShown;
}

int TodayKey(void)
{
    unsigned day = 0, month = 0, year = 0;
    PlatformToday(&day, &month, &year);
    return MakeDateKey(day, month, year);
}

// Opens the edit box over the field, where the last paint (or the next one,
// for the same canvas) puts it, and follows its typing.
static void OpenFindEditor(void)
{
    FindLayout lay = ComputeFindLayout((int)ui.canvasWidth - 5, (int)ui.canvasHeight - 5);
    OpenInlineEditor(ui.findText, kFindTextLimit, lay.fieldLeft, lay.fieldTop, lay.fieldRight,
                     lay.fieldBottom);
    if (ui.inlineEditor.editWindow)
        PlatformWatchEditBox(ui.inlineEditor.editWindow, OnFindTextChanged);
}

void OpenFindScreen(void)
{
    CloseInlineEditor();
    ui.findShown = 1;
    ui.findText[0] = 0;
    ui.findScroll = 0;
    PlatformBeginWaitCursor();
    BuildFindIndex();
    FindReservations(ui.findText, TodayKey());
    PlatformEndWaitCursor();
    OpenFindEditor();
}

void CloseFindScreen(void)
{
    CloseInlineEditor();
    ui.findShown = 0;
    ui.findScroll = 0;
    FreeFindIndex();
}

void OnFindTextChanged(void)
{
    InlineEditor* ed = &ui.inlineEditor;
    if (!FindScreenShown() || !ed->editWindow || ed->editTarget != ui.findText)
        return;
    PlatformEditBoxText(ed->editWindow, ui.findText, sizeof ui.findText);
    FindReservations(ui.findText, TodayKey());
    ui.findScroll = 0;
    PlatformRequestRepaint();
}

void ShowFoundReservation(int reservationId)
{
    const FindEntry* found = nullptr;
    for (int k = 0; k < FindIndex.resultCount; k++) {
        const FindEntry* e = &FindIndex.entries[FindIndex.results[k]];
        if (e->id == reservationId) {
            found = e;
            break;
        }
    }
    if (!found)
        return;
    unsigned year = (unsigned)found->dateKey / 10000u;
    unsigned month = ((unsigned)found->dateKey / 100u) % 100u;
    unsigned day = (unsigned)found->dateKey % 100u;
    CloseFindScreen();
    if (month < 1 || month > 12 || day < 1)
        return;
    ui.selDay = day;
    ui.selMonth = month;
    ui.selYear = year;
    ui.scrollOffset = 0;
    ui.viewMonth = month;
    ui.viewYear = year;
    RebuildOccupancy();
    OpenReservation(reservationId);
}

// The first zone of the table that holds the point, or null.
static const HitZone* ZoneAt(const HitTable* table, int x, int y)
{
    for (int i = 0; i < table->count && i < table->capacity; i++) {
        if (IsInsideZone(&table->zones[i], x, y))
            return &table->zones[i];
    }
    return nullptr;
}

void HandleFindClick(int x, int y)
{
    const HitZone* zone = ZoneAt(&ui.buttonZones, x, y);
    if (zone) {
        if (zone->payload == kCmdCancel)
            CloseFindScreen();
        return;
    }
    zone = ZoneAt(&ui.rowZones, x, y);
    if (zone) {
        ShowFoundReservation(zone->payload);
        return;
    }
    zone = ZoneAt(&ui.fieldZones, x, y);
    if (zone && zone->payload == kCmdFind)
        OpenFindEditor();
}

void DoBookTool(int id)
{
    switch (id) {
    case kCmdFind:
        OpenFindScreen();
        break;
    case kCmdPrint:
        PrintShownDay();
        break;
    default:
        break;
    }
}

void ReadyGuestIndex(void)
{
    // A failed read leaves the index unloaded, and the card is not shown.
    BuildGuestIndex();
}
