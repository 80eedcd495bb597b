// The caches' loads from a server: the same arrays, the same conversions and
// the same day index as the loads from a SQLite file (sqlite_caches.cpp), from
// one result per cache; the rows a refresh reads again, all with one
// statement, so that bringing the cache up to date costs one round trip; and
// the refresh after the other desks' notifications.
//
// A read that fails (the server gone) changes nothing held: the rows are read
// into new arrays, which replace the old ones only once complete.
#include "store/pg/pg_engine.h"

#include "store/caches_internal.h"

#include <libpq-fe.h>
#include <stdlib.h>
#include <string.h>

// The integer of a result column as the one-field reads give it: the text cut
// to 31 characters, read by ParseDecimal; NULL reads as 0.
static int ResultInt(PGresult* result, int row, int column)
{
    char text[32];
    memset(text, 0, sizeof text);
    if (!PQgetisnull(result, row, column))
        strncpy(text, PQgetvalue(result, row, column), sizeof text - 1);
    return ParseDecimal(text);
}

enum { kCacheSelectCapacity = 160 };

// Runs a SELECT; null when it fails (nothing to clear then).
static PGresult* SelectRows(const char* sql, int count = 0, const char* const* values = nullptr)
{
    PGresult* result = PgRun(sql, count, values);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        PQclear(result);
        return nullptr;
    }
    return result;
}

int PgLoadNumberRows(const char* sql, int** arrays, int fieldCount, int* complete)
{
    *complete = 0;
    PGresult* result = SelectRows(sql);
    if (result == nullptr)
        return -1;
    int rows = PQntuples(result);
    int failed = 0;
    for (int f = 0; f < fieldCount; f++) {
        arrays[f] = (int*)AllocateCacheArray(rows, sizeof(int));
        if (arrays[f] == nullptr)
            failed = 1;
    }
    int count = 0;
    for (int r = 0; r < rows && !failed; r++) {
        int id = ResultInt(result, r, 0);
        // A negative id ends the rows, as it ends the id enumeration.
        if (id < 0)
            break;
        arrays[0][count] = id;
        for (int f = 1; f < fieldCount; f++)
            arrays[f][count] = ResultInt(result, r, f);
        count++;
    }
    PQclear(result);
    if (failed) {
        for (int f = 0; f < fieldCount; f++) {
            free(arrays[f]);
            arrays[f] = nullptr;
        }
        return -1;
    }
    *complete = 1;
    return count;
}

// Writes row r of a result (id, service, people, date) into position p of
// the cache as the one-field reads give them; the key of the row.
static DateKey WriteResultRow(PGresult* result, int r, ReservationCacheData* cache, int p, int id)
{
    int serviceId = ResultInt(result, r, 1);
    cache->ids[p] = id;
    cache->serviceIds[p] = serviceId;
    cache->covers[p] = ResultInt(result, r, 2);
    // The date as the one-field read copies it: cut to 63 bytes, the rest of
    // the slot zero; NULL reads as an empty text.
    char* slot = cache->dateTexts[p];
    memset(slot, 0, kDateTextSize);
    int length = 0;
    if (!PQgetisnull(result, r, 3))
        length = TextFromServer(PQgetvalue(result, r, 3), slot, kDateTextSize);
    int status = PQgetisnull(result, r, 4) ? kStatusBooked : ResultInt(result, r, 4);
    FillEvening(&cache->evenings[p], status, PQgetisnull(result, r, 5) ? nullptr : PQgetvalue(result, r, 5),
                PQgetisnull(result, r, 6) ? nullptr : PQgetvalue(result, r, 6));
    return DateKeyOfText(serviceId, slot, length);
}

// Loads the whole reservation cache into new arrays and makes them the cache,
// releasing what was held before (kept arrays included) only then. 0; -1 when
// the rows cannot be read and -3 when out of memory, and then nothing held
// before has changed.
static int LoadWholeCache(void)
{
    char sql[kCacheSelectCapacity];
    snprintf(sql, sizeof sql, "SELECT %s FROM RESERVATIONS WHERE deleted=0 ORDER BY id", ReservationCacheColumns());
    PGresult* result = SelectRows(sql);
    if (result == nullptr)
        return -1;
    int rows = PQntuples(result);
    ReservationCacheData cache;
    memset(&cache, 0, sizeof cache);
    IndexBuilder b;
    int failed = AllocateReservationArrays(&cache, rows) != 0;
    if (failed || BeginIndex(&b, rows > 0 ? rows : 1) != 0) {
        PQclear(result);
        ReleaseReservationArrays(&cache);
        return -3;
    }
    int count = 0;
    for (int r = 0; r < rows; r++) {
        int id = ResultInt(result, r, 0);
        if (id < 0)
            break;
        DateKey key = WriteResultRow(result, r, &cache, count, id);
        if (AddToIndex(&b, count, &key) != 0) {
            failed = 1;
            break;
        }
        count++;
    }
    PQclear(result);
    // The index being built is the builder's; the one of the old cache stays
    // in ReservationDayIndex until FinishIndex replaces it.
    if (failed) {
        AbandonIndex(&b);
        ReleaseReservationArrays(&cache);
        return -3;
    }
    DiscardReservationCache();
    if (FinishIndex(&b, count) != 0) {
        AbandonIndex(&b);
        ReleaseReservationArrays(&cache);
        return -3;
    }
    cache.count = count;
    cache.loaded = 1;
    ReservationCache = cache;
    ReservationDayIndex.lastPosition = -1;
    return 0;
}

