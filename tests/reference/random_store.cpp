// Made-up stores from a fixed seed (see random_store.h). The random numbers
// come from a small generator of our own so that a seed gives the same rows
// with every compiler and library.
#include "tests/reference/random_store.h"

#include "seating/calendar.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// xorshift32: enough for test data, and the same everywhere.
static unsigned NextRandom(unsigned* state)
{
    // xorshift with shifts 13, 17 and 5. A state of 0 stays 0 forever, which is why
    // FillRandomStore turns seed 0 into 1.
    unsigned x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

// 0 .. limit - 1.
static int RandomBelow(unsigned* state, int limit)
{
    // A limit of 0 or less gives 0 without drawing, so such calls leave the state unchanged.
    return limit > 0 ? (int)(NextRandom(state) % (unsigned)limit) : 0;
}

static int Exec(const char* sql)
{
    char* message = nullptr;
    // Any error message is freed unread; callers see only 0 or -1.
    int rc = sqlite3_exec(Store.db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    return rc == SQLITE_OK ? 0 : -1;
}

static int CountRows(const char* sql)
{
    // -1 when the query cannot be prepared or yields no row.
    int count = -1;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Store.db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        count = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return count;
}

// Adds services or categories until `wanted` are live, then `deleted` more
// that are deleted at once.
static int AddServices(int wanted, int deleted)
{
    char sql[256];
    // Rows already live count toward `wanted`. With 2 live, wanted 4 and deleted 1: s3 and s4 are
    // live and s5 is deleted. With 5 already live, wanted 4 and deleted 1, nothing is added.
    int live = CountRows("SELECT count(*) FROM SERVICES WHERE deleted=0");
    for (int i = live; i < wanted + deleted; i++) {
        snprintf(sql, sizeof sql,
                 "INSERT INTO SERVICES(name,creation,modification,deleted) values('s%d',"
                 "DATETIME('NOW'),DATETIME('NOW'),%d)",
                 i + 1, i >= wanted ? 1 : 0);
        if (Exec(sql) != 0)
            return -1;
    }
    return 0;
}

static int AddCategories(unsigned* random, int wanted, int deleted, int damaged)
{
    char sql[256];
    int live = CountRows("SELECT count(*) FROM RESOURCES WHERE deleted=0");
    for (int i = live; i < wanted + deleted; i++) {
        // Capacity 1..10, then number 0..5, drawn in that order. Reordering the draws changes
        // every later row of a seed.
        int capacity = 1 + RandomBelow(random, 10);
        int number = RandomBelow(random, 6);
        snprintf(sql, sizeof sql,
                 "INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) "
                 "values('c%d',%d,%d,DATETIME('NOW'),DATETIME('NOW'),%d)",
                 i + 1, capacity, number, i >= wanted ? 1 : 0);
        if (Exec(sql) != 0)
            return -1;
    }
    // The damaged category is the live one with the highest id, given a capacity of -1.
    if (damaged)
        return Exec("UPDATE RESOURCES SET capacity=-1 WHERE id=(SELECT max(id) FROM RESOURCES WHERE deleted=0)");
    return 0;
}

// Date texts that the day matching reads in its own way: short fields, no
// time, a time of day, empty, not a date, a field too long.
static const char* const kOddDates[] = {
    "%04d-%d-%d",          "%04d-%02d-%02d",       "%04d-%02d-%02d 19:30:00", "",
    "garbage",             " %04d-%02d-%02d",      "%04d-%02d-%d 00:00:00",   "0%04d-%02d-%02d",
    "%04d-%02d-%02d12",    "%04d/%02d/%02d 00:00:00",
};
enum { kOddDateCount = sizeof kOddDates / sizeof kOddDates[0] };

// One reservation row bound to the prepared INSERT.
static int InsertReservation(sqlite3_stmt* insert, unsigned* random, int serviceId, const char* date,
                             int oddCovers, int deleted)
{
    // Reset and cleared so that no value of the previous row stays bound to ?1..?5.
    sqlite3_reset(insert);
    sqlite3_clear_bindings(insert);
    char name[32];
    // The name, the covers and the large-party check are always drawn, even when oddCovers
    // replaces the covers. This keeps the random stream the same whichever kind of row is made.
    snprintf(name, sizeof name, "guest %u", NextRandom(random) % 100000u);
    sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
    // Mostly small parties, now and then a large one.
    int covers = 1 + RandomBelow(random, 6);
    if (RandomBelow(random, 10) == 0)
        covers = 6 + RandomBelow(random, 14);
    // Kinds 1 to 5 store zero, text, a fraction, NULL and a negative count in people.
    switch (oddCovers) {
    case 1: sqlite3_bind_int(insert, 2, 0); break;
    case 2: sqlite3_bind_text(insert, 2, "3 people", -1, SQLITE_STATIC); break;
    case 3: sqlite3_bind_double(insert, 2, 2.5); break;
    case 4: sqlite3_bind_null(insert, 2); break;
    case 5: sqlite3_bind_int(insert, 2, -2); break;
    default: sqlite3_bind_int(insert, 2, covers); break;
    }
    sqlite3_bind_int(insert, 3, serviceId);
    if (date != nullptr)
        sqlite3_bind_text(insert, 4, date, -1, SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(insert, 4);
    sqlite3_bind_int(insert, 5, deleted);
    return sqlite3_step(insert) == SQLITE_DONE ? 0 : -1;
}

int FillRandomStore(const RandomStoreShape* shape)
{
    // Everything is added in one transaction. Any failure rolls back and returns -1; otherwise the
    // result of COMMIT is returned.
    if (Store.db == nullptr || shape == nullptr)
        return -1;
    unsigned random = shape->seed ? shape->seed : 1u;
    if (Exec("BEGIN") != 0)
        return -1;
    int failed = AddServices(shape->services, shape->deletedServices) != 0 ||
                 AddCategories(&random, shape->categories, shape->deletedCategories,
                               shape->damagedCategory) != 0;

    // Service ids to draw from: every service row, deleted ones included,
    // since a reservation keeps the id of a service deleted after it.
    int serviceRows = CountRows("SELECT count(*) FROM SERVICES");
    sqlite3_stmt* insert = nullptr;
    if (!failed &&
        sqlite3_prepare_v2(Store.db,
                           "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                           "modification,deleted) values(?1,?2,'0600000000','',?3,?4,DATETIME('NOW'),"
                           "DATETIME('NOW'),?5)",
                           -1, &insert, nullptr) != SQLITE_OK)
        failed = 1;

    int rows = shape->liveReservations + shape->deletedReservations;
    int busyLeft = shape->busyCount;
    int deletedLeft = shape->deletedReservations;
    for (int i = 0; i < rows && !failed; i++) {
        // Deleted rows spread evenly at random among the live ones.
        int deleted = RandomBelow(&random, rows - i) < deletedLeft;
        if (deleted)
            deletedLeft--;
        int liveLeftAfter = (rows - i - 1) - deletedLeft;
        // Mostly ids 1..services. One draw in twenty, when the service table has more rows than
        // `services`, takes from all service rows.
        int serviceId = 1 + RandomBelow(&random, shape->services > 0 ? shape->services : 1);
        if (serviceRows > shape->services && RandomBelow(&random, 20) == 0)
            serviceId = 1 + RandomBelow(&random, serviceRows);

        int year, month, day;
        // The same sampling over the live rows still to come, counting this one. This places
        // exactly busyCount live rows on the busy day whenever busyCount is at most the live rows.
        int busy = !deleted && busyLeft > 0 && RandomBelow(&random, liveLeftAfter + 1) < busyLeft;
        if (busy) {
            busyLeft--;
            year = shape->busyYear;
            month = shape->busyMonth;
            day = shape->busyDay;
        } else {
            do {
                // m counts months from January of firstYear. With firstYear 2023, firstMonth 1 and
                // 48 months, m = 14 gives March 2024. The loop redraws any date that lands on the
                // busy day, so only busy rows fall there.
                int m = shape->firstMonth - 1 + RandomBelow(&random, shape->months > 0 ? shape->months : 1);
                year = shape->firstYear + m / 12;
                month = m % 12 + 1;
                day = 1 + RandomBelow(&random, DaysInMonth((unsigned)month, (unsigned)year));
            } while (shape->busyCount > 0 && year == shape->busyYear && month == shape->busyMonth &&
                     day == shape->busyDay);
        }

        char date[64];
        const char* dateText = date;
        int oddCovers = 0;
        // oddRows is a rate per thousand; busy rows are never odd. The four kinds are an odd date
        // text, a NULL date, service id 0 or 99, and odd covers.
        if (!busy && RandomBelow(&random, 1000) < shape->oddRows) {
            switch (RandomBelow(&random, 4)) {
            case 0: {
                const char* format = kOddDates[RandomBelow(&random, kOddDateCount)];
                // Formats with fewer conversions ignore the extra arguments, so "" and "garbage"
                // come out as they are.
                snprintf(date, sizeof date, format, year, month, day);
                break;
            }
            case 1:
                dateText = nullptr;
                break;
            case 2:
                snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", year, month, day);
                serviceId = RandomBelow(&random, 2) ? 0 : 99;
                break;
            default:
                snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", year, month, day);
                oddCovers = 1 + RandomBelow(&random, 5);
                break;
            }
        } else {
            snprintf(date, sizeof date, "%04d-%02d-%02d 00:00:00", year, month, day);
        }
        failed = InsertReservation(insert, &random, serviceId, dateText, oddCovers, deleted) != 0;
    }
    // Also reached with insert still null when preparing failed; finalizing null does nothing.
    sqlite3_finalize(insert);
    if (failed) {
        Exec("ROLLBACK");
        return -1;
    }
    return Exec("COMMIT");
}

RandomStoreShape BenchmarkStoreShape(void)
{
    RandomStoreShape shape;
    // Zeroed so that every field not set here is 0: no odd rows and no deleted services or
    // categories.
    memset(&shape, 0, sizeof shape);
    shape.seed = 20240314u;
    shape.liveReservations = 100000 - 2; // with the two rows of a new file: 100,000
    shape.deletedReservations = 10000;
    shape.services = 4;
    shape.categories = 6;
    shape.firstYear = 2023;
    shape.firstMonth = 1;
    shape.months = 48;
    shape.busyDay = 14;
    shape.busyMonth = 3;
    shape.busyYear = 2024;
    // 80 live reservations on 14 March 2024, the only rows dated that day.
    shape.busyCount = 80;
    return shape;
}
