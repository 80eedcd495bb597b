// The caches' loads from a server: the same arrays, the same conversions and
// the same day index as the loads from a SQLite file (caches_load.cpp), from
// one result per cache; and the rows a refresh reads again, all with one
// statement, so that bringing the cache up to date costs one round trip.
//
// A read that fails (the server gone) changes nothing held: the rows are read
// into new arrays, which replace the old ones only once complete.
#include "store/caches_internal.h"
#include "store/pg_engine.h"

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

int PgLoadIntRows(const char* sql, int** arrays, int fieldCount)
{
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
    return DateKeyOfText(serviceId, slot, length);
}

int PgLoadReservationCache(void)
{
    PGresult* result = SelectRows(kSelectLiveReservations);
    if (result == nullptr)
        return -1;
    int rows = PQntuples(result);
    ReservationCacheData cache;
    memset(&cache, 0, sizeof cache);
    cache.ids = (int*)AllocateCacheArray(rows, sizeof(int));
    cache.serviceIds = (int*)AllocateCacheArray(rows, sizeof(int));
    cache.covers = (int*)AllocateCacheArray(rows, sizeof(int));
    cache.dateTexts = (char(*)[kDateTextSize])AllocateCacheArray(rows, kDateTextSize);
    IndexBuilder b;
    int failed = cache.ids == nullptr || cache.serviceIds == nullptr || cache.covers == nullptr ||
                 cache.dateTexts == nullptr;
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

int PgRefreshKeptReservations(const int* ids, int count)
{
    PGresult* result = PgRunWithIds("SELECT id,service,people,date FROM RESERVATIONS "
                                    "WHERE deleted=0 AND id=ANY($1::bigint[]) ORDER BY id",
                                    ids, count);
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
