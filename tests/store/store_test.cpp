// The database file (creation, seeding, probing) and the record operations,
// on real SQLite files in a temporary folder.
#include "tests/hardening/hardening_support.h"
#include "tests/store/store_queries.h"
#include "tests/test_support.h"

#include "store/store.h"
#include "ui/ui_state.h"

#include <fstream>
#include <iterator>
#include <sqlite3.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// ===========================================================================
// Opening, creating and seeding
// ===========================================================================

TEST_F(StoreTest, FirstStartCreatesTheFileAndSeedsEveryTable)
{
    ASSERT_FALSE(FileExists(path));
    // Taking the date before and after opening brackets the seeding moment, so the check below
    // still passes if midnight falls while the store opens.
    std::string before = LocalDateText();
    ASSERT_EQ(OpenFreshStore(0), 0);
    std::string after = LocalDateText();
    EXPECT_TRUE(FileExists(path));

    // A fresh file holds exactly two live reservations, and the fields below pin the seeded values
    // of each.
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESERVATIONS WHERE deleted=0"), 2);
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE id=1"), "marivel");
    EXPECT_EQ(QueryInt("SELECT people FROM RESERVATIONS WHERE id=1"), 2);
    EXPECT_EQ(QueryText("SELECT phone FROM RESERVATIONS WHERE id=1"), "0612345678");
    EXPECT_EQ(QueryText("SELECT comment FROM RESERVATIONS WHERE id=1"), "my father");
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE id=2"), "dadi razav");
    EXPECT_EQ(QueryInt("SELECT people FROM RESERVATIONS WHERE id=2"), 5);
    // Both seeded reservations point at service 1, the first seeded service.
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESERVATIONS WHERE service=1"), 2);
    // Both are dated the day of the first start, in local time.
    std::string today = QueryText("SELECT substr(date,1,10) FROM RESERVATIONS WHERE id=1");
    EXPECT_TRUE(IsLocalDateBetween(today, before, after));
    EXPECT_EQ(QueryText("SELECT substr(date,1,10) FROM RESERVATIONS WHERE id=2"), today);
    // A full date is "YYYY-MM-DD HH:MM:SS", 19 characters: for example "2024-03-05 00:00:00".
    EXPECT_EQ(QueryInt("SELECT length(date) FROM RESERVATIONS WHERE id=1"), 19);

    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESOURCES WHERE deleted=0"), 3);
    // The three seeded categories hold 5+4+3 = 12 tables.
    EXPECT_EQ(QueryInt("SELECT sum(number) FROM RESOURCES"), 12);
    // Their seats are 2×5 + 4×4 + 8×3 = 10 + 16 + 24 = 50.
    EXPECT_EQ(QueryInt("SELECT sum(capacity*number) FROM RESOURCES"), 50);
    // The ordered subquery fixes the order that group_concat sees, so the expected text does not
    // depend on the engine's scan order.
    EXPECT_EQ(QueryText("SELECT group_concat(name||':'||capacity||'x'||number, ' ') FROM "
                        "(SELECT * FROM RESOURCES ORDER BY id)"),
              "duo:2x5 quatuor:4x4 octuor:8x3");

    EXPECT_EQ(QueryInt("SELECT count(*) FROM SERVICES WHERE deleted=0"), 4);
}

// One language code and the service names it must seed; an empty string stands for no seeded
// service.
struct SeedServicesCase {
    int language;
    const char* names; // in id order, blank-separated
};

// gtest looks this up to print a failing parameter, so the failure names the language instead of
// dumping the struct's bytes.
static void PrintTo(const SeedServicesCase& c, std::ostream* out)
{
    *out << "language " << c.language;
}

class SeedServicesTest : public StoreTest, public ::testing::WithParamInterface<SeedServicesCase> {};

TEST_P(SeedServicesTest, ServicesAreSeededByLanguage)
{
    ASSERT_EQ(OpenFreshStore(GetParam().language), 0);
    EXPECT_EQ(QueryText("SELECT group_concat(name, ' ') FROM (SELECT name FROM SERVICES ORDER BY id)"),
              GetParam().names);
}

// Languages 2 and -1 have no seeds. group_concat over no rows still returns one row holding NULL,
// and QueryText turns NULL text into "", which matches these cases.
INSTANTIATE_TEST_SUITE_P(Languages, SeedServicesTest,
                         ::testing::Values(SeedServicesCase{0, "12pm 1pm 7pm 9pm"},
                                           SeedServicesCase{1, "12H 13H 19H 21H"},
                                           SeedServicesCase{2, ""},
                                           SeedServicesCase{-1, ""}));

