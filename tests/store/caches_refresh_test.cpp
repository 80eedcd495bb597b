// The reservation cache kept across writes never goes stale: a commit of
// another program while the cache reads the file, a rollback of writes the
// cache had read, and a trigger that writes where the store did not look all
// end in a cache equal to the file.
#include "tests/test_support.h"

#include "store/caches_internal.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <string.h>
#include <string>

// ===========================================================================
// Another program commits while the cache reads the file
// ===========================================================================

// The second connection, as another copy of the program or a tool would hold
// the file, and what it commits from inside the load.
static sqlite3* otherProgram;
static int hookCalls;

static void CommitFromOtherProgram(void)
{
    hookCalls++;
    ReservationLoadHook = nullptr; // once
    // An explicit transaction, so that a commit refused while the cache holds
    // its read stays pending and can be finished once the load is over.
    sqlite3_exec(otherProgram, "BEGIN IMMEDIATE; UPDATE RESERVATIONS SET people=43 WHERE id=2; COMMIT",
                 nullptr, nullptr, nullptr);
}

class CacheWindowTest : public StoreTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(OpenFreshStore(0), 0);
        ASSERT_EQ(sqlite3_open(path.c_str(), &otherProgram), SQLITE_OK);
        hookCalls = 0;
    }
    void TearDown() override
    {
        ReservationLoadHook = nullptr;
        sqlite3_close(otherProgram);
        otherProgram = nullptr;
        StoreTest::TearDown();
    }
};

// 0: the first load reads every row; 1: a load after a store write refreshes
// the kept arrays.
TEST_P(CacheWindowTest, ACommitWhileTheCacheReadsTheFileIsSeenByTheNextLoad)
{
    int refresh = GetParam();
    if (refresh) {
        ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
        ASSERT_EQ(SetReservationPeople(1, 7), 0);
        FreeReservationCache();
    }
    ReservationLoadHook = CommitFromOtherProgram;
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    ASSERT_EQ(hookCalls, 1);
    // A commit the load's read held off lands now, after the load.
    if (!sqlite3_get_autocommit(otherProgram)) {
        ASSERT_EQ(sqlite3_exec(otherProgram, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    }

    // The next load after a store write must see the other program's row.
    ASSERT_EQ(SetReservationName(1, "after"), 0);
    FreeReservationCache();
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    EXPECT_EQ(CachedPeople(2), 43);
    EXPECT_EQ(CachedPeople(1), refresh ? 7 : 2);
}

INSTANTIATE_TEST_SUITE_P(WholeLoadAndRefresh, CacheWindowTest, ::testing::Values(0, 1));

// ===========================================================================
// A rollback of writes the cache had read
// ===========================================================================

struct RollbackCase {
    const char* name;
    int directWrite; // 1: a statement run on the connection, 0: a store write
};

static void PrintTo(const RollbackCase& c, std::ostream* out)
{
    *out << c.name;
}

class RollbackTest : public StoreTest, public ::testing::WithParamInterface<RollbackCase> {};

TEST_P(RollbackTest, ACacheLoadedInsideARolledBackWriteKeepsNoUndoneRow)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3); // loaded before: the tracker runs
    ASSERT_EQ(BeginStoreWrite(), 0);
    int id = NewReservation();
    ASSERT_EQ(id, 3);
    if (GetParam().directWrite)
        Sql("UPDATE RESERVATIONS SET people=9 WHERE id=1");
    else
        ASSERT_EQ(SetReservationPeople(1, 9), 0);
    // The cache is loaded inside the transaction: it sees the new row and 9.
    FreeReservationCache();
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    ASSERT_EQ(ReservationCache.count, 3);
    ASSERT_EQ(CachedPeople(1), 9);
    RollbackStoreWrite();

    // A store write after the rollback, then the next load.
    ASSERT_EQ(SetReservationName(2, "after"), 0);
    FreeReservationCache();
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    EXPECT_EQ(ReservationCache.count, 2);
    EXPECT_EQ(CachedPeople(id), -1);
    EXPECT_EQ(CachedPeople(1), 2);
}

INSTANTIATE_TEST_SUITE_P(Writes, RollbackTest,
                         ::testing::Values(RollbackCase{"StoreWrite", 0}, RollbackCase{"DirectWrite", 1}));

TEST_F(StoreTest, ARolledBackWriteOfACacheLoadedBeforeIsUndoneInTheCache)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    ASSERT_EQ(BeginStoreWrite(), 0);
    int id = NewReservation();
    ASSERT_EQ(SetReservationPeople(1, 9), 0);
    RollbackStoreWrite();
    FreeReservationCache();
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    EXPECT_EQ(ReservationCache.count, 2);
    EXPECT_EQ(CachedPeople(id), -1);
    EXPECT_EQ(CachedPeople(1), 2);
}

// ===========================================================================
// Triggers
// ===========================================================================

