// The store's operations on both engines: a SQLite file in a temporary folder
// and a database on the tests' own PostgreSQL server. Each case runs on each
// engine and must give the same results.
#include "tests/pg/pg_server.h"
#include "tests/store/engine_fixture.h"
#include "tests/store/store_queries.h"
#include "tests/test_support.h"

#include "screens/day_sheet.h"
#include "store/find.h"
#include "store/pg/pg_engine.h"
#include "store/store.h"
#include "store/store_engine.h"
#include "ui/ui_state.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <string>
#include <vector>

// ===========================================================================
// A new book
// ===========================================================================

TEST_P(EngineTest, NewBookHoldsTheSeedRows)
{
    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ((Store.engine == &ServerEngine), GetParam() == kServerBook);
    struct Row { int id; const char* name; int people; const char* phone; const char* comment; };
    const Row rows[] = {{1, "marivel", 2, "0612345678", "my father"}, {2, "dadi razav", 5, "0102030405", "dangerous"}};
    EXPECT_EQ(FirstReservationId(), 1);
    EXPECT_EQ(NextReservationId(1), 2);
    EXPECT_EQ(NextReservationId(2), -1);
    for (const Row& r : rows) {
        char name[kTextCapacity] = "", phone[kTextCapacity] = "", comment[kTextCapacity] = "";
        char date[kDateTextSize] = "";
        EXPECT_EQ(GetReservationName(name, r.id), 0);
        EXPECT_EQ(GetReservationPhone(phone, r.id), 0);
        EXPECT_EQ(GetReservationComment(comment, r.id), 0);
        EXPECT_EQ(GetReservationDate(date, r.id), 0);
        EXPECT_STREQ(name, r.name);
        EXPECT_STREQ(phone, r.phone);
        EXPECT_STREQ(comment, r.comment);
        EXPECT_EQ(GetReservationPeople(r.id), r.people);
        EXPECT_EQ(GetReservationService(r.id), 1);
        // Dated now in local time, in the engine-independent text form.
        EXPECT_EQ(strlen(date), 19u) << date;
        EXPECT_EQ(std::string(date, 10), LocalDateText());
        EXPECT_EQ(date[10], ' ');
        EXPECT_EQ(date[13], ':');
    }
    struct Category { const char* name; int capacity; int number; };
    const Category categories[] = {{"duo", 2, 5}, {"quatuor", 4, 4}, {"octuor", 8, 3}};
    int id = FirstTableCategoryId();
    for (const Category& c : categories) {
        ASSERT_GT(id, 0);
        char name[kTextCapacity] = "";
        EXPECT_EQ(GetTableCategoryName(name, id), 0);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(GetTableCapacity(id), c.capacity);
        EXPECT_EQ(GetTableNumber(id), c.number);
        id = NextTableCategoryId(id);
    }
    EXPECT_EQ(id, -1);
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE deleted=0"), 2);
}

