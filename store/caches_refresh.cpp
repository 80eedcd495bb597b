// The states of the reservation cache: loading it, keeping it across the
// store's own writes and bringing it up to date, or loading it whole again.
//
// Every reservation action drops the cache, and reloading years of
// reservations after each click would make the front desk wait. So the arrays
// of a dropped cache are kept, together with the ids of the reservations that
// the store's own operations wrote since the cache was loaded, and the next
// load reads only those rows again.
//
// This is only sound while those writes are all the file went through. The
// connection's change counter tells: every write of the store's operations
// changes at most one row and is counted; any other change on this connection
// (a statement run directly, a trigger that writes elsewhere) makes the
// counter differ, and another program's commit changes the file's data
// version. In any such case, or when too many ids were written, the kept
// arrays are filled again from every row.
//
// The states, and the function behind each move:
//
//   UNLOADED  nothing held: at start-up, after the store closed, after
//             DiscardReservationCache, or when memory ran out.
//   LOADED    ReservationCache holds every live reservation and the day index;
//             the write tracker knows every change since the rows were read,
//             or has given up (tracker.tracking 0).
//   KEPT      the cache dropped after a write: the arrays wait in
//             KeptReservations and their index in ReservationDayIndex.
//
//   UNLOADED -> LOADED    LoadReservationCache: LoadAllReservations reads every
//                         row into new arrays (loaded).
//   LOADED   -> KEPT      FreeReservationCache with the store open (kept).
//   KEPT     -> LOADED    LoadReservationCache: RefreshKeptReservations reads
//                         again only the rows the tracker names (refreshed);
//                         when the tracker has given up, LoadAllReservations
//                         fills the kept arrays from every row (reloaded whole).
//   LOADED, KEPT -> UNLOADED
//                         FreeReservationCache with the store closed, or
//                         DiscardReservationCache.
//
// Index of sections:
//   [SECTION] The write tracker
//   [SECTION] Refreshing the kept arrays
//   [SECTION] Moves between the states
#include "store/caches_internal.h"

#include "app/ui_state.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>

ReservationCacheData KeptReservations;
void (*ReservationLoadHook)(void);

// ---------------------------------------------------------------------------
// [SECTION] The write tracker
// ---------------------------------------------------------------------------

enum { kTrackedIdsCapacity = 256 };

struct WriteTracker {
    int tracking;       // 1 while every change since the last load is known
    sqlite3* db;        // the connection the load read from
    int changesSeen;    // its change counter after the last known write
    int dataVersion;    // the file's data version at the load
    int idCount;        // entries of ids
    int ids[kTrackedIdsCapacity]; // reservations written since the load
};
static WriteTracker tracker;

