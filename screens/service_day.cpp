// The parties of one service on one day, seated and ordered once for every
// listing, so that the day list, the print, the sheet and the screen reader
// always show the same parties in the same order with the same tables.
#include "screens/service_day.h"

#include "screens/day_list.h"
#include "store/store.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// By time, the parties without a time after those with one; equal times keep
// the booking order.
static int CompareListedParties(const void* a, const void* b)
{
    const ListedParty* p = (const ListedParty*)a;
    const ListedParty* q = (const ListedParty*)b;
    int pm = p->minutes < 0 ? 24 * 60 : p->minutes;
    int qm = q->minutes < 0 ? 24 * 60 : q->minutes;
    if (pm != qm)
        return pm < qm ? -1 : 1;
    return p->slot < q->slot ? -1 : p->slot > q->slot;
}

int LoadServiceDay(int serviceId, unsigned day, unsigned month, unsigned year, ServiceDay* out)
{
    memset(out, 0, sizeof *out);
    if (SeatService(serviceId, day, month, year, nullptr, 1, &out->seating) < 0)
        return -1;
    int count = out->seating.reservationCount;
    if (count <= 0)
        return 0;
    out->parties = (ListedParty*)malloc((size_t)count * sizeof(ListedParty));
    if (out->parties == nullptr)
        return 0;
    int n = 0;
    int d = (int)day, m = (int)month, y = (int)year;
    for (int id = FirstReservationOn(serviceId, d, m, y); id >= 0 && n < count;
         id = NextReservationOn(id, serviceId, d, m, y), n++) {
        const ReservationEvening* e = CachedEvening(id);
        ListedParty* p = &out->parties[n];
        p->id = id;
        p->slot = n;
        p->covers = CachedPeople(id);
        p->status = e != nullptr ? (int)e->status : (int)kStatusBooked;
        p->minutes = e != nullptr ? e->minutes : -1;
        p->unseated = out->seating.unseated != nullptr ? out->seating.unseated[n] : 0;
    }
    out->count = n;
    qsort(out->parties, (size_t)n, sizeof(ListedParty), CompareListedParties);
    return 0;
}

void ReleaseServiceDay(ServiceDay* day)
{
    free(day->parties);
    free(day->seating.tableTexts);
    memset(day, 0, sizeof *day);
}

const char* PartyTables(const ServiceDay* day, const ListedParty* party)
{
    if (day->seating.tableTexts == nullptr || party->slot < 0 || party->slot >= day->seating.reservationCount)
        return "";
    return day->seating.tableTexts + (size_t)party->slot * kTableTextSize;
}

void FormatPartyTime(char* buf, int size, const ListedParty* party)
{
    FormatTimeOfDay(buf, size, party->minutes);
}

void FormatServiceDayHeading(char* buf, int size, const char* name, const ServiceDay* day)
{
    FormatServiceHeading(buf, size, name, day->seating.reservationCount > 0, day->seating.result,
                         day->seating.totalSeats, day->seating.freeSeats, day->seating.unseatedCovers);
}