TEST_P(EngineTest, ServicesAreSeededInTheUsersLanguage)
{
    struct Case { int language; std::vector<std::string> names; };
    const Case cases[] = {{0, {"12pm", "1pm", "7pm", "9pm"}}, {1, {"12H", "13H", "19H", "21H"}}, {2, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ResetGlobalState();
        if (!uri.empty())
            DropTestDatabase(uri);
        uri.clear();
        remove(path.c_str());
        ASSERT_EQ(OpenBook(c.language), 0);
        std::vector<std::string> names;
        for (int id = FirstServiceId(); id > 0; id = NextServiceId(id)) {
            char name[kTextCapacity] = "";
            EXPECT_EQ(GetServiceName(name, id), 0);
            names.push_back(name);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST_P(EngineTest, OpeningAgainSeedsNothingMore)
{
    ASSERT_EQ(OpenBook(0), 0);
    ASSERT_EQ(SetReservationName(1, "kept"), 0);
    CloseStore();
    ASSERT_EQ(OpenBook(1), 0);
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS"), 2);
    EXPECT_EQ(Int("SELECT count(*) FROM RESOURCES"), 3);
    EXPECT_EQ(Int("SELECT count(*) FROM SERVICES"), 4);
    EXPECT_EQ(Text("SELECT name FROM SERVICES WHERE id=1"), "12pm");
    EXPECT_EQ(Text("SELECT name FROM RESERVATIONS WHERE id=1"), "kept");
}

// ===========================================================================
// Record operations
// ===========================================================================

TEST_P(EngineTest, RecordsAreCreatedWrittenReadAndDeleted)
{
    ASSERT_EQ(OpenBook(0), 0);
    int id = NewReservation();
    EXPECT_EQ(id, 3);
    char name[kTextCapacity] = "";
    EXPECT_EQ(GetReservationName(name, id), 0);
    EXPECT_STREQ(name, "(NEW)");
    EXPECT_EQ(GetReservationPeople(id), 0);
    EXPECT_EQ(GetReservationService(id), 0);

    ASSERT_EQ(SetReservationName(id, "l'ami 100%"), 0);
    ASSERT_EQ(SetReservationPeople(id, 7), 0);
    ui.reservationServiceId = 3;
    ASSERT_EQ(SetReservationService(id, ui.reservationServiceId), 0);
    ui.selYear = 2024;
    ui.selMonth = 3;
    ui.selDay = 5;
    ASSERT_EQ(SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear), 0);
    ui.currentReservationId = id;
    ASSERT_EQ(TouchReservation(ui.currentReservationId), 0);
    EXPECT_EQ(GetReservationName(name, id), 0);
    EXPECT_STREQ(name, "l'ami 100%");
    EXPECT_EQ(GetReservationPeople(id), 7);
    EXPECT_EQ(GetReservationService(id), 3);
    EXPECT_EQ(GetReservationService(ui.currentReservationId), 3);
    char date[kDateTextSize] = "";
    EXPECT_EQ(GetReservationDate(date, id), 0);
    EXPECT_STREQ(date, "2024-03-05 00:00:00");
    EXPECT_EQ(Int("SELECT length(modification) FROM RESERVATIONS WHERE id=3"), 19);

    // Deleted: skipped by the enumerations, its reads leave the buffer.
    ASSERT_EQ(DeleteReservation(ui.currentReservationId), 0);
    EXPECT_EQ(NextReservationId(2), -1);
    strcpy(name, "untouched");
    EXPECT_EQ(GetReservationName(name, id), 0);
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(GetReservationPeople(id), 0);
    EXPECT_EQ(Int("SELECT deleted FROM RESERVATIONS WHERE id=3"), 1);

    // Services and table categories.
    int service = NewService();
    EXPECT_EQ(service, 5);
    ASSERT_EQ(SetServiceName(service, "22H"), 0);
    ASSERT_EQ(TouchService(service), 0);
    EXPECT_EQ(NextServiceId(4), 5);
    EXPECT_EQ(NextServiceId(5), -1);
    ASSERT_EQ(DeleteService(service), 0);
    EXPECT_EQ(NextServiceId(4), -1);
    int category = NewTableCategory();
    EXPECT_EQ(category, 4);
    ui.tableCapacity = 6;
    ui.tableNumber = 2;
    ASSERT_EQ(SetTableCapacity(category, ui.tableCapacity), 0);
    ASSERT_EQ(SetTableNumber(category, ui.tableNumber), 0);
    ASSERT_EQ(TouchTableCategory(category), 0);
    EXPECT_EQ(GetTableCapacity(category), 6);
    EXPECT_EQ(GetTableNumber(category), 2);
    ASSERT_EQ(DeleteTableCategory(category), 0);
    EXPECT_EQ(NextTableCategoryId(3), -1);
    EXPECT_EQ(GetTableCapacity(category), 0);
}

TEST_P(EngineTest, ReadsOfIdsNoRowCanHaveFindNothing)
{
    ASSERT_EQ(OpenBook(0), 0);
    char name[kTextCapacity] = "as it was";
    for (int id : {0, -1, 99999, 2147483647}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(GetReservationName(name, id), 0);
        EXPECT_STREQ(name, "as it was");
        EXPECT_EQ(GetReservationPeople(id), 0);
        EXPECT_EQ(SetReservationName(id, "x"), 0); // no row addressed, not a failure
    }
    EXPECT_EQ(NextReservationId(-1), -1); // read as the unsigned 4294967295
}

TEST_P(EngineTest, EveryByteComesBackUnchangedInEveryField)
{
    ASSERT_EQ(OpenBook(0), 0);
    std::string everyByte;
    for (int b = 1; b <= 255; b++)
        everyByte += (char)b;
    std::string upperHalf;
    for (int b = 128; b <= 255; b++)
        upperHalf += (char)b;
    const std::string texts[] = {everyByte, upperHalf, "\x81\x8D\x8F\x90\x9D", "Zo\xE9 \x80 \x9C",
                                 std::string(255, '\xE9'), "it's 50% 'quoted' \"too\"", ""};
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectTextSurvivesEveryField(text);
    }
}

TEST_P(EngineTest, ExecStatementHandsRowsToTheCallback)
{
    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ(Int("SELECT count(*) FROM RESOURCES WHERE deleted=0"), 3);
    EXPECT_EQ(Text("SELECT name FROM RESOURCES WHERE id=2"), "quatuor");
    int code = 0;
    EXPECT_EQ(ExecStatement("SELECT * FROM NOWHERE", nullptr, nullptr, &code), -1);
    EXPECT_EQ(code, 1);
    // Texts in a statement are the program's Windows-1252, like everything else.
    ASSERT_EQ(SetReservationName(1, "Zo\xE9"), 0);
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE name='Zo\xE9'"), 1);
    EXPECT_EQ(Text("SELECT name FROM RESERVATIONS WHERE id=1"), "Zo\xE9");
}

// ===========================================================================
// Write transactions
// ===========================================================================

TEST_P(EngineTest, ATransactionLandsWholeOrNotAtAll)
{
    ASSERT_EQ(OpenBook(0), 0);
    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(BeginStoreWrite(), -1); // no nesting
    ASSERT_EQ(SetReservationName(1, "undone"), 0);
    RollbackStoreWrite();
    EXPECT_EQ(Text("SELECT name FROM RESERVATIONS WHERE id=1"), "marivel");

    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationName(1, "stored"), 0);
    ASSERT_EQ(SetReservationPeople(1, 4), 0);
    EXPECT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(Text("SELECT name FROM RESERVATIONS WHERE id=1"), "stored");

    // A write that fails makes the commit undo the writes before it.
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationName(1, "half"), 0);
    EXPECT_EQ(SetReservationName(1, nullptr), -1);
    EXPECT_EQ(CommitStoreWrite(), -1);
    EXPECT_EQ(Text("SELECT name FROM RESERVATIONS WHERE id=1"), "stored");
    EXPECT_EQ(GetReservationPeople(1), 4);
    // The store goes on working after it.
    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(NewReservation(), 3);
    EXPECT_EQ(CommitStoreWrite(), 0);
}

