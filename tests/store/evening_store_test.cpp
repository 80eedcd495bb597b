// A reservation's status, time and kept tables in the book, on both engines:
// the columns other programs read (fixed names and values, NULL when unset),
// what the caches hold of them, and books of an earlier version that gain the
// columns when they open and behave as before.
#include "tests/store/engine_fixture.h"

#include "store/caches_internal.h"
#include "store/copy_book.h"
#include "store/store.h"

#include <string.h>
#include <sqlite3.h>
#include <string>

TEST_P(EngineTest, StatusTimeAndTablesAreStoredAsOtherProgramsReadThem)
{
    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ(Store.eveningColumns, 1);
    // A new book's parties are booked, with no time and no kept table.
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE status IS NULL AND time IS NULL AND tables IS NULL"), 2);
    EXPECT_EQ(GetReservationStatus(1), kStatusBooked);

    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(SetReservationStatus(1, kStatusArrived), 0);
    EXPECT_EQ(SetReservationTime(1, "20:30"), 0);
    EXPECT_EQ(SetReservationTables(1, "4,2"), 0);
    EXPECT_EQ(SetReservationStatus(2, kStatusCancelled), 0);
    EXPECT_EQ(SetReservationStatus(2, 4), -1); // no such status: the whole action is refused
    EXPECT_EQ(CommitStoreWrite(), -1);
    EXPECT_EQ(GetReservationStatus(1), kStatusBooked);

    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(SetReservationStatus(1, kStatusArrived), 0);
    EXPECT_EQ(SetReservationTime(1, "20:30"), 0);
    EXPECT_EQ(SetReservationTables(1, "4,2"), 0);
    EXPECT_EQ(SetReservationStatus(2, kStatusNoShow), 0);
    EXPECT_EQ(SetReservationTime(2, "19:00"), 0);
    EXPECT_EQ(SetReservationTime(2, ""), 0); // cleared: NULL again
    ASSERT_EQ(CommitStoreWrite(), 0);
    FreeReservationCache();

    EXPECT_EQ(Text("SELECT status||'|'||time||'|'||tables FROM RESERVATIONS WHERE id=1"), "1|20:30|4,2");
    EXPECT_EQ(Int("SELECT status FROM RESERVATIONS WHERE id=2"), 2);
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE id=2 AND time IS NULL AND tables IS NULL"), 1);
    char time[kTextCapacity] = "", tables[kTextCapacity] = "";
    EXPECT_EQ(GetReservationTime(time, 1), 0);
    EXPECT_EQ(GetReservationTables(tables, 1), 0);
    EXPECT_STREQ(time, "20:30");
    EXPECT_STREQ(tables, "4,2");
    EXPECT_EQ(GetReservationStatus(2), kStatusNoShow);

    // The caches hold the same, after a whole load and after a refresh of
    // the rows the store's own writes touched.
    for (int pass = 0; pass < 2; pass++) {
        SCOPED_TRACE(pass);
        ASSERT_GE(FirstReservationOn(GetReservationService(1), 0, 0, 0), -1); // loads
        const ReservationEvening* e = CachedEvening(1);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->status, kStatusArrived);
        EXPECT_EQ(e->minutes, 20 * 60 + 30);
        ASSERT_EQ(e->keptCount, 2);
        EXPECT_EQ(e->kept[0], 4);
        EXPECT_EQ(e->kept[1], 2);
        ASSERT_NE(CachedEvening(2), nullptr);
        EXPECT_EQ(CachedEvening(2)->status, kStatusNoShow);
        EXPECT_EQ(CachedEvening(2)->minutes, -1);
        ASSERT_EQ(BeginStoreWrite(), 0);
        ASSERT_EQ(SetReservationStatus(2, kStatusNoShow), 0);
        ASSERT_EQ(CommitStoreWrite(), 0);
        FreeReservationCache();
    }
}

