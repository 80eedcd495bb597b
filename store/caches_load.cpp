// Reading rows into the caches: the in-memory lists of live records that
// painting and seating read many times over (services, table categories with
// their seats, and reservations with their service, covers and date).
//
// Each cache is built by one SELECT of its live rows in ascending id order,
// which the book's engine reads into these arrays. The reservations are
// indexed by day and service as they arrive (see caches_day_index.cpp); when
// and how the reservation cache is loaded, kept and brought up to date is the
// business of caches_refresh.cpp.
//
// Index of sections:
//   [SECTION] Arrays and columns
//   [SECTION] Services and table categories
//   [SECTION] Reservations
#include "store/caches_internal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

ServiceCacheData ServiceCache;
TableCategoryCacheData TableCategoryCache;
ReservationCacheData ReservationCache;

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

// ---------------------------------------------------------------------------
// [SECTION] Services and table categories
// ---------------------------------------------------------------------------

// The rows of one SELECT whose first column is the id and whose other columns
// are the integer fields, into `arrays` (ids first), `fieldCount` arrays in
// all, read by the book's engine (loadNumberRows). Gives the count, -1 when
// out of memory or unreadable (the arrays are then released).
int CacheRowsComplete;

static int LoadNumberRows(const char* sql, int** arrays, int fieldCount)
{
    CacheRowsComplete = 0;
    if (Store.engine != nullptr)
        return Store.engine->loadNumberRows(sql, arrays, fieldCount, &CacheRowsComplete);
    // No book open: the cache loads empty, as from a book without rows.
    for (int f = 0; f < fieldCount; f++) {
        arrays[f] = (int*)AllocateCacheArray(0, sizeof(int));
        if (arrays[f] == nullptr) {
            for (int g = 0; g < fieldCount; g++) {
                free(arrays[g]);
                arrays[g] = nullptr;
            }
            return -1;
        }
    }
    return 0;
}

int LoadServiceCache(void)
{
    if (!ServiceCache.loaded) {
        int* arrays[1] = {nullptr};
        int count = LoadNumberRows("SELECT id FROM SERVICES WHERE deleted=0 ORDER BY id", arrays, 1);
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
        int count = LoadNumberRows(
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

const char* ReservationCacheColumns(void)
{
    return Store.eveningColumns ? "id,service,people,date,status,time,tables"
                                : "id,service,people,date,NULL,NULL,NULL";
}

void FillEvening(ReservationEvening* evening, int status, const char* time, const char* tables)
{
    memset(evening, 0, sizeof *evening);
    evening->status = (signed char)(status >= kStatusBooked && status <= kStatusCancelled ? status : kStatusBooked);
    evening->minutes = (short)ParseTimeOfDay(time);
    if (tables == nullptr)
        return;
    int count = 0, value = 0, digits = 0;
    for (const char* p = tables;; p++) {
        if (*p >= '0' && *p <= '9') {
            value = value * 10 + (*p - '0');
            if (++digits > 3)
                return;
            continue;
        }
        if ((*p != ',' && *p != 0) || digits == 0 || value < 1 || value > 255 || count == kKeptTablesCapacity)
            return;
        evening->kept[count++] = (unsigned char)value;
        value = 0;
        digits = 0;
        if (*p == 0)
            break;
    }
    evening->keptCount = (unsigned char)count;
}

void FormatKeptTables(char* buf, int size, const ReservationEvening* evening)
{
    int at = 0;
    buf[0] = 0;
    for (int i = 0; evening != nullptr && i < evening->keptCount && at < size; i++)
        at += snprintf(buf + at, (size_t)(size - at), i == 0 ? "%u" : ",%u", (unsigned)evening->kept[i]);
}

int CopyDateText(char* slot, const char* text)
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
    free(cache->evenings);
    memset(cache, 0, sizeof *cache);
}

int GrowReservationArrays(ReservationCacheData* cache, int room)
{
    if (GrowCacheArray((void**)&cache->ids, room, sizeof(int)) != 0 ||
        GrowCacheArray((void**)&cache->serviceIds, room, sizeof(int)) != 0 ||
        GrowCacheArray((void**)&cache->covers, room, sizeof(int)) != 0 ||
        GrowCacheArray((void**)&cache->dateTexts, room, kDateTextSize) != 0 ||
        GrowCacheArray((void**)&cache->evenings, room, sizeof(ReservationEvening)) != 0)
        return -1;
    return 0;
}

int AllocateReservationArrays(ReservationCacheData* cache, int room)
{
    memset(cache, 0, sizeof *cache);
    cache->ids = (int*)AllocateCacheArray(room, sizeof(int));
    cache->serviceIds = (int*)AllocateCacheArray(room, sizeof(int));
    cache->covers = (int*)AllocateCacheArray(room, sizeof(int));
    cache->dateTexts = (char(*)[kDateTextSize])AllocateCacheArray(room, kDateTextSize);
    cache->evenings = (ReservationEvening*)AllocateCacheArray(room, sizeof(ReservationEvening));
    if (cache->ids == nullptr || cache->serviceIds == nullptr || cache->covers == nullptr ||
        cache->dateTexts == nullptr || cache->evenings == nullptr) {
        ReleaseReservationArrays(cache);
        return -1;
    }
    return 0;
}

void TrimReservationArrays(ReservationCacheData* cache, int count)
{
    TrimCacheArray((void**)&cache->ids, count, sizeof(int));
    TrimCacheArray((void**)&cache->serviceIds, count, sizeof(int));
    TrimCacheArray((void**)&cache->covers, count, sizeof(int));
    TrimCacheArray((void**)&cache->dateTexts, count, kDateTextSize);
    TrimCacheArray((void**)&cache->evenings, count, sizeof(ReservationEvening));
}
