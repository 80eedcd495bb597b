// Bad store files, at start-up and while the program runs: not a database,
// truncated, empty, a table or a column missing, text where numbers belong, a
// folder that cannot be written, a file locked by another connection, a file
// removed or replaced under the program. Each gives the start-up refusal or
// the quiet failure of the one action, never a crash or a hang, and the file
// is never left worse than it was.
#include "tests/hardening/hardening_support.h"
#include "tests/store/store_queries.h"
#include "tests/test_support.h"

#include "app/paint.h"
#include "screens/day_sheet.h"
#include "seating/occupancy.h"
#include "seating/seating.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <atomic>
#include <chrono>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <thread>

class BadFileTest : public StoreTest {
protected:
    // A complete store with a few more rows, closed again.
    void MakeStoreFile()
    {
        ASSERT_EQ(OpenFreshStore(), 0);
        for (int i = 0; i < 40; i++)
            Sql("INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                "modification,deleted) values('guest " + std::to_string(i) + "'," +
                std::to_string(1 + i % 9) + ",'06','',1,'2024-03-14 00:00:00','','',0)");
        CloseStore();
    }

    // Everything the running program does after start-up with what it read:
    // the caches, the seating of every day shown, a paint of each screen and
    // the day sheet. Only a crash or a sanitizer report can fail it.
    void UseTheStore()
    {
        ui.selDay = 14;
        ui.selMonth = 3;
        ui.selYear = 2024;
        ui.viewMonth = 3;
        ui.viewYear = 2024;
        RebuildOccupancy();
        for (int id = LoadServiceCache(); id >= 0; id = NextServiceId(id)) {
            int total = 0, free = 0, count = 0;
            char* texts = nullptr;
            ComputeSeating(id, 14, 3, 2024, &total, &free, &count, &texts);
            free_texts(texts);
        }
        char* sheet = nullptr;
        int length = 0;
        if (BuildDaySheet(1, &sheet, &length) == 0)
            free(sheet);
        const Screen screens[] = {Screen::Book, Screen::SettingsMenu, Screen::Tables,
                                  Screen::Services};
        for (Screen screen : screens) {
            ui.screen = screen;
            OnDrawCanvas(nullptr, 800, 500);
        }
        ui.screen = Screen::Book;
    }

    static void free_texts(char* texts) { free(texts); }
};

// ===========================================================================
// At start-up
// ===========================================================================

struct RefusedFile {
    const char* what;
    std::string bytes;
};

TEST_F(BadFileTest, FilesThatAreNoStoreAreRefusedAndLeftByteForByte)
{
    MakeStoreFile();
    std::string store = ReadFileBytes(path);
    ASSERT_GT(store.size(), 4096u);
    std::string header = store.substr(0, 100);
    std::string badHeader = store;
    badHeader[0] = 'X'; // the magic text no longer reads "SQLite format 3"
    const RefusedFile files[] = {
        {"plain text", "Reservations: Dupont 4, Martin 2\r\n"},
        {"zeros", std::string(8192, '\0')},
        {"every byte", [] { std::string s; for (int i = 0; i < 4096; i++) s += (char)(i * 7); return s; }()},
        {"a damaged header", badHeader},
        {"only the header of a store", header},
    };
    for (const RefusedFile& file : files) {
        WriteFileBytes(path, file.bytes);
        int result = OpenStoreAt(path.c_str());
        CloseStore();
        EXPECT_LT(result, 0) << file.what;
        EXPECT_EQ(ReadFileBytes(path), file.bytes) << file.what;
        EXPECT_FALSE(FileExists(path + "-journal")) << file.what;
    }
}

// A store cut short (a copy that did not finish, a full disk) either opens
// with its three tables readable or is refused as it is; either way it is
// never written to during the start-up that refuses it.
TEST_F(BadFileTest, TruncatedStoreOpensReadableOrIsRefusedUnchanged)
{
    MakeStoreFile();
    std::string store = ReadFileBytes(path);
    const size_t cuts[] = {store.size() - 1, store.size() / 2, 1024, 512, 100, 16};
    for (size_t cut : cuts) {
        std::string bytes = store.substr(0, cut);
        WriteFileBytes(path, bytes);
        ResetGlobalState();
        int result = OpenStoreAt(path.c_str());
        if (result == 0) {
            EXPECT_TRUE(StoreTablesReadable(path)) << cut;
            UseTheStore();
            CloseStore();
        } else {
            CloseStore();
            EXPECT_EQ(ReadFileBytes(path), bytes) << cut << " bytes, result " << result;
        }
    }
}