// ===========================================================================
// Caches
// ===========================================================================

TEST_P(EngineTest, CachesLoadTheLiveRecords)
{
    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ(LoadServiceCache(), 1);
    EXPECT_EQ(ServiceCache.count, 4);
    EXPECT_EQ(LoadTableCategoryCache(), 1);
    ASSERT_EQ(TableCategoryCache.count, 3);
    EXPECT_EQ(TableCategoryCache.capacities[2], 8);
    EXPECT_EQ(TableCategoryCache.numbers[0], 5);

    // Reservations on a few days and services, one deleted, one with a
    // damaged date.
    struct Made { int service; unsigned day; int people; };
    const Made made[] = {{1, 5, 3}, {2, 5, 4}, {1, 5, 6}, {1, 6, 2}, {1, 5, 9}};
    std::vector<int> ids;
    ui.selYear = 2024;
    ui.selMonth = 3;
    for (const Made& m : made) {
        int id = NewReservation();
        ASSERT_GT(id, 0);
        ui.reservationServiceId = m.service;
        ui.selDay = m.day;
        ASSERT_EQ(SetReservationService(id, ui.reservationServiceId), 0);
        ASSERT_EQ(SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear), 0);
        ASSERT_EQ(SetReservationPeople(id, m.people), 0);
        ids.push_back(id);
    }
    ui.currentReservationId = ids[4];
    ASSERT_EQ(DeleteReservation(ui.currentReservationId), 0);
    ASSERT_EQ(SetReservationName(ids[3], "x"), 0);
    int damaged = NewReservation();
    Int("SELECT 1"); // the statement runner works between writes
    ASSERT_EQ(ExecStatement(("UPDATE RESERVATIONS SET date='', service=1 WHERE id=" + std::to_string(damaged)).c_str(),
                            nullptr, nullptr, nullptr), 0);
    FreeReservationCache();

    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ids[0]);
    EXPECT_EQ(NextReservationOn(ids[0], 1, 5, 3, 2024), ids[2]);
    EXPECT_EQ(NextReservationOn(ids[2], 1, 5, 3, 2024), -1);
    EXPECT_EQ(FirstReservationOn(2, 5, 3, 2024), ids[1]);
    EXPECT_EQ(FirstReservationOn(1, 6, 3, 2024), ids[3]);
    EXPECT_EQ(FirstReservationOn(1, 5, 4, 2024), -1);
    EXPECT_EQ(CachedPeople(ids[2]), 6);
    EXPECT_EQ(CachedPeople(ids[4]), -1);
    // The two seeds, the five made less the deleted one, the damaged one.
    EXPECT_EQ(ReservationCache.count, 2 + 4 + 1);
    EXPECT_STREQ(ReservationCache.dateTexts[2], "2024-03-05 00:00:00");

    // A write and a drop: the next load sees it.
    ASSERT_EQ(SetReservationPeople(ids[0], 8), 0);
    ui.selDay = 6;
    ASSERT_EQ(SetReservationDate(ids[0], ui.selDay, ui.selMonth, ui.selYear), 0);
    FreeReservationCache();
    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ids[2]);
    EXPECT_EQ(FirstReservationOn(1, 6, 3, 2024), ids[0]);
    EXPECT_EQ(CachedPeople(ids[0]), 8);
}

TEST_P(EngineTest, FindingAGuestReadsTheBookOnEitherEngine)
{
    ASSERT_EQ(OpenBook(0), 0);
    ASSERT_EQ(SetReservationName(1, "Lef\xE8vre"), 0);
    ASSERT_EQ(SetReservationPhone(2, "07 99 88"), 0);
    EXPECT_EQ(FindReservations("lefevre", MakeDateKey(14, 3, 2024)), 1);
    ASSERT_EQ(FindIndex.resultCount, 1);
    EXPECT_EQ(FindIndex.entries[FindIndex.results[0]].id, 1);
    EXPECT_STREQ(FindIndex.texts + FindIndex.entries[FindIndex.results[0]].nameAt, "Lef\xE8vre");
    EXPECT_EQ(FindReservations("0799", MakeDateKey(14, 3, 2024)), 1);
    EXPECT_EQ(FindIndex.entries[FindIndex.results[0]].id, 2);
    FreeFindIndex();
}

INSTANTIATE_TEST_SUITE_P(BothEngines, EngineTest, ::testing::Values(kSqliteBook, kServerBook), EngineName);

// ===========================================================================
// The server's side
// ===========================================================================

class ServerBookTest : public EngineTest {};

