// What the three files of the record caches share with the engines' loads,
// and nothing else sees.
//
//   caches_load.cpp       the caches' arrays: the services, the table
//                         categories, every live reservation
//   caches_day_index.cpp  the reservations' index by day and service, and the
//                         lookups that use it
//   caches_refresh.cpp    the states of the reservation cache: loading it,
//                         keeping it across the store's own writes and
//                         bringing it up to date, or loading it whole again
//
// Each engine reads its rows into these arrays (store/sqlite/sqlite_caches.cpp,
// store/pg/pg_caches.cpp). store/store.h stays the interface of the rest of
// the program; this header is for the store's files (and for tests that
// reach into them).
//
// The contents of every cache must stay exactly what reading each field with
// its own statement gives (tests compare the two on random stores), so every
// number goes through the same conversion and every date text through the
// same 64-byte copy as the one-field reads.
#pragma once

#include "store/store.h"
#include "store/store_engine.h"
#include "store/tablora_assert.h"

#include <stddef.h>

// ---------------------------------------------------------------------------
// Arrays and rows (caches_load.cpp)
// ---------------------------------------------------------------------------

// First room of the arrays that grow while rows arrive.
enum { kInitialRoom = 256 };

// malloc of at least one entry, so that an empty cache still counts as
// loaded (malloc(0) may give null, which would read as "out of memory"). The
// entries are left as they are: every one is written before it is read.
void* AllocateCacheArray(int count, size_t entrySize);
// Grows an array to `room` entries; 0, or -1 with the old block still valid.
int GrowCacheArray(void** array, int room, size_t entrySize);
// Gives back the unused end of an array once its count is known.
void TrimCacheArray(void** array, int count, size_t entrySize);
// First position whose id is not below `id` among `count` ascending ids.
int LowerBoundOfId(const int* ids, int count, int id);
// Whether the last load of the services or table categories read every row
// (a failing step ends the rows early): a refresh keeps the old cache rather
// than one cut short.
extern int CacheRowsComplete;

// Frees the arrays of a reservation cache and zeroes it.
void ReleaseReservationArrays(ReservationCacheData* cache);
// A zeroed cache with arrays of `room` entries. 0, or -1 when out of memory
// (nothing is then held).
int AllocateReservationArrays(ReservationCacheData* cache, int room);
// Gives back the unused ends of the arrays once the count is known.
void TrimReservationArrays(ReservationCacheData* cache, int count);
// Gives every array of the cache room for `room` entries. 0, or -1 when out
// of memory (the arrays stay valid).
int GrowReservationArrays(ReservationCacheData* cache, int room);

// The columns a reservation cache reads, in this order: id, service, people,
// date, status, time, tables (NULL for the last three in a book that has not
// their columns).
const char* ReservationCacheColumns(void);

// The fields of a date text as the day matching reads them.
struct DateKey {
    int serviceId;
    int day;   // from character 8, -1 when absent
    int month; // from character 5, -1 when absent
    int year;  // from character 0, -1 when absent
};

// Copies a date column into its slot as the one-field read does: the text up
// to its first NUL, cut to 63 characters, the rest of the slot zero (null
// reads as an empty text). Gives the length of the text kept.
int CopyDateText(char* slot, const char* text);

// ---------------------------------------------------------------------------
// The index by day and service (caches_day_index.cpp)
// ---------------------------------------------------------------------------

// The index of the reservation cache by (service, day, month, year), built
// with the cache and released with it.
//
// Reservations of one service and day form a chain in ascending position:
// nextSameDay[p] is the next position of the same service and day after p, or
// -1. dayHeads is an open-addressing hash table (linear probing, a power of
// two of slots, at most half full) that gives the first position of each
// chain, kEmptySlot in a slot never used and kFreedSlot in one whose chain
// has gone (a probe goes on past it). The key of a slot is not stored: it is
// read back from the cached entry at the head position, which keeps the table
// at four bytes a slot whatever the number of distinct days.
struct DayIndex {
    int* nextSameDay;   // ReservationCache.count entries
    int* dayHeads;      // headMask + 1 slots
    unsigned headMask;  // slots - 1, the slots a power of two
    unsigned slotsUsed; // slots that are not kEmptySlot
    int lastPosition;   // position of the id last returned or looked up, -1 when none
};
extern DayIndex ReservationDayIndex;
enum { kEmptySlot = -1, kFreedSlot = -2 };

// The key functions run once per row of a load: they are defined here, so
// that the load and the index inline them.

// The decimal number that starts at `position` of a date text of `length`
// characters, read up to the first non-digit; -1 when the text is shorter or
// has no digit there, so that an empty or damaged date never matches a day.
static inline int DateFieldAt(const char* text, int length, int position)
{
    if (length <= position)
        return -1;
    const char* p = text + position;
    if (*p < '0' || *p > '9')
        return -1;
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < 100000)
            value = value * 10 + (*p - '0');
        p++;
    }
    return value;
}

// The key of a date text of `length` characters (only whether it reaches
// past character 8 matters) for that service.
static inline DateKey DateKeyOfText(int serviceId, const char* text, int length)
{
    DateKey key;
    key.serviceId = serviceId;
    key.day = DateFieldAt(text, length, 8);
    key.month = DateFieldAt(text, length, 5);
    key.year = DateFieldAt(text, length, 0);
    return key;
}

static inline int SameDateKey(const DateKey* a, const DateKey* b)
{
    return a->serviceId == b->serviceId && a->day == b->day && a->month == b->month &&
           a->year == b->year;
}