TEST_F(StoreTest, LanguageWithoutSeedsStillOpensWithAnEmptyServicesTable)
{
    ASSERT_EQ(OpenFreshStore(2), 0);
    EXPECT_EQ(QueryInt("SELECT count(*) FROM SERVICES"), 0);
    // An empty table gives -1 from the first-id lookup, the same value used to end an enumeration.
    EXPECT_EQ(FirstServiceId(), -1);
}

TEST_F(StoreTest, CompleteFileIsNotWrittenToEvenWithEmptyOrDeletedTables)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // Emptying one table and soft-deleting every row of another must not look like a table to be
    // seeded again.
    Sql("DELETE FROM RESOURCES");
    Sql("UPDATE SERVICES SET deleted=1");
    CloseStore();
    std::string before = ReadFileBytes(path);
    ASSERT_FALSE(before.empty());

    // Reopening with a different language must not seed either, so the language only matters when
    // a table is missing.
    ASSERT_EQ(OpenFreshStore(1), 0);
    // total_changes counts rows inserted, updated or deleted on this connection; zero means no
    // seeding ran.
    EXPECT_EQ(sqlite3_total_changes(Store.db), 0);
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESOURCES"), 0);
    EXPECT_EQ(QueryInt("SELECT count(*) FROM SERVICES WHERE deleted=0"), 0);
    CloseStore();
    // The byte-for-byte compare also catches writes that total_changes does not count, such as
    // schema or header changes.
    EXPECT_EQ(ReadFileBytes(path), before);
}

// Only the missing table is rebuilt. The renamed reservation and the removed category show that
// the other tables are neither reseeded nor reset.
TEST_F(StoreTest, OnlyAMissingServicesTableIsCreatedAndSeeded)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    Sql("DROP TABLE SERVICES");
    Sql("UPDATE RESERVATIONS SET name='kept' WHERE id=1");
    Sql("DELETE FROM RESOURCES WHERE id=3");
    CloseStore();

    // Recreated under language 1, so the new services carry that language's names, not those of
    // the first opening.
    ASSERT_EQ(OpenFreshStore(1), 0);
    EXPECT_EQ(QueryText("SELECT group_concat(name, ' ') FROM (SELECT name FROM SERVICES ORDER BY id)"),
              "12H 13H 19H 21H");
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESERVATIONS"), 2);
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE id=1"), "kept");
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESOURCES"), 2);
}

TEST_F(StoreTest, FileThatIsNotADatabaseIsRefusedAndLeftUnchanged)
{
    // A short text file and a 4096-byte block of one character must both be refused with -2.
    const std::string contents[] = {
        "not a database\n",
        std::string(4096, 'x'),
    };
    for (const std::string& bytes : contents) {
        WriteFileBytes(path, bytes);
        EXPECT_EQ(OpenStoreAt(path.c_str()), -2) << bytes.size() << " bytes";
        // The store is closed after each attempt, so the next one starts with no open handle.
        CloseStore();
        // A refused file must keep its exact bytes, so the open must not have written to it.
        EXPECT_EQ(ReadFileBytes(path), bytes) << bytes.size() << " bytes";
    }
}

TEST_F(StoreTest, FileThatCannotBeCreatedGivesMinusOne)
{
    // This plain file is created first so that one path below can use it as if it were a folder.
    WriteFileBytes(dir + "/plain-file", "x");
    const std::string places[] = {
        dir + "/missing-folder/tablora.sql", // the folder does not exist
        dir + "/plain-file/tablora.sql",     // the "folder" is a file
    };
    for (const std::string& place : places) {
        EXPECT_EQ(OpenStoreAt(place.c_str()), -1) << place;
        CloseStore();
    }
}

