// The in-memory lists of live records that painting and seating read many
// times over: services, table categories with their seats, and reservations
// with their service, covers and date.
//
// Each cache is built on first use by one SELECT of its live rows in
// ascending id order, and is dropped whole after a write of its kind; the next
// use builds it again. The reservation cache also gets an index by day and
// service while it loads, because the occupancy grid asks for every day and
// service of two months and a day list paint asks twice per service: with
// years of reservations a scan of the whole cache per question would freeze
// the front desk.
//
// The contents must stay exactly what reading each field with its own
// statement gives (the tests compare the two on random stores), so every
// number goes through the same text conversion and every date text through
// the same 64-byte copy as the one-field reads.
//
// Index of sections:
//   [SECTION] Reading rows
//   [SECTION] Services
//   [SECTION] Table categories
//   [SECTION] Reservations: loading
//   [SECTION] Reservations: index by day and service
//   [SECTION] Reservations: lookups
#include "store/store.h"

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
// First room of the arrays that grow while rows arrive.
enum { kInitialRoom = 256 };

// calloc of at least one entry, so that an empty cache still counts as
// loaded (calloc(0) may give null, which would read as "out of memory").
static void* AllocateZeroed(int count, size_t entrySize)
{
    return calloc(count > 0 ? (size_t)count : 1, entrySize);
}

// ---------------------------------------------------------------------------
// [SECTION] Reading rows
// ---------------------------------------------------------------------------

// The integer value of column `column` as the one-field reads give it: the
// column text cut to 31 characters and read by ParseDecimal. A stored integer
// (the usual case) skips the text and is clamped as ParseDecimal clamps.
static int ColumnAsInt(sqlite3_stmt* statement, int column)
{
    int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_INTEGER) {
        sqlite3_int64 value = sqlite3_column_int64(statement, column);
        if (value > INT_MAX)
            return INT_MAX;
        if (value < INT_MIN)
            return INT_MIN;
        return (int)value;
    }
    if (type == SQLITE_NULL)
        return 0;
    const char* text = (const char*)sqlite3_column_text(statement, column);
    char buf[kIntTextCapacity];
    memset(buf, 0, sizeof buf);
    if (text != nullptr)
        strncpy(buf, text, sizeof buf - 1);
    return ParseDecimal(buf);
}

// Prepares one SELECT on ui.db; null when there is no store or it fails.
static sqlite3_stmt* PrepareSelect(const char* sql)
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

// Grows an array to `room` entries; the old block stays valid on failure.
static int GrowArray(void** array, int room, size_t entrySize)
{
    void* grown = realloc(*array, (size_t)room * entrySize);
    if (grown == nullptr)
        return -1;
    *array = grown;
    return 0;
}

// Gives back the unused end of an array once its count is known.
static void TrimArray(void** array, int count, size_t entrySize)
{
    void* trimmed = realloc(*array, (size_t)(count > 0 ? count : 1) * entrySize);
    if (trimmed != nullptr)
        *array = trimmed;
}

// ---------------------------------------------------------------------------
// [SECTION] Services
// ---------------------------------------------------------------------------