static inline unsigned HashDateKey(const DateKey* key)
{
    unsigned h = (unsigned)key->year;
    h = h * 0x9E3779B1u + (unsigned)key->month;
    h = h * 0x9E3779B1u + (unsigned)key->day;
    h = h * 0x9E3779B1u + (unsigned)key->serviceId;
    // Final mix so that neighbouring days spread over the whole table.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

// The key of the entry at a position of ReservationCache.
DateKey DateKeyAt(int position);

// The index is built in two steps, so that each row of a load costs a look
// into tables small enough to stay in the processor's cache and one write in
// position order: while positions are added, the chains are numbered as
// their first position comes and each position notes the number of its
// chain; at the end one pass from the last position to the first turns those
// numbers into the links of the chains, and the head table is filled.
//
// The chain of a key whose day is 0 to 31 is found in the block of its
// month (one per service, month and year met): 32 chain numbers side by side,
// a few hundred blocks for years of reservations. Other days (an empty or
// damaged date) go to a table of whole keys, as do all keys once
// kMostMonthBlocks blocks are in use.
enum { kDaysInBlock = 32, kMostMonthBlocks = 1 << 16 };

// A month of one service in the builder's table of months.
struct MonthSlot {
    int serviceId;
    int month;
    int year;
    int block; // its block in dayChains, -1 in an empty slot
};

// A key whose day has no block, in the builder's table of whole keys.
struct BuildSlot {
    DateKey key;
    int chain; // -1 in an empty slot
};

// The index while it is being built, one position after the other. Both
// tables use open addressing, a power of two of slots, at most half full.
struct IndexBuilder {
    MonthSlot* months;
    unsigned monthSlotCount;
    unsigned monthsUsed;           // = blocks in use
    int (*dayChains)[kDaysInBlock]; // per block, the chain of each day, -1 for none
    unsigned blockRoom;
    BuildSlot* slots;              // whole keys
    unsigned slotCount;
    unsigned slotsUsed;
    DateKey* chainKeys;            // the key of each chain
    int chainCount;
    int chainRoom;
    int* next;          // the chain number of each position; then nextSameDay
    int lastPosition;   // the position added last, -1 before the first
};

// Starts an index with room for `room` positions. 0, or -1 when out of
// memory (nothing is then held).
int BeginIndex(IndexBuilder* b, int room);
// Appends `position` (the next one in ascending order) to the chain of its
// key. 0, or -1 when out of memory.
int AddToIndex(IndexBuilder* b, int position, const DateKey* key);
// Releases what the builder holds.
void AbandonIndex(IndexBuilder* b);
// Makes the built index of `count` positions ReservationDayIndex, keeping of
// it what lookups need. 0, or -1 when out of memory (nothing is then held).
int FinishIndex(IndexBuilder* b, int count);
// Builds the index over the arrays of ReservationCache as they stand. 0, or
// -1 when out of memory.
int BuildDayIndex(void);
void FreeDayIndex(void);

// Changes of one position, for the refresh (the index stays right after
// each): UnlinkPosition takes position p out of its chain, which must be the
// chain of the key the entry at p still holds; LinkPosition puts it into the
// chain of its key (0; -1 when the head table has grown too full, and the
// caller then builds the index anew); ShiftIndexUp makes room for an entry
// inserted at p (0, or -1 when out of memory); ShiftIndexDown closes the gap
// of the entry removed at p, unlinked already.
void UnlinkPosition(int p);
int LinkPosition(int p);
int ShiftIndexUp(int p, int count);
void ShiftIndexDown(int p, int count);

// ---------------------------------------------------------------------------
// States of the reservation cache (caches_refresh.cpp)
// ---------------------------------------------------------------------------

// The arrays of the dropped cache while the store is open, for the next load
// to bring up to date or to fill again; their index stays in
// ReservationDayIndex meanwhile.
extern ReservationCacheData KeptReservations;

// Makes the kept arrays the cache again as they are, when they could not be
// read again: a desk that has lost its server goes on showing the book.
void KeepShowingKept(void);

// The write tracker: the reservations the store's own writes touched since
// the cache was loaded, while those are known to be every change.
enum { kTrackedIdsCapacity = 256 };
// Starts following the store's writes from a load that read the book as
// `mark` (read in the same read of the book as the rows).
void StartTrackingWrites(const BookMark* mark);
// Whether the tracker knows every change since the load, the book being as
// `mark` says now.
int TrackerKnowsEveryChange(const BookMark* mark);
// The ids the store's writes touched since the load, ascending (repeats
// kept); gives their count.
int TrackedWriteIds(const int** ids);

// Where a refresh of the kept arrays reads the rows again, engine by engine.
struct RowSource {
    // 1 when the live row of `id` is there to be written, 0 when there is
    // none (deleted, or never was), -1 when it cannot be read.
    int (*find)(void* arg, int id);
    // Writes the row found last into position p of the cache, as a load does.
    DateKey (*write)(void* arg, ReservationCacheData* cache, int p, int id);
    void* arg;
};

// Takes the kept arrays as the cache and brings them and their index up to
// date with the rows of `ids` (ascending; repeats are skipped). 0; -1 when a
// row cannot be read or memory runs out, and then nothing is held.
int RefreshKeptEntries(const int* ids, int count, const RowSource* source);

// Reading again what the caches hold, for the engines' refresh after
// others' changes: each gives 0, or -1 when it could not be read (what was
// held is kept as it was). ReloadEverything does all three.
int ReloadServices(void);
int ReloadTableCategories(void);
int ReloadEverything(void);

// Called, when set, while a load or a refresh still holds its read of the
// file: after the rows are read, before the read ends. Null in the program;
// tests set it to commit from another connection in exactly that window.
extern void (*ReservationLoadHook)(void);
