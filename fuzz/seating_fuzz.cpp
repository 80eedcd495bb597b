// Fuzzes the seating of one service's day on arbitrary table categories and
// reservations, stored in a real store and read back through the caches.
//
// Properties checked on every input:
// - the call ends (libFuzzer's -timeout catches a walk that does not);
// - the result is -1 exactly when a cached category holds a negative capacity
//   or number; otherwise 0 or 1;
// - totalSeats is the sum of capacity x number over the categories seated
//   (the first kMaxCategories in id order), 0 <= freeSeats <= totalSeats, and
//   freeSeats is 0 whenever the result is 1 (today the walk leaves no table
//   free when a party fails and the result zeroes it besides; the check
//   fires when a walk that gives up early meets a lost zeroing);
// - reservationCount is the number of live reservations of the service that day;
// - every table text ends within its 256-byte slot, names only capacities of
//   categories that have tables, never more tables of a capacity than there
//   are, and never more seats in all than were taken (totalSeats - freeSeats);
// - every party listed with tables got at least its covers, a party of 1
//   cover or more listed with none makes the result 1, and a party of less
//   than 1 cover got nothing.
// Most inputs describe a restaurant as the editors make it (see DayKindOf);
// TABLORA_FUZZ_SHARES=1 prints at exit how many inputs reached which checks.
#include "fuzz/fuzz_support.h"

#include "seating/seating.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <limits.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kMaxFuzzReservations = 40 };

static const unsigned kDay = 5, kMonth = 3, kYear = 2024;

// Binds a number column as a damaged or hand-edited file may hold it: mostly
// an integer, sometimes a text around one. `value` is the number meant; now
// and then it is made eight times larger, beyond what the editors allow.
// Gives the value that the store's decimal reading finds in it.
static int BindNumber(InputReader* in, sqlite3_stmt* statement, int index, int value)
{
    uint8_t form = ReadByte(in);
    // The walks cost the largest capacity times the parties, so larger values
    // are kept rare to keep an execution short.
    if ((form & 0x1F) == 0x1F)
        value = value * 8;
    char text[32];
    switch (form >> 5) {
    case 0:
        snprintf(text, sizeof text, "%d abc", value); // the leading digits count
        sqlite3_bind_text(statement, index, text, -1, SQLITE_TRANSIENT);
        break;
    case 1:
        snprintf(text, sizeof text, " %d", value);
        sqlite3_bind_text(statement, index, text, -1, SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_int(statement, index, value);
        break;
    }
    return value;
}

// The kinds of day an input describes, chosen by its first byte. All but the
// last few byte values give a restaurant as the editors make it (1 to 12
// categories, every number 0 or more), so that most inputs are seated and
// reach the table-text checks; the rare kinds are the damaged files.
enum DayKind {
    kDayValid,
    kDayNegative,     // one category holds a negative capacity or number
    kDayNoCategory,   // no table category at all
    kDayTooMany,      // more categories than the seating takes
};

static DayKind DayKindOf(uint8_t byte)
{
    if (byte >= 250)
        return kDayNegative;
    if (byte >= 246)
        return kDayTooMany;
    if (byte >= 243)
        return kDayNoCategory;
    return kDayValid;
}

static void MustStep(sqlite3_stmt* statement)
{
    if (sqlite3_step(statement) != SQLITE_DONE) {
        fprintf(stderr, "harness insert failed: %s\n", sqlite3_errmsg(Store.db));
        abort();
    }
    sqlite3_reset(statement);
}

static sqlite3_stmt* MustPrepare(const char* sql)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Store.db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        fprintf(stderr, "harness statement failed: %s\n", sqlite3_errmsg(Store.db));
        abort();
    }
    return statement;
}

// With TABLORA_FUZZ_SHARES set, how the inputs of a run ended is printed at
// exit: a decoding that sends most inputs past the table-text checks tests
// little, however long it runs.
static struct {
    long inputs, unreadable, noCategory, tableTexts;
} shares;

