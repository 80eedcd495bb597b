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
// On a server the other desks write at any time, and say what they wrote
// (pg_engine.h): RefreshFromElsewhere reads those rows again along with the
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
    int onServer;       // 1 when the load read from a server (db and file unused)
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
//
// On a server (state null) the store's writes are the ones noted and the other
// desks' ones are those their notifications name (RefreshFromElsewhere reads
// those rows again too); a statement run directly makes the tracker give up.
static void StartTrackingWrites(const FileState* state)
{
    tracker.tracking = 0;
    tracker.idCount = 0;
    tracker.onServer = StoreOnServer();
    if (tracker.onServer) {
        tracker.db = nullptr;
        tracker.insideWrite = PgInsideTransaction();
        tracker.tracking = 1;
        return;
    }
    if (ui.db == nullptr || state == nullptr || state->hasTriggers)
        return;
    tracker.db = ui.db;
    tracker.changesSeen = sqlite3_total_changes(ui.db);
    tracker.file = *state;
    tracker.insideWrite = !sqlite3_get_autocommit(ui.db);
    tracker.tracking = 1;
}

// Whether the tracker follows the connection open now.
static int TrackingThisStore(void)
{
    if (tracker.onServer)
        return StoreOnServer();
    return !StoreOnServer() && ui.db == tracker.db;
}