// Steps one SELECT whose first column is the id and whose other columns are
// the integer fields, into `arrays` (ids first), `fieldCount` arrays in all.
// A failing step ends the rows early, as a failing enumeration does; a
// negative id ends them too, as it ends the id enumeration. The arrays are
// allocated here (zeroed, at least one entry). Gives the count, -1 when out of
// memory (the arrays are then released).
static int LoadIntRows(const char* sql, int** arrays, int fieldCount)
{
    int room = kInitialRoom;
    int failed = 0;
    for (int f = 0; f < fieldCount; f++) {
        arrays[f] = (int*)AllocateZeroed(room, sizeof(int));
        if (arrays[f] == nullptr)
            failed = 1;
    }
    int count = 0;
    sqlite3_stmt* statement = failed ? nullptr : PrepareSelect(sql);
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        int id = ColumnAsInt(statement, 0);
        if (id < 0)
            break;
        if (count == room) {
            room *= 2;
            for (int f = 0; f < fieldCount && !failed; f++)
                failed = GrowArray((void**)&arrays[f], room, sizeof(int)) != 0;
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
        TrimArray((void**)&arrays[f], count, sizeof(int));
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

// ---------------------------------------------------------------------------
// [SECTION] Table categories
// ---------------------------------------------------------------------------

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
// [SECTION] Reservations: loading
// ---------------------------------------------------------------------------

// The index of the reservation cache by (service, day, month, year), built
// with the cache and released with it.
//
// Reservations of one service and day form a chain in ascending position:
// nextSameDay[p] is the next position of the same service and day after p, or
// -1. dayHeads is an open-addressing hash table (linear probing, a power of
// two of slots, at most half full) that gives the first position of each
// chain, -1 in an empty slot. The key of a slot is not stored: it is read
// back from the cached entry at the head position, which keeps the table at
// four bytes a slot whatever the number of distinct days.
struct DayIndex {
    int* nextSameDay; // ReservationCache.count entries
    int* dayHeads;    // headMask + 1 slots
    unsigned headMask;
    int lastPosition; // position of the id last returned or looked up, -1 when none
};
static DayIndex dayIndex = {nullptr, nullptr, 0, -1};

// The fields of a date text as the day matching reads them.
struct DateKey {
    int serviceId;
    int day;   // from character 8
    int month; // from character 5
    int year;  // from character 0
};

// The decimal number that starts at `position` of a date text of `length`
// characters, read up to the first non-digit; -1 when the text is shorter or
// has no digit there, so that an empty or damaged date never matches a day.
static int DateFieldAt(const char* text, int length, int position)
{
    if (length <= position)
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

static DateKey KeyOfPosition(int position)
{
    const char* text = ReservationCache.dateTexts[position];
    int length = (int)strnlen(text, kDateTextSize);
    DateKey key;
    key.serviceId = ReservationCache.serviceIds[position];
    key.day = DateFieldAt(text, length, 8);
    key.month = DateFieldAt(text, length, 5);
    key.year = DateFieldAt(text, length, 0);
    return key;
}

static int SameKey(const DateKey* a, const DateKey* b)
{
    return a->serviceId == b->serviceId && a->day == b->day && a->month == b->month &&
           a->year == b->year;
}

static unsigned HashKey(const DateKey* key)
{
    unsigned h = (unsigned)key->year;
    h = h * 0x9E3779B1u + (unsigned)key->month;
    h = h * 0x9E3779B1u + (unsigned)key->day;
    h = h * 0x9E3779B1u + (unsigned)key->serviceId;
    // Final mix so that neighbouring days spread over the whole table.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

static void FreeDayIndex(void)
{
    free(dayIndex.nextSameDay);
    free(dayIndex.dayHeads);
    dayIndex.nextSameDay = nullptr;
    dayIndex.dayHeads = nullptr;
    dayIndex.headMask = 0;
    dayIndex.lastPosition = -1;
}

// One slot of the table used only while the index is built: the chain's key,
// its first and its last position.
struct BuildSlot {
    DateKey key;
    int head; // -1 in an empty slot
    int tail;
};

// Puts every slot of `from` into `to` (empty, `mask` + 1 slots).
static void RehashSlots(const BuildSlot* from, unsigned fromSlots, BuildSlot* to, unsigned mask)
{
    for (unsigned i = 0; i <= mask; i++)
        to[i].head = -1;
    for (unsigned i = 0; i < fromSlots; i++) {
        if (from[i].head < 0)
            continue;
        unsigned s = HashKey(&from[i].key) & mask;
        while (to[s].head >= 0)
            s = (s + 1) & mask;
        to[s] = from[i];
    }
}

// Builds the chains and the head table over the loaded cache. 0, or -1 when
// out of memory (nothing is then kept).
static int BuildDayIndex(void)
{
    int count = ReservationCache.count;
    int* next = (int*)AllocateZeroed(count, sizeof(int));
    unsigned slots = 1024;
    BuildSlot* build = (BuildSlot*)malloc(slots * sizeof(BuildSlot));
    if (next == nullptr || build == nullptr) {
        free(next);
        free(build);
        return -1;
    }
    for (unsigned i = 0; i < slots; i++)
        build[i].head = -1;
    unsigned used = 0;

    for (int p = 0; p < count; p++) {
        next[p] = -1;
        DateKey key = KeyOfPosition(p);
        unsigned mask = slots - 1;
        unsigned s = HashKey(&key) & mask;
        while (build[s].head >= 0 && !SameKey(&build[s].key, &key))
            s = (s + 1) & mask;
        if (build[s].head >= 0) {
            next[build[s].tail] = p;
            build[s].tail = p;
            continue;
        }
        build[s].key = key;
        build[s].head = p;
        build[s].tail = p;
        used++;
        if (used * 2 > slots) {
            BuildSlot* larger = (BuildSlot*)malloc(2 * slots * sizeof(BuildSlot));
            if (larger == nullptr) {
                free(next);
                free(build);
                return -1;
            }
            RehashSlots(build, slots, larger, 2 * slots - 1);
            free(build);
            build = larger;
            slots *= 2;
        }
    }

    int* heads = (int*)malloc(slots * sizeof(int));
    if (heads == nullptr) {
        free(next);
        free(build);
        return -1;
    }
    for (unsigned i = 0; i < slots; i++)
        heads[i] = build[i].head;
    free(build);
    dayIndex.nextSameDay = next;
    dayIndex.dayHeads = heads;
    dayIndex.headMask = slots - 1;
    dayIndex.lastPosition = -1;
    return 0;
}

// Copies a date column into its slot as the one-field read does: the text up
// to its first NUL, cut to 63 characters, the rest of the slot zero.
static void CopyDateText(char* slot, const char* text)
{
    memset(slot, 0, kDateTextSize);
    if (text != nullptr)
        strncpy(slot, text, kDateTextSize - 1);
}

static void ReleaseReservationArrays(int* ids, int* serviceIds, int* covers, void* dateTexts)
{
    free(ids);
    free(serviceIds);
    free(covers);
    free(dateTexts);
}

// 0 when loaded (or already loaded), -3 when the arrays cannot be allocated.
static int LoadReservationCache(void)
{
    if (ReservationCache.loaded)
        return 0;
    int room = kInitialRoom;
    int* ids = (int*)AllocateZeroed(room, sizeof(int));
    int* serviceIds = (int*)AllocateZeroed(room, sizeof(int));
    int* covers = (int*)AllocateZeroed(room, sizeof(int));
    char(*dateTexts)[kDateTextSize] = (char(*)[kDateTextSize])AllocateZeroed(room, kDateTextSize);
    int failed = ids == nullptr || serviceIds == nullptr || covers == nullptr || dateTexts == nullptr;

    int count = 0;
    sqlite3_stmt* statement =
        failed ? nullptr
               : PrepareSelect("SELECT id,service,people,date FROM RESERVATIONS WHERE deleted=0 ORDER BY id");
    while (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        int id = ColumnAsInt(statement, 0);
        if (id < 0)
            break;
        if (count == room) {
            room *= 2;
            failed = GrowArray((void**)&ids, room, sizeof(int)) != 0 ||
                     GrowArray((void**)&serviceIds, room, sizeof(int)) != 0 ||
                     GrowArray((void**)&covers, room, sizeof(int)) != 0 ||
                     GrowArray((void**)&dateTexts, room, kDateTextSize) != 0;
            if (failed)
                break;
        }
        ids[count] = id;
        serviceIds[count] = ColumnAsInt(statement, 1);
        covers[count] = ColumnAsInt(statement, 2);
        // NULL reads as an empty text, as in the one-field read.
        CopyDateText(dateTexts[count], (const char*)sqlite3_column_text(statement, 3));
        count++;
    }
    sqlite3_finalize(statement);
    if (failed) {
        ReleaseReservationArrays(ids, serviceIds, covers, dateTexts);
        return -3;
    }
    TrimArray((void**)&ids, count, sizeof(int));
    TrimArray((void**)&serviceIds, count, sizeof(int));
    TrimArray((void**)&covers, count, sizeof(int));
    TrimArray((void**)&dateTexts, count, kDateTextSize);

    ReservationCache.ids = ids;
    ReservationCache.serviceIds = serviceIds;
    ReservationCache.covers = covers;
    ReservationCache.dateTexts = dateTexts;
    ReservationCache.count = count;
    if (BuildDayIndex() != 0) {
        ReleaseReservationArrays(ids, serviceIds, covers, dateTexts);
        memset(&ReservationCache, 0, sizeof ReservationCache);
        return -3;
    }
    ReservationCache.loaded = 1;
    return 0;
}

void FreeReservationCache(void)
{
    ReleaseReservationArrays(ReservationCache.ids, ReservationCache.serviceIds, ReservationCache.covers,
                             ReservationCache.dateTexts);
    memset(&ReservationCache, 0, sizeof ReservationCache);
    FreeDayIndex();
}

// ---------------------------------------------------------------------------
// [SECTION] Reservations: index by day and service
// ---------------------------------------------------------------------------

// First position of the reservations of that service on that day, -1 when
// there is none.
static int FirstPositionOn(const DateKey* key)
{
    if (dayIndex.dayHeads == nullptr)
        return -1;
    unsigned s = HashKey(key) & dayIndex.headMask;
    while (dayIndex.dayHeads[s] >= 0) {
        int head = dayIndex.dayHeads[s];
        DateKey headKey = KeyOfPosition(head);
        if (SameKey(&headKey, key))
            return head;
        s = (s + 1) & dayIndex.headMask;
    }
    return -1;
}

// Position of a cached id among positions 0 to limit - 1, -1 when absent.
// Ids are ascending, so a binary search finds it; the position last handed
// out is tried first, since callers walk a day and ask for covers one
// reservation after the other.
static int PositionOfId(int id, int limit)
{
    int last = dayIndex.lastPosition;
    if (last >= 0 && last < limit && ReservationCache.ids[last] == id)
        return last;
    int low = 0, high = limit - 1;
    while (low <= high) {
        int middle = low + (high - low) / 2;
        int value = ReservationCache.ids[middle];
        if (value == id)
            return middle;
        if (value < id)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

// The id at a position of the cache, remembered for the next lookup; -1 for
// no position.
static int IdAtPosition(int position)
{
    if (position < 0)
        return -1;
    dayIndex.lastPosition = position;
    return ReservationCache.ids[position];
}

// ---------------------------------------------------------------------------
// [SECTION] Reservations: lookups
// ---------------------------------------------------------------------------

int FirstReservationOn(int serviceId, int day, int month, int year)
{
    if (LoadReservationCache() != 0)
        return -3;
    DateKey key = {serviceId, day, month, year};
    return IdAtPosition(FirstPositionOn(&key));
}

int NextReservationOn(int previousId, int serviceId, int day, int month, int year)
{
    if (!ReservationCache.loaded)
        return -1;
    // The last position has no successor, so it is not searched.
    int position = PositionOfId(previousId, ReservationCache.count - 1);
    if (position < 0)
        return -1;
    DateKey key = {serviceId, day, month, year};
    DateKey previousKey = KeyOfPosition(position);
    if (SameKey(&previousKey, &key))
        return IdAtPosition(dayIndex.nextSameDay[position]);
    // A previous id of another day or service: the first of the asked day
    // that comes after it.
    int p = FirstPositionOn(&key);
    while (p >= 0 && p <= position)
        p = dayIndex.nextSameDay[p];
    return IdAtPosition(p);
}

int CachedPeople(int reservationId)
{
    if (!ReservationCache.loaded || ReservationCache.count == 0)
        return -1;
    int position = PositionOfId(reservationId, ReservationCache.count);
    if (position < 0)
        return -1;
    return ReservationCache.covers[position];
}