TEST_P(EngineTest, ABookOfAnEarlierVersionGainsTheColumnsEmpty)
{
    ASSERT_EQ(OpenBook(0), 0);
    // The book as an earlier version made it: no status, time nor tables.
    ASSERT_EQ(ExecStatement("ALTER TABLE RESERVATIONS DROP COLUMN status", nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(ExecStatement("ALTER TABLE RESERVATIONS DROP COLUMN time", nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(ExecStatement("ALTER TABLE RESERVATIONS DROP COLUMN tables", nullptr, nullptr, nullptr), 0);
    CloseStore();

    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ(Store.eveningColumns, 1);
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE status IS NULL AND time IS NULL AND tables IS NULL"), 2);
    EXPECT_EQ(GetReservationStatus(2), kStatusBooked);
    ASSERT_GE(FirstReservationOn(1, 0, 0, 0), -1);
    ASSERT_NE(CachedEvening(2), nullptr);
    EXPECT_EQ(CachedEvening(2)->status, kStatusBooked);
    EXPECT_EQ(CachedEvening(2)->keptCount, 0);
    // Opening it again finds the columns and adds nothing.
    CloseStore();
    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS"), 2);
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineTest, ::testing::Values(kSqliteBook, kServerBook), EngineName);

// A book of an earlier version that cannot be written when it opens (another
// program holds its write lock throughout) opens all the same, shows every
// party booked and refuses only the evening's writes.
TEST_F(StoreTest, ABookOfAnEarlierVersionOpensWithoutTheColumnsWhileItCannotBeWritten)
{
    ASSERT_EQ(OpenFreshStore(), 0);
    Sql("ALTER TABLE RESERVATIONS DROP COLUMN status");
    Sql("ALTER TABLE RESERVATIONS DROP COLUMN time");
    Sql("ALTER TABLE RESERVATIONS DROP COLUMN tables");
    CloseStore();
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    EXPECT_EQ(Store.eveningColumns, 0);
    EXPECT_GE(FirstReservationOn(1, 0, 0, 0), -1);
    ASSERT_NE(CachedEvening(1), nullptr);
    EXPECT_EQ(CachedEvening(1)->status, kStatusBooked);
    EXPECT_EQ(GetReservationStatus(1), -1);
    EXPECT_EQ(SetReservationStatus(1, kStatusArrived), -1);
    char name[kTextCapacity] = "";
    EXPECT_EQ(GetReservationName(name, 1), 0);
    EXPECT_STREQ(name, "marivel");
    CloseStore();
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    // Once the file is free, the next opening adds them.
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    EXPECT_EQ(Store.eveningColumns, 1);
}

TEST(EveningFields, TimesAndKeptTablesAreReadStrictly)
{
    struct TimeCase { const char* text; int minutes; };
    const TimeCase times[] = {{"20:30", 1230}, {"8:05", 485}, {"00:00", 0}, {"23:59", 1439}, {"19h45", 1185},
                              {"19.45", 1185}, {"24:00", -1}, {"12:60", -1}, {"1230", -1}, {"12:3", -1},
                              {"12:300", -1}, {"", -1}, {"ab:cd", -1}, {"123:00", -1}};
    for (const TimeCase& c : times)
        EXPECT_EQ(ParseTimeOfDay(c.text), c.minutes) << c.text;
    char buf[64];
    FormatTimeOfDay(buf, sizeof buf, 485);
    EXPECT_STREQ(buf, "08:05");
    FormatTimeOfDay(buf, sizeof buf, -1);
    EXPECT_STREQ(buf, "");

    struct TablesCase { const char* text; const char* kept; };
    const TablesCase tables[] = {{"4,2", "4,2"}, {"8", "8"}, {nullptr, ""}, {"", ""}, {"4,,2", ""},
                                 {"4,0", ""}, {"4 ,2", ""}, {"256", ""}, {"1,1,1,1,1,1,1,1,1,1,1,1", "1,1,1,1,1,1,1,1,1,1,1,1"},
                                 {"1,1,1,1,1,1,1,1,1,1,1,1,1", ""}};
    for (const TablesCase& c : tables) {
        ReservationEvening e;
        FillEvening(&e, 7, "x", c.text);
        EXPECT_EQ(e.status, kStatusBooked);
        EXPECT_EQ(e.minutes, -1);
        FormatKeptTables(buf, sizeof buf, &e);
        EXPECT_STREQ(std::string(buf).c_str(), c.kept) << (c.text ? c.text : "null");
    }
}