void NoteWriteStarting(void)
{
    if (!tracker.tracking || tracker.onServer)
        return;
    if (!TrackingThisStore() || sqlite3_total_changes(ui.db) != tracker.changesSeen)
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
    if (!tracker.onServer) {
        int now = sqlite3_total_changes(ui.db);
        // More than one row means a trigger wrote too: its rows are unknown.
        if (now - tracker.changesSeen > 1)
            tracker.tracking = 0;
        tracker.changesSeen = now;
    }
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
    if (!tracker.tracking || !TrackingThisStore())
        return 0;
    if (tracker.onServer)
        return !(tracker.insideWrite && !PgInsideTransaction());
    if (state == nullptr || sqlite3_total_changes(ui.db) != tracker.changesSeen)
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

// The rows of a SQLite file, one statement step per id.
static int FindFileRow(void* arg, int id)
{
    sqlite3_stmt* statement = (sqlite3_stmt*)arg;
    sqlite3_reset(statement);
    sqlite3_bind_int(statement, 1, id);
    int rc = sqlite3_step(statement);
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

static DateKey WriteFileRow(void* arg, ReservationCacheData* cache, int p, int id)
{
    return ReadReservationRow((sqlite3_stmt*)arg, cache, p, id);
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
    RowSource source = {FindFileRow, WriteFileRow, statement};
    int result = RefreshKeptEntries(tracker.ids, tracker.idCount, &source);
    sqlite3_finalize(statement);
    return result;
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

// Whether the last load of a SQLite file read every live row (no failing
// step): a refresh from elsewhere keeps the old cache rather than a cut one.
static int lastLoadComplete;

// Loads the reservation cache from a SQLite file (see LoadReservationCache).
static int LoadFromFile(void)
{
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
    lastLoadComplete = result == 0 && complete && started >= 0;
    // A cache cut short is never brought up to date: the next load reads all.
    if (result == 0 && complete && stateKnown)
        StartTrackingWrites(&state);
    else
        ForgetStoreWrites();
    EndFileRead(started);
    return result;
}

// The ids a refresh on a server reads again: the store's own writes and
// `heard`, ascending.
static int refreshIds[kTrackedIdsCapacity + kHeardIdsCapacity];

// Loads the reservation cache from a server: from the kept arrays when the
// tracker knows every change since they were read (reading again the rows it
// names, and the `heardCount` ids of `heard` the other desks wrote), else
// whole. 0; -1 when the rows cannot be read, and then the kept arrays and the
// tracker are as they were; -3 when out of memory (nothing held).
static int LoadFromServer(const int* heard, int heardCount)
{
    int result = -3;
    if (KeptReservations.ids != nullptr && TrackerKnowsEveryChange(nullptr)) {
        int count = 0;
        for (int i = 0; i < tracker.idCount; i++)
            refreshIds[count++] = tracker.ids[i];
        for (int i = 0; i < heardCount; i++)
            refreshIds[count++] = heard[i];
        qsort(refreshIds, (size_t)count, sizeof(int), CompareInts);
        result = PgRefreshKeptReservations(refreshIds, count);
        if (result == -1)
            return -1;
    }
    if (result != 0)
        result = PgLoadReservationCache();
    if (result != 0)
        return result;
    ReservationDayIndex.lastPosition = -1;
    if (ReservationLoadHook != nullptr)
        ReservationLoadHook();
    StartTrackingWrites(nullptr);
    return 0;
}

// Makes the kept arrays the cache again as they are, when they could not be
// read again: a desk that has lost its server goes on showing the book.
static void KeepShowingKept(void)
{
    if (KeptReservations.ids == nullptr || ReservationCache.loaded)
        return;
    ReservationCache = KeptReservations;
    ReservationCache.loaded = 1;
    memset(&KeptReservations, 0, sizeof KeptReservations);
    ReservationDayIndex.lastPosition = -1;
}

int LoadReservationCache(void)
{
    if (ReservationCache.loaded)
        return 0;
    if (!StoreOnServer())
        return LoadFromFile();
    int result = LoadFromServer(nullptr, 0);
    if (result == -1 && KeptReservations.ids != nullptr) {
        // Still tracked: its writes are read again at the next load.
        KeepShowingKept();
        return 0;
    }
    return result == 0 ? 0 : -3;
}

// Whether a book is open on either engine.
static int StoreOpen(void)
{
    return ui.db != nullptr || StoreOnServer();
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
static int ReloadServices(void)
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

static int ReloadTableCategories(void)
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
    int result = StoreOnServer() ? LoadFromServer(nullptr, 0) : LoadFromFile();
    if (result != 0 || (!StoreOnServer() && !lastLoadComplete)) {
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

// Reads again everything the caches hold. 0, or -1 when any part could not
// be read (that part kept as it was).
static int ReloadEverything(void)
{
    int result = 0;
    if (ServiceCache.loaded && ReloadServices() != 0)
        result = -1;
    if (TableCategoryCache.loaded && ReloadTableCategories() != 0)
        result = -1;
    if (ReloadReservations() != 0)
        result = -1;
    // The texts the paint reads go with them, unless the server is gone:
    // then the desk goes on showing what it has.
    if (StoreOnServer() && result == 0)
        PgForgetAllTexts();
    return result;
}

// Reads again on a server what the other desks' notifications named: the
// reservations (with the store's own writes since the last load, in one
// statement) and the settings that changed. 0 or -1 (what could not be read
// kept as it was).
static int RefreshHeardChanges(void)
{
    const HeardChanges& h = ChangesHeard;
    int result = 0;
    if (h.services && ServiceCache.loaded && ReloadServices() != 0)
        result = -1;
    if (h.tableCategories && TableCategoryCache.loaded && ReloadTableCategories() != 0)
        result = -1;
    if (result == 0 && h.services)
        PgForgetNames("SERVICES");
    if (result == 0 && h.tableCategories)
        PgForgetNames("RESOURCES");
    if (h.idCount > 0 && (ReservationCache.loaded || KeptReservations.ids != nullptr)) {
        FreeReservationCache();
        int loaded = LoadFromServer(h.ids, h.idCount);
        if (loaded != 0) {
            KeepShowingKept();
            result = -1;
        }
    }
    for (int i = 0; i < h.idCount && result == 0; i++)
        PgForgetReservationTexts(h.ids[i]);
    return result;
}

int RefreshFromElsewhere(void)
{
    if (!StoreOpen())
        return -1;
    // A SQLite file only tells that something changed: everything is read
    // again (a few tens of milliseconds for years of reservations). So is a
    // server's book when a notification did not say what changed, or none
    // was heard at all.
    if (!StoreOnServer() || !ChangesHeard.heard || ChangesHeard.everything) {
        if (ReloadEverything() != 0)
            return -1;
    } else if (RefreshHeardChanges() != 0) {
        return -1;
    }
    if (StoreOnServer())
        ForgetChangesHeard();
    return 0;
}