// Run as a user for whom file modes hold, also when the suite runs as root.
// The same user opens a store in a folder it may write, so that the -1 comes
// from the folder's mode and not from a path it cannot reach.
TEST_F(StoreTest, ReadOnlyFolderGivesMinusOne)
{
    std::string folder = dir + "/read-only";
    std::string open = dir + "/open";
    // The folder is made read-only (0555), so a child without privileges cannot create the store
    // file inside it.
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
    // mkdir's mode is reduced by the umask, so chmod sets 0777 afterwards.
    ASSERT_EQ(chmod(open.c_str(), 0777), 0); // whatever the umask
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // the child may reach both folders
    std::string place = folder + "/tablora.sql";
    CloseStore();
    // The lambda maps -1 to 1 and every other result to 0. The first call expects an open that
    // does not fail with -1; the second expects -1.
    auto openAt = [](const std::string& where) {
        return RunAsUnprivilegedChild([&] {
            // The child starts with no store handle, so OpenStoreAt does not reuse or close one
            // left from the parent's memory.
            Store.db = nullptr;
            return OpenStoreAt(where.c_str()) == -1 ? 1 : 0;
        });
    };
    EXPECT_EQ(openAt(open + "/tablora.sql"), 0);
    EXPECT_EQ(openAt(place), 1);
    // The failed open must not leave a file behind, and the open in the writable folder must have
    // created one.
    EXPECT_FALSE(FileExists(place));
    EXPECT_TRUE(FileExists(open + "/tablora.sql"));
    chmod(folder.c_str(), 0755);
}

TEST_F(StoreTest, ClosingANeverOpenedStoreDoesNothing)
{
    // Closing with no handle is allowed. Closing always leaves db null, also when it is called
    // twice in a row.
    CloseStore();
    EXPECT_EQ(Store.db, nullptr);
    ASSERT_EQ(OpenFreshStore(0), 0);
    CloseStore();
    EXPECT_EQ(Store.db, nullptr);
    CloseStore();
    EXPECT_EQ(Store.db, nullptr);
}

// ===========================================================================
// Statements and row readers
// ===========================================================================

TEST_F(StoreTest, ExecStatementReportsTheEngineCodeOnFailureOnly)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // The code is preset to a value the engine never returns, so the check below shows that a
    // successful statement leaves it untouched.
    int code = 12345;
    EXPECT_EQ(ExecStatement("SELECT * FROM RESERVATIONS", nullptr, nullptr, &code), 0);
    EXPECT_EQ(code, 12345);
    EXPECT_EQ(ExecStatement("SELECT * FROM NOWHERE", nullptr, nullptr, &code), -1);
    EXPECT_EQ(code, SQLITE_ERROR);
    // A null code pointer is accepted; only the -1 is reported.
    EXPECT_EQ(ExecStatement("SELECT * FROM NOWHERE", nullptr, nullptr, nullptr), -1);
}

TEST_F(StoreTest, StatementsOnAClosedStoreFail)
{
    // The fixture has not opened a store here, so every call below runs with no handle. Each must
    // return -1, and the getter must leave the buffer as it was.
    char buf[kTextCapacity] = "untouched";
    EXPECT_EQ(ExecStatement("SELECT 1", nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(FirstReservationId(), -1);
    EXPECT_EQ(GetReservationPeople(1), -1);
    EXPECT_EQ(GetServiceName(buf, 1), -1);
    EXPECT_STREQ(buf, "untouched");
    EXPECT_EQ(SetServiceName(1, "x"), -1);
    EXPECT_EQ(NewService(), -1);
}

// Leading blanks and a sign are taken, and reading stops at the first non-digit: "2024-03-05"
// gives 2024. No digits, an empty text or NULL give 0. A value past the int range is clamped to
// 2147483647.
TEST(RowReaders, ReadIntColumnReadsTheLeadingDecimal)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42}, {"  -17abc", -17}, {"+8", 8}, {"abc", 0}, {"", 0}, {nullptr, 0},
        {"2024-03-05", 2024}, {"99999999999999", 2147483647},
    };
    for (const Case& c : cases) {
        // Starting at -99 proves that the reader writes a value in every case, including 0.
        int value = -99;
        // The row callback takes non-const char**, so the literal's constness is cast away.
        char* texts[] = {(char*)c.text};
        EXPECT_EQ(ReadIntColumn(&value, 1, texts, nullptr), 0);
        EXPECT_EQ(value, c.value) << (c.text ? c.text : "NULL");
    }
}

TEST(RowReaders, CopyTextColumnNeverWritesPastTheBuffer)
{
    char area[16];
    memset(area, '#', sizeof area);
    // With a capacity of 4, "abcdef" is cut to "abc" plus the terminator, and area[4] must keep
    // its '#'.
    TextSink sink = {area, 4};
    char text[] = "abcdef";
    char* texts[] = {text};
    EXPECT_EQ(CopyTextColumn(&sink, 1, texts, nullptr), 0);
    EXPECT_STREQ(area, "abc");
    EXPECT_EQ(area[4], '#');

    char* nullTexts[] = {nullptr};
    // A NULL column writes an empty string rather than leaving the previous text.
    EXPECT_EQ(CopyTextColumn(&sink, 1, nullTexts, nullptr), 0);
    EXPECT_STREQ(area, "");
}