TEST_F(BadFileTest, EmptyFileIsMadeANewStore)
{
    WriteFileBytes(path, "");
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESERVATIONS"), 2);
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESOURCES"), 3);
    EXPECT_EQ(QueryInt("SELECT count(*) FROM SERVICES"), 4);
}

TEST_F(BadFileTest, MissingTableIsCreatedAndTheOthersKeepTheirRows)
{
    const char* const tables[] = {"RESERVATIONS", "RESOURCES", "SERVICES"};
    for (const char* table : tables) {
        MakeStoreFile();
        ASSERT_TRUE(SqlOnFile(path, std::string("DROP TABLE ") + table));
        ASSERT_EQ(OpenStoreAt(path.c_str()), 0) << table;
        EXPECT_TRUE(StoreTablesReadable(path));
        int reservations = QueryInt("SELECT count(*) FROM RESERVATIONS");
        EXPECT_EQ(reservations, strcmp(table, "RESERVATIONS") == 0 ? 2 : 42) << table;
        UseTheStore();
        ResetGlobalState();
        remove(path.c_str());
    }
}

// A table without the column an operation needs: the store opens (the probes
// read whole rows), every operation on that column fails quietly, the others
// work, and nothing that reads the store crashes.
TEST_F(BadFileTest, MissingColumnFailsOnlyTheOperationsThatNeedIt)
{
    ASSERT_TRUE(SqlOnFile(path,
        "CREATE TABLE RESERVATIONS(id INTEGER PRIMARY KEY,name TEXT,phone TEXT,comment TEXT,"
        "service INT,date DATE,creation DATE,modification DATE,deleted BOOL);"
        "INSERT INTO RESERVATIONS(name,phone,comment,service,date,deleted)"
        " values('no covers','','',1,'2024-03-14 00:00:00',0);"
        "CREATE TABLE RESOURCES(id INTEGER PRIMARY KEY,name TEXT,capacity INT,"
        "creation DATE,modification DATE,deleted BOOL);"
        "INSERT INTO RESOURCES(name,capacity,deleted) values('no number',4,0);"
        "CREATE TABLE SERVICES(id INTEGER PRIMARY KEY,name TEXT,creation DATE,deleted BOOL);"
        "INSERT INTO SERVICES(name,deleted) values('7pm',0);"));
    std::string before = ReadFileBytes(path);
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);

    EXPECT_EQ(GetReservationPeople(1), -1);
    EXPECT_EQ(SetReservationPeople(1, 4), -1);
    EXPECT_EQ(GetTableNumber(1), -1);
    EXPECT_EQ(TouchService(1), -1); // SERVICES has no modification column
    char name[kTextCapacity] = "";
    EXPECT_EQ(GetReservationName(name, 1), 0);
    EXPECT_STREQ(name, "no covers");
    EXPECT_EQ(SetReservationPhone(1, "0601"), 0);

    UseTheStore();
    CloseStore();
    EXPECT_EQ(QueryFile(path, "SELECT phone FROM RESERVATIONS WHERE id=1"), "0601");
    EXPECT_NE(ReadFileBytes(path), before); // only the one phone write changed it
}

TEST_F(BadFileTest, TextWhereNumbersBelongIsReadAsItsLeadingDigits)
{
    MakeStoreFile();
    ASSERT_TRUE(SqlOnFile(path,
        "UPDATE RESOURCES SET capacity='four', number='3 tables' WHERE id=2;"
        "UPDATE RESERVATIONS SET people='many' WHERE id=3;"
        "UPDATE RESERVATIONS SET people='-7' WHERE id=4;"
        "UPDATE RESERVATIONS SET people='999999 guests' WHERE id=5;"
        "UPDATE RESERVATIONS SET service='x' WHERE id=6;"
        "UPDATE RESERVATIONS SET date='yesterday' WHERE id=7;"
        "UPDATE RESERVATIONS SET date=NULL WHERE id=8;"
        "UPDATE SERVICES SET deleted='no' WHERE id=4;"));
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    EXPECT_EQ(GetTableCapacity(2), 0);
    EXPECT_EQ(GetTableNumber(2), 3);
    EXPECT_EQ(GetReservationPeople(3), 0);
    EXPECT_EQ(GetReservationPeople(4), -7);
    EXPECT_EQ(GetReservationPeople(5), 999999);
    EXPECT_EQ(GetReservationService(6), 0);

    // A party that no table can hold makes the service full, and nothing breaks.
    int total = 0, free = 0, count = 0;
    char* texts = nullptr;
    EXPECT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts), 1);
    EXPECT_EQ(total, 10 + 24);
    EXPECT_EQ(free, 0);
    ::free(texts);
    UseTheStore();
}