TEST_P(ServerBookTest, OtherToolsReadRealLetters)
{
    ASSERT_EQ(OpenBook(0), 0);
    ASSERT_EQ(SetReservationName(1, "Zo\xE9 \x80 \x9C\x8A"), 0);
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT name FROM reservations WHERE id=1"), "Zo\xC3\xA9 \xE2\x82\xAC \xC5\x93\xC5\xA0");
    // The bytes Windows-1252 leaves undefined are the control characters of
    // the same number.
    ASSERT_EQ(SetReservationName(1, "\x81\x9D"), 0);
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT name = chr(129)||chr(157) FROM reservations WHERE id=1"), "t");
    // A letter written by another tool that Windows-1252 has no byte for
    // reads as a question mark.
    QueryTestDatabase(uri, "UPDATE reservations SET name='\xC5\x82\xC3\xB3" "d\xC5\xBA' WHERE id=2");
    char name[kTextCapacity] = "";
    EXPECT_EQ(GetReservationName(name, 2), 0);
    EXPECT_STREQ(name, "?\xF3" "d?");
}

// A desk left running over a change of summer time: a reservation's date is
// written in local time (creation in UTC), and the next write after the
// change takes the new offset, as a desk started after it would.
TEST_P(ServerBookTest, WritesFollowAChangeOfTheLocalOffset)
{
    const char* was = getenv("TZ");
    std::string saved = was != nullptr ? was : "";
    setenv("TZ", "UTC0", 1);
    tzset();
    ASSERT_EQ(OpenBook(0), 0);
    setenv("TZ", "<+03>-3", 1); // three hours east of UTC
    tzset();
    ASSERT_EQ(BeginStoreWrite(), 0);
    int id = NewReservation();
    EXPECT_EQ(CommitStoreWrite(), 0);
    if (was != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    ASSERT_GT(id, 0);
    EXPECT_EQ(Int("SELECT round(extract(epoch FROM (date::timestamp - creation::timestamp)) / 3600) "
                  "FROM reservations WHERE id=" + std::to_string(id)),
              3);
}

TEST_P(ServerBookTest, TwoConnectionsAddingGetDistinctIds)
{
    ASSERT_EQ(OpenBook(0), 0);
    ASSERT_EQ(BeginStoreWrite(), 0);
    int mine = NewReservation();
    // Another desk adds while this one's transaction is open.
    std::string other = QueryTestDatabase(
        uri, "INSERT INTO reservations(name,people,deleted) VALUES('other',2,0) RETURNING id");
    ASSERT_EQ(CommitStoreWrite(), 0);
    EXPECT_GT(mine, 0);
    EXPECT_NE(std::to_string(mine), other);
    EXPECT_EQ(Int("SELECT count(DISTINCT id) FROM RESERVATIONS"), 4);
}

TEST_P(ServerBookTest, AnUnreachableServerIsRefused)
{
    std::string bad = "postgresql://tablora:secret@/nobook?host=/nonexistent-folder&connect_timeout=2";
    EXPECT_EQ(OpenStoreAt(bad.c_str()), kOpenNoServer);
    EXPECT_FALSE((Store.engine == &ServerEngine));
    EXPECT_EQ(FirstReservationId(), -1);
}

INSTANTIATE_TEST_SUITE_P(Server, ServerBookTest, ::testing::Values(kServerBook), EngineName);

TEST(ServerBookNames, OnlyConnectionUrisNameAServer)
{
    EXPECT_TRUE(IsServerBook("postgresql://desk@db.example/book"));
    EXPECT_TRUE(IsServerBook("postgres:///book?host=/run/postgresql"));
    EXPECT_FALSE(IsServerBook("/home/desk/tablora.sql"));
    EXPECT_FALSE(IsServerBook("postgresql.sql"));
    EXPECT_FALSE(IsServerBook("./postgresql://x"));
    EXPECT_FALSE(IsServerBook(nullptr));
}

TEST(ServerBookNames, MessagesNeverShowAPassword)
{
    struct Case { const char* book; const char* shown; };
    const Case cases[] = {
        {"postgresql://desk:s3cret@db.example:5432/book", "postgresql://desk@db.example:5432/book"},
        {"postgresql://desk@db.example/book?password=s3cret", "postgresql://desk@db.example/book"},
        {"postgresql:///book?password=s3cret&host=/tmp", "postgresql:///book?host=/tmp"},
        {"postgresql:///book?host=/tmp&password=s3cret&sslmode=disable", "postgresql:///book?host=/tmp&sslmode=disable"},
        {"postgres://:s3cret@db/book", "postgres://db/book"},
        {"/home/desk/my:file@x.sql", "/home/desk/my:file@x.sql"},
    };
    for (const Case& c : cases) {
        char shown[256];
        ShownBookName(c.book, shown, (int)sizeof shown);
        EXPECT_STREQ(shown, c.shown) << c.book;
    }
    char tiny[8];
    ShownBookName("postgresql://a:b@c/d", tiny, (int)sizeof tiny);
    EXPECT_EQ(strlen(tiny), 7u);
}

// ===========================================================================
// Another program or desk writing
// ===========================================================================

// Commits a change to the book through a connection of its own, as another
// copy of the program (or another desk) would.
static void CommitFromElsewhere(int engine, const std::string& path, const std::string& uri)
{
    if (engine == kSqliteBook) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, "UPDATE RESERVATIONS SET people=9 WHERE id=2", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(other);
    } else {
        EXPECT_EQ(QueryTestDatabase(uri, "BEGIN; UPDATE reservations SET people=9 WHERE id=2; "
                                         "NOTIFY tablora_book; COMMIT"),
                  "");
    }
}