// ===========================================================================
// Record operations
// ===========================================================================

// The kinds of text a user can type, and then some: every one is stored and
// read back byte for byte.
static std::vector<std::string> TextsThatMustSurvive(void)
{
    // Byte 0 is left out, because a C string ends at the first zero byte.
    std::string everyByte;
    for (int b = 1; b <= 255; b++)
        everyByte += (char)b;
    // The cases cover apostrophes and quotes, printf directives, single bytes above 127, every
    // nonzero byte, 255 characters, SQL-like text and the empty string.
    return {
        "l'ami",
        "''quoted'' \"twice\" '",
        "100% %s %u %n %%",
        "Cr\xe8me br\xfbl\xe9\x65 \x80 \xff",
        everyByte,
        std::string(255, 'w'),
        "a; DROP TABLE SERVICES; --",
        "",
    };
}

TEST_F(StoreTest, TextsAreStoredAndReadBackExactly)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    for (const std::string& text : TextsThatMustSurvive()) {
        // SCOPED_TRACE adds the printed text to any failure inside this loop iteration.
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectTextSurvivesEveryField(text);

        // The file holds the bytes themselves, not an escaped or re-encoded form.
        EXPECT_EQ(QueryText("SELECT name FROM SERVICES WHERE id=2"), text);
        // Casting to BLOB makes length count bytes rather than characters, so any re-encoding
        // would change the count.
        EXPECT_EQ(QueryInt("SELECT length(CAST(name AS BLOB)) FROM SERVICES WHERE id=2"),
                  (int)text.size());
    }
    // Only the rows addressed were changed.
    EXPECT_EQ(QueryText("SELECT name FROM SERVICES WHERE id=1"), "12pm");
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE id=2"), "dadi razav");
}

TEST_F(StoreTest, LongerStoredTextIsReadCutToTheBuffer)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    std::string longText(400, 'L');
    // 400 characters go in. The write is not cut; only the read below is.
    ASSERT_EQ(SetServiceName(1, longText.c_str()), 0);
    char area[kTextCapacity + 16];
    memset(area, '#', sizeof area);
    // The read keeps 255 characters plus the terminator, and nothing from index kTextCapacity
    // onward may change.
    EXPECT_EQ(GetServiceName(area, 1), 0);
    EXPECT_EQ(std::string(area), std::string(255, 'L'));
    for (int i = kTextCapacity; i < (int)sizeof area; i++)
        EXPECT_EQ(area[i], '#') << i;

    char date[kDateTextSize + 8];
    memset(date, '#', sizeof date);
    // The column has numeric affinity: a text of digits would become a number.
    Sql("UPDATE RESERVATIONS SET date='" + std::string(100, 'D') + "' WHERE id=1");
    // 100 characters are cut to kDateTextSize-1 plus the terminator, and the byte just past the
    // buffer keeps its '#'.
    EXPECT_EQ(GetReservationDate(date, 1), 0);
    EXPECT_EQ(strlen(date), (size_t)kDateTextSize - 1);
    EXPECT_EQ(date[kDateTextSize], '#');
}

TEST_F(StoreTest, IdEnumerationsVisitLiveRecordsInAscendingOrder)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // Soft-deleting service 2 must make the enumeration jump from 1 to 3.
    Sql("UPDATE SERVICES SET deleted=1 WHERE id=2");
    std::vector<int> ids;
    for (int id = FirstServiceId(); id >= 0; id = NextServiceId(id))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{1, 3, 4}));
    // Asking for the id after the last live one ends the enumeration with -1.
    EXPECT_EQ(NextServiceId(4), -1);

    ids.clear();
    for (int id = FirstTableCategoryId(); id >= 0; id = NextTableCategoryId(id))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(NextTableCategoryId(3), -1);

    ids.clear();
    for (int id = FirstReservationId(); id >= 0; id = NextReservationId(id))
        ids.push_back(id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2}));
    EXPECT_EQ(NextReservationId(2), -1);
}

