// The states of the reservation cache: loading it, keeping it across the
// store's own writes and bringing it up to date, or loading it whole again.
//
// Every reservation action drops the cache, and reloading years of
// reservations after each click would make the front desk wait. So the arrays
// of a dropped cache are kept, together with the ids of the reservations that
// the store's own operations wrote since the cache was loaded, and the next
// load reads only those rows again.
//
// This is only sound while those writes are all the book went through. The
// connection's change counter tells (changesMade of the engine): every write
// of the store's operations changes at most one row and is counted; any other
// change on this connection (a statement run directly, a trigger that writes
// elsewhere) makes the counter differ, and another program's commit changes
// the book's mark (a SQLite file's data version). Some changes the counter
// cannot tell apart from the store's own write, so a book whose schema holds
// a trigger (or whose schema changed since the load) is always loaded whole,
// and so is a cache read inside a write transaction that was rolled back.
// The engine reads the rows and the mark they are compared with later in one
// read of the book, so that no commit of another program can fall between
// them. In any such case, or when too many ids were written, the kept arrays
// are filled again from every row.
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
//   KEPT     -> LOADED    LoadReservationCache: the engine's load reads
//                         again only the rows the tracker names (refreshed,
//                         RefreshKeptEntries); when the tracker does not know
//                         every change, it fills the kept arrays from every
//                         row (reloaded whole).
//   LOADED, KEPT -> UNLOADED
//                         FreeReservationCache with the store closed, or
//                         DiscardReservationCache.
//
// The tracker gives up (NoteWriteStarting, NoteWriteDone, NoteStoreWriteEnded,
// ForgetStoreWrites) whenever a change escapes it; the next load then reloads
// whole.
//
// On a server the other desks write at any time, and say what they wrote
// (store/pg/pg_engine.h): its refresh reads those rows again along with the
// store's own writes, with one statement, through the same moves (LOADED ->
// KEPT -> LOADED). A server that cannot be read leaves the kept arrays shown
// as they are, still tracked, instead of no cache at all.
//
// Index of sections:
//   [SECTION] The write tracker
//   [SECTION] Refreshing the kept arrays
//   [SECTION] Moves between the states
//   [SECTION] Changes made elsewhere
#include "store/caches_internal.h"

#include <stdlib.h>
#include <string.h>

ReservationCacheData KeptReservations;
void (*ReservationLoadHook)(void);

// ---------------------------------------------------------------------------
// [SECTION] The write tracker
// ---------------------------------------------------------------------------

struct WriteTracker {
    int tracking;                // 1 while every change since the last load is known
    const StoreEngine* engine;   // the engine of the book the load read
    sqlite3* db;                 // and its SQLite connection, if any
    long long changesSeen;       // the engine's change counter after the last known write
    BookMark mark;               // the book as the load read it
    int insideWrite;             // 1 when the load read inside a write transaction not yet ended
    int idCount;                 // entries of ids
    int ids[kTrackedIdsCapacity]; // reservations written since the load
};
static WriteTracker tracker;

void StartTrackingWrites(const BookMark* mark)
{
    tracker.tracking = 0;
    tracker.idCount = 0;
    // A book with a trigger is never followed: a trigger may write a
    // reservation and leave the row the store addressed alone, and the change
    // counter then shows one row changed, as for a plain write.
    if (Store.engine == nullptr || mark == nullptr || mark->hasTriggers)
        return;
    tracker.engine = Store.engine;
    tracker.db = Store.db;
    tracker.changesSeen = Store.engine->changesMade();
    tracker.mark = *mark;
    tracker.insideWrite = Store.engine->insideTransaction();
    tracker.tracking = 1;
}

// Whether the tracker follows the book open now.
static int TrackingThisStore(void)
{
    return Store.engine != nullptr && Store.engine == tracker.engine && Store.db == tracker.db;
}

void NoteWriteStarting(void)
{
    if (!tracker.tracking)
        return;
    if (!TrackingThisStore() || Store.engine->changesMade() != tracker.changesSeen)
        tracker.tracking = 0;
}