TEST_P(EngineTest, AnotherProgramsCommitIsNoticedOnceAndOwnWritesAreNot)
{
    EXPECT_EQ(BookChangedElsewhere(), -1);
    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ(BookChangedElsewhere(), 0);
    // The program's own writes are not news.
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationPeople(1, 3), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(BookChangedElsewhere(), 0);

    CommitFromElsewhere(GetParam(), path, uri);
    // A server's notification arrives a moment after the other's commit.
    int changed = 0;
    for (int tries = 0; tries < 500 && changed == 0; tries++) {
        changed = BookChangedElsewhere();
        if (changed == 0)
            usleep(10000);
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(BookChangedElsewhere(), 0);
    EXPECT_EQ(GetReservationPeople(2), 9);
}

// ===========================================================================
// Bringing the caches up to date after another desk's commit
// ===========================================================================

// Waits until BookChangedElsewhere says 1: a server's notification arrives a
// moment after the other's commit, and a lost connection is made again over a
// few calls. Its last result.
static int WaitForNews(void)
{
    int changed = 0;
    for (int tries = 0; tries < 1000 && changed != 1; tries++) {
        changed = BookChangedElsewhere();
        if (changed != 1)
            usleep(10000);
    }
    return changed;
}

// Commits `sql` through a connection of its own, as another desk would; on a
// server the notification carries `payload`, as the program's commits do.
static void CommitElsewhere(int engine, const std::string& path, const std::string& uri, const std::string& sql,
                            const std::string& payload)
{
    if (engine == kSqliteBook) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
        sqlite3_close(other);
    } else {
        EXPECT_EQ(QueryTestDatabase(uri, "BEGIN; " + sql + "; SELECT pg_notify('tablora_book','" + payload +
                                             "'); COMMIT"),
                  "")
            << sql;
    }
}

// Makes `count` reservations of `people` covers on 2024-03-05 for service 1,
// named "guest N" with phone "06 N" and remark "note N", in one transaction.
static std::vector<int> MakeDay(int count, int people)
{
    std::vector<int> ids;
    EXPECT_EQ(BeginStoreWrite(), 0);
    ui.selYear = 2024;
    ui.selMonth = 3;
    ui.selDay = 5;
    ui.reservationServiceId = 1;
    for (int i = 0; i < count; i++) {
        int id = NewReservation();
        std::string n = std::to_string(i + 1);
        EXPECT_EQ(SetReservationName(id, ("guest " + n).c_str()), 0);
        EXPECT_EQ(SetReservationPhone(id, ("06 " + n).c_str()), 0);
        EXPECT_EQ(SetReservationComment(id, ("note " + n).c_str()), 0);
        EXPECT_EQ(SetReservationPeople(id, people), 0);
        EXPECT_EQ(SetReservationService(id, ui.reservationServiceId), 0);
        EXPECT_EQ(SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear), 0);
        ids.push_back(id);
    }
    EXPECT_EQ(CommitStoreWrite(), 0);
    FreeReservationCache();
    return ids;
}

static std::string NameOf(int id)
{
    char name[kTextCapacity] = "<none>";
    EXPECT_EQ(GetReservationName(name, id), 0);
    return name;
}

TEST_P(EngineTest, ARefreshBringsEveryCacheToTheOtherDesksWrites)
{
    ASSERT_EQ(OpenBook(0), 0);
    std::vector<int> ids = MakeDay(3, 2);
    EXPECT_EQ(LoadServiceCache(), 1);
    EXPECT_EQ(LoadTableCategoryCache(), 1);
    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ids[0]);
    EXPECT_NE(CurrentDaySheet().find("2:guest 2 06 2 note 2"), std::string::npos);
    EXPECT_EQ(BookChangedElsewhere(), 0);

    // Another desk changes a reservation, deletes one, adds one on that day,
    // adds a service and changes a table category.
    std::string sql = "UPDATE RESERVATIONS SET people=9, name='changed' WHERE id=" + std::to_string(ids[1]) +
                      "; UPDATE RESERVATIONS SET deleted=1 WHERE id=" + std::to_string(ids[2]) +
                      "; INSERT INTO RESERVATIONS(id,name,people,phone,comment,service,date,deleted) "
                      "VALUES(100,'added',4,'','',1,'2024-03-05 00:00:00',0)"
                      "; INSERT INTO SERVICES(name,deleted) VALUES('22H',0)"
                      "; UPDATE RESOURCES SET capacity=3 WHERE id=1";
    CommitElsewhere(GetParam(), path, uri, sql, std::to_string(ids[1]) + " " + std::to_string(ids[2]) + " 100 S T");
    ASSERT_EQ(WaitForNews(), 1);
    EXPECT_EQ(RefreshFromElsewhere(), 0);

    EXPECT_EQ(ServiceCache.count, 5);
    EXPECT_EQ(TableCategoryCache.capacities[0], 3);
    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ids[0]);
    EXPECT_EQ(NextReservationOn(ids[0], 1, 5, 3, 2024), ids[1]);
    EXPECT_EQ(NextReservationOn(ids[1], 1, 5, 3, 2024), 100);
    EXPECT_EQ(NextReservationOn(100, 1, 5, 3, 2024), -1);
    EXPECT_EQ(CachedPeople(ids[1]), 9);
    EXPECT_EQ(CachedPeople(ids[2]), -1);
    EXPECT_EQ(NameOf(ids[1]), "changed");
    std::string sheet = CurrentDaySheet();
    EXPECT_NE(sheet.find("9:changed 06 2 note 2"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("4:added"), std::string::npos) << sheet;
    EXPECT_EQ(sheet.find("guest 3"), std::string::npos) << sheet;
    // Nothing more to hear, and the book's own writes go on as before.
    EXPECT_EQ(BookChangedElsewhere(), 0);
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationPeople(100, 6), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    FreeReservationCache();
    EXPECT_EQ(CachedPeople(100), -1);
    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ids[0]);
    EXPECT_EQ(CachedPeople(100), 6);
}