// The rows a refresh reads again, in ascending id order, walked in step with
// the ascending ids the refresh asks for.
struct ResultRows {
    PGresult* result;
    int rows;
    int next; // the first row not yet passed
    int found; // the row of the id last found
};

static int FindResultRow(void* arg, int id)
{
    ResultRows* r = (ResultRows*)arg;
    while (r->next < r->rows && ResultInt(r->result, r->next, 0) < id)
        r->next++;
    if (r->next < r->rows && ResultInt(r->result, r->next, 0) == id) {
        r->found = r->next;
        return 1;
    }
    return 0;
}

static DateKey WriteFoundRow(void* arg, ReservationCacheData* cache, int p, int id)
{
    ResultRows* r = (ResultRows*)arg;
    return WriteResultRow(r->result, r->found, cache, p, id);
}

// Reads again the reservations of `ids` (ascending) into the kept arrays with
// one statement, and makes them the cache. 0; -1 when the rows cannot be read
// (nothing changed then, the kept arrays still kept); -3 when the arrays
// cannot be used (released).
static int RefreshKeptReservations(const int* ids, int count)
{
    char sql[kCacheSelectCapacity];
    snprintf(sql, sizeof sql, "SELECT %s FROM RESERVATIONS WHERE deleted=0 AND id=ANY($1::bigint[]) ORDER BY id",
             ReservationCacheColumns());
    PGresult* result = PgRunWithIds(sql, ids, count);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        PQclear(result);
        return -1;
    }
    ResultRows rows = {result, PQntuples(result), 0, -1};
    RowSource source = {FindResultRow, WriteFoundRow, &rows};
    int refreshed = RefreshKeptEntries(ids, count, &source);
    PQclear(result);
    return refreshed == 0 ? 0 : -3;
}

// ---------------------------------------------------------------------------
// Loading, and hearing what the others wrote
// ---------------------------------------------------------------------------

// The server keeps no mark the tracker could compare: what the other desks
// write comes in their notifications instead.
int PgReadMark(BookMark* mark)
{
    memset(mark, 0, sizeof *mark);
    return 0;
}

static int CompareInts(const void* a, const void* b)
{
    int x = *(const int*)a, y = *(const int*)b;
    return x < y ? -1 : x > y;
}

// The ids a refresh reads again: the store's own writes and those heard,
// ascending.
static int refreshIds[kTrackedIdsCapacity + kHeardIdsCapacity];

// Loads the reservation cache: from the kept arrays when the tracker knows
// every change since they were read (reading again the rows it names, and the
// `heardCount` ids of `heard` the other desks wrote), else whole. As
// PgLoadReservations.
static int LoadFromServer(const int* heard, int heardCount)
{
    BookMark mark;
    PgReadMark(&mark);
    int result = -3;
    if (KeptReservations.ids != nullptr && TrackerKnowsEveryChange(&mark)) {
        const int* written = nullptr;
        int count = TrackedWriteIds(&written);
        memcpy(refreshIds, written, (size_t)count * sizeof(int));
        for (int i = 0; i < heardCount; i++)
            refreshIds[count++] = heard[i];
        qsort(refreshIds, (size_t)count, sizeof(int), CompareInts);
        result = RefreshKeptReservations(refreshIds, count);
        if (result == -1)
            return -1;
    }
    if (result != 0)
        result = LoadWholeCache();
    if (result != 0)
        return result;
    ReservationDayIndex.lastPosition = -1;
    if (ReservationLoadHook != nullptr)
        ReservationLoadHook();
    StartTrackingWrites(&mark);
    return 0;
}

int PgLoadReservations(int* complete)
{
    int result = LoadFromServer(nullptr, 0);
    *complete = result == 0;
    return result;
}

// Reads again what the other desks' notifications named: the reservations
// (with the store's own writes since the last load, in one statement) and the
// settings that changed. 0 or -1 (what could not be read kept as it was).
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

int PgRefreshFromElsewhere(void)
{
    // A notification that did not say what changed, or none heard at all
    // (the connection made again): everything is read again, the texts the
    // paint reads with it, unless the server is gone: then the desk goes on
    // showing what it has.
    if (!ChangesHeard.heard || ChangesHeard.everything) {
        if (ReloadEverything() != 0)
            return -1;
        PgForgetAllTexts();
    } else if (RefreshHeardChanges() != 0) {
        return -1;
    }
    ForgetChangesHeard();
    return 0;
}