TEST_F(StoreTest, TableWithoutLiveRowsHasNoFirstId)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    Sql("UPDATE RESERVATIONS SET deleted=1");
    Sql("UPDATE SERVICES SET deleted=1");
    Sql("DELETE FROM RESOURCES");
    EXPECT_EQ(FirstReservationId(), -1);
    EXPECT_EQ(FirstServiceId(), -1);
    EXPECT_EQ(FirstTableCategoryId(), -1);
}

TEST_F(StoreTest, DeletedRecordsAreSkippedAndTheirReadsLeaveTheBuffer)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // Each delete is followed by its touch, the same pairing the write tests use for one action.
    ui.currentReservationId = 1;
    ASSERT_EQ(DeleteReservation(ui.currentReservationId), 0);
    ASSERT_EQ(TouchReservation(ui.currentReservationId), 0);
    ASSERT_EQ(DeleteService(1), 0);
    ASSERT_EQ(TouchService(1), 0);
    ASSERT_EQ(DeleteTableCategory(2), 0);
    ASSERT_EQ(TouchTableCategory(2), 0);

    EXPECT_EQ(FirstReservationId(), 2);
    EXPECT_EQ(FirstServiceId(), 2);
    // Category 2 is deleted, so the next id after 1 is 3.
    EXPECT_EQ(NextTableCategoryId(1), 3);

    char buf[kTextCapacity] = "kept as it was";
    // Reads of a deleted row return 0, not -1, but write nothing, so the buffer keeps its text
    // across all five calls.
    EXPECT_EQ(GetReservationName(buf, 1), 0);
    EXPECT_EQ(GetReservationPhone(buf, 1), 0);
    EXPECT_EQ(GetReservationComment(buf, 1), 0);
    EXPECT_EQ(GetServiceName(buf, 1), 0);
    EXPECT_EQ(GetTableCategoryName(buf, 2), 0);
    EXPECT_STREQ(buf, "kept as it was");

    // The rows themselves stay in the file.
    EXPECT_EQ(QueryInt("SELECT deleted FROM RESERVATIONS WHERE id=1"), 1);
    // Deletion only sets the flag: service 1 is still one of the four rows.
    EXPECT_EQ(QueryInt("SELECT count(*) FROM SERVICES"), 4);
}

TEST_F(StoreTest, IntegerFieldsAreWrittenAndRead)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    EXPECT_EQ(GetReservationPeople(2), 5);
    EXPECT_EQ(GetReservationService(2), 1);
    EXPECT_EQ(GetTableCapacity(3), 8);
    EXPECT_EQ(GetTableNumber(3), 3);

    ASSERT_EQ(SetReservationPeople(2, 99), 0);
    // The ui fields are set first and then passed on, so the writes use the values that the UI
    // state holds.
    ui.reservationServiceId = 4;
    ASSERT_EQ(SetReservationService(2, ui.reservationServiceId), 0);
    ui.tableCapacity = 6;
    ui.tableNumber = 11;
    ASSERT_EQ(SetTableCapacity(1, ui.tableCapacity), 0);
    ASSERT_EQ(SetTableNumber(1, ui.tableNumber), 0);

    EXPECT_EQ(GetReservationPeople(2), 99);
    EXPECT_EQ(GetReservationService(2), 4);
    ui.currentReservationId = 2;
    EXPECT_EQ(GetReservationService(ui.currentReservationId), 4);
    EXPECT_EQ(GetTableCapacity(1), 6);
    EXPECT_EQ(GetTableNumber(1), 11);
    // Only the row addressed changed.
    EXPECT_EQ(GetReservationPeople(1), 2);
    EXPECT_EQ(GetTableCapacity(2), 4);
}

TEST_F(StoreTest, SetReservationDateStoresTheSelectedDayAtMidnight)
{
    std::string before = LocalDateText();
    ASSERT_EQ(OpenFreshStore(0), 0);
    std::string after = LocalDateText();
    ui.selDay = 5;
    ui.selMonth = 3;
    ui.selYear = 2024;
    ASSERT_EQ(SetReservationDate(2, ui.selDay, ui.selMonth, ui.selYear), 0);
    char date[kDateTextSize] = "";
    EXPECT_EQ(GetReservationDate(date, 2), 0);
    // Day 5, month 3 and year 2024 become "2024-03-05 00:00:00": month and day padded to two
    // digits, time at midnight.
    EXPECT_STREQ(date, "2024-03-05 00:00:00");
    // Reservation 1 keeps its seeded date of the opening day.
    EXPECT_TRUE(IsLocalDateBetween(QueryText("SELECT substr(date,1,10) FROM RESERVATIONS WHERE id=1"),
                                   before, after));
}