TEST_P(EngineTest, TheTextsOfADayOf80ReservationsCostAFewStatements)
{
    ASSERT_EQ(OpenBook(0), 0);
    std::vector<int> ids = MakeDay(80, 2);
    long before = PgStatementsSent();
    std::string sheet = CurrentDaySheet();
    long firstPaint = PgStatementsSent() - before;
    for (int i = 0; i < 80; i++) {
        std::string n = std::to_string(i + 1);
        EXPECT_NE(sheet.find("2:guest " + n + " 06 " + n + " note " + n + "\r\n"), std::string::npos) << n;
    }
    before = PgStatementsSent();
    EXPECT_EQ(CurrentDaySheet(), sheet);
    long secondPaint = PgStatementsSent() - before;
    // Each text as the one-row read gives it.
    for (int id : {ids[0], ids[41], ids[79]}) {
        char one[kTextCapacity] = "";
        for (int column = 0; column < 3 && GetParam() == kServerBook; column++) {
            static const char* const kColumns[3] = {"name", "phone", "comment"};
            char cached[kTextCapacity] = "";
            ASSERT_EQ(PgReadTextField("RESERVATIONS", kColumns[column], one, kTextCapacity, id), 0);
            ASSERT_EQ(PgReadReservationText(column, cached, id), 0);
            EXPECT_STREQ(cached, one);
        }
    }

    // A Modify of one reservation: the day is read again, once.
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationName(ids[41], "Zo\xE9"), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    FreeReservationCache();
    before = PgStatementsSent();
    std::string modified = CurrentDaySheet();
    long afterWrite = PgStatementsSent() - before;
    EXPECT_NE(modified.find("2:Zo\xE9 06 42 note 42\r\n"), std::string::npos);
    EXPECT_EQ(modified.find("guest 42 "), std::string::npos);

    // An Add on that day: the new reservation's texts alone are read.
    ASSERT_EQ(BeginStoreWrite(), 0);
    int added = NewReservation();
    ASSERT_EQ(SetReservationName(added, "walk-in"), 0);
    ASSERT_EQ(SetReservationPeople(added, 3), 0);
    ASSERT_EQ(SetReservationService(added, ui.reservationServiceId), 0);
    ASSERT_EQ(SetReservationDate(added, ui.selDay, ui.selMonth, ui.selYear), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    FreeReservationCache();
    before = PgStatementsSent();
    EXPECT_NE(CurrentDaySheet().find("3:walk-in  \r\n"), std::string::npos);
    long afterAdd = PgStatementsSent() - before;

    // Written and rolled back: the text read inside is not kept.
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationName(ids[0], "undone"), 0);
    EXPECT_EQ(NameOf(ids[0]), "undone");
    RollbackStoreWrite();
    EXPECT_EQ(NameOf(ids[0]), "guest 1");

    if (GetParam() == kSqliteBook) {
        EXPECT_EQ(firstPaint + secondPaint + afterWrite + afterAdd, 0); // a file is not a server
        return;
    }
    // The three caches, the services' names and the day's texts, one
    // statement each, whatever the reservations of the day; then nothing;
    // after a write, its row for the cache and its texts.
    EXPECT_LE(firstPaint, 5);
    EXPECT_EQ(secondPaint, 0);
    EXPECT_LE(afterWrite, 2);
    EXPECT_LE(afterAdd, 2);
}

