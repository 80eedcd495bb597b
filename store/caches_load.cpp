// Reading rows into the caches: the in-memory lists of live records that
// painting and seating read many times over (services, table categories with
// their seats, and reservations with their service, covers and date).
//
// Each cache is built by one SELECT of its live rows in ascending id order.
// The reservations are indexed by day and service as they arrive (see
// caches_day_index.cpp); when and how the reservation cache is loaded, kept
// and brought up to date is the business of caches_refresh.cpp.
//
// Index of sections:
//   [SECTION] Arrays and columns
//   [SECTION] Services and table categories
//   [SECTION] Reservations
#include "store/caches_internal.h"
#include "store/pg_engine.h"

#include "app/ui_state.h"

#include <limits.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>

ServiceCacheData ServiceCache;
TableCategoryCacheData TableCategoryCache;
ReservationCacheData ReservationCache;

// Room of the buffer into which the one-field reads copy a number's text.
enum { kIntTextCapacity = 32 };

// ---------------------------------------------------------------------------
// [SECTION] Arrays and columns
// ---------------------------------------------------------------------------

void* AllocateCacheArray(int count, size_t entrySize)
{
    return malloc((count > 0 ? (size_t)count : 1) * entrySize);
}

int GrowCacheArray(void** array, int room, size_t entrySize)
{
    void* grown = realloc(*array, (size_t)room * entrySize);
    if (grown == nullptr)
        return -1;
    *array = grown;
    return 0;
}

void TrimCacheArray(void** array, int count, size_t entrySize)
{
    void* trimmed = realloc(*array, (size_t)(count > 0 ? count : 1) * entrySize);
    if (trimmed != nullptr)
        *array = trimmed;
}