TEST_F(BadFileTest, FolderThatCannotBeWrittenRefusesANewStoreAndCreatesNothing)
{
    std::string folder = dir + "/locked-folder";
    ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
    // The child may reach the folder: the refusal comes from its mode alone.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    std::string place = folder + "/tablora.sql";
    CloseStore();
    int code = RunAsUnprivilegedChild([&] {
        Store.db = nullptr;
        return OpenStoreAt(place.c_str()) == -1 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(FileExists(place));
    chmod(folder.c_str(), 0755);
}

// The store exists but its folder cannot be written: the engine cannot make
// its journal, so reading works and every write fails quietly.
TEST_F(BadFileTest, FolderThatCannotBeWrittenKeepsTheStoreReadableAndUnwritten)
{
    MakeStoreFile();
    chmod(path.c_str(), 0666);
    chmod(dir.c_str(), 0555);
    std::string before = ReadFileBytes(path);
    int code = RunAsUnprivilegedChild([&] {
        Store.db = nullptr;
        if (OpenStoreAt(path.c_str()) != 0)
            return 1;
        char name[kTextCapacity] = "";
        if (GetReservationName(name, 3) != 0 || strcmp(name, "guest 0") != 0)
            return 2;
        if (SetReservationName(3, "changed") != -1)
            return 3;
        if (NewReservation() != -1)
            return 4;
        return 0;
    });
    chmod(dir.c_str(), 0700);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_FALSE(FileExists(path + "-journal"));
}

// Another program holds the write lock through the whole start-up (a backup
// tool, a second copy of the program): the start-up is refused, the other
// program's writes are kept and the file is otherwise untouched.
TEST_F(BadFileTest, StoreLockedThroughTheStartUpIsRefusedAndKeepsTheOtherWrites)
{
    MakeStoreFile();
    ASSERT_TRUE(SqlOnFile(path, "DROP TABLE SERVICES"));
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE RESERVATIONS SET name='other' WHERE id=1",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_LT(OpenStoreAt(path.c_str()), 0);
    CloseStore();
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(QueryFile(path, "SELECT name FROM RESERVATIONS WHERE id=1"), "other");
    EXPECT_EQ(QueryFile(path, "SELECT count(*) FROM sqlite_master WHERE name='SERVICES'"), "0");
}

// A store whose reservations table is missing and whose table categories
// cannot be read: the start-up creates the missing table, then meets the
// damaged one and is refused. The creation is undone with it, so that the
// file is left exactly as it was found.
TEST_F(BadFileTest, RefusedStartUpUndoesWhatItCreated)
{
    ASSERT_TRUE(SqlOnFile(path,
        "PRAGMA page_size=1024;"
        "CREATE TABLE RESOURCES(id INTEGER PRIMARY KEY,name TEXT,capacity INT,number INT,"
        "creation DATE,modification DATE,deleted BOOL);"
        "CREATE TABLE SERVICES(id INTEGER PRIMARY KEY,name TEXT,creation DATE,modification DATE,"
        "deleted BOOL);"));
    for (int i = 0; i < 200; i++)
        ASSERT_TRUE(SqlOnFile(path, "INSERT INTO RESOURCES(name,capacity,number,deleted) "
                                    "values('table category with a long name " + std::to_string(i) +
                                    "',4,2,0)"));
    int root = atoi(QueryFile(path, "SELECT rootpage FROM sqlite_master WHERE name='RESOURCES'").c_str());
    ASSERT_GT(root, 1);
    std::string bytes = ReadFileBytes(path);
    size_t page = (size_t)(root - 1) * 1024;
    ASSERT_LT(page + 1024, bytes.size());
    for (size_t i = 0; i < 12; i++)
        bytes[page + i] = (char)0xEE; // the b-tree page header of the table
    WriteFileBytes(path, bytes);

    EXPECT_LT(OpenStoreAt(path.c_str()), 0);
    CloseStore();
    EXPECT_EQ(ReadFileBytes(path), bytes);
    EXPECT_FALSE(FileExists(path + "-journal"));
}

// A start-up that is refused in a folder where the store did not exist
// leaves no empty file behind for the next start to mistake for a store.
TEST_F(BadFileTest, RefusedFirstStartLeavesNoFileBehind)
{
    // A folder named like the engine's journal: the first write cannot
    // make its journal, so the new file's tables cannot be created.
    std::string place = dir + "/fresh.sql";
    ASSERT_EQ(mkdir((place + "-journal").c_str(), 0755), 0);
    int result = OpenStoreAt(place.c_str());
    CloseStore();
    if (result < 0)
        EXPECT_FALSE(FileExists(place));
    else
        EXPECT_TRUE(StoreTablesReadable(place));
    rmdir((place + "-journal").c_str());
}

// ===========================================================================
// While the program runs
// ===========================================================================

// Another program holds the write lock for a moment (a backup tool, a second
// copy of the program): the write waits for it and lands instead of being lost.
// The other program lets go a tenth of a second after the write has started,
// far inside the store's wait of 3 s even on a loaded or sanitized run.
TEST_F(BadFileTest, WriteWaitsForAShortLockOfAnotherProgramAndLands)
{
    MakeStoreFile();
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    std::atomic<int> locked(0);
    std::atomic<int> writing(0);
    std::thread other([&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "BEGIN EXCLUSIVE; UPDATE RESERVATIONS SET comment='other' WHERE id=4",
                     nullptr, nullptr, nullptr);
        locked = 1;
        while (!writing)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    });
    while (!locked)
        std::this_thread::yield();

    writing = 1;
    EXPECT_EQ(SetReservationName(3, "waited"), 0);
    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(SetReservationPhone(3, "0601"), 0);
    EXPECT_EQ(CommitStoreWrite(), 0);
    other.join();
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE id=3"), "waited");
    EXPECT_EQ(QueryText("SELECT phone FROM RESERVATIONS WHERE id=3"), "0601");
    EXPECT_EQ(QueryText("SELECT comment FROM RESERVATIONS WHERE id=4"), "other");
}

// The file is deleted while the program has it open: every later write fails
// quietly (the engine knows its file is gone) rather than going to a file that
// no longer exists, reads go on, and no file reappears.
TEST_F(BadFileTest, StoreRemovedWhileRunningRefusesWritesAndKeepsReading)
{
    MakeStoreFile();
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    UseTheStore();
    ASSERT_EQ(remove(path.c_str()), 0);

    EXPECT_EQ(SetReservationName(3, "lost"), -1);
    EXPECT_EQ(NewReservation(), -1);
    EXPECT_EQ(DeleteService(1), -1);
    char name[kTextCapacity] = "";
    EXPECT_EQ(GetReservationName(name, 3), 0);
    EXPECT_STREQ(name, "guest 0");
    FreeReservationCache();
    UseTheStore();
    CloseStore();
    EXPECT_FALSE(FileExists(path));
}

// The file is replaced by another store while the program runs (a backup put
// back): writes fail quietly and the new file is left as it was put there.
TEST_F(BadFileTest, StoreReplacedWhileRunningRefusesWritesAndLeavesTheNewFile)
{
    MakeStoreFile();
    std::string other = dir + "/restored.sql";
    ASSERT_EQ(rename(path.c_str(), other.c_str()), 0);
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0); // a fresh store, now open
    std::string restored = ReadFileBytes(other);
    ASSERT_EQ(rename(other.c_str(), path.c_str()), 0);

    EXPECT_EQ(SetReservationName(1, "lost"), -1);
    EXPECT_EQ(NewTableCategory(), -1);
    UseTheStore();
    CloseStore();
    EXPECT_EQ(ReadFileBytes(path), restored);
}

// Another connection holds the write lock for longer than the store waits:
// the write fails quietly and the other connection's work is kept.
TEST_F(BadFileTest, WriteBlockedByAnotherConnectionFailsQuietly)
{
    MakeStoreFile();
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE RESERVATIONS SET comment='kept' WHERE id=3",
                           nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(SetReservationName(3, "blocked"), -1);
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE id=3"), "guest 0");
    EXPECT_EQ(QueryText("SELECT comment FROM RESERVATIONS WHERE id=3"), "kept");
    EXPECT_EQ(SetReservationName(3, "after"), 0);
}