TEST_P(EngineTest, ARefreshKeepsTheCachesWhileTheBookCannotBeRead)
{
    ASSERT_EQ(OpenBook(0), 0);
    std::vector<int> ids = MakeDay(3, 2);
    EXPECT_EQ(LoadServiceCache(), 1);
    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ids[0]);
    std::string sheet = CurrentDaySheet();
    EXPECT_EQ(BookChangedElsewhere(), 0);
    CommitElsewhere(GetParam(), path, uri, "UPDATE RESERVATIONS SET people=7 WHERE id=" + std::to_string(ids[0]),
                    std::to_string(ids[0]));
    ASSERT_EQ(WaitForNews(), 1);

    // The book held by another program (a file locked for writing) or the
    // server's connection gone.
    sqlite3* locker = nullptr;
    if (GetParam() == kSqliteBook) {
        sqlite3_busy_timeout(Store.db, 0);
        ASSERT_EQ(sqlite3_open(path.c_str(), &locker), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(locker, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    } else {
        EXPECT_EQ(QueryTestDatabase(uri, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                         "WHERE datname=current_database() AND pid<>pg_backend_pid()"),
                  "1");
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        SCOPED_TRACE(attempt);
        EXPECT_EQ(RefreshFromElsewhere(), -1);
        EXPECT_EQ(ServiceCache.count, 4);
        EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ids[0]);
        EXPECT_EQ(CachedPeople(ids[0]), 2);
        // A server's desk keeps the texts too (a locked file gives none).
        if (GetParam() == kServerBook) {
            EXPECT_EQ(CurrentDaySheet(), sheet);
        }
    }

    // Readable again: the next refresh brings what was missed.
    if (GetParam() == kSqliteBook) {
        ASSERT_EQ(sqlite3_exec(locker, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(locker);
    } else {
        ASSERT_EQ(WaitForNews(), 1); // made again
    }
    EXPECT_EQ(RefreshFromElsewhere(), 0);
    EXPECT_EQ(CachedPeople(ids[0]), 7);
    EXPECT_NE(CurrentDaySheet().find("7:guest 1 06 1 note 1"), std::string::npos);
}

// ===========================================================================
// Desks on a server
// ===========================================================================

// A connection that listens as another desk does; the payloads it heard.
struct Listener {
    PGconn* connection = nullptr;
    explicit Listener(const std::string& uri)
    {
        connection = PQconnectdb(uri.c_str());
        PQclear(PQexec(connection, "LISTEN tablora_book"));
    }
    ~Listener() { PQfinish(connection); }
    // Every payload that arrives within a short while, in order.
    std::vector<std::string> Heard(void)
    {
        std::vector<std::string> heard;
        for (int tries = 0; tries < 30; tries++) {
            PQconsumeInput(connection);
            PGnotify* notice;
            while ((notice = PQnotifies(connection)) != nullptr) {
                heard.push_back(notice->extra);
                PQfreemem(notice);
            }
            usleep(10000);
        }
        return heard;
    }
};

static void WriteTwoReservations(void)
{
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationPeople(2, 3), 0);
    ASSERT_EQ(SetReservationName(1, "x"), 0);
    ASSERT_EQ(SetReservationComment(2, "y"), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
}

static void AddAService(void)
{
    ASSERT_EQ(BeginStoreWrite(), 0);
    int id = NewService();
    ASSERT_EQ(SetServiceName(id, "22H"), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
}

static void ChangeATableCategoryAndAReservation(void)
{
    ASSERT_EQ(BeginStoreWrite(), 0);
    ui.tableCapacity = 3;
    ASSERT_EQ(SetTableCapacity(1, ui.tableCapacity), 0);
    ui.currentReservationId = 2;
    ASSERT_EQ(TouchReservation(ui.currentReservationId), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
}

static void RunAStatementDirectly(void)
{
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationPeople(1, 3), 0);
    ASSERT_EQ(ExecStatement("UPDATE RESERVATIONS SET people=4", nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
}

static void WriteTooManyToName(void)
{
    ASSERT_EQ(BeginStoreWrite(), 0);
    for (int id = 1; id <= kSentIdsCapacity + 1; id++)
        ASSERT_EQ(SetReservationPeople(id, 2), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
}

static void RollBackAWrite(void)
{
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationPeople(1, 5), 0);
    RollbackStoreWrite();
}

static void WriteOutsideATransaction(void)
{
    ASSERT_EQ(SetReservationPeople(2, 6), 0);
}

TEST_P(ServerBookTest, EachCommitTellsTheOtherDesksWhatItWrote)
{
    ASSERT_EQ(OpenBook(0), 0);
    Listener other(uri);
    struct Case { const char* what; void (*act)(void); std::vector<std::string> heard; };
    const Case cases[] = {
        {"two reservations", WriteTwoReservations, {"2 1"}},
        {"a service", AddAService, {"S"}},
        {"a table category and a reservation", ChangeATableCategoryAndAReservation, {"T 2"}},
        {"a statement run directly", RunAStatementDirectly, {"*"}},
        {"more ids than a payload holds", WriteTooManyToName, {"*"}},
        {"a rolled back write", RollBackAWrite, {}},
        {"a write outside a transaction", WriteOutsideATransaction, {"2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        EXPECT_EQ(other.Heard(), c.heard);
    }
}

TEST_P(ServerBookTest, ARefreshReadsOnlyWhatTheNotificationsNamed)
{
    ASSERT_EQ(OpenBook(0), 0);
    EXPECT_EQ(LoadServiceCache(), 1);
    EXPECT_EQ(LoadTableCategoryCache(), 1);
    EXPECT_EQ(CachedPeople(1), -1);
    EXPECT_EQ(FirstReservationOn(1, 1, 1, 1900), -1); // loads the reservation cache
    ASSERT_EQ(CachedPeople(1), 2);
    ASSERT_EQ(CachedPeople(2), 5);

    struct Case {
        const char* payload;
        long statements; // what the refresh costs
        int people1;     // in the cache after it
        int people2;
        int serviceCount;
    };
    // Each case: another desk sets both reservations' covers, adds a service
    // and names in its notification only what the payload says.
    const Case cases[] = {
        {"2", 1, 2, 11, 4},                // that row, with one statement
        {"S", 1, 2, 11, 6},                // the services only
        {"T", 1, 2, 11, 6},                // the table categories only
        {"1 2 S", 2, 14, 14, 8},           // rows and services
        {"", 3, 15, 15, 9},                // not said: everything
        {"2 what", 3, 16, 16, 10},         // not understood: everything
    };
    int round = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        round++;
        std::string r = std::to_string(round);
        ASSERT_EQ(QueryTestDatabase(uri, "BEGIN; UPDATE reservations SET people=" + r +
                                             "; INSERT INTO services(name,deleted) VALUES('s" + r +
                                             "',0); SELECT pg_notify('tablora_book','" + c.payload + "'); COMMIT"),
                  "");
        ASSERT_EQ(WaitForNews(), 1);
        long before = PgStatementsSent();
        EXPECT_EQ(RefreshFromElsewhere(), 0);
        EXPECT_EQ(PgStatementsSent() - before, c.statements);
        EXPECT_EQ(CachedPeople(1), c.people1);
        EXPECT_EQ(CachedPeople(2), c.people2);
        EXPECT_EQ(ServiceCache.count, c.serviceCount);
    }
}

// Ends the desk's connection from the server's side, as a network that drops
// or a server that restarts does.
static void DropTheDesksConnection(const std::string& uri)
{
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity "
                                     "WHERE datname=current_database() AND pid<>pg_backend_pid()"),
              "1");
}

static std::string droppingUri; // the database whose desk the hook drops
static void DropAfterTheFirstWrite(void)
{
    storeWriteHook = nullptr;
    DropTheDesksConnection(droppingUri);
}

TEST_P(ServerBookTest, ADroppedConnectionRefusesSavesKeepsTheBookAndComesBack)
{
    ASSERT_EQ(OpenBook(0), 0);
    std::vector<int> ids = MakeDay(2, 2);
    std::string sheet = CurrentDaySheet();
    std::string zone = Text("SHOW TimeZone"); // the desk's, set at the opening

    // Dropped in the middle of an action's writes: nothing of it lands.
    droppingUri = uri;
    storeWriteHook = DropAfterTheFirstWrite;
    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(SetReservationName(ids[0], "half"), 0);
    EXPECT_EQ(SetReservationPeople(ids[0], 8), -1);
    EXPECT_EQ(CommitStoreWrite(), -1);
    storeWriteHook = nullptr;
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT name||people FROM reservations WHERE id=" + std::to_string(ids[0])),
              "guest 12");

    // While it is gone: the book is shown as it was, saves are refused.
    EXPECT_EQ(CurrentDaySheet(), sheet);
    EXPECT_EQ(BeginStoreWrite(), -1);
    EXPECT_EQ(NameOf(ids[1]), "guest 2");
    // Another desk writes meanwhile (its notification is lost to this one).
    ASSERT_EQ(QueryTestDatabase(uri, "UPDATE reservations SET name='meanwhile', people=3 WHERE id=" +
                                         std::to_string(ids[1])),
              "");

    // Made again by itself: everything is read again.
    ASSERT_EQ(WaitForNews(), 1);
    EXPECT_EQ(RefreshFromElsewhere(), 0);
    EXPECT_EQ(CachedPeople(ids[1]), 3);
    EXPECT_NE(CurrentDaySheet().find("3:meanwhile 06 2 note 2"), std::string::npos);
    // Saves work again, and the session is as it was: other desks are heard.
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationName(ids[0], "saved"), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT name FROM reservations WHERE id=" + std::to_string(ids[0])), "saved");
    EXPECT_EQ(Text("SHOW TimeZone"), zone);
    EXPECT_EQ(Text("SHOW client_encoding"), "UTF8");
    ASSERT_EQ(QueryTestDatabase(uri, "SELECT pg_notify('tablora_book','1')"), "");
    EXPECT_EQ(WaitForNews(), 1);
}

TEST(ServerBookNames, APayloadIsReadWordByWordAndAnythingElseMeansEverything)
{
    struct Case { const char* payload; int everything; int services; int tableCategories; std::vector<int> ids; };
    const Case cases[] = {
        {"12 7", 0, 0, 0, {12, 7}},
        {"S", 0, 1, 0, {}},
        {"T 3", 0, 0, 1, {3}},
        {"S T 2147483647", 0, 1, 1, {2147483647}},
        {"*", 1, 0, 0, {}},
        {"", 1, 0, 0, {}},
        {"12 x", 1, 0, 0, {12}},
        {"2147483648", 1, 0, 0, {}},
        {"-3", 1, 0, 0, {}},
        {"s", 1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        ForgetChangesHeard();
        HearPayload(c.payload);
        EXPECT_EQ(ChangesHeard.heard, 1);
        EXPECT_EQ(ChangesHeard.everything, c.everything);
        EXPECT_EQ(ChangesHeard.services, c.services);
        EXPECT_EQ(ChangesHeard.tableCategories, c.tableCategories);
        EXPECT_EQ(std::vector<int>(ChangesHeard.ids, ChangesHeard.ids + ChangesHeard.idCount), c.ids);
    }
    // More ids than are kept: everything.
    ForgetChangesHeard();
    std::string many;
    for (int i = 1; i <= kHeardIdsCapacity + 1; i++)
        many += std::to_string(i) + " ";
    many.pop_back();
    HearPayload(many.c_str());
    EXPECT_EQ(ChangesHeard.everything, 1);
    ForgetChangesHeard();
}
