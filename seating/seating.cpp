// Table assignment: the seating of one service's reservations of one day on
// the restaurant's table categories.
//
// Nothing about tables is stored; every caller seats the day afresh from the
// caches. Parties are seated in booking order (ascending id), each on what
// the earlier ones left. For a party of P covers the slack k (seats given
// beyond P) grows from 0; for each k a single table of exactly P + k seats is
// preferred, else tables are combined from the largest down. The walks and
// their quirks are kept as they are because the day list, the calendar and
// the day sheet must all agree on the same assignment.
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

// Seats one party of `party` covers; 1 when it got room.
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
        // A walk that runs out keeps what it took and tries the next slack.
        if (WalkCombination(list, party, slack, 1, freeSeats, slot))
            return 1;
    }
    return 0;
}

int ComputeSeating(int serviceId, unsigned day, unsigned month, unsigned year,
                   int* totalSeats, int* freeSeats, int* reservationCount, char** tableTexts)
{
    CategoryList list;
    long long total = 0;
    int result = 0;

    *totalSeats = 0;
    int built = BuildCategoryList(&list, &total);
    *totalSeats = total > INT_MAX ? INT_MAX : (int)total;
    if (built < 0)
        return -1;
    SortCategoryList(&list);

    long long free = total;
    if (reservationCount)
        *reservationCount = 0;

    int count = 0;
    for (int id = FirstReservationOn(serviceId, (int)day, (int)month, (int)year); id >= 0;
         id = NextReservationOn(id, serviceId, (int)day, (int)month, (int)year))
        count++;

    // Without memory for the texts the seating still runs; only the texts are lost.
    char* texts = nullptr;
    if (tableTexts && count > 0) {
        texts = (char*)calloc((size_t)count, kTableTextSize);
        if (texts)
            *tableTexts = texts;
    }

    int position = 0;
    for (int id = FirstReservationOn(serviceId, (int)day, (int)month, (int)year);
         id >= 0 && position < count;
         id = NextReservationOn(id, serviceId, (int)day, (int)month, (int)year), position++) {
        if (reservationCount)
            (*reservationCount)++;
        char* slot = texts ? texts + (size_t)position * kTableTextSize : nullptr;
        int party = CachedPeople(id);
        if (party < 1)
            continue;
        if (!SeatParty(&list, party, &free, slot))
            result = 1;
    }

    if (result == 1 || free < 0)
        free = 0;
    *freeSeats = free > INT_MAX ? INT_MAX : (int)free;
    return result;
}