sqlite3_stmt* PrepareCacheSelect(const char* sql)
{
    if (ui.db == nullptr)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(ui.db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// The integer value of a column as the one-field reads give it: the column
// text cut to 31 characters and read by ParseDecimal. A stored integer (the
// usual case) is read as an integer, skipping the text, and clamped as
// ParseDecimal clamps.
//
// The column is taken once as a value and read through it: each column call
// of the engine enters and leaves the connection, and with years of
// reservations those calls would cost a noticeable part of the load. The
// connection is only ever used from one thread, where the engine allows it.
static int ValueAsInt(sqlite3_value* value)
{
    int type = sqlite3_value_type(value);
    if (type == SQLITE_INTEGER) {
        sqlite3_int64 number = sqlite3_value_int64(value);
        if (number > INT_MAX)
            return INT_MAX;
        if (number < INT_MIN)
            return INT_MIN;
        return (int)number;
    }
    if (type == SQLITE_NULL)
        return 0;
    const char* text = (const char*)sqlite3_value_text(value);
    char buf[kIntTextCapacity];
    memset(buf, 0, sizeof buf);
    if (text != nullptr)
        strncpy(buf, text, sizeof buf - 1);
    return ParseDecimal(buf);
}

static int ColumnAsInt(sqlite3_stmt* statement, int column)
{
    return ValueAsInt(sqlite3_column_value(statement, column));
}

// ---------------------------------------------------------------------------
// [SECTION] Services and table categories
// ---------------------------------------------------------------------------

// Steps one SELECT whose first column is the id and whose other columns are
// the integer fields, into `arrays` (ids first), `fieldCount` arrays in all.
// A failing step ends the rows early, as a failing enumeration does; a
// negative id ends them too, as it ends the id enumeration. The arrays are
// allocated here (at least one entry). Gives the count, -1 when out of
// memory (the arrays are then released).
int CacheRowsComplete;

static int LoadIntRows(const char* sql, int** arrays, int fieldCount)
{
    CacheRowsComplete = 0;
    if (StoreOnServer()) {
        int count = PgLoadIntRows(sql, arrays, fieldCount);
        CacheRowsComplete = count >= 0;
        return count;
    }
    int room = kInitialRoom;
    int failed = 0;
    for (int f = 0; f < fieldCount; f++) {
        arrays[f] = (int*)AllocateCacheArray(room, sizeof(int));
        if (arrays[f] == nullptr)
            failed = 1;
    }
    int count = 0;
    int rc = SQLITE_ERROR;
    sqlite3_stmt* statement = failed ? nullptr : PrepareCacheSelect(sql);
    while (statement != nullptr && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        int id = ColumnAsInt(statement, 0);
        if (id < 0) {
            rc = SQLITE_DONE;
            break;
        }
        if (count == room) {
            room *= 2;
            for (int f = 0; f < fieldCount && !failed; f++)
                failed = GrowCacheArray((void**)&arrays[f], room, sizeof(int)) != 0;
            if (failed)
                break;
        }
        arrays[0][count] = id;
        for (int f = 1; f < fieldCount; f++)
            arrays[f][count] = ColumnAsInt(statement, f);
        count++;
    }
    sqlite3_finalize(statement);
    if (failed) {
        for (int f = 0; f < fieldCount; f++) {
            free(arrays[f]);
            arrays[f] = nullptr;
        }
        return -1;
    }
    for (int f = 0; f < fieldCount; f++)
        TrimCacheArray((void**)&arrays[f], count, sizeof(int));
    CacheRowsComplete = rc == SQLITE_DONE;
    return count;
}

int LoadServiceCache(void)
{
    if (!ServiceCache.loaded) {
        int* arrays[1] = {nullptr};
        int count = LoadIntRows("SELECT id FROM SERVICES WHERE deleted=0 ORDER BY id", arrays, 1);
        if (count < 0)
            return -1;
        ServiceCache.ids = arrays[0];
        ServiceCache.count = count;
        ServiceCache.loaded = 1;
    }
    return ServiceCache.count > 0 ? ServiceCache.ids[0] : -1;
}

void FreeServiceCache(void)
{
    free(ServiceCache.ids);
    memset(&ServiceCache, 0, sizeof ServiceCache);
}

int LoadTableCategoryCache(void)
{
    if (!TableCategoryCache.loaded) {
        int* arrays[3] = {nullptr, nullptr, nullptr};
        int count = LoadIntRows(
            "SELECT id,capacity,number FROM RESOURCES WHERE deleted=0 ORDER BY id", arrays, 3);
        if (count < 0)
            return -1;
        TableCategoryCache.ids = arrays[0];
        TableCategoryCache.capacities = arrays[1];
        TableCategoryCache.numbers = arrays[2];
        TableCategoryCache.count = count;
        TableCategoryCache.loaded = 1;
    }
    return TableCategoryCache.count > 0 ? TableCategoryCache.ids[0] : -1;
}

void FreeTableCategoryCache(void)
{
    free(TableCategoryCache.ids);
    free(TableCategoryCache.capacities);
    free(TableCategoryCache.numbers);
    memset(&TableCategoryCache, 0, sizeof TableCategoryCache);
}

// ---------------------------------------------------------------------------
// [SECTION] Reservations
// ---------------------------------------------------------------------------

const char kSelectLiveReservations[] =
    "SELECT id,service,people,date FROM RESERVATIONS WHERE deleted=0 ORDER BY id";
const char kSelectLiveReservation[] =
    "SELECT id,service,people,date FROM RESERVATIONS WHERE deleted=0 AND id=?1";

// Copies a date column into its slot as the one-field read does: the text up
// to its first NUL, cut to 63 characters, the rest of the slot zero. Gives the
// length of the text kept.
static int CopyDateText(char* slot, const char* text)
{
    int length = text != nullptr ? (int)strnlen(text, kDateTextSize - 1) : 0;
    memcpy(slot, text != nullptr ? text : "", (size_t)length);
    memset(slot + length, 0, (size_t)(kDateTextSize - length));
    return length;
}

void ReleaseReservationArrays(ReservationCacheData* cache)
{
    free(cache->ids);
    free(cache->serviceIds);
    free(cache->covers);
    free(cache->dateTexts);
    memset(cache, 0, sizeof *cache);
}

int GrowReservationArrays(ReservationCacheData* cache, int room)
{
    if (GrowCacheArray((void**)&cache->ids, room, sizeof(int)) != 0 ||
        GrowCacheArray((void**)&cache->serviceIds, room, sizeof(int)) != 0 ||
        GrowCacheArray((void**)&cache->covers, room, sizeof(int)) != 0 ||
        GrowCacheArray((void**)&cache->dateTexts, room, kDateTextSize) != 0)
        return -1;
    return 0;
}

DateKey ReadReservationRow(sqlite3_stmt* statement, ReservationCacheData* cache, int p, int id)
{
    int serviceId = ColumnAsInt(statement, 1);
    cache->ids[p] = id;
    cache->serviceIds[p] = serviceId;
    cache->covers[p] = ColumnAsInt(statement, 2);
    // NULL reads as an empty text, as in the one-field read.
    char* slot = cache->dateTexts[p];
    int length = CopyDateText(slot, (const char*)sqlite3_value_text(sqlite3_column_value(statement, 3)));
    return DateKeyOfText(serviceId, slot, length);
}

// Most rows a reservation cache is given room for at once before the rows are
// read: a million reservations, about 76 MB of address space, most of it
// never touched when the rows are fewer.
enum { kLargestFirstRoom = 1 << 20 };

// Room for the live reservations of a first load: the largest id (one read
// down the table's tree), since ids are given in ascending order and every
// live row of the load has an id from 0 to it. Arrays of that room from the
// start are neither copied while they grow nor faulted in twice. Never less
// than kInitialRoom nor more than kLargestFirstRoom; a file with rows beyond
// it makes the arrays grow as they go.
static int FirstRoomForReservations(void)
{
    sqlite3_stmt* statement = PrepareCacheSelect("SELECT max(id) FROM RESERVATIONS");
    sqlite3_int64 largest = 0;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
        largest = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (largest < kInitialRoom)
        return kInitialRoom;
    return largest >= kLargestFirstRoom ? kLargestFirstRoom : (int)largest + 1;
}

// The id of the current row: the row id, always an integer. A negative id
// ends the rows, as it ends the id enumeration.
static int RowIdOf(sqlite3_stmt* statement)
{
    sqlite3_int64 rowId = sqlite3_value_int64(sqlite3_column_value(statement, 0));
    if (rowId < 0)
        return -1;
    return rowId > INT_MAX ? INT_MAX : (int)rowId;
}

int LoadAllReservations(int* complete)
{
    *complete = 0;
    // The arrays of the dropped cache, if any, are filled again: memory that
    // is already there, of about the right size, costs no page faults.
    ReservationCacheData cache = KeptReservations;
    memset(&KeptReservations, 0, sizeof KeptReservations);
    FreeDayIndex();
    int room = kInitialRoom;
    int failed = 0;
    if (cache.ids != nullptr) {
        room = cache.count + cache.count / 8 + kInitialRoom;
        failed = GrowReservationArrays(&cache, room) != 0;
    } else {
        room = FirstRoomForReservations();
        cache.ids = (int*)AllocateCacheArray(room, sizeof(int));
        cache.serviceIds = (int*)AllocateCacheArray(room, sizeof(int));
        cache.covers = (int*)AllocateCacheArray(room, sizeof(int));
        cache.dateTexts = (char(*)[kDateTextSize])AllocateCacheArray(room, kDateTextSize);
        failed = cache.ids == nullptr || cache.serviceIds == nullptr || cache.covers == nullptr ||
                 cache.dateTexts == nullptr;
    }
    IndexBuilder b;
    if (failed || BeginIndex(&b, room) != 0) {
        ReleaseReservationArrays(&cache);
        return -3;
    }

    int count = 0;
    int rc = SQLITE_ERROR;
    sqlite3_stmt* statement = PrepareCacheSelect(kSelectLiveReservations);
    while (statement != nullptr && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        int id = RowIdOf(statement);
        if (id < 0)
            break;
        TABLORA_ASSERT((count == 0 || id >= cache.ids[count - 1]) && "the rows come in ascending id order");
        if (count == room) {
            room *= 2;
            failed = GrowReservationArrays(&cache, room) != 0 ||
                     GrowCacheArray((void**)&b.next, room, sizeof(int)) != 0;
            if (failed)
                break;
        }
        DateKey key = ReadReservationRow(statement, &cache, count, id);
        if (AddToIndex(&b, count, &key) != 0) {
            failed = 1;
            break;
        }
        count++;
    }
    sqlite3_finalize(statement);
    if (failed || FinishIndex(&b, count) != 0) {
        AbandonIndex(&b);
        ReleaseReservationArrays(&cache);
        return -3;
    }
    TrimCacheArray((void**)&cache.ids, count, sizeof(int));
    TrimCacheArray((void**)&cache.serviceIds, count, sizeof(int));
    TrimCacheArray((void**)&cache.covers, count, sizeof(int));
    TrimCacheArray((void**)&cache.dateTexts, count, kDateTextSize);
    cache.count = count;
    cache.loaded = 1;
    ReservationCache = cache;
    *complete = rc == SQLITE_DONE;
    return 0;
}
