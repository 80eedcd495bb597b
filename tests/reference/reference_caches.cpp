// The record caches as first written (see reference_caches.h): two walks of
// the id enumeration per load, one statement per cached field and record, and
// a linear scan per lookup. Keep this file plain: it is the yardstick.
#include "tests/reference/reference_caches.h"

#include <stdlib.h>
#include <string.h>

// Keeps the service, table category and reservation caches as global parallel arrays, filled once
// and kept until the matching free function zeroes them. Each load walks the id enumeration twice:
// once to count, then again to fill. Each field of each record comes from its own getter call.
// Reservation lookups scan the arrays in enumeration order. ReferenceNextReservationOn never loads
// anything, so it only answers after ReferenceFirstReservationOn or ReferenceLoadReservationCache
// has loaded the cache.
ServiceCacheData ReferenceServiceCache;
TableCategoryCacheData ReferenceTableCategoryCache;
ReservationCacheData ReferenceReservationCache;

// At least one entry is asked for, so an empty enumeration still gets an allocation and is not
// taken as a failure.
static void* AllocateZeroed(int count, size_t entrySize)
{
    return calloc(count > 0 ? (size_t)count : 1, entrySize);
}

int ReferenceLoadServiceCache(void)
{
    ServiceCacheData& c = ReferenceServiceCache;
    if (!c.loaded) {
        int count = 0;
        for (int id = FirstServiceId(); id >= 0; id = NextServiceId(id))
            count++;
        int* ids = (int*)AllocateZeroed(count, sizeof(int));
        if (ids == nullptr)
            return -1;
        int filled = 0;
        // The second walk stops at the first count, so it cannot write past the arrays; count then
        // holds how many ids were actually stored.
        for (int id = FirstServiceId(); id >= 0 && filled < count; id = NextServiceId(id))
            ids[filled++] = id;
        c.ids = ids;
        c.count = filled;
        c.loaded = 1;
    }
    // Gives -1 both when there are no services and when the allocation fails.
    return c.count > 0 ? c.ids[0] : -1;
}

void ReferenceFreeServiceCache(void)
{
    free(ReferenceServiceCache.ids);
    // Zeroing clears loaded, so the next load reads the store again, and it nulls the pointers, so
    // a second free call only frees null.
    memset(&ReferenceServiceCache, 0, sizeof ReferenceServiceCache);
}

int ReferenceLoadTableCategoryCache(void)
{
    TableCategoryCacheData& c = ReferenceTableCategoryCache;
    if (!c.loaded) {
        int count = 0;
        for (int id = FirstTableCategoryId(); id >= 0; id = NextTableCategoryId(id))
            count++;
        int* ids = (int*)AllocateZeroed(count, sizeof(int));
        int* capacities = (int*)AllocateZeroed(count, sizeof(int));
        int* numbers = (int*)AllocateZeroed(count, sizeof(int));
        // All three are freed because any of them may have been allocated before another one
        // failed.
        if (ids == nullptr || capacities == nullptr || numbers == nullptr) {
            free(ids);
            free(capacities);
            free(numbers);
            return -1;
        }
        int filled = 0;
        for (int id = FirstTableCategoryId(); id >= 0 && filled < count; id = NextTableCategoryId(id)) {
            ids[filled] = id;
            capacities[filled] = GetTableCapacity(id);
            numbers[filled] = GetTableNumber(id);
            filled++;
        }
        c.ids = ids;
        c.capacities = capacities;
        c.numbers = numbers;
        c.count = filled;
        c.loaded = 1;
    }
    return c.count > 0 ? c.ids[0] : -1;
}

void ReferenceFreeTableCategoryCache(void)
{
    free(ReferenceTableCategoryCache.ids);
    free(ReferenceTableCategoryCache.capacities);
    free(ReferenceTableCategoryCache.numbers);
    memset(&ReferenceTableCategoryCache, 0, sizeof ReferenceTableCategoryCache);
}

