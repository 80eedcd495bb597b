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
// the front desk. For the same reason a dropped reservation cache is rebuilt
// from its old arrays and the rows written since, when the store's own
// operations made every change since it was loaded.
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
//   [SECTION] Reservations: keeping the cache across the store's own writes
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

// The integer value of a column as the one-field reads give it: the column
// text cut to 31 characters and read by ParseDecimal. A stored integer (the
// usual case) skips the text and is clamped as ParseDecimal clamps.
static int ColumnAsInt(sqlite3_stmt* statement, int column)
{
    int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_INTEGER) {
        sqlite3_int64 number = sqlite3_column_int64(statement, column);
        if (number > INT_MAX)
            return INT_MAX;
        if (number < INT_MIN)
            return INT_MIN;
        return (int)number;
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
// chain, kEmptySlot in a slot never used and kFreedSlot in one whose chain
// has gone (a probe goes on past it). The key of a slot is not stored: it is
// read back from the cached entry at the head position, which keeps the table
// at four bytes a slot whatever the number of distinct days.
struct DayIndex {
    int* nextSameDay;   // ReservationCache.count entries
    int* dayHeads;      // headMask + 1 slots
    unsigned headMask;
    unsigned slotsUsed; // slots that are not kEmptySlot
    int lastPosition;   // position of the id last returned or looked up, -1 when none
};
static DayIndex dayIndex = {nullptr, nullptr, 0, 0, -1};
enum { kEmptySlot = -1, kFreedSlot = -2 };

struct DateKey;
static int ChainSlotOf(const DateKey* key);

// The arrays of the dropped cache while the store is open, for the next load
// to bring up to date or to fill again (see the section on keeping the cache).
static ReservationCacheData keptReservations;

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

// The length of a date text as far as the matching looks: the fields start
// at characters 0, 5 and 8, so only whether the text reaches past 8 matters.
static int MatchedLength(const char* text)
{
    int length = 0;
    while (length < 9 && text[length] != 0)
        length++;
    return length;
}

static DateKey KeyOfPosition(int position)
{
    const char* text = ReservationCache.dateTexts[position];
    int length = MatchedLength(text);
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
    dayIndex.slotsUsed = 0;
    dayIndex.lastPosition = -1;
}

// One slot of the table used only while the index is built: the chain's key,
// its first and its last position.
struct BuildSlot {
    DateKey key;
    int head; // -1 in an empty slot
    int tail;
};

// The index while it is being built, one position after the other.
struct IndexBuilder {
    BuildSlot* slots;
    unsigned slotCount; // a power of two
    unsigned used;      // chains so far
    int* next;          // becomes dayIndex.nextSameDay; room for every position added
};

// 0, or -1 when out of memory (nothing is then held).
static int BeginIndex(IndexBuilder* b, int room)
{
    b->slotCount = 1024;
    b->used = 0;
    b->slots = (BuildSlot*)malloc(b->slotCount * sizeof(BuildSlot));
    b->next = (int*)AllocateZeroed(room, sizeof(int));
    if (b->slots == nullptr || b->next == nullptr) {
        free(b->slots);
        free(b->next);
        b->slots = nullptr;
        b->next = nullptr;
        return -1;
    }
    for (unsigned i = 0; i < b->slotCount; i++)
        b->slots[i].head = -1;
    return 0;
}

static void AbandonIndex(IndexBuilder* b)
{
    free(b->slots);
    free(b->next);
    b->slots = nullptr;
    b->next = nullptr;
}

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

// Asks the processor to fetch the slot where a key's probe starts: the rows
// come in id order and their days at random, so the slot is seldom in cache,
// and fetching it while the engine steps to the next row hides the wait.
static void PrefetchSlot(const IndexBuilder* b, unsigned hash)
{
    __builtin_prefetch(&b->slots[hash & (b->slotCount - 1)]);
}

// Appends `position` (the next one in ascending order) to the chain of its
// key, whose hash is given. 0, or -1 when out of memory.
static int AddHashedToIndex(IndexBuilder* b, int position, const DateKey* key, unsigned hash)
{
    b->next[position] = -1;
    unsigned mask = b->slotCount - 1;
    unsigned s = hash & mask;
    while (b->slots[s].head >= 0 && !SameKey(&b->slots[s].key, key))
        s = (s + 1) & mask;
    if (b->slots[s].head >= 0) {
        b->next[b->slots[s].tail] = position;
        b->slots[s].tail = position;
        return 0;
    }
    b->slots[s].key = *key;
    b->slots[s].head = position;
    b->slots[s].tail = position;
    b->used++;
    if (b->used * 2 <= b->slotCount)
        return 0;
    // Kept at most half full, so that a probe ends after a slot or two.
    BuildSlot* larger = (BuildSlot*)malloc(2 * b->slotCount * sizeof(BuildSlot));
    if (larger == nullptr)
        return -1;
    RehashSlots(b->slots, b->slotCount, larger, 2 * b->slotCount - 1);
    free(b->slots);
    b->slots = larger;
    b->slotCount *= 2;
    return 0;
}


// Keeps of the built index what lookups need: the chains and a table of
// chain heads alone. 0, or -1 when out of memory (nothing is then held).
static int FinishIndex(IndexBuilder* b, int count)
{
    int* heads = (int*)malloc(b->slotCount * sizeof(int));
    if (heads == nullptr) {
        AbandonIndex(b);
        return -1;
    }
    for (unsigned i = 0; i < b->slotCount; i++)
        heads[i] = b->slots[i].head;
    free(b->slots);
    b->slots = nullptr;
    TrimArray((void**)&b->next, count, sizeof(int));
    FreeDayIndex();
    dayIndex.nextSameDay = b->next;
    dayIndex.dayHeads = heads;
    dayIndex.headMask = b->slotCount - 1;
    dayIndex.slotsUsed = b->used;
    b->next = nullptr;
    return 0;
}

// How many entries ahead BuildDayIndex fetches the slots it will probe.
enum { kPrefetchDistance = 8 };

// Builds the index over the arrays of the cache as they stand. 0, or -1 when
// out of memory. The slots of the entries a few positions ahead are fetched
// while the current one is added, as the load does row by row.
static int BuildDayIndex(void)
{
    IndexBuilder b;
    int count = ReservationCache.count;
    if (BeginIndex(&b, count) != 0)
        return -1;
    DateKey keys[kPrefetchDistance];
    unsigned hashes[kPrefetchDistance];
    for (int p = 0; p < count + kPrefetchDistance; p++) {
        int ring = p % kPrefetchDistance;
        if (p >= kPrefetchDistance &&
            AddHashedToIndex(&b, p - kPrefetchDistance, &keys[ring], hashes[ring]) != 0) {
            AbandonIndex(&b);
            return -1;
        }
        if (p < count) {
            keys[ring] = KeyOfPosition(p);
            hashes[ring] = HashKey(&keys[ring]);
            PrefetchSlot(&b, hashes[ring]);
        }
    }
    return FinishIndex(&b, count);
}

// Copies a date column into its slot as the one-field read does: the text up
// to its first NUL, cut to 63 characters, the rest of the slot zero. Gives the
// length of the text kept. The slot is written whole in one go from a copy on
// the stack: the slots of years of reservations are far from the processor's
// cache, and one full write of each costs less than a copy and a fill.
static int CopyDateText(char* slot, const char* text)
{
    char whole[kDateTextSize];
    memset(whole, 0, sizeof whole);
    int length = 0;
    if (text != nullptr) {
        length = (int)strnlen(text, kDateTextSize - 1);
        memcpy(whole, text, (size_t)length);
    }
    memcpy(slot, whole, sizeof whole);
    return length;
}

static void ReleaseReservationArrays(ReservationCacheData* cache)
{
    free(cache->ids);
    free(cache->serviceIds);
    free(cache->covers);
    free(cache->dateTexts);
    memset(cache, 0, sizeof *cache);
}

// Reads one row of "SELECT id,service,people,date" into position `p` of the
// cache's arrays, which have room for it; gives the key of the row.
static DateKey ReadReservationRow(sqlite3_stmt* statement, ReservationCacheData* cache, int p, int id)
{
    cache->ids[p] = id;
    cache->serviceIds[p] = ColumnAsInt(statement, 1);
    cache->covers[p] = ColumnAsInt(statement, 2);
    // NULL reads as an empty text, as in the one-field read.
    char* slot = cache->dateTexts[p];
    int length = CopyDateText(slot, (const char*)sqlite3_column_text(statement, 3));
    DateKey key;
    key.serviceId = cache->serviceIds[p];
    key.day = DateFieldAt(slot, length, 8);
    key.month = DateFieldAt(slot, length, 5);
    key.year = DateFieldAt(slot, length, 0);
    return key;
}

// The id of the current row: the row id, always an integer. A negative id
// ends the rows, as it ends the id enumeration.
static int RowIdOf(sqlite3_stmt* statement)
{
    sqlite3_int64 rowId = sqlite3_column_int64(statement, 0);
    if (rowId < 0)
        return -1;
    return rowId > INT_MAX ? INT_MAX : (int)rowId;
}

// Gives every array of the cache room for `room` entries (the index's
// chains too). 0, or -1 when out of memory (the arrays stay valid).
static int GrowReservationArrays(ReservationCacheData* cache, IndexBuilder* b, int room)
{
    if (GrowArray((void**)&cache->ids, room, sizeof(int)) != 0 ||
        GrowArray((void**)&cache->serviceIds, room, sizeof(int)) != 0 ||
        GrowArray((void**)&cache->covers, room, sizeof(int)) != 0 ||
        GrowArray((void**)&cache->dateTexts, room, kDateTextSize) != 0)
        return -1;
    if (b != nullptr && GrowArray((void**)&b->next, room, sizeof(int)) != 0)
        return -1;
    return 0;
}

static void StartTrackingWrites(void);
static int RefreshKeptReservations(void);
static void DiscardKeptReservations(void);

// Loads the whole cache with one SELECT and indexes each row as it arrives.
// 0, or -3 when out of memory (nothing is then held). *complete tells whether
// every live row was read (no failing step, no negative id).
static int LoadAllReservations(int* complete)
{
    *complete = 0;
    // The arrays of the dropped cache, if any, are filled again: memory that
    // is already there, of about the right size, costs no page faults.
    ReservationCacheData cache = keptReservations;
    memset(&keptReservations, 0, sizeof keptReservations);
    FreeDayIndex();
    int room = kInitialRoom;
    int failed = 0;
    if (cache.ids != nullptr) {
        room = cache.count + cache.count / 8 + kInitialRoom;
        failed = GrowReservationArrays(&cache, nullptr, room) != 0;
    } else {
        cache.ids = (int*)AllocateZeroed(room, sizeof(int));
        cache.serviceIds = (int*)AllocateZeroed(room, sizeof(int));
        cache.covers = (int*)AllocateZeroed(room, sizeof(int));
        cache.dateTexts = (char(*)[kDateTextSize])AllocateZeroed(room, kDateTextSize);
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
    // Each row is indexed one row late, once its slot has been fetched.
    DateKey pendingKey = {0, 0, 0, 0};
    unsigned pendingHash = 0;
    sqlite3_stmt* statement =
        failed ? nullptr
               : PrepareSelect("SELECT id,service,people,date FROM RESERVATIONS WHERE deleted=0 ORDER BY id");
    while (statement != nullptr && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        int id = RowIdOf(statement);
        if (id < 0)
            break;
        if (count == room) {
            room *= 2;
            failed = GrowReservationArrays(&cache, &b, room) != 0;
            if (failed)
                break;
        }
        if (count > 0 && AddHashedToIndex(&b, count - 1, &pendingKey, pendingHash) != 0) {
            failed = 1;
            break;
        }
        pendingKey = ReadReservationRow(statement, &cache, count, id);
        pendingHash = HashKey(&pendingKey);
        PrefetchSlot(&b, pendingHash);
        count++;
    }
    sqlite3_finalize(statement);
    if (!failed && count > 0)
        failed = AddHashedToIndex(&b, count - 1, &pendingKey, pendingHash) != 0;
    if (failed || FinishIndex(&b, count) != 0) {
        AbandonIndex(&b);
        ReleaseReservationArrays(&cache);
        return -3;
    }
    TrimArray((void**)&cache.ids, count, sizeof(int));
    TrimArray((void**)&cache.serviceIds, count, sizeof(int));
    TrimArray((void**)&cache.covers, count, sizeof(int));
    TrimArray((void**)&cache.dateTexts, count, kDateTextSize);
    cache.count = count;
    cache.loaded = 1;
    ReservationCache = cache;
    *complete = rc == SQLITE_DONE;
    return 0;
}

// 0 when loaded (or already loaded), -3 when the arrays cannot be allocated.
static int LoadReservationCache(void)
{
    if (ReservationCache.loaded)
        return 0;
    // After the store's own writes only the rows they touched are read again.
    int complete = 1;
    if (RefreshKeptReservations() != 0 && LoadAllReservations(&complete) != 0)
        return -3;
    dayIndex.lastPosition = -1;
    // A cache cut short is never brought up to date: the next load reads all.
    if (complete)
        StartTrackingWrites();
    else
        ForgetStoreWrites();
    return 0;
}

// ---------------------------------------------------------------------------
// [SECTION] Reservations: keeping the cache across the store's own writes
// ---------------------------------------------------------------------------

// Every reservation action drops the cache, and reloading years of
// reservations after each click would make the front desk wait. So the
// arrays of a dropped cache are kept, together with the ids of the
// reservations that the store's own operations wrote since the cache was
// loaded, and the next load reads only those rows again.
//
// This is only sound while those writes are all the file went through. The
// connection's change counter tells: every write of the store's operations
// changes at most one row and is counted; any other change on this
// connection (a statement run directly, a trigger that writes elsewhere)
// makes the counter differ, and another program's commit changes the
// file's data version. In any such case, or when too many ids were written,
// the kept arrays are dropped and the cache is loaded whole.

enum { kTrackedIdsCapacity = 256 };

struct WriteTracker {
    int tracking;       // 1 while every change since the last load is known
    sqlite3* db;        // the connection the load read from
    int changesSeen;    // its change counter after the last known write
    int dataVersion;    // the file's data version at the load
    int idCount;
    int ids[kTrackedIdsCapacity]; // reservations written since the load
};
static WriteTracker tracker;

// The file's data version, which changes when another connection commits;
// -1 when it cannot be read.
static int ReadDataVersion(void)
{
    sqlite3_stmt* statement = PrepareSelect("PRAGMA data_version");
    int version = -1;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
        version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return version;
}

static void StartTrackingWrites(void)
{
    tracker.tracking = 0;
    tracker.idCount = 0;
    if (ui.db == nullptr)
        return;
    tracker.db = ui.db;
    tracker.changesSeen = sqlite3_total_changes(ui.db);
    tracker.dataVersion = ReadDataVersion();
    tracker.tracking = tracker.dataVersion >= 0;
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

static void DiscardKeptReservations(void)
{
    ReleaseReservationArrays(&keptReservations);
}

void ForgetStoreWrites(void)
{
    tracker.tracking = 0;
    tracker.idCount = 0;
}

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
    if (GrowReservationArrays(cache, nullptr, count + 1) != 0)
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
    size_t tail = (size_t)(cache->count - p - 1);
    memmove(cache->ids + p, cache->ids + p + 1, tail * sizeof(int));
    memmove(cache->serviceIds + p, cache->serviceIds + p + 1, tail * sizeof(int));
    memmove(cache->covers + p, cache->covers + p + 1, tail * sizeof(int));
    memmove(cache->dateTexts + p, cache->dateTexts + p + 1, tail * kDateTextSize);
    cache->count--;
}

// Takes position p out of the chain of its key (read from the entry at p,
// which must still hold what was indexed).
static void UnlinkPosition(int p)
{
    DateKey key = KeyOfPosition(p);
    int slot = ChainSlotOf(&key);
    int* next = dayIndex.nextSameDay;
    if (slot < 0)
        return;
    int head = dayIndex.dayHeads[slot];
    if (head == p) {
        dayIndex.dayHeads[slot] = next[p] >= 0 ? next[p] : kFreedSlot;
    } else {
        int q = head;
        while (next[q] >= 0 && next[q] != p)
            q = next[q];
        if (next[q] == p)
            next[q] = next[p];
    }
    next[p] = -1;
}

// Puts position p into the chain of its key, in position order. 0; -1 when
// the head table has grown too full (the index is still right, only slower:
// the caller builds it anew).
static int LinkPosition(int p)
{
    DateKey key = KeyOfPosition(p);
    int* next = dayIndex.nextSameDay;
    int slot = ChainSlotOf(&key);
    if (slot >= 0) {
        int head = dayIndex.dayHeads[slot];
        if (p < head) {
            next[p] = head;
            dayIndex.dayHeads[slot] = p;
            return 0;
        }
        int q = head;
        while (next[q] >= 0 && next[q] < p)
            q = next[q];
        next[p] = next[q];
        next[q] = p;
        return 0;
    }
    // A new chain: the first freed slot on the probe, else the empty one
    // that ends it.
    next[p] = -1;
    unsigned s = HashKey(&key) & dayIndex.headMask;
    while (dayIndex.dayHeads[s] >= 0)
        s = (s + 1) & dayIndex.headMask;
    if (dayIndex.dayHeads[s] == kEmptySlot)
        dayIndex.slotsUsed++;
    dayIndex.dayHeads[s] = p;
    return dayIndex.slotsUsed * 2 > dayIndex.headMask + 1 ? -1 : 0;
}

// Moves every position from p on one place up (an entry has been inserted
// at p) and gives p an empty link. 0, or -1 when out of memory.
static int ShiftIndexUp(int p, int count)
{
    if (GrowArray((void**)&dayIndex.nextSameDay, count, sizeof(int)) != 0)
        return -1;
    int* next = dayIndex.nextSameDay;
    memmove(next + p + 1, next + p, (size_t)(count - 1 - p) * sizeof(int));
    next[p] = -1;
    for (int i = 0; i < count; i++)
        if (next[i] >= p)
            next[i]++;
    for (unsigned s = 0; s <= dayIndex.headMask; s++)
        if (dayIndex.dayHeads[s] >= p)
            dayIndex.dayHeads[s]++;
    return 0;
}

// Moves every position after p one place down (the entry at p, unlinked
// already, has been removed).
static void ShiftIndexDown(int p, int count)
{
    int* next = dayIndex.nextSameDay;
    memmove(next + p, next + p + 1, (size_t)(count - p) * sizeof(int));
    for (int i = 0; i < count; i++)
        if (next[i] > p)
            next[i]--;
    for (unsigned s = 0; s <= dayIndex.headMask; s++)
        if (dayIndex.dayHeads[s] > p)
            dayIndex.dayHeads[s]--;
}

// Brings the kept arrays and their index up to date by reading again the
// rows that the store's writes touched, and makes them the cache. 0; -1 when
// they cannot be used (none kept, a change not known, a failing read, no
// memory), and then nothing is kept.
static int RefreshKeptReservations(void)
{
    if (keptReservations.ids == nullptr || !tracker.tracking || ui.db != tracker.db ||
        sqlite3_total_changes(ui.db) != tracker.changesSeen || ReadDataVersion() != tracker.dataVersion)
        return -1;
    qsort(tracker.ids, (size_t)tracker.idCount, sizeof(int), CompareInts);
    sqlite3_stmt* statement =
        PrepareSelect("SELECT id,service,people,date FROM RESERVATIONS WHERE deleted=0 AND id=?1");
    if (statement == nullptr)
        return -1;
    ReservationCache = keptReservations;
    ReservationCache.loaded = 1;
    memset(&keptReservations, 0, sizeof keptReservations);
    ReservationCacheData* cache = &ReservationCache;
    // Without the index kept along, or with its head table grown too full,
    // it is built anew at the end.
    int rebuild = dayIndex.dayHeads == nullptr;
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

void FreeReservationCache(void)
{
    // With the store open the next load follows soon: the arrays and their
    // index are kept for it, to be brought up to date or filled again.
    if (ReservationCache.loaded && ui.db != nullptr) {
        DiscardKeptReservations();
        keptReservations = ReservationCache;
        keptReservations.loaded = 0;
        memset(&ReservationCache, 0, sizeof ReservationCache);
        dayIndex.lastPosition = -1;
        return;
    }
    FreeDayIndex();
    ReleaseReservationArrays(&ReservationCache);
    if (ui.db == nullptr) {
        ForgetStoreWrites();
        DiscardKeptReservations();
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Reservations: index by day and service
// ---------------------------------------------------------------------------

// The slot of the head table that holds the chain of that key, -1 when the
// key has none.
static int ChainSlotOf(const DateKey* key)
{
    unsigned s = HashKey(key) & dayIndex.headMask;
    while (dayIndex.dayHeads[s] != kEmptySlot) {
        int head = dayIndex.dayHeads[s];
        if (head >= 0) {
            DateKey headKey = KeyOfPosition(head);
            if (SameKey(&headKey, key))
                return (int)s;
        }
        s = (s + 1) & dayIndex.headMask;
    }
    return -1;
}

// First position of the reservations of that service on that day, -1 when
// there is none.
static int FirstPositionOn(const DateKey* key)
{
    if (dayIndex.dayHeads == nullptr)
        return -1;
    int slot = ChainSlotOf(key);
    return slot >= 0 ? dayIndex.dayHeads[slot] : -1;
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