// The file's data version, which changes when another connection commits;
// -1 when it cannot be read.
static int ReadDataVersion(void)
{
    sqlite3_stmt* statement = PrepareCacheSelect("PRAGMA data_version");
    int version = -1;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

static void StartTrackingWrites(void)
{
    tracker.tracking = 0;
    tracker.idCount = 0;
    if (ui.db == nullptr)
        return;
    tracker.db = ui.db;
    tracker.changesSeen = sqlite3_total_changes(ui.db);
    tracker.dataVersion = ReadDataVersion();
    tracker.tracking = tracker.dataVersion >= 0;
}

void NoteWriteStarting(void)
{
    if (tracker.tracking && (ui.db != tracker.db || sqlite3_total_changes(ui.db) != tracker.changesSeen))
        tracker.tracking = 0;
}

void NoteWriteDone(int reservationTable, int id)
{
    if (!tracker.tracking)
        return;
    if (ui.db != tracker.db) {
        tracker.tracking = 0;
        return;
    }
    int now = sqlite3_total_changes(ui.db);
    // More than one row means a trigger wrote too: its rows are unknown.
    if (now - tracker.changesSeen > 1)
        tracker.tracking = 0;
    tracker.changesSeen = now;
    if (!reservationTable || !tracker.tracking)
        return;
    if (id < 0 || tracker.idCount == kTrackedIdsCapacity) {
        tracker.tracking = 0;
        return;
    }
    tracker.ids[tracker.idCount++] = id;
}

void ForgetStoreWrites(void)
{
    tracker.tracking = 0;
    tracker.idCount = 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Refreshing the kept arrays
// ---------------------------------------------------------------------------

static int CompareInts(const void* a, const void* b)
{
    int x = *(const int*)a, y = *(const int*)b;
    return x < y ? -1 : x > y;
}

// First position whose id is not below `id` among `count` ascending ids.
static int LowerBound(const int* ids, int count, int id)
{
    int low = 0, high = count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (ids[middle] < id)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

// Makes room for one entry at position p of the cache (count grows by one).
static int InsertEntryAt(ReservationCacheData* cache, int p)
{
    int count = cache->count;
    TABLORA_ASSERT(p >= 0 && p <= count && "an entry goes in at a position of the cache or at its end");
    if (GrowReservationArrays(cache, count + 1) != 0)
        return -1;
    size_t tail = (size_t)(count - p);
    memmove(cache->ids + p + 1, cache->ids + p, tail * sizeof(int));
    memmove(cache->serviceIds + p + 1, cache->serviceIds + p, tail * sizeof(int));
    memmove(cache->covers + p + 1, cache->covers + p, tail * sizeof(int));
    memmove(cache->dateTexts + p + 1, cache->dateTexts + p, tail * kDateTextSize);
    cache->count = count + 1;
    return 0;
}

static void RemoveEntryAt(ReservationCacheData* cache, int p)
{
    TABLORA_ASSERT(p >= 0 && p < cache->count && "only a cached entry is removed");
    size_t tail = (size_t)(cache->count - p - 1);
    memmove(cache->ids + p, cache->ids + p + 1, tail * sizeof(int));
    memmove(cache->serviceIds + p, cache->serviceIds + p + 1, tail * sizeof(int));
    memmove(cache->covers + p, cache->covers + p + 1, tail * sizeof(int));
    memmove(cache->dateTexts + p, cache->dateTexts + p + 1, tail * kDateTextSize);
    cache->count--;
}

// Brings the kept arrays and their index up to date by reading again the
// rows that the store's writes touched, and makes them the cache. 0; -1 when
// they cannot be used (none kept, a change not known, a failing read, no
// memory), and then nothing is kept.
static int RefreshKeptReservations(void)
{
    if (KeptReservations.ids == nullptr || !tracker.tracking || ui.db != tracker.db ||
        sqlite3_total_changes(ui.db) != tracker.changesSeen || ReadDataVersion() != tracker.dataVersion)
        return -1;
    TABLORA_ASSERT(tracker.idCount <= kTrackedIdsCapacity && "the tracker gives up before it overflows");
    qsort(tracker.ids, (size_t)tracker.idCount, sizeof(int), CompareInts);
    sqlite3_stmt* statement = PrepareCacheSelect(kSelectLiveReservation);
    if (statement == nullptr)
        return -1;
    ReservationCache = KeptReservations;
    ReservationCache.loaded = 1;
    memset(&KeptReservations, 0, sizeof KeptReservations);
    ReservationCacheData* cache = &ReservationCache;
    // Without the index kept along, or with its head table grown too full,
    // it is built anew at the end.
    int rebuild = ReservationDayIndex.dayHeads == nullptr;
    int failed = 0;
    for (int i = 0; i < tracker.idCount && !failed; i++) {
        int id = tracker.ids[i];
        if (i > 0 && id == tracker.ids[i - 1])
            continue;
        sqlite3_reset(statement);
        sqlite3_bind_int(statement, 1, id);
        int rc = sqlite3_step(statement);
        int p = LowerBound(cache->ids, cache->count, id);
        int cached = p < cache->count && cache->ids[p] == id;
        if (rc == SQLITE_ROW) {
            if (cached) {
                if (!rebuild)
                    UnlinkPosition(p);
            } else {
                failed = InsertEntryAt(cache, p) != 0 || (!rebuild && ShiftIndexUp(p, cache->count) != 0);
            }
            if (!failed) {
                ReadReservationRow(statement, cache, p, id);
                if (!rebuild && LinkPosition(p) != 0)
                    rebuild = 1;
            }
        } else if (rc == SQLITE_DONE) {
            if (cached) {
                if (!rebuild)
                    UnlinkPosition(p);
                RemoveEntryAt(cache, p);
                if (!rebuild)
                    ShiftIndexDown(p, cache->count);
            }
        } else {
            failed = 1;
        }
    }
    sqlite3_finalize(statement);
    if (!failed && rebuild)
        failed = BuildDayIndex() != 0;
    if (failed) {
        FreeDayIndex();
        ReleaseReservationArrays(&ReservationCache);
        return -1;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Moves between the states
// ---------------------------------------------------------------------------

int LoadReservationCache(void)
{
    if (ReservationCache.loaded)
        return 0;
    // After the store's own writes only the rows they touched are read again.
    int complete = 1;
    if (RefreshKeptReservations() != 0 && LoadAllReservations(&complete) != 0)
        return -3;
    ReservationDayIndex.lastPosition = -1;
    if (ReservationLoadHook != nullptr)
        ReservationLoadHook();
    // A cache cut short is never brought up to date: the next load reads all.
    if (complete)
        StartTrackingWrites();
    else
        ForgetStoreWrites();
    return 0;
}

void FreeReservationCache(void)
{
    // With the store open the next load follows soon: the arrays and their
    // index are kept for it, to be brought up to date or filled again.
    if (ReservationCache.loaded && ui.db != nullptr) {
        ReleaseReservationArrays(&KeptReservations);
        KeptReservations = ReservationCache;
        KeptReservations.loaded = 0;
        memset(&ReservationCache, 0, sizeof ReservationCache);
        ReservationDayIndex.lastPosition = -1;
        return;
    }
    FreeDayIndex();
    ReleaseReservationArrays(&ReservationCache);
    if (ui.db == nullptr) {
        ForgetStoreWrites();
        ReleaseReservationArrays(&KeptReservations);
    }
}
