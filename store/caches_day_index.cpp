// The reservation cache's index by day and service, and the lookups that use
// it.
//
// The occupancy grid asks for every day and service of two months, and a day
// list paint asks twice per service: with years of reservations a scan of
// the whole cache per question would freeze the front desk. So the cache gets
// an index by (service, day, month, year) while it loads; the refresh after
// the store's own writes changes it position by position.
//
// A date text matches a day exactly as the linear scan of the first version
// matched it: the decimal numbers at characters 8, 5 and 0, an absent or
// damaged field matching no day at all.
//
// Index of sections:
//   [SECTION] Keys
//   [SECTION] Building the index
//   [SECTION] Changing one position
//   [SECTION] Lookups
#include "store/caches_internal.h"

#include <stdlib.h>
#include <string.h>

DayIndex ReservationDayIndex = {nullptr, nullptr, 0, 0, -1};

// ---------------------------------------------------------------------------
// [SECTION] Keys
// ---------------------------------------------------------------------------

// The length of a date text as far as the matching looks: the fields start
// at characters 0, 5 and 8, so only whether the text reaches past 8 matters.
static int MatchedLength(const char* text)
{
    int length = 0;
    while (length < 9 && text[length] != 0)
        length++;
    return length;
}

DateKey DateKeyAt(int position)
{
    const char* text = ReservationCache.dateTexts[position];
    return DateKeyOfText(ReservationCache.serviceIds[position], text, MatchedLength(text));
}

// ---------------------------------------------------------------------------
// [SECTION] Building the index
// ---------------------------------------------------------------------------

// Slots of a new table of the builder, and the fewest of the head table.
enum { kFirstSlotCount = 1024 };
// First room for blocks and chains.
enum { kFirstBlockRoom = 256, kFirstChainRoom = 1024 };

void FreeDayIndex(void)
{
    DayIndex& d = ReservationDayIndex;
    free(d.nextSameDay);
    free(d.dayHeads);
    d.nextSameDay = nullptr;
    d.dayHeads = nullptr;
    d.headMask = 0;
    d.slotsUsed = 0;
    d.lastPosition = -1;
}

int BeginIndex(IndexBuilder* b, int room)
{
    memset(b, 0, sizeof *b);
    b->lastPosition = -1;
    b->monthSlotCount = kFirstSlotCount;
    b->months = (MonthSlot*)malloc(b->monthSlotCount * sizeof(MonthSlot));
    b->blockRoom = kFirstBlockRoom;
    b->dayChains = (int(*)[kDaysInBlock])malloc(b->blockRoom * sizeof *b->dayChains);
    b->slotCount = kFirstSlotCount;
    b->slots = (BuildSlot*)malloc(b->slotCount * sizeof(BuildSlot));
    b->chainRoom = kFirstChainRoom;
    b->chainKeys = (DateKey*)malloc((size_t)b->chainRoom * sizeof(DateKey));
    b->next = (int*)AllocateCacheArray(room, sizeof(int));
    if (b->months == nullptr || b->dayChains == nullptr || b->slots == nullptr || b->chainKeys == nullptr ||
        b->next == nullptr) {
        AbandonIndex(b);
        return -1;
    }
    for (unsigned i = 0; i < b->monthSlotCount; i++)
        b->months[i].block = -1;
    for (unsigned i = 0; i < b->slotCount; i++)
        b->slots[i].chain = -1;
    return 0;
}

void AbandonIndex(IndexBuilder* b)
{
    free(b->months);
    free(b->dayChains);
    free(b->slots);
    free(b->chainKeys);
    free(b->next);
    b->months = nullptr;
    b->dayChains = nullptr;
    b->slots = nullptr;
    b->chainKeys = nullptr;
    b->next = nullptr;
}

// A new chain for that key; its number, or -1 when out of memory.
static int NewChain(IndexBuilder* b, const DateKey* key)
{
    if (b->chainCount == b->chainRoom) {
        if (GrowCacheArray((void**)&b->chainKeys, 2 * b->chainRoom, sizeof(DateKey)) != 0)
            return -1;
        b->chainRoom *= 2;
    }
    b->chainKeys[b->chainCount] = *key;
    return b->chainCount++;
}

static unsigned HashMonth(int serviceId, int month, int year)
{
    DateKey monthKey = {serviceId, 0, month, year};
    return HashDateKey(&monthKey);
}