TEST_F(StoreTest, TouchSetsTheModificationTimeOfThatRowOnly)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // "old" is 3 characters, so a length of 19 below can only come from a touch.
    Sql("UPDATE RESERVATIONS SET modification='old'");
    Sql("UPDATE SERVICES SET modification='old'");
    Sql("UPDATE RESOURCES SET modification='old'");
    ui.currentReservationId = 2;
    ASSERT_EQ(TouchReservation(ui.currentReservationId), 0);
    ASSERT_EQ(TouchService(3), 0);
    ASSERT_EQ(TouchTableCategory(1), 0);
    EXPECT_EQ(QueryInt("SELECT length(modification) FROM RESERVATIONS WHERE id=2"), 19);
    EXPECT_EQ(QueryText("SELECT modification FROM RESERVATIONS WHERE id=1"), "old");
    EXPECT_EQ(QueryInt("SELECT length(modification) FROM SERVICES WHERE id=3"), 19);
    EXPECT_EQ(QueryText("SELECT modification FROM SERVICES WHERE id=4"), "old");
    EXPECT_EQ(QueryInt("SELECT length(modification) FROM RESOURCES WHERE id=1"), 19);
    EXPECT_EQ(QueryText("SELECT modification FROM RESOURCES WHERE id=2"), "old");
}

TEST_F(StoreTest, CreationInsertsAPlaceholderAndGivesItsId)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    std::string before = LocalDateText();
    int reservation = NewReservation();
    std::string after = LocalDateText();
    // Seeding took ids 1 and 2, so the first new reservation gets 3.
    EXPECT_EQ(reservation, 3);
    EXPECT_EQ(QueryText("SELECT name||'/'||people||'/'||phone||'/'||comment||'/'||service||'/'||deleted "
                        "FROM RESERVATIONS WHERE id=3"),
              "(NEW)/0///0/0");
    EXPECT_TRUE(IsLocalDateBetween(QueryText("SELECT substr(date,1,10) FROM RESERVATIONS WHERE id=3"),
                                   before, after));
    // Creation and modification are both full timestamps: 19 + 19 = 38.
    EXPECT_EQ(QueryInt("SELECT length(creation)+length(modification) FROM RESERVATIONS WHERE id=3"), 38);

    // After four seeded services the next id is 5; after three categories, 4.
    EXPECT_EQ(NewService(), 5);
    EXPECT_EQ(QueryText("SELECT name||'/'||deleted FROM SERVICES WHERE id=5"), "(NEW)/0");
    EXPECT_EQ(NewTableCategory(), 4);
    EXPECT_EQ(QueryText("SELECT name||'/'||capacity||'/'||number||'/'||deleted FROM RESOURCES "
                        "WHERE id=4"),
              "(NEW)/0/0/0");
}

// A record that a user named "(NEW)", or an earlier placeholder whose writes
// failed, must not take the field writes meant for the record just created.
TEST_F(StoreTest, CreationGivesTheNewRowEvenWhenAnOlderOneIsNamedNew)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // An older row is given the placeholder name, so a lookup by name would find it before the new
    // row.
    ASSERT_EQ(SetServiceName(3, "(NEW)"), 0);
    int service = NewService();
    EXPECT_EQ(service, 5);
    ASSERT_EQ(SetServiceName(service, "brunch"), 0);
    char buf[kTextCapacity] = "";
    GetServiceName(buf, 3);
    EXPECT_STREQ(buf, "(NEW)");
    GetServiceName(buf, 5);
    EXPECT_STREQ(buf, "brunch");

    ASSERT_EQ(SetTableCategoryName(1, "(NEW)"), 0);
    int category = NewTableCategory();
    EXPECT_EQ(category, 4);
    ASSERT_EQ(SetTableCategoryName(category, "terrace"), 0);
    GetTableCategoryName(buf, 1);
    EXPECT_STREQ(buf, "(NEW)");

    // An abandoned placeholder (id 3) must not take the writes meant for the next one (id 4).
    int abandoned = NewReservation();
    int reservation = NewReservation();
    EXPECT_EQ(abandoned, 3);
    EXPECT_EQ(reservation, 4);
    ASSERT_EQ(SetReservationName(reservation, "walk-in"), 0);
    GetReservationName(buf, 3);
    EXPECT_STREQ(buf, "(NEW)");
    GetReservationName(buf, 4);
    EXPECT_STREQ(buf, "walk-in");
}
