// The texts the paint reads from a server: the name, phone and remark of the
// reservations of a few days, and the names of the services and table
// categories (see PgReadReservationText and PgReadName in pg_engine.h).
//
// The reservations of a day are the ones the reservation cache dates on it
// (the ones the paint goes through): their texts are read with one statement
// by id, which the server answers from its primary key whatever the size of
// the book. A write to a reservation (this desk's, or another desk's once
// RefreshFromElsewhere has heard of it) marks its texts stale; the next read
// of the day reads again, in one statement, every stale one and any
// reservation new to the day. Texts that cannot be read again (the server
// gone) are shown as they were rather than no text at all.
#include "store/pg/pg_engine.h"

#include "store/caches_internal.h"

#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Days kept at once: the day shown, the one printed or copied, and a few the
// user went back and forth between.
enum { kTextDaysCapacity = 4, kDayPrefixSize = 11, kTextColumns = 3 };

// What is held of one reservation's texts.
enum { kTextsFresh = 0, kTextsStale = 1, kTextsAbsent = 2 /* no live row when read */ };

struct TextDay {
    int used;                   // 1 when it holds a day's texts
    int stale;                  // 1 when the whole day must be read again
    char day[kDayPrefixSize];   // "YYYY-MM-DD"
    unsigned lastUse;           // useClock at its last read, to choose the one to drop
    int count;                  // reservations held
    int room;                   // entries the arrays have room for
    int* ids;                   // ascending
    unsigned char* states;      // kTextsFresh, kTextsStale or kTextsAbsent
    char (*texts)[kTextColumns][kTextCapacity]; // name, phone, comment of each
};

static TextDay textDays[kTextDaysCapacity];
static unsigned useClock;

static void DropDay(TextDay* d)
{
    free(d->ids);
    free(d->states);
    free(d->texts);
    memset(d, 0, sizeof *d);
}

void PgForgetAllTexts(void)
{
    for (TextDay& d : textDays)
        d.stale = 1;
    PgForgetNames(nullptr);
}

static void DropNames(void);

void PgReleaseTexts(void)
{
    for (TextDay& d : textDays)
        DropDay(&d);
    DropNames();
}

// Position of `id` among `count` ascending ids, or -1.
static int FindId(const int* ids, int count, int id)
{
    int p = LowerBoundOfId(ids, count, id);
    return p < count && ids[p] == id ? p : -1;
}

void PgForgetReservationTexts(int id)
{
    for (TextDay& d : textDays) {
        int p = d.used ? FindId(d.ids, d.count, id) : -1;
        if (p >= 0)
            d.states[p] = kTextsStale;
    }
}

// The day of a reservation as its cached date text starts ("YYYY-MM-DD"), in
// day (kDayPrefixSize bytes); 0, or -1 when the cache does not hold it or its
// date is not a plain date.
static int DayOfReservation(int id, char* day)
{
    if (!ReservationCache.loaded)
        return -1;
    int p = FindId(ReservationCache.ids, ReservationCache.count, id);
    if (p < 0)
        return -1;
    const char* date = ReservationCache.dateTexts[p];
    for (int i = 0; i < kDayPrefixSize - 1; i++) {
        int digit = date[i] >= '0' && date[i] <= '9';
        if ((i == 4 || i == 7) ? date[i] != '-' : !digit)
            return -1;
    }
    memcpy(day, date, kDayPrefixSize - 1);
    day[kDayPrefixSize - 1] = 0;
    return 0;
}

// Gives every array of the day room for `room` entries; 0 or -1.
static int GrowDay(TextDay* d, int room)
{
    if (room <= d->room)
        return 0;
    int* ids = (int*)realloc(d->ids, (size_t)room * sizeof(int));
    if (ids != nullptr)
        d->ids = ids;
    unsigned char* states = (unsigned char*)realloc(d->states, (size_t)room);
    if (states != nullptr)
        d->states = states;
    char(*texts)[kTextColumns][kTextCapacity] =
        (char(*)[kTextColumns][kTextCapacity])realloc(d->texts, (size_t)room * sizeof *texts);
    if (texts != nullptr)
        d->texts = texts;
    if (ids == nullptr || states == nullptr || texts == nullptr)
        return -1;
    d->room = room;
    return 0;
}