// Doubles the table of months. 0, or -1 when out of memory.
static int GrowMonthTable(IndexBuilder* b)
{
    unsigned count = 2 * b->monthSlotCount, mask = count - 1;
    MonthSlot* larger = (MonthSlot*)malloc(count * sizeof(MonthSlot));
    if (larger == nullptr)
        return -1;
    for (unsigned i = 0; i < count; i++)
        larger[i].block = -1;
    for (unsigned i = 0; i < b->monthSlotCount; i++) {
        const MonthSlot* m = &b->months[i];
        if (m->block < 0)
            continue;
        unsigned s = HashMonth(m->serviceId, m->month, m->year) & mask;
        while (larger[s].block >= 0)
            s = (s + 1) & mask;
        larger[s] = *m;
    }
    free(b->months);
    b->months = larger;
    b->monthSlotCount = count;
    return 0;
}

// The block of the key's service and month, made when new. The block, -1
// when out of memory, -2 when the blocks are all in use (the key then goes
// to the table of whole keys).
static int MonthBlockOf(IndexBuilder* b, const DateKey* key)
{
    unsigned mask = b->monthSlotCount - 1;
    unsigned s = HashMonth(key->serviceId, key->month, key->year) & mask;
    for (; b->months[s].block >= 0; s = (s + 1) & mask) {
        const MonthSlot* m = &b->months[s];
        if (m->serviceId == key->serviceId && m->month == key->month && m->year == key->year)
            return m->block;
    }
    if (b->monthsUsed == kMostMonthBlocks)
        return -2;
    if (b->monthsUsed == b->blockRoom) {
        if (GrowCacheArray((void**)&b->dayChains, (int)(2 * b->blockRoom), sizeof *b->dayChains) != 0)
            return -1;
        b->blockRoom *= 2;
    }
    int block = (int)b->monthsUsed++;
    for (int day = 0; day < kDaysInBlock; day++)
        b->dayChains[block][day] = -1;
    MonthSlot* m = &b->months[s];
    m->serviceId = key->serviceId;
    m->month = key->month;
    m->year = key->year;
    m->block = block;
    // Kept at most half full, so that a probe ends after a slot or two.
    if (b->monthsUsed * 2 > b->monthSlotCount && GrowMonthTable(b) != 0)
        return -1;
    return block;
}

// Doubles the table of whole keys. 0, or -1 when out of memory.
static int GrowKeyTable(IndexBuilder* b)
{
    unsigned count = 2 * b->slotCount, mask = count - 1;
    BuildSlot* larger = (BuildSlot*)malloc(count * sizeof(BuildSlot));
    if (larger == nullptr)
        return -1;
    for (unsigned i = 0; i < count; i++)
        larger[i].chain = -1;
    for (unsigned i = 0; i < b->slotCount; i++) {
        if (b->slots[i].chain < 0)
            continue;
        unsigned s = HashDateKey(&b->slots[i].key) & mask;
        while (larger[s].chain >= 0)
            s = (s + 1) & mask;
        larger[s] = b->slots[i];
    }
    free(b->slots);
    b->slots = larger;
    b->slotCount = count;
    return 0;
}

// The chain of a key found in the table of whole keys, made when new; -1
// when out of memory.
static int WholeKeyChainOf(IndexBuilder* b, const DateKey* key)
{
    unsigned mask = b->slotCount - 1;
    unsigned s = HashDateKey(key) & mask;
    for (; b->slots[s].chain >= 0; s = (s + 1) & mask)
        if (SameDateKey(&b->slots[s].key, key))
            return b->slots[s].chain;
    int chain = NewChain(b, key);
    if (chain < 0)
        return -1;
    b->slots[s].key = *key;
    b->slots[s].chain = chain;
    b->slotsUsed++;
    if (b->slotsUsed * 2 > b->slotCount && GrowKeyTable(b) != 0)
        return -1;
    return chain;
}

int AddToIndex(IndexBuilder* b, int position, const DateKey* key)
{
    TABLORA_ASSERT(position == b->lastPosition + 1 && "positions are added one after the other, in order");
    b->lastPosition = position;
    int chain = -1;
    int block = key->day >= 0 && key->day < kDaysInBlock ? MonthBlockOf(b, key) : -2;
    if (block == -1)
        return -1;
    if (block >= 0) {
        chain = b->dayChains[block][key->day];
        if (chain < 0) {
            chain = NewChain(b, key);
            if (chain < 0)
                return -1;
            b->dayChains[block][key->day] = chain;
        }
    } else {
        chain = WholeKeyChainOf(b, key);
        if (chain < 0)
            return -1;
    }
    b->next[position] = chain;
    return 0;
}