int ReferenceLoadReservationCache(void)
{
    ReservationCacheData& c = ReferenceReservationCache;
    // A cache that is already loaded is never refreshed; the caller must free it to see later
    // changes.
    if (c.loaded)
        return 0;
    int count = 0;
    for (int id = FirstReservationId(); id >= 0; id = NextReservationId(id))
        count++;
    int* ids = (int*)AllocateZeroed(count, sizeof(int));
    int* serviceIds = (int*)AllocateZeroed(count, sizeof(int));
    int* covers = (int*)AllocateZeroed(count, sizeof(int));
    char(*dateTexts)[kDateTextSize] = (char(*)[kDateTextSize])AllocateZeroed(count, kDateTextSize);
    if (ids == nullptr || serviceIds == nullptr || covers == nullptr || dateTexts == nullptr) {
        free(ids);
        free(serviceIds);
        free(covers);
        free(dateTexts);
        return -3;
    }
    int filled = 0;
    for (int id = FirstReservationId(); id >= 0 && filled < count; id = NextReservationId(id)) {
        ids[filled] = id;
        serviceIds[filled] = GetReservationService(id);
        covers[filled] = GetReservationPeople(id);
        GetReservationDate(dateTexts[filled], id);
        filled++;
    }
    c.ids = ids;
    c.serviceIds = serviceIds;
    c.covers = covers;
    c.dateTexts = dateTexts;
    c.count = filled;
    c.loaded = 1;
    return 0;
}

void ReferenceFreeReservationCache(void)
{
    free(ReferenceReservationCache.ids);
    free(ReferenceReservationCache.serviceIds);
    free(ReferenceReservationCache.covers);
    free(ReferenceReservationCache.dateTexts);
    memset(&ReferenceReservationCache, 0, sizeof ReferenceReservationCache);
}

void ReferenceFreeAllCaches(void)
{
    ReferenceFreeServiceCache();
    ReferenceFreeTableCategoryCache();
    ReferenceFreeReservationCache();
}

// The decimal number at `position` of a date text, up to the first non-digit;
// -1 when the text is shorter or has no digit there.
static int DateFieldAt(const char* text, int position)
{
    // strnlen stops at kDateTextSize, so a text without a terminator is still bounded. A position
    // at or past the end gives -1.
    if ((int)strnlen(text, kDateTextSize) <= position)
        return -1;
    const char* p = text + position;
    if (*p < '0' || *p > '9')
        return -1;
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        // Digits past 100000 are still consumed but no longer added, so a long run of digits
        // cannot overflow. For "2024-03-14", position 0 gives 2024, position 5 gives 3 and
        // position 8 gives 14.
        if (value < 100000)
            value = value * 10 + (*p - '0');
        p++;
    }
    return value;
}

// Service first, then the day at 8, the month at 5 and the year at 0.
static int ReservationMatches(int index, int serviceId, int day, int month, int year)
{
    const ReservationCacheData& c = ReferenceReservationCache;
    const char* date = c.dateTexts[index];
    // The && evaluates left to right and stops at the first mismatch, so the date text is only
    // parsed for rows of the wanted service.
    return c.serviceIds[index] == serviceId && DateFieldAt(date, 8) == day &&
           DateFieldAt(date, 5) == month && DateFieldAt(date, 0) == year;
}

int ReferenceFirstReservationOn(int serviceId, int day, int month, int year)
{
    if (ReferenceLoadReservationCache() != 0)
        return -3;
    // The first match in cache order is the answer, so lookups follow the enumeration's order.
    for (int i = 0; i < ReferenceReservationCache.count; i++) {
        if (ReservationMatches(i, serviceId, day, month, year))
            return ReferenceReservationCache.ids[i];
    }
    return -1;
}

int ReferenceNextReservationOn(int previousId, int serviceId, int day, int month, int year)
{
    const ReservationCacheData& c = ReferenceReservationCache;
    // Before any load this answers -1, the same as "no further reservation".
    if (!c.loaded)
        return -1;
    int position = -1;
    // The search stops one short of the end, because a previousId in the last slot has nothing
    // after it. With duplicate ids, the first occurrence is the one used.
    for (int i = 0; i < c.count - 1; i++) {
        if (c.ids[i] == previousId) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return -1;
    // The scan resumes just after previousId's slot. Each call rescans from the start, so a full
    // walk of one day costs time quadratic in the cache size.
    for (int i = position + 1; i < c.count; i++) {
        if (ReservationMatches(i, serviceId, day, month, year))
            return c.ids[i];
    }
    return -1;
}

int ReferenceCachedPeople(int reservationId)
{
    const ReservationCacheData& c = ReferenceReservationCache;
    // Gives -1 when the cache is not loaded, when it is empty, and when the id is absent.
    if (!c.loaded || c.count == 0)
        return -1;
    for (int i = 0; i < c.count; i++) {
        if (c.ids[i] == reservationId)
            return c.covers[i];
    }
    return -1;
}
