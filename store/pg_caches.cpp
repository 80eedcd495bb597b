// The caches' loads from a server: the same arrays, the same conversions and
// the same day index as the loads from a SQLite file (caches_load.cpp), from
// one result per cache. Another desk may write at any time, so the
// reservation cache is always read whole; only the rows that changed will be
// read once the desks tell each other what they wrote.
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
static PGresult* SelectRows(const char* sql)
{
    if (ServerConnection() == nullptr)
        return nullptr;
    PGresult* result = PQexec(ServerConnection(), sql);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        PQclear(result);
        return nullptr;
    }
    return result;
}

int PgLoadIntRows(const char* sql, int** arrays, int fieldCount)
{
    PGresult* result = SelectRows(sql);
    int rows = result != nullptr ? PQntuples(result) : 0;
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

int PgLoadReservationCache(void)
{
    DiscardReservationCache();
    PGresult* result = SelectRows(kSelectLiveReservations);
    int rows = result != nullptr ? PQntuples(result) : 0;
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
        int serviceId = ResultInt(result, r, 1);
        cache.ids[count] = id;
        cache.serviceIds[count] = serviceId;
        cache.covers[count] = ResultInt(result, r, 2);
        // The date as the one-field read copies it: cut to 63 bytes, the
        // rest of the slot zero; NULL reads as an empty text.
        char* slot = cache.dateTexts[count];
        memset(slot, 0, kDateTextSize);
        int length = 0;
        if (!PQgetisnull(result, r, 3))
            length = TextFromServer(PQgetvalue(result, r, 3), slot, kDateTextSize);
        DateKey key = DateKeyOfText(serviceId, slot, length);
        if (AddToIndex(&b, count, &key) != 0) {
            failed = 1;
            break;
        }
        count++;
    }
    PQclear(result);
    if (failed || FinishIndex(&b, count) != 0) {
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