// Puts `id` into the day at its place, as absent until read; its position,
// or -1 when out of memory.
static int InsertId(TextDay* d, int id)
{
    int p = LowerBoundOfId(d->ids, d->count, id);
    if (p < d->count && d->ids[p] == id)
        return p;
    if (d->count == d->room && GrowDay(d, 2 * d->room + 16) != 0)
        return -1;
    size_t tail = (size_t)(d->count - p);
    memmove(d->ids + p + 1, d->ids + p, tail * sizeof(int));
    memmove(d->states + p + 1, d->states + p, tail);
    memmove(d->texts + p + 1, d->texts + p, tail * sizeof *d->texts);
    d->ids[p] = id;
    d->states[p] = kTextsAbsent;
    d->count++;
    return p;
}

// Reads the texts of the `count` ids (ascending) in one statement and puts
// them into the day (an id not held yet is put in its place); the ids it
// does not give back have no live row. 0, or -1 when they cannot be read or
// memory runs out (nothing read is then changed).
static int ReadTexts(TextDay* d, const int* ids, int count)
{
    if (!PgConnectionOpen())
        return -1;
    PGresult* result = PgRunWithIds("SELECT id,name,phone,comment FROM RESERVATIONS WHERE "
                                    "deleted=0 AND id=ANY($1::bigint[]) ORDER BY id",
                                    ids, count);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        PQclear(result);
        return -1;
    }
    int failed = 0;
    for (int i = 0; i < count && !failed; i++) {
        int p = InsertId(d, ids[i]);
        if (p < 0)
            failed = 1;
        else
            d->states[p] = kTextsAbsent;
    }
    int rows = failed ? 0 : PQntuples(result);
    for (int r = 0; r < rows; r++) {
        long long id = strtoll(PQgetvalue(result, r, 0), nullptr, 10);
        int p = id >= 0 && id <= 2147483647LL ? FindId(d->ids, d->count, (int)id) : -1;
        if (p < 0)
            continue;
        for (int c = 0; c < kTextColumns; c++)
            TextFromServer(PQgetisnull(result, r, c + 1) ? "" : PQgetvalue(result, r, c + 1), d->texts[p][c],
                           kTextCapacity);
        d->states[p] = kTextsFresh;
    }
    PQclear(result);
    return failed ? -1 : 0;
}

// Reads the texts of every reservation the cache dates on `day` into a slot
// (the one that held the day, else an unused one or the one used longest
// ago). The slot, or null when they cannot be read (nothing changed then).
static TextDay* ReadDay(const char* day, TextDay* held)
{
    if (!PgConnectionOpen())
        return nullptr;
    TextDay fresh;
    memset(&fresh, 0, sizeof fresh);
    int* ids = nullptr;
    int count = 0, room = 0;
    for (int p = 0; p < ReservationCache.count; p++) {
        if (memcmp(ReservationCache.dateTexts[p], day, kDayPrefixSize - 1) != 0)
            continue;
        if (count == room) {
            room = 2 * room + 16;
            int* grown = (int*)realloc(ids, (size_t)room * sizeof(int));
            if (grown == nullptr) {
                free(ids);
                return nullptr;
            }
            ids = grown;
        }
        ids[count++] = ReservationCache.ids[p];
    }
    // The cache's ids come in ascending order: each goes in at the end.
    int failed = GrowDay(&fresh, count > 0 ? count : 1) != 0 || ReadTexts(&fresh, ids, count) != 0;
    free(ids);
    if (failed) {
        DropDay(&fresh);
        return nullptr;
    }
    TextDay* slot = held;
    for (int i = 0; slot == nullptr && i < kTextDaysCapacity; i++) {
        if (!textDays[i].used)
            slot = &textDays[i];
    }
    if (slot == nullptr) {
        slot = &textDays[0];
        for (TextDay& d : textDays) {
            if (d.lastUse < slot->lastUse)
                slot = &d;
        }
    }
    DropDay(slot);
    *slot = fresh;
    slot->used = 1;
    memcpy(slot->day, day, kDayPrefixSize);
    return slot;
}

// Reads again, in one statement, the stale texts of the day and those of
// `id` when the day does not hold it yet. 0, or -1 when they cannot be read
// (the stale ones are then kept as they were).
static int ReadStaleTexts(TextDay* d, int id)
{
    int* ids = (int*)malloc((size_t)(d->count + 1) * sizeof(int));
    if (ids == nullptr)
        return -1;
    int count = 0;
    int placed = 0;
    for (int p = 0; p < d->count; p++) {
        if (!placed && id < d->ids[p]) {
            ids[count++] = id;
            placed = 1;
        }
        if (d->ids[p] == id)
            placed = 1;
        if (d->states[p] == kTextsStale || d->ids[p] == id)
            ids[count++] = d->ids[p];
    }
    if (!placed)
        ids[count++] = id;
    int result = ReadTexts(d, ids, count);
    free(ids);
    return result;
}

static const char* const kTextColumnNames[kTextColumns] = {"name", "phone", "comment"};

