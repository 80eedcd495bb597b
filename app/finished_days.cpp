// Finished days keep their tables. The reservations are walked in id order
// from where the last call stopped; each day and service found with a party
// that sat without kept tables is seated once more (as the day list seats
// it) and every such party of it gets its tables written. Parties that found
// no table, no-shows and cancelled ones keep none. A book that refuses the
// write (read-only, held by another program for long) is left alone for the
// rest of the run: nothing here is urgent.
#include "app/finished_days.h"

#include "app/clicks.h"

#include "platform/platform.h"
#include "screens/service_day.h"
#include "seating/occupancy.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <stdio.h>

static int nextId;      // the walk goes on from this reservation id
static int givenUp;     // the book refused a write: not tried again this run

void ForgetFinishedDays(void)
{
    nextId = 0;
    givenUp = 0;
}

// Whether the cached reservation at position p is a party of a finished
// day that sat and has no tables kept.
static int NeedsKeeping(int p, int today)
{
    const ReservationEvening* e = &ReservationCache.evenings[p];
    if (e->keptCount > 0 || ReservationCache.covers[p] < 1 ||
        e->status == kStatusNoShow || e->status == kStatusCancelled)
        return 0;
    unsigned y = 0, m = 0, d = 0;
    if (sscanf(ReservationCache.dateTexts[p], "%4u-%2u-%2u", &y, &m, &d) != 3)
        return 0;
    return (int)(y * 10000 + m * 100 + d) < today;
}

// Writes the kept tables of one service's day; the parties written.
static int KeepDay(int serviceId, unsigned d, unsigned m, unsigned y)
{
    ServiceDay sd;
    if (LoadServiceDay(serviceId, d, m, y, &sd) < 0)
        return 0;
    int written = 0;
    for (int i = 0; i < sd.count; i++) {
        const ListedParty* p = &sd.parties[i];
        const ReservationEvening* e = CachedEvening(p->id);
        const char* tables = PartyTables(&sd, p);
        if (e == nullptr || e->keptCount > 0 || p->unseated || tables[0] == 0 ||
            p->status == kStatusNoShow || p->status == kStatusCancelled)
            continue;
        SetReservationTables(p->id, tables);
        written++;
    }
    ReleaseServiceDay(&sd);
    return written;
}

int KeepFinishedDays(void)
{
    if (givenUp || !Store.eveningColumns || StoreWriteOpen())
        return 0;
    unsigned td = 0, tm = 0, ty = 0;
    PlatformToday(&td, &tm, &ty);
    int today = (int)(ty * 10000 + tm * 100 + td);
    // Asking for any day loads the reservation cache.
    if (FirstReservationOn(-1, 0, 0, 0) == -3)
        return 0;

    // The days to keep, found before the write starts: the write drops
    // nothing of the cache, which the days' seatings read.
    enum { kDaysPerCall = 16 };
    struct Day { int serviceId; unsigned d, m, y; } days[kDaysPerCall];
    int dayCount = 0;
    int lo = 0, hi = ReservationCache.count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (ReservationCache.ids[mid] < nextId)
            lo = mid + 1;
        else
            hi = mid;
    }
    for (int p = lo; p < ReservationCache.count && dayCount < kDaysPerCall; p++) {
        nextId = ReservationCache.ids[p] + 1;
        if (!NeedsKeeping(p, today))
            continue;
        Day day;
        day.serviceId = ReservationCache.serviceIds[p];
        if (sscanf(ReservationCache.dateTexts[p], "%4u-%2u-%2u", &day.y, &day.m, &day.d) != 3)
            continue;
        int known = 0;
        for (int k = 0; k < dayCount && !known; k++)
            known = days[k].serviceId == day.serviceId && days[k].d == day.d && days[k].m == day.m &&
                    days[k].y == day.y;
        if (known)
            continue;
        days[dayCount++] = day;
    }
    if (dayCount == 0)
        return 0;

    if (BeginStoreWrite() != 0) {
        givenUp = 1;
        return 0;
    }
    int written = 0;
    for (int k = 0; k < dayCount; k++)
        written += KeepDay(days[k].serviceId, days[k].d, days[k].m, days[k].y);
    // A party of a finished day may be open in the edit panel: its kept
    // tables are this desk's own write, read back before the commit.
    StoredFields after;
    int open = ui.reservationAsRead.id;
    int own = written > 0 && PanelHoldsStored(open) && ReadStoredReservation(open, &after) == 1;
    if (CommitStoreWrite() != 0) {
        givenUp = 1;
        return 0;
    }
    if (own)
        TakeOwnEveningWrite(&after);
    FreeReservationCache();
    // Days whose parties all found no table still count as work done: the
    // walk has more to look at.
    return written > 0 ? written : 1;
}