int FinishIndex(IndexBuilder* b, int count)
{
    TABLORA_ASSERT(b->lastPosition == count - 1 && "every position of the cache was added");
    unsigned headCount = kFirstSlotCount;
    while (headCount < 2 * (unsigned)b->chainCount)
        headCount *= 2;
    int* heads = (int*)malloc(headCount * sizeof(int));
    int* chainHeads = (int*)AllocateCacheArray(b->chainCount, sizeof(int));
    if (heads == nullptr || chainHeads == nullptr) {
        free(heads);
        free(chainHeads);
        AbandonIndex(b);
        return -1;
    }
    // From the last position to the first: each position links to the one of
    // its chain that came after it, and becomes its chain's head so far.
    int* next = b->next;
    for (int c = 0; c < b->chainCount; c++)
        chainHeads[c] = -1;
    for (int p = count - 1; p >= 0; p--) {
        int chain = next[p];
        next[p] = chainHeads[chain];
        chainHeads[chain] = p;
    }
    // Each chain's head into the head table; the keys of the chains differ,
    // so each takes the first empty slot of its probe.
    unsigned mask = headCount - 1;
    for (unsigned i = 0; i < headCount; i++)
        heads[i] = kEmptySlot;
    for (int c = 0; c < b->chainCount; c++) {
        TABLORA_ASSERT(chainHeads[c] >= 0 && "a chain is made for a position");
        unsigned s = HashDateKey(&b->chainKeys[c]) & mask;
        while (heads[s] != kEmptySlot)
            s = (s + 1) & mask;
        heads[s] = chainHeads[c];
    }
    free(chainHeads);
    int* links = b->next;
    b->next = nullptr;
    AbandonIndex(b);
    TrimCacheArray((void**)&links, count, sizeof(int));
    FreeDayIndex();
    DayIndex& d = ReservationDayIndex;
    d.nextSameDay = links;
    d.dayHeads = heads;
    d.headMask = mask;
    d.slotsUsed = (unsigned)b->chainCount;
    TABLORA_ASSERT(d.slotsUsed * 2 <= d.headMask + 1 && "the head table is at most half full, so probes end");
    return 0;
}

int BuildDayIndex(void)
{
    IndexBuilder b;
    int count = ReservationCache.count;
    if (BeginIndex(&b, count) != 0)
        return -1;
    for (int p = 0; p < count; p++) {
        DateKey key = DateKeyAt(p);
        if (AddToIndex(&b, p, &key) != 0) {
            AbandonIndex(&b);
            return -1;
        }
    }
    return FinishIndex(&b, count);
}

// ---------------------------------------------------------------------------
// [SECTION] Changing one position
// ---------------------------------------------------------------------------

// The slot of the head table that holds the chain of that key, -1 when the
// key has none.
static int ChainSlotOf(const DateKey* key)
{
    const DayIndex& d = ReservationDayIndex;
    unsigned s = HashDateKey(key) & d.headMask;
    while (d.dayHeads[s] != kEmptySlot) {
        int head = d.dayHeads[s];
        if (head >= 0) {
            DateKey headKey = DateKeyAt(head);
            if (SameDateKey(&headKey, key))
                return (int)s;
        }
        s = (s + 1) & d.headMask;
    }
    return -1;
}

void UnlinkPosition(int p)
{
    DayIndex& d = ReservationDayIndex;
    DateKey key = DateKeyAt(p);
    int slot = ChainSlotOf(&key);
    TABLORA_ASSERT(slot >= 0 && "the entry at p still holds the key it was indexed under");
    int* next = d.nextSameDay;
    int head = d.dayHeads[slot];
    if (head == p) {
        d.dayHeads[slot] = next[p] >= 0 ? next[p] : kFreedSlot;
    } else {
        int q = head;
        while (next[q] >= 0 && next[q] != p)
            q = next[q];
        TABLORA_ASSERT(next[q] == p && "p is in the chain of its key");
        next[q] = next[p];
    }
    next[p] = -1;
}

