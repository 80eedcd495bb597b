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
// version. Some changes the counter cannot tell apart from the store's own
// write, so a file whose schema holds a trigger (or whose schema changed
// since the load) is always loaded whole, and so is a cache read inside a
// write transaction that was rolled back. The rows and the data version
// they are compared with later are read in one read of the file, so that
// no commit of another program can fall between them. In any such case, or
// when too many ids were written, the kept arrays are filled again from every
// row.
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
//                         when the tracker does not know every change,
//                         LoadAllReservations fills the kept arrays from
//                         every row (reloaded whole).
//   LOADED, KEPT -> UNLOADED
//                         FreeReservationCache with the store closed, or
//                         DiscardReservationCache.
//
// The tracker gives up (NoteWriteStarting, NoteWriteDone, NoteStoreWriteEnded,
// ForgetStoreWrites) whenever a change escapes it; the next load then reloads
// whole.
//
// Index of sections:
//   [SECTION] The write tracker
//   [SECTION] Refreshing the kept arrays
//   [SECTION] Moves between the states
#include "store/caches_internal.h"
#include "store/pg_engine.h"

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

// What the next load compares with the file before it trusts the kept
// arrays, read in the same read of the file as the rows.
struct FileState {
    int dataVersion;   // changes when another connection commits
    int schemaVersion; // changes when a table, index or trigger is made or dropped
    int tempVersion;   // the same for the connection's temporary schema
    int hasTriggers;   // 1 when either schema holds a trigger
};

struct WriteTracker {
    int tracking;       // 1 while every change since the last load is known
    sqlite3* db;        // the connection the load read from
    int changesSeen;    // its change counter after the last known write
    FileState file;     // the file as the load read it
    int insideWrite;    // 1 when the load read inside a write transaction not yet ended
    int idCount;        // entries of ids
    int ids[kTrackedIdsCapacity]; // reservations written since the load
};
static WriteTracker tracker;

// The single integer of a statement such as a PRAGMA; -1 when it fails.
static int ReadOneInt(const char* sql)
{
    sqlite3_stmt* statement = PrepareCacheSelect(sql);
    int value = -1;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// Reads the state of the file. The data version comes first: its read starts
// the read of the file, and the engine counts another connection's commit
// when a read starts. 0, or -1 when any part cannot be read.
static int ReadFileState(FileState* state)
{
    state->dataVersion = ReadOneInt("PRAGMA data_version");
    state->schemaVersion = ReadOneInt("PRAGMA main.schema_version");
    state->tempVersion = ReadOneInt("PRAGMA temp.schema_version");
    state->hasTriggers = ReadOneInt("SELECT (SELECT count(*) FROM sqlite_master WHERE type='trigger')"
                                    "+(SELECT count(*) FROM sqlite_temp_master WHERE type='trigger')>0");
    return state->dataVersion >= 0 && state->schemaVersion >= 0 && state->tempVersion >= 0 &&
                   state->hasTriggers >= 0
               ? 0
               : -1;
}

// Starts following the store's writes from a load that read `state`. A file
// with a trigger is never followed: a trigger may write a reservation and
// leave the row the store addressed alone, and the change counter then shows
// one row changed, as for a plain write.
static void StartTrackingWrites(const FileState* state)
{
    tracker.tracking = 0;
    tracker.idCount = 0;
    if (ui.db == nullptr || state->hasTriggers)
        return;
    tracker.db = ui.db;
    tracker.changesSeen = sqlite3_total_changes(ui.db);
    tracker.file = *state;
    tracker.insideWrite = !sqlite3_get_autocommit(ui.db);
    tracker.tracking = 1;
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

// Whether the tracker knows every change since the load, the file being in
// `state` now.
static int TrackerKnowsEveryChange(const FileState* state)
{
    if (!tracker.tracking || ui.db != tracker.db || sqlite3_total_changes(ui.db) != tracker.changesSeen)
        return 0;
    if (state->dataVersion != tracker.file.dataVersion || state->schemaVersion != tracker.file.schemaVersion ||
        state->tempVersion != tracker.file.tempVersion || state->hasTriggers)
        return 0;
    // A load inside a write transaction that ended without the store's
    // commit or rollback (a statement run directly) read what may be undone.
    if (tracker.insideWrite && sqlite3_get_autocommit(ui.db))
        return 0;
    TABLORA_ASSERT(!tracker.file.hasTriggers && "a file with a trigger is never tracked");
    return 1;
}

// Brings the kept arrays and their index up to date by reading again the
// rows that the store's writes touched, and makes them the cache; the file is
// in `state` (read in the same read of the file). 0; -1 when they cannot be
// used (none kept, a change not known, a failing read, no memory), and then
// nothing is kept.
static int RefreshKeptReservations(const FileState* state)
{
    if (KeptReservations.ids == nullptr || !TrackerKnowsEveryChange(state))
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

// Starts one read of the file for a load, so that the rows and the state of
// the file they are later compared with are read together: a commit of
// another program can land before or after them, never between (it waits
// for the read to end, or finds the file locked and tries again). 1 when a
// read was started here, 0 when the connection is inside a transaction
// already (which reads as one), -1 when none could be started.
static int BeginFileRead(void)
{
    if (ui.db == nullptr)
        return -1;
    if (!sqlite3_get_autocommit(ui.db))
        return 0;
    return ExecStatement("BEGIN", nullptr, nullptr, nullptr) == 0 ? 1 : -1;
}

// Ends a read that BeginFileRead started (started 1); never leaves it open.
static void EndFileRead(int started)
{
    if (started != 1 || ui.db == nullptr || sqlite3_get_autocommit(ui.db))
        return;
    if (ExecStatement("COMMIT", nullptr, nullptr, nullptr) != 0)
        ExecStatement("ROLLBACK", nullptr, nullptr, nullptr);
}

int LoadReservationCache(void)
{
    if (ReservationCache.loaded)
        return 0;
    if (StoreOnServer())
        return PgLoadReservationCache();
    int started = BeginFileRead();
    FileState state;
    int stateKnown = started >= 0 && ReadFileState(&state) == 0;
    // After the store's own writes only the rows they touched are read again.
    int complete = 1;
    int result = 0;
    if (!(stateKnown && RefreshKeptReservations(&state) == 0) && LoadAllReservations(&complete) != 0)
        result = -3;
    if (result == 0) {
        ReservationDayIndex.lastPosition = -1;
        if (ReservationLoadHook != nullptr)
            ReservationLoadHook();
    }
    // A cache cut short is never brought up to date: the next load reads all.
    if (result == 0 && complete && stateKnown)
        StartTrackingWrites(&state);
    else
        ForgetStoreWrites();
    EndFileRead(started);
    return result;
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

void DiscardReservationCache(void)
{
    FreeDayIndex();
    ReleaseReservationArrays(&ReservationCache);
    ReleaseReservationArrays(&KeptReservations);
    ForgetStoreWrites();
}

int RefreshFromElsewhere(void)
{
    // Another writer's rows are not among the writes tracked here: every
    // cache is read again on its next use.
    FreeServiceCache();
    FreeTableCategoryCache();
    DiscardReservationCache();
    return 0;
}