// Renaming reservation 1 to "x" writes reservation 2 instead and ignores its
// own row: the store's write changes one row, as a plain rename would, but
// not the row it addressed.
static const char kRedirectingTrigger[] =
    "CREATE TRIGGER redirect BEFORE UPDATE OF name ON RESERVATIONS WHEN NEW.name='x' BEGIN "
    "UPDATE RESERVATIONS SET people=42 WHERE id=2; SELECT RAISE(IGNORE); END";

struct TriggerCase {
    const char* name;
    int byOtherProgram; // 1: made by another program before the load; 0: on the store's own connection after it
    int temporary;      // 1: a TEMP trigger of the store's connection
};

static void PrintTo(const TriggerCase& c, std::ostream* out)
{
    *out << c.name;
}

class TriggerTest : public StoreTest, public ::testing::WithParamInterface<TriggerCase> {};

TEST_P(TriggerTest, AWriteOfATriggerIsSeenByTheNextLoad)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    if (GetParam().byOtherProgram) {
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(other, kRedirectingTrigger, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(other);
    }
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    if (!GetParam().byOtherProgram) {
        std::string sql = kRedirectingTrigger;
        if (GetParam().temporary)
            sql.replace(0, strlen("CREATE TRIGGER"), "CREATE TEMP TRIGGER");
        ASSERT_EQ(ExecStatement(sql.c_str(), nullptr, nullptr, nullptr), 0);
    }
    ASSERT_EQ(SetReservationName(1, "x"), 0);
    ASSERT_EQ(sqlite3_changes(Store.db), 0); // the addressed row was left alone
    FreeReservationCache();
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    EXPECT_EQ(CachedPeople(2), 42);
    EXPECT_EQ(CachedPeople(1), 2);
}

INSTANTIATE_TEST_SUITE_P(Triggers, TriggerTest,
                         ::testing::Values(TriggerCase{"MadeByAnotherProgramBeforeTheLoad", 1, 0},
                                           TriggerCase{"MadeOnTheStoresConnectionAfterTheLoad", 0, 0},
                                           TriggerCase{"TemporaryOnTheStoresConnectionAfterTheLoad", 0, 1}));

// ===========================================================================
// Dropping and discarding
// ===========================================================================

TEST_F(StoreTest, AFreedCacheIsKeptAndADiscardedOneLeavesNothingForTheNextLoad)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    FreeReservationCache();
    EXPECT_EQ(ReservationCache.loaded, 0);
    EXPECT_NE(KeptReservations.ids, nullptr); // kept for the next load
    EXPECT_EQ(KeptReservations.count, 2);

    DiscardReservationCache();
    EXPECT_EQ(ReservationCache.loaded, 0);
    EXPECT_EQ(KeptReservations.ids, nullptr);
    EXPECT_EQ(ReservationDayIndex.dayHeads, nullptr);
    // The next load reads every row, as at start-up.
    ASSERT_EQ(SetReservationPeople(2, 6), 0);
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    EXPECT_EQ(ReservationCache.count, 2);
    EXPECT_EQ(CachedPeople(2), 6);
    DiscardReservationCache(); // of a loaded cache too
    EXPECT_EQ(ReservationCache.loaded, 0);
    EXPECT_EQ(ReservationCache.ids, nullptr);
}

// ===========================================================================
// Room for the rows
// ===========================================================================

TEST_F(StoreTest, AFirstLoadOfSparseAndHugeIdsHoldsEveryLiveRow)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    Sql("INSERT INTO RESERVATIONS(id,name,people,service,date,deleted) "
        "VALUES(3000000,'a',3,1,'2024-03-05 12:00:00',0),(1099511627776,'b',4,1,'2024-03-05 13:00:00',0)");
    DiscardReservationCache();
    ASSERT_EQ(FirstReservationOn(1, 5, 3, 2024), 3000000);
    EXPECT_EQ(ReservationCache.count, 4);
    EXPECT_EQ(ReservationCache.ids[2], 3000000);
    EXPECT_EQ(ReservationCache.ids[3], 2147483647); // clamped, as the one-field reads clamp it
    EXPECT_EQ(CachedPeople(3000000), 3);
    EXPECT_EQ(NextReservationOn(3000000, 1, 5, 3, 2024), 2147483647);
}

TEST_F(StoreTest, AWholeReloadIntoKeptArraysGrowsThemForManyNewRows)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    FreeReservationCache(); // two rows kept
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1500) "
                           "INSERT INTO RESERVATIONS(name,people,service,date,deleted) "
                           "SELECT 'r',i%9,1+i%4,printf('2024-03-%02d 19:00:00',1+i%28),0 FROM n",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    EXPECT_EQ(ReservationCache.count, 1502);
    EXPECT_EQ(CachedPeople(1502), 1500 % 9);
    // Reservation 1500 + 2 has service 1 + 1500 % 4 = 1 on day 1 + 1500 % 28 = 17.
    int last = -1;
    for (int id = FirstReservationOn(1, 17, 3, 2024); id >= 0; id = NextReservationOn(id, 1, 17, 3, 2024))
        last = id;
    EXPECT_EQ(last, 1502);
}
