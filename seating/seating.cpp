// Table assignment: the seating of one service's reservations of one day on
// the restaurant's table categories.
//
// Every caller seats the day afresh from the caches. Parties whose tables are
// kept with them (an arrived party, a finished day) sit on those first, so
// that nothing moves under the host. The others are seated in booking order
// (ascending id), each on what the earlier ones left. For a party of P
// covers the slack k (seats given beyond P) grows from 0; for each k a single
// table of exactly P + k seats is preferred, else tables are combined from the
// largest down. The day list, the calendar and the day sheet all read this one
// assignment, so they always agree.
#include "seating/seating.h"

#include "store/store.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct SeatingCategory {
    int capacity;   // seats at one table
    int tablesLeft; // tables of the category still free during this seating
    int id;         // the category's record id
};

struct CategoryList {
    int count;
    int largestCapacity; // at least 1: bounds the slack
    SeatingCategory entries[kMaxCategories];
};

// Fills the list from the table-category cache in ascending id order and adds
// up the seats. Categories beyond the list's capacity are left out entirely,
// seats included, so that the free seats always refer to tables that can be
// given. Returns -1 when the cached data holds a failed read (negative).
static int BuildCategoryList(CategoryList* list, long long* totalSeats)
{
    list->count = 0;
    list->largestCapacity = 1;
    if (LoadTableCategoryCache() < 0)
        return 0;
    for (int i = 0; i < TableCategoryCache.count; i++) {
        int capacity = TableCategoryCache.capacities[i];
        int number = TableCategoryCache.numbers[i];
        if (capacity < 0 || number < 0)
            return -1;
        if (list->count >= kMaxCategories)
            continue;
        SeatingCategory* entry = &list->entries[list->count++];
        entry->capacity = capacity;
        entry->tablesLeft = number;
        entry->id = TableCategoryCache.ids[i];
        if (capacity > list->largestCapacity)
            list->largestCapacity = capacity;
        *totalSeats += (long long)capacity * number;
    }
    return 0;
}

// Smallest capacity first; equal capacities keep their id order.
static void SortCategoryList(CategoryList* list)
{
    for (int i = 1; i < list->count; i++) {
        SeatingCategory moving = list->entries[i];
        int j = i;
        while (j > 0 && list->entries[j - 1].capacity > moving.capacity) {
            list->entries[j] = list->entries[j - 1];
            j--;
        }
        list->entries[j] = moving;
    }
}

// Appends one table's text (",14") to a slot that has room for 255 characters.
static void AppendToSlot(char* slot, const char* text)
{
    if (!slot)
        return;
    // A table whose number no longer fits whole is left out: a number cut
    // short would name a table that was never taken.
    size_t used = strlen(slot);
    if (used + strlen(text) > kTableTextSize - 1)
        return;
    strcpy(slot + used, text);
}

// The combination walk from the largest capacity down. With take 0 it only
// tells whether the party would fit, counting a category as often as the walk
// comes back to it whatever its tables left; with take 1 it takes each table
// it counts, lists it in the slot and lowers *freeSeats. A category of 0 seats
// is passed over: taking it would never lower what is left to seat. Returns 1
// when the whole party was covered.
static int WalkCombination(CategoryList* list, int party, int slack, int take,
                           long long* freeSeats, char* slot)
{
    long long rem = party;
    int i = list->count - 1;
    while (i >= 0) {
        SeatingCategory* entry = &list->entries[i];
        if (entry->tablesLeft >= 1 && entry->capacity >= 1 && entry->capacity <= rem + slack) {
            rem -= entry->capacity;
            if (rem < 0)
                rem = 0;
            if (take) {
                char number[16];
                entry->tablesLeft--;
                *freeSeats -= entry->capacity;
                snprintf(number, sizeof number, "%s%d", slot && slot[0] ? "," : "", entry->capacity);
                AppendToSlot(slot, number);
            }
            if (rem == 0)
                return 1;
        } else {
            i--;
        }
    }
    return 0;
}

