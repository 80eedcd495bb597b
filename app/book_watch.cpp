// Watching the book for other desks' commits: the main window's timer calls
// WatchBook, which asks the store whether the book changed elsewhere and, only
// then, brings everything that was read from it up to date.
//
// What a refresh leaves alone, and why: the in-place edit box is a widget of
// its own over the canvas, and no step here closes or moves it (no
// CloseInlineEditor, no AdjustToCanvasSize); the panels paint the fields of
// `ui`, which hold what the user typed or opened, and those are never read
// again from the store (but the service name of the Serv row, which nobody
// types), so a reservation that another desk changed or deleted keeps showing
// as it was opened (Modify then says what became of it). The paint that
// follows reads the dropped caches again from the store.
#include "app/book_watch.h"

#include "app/find.h"
#include "platform/platform.h"
#include "seating/occupancy.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <string.h>

static int gLooking;        // 1 while a look runs: none starts inside another
static int gRefreshPending; // a change was seen and not yet taken in

void StartBookWatch(void)
{
    gRefreshPending = 0;
    // The first question after opening only takes the book's state.
    BookChangedElsewhere();
}

// The service name shown in a reservation panel follows a rename made
// elsewhere; a service deleted meanwhile keeps the name it had.
static void RereadPanelServiceName(void)
{
    if (ui.panel != Panel::NewReservation && ui.panel != Panel::EditReservation)
        return;
    char name[kTextCapacity];
    memcpy(name, ui.serviceNameText, sizeof name);
    if (GetServiceName(name, ui.reservationServiceId) == 0)
        memcpy(ui.serviceNameText, name, sizeof name);
}

// Everything read from the book before the other desk's commit, read again.
// 0, or -1 when the book cannot be read now (the caches are kept as they were).
static int TakeInChanges(void)
{
    if (RefreshFromElsewhere() != 0)
        return -1;
    RebuildOccupancy();
    // Find's index was read when its screen opened; the search runs again
    // over the new one with the text as typed so far.
    if (FindScreenShown() && FindIndex.loaded) {
        BuildFindIndex();
        FindReservations(ui.findText, TodayKey());
    }
    // The editor's guest card counts the other desk's changes too.
    if (GuestIndex.loaded && ui.panel != Panel::DayList)
        BuildGuestIndex();
    RereadPanelServiceName();
    return 0;
}

int WatchBook(void)
{
    if (gLooking || StoreWriteOpen() || ui.pointerHeld)
        return 0;
    gLooking = 1;
    int result = 0;
    // Asked at every look, even with a change still to take in: on a server
    // the question is also what notices a lost connection and makes it
    // again, and a refresh that failed for want of it never succeeds alone.
    int changed = BookChangedElsewhere();
    if (changed < 0)
        result = -1;
    if (changed == 1)
        gRefreshPending = 1;
    if (gRefreshPending) {
        if (TakeInChanges() == 0) {
            gRefreshPending = 0;
            PlatformRequestRepaint();
            result = 1;
        } else {
            result = -1;
        }
    }
    // A desk that lost its server says so until it has found it again.
    int away = StoreServerAway();
    if (away != ui.serverAway) {
        ui.serverAway = away;
        PlatformRequestRepaint();
    }
    // A paint that could not read all it shows (another program's lock) is
    // made again until it could.
    if (TakeReadsPutOff() > 0)
        PlatformRequestRepaint();
    gLooking = 0;
    return result;
}