int PgReadReservationText(int column, char* buf, int id)
{
    if (column < 0 || column >= kTextColumns)
        return -1;
    char day[kDayPrefixSize];
    if (DayOfReservation(id, day) == 0) {
        TextDay* held = nullptr;
        for (TextDay& d : textDays) {
            if (d.used && strcmp(d.day, day) == 0)
                held = &d;
        }
        if (held == nullptr || held->stale) {
            TextDay* read = ReadDay(day, held);
            if (read != nullptr)
                held = read;
        }
        int p = held != nullptr ? FindId(held->ids, held->count, id) : -1;
        // New to the day (added, moved to it), or written since it was read.
        if (held != nullptr && (p < 0 || held->states[p] == kTextsStale)) {
            ReadStaleTexts(held, id);
            p = FindId(held->ids, held->count, id);
        }
        if (p >= 0) {
            held->lastUse = ++useClock;
            // No live row: the buffer stays as it was, as with a read of the
            // row itself.
            if (held->states[p] != kTextsAbsent)
                snprintf(buf, kTextCapacity, "%s", held->texts[p][column]);
            return 0;
        }
    }
    return PgReadTextField("RESERVATIONS", kTextColumnNames[column], buf, kTextCapacity, id);
}

// ---------------------------------------------------------------------------
// Names of services and table categories
// ---------------------------------------------------------------------------

// The day list heads each service with its name and the settings screens list
// every service and table category by name: a few rows, read whole with one
// statement at their first read and kept until they are written (here or, as
// heard, at another desk).
struct NameList {
    int loaded;  // 1 once read
    int stale;   // 1 when they must be read again before use
    int count;
    int* ids;    // live ids, ascending
    char (*names)[kTextCapacity];
};

static NameList serviceNames;
static NameList tableCategoryNames;

static void DropNames(NameList* list)
{
    free(list->ids);
    free(list->names);
    memset(list, 0, sizeof *list);
}

static NameList* NamesOf(const char* table)
{
    if (strcmp(table, "SERVICES") == 0)
        return &serviceNames;
    if (strcmp(table, "RESOURCES") == 0)
        return &tableCategoryNames;
    return nullptr;
}

void PgForgetNames(const char* table)
{
    NameList* list = table != nullptr ? NamesOf(table) : nullptr;
    if (list != nullptr) {
        list->stale = 1;
        return;
    }
    serviceNames.stale = 1;
    tableCategoryNames.stale = 1;
}

static void DropNames(void)
{
    DropNames(&serviceNames);
    DropNames(&tableCategoryNames);
}

// Reads the names of every live row of the list's table; 0 or -1 (nothing
// changed then).
static int ReadNames(NameList* list, const char* table)
{
    char sql[96];
    snprintf(sql, sizeof sql, "SELECT id,name FROM %s WHERE deleted=0 ORDER BY id", table);
    PGresult* result = PgRun(sql, 0, nullptr);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        PQclear(result);
        return -1;
    }
    int rows = PQntuples(result);
    int* ids = (int*)malloc((size_t)(rows > 0 ? rows : 1) * sizeof(int));
    char(*names)[kTextCapacity] = (char(*)[kTextCapacity])malloc((size_t)(rows > 0 ? rows : 1) * kTextCapacity);
    if (ids == nullptr || names == nullptr) {
        free(ids);
        free(names);
        PQclear(result);
        return -1;
    }
    int count = 0;
    for (int r = 0; r < rows; r++) {
        long long id = strtoll(PQgetvalue(result, r, 0), nullptr, 10);
        if (id < 0 || id > 2147483647LL || (count > 0 && id <= ids[count - 1]))
            continue;
        ids[count] = (int)id;
        TextFromServer(PQgetisnull(result, r, 1) ? "" : PQgetvalue(result, r, 1), names[count], kTextCapacity);
        count++;
    }
    PQclear(result);
    DropNames(list);
    list->loaded = 1;
    list->count = count;
    list->ids = ids;
    list->names = names;
    return 0;
}

int PgReadName(const char* table, char* buf, int id)
{
    NameList* list = NamesOf(table);
    if (list != nullptr && (!list->loaded || list->stale))
        ReadNames(list, table);
    // Names that cannot be read again are shown as they were.
    if (list != nullptr && list->loaded) {
        int p = FindId(list->ids, list->count, id);
        if (p >= 0)
            snprintf(buf, kTextCapacity, "%s", list->names[p]);
        // No live row of that id: the buffer stays as it was, as with a read
        // of the row itself.
        return 0;
    }
    return PgReadTextField(table, "name", buf, kTextCapacity, id);
}