// Seats one party of `party` covers; 1 when it got room. A taking walk that
// runs out (the check counts a category as often as it comes back to it)
// gives back what it took before the next slack is tried: a party that
// finds no room never holds tables that others could have had.
static int SeatParty(CategoryList* list, int party, long long* freeSeats, char* slot)
{
    for (int slack = 0; slack < list->largestCapacity; slack++) {
        long long wanted = (long long)party + slack;
        for (int i = 0; i < list->count; i++) {
            SeatingCategory* entry = &list->entries[i];
            if (entry->capacity == wanted && entry->tablesLeft >= 1) {
                entry->tablesLeft--;
                *freeSeats -= entry->capacity;
                if (slot)
                    snprintf(slot, kTableTextSize, "%d", entry->capacity);
                return 1;
            }
        }
        if (!WalkCombination(list, party, slack, 0, freeSeats, slot))
            continue;
        int tablesLeft[kMaxCategories];
        for (int i = 0; i < list->count; i++)
            tablesLeft[i] = list->entries[i].tablesLeft;
        long long freeBefore = *freeSeats;
        if (slot)
            slot[0] = 0;
        if (WalkCombination(list, party, slack, 1, freeSeats, slot))
            return 1;
        for (int i = 0; i < list->count; i++)
            list->entries[i].tablesLeft = tablesLeft[i];
        *freeSeats = freeBefore;
        if (slot)
            slot[0] = 0;
    }
    return 0;
}

// Seats a party on the tables kept with it, those that are still there (a
// category made smaller since keeps its text but frees no seat it has not).
// The slot shows the kept tables as they were.
static void SeatOnKeptTables(CategoryList* list, const ReservationEvening* evening, long long* freeSeats,
                             char* slot)
{
    for (int t = 0; t < evening->keptCount; t++) {
        for (int i = 0; i < list->count; i++) {
            SeatingCategory* entry = &list->entries[i];
            if (entry->capacity == evening->kept[t] && entry->tablesLeft >= 1) {
                entry->tablesLeft--;
                *freeSeats -= entry->capacity;
                break;
            }
        }
    }
    if (slot)
        FormatKeptTables(slot, kTableTextSize, evening);
}

static long long SeatsLeft(const CategoryList* list)
{
    long long seats = 0;
    for (int i = 0; i < list->count; i++)
        seats += (long long)list->entries[i].capacity * list->entries[i].tablesLeft;
    return seats;
}

// One party of the day as the seating takes it.
struct DayParty {
    int covers;
    const ReservationEvening* evening; // null for the candidate, or when not cached
    int candidate;                     // 1 for the candidate
};

static int TakesNoTable(const DayParty* p)
{
    return p->covers < 1 ||
           (p->evening != nullptr && (p->evening->status == kStatusNoShow || p->evening->status == kStatusCancelled));
}

static int SitsOnKeptTables(const DayParty* p)
{
    return !TakesNoTable(p) && !p->candidate && p->evening != nullptr && p->evening->keptCount > 0;
}

enum { kPartiesOnStack = 256 };

