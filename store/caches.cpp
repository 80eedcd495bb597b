// The in-memory lists of live records that painting and seating read many
// times over: services, table categories with their seats, and reservations
// with their service, covers and date.
//
// Each cache is built on first use from the id enumerations and the one-field
// reads, in ascending id order, and is dropped whole after a write of its kind;
// the next use builds it again. Lookups are plain linear scans. This is the
// simple reference procedure: it runs one statement per cached field.
#include "store/store.h"

#include <stdlib.h>
#include <string.h>

ServiceCacheData ServiceCache;
TableCategoryCacheData TableCategoryCache;
ReservationCacheData ReservationCache;

// calloc of at least one entry, so that an empty cache still counts as
// loaded (calloc(0) may give null, which would read as "out of memory").
static void* AllocateZeroed(int count, size_t entrySize)
{
    return calloc(count > 0 ? (size_t)count : 1, entrySize);
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

int LoadServiceCache(void)
{
    if (!ServiceCache.loaded) {
        int count = 0;
        for (int id = FirstServiceId(); id >= 0; id = NextServiceId(id))
            count++;
        int* ids = (int*)AllocateZeroed(count, sizeof(int));
        if (ids == nullptr)
            return -1;
        // A statement failing in this pass ends it early: only what was read counts.
        int filled = 0;
        for (int id = FirstServiceId(); id >= 0 && filled < count; id = NextServiceId(id))
            ids[filled++] = id;
        ServiceCache.ids = ids;
        ServiceCache.count = filled;
        ServiceCache.loaded = 1;
    }
    return ServiceCache.count > 0 ? ServiceCache.ids[0] : -1;
}

void FreeServiceCache(void)
{
    free(ServiceCache.ids);
    memset(&ServiceCache, 0, sizeof ServiceCache);
}

// ---------------------------------------------------------------------------
// Table categories
// ---------------------------------------------------------------------------

int LoadTableCategoryCache(void)
{
    if (!TableCategoryCache.loaded) {
        int count = 0;
        for (int id = FirstTableCategoryId(); id >= 0; id = NextTableCategoryId(id))
            count++;
        int* ids = (int*)AllocateZeroed(count, sizeof(int));
        int* capacities = (int*)AllocateZeroed(count, sizeof(int));
        int* numbers = (int*)AllocateZeroed(count, sizeof(int));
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
        TableCategoryCache.ids = ids;
        TableCategoryCache.capacities = capacities;
        TableCategoryCache.numbers = numbers;
        TableCategoryCache.count = filled;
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
// Reservations
// ---------------------------------------------------------------------------

// 0 when loaded (or already loaded), -3 when the arrays cannot be allocated.
static int LoadReservationCache(void)
{
    if (ReservationCache.loaded)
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
    ReservationCache.ids = ids;
    ReservationCache.serviceIds = serviceIds;
    ReservationCache.covers = covers;
    ReservationCache.dateTexts = dateTexts;
    ReservationCache.count = filled;
    ReservationCache.loaded = 1;
    return 0;
}

// The decimal number that starts at `position` of a date text, read up to the
// first non-digit; -1 when the text is shorter or has no digit there, so that
// an empty or damaged date never matches a day.
static int DateFieldAt(const char* text, int position)
{
    if ((int)strnlen(text, kDateTextSize) <= position)
        return -1;
    const char* p = text + position;
    if (*p < '0' || *p > '9')
        return -1;
    int value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < 100000)
            value = value * 10 + (*p - '0');
        p++;
    }
    return value;
}

// Whether the cached reservation at `index` is of that service on that day.
// "YYYY-MM-DD HH:MM:SS": the day at 8, the month at 5, the year at 0; the
// time of day plays no part.
static int ReservationMatches(int index, int serviceId, int day, int month, int year)
{
    const char* date = ReservationCache.dateTexts[index];
    return ReservationCache.serviceIds[index] == serviceId && DateFieldAt(date, 8) == day &&
           DateFieldAt(date, 5) == month && DateFieldAt(date, 0) == year;
}

int FirstReservationOn(int serviceId, int day, int month, int year)
{
    if (LoadReservationCache() != 0)
        return -3;
    for (int i = 0; i < ReservationCache.count; i++) {
        if (ReservationMatches(i, serviceId, day, month, year))
            return ReservationCache.ids[i];
    }
    return -1;
}

int NextReservationOn(int previousId, int serviceId, int day, int month, int year)
{
    if (!ReservationCache.loaded)
        return -1;
    // The last position has no successor, so it is not searched.
    int position = -1;
    for (int i = 0; i < ReservationCache.count - 1; i++) {
        if (ReservationCache.ids[i] == previousId) {
            position = i;
            break;
        }
    }
    if (position < 0)
        return -1;
    for (int i = position + 1; i < ReservationCache.count; i++) {
        if (ReservationMatches(i, serviceId, day, month, year))
            return ReservationCache.ids[i];
    }
    return -1;
}

int CachedPeople(int reservationId)
{
    if (!ReservationCache.loaded || ReservationCache.count == 0)
        return -1;
    for (int i = 0; i < ReservationCache.count; i++) {
        if (ReservationCache.ids[i] == reservationId)
            return ReservationCache.covers[i];
    }
    return -1;
}

void FreeReservationCache(void)
{
    free(ReservationCache.ids);
    free(ReservationCache.serviceIds);
    free(ReservationCache.covers);
    free(ReservationCache.dateTexts);
    memset(&ReservationCache, 0, sizeof ReservationCache);
}