void NoteWriteDone(int reservationTable, int id)
{
    if (!tracker.tracking)
        return;
    if (!TrackingThisStore()) {
        tracker.tracking = 0;
        return;
    }
    long long now = Store.engine->changesMade();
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

void NoteStoreWriteEnded(int rolledBack)
{
    // A rollback undoes writes that the tracker noted (their rows are read
    // again anyway) and, when the cache was loaded inside the transaction,
    // writes that it read before the tracker started: those are unknown.
    if (tracker.insideWrite && rolledBack)
        tracker.tracking = 0;
    tracker.insideWrite = 0;
}

void ForgetStoreWrites(void)
{
    tracker.tracking = 0;
    tracker.insideWrite = 0;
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

int LowerBoundOfId(const int* ids, int count, int id)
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
    memmove(cache->evenings + p + 1, cache->evenings + p, tail * sizeof(ReservationEvening));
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
    memmove(cache->evenings + p, cache->evenings + p + 1, tail * sizeof(ReservationEvening));
    cache->count--;
}

int TrackerKnowsEveryChange(const BookMark* mark)
{
    if (!tracker.tracking || !TrackingThisStore() || mark == nullptr)
        return 0;
    if (Store.engine->changesMade() != tracker.changesSeen)
        return 0;
    if (mark->dataVersion != tracker.mark.dataVersion || mark->schemaVersion != tracker.mark.schemaVersion ||
        mark->tempVersion != tracker.mark.tempVersion || mark->hasTriggers)
        return 0;
    // A load inside a write transaction that ended without the store's
    // commit or rollback (a statement run directly) read what may be undone.
    if (tracker.insideWrite && !Store.engine->insideTransaction())
        return 0;
    TABLORA_ASSERT(!tracker.mark.hasTriggers && "a book with a trigger is never tracked");
    return 1;
}

int TrackedWriteIds(const int** ids)
{
    TABLORA_ASSERT(tracker.idCount <= kTrackedIdsCapacity && "the tracker gives up before it overflows");
    qsort(tracker.ids, (size_t)tracker.idCount, sizeof(int), CompareInts);
    *ids = tracker.ids;
    return tracker.idCount;
}

int RefreshKeptEntries(const int* ids, int count, const RowSource* source)
{
    TABLORA_ASSERT(KeptReservations.ids != nullptr && "only kept arrays are brought up to date");
    ReservationCache = KeptReservations;
    ReservationCache.loaded = 1;
    memset(&KeptReservations, 0, sizeof KeptReservations);
    ReservationCacheData* cache = &ReservationCache;
    // Without the index kept along, or with its head table grown too full,
    // it is built anew at the end.
    int rebuild = ReservationDayIndex.dayHeads == nullptr;
    int failed = 0;
    for (int i = 0; i < count && !failed; i++) {
        int id = ids[i];
        if (i > 0 && id == ids[i - 1])
            continue;
        int found = source->find(source->arg, id);
        int p = LowerBoundOfId(cache->ids, cache->count, id);
        int cached = p < cache->count && cache->ids[p] == id;
        if (found == 1) {
            if (cached) {
                if (!rebuild)
                    UnlinkPosition(p);
            } else {
                failed = InsertEntryAt(cache, p) != 0 || (!rebuild && ShiftIndexUp(p, cache->count) != 0);
            }
            if (!failed) {
                source->write(source->arg, cache, p, id);
                if (!rebuild && LinkPosition(p) != 0)
                    rebuild = 1;
            }
        } else if (found == 0) {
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

// Makes the kept arrays the cache again as they are, when they could not be
// read again: a desk that has lost its server goes on showing the book.
void KeepShowingKept(void)
{
    if (KeptReservations.ids == nullptr || ReservationCache.loaded)
        return;
    ReservationCache = KeptReservations;
    ReservationCache.loaded = 1;
    memset(&KeptReservations, 0, sizeof KeptReservations);
    ReservationDayIndex.lastPosition = -1;
}

// With no book open the cache loads empty, as from a book without rows. 0,
// or -3 when out of memory.
static int LoadNoReservations(void)
{
    DiscardReservationCache();
    ReservationCacheData cache;
    IndexBuilder b;
    if (AllocateReservationArrays(&cache, 0) != 0 || BeginIndex(&b, 1) != 0) {
        ReleaseReservationArrays(&cache);
        return -3;
    }
    if (FinishIndex(&b, 0) != 0) {
        AbandonIndex(&b);
        ReleaseReservationArrays(&cache);
        return -3;
    }
    cache.loaded = 1;
    ReservationCache = cache;
    ReservationDayIndex.lastPosition = -1;
    return 0;
}

int LoadReservationCache(void)
{
    if (ReservationCache.loaded)
        return 0;
    if (Store.engine == nullptr)
        return LoadNoReservations();
    int complete = 0;
    int result = Store.engine->loadReservations(&complete);
    if (result == -1 && KeptReservations.ids != nullptr) {
        // Still tracked: its writes are read again at the next load.
        KeepShowingKept();
        return 0;
    }
    return result == 0 ? 0 : -3;
}

static int StoreOpen(void)
{
    return Store.engine != nullptr;
}

void FreeReservationCache(void)
{
    // With the store open the next load follows soon: the arrays and their
    // index are kept for it, to be brought up to date or filled again.
    if (ReservationCache.loaded && StoreOpen()) {
        ReleaseReservationArrays(&KeptReservations);
        KeptReservations = ReservationCache;
        KeptReservations.loaded = 0;
        memset(&ReservationCache, 0, sizeof ReservationCache);
        ReservationDayIndex.lastPosition = -1;
        return;
    }
    FreeDayIndex();
    ReleaseReservationArrays(&ReservationCache);
    if (!StoreOpen()) {
        ForgetStoreWrites();
        ReleaseReservationArrays(&KeptReservations);
    }
}

void DiscardReservationCache(void)
{
    FreeDayIndex();
    ReleaseReservationArrays(&ReservationCache);
    ReleaseReservationArrays(&KeptReservations);
    ForgetStoreWrites();
}

// ---------------------------------------------------------------------------
// [SECTION] Changes made elsewhere
// ---------------------------------------------------------------------------

// Loads the services' cache again into new arrays; the old ones are kept when
// the rows cannot be read. 0 or -1.
int ReloadServices(void)
{
    ServiceCacheData old = ServiceCache;
    memset(&ServiceCache, 0, sizeof ServiceCache);
    LoadServiceCache();
    if (!ServiceCache.loaded || !CacheRowsComplete) {
        FreeServiceCache();
        ServiceCache = old;
        return -1;
    }
    free(old.ids);
    return 0;
}

int ReloadTableCategories(void)
{
    TableCategoryCacheData old = TableCategoryCache;
    memset(&TableCategoryCache, 0, sizeof TableCategoryCache);
    LoadTableCategoryCache();
    if (!TableCategoryCache.loaded || !CacheRowsComplete) {
        FreeTableCategoryCache();
        TableCategoryCache = old;
        return -1;
    }
    free(old.ids);
    free(old.capacities);
    free(old.numbers);
    return 0;
}

// Reads every live reservation into new arrays and makes them the cache; the
// old cache (loaded or kept) stays as it was when they cannot be read whole.
// 0 or -1. Not loaded before, the cache is left to its next use.
static int ReloadReservations(void)
{
    if (!ReservationCache.loaded && KeptReservations.ids == nullptr) {
        ForgetStoreWrites();
        return 0;
    }
    ReservationCacheData oldCache = ReservationCache;
    ReservationCacheData oldKept = KeptReservations;
    DayIndex oldIndex = ReservationDayIndex;
    memset(&ReservationCache, 0, sizeof ReservationCache);
    memset(&KeptReservations, 0, sizeof KeptReservations);
    memset(&ReservationDayIndex, 0, sizeof ReservationDayIndex);
    ReservationDayIndex.lastPosition = -1;
    ForgetStoreWrites();
    int complete = 0;
    int result = StoreOpen() ? Store.engine->loadReservations(&complete) : -1;
    if (result != 0 || !complete) {
        DiscardReservationCache();
        ReservationCache = oldCache;
        KeptReservations = oldKept;
        ReservationDayIndex = oldIndex;
        ReservationDayIndex.lastPosition = -1;
        KeepShowingKept();
        return -1;
    }
    DayIndex newIndex = ReservationDayIndex;
    ReservationDayIndex = oldIndex;
    FreeDayIndex();
    ReservationDayIndex = newIndex;
    ReleaseReservationArrays(&oldCache);
    ReleaseReservationArrays(&oldKept);
    return 0;
}

int ReloadEverything(void)
{
    int result = 0;
    if (ServiceCache.loaded && ReloadServices() != 0)
        result = -1;
    if (TableCategoryCache.loaded && ReloadTableCategories() != 0)
        result = -1;
    if (ReloadReservations() != 0)
        result = -1;
    return result;
}