int SeatService(int serviceId, unsigned day, unsigned month, unsigned year, const SeatingCandidate* candidate,
                int wantTexts, SeatingOutcome* out)
{
    memset(out, 0, sizeof *out);
    CategoryList list;
    long long total = 0;
    int built = BuildCategoryList(&list, &total);
    out->totalSeats = total > INT_MAX ? INT_MAX : (int)total;
    if (built < 0) {
        out->result = -1;
        return -1;
    }
    SortCategoryList(&list);

    int d = (int)day, m = (int)month, y = (int)year;
    int count = 0;
    int candidateIsStored = 0;
    for (int id = FirstReservationOn(serviceId, d, m, y); id >= 0; id = NextReservationOn(id, serviceId, d, m, y)) {
        count++;
        if (candidate != nullptr && id == candidate->id)
            candidateIsStored = 1;
    }
    int parties = count + (candidate != nullptr && !candidateIsStored ? 1 : 0);

    // The day's parties in booking order, the candidate in its place.
    DayParty onStack[kPartiesOnStack];
    DayParty* party = parties <= kPartiesOnStack ? onStack : (DayParty*)malloc((size_t)parties * sizeof(DayParty));
    if (party == nullptr) {
        out->result = -1;
        return -1;
    }
    int n = 0;
    int candidatePlaced = candidate == nullptr;
    for (int id = FirstReservationOn(serviceId, d, m, y); id >= 0 && n < parties;
         id = NextReservationOn(id, serviceId, d, m, y)) {
        if (!candidatePlaced && candidate->id < id) {
            party[n++] = DayParty{candidate->covers, nullptr, 1};
            candidatePlaced = 1;
        }
        if (n >= parties)
            break;
        if (candidate != nullptr && id == candidate->id) {
            // The edited party as the host has it now, booked or arrived as
            // stored, but seated afresh.
            const ReservationEvening* e = CachedEvening(id);
            int status = e != nullptr ? (int)e->status : (int)kStatusBooked;
            party[n++] = DayParty{status == kStatusNoShow || status == kStatusCancelled ? 0 : candidate->covers,
                                  nullptr, 1};
            candidatePlaced = 1;
            continue;
        }
        party[n++] = DayParty{CachedPeople(id), CachedEvening(id), 0};
    }
    if (!candidatePlaced && n < parties)
        party[n++] = DayParty{candidate->covers, nullptr, 1};

    // The reservations' texts and their unseated marks in one block: the
    // caller frees the texts alone. The candidate has no slot of its own.
    char* texts = nullptr;
    if (wantTexts && count > 0) {
        texts = (char*)calloc((size_t)count, kTableTextSize + 1);
        out->tableTexts = texts;
        out->unseated = texts ? (unsigned char*)texts + (size_t)count * kTableTextSize : nullptr;
    }

    long long freeSeats = total;
    for (int pass = 0; pass < 2; pass++) {
        int row = 0;
        for (int i = 0; i < n; i++) {
            DayParty* p = &party[i];
            // The party's slot among the reservations; a new party has none.
            int rowIndex = !p->candidate || candidateIsStored ? row++ : -1;
            char* slot = p->candidate ? out->candidateTables
                         : texts != nullptr && rowIndex < count ? texts + (size_t)rowIndex * kTableTextSize
                                                                : nullptr;
            if (TakesNoTable(p) || SitsOnKeptTables(p) != (pass == 0))
                continue;
            if (pass == 0) {
                SeatOnKeptTables(&list, p->evening, &freeSeats, slot);
                continue;
            }
            long long seatsLeft = SeatsLeft(&list);
            if (SeatParty(&list, p->covers, &freeSeats, slot)) {
                out->candidateSeated |= p->candidate;
                continue;
            }
            out->result = 1;
            out->unseatedParties++;
            out->unseatedCovers += p->covers;
            if (p->candidate)
                out->candidateShort = seatsLeft >= p->covers ? 1 : p->covers - (int)seatsLeft;
            else if (out->unseated != nullptr && rowIndex < count)
                out->unseated[rowIndex] = 1;
        }
    }
    out->reservationCount = count;
    if (out->result == 1 || freeSeats < 0)
        freeSeats = 0;
    out->freeSeats = freeSeats > INT_MAX ? INT_MAX : (int)freeSeats;
    if (party != onStack)
        free(party);
    return out->result;
}

int ComputeSeating(int serviceId, unsigned day, unsigned month, unsigned year,
                   int* totalSeats, int* freeSeats, int* reservationCount, char** tableTexts)
{
    SeatingOutcome out;
    int result = SeatService(serviceId, day, month, year, nullptr, tableTexts != nullptr, &out);
    *totalSeats = out.totalSeats;
    if (result < 0)
        return -1;
    *freeSeats = out.freeSeats;
    if (reservationCount)
        *reservationCount = out.reservationCount;
    if (tableTexts && out.tableTexts)
        *tableTexts = out.tableTexts;
    return result;
}