static void PrintShares(void)
{
    double n = shares.inputs > 0 ? (double)shares.inputs : 1.0;
    fprintf(stderr,
            "seating_fuzz shares of %ld inputs: result -1 %.1f %%, no table category %.1f %%, "
            "table-text checks reached %.1f %%\n",
            shares.inputs, 100.0 * shares.unreadable / n, 100.0 * shares.noCategory / n,
            100.0 * shares.tableTexts / n);
}

static int Sum(const char* slot, int* tablesPerCapacity, int capacityLimit, int* bad)
{
    int sum = 0;
    const char* p = slot;
    while (*p) {
        char* end = nullptr;
        long capacity = strtol(p, &end, 10);
        if (end == p || capacity < 1 || capacity >= capacityLimit) {
            *bad = 1;
            return sum;
        }
        tablesPerCapacity[capacity]++;
        sum += (int)capacity;
        p = end;
        if (*p == ',')
            p++;
    }
    return sum;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OpenScratchStore();
    static int countShares = getenv("TABLORA_FUZZ_SHARES") != nullptr && atexit(PrintShares) == 0;
    shares.inputs++;
    InputReader in = {data, size, 0};

    MustSql("BEGIN");
    MustSql("DELETE FROM RESOURCES");
    MustSql("DELETE FROM RESERVATIONS");

    DayKind kind = DayKindOf(ReadByte(&in));
    // Texts and the count are asked for on most inputs, so that their checks run.
    uint8_t ask = ReadByte(&in);
    int wantTexts = (ask & 7) != 7;
    int wantCount = (ask & 0x38) != 0x38;
    uint8_t categoryByte = ReadByte(&in);
    int categories = kind == kDayNoCategory ? 0
                   : kind == kDayTooMany    ? kMaxCategories + 1 + categoryByte % 8
                                            : 1 + categoryByte % 12;
    // In a day with a negative number, which category and which of its two numbers.
    uint8_t negativeByte = ReadByte(&in);
    int negativeAt = kind == kDayNegative ? (negativeByte >> 1) % categories : -1;
    static sqlite3_stmt* insertCategory = MustPrepare(
        "INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) "
        "values('t',?1,?2,'','',?3)");
    static sqlite3_stmt* insertReservation = MustPrepare(
        "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
        "modification,deleted) values('r',?1,'','',?2,?3,'','',?4)");
    for (int i = 0; i < categories; i++) {
        for (int column = 1; column <= 2; column++) {
            int value = ReadByte(&in) % 100;
            if (i == negativeAt && column == 1 + (negativeByte & 1))
                value = -1 - value % 3;
            BindNumber(&in, insertCategory, column, value);
        }
        sqlite3_bind_int(insertCategory, 3, (ReadByte(&in) & 0x0F) == 0x0F);
        MustStep(insertCategory);
    }

    // Parties of 1 to 100 covers, now and then of less than 1 (a damaged
    // file); a day without any is rare.
    uint8_t reservationByte = ReadByte(&in);
    int reservations = reservationByte == 255 ? 0 : 1 + reservationByte % kMaxFuzzReservations;
    int expectedCount = 0;
    int covers[kMaxFuzzReservations];
    for (int i = 0; i < reservations; i++) {
        int value = BindNumber(&in, insertReservation, 1, (int)((ReadByte(&in) + 4) % 104) - 3);
        uint8_t where = ReadByte(&in);
        int service = (where & 3) == 3 ? 2 : 1;
        int otherDay = (where & 0x0C) == 0x0C;
        int deleted = (where & 0x30) == 0x30;
        int withTime = (where & 0xC0) == 0xC0; // the time of day plays no part
        const char* date = otherDay ? "2024-03-06 00:00:00"
                         : withTime ? "2024-03-05 19:30:00"
                                    : "2024-03-05 00:00:00";
        sqlite3_bind_int(insertReservation, 2, service);
        sqlite3_bind_text(insertReservation, 3, date, -1, SQLITE_STATIC);
        sqlite3_bind_int(insertReservation, 4, deleted);
        MustStep(insertReservation);
        if (service == 1 && !otherDay && !deleted)
            covers[expectedCount++] = value;
    }
    MustSql("COMMIT");
    DropCaches();

    int totalSeats = -7, freeSeats = -7, reservationCount = -7;
    char* texts = nullptr;
    int result = ComputeSeating(1, kDay, kMonth, kYear, &totalSeats, &freeSeats,
                                wantCount ? &reservationCount : nullptr,
                                wantTexts ? &texts : nullptr);

    // What the caches hold now is what the seating saw.
    LoadTableCategoryCache();
    int anyNegative = 0;
    long long expectedTotal = 0;
    enum { kCapacityLimit = 2048 };
    static int tablesAvailable[kCapacityLimit];
    memset(tablesAvailable, 0, sizeof tablesAvailable);
    for (int i = 0; i < TableCategoryCache.count; i++) {
        int capacity = TableCategoryCache.capacities[i];
        int number = TableCategoryCache.numbers[i];
        if (capacity < 0 || number < 0)
            anyNegative = 1;
        if (i < kMaxCategories && capacity >= 0 && number >= 0) {
            expectedTotal += (long long)capacity * number;
            if (capacity < kCapacityLimit)
                tablesAvailable[capacity] += number;
        }
    }

    if (countShares) {
        shares.unreadable += result == -1;
        shares.noCategory += TableCategoryCache.count == 0;
    }
    CHECK(result == -1 || result == 0 || result == 1);
    CHECK((result == -1) == (anyNegative == 1));
    if (result == -1) {
        CHECK(texts == nullptr);
        DropCaches();
        return 0;
    }
    CHECK(totalSeats == (expectedTotal > INT_MAX ? INT_MAX : (int)expectedTotal));
    CHECK(freeSeats >= 0 && freeSeats <= totalSeats);
    if (result == 1)
        CHECK(freeSeats == 0);
    if (wantCount)
        CHECK(reservationCount == expectedCount);
    if (!wantTexts || expectedCount == 0) {
        CHECK(texts == nullptr);
    } else {
        CHECK(texts != nullptr);
        shares.tableTexts++;
        static int tablesListed[kCapacityLimit];
        memset(tablesListed, 0, sizeof tablesListed);
        long long seatsListed = 0;
        for (int i = 0; i < expectedCount; i++) {
            const char* slot = texts + (size_t)i * kTableTextSize;
            CHECK(memchr(slot, 0, kTableTextSize) != nullptr);
            int bad = 0;
            int sum = Sum(slot, tablesListed, kCapacityLimit, &bad);
            CHECK(!bad);
            seatsListed += sum;
            if (covers[i] < 1)
                CHECK(slot[0] == 0);
            // A text left out a table only when that table's ",NNNN" (at most
            // 5 characters here) no longer fitted; short of that it lists the party's seats.
            // A party that found no room holds nothing: a listed party is seated.
            else if (slot[0] != 0 && strlen(slot) + 5 < kTableTextSize - 1)
                CHECK(sum >= covers[i]);
            else if (slot[0] == 0)
                CHECK(result == 1);
        }
        if (getenv("TABLORA_FUZZ_VERBOSE")) {
            for (int i = 0; i < TableCategoryCache.count; i++)
                fprintf(stderr, "category %d: capacity %d number %d\n", TableCategoryCache.ids[i],
                        TableCategoryCache.capacities[i], TableCategoryCache.numbers[i]);
            for (int i = 0; i < expectedCount; i++)
                fprintf(stderr, "party %d of %d: %s\n", i, covers[i], texts + (size_t)i * kTableTextSize);
            fprintf(stderr, "result %d total %d free %d\n", result, totalSeats, freeSeats);
        }
        // A taking walk that runs out gives back what it took: a party of
        // 57 on two 32-seat and two 2-seat tables is listed with no table
        // (it once read "32,2,2,32" yet counted as unseated).
        for (int c = 0; c < kCapacityLimit; c++)
            CHECK(tablesListed[c] <= tablesAvailable[c]);
        CHECK(seatsListed <= (long long)totalSeats - (result == 0 ? freeSeats : 0));
        free(texts);
    }
    DropCaches();
    return 0;
}
