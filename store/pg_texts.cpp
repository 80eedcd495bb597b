// The texts the paint reads from a server: the name, phone and remark of the
// reservations of a few days, each day read with one statement (see
// PgReadReservationText in pg_engine.h), and the names of the services and
// table categories.
//
// A day's texts are read again after any write to one of its reservations
// (this desk's, or another desk's once RefreshFromElsewhere has heard of it):
// the write marks them stale, and they are still shown when they cannot be
// read again (the server gone), rather than no text at all.
// A reservation that has just moved to a day, or been added to it, is not
// among the texts read for that day before: the day is then read again, once
// for every change heard or made (textsGeneration), and a reservation still
// missing after that is read by itself.
#include "store/pg_engine.h"

#include "app/ui_state.h"

#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Days kept at once: the day shown, the one printed or copied, and a few the
// user went back and forth between.
enum { kTextDaysCapacity = 4, kDayPrefixSize = 11, kTextColumns = 3 };

struct TextDay {
    int used;                   // 1 when it holds a day's texts
    int stale;                  // 1 when they must be read again before use
    char day[kDayPrefixSize];   // "YYYY-MM-DD"
    unsigned generation;        // textsGeneration when it was read
    unsigned lastUse;           // useClock at its last read, to choose the one to drop
    int count;                  // reservations held
    int* ids;                   // ascending
    char (*texts)[kTextColumns][kTextCapacity]; // name, phone, comment of each
};

static TextDay textDays[kTextDaysCapacity];
static unsigned textsGeneration; // grows with every write made or heard
static unsigned useClock;

static void DropDay(TextDay* d)
{
    free(d->ids);
    free(d->texts);
    memset(d, 0, sizeof *d);
}

void PgForgetAllTexts(void)
{
    for (TextDay& d : textDays)
        d.stale = 1;
    textsGeneration++;
    PgForgetNames(nullptr);
}

static void DropNames(void);

void PgReleaseTexts(void)
{
    for (TextDay& d : textDays)
        DropDay(&d);
    textsGeneration++;
    DropNames();
}

// Position of `id` among `count` ascending ids, or -1.
static int FindId(const int* ids, int count, int id)
{
    int low = 0, high = count;
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (ids[middle] < id)
            low = middle + 1;
        else
            high = middle;
    }
    return low < count && ids[low] == id ? low : -1;
}

void PgForgetReservationTexts(int id)
{
    for (TextDay& d : textDays) {
        if (d.used && FindId(d.ids, d.count, id) >= 0)
            d.stale = 1;
    }
    textsGeneration++;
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

// Reads the texts of every live reservation of `day` into a slot (the one
// that held the day, else an unused one or the one used longest ago). The
// slot, or null when they cannot be read (nothing changed then).
static TextDay* ReadDay(const char* day, TextDay* held)
{
    char pattern[kDayPrefixSize + 1];
    snprintf(pattern, sizeof pattern, "%s%%", day);
    const char* values[1] = {pattern};
    PGresult* result = PgRun("SELECT id,name,phone,comment FROM RESERVATIONS WHERE deleted=0 AND date LIKE $1 "
                             "ORDER BY id",
                             1, values);
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        PQclear(result);
        return nullptr;
    }
    int rows = PQntuples(result);
    int* ids = (int*)malloc((size_t)(rows > 0 ? rows : 1) * sizeof(int));
    char(*texts)[kTextColumns][kTextCapacity] =
        (char(*)[kTextColumns][kTextCapacity])malloc((size_t)(rows > 0 ? rows : 1) * sizeof *texts);
    if (ids == nullptr || texts == nullptr) {
        free(ids);
        free(texts);
        PQclear(result);
        return nullptr;
    }
    int count = 0;
    for (int r = 0; r < rows; r++) {
        long long id = strtoll(PQgetvalue(result, r, 0), nullptr, 10);
        // Ids the program cannot hold, and any out of order, are left to the
        // one-row read.
        if (id < 0 || id > 2147483647LL || (count > 0 && id <= ids[count - 1]))
            continue;
        ids[count] = (int)id;
        for (int c = 0; c < kTextColumns; c++)
            TextFromServer(PQgetisnull(result, r, c + 1) ? "" : PQgetvalue(result, r, c + 1), texts[count][c],
                           kTextCapacity);
        count++;
    }
    PQclear(result);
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
    slot->used = 1;
    memcpy(slot->day, day, kDayPrefixSize);
    slot->generation = textsGeneration;
    slot->count = count;
    slot->ids = ids;
    slot->texts = texts;
    return slot;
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
        int p = held != nullptr ? FindId(held->ids, held->count, id) : -1;
        // Stale texts, or a reservation missing from its day's texts read
        // before the last change: the day is read again, and what was held is
        // kept when it cannot be.
        if (held == nullptr || held->stale || (p < 0 && held->generation != textsGeneration)) {
            TextDay* read = ReadDay(day, held);
            if (read != nullptr) {
                held = read;
                p = FindId(held->ids, held->count, id);
            }
        }
        if (p >= 0) {
            held->lastUse = ++useClock;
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