int LinkPosition(int p)
{
    DayIndex& d = ReservationDayIndex;
    DateKey key = DateKeyAt(p);
    int* next = d.nextSameDay;
    int slot = ChainSlotOf(&key);
    if (slot >= 0) {
        int head = d.dayHeads[slot];
        if (p < head) {
            next[p] = head;
            d.dayHeads[slot] = p;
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
    unsigned s = HashDateKey(&key) & d.headMask;
    while (d.dayHeads[s] >= 0)
        s = (s + 1) & d.headMask;
    if (d.dayHeads[s] == kEmptySlot)
        d.slotsUsed++;
    d.dayHeads[s] = p;
    return d.slotsUsed * 2 > d.headMask + 1 ? -1 : 0;
}

int ShiftIndexUp(int p, int count)
{
    TABLORA_ASSERT(p >= 0 && p < count && "the entry inserted at p is counted already");
    DayIndex& d = ReservationDayIndex;
    if (GrowCacheArray((void**)&d.nextSameDay, count, sizeof(int)) != 0)
        return -1;
    int* next = d.nextSameDay;
    memmove(next + p + 1, next + p, (size_t)(count - 1 - p) * sizeof(int));
    next[p] = -1;
    for (int i = 0; i < count; i++)
        if (next[i] >= p)
            next[i]++;
    for (unsigned s = 0; s <= d.headMask; s++)
        if (d.dayHeads[s] >= p)
            d.dayHeads[s]++;
    return 0;
}

void ShiftIndexDown(int p, int count)
{
    TABLORA_ASSERT(p >= 0 && p <= count && "the entry removed at p is no longer counted");
    DayIndex& d = ReservationDayIndex;
    int* next = d.nextSameDay;
    memmove(next + p, next + p + 1, (size_t)(count - p) * sizeof(int));
    for (int i = 0; i < count; i++)
        if (next[i] > p)
            next[i]--;
    for (unsigned s = 0; s <= d.headMask; s++)
        if (d.dayHeads[s] > p)
            d.dayHeads[s]--;
}

// ---------------------------------------------------------------------------
// [SECTION] Lookups
// ---------------------------------------------------------------------------

// First position of the reservations of that service on that day, -1 when
// there is none.
static int FirstPositionOn(const DateKey* key)
{
    int slot = ChainSlotOf(key);
    return slot >= 0 ? ReservationDayIndex.dayHeads[slot] : -1;
}

// Position of a cached id among positions 0 to limit - 1, -1 when absent.
// Ids are ascending, so a binary search finds it; the position last handed
// out is tried first, since callers walk a day and ask for covers one
// reservation after the other.
static int PositionOfId(int id, int limit)
{
    int last = ReservationDayIndex.lastPosition;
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
    TABLORA_ASSERT(position < ReservationCache.count && "the index holds positions of the cache");
    ReservationDayIndex.lastPosition = position;
    return ReservationCache.ids[position];
}

int FirstReservationOn(int serviceId, int day, int month, int year)
{
    if (LoadReservationCache() != 0)
        return -3;
    TABLORA_ASSERT(ReservationDayIndex.dayHeads != nullptr && "a loaded cache has its index");
    DateKey key = {serviceId, day, month, year};
    return IdAtPosition(FirstPositionOn(&key));
}

int NextReservationOn(int previousId, int serviceId, int day, int month, int year)
{
    if (!ReservationCache.loaded)
        return -1;
    TABLORA_ASSERT(ReservationDayIndex.nextSameDay != nullptr && "a loaded cache has its index");
    // The last position has no successor, so it is not searched.
    int position = PositionOfId(previousId, ReservationCache.count - 1);
    if (position < 0)
        return -1;
    DateKey key = {serviceId, day, month, year};
    DateKey previousKey = DateKeyAt(position);
    const int* next = ReservationDayIndex.nextSameDay;
    if (SameDateKey(&previousKey, &key)) {
        TABLORA_ASSERT((next[position] < 0 || next[position] > position) &&
                       "a chain runs in ascending position, so a walk ends");
        return IdAtPosition(next[position]);
    }
    // A previous id of another day or service: the first of the asked day
    // that comes after it.
    int p = FirstPositionOn(&key);
    while (p >= 0 && p <= position)
        p = next[p];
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

const ReservationEvening* CachedEvening(int reservationId)
{
    if (!ReservationCache.loaded || ReservationCache.count == 0)
        return nullptr;
    int position = PositionOfId(reservationId, ReservationCache.count);
    return position < 0 ? nullptr : &ReservationCache.evenings[position];
}

int CountReservationsFrom(int serviceId, unsigned day, unsigned month, unsigned year)
{
    if (LoadReservationCache() != 0)
        return -1;
    long long from = (long long)year * 10000 + month * 100 + day;
    int count = 0;
    for (int p = 0; p < ReservationCache.count; p++) {
        if (ReservationCache.serviceIds[p] != serviceId || ReservationCache.covers[p] < 1)
            continue;
        DateKey key = DateKeyAt(p);
        // A date that does not read as one is on no day, so on none ahead.
        if (key.year < 0 || key.month < 0 || key.day < 0)
            continue;
        if ((long long)key.year * 10000 + key.month * 100 + key.day >= from)
            count++;
    }
    return count;
}
