// Write transactions of the store: the writes of one action land together or
// not at all, a failing write leaves nothing half-written, and the disk is
// synced once per action. Failures are made on purpose with a trigger that
// aborts one write; syncs are counted by a thin file layer under the engine
// (tests/sync_counter.h).
#include "tests/store/store_queries.h"
#include "tests/store/sync_counter.h"
#include "tests/test_support.h"

#include "store/store.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <string.h>

// Registering the counting layer before the base SetUp lets the store's file be opened through it.
// TearDown undoes the two steps in the reverse order.
class StoreWriteTest : public StoreTest {
protected:
    void SetUp() override
    {
        RegisterCountingVfs();
        StoreTest::SetUp();
        ASSERT_EQ(OpenFreshStore(0), 0);
    }
    void TearDown() override
    {
        StoreTest::TearDown();
        UnregisterCountingVfs();
    }

    // The writes of a new reservation as the Add button makes them.
    int WriteNewReservation(const char* name, const char* comment)
    {
        int id = NewReservation();
        if (id < 0)
            return -1;
        SetReservationName(id, name);
        SetReservationPhone(id, "0611");
        SetReservationComment(id, comment);
        SetReservationPeople(id, 4);
        ui.reservationServiceId = 2;
        SetReservationService(id, ui.reservationServiceId);
        ui.selYear = 2024;
        ui.selMonth = 3;
        ui.selDay = 5;
        SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear);
        return id;
    }

    // Counts every row, deleted ones included, so a leftover placeholder would show.
    int RowCount(void) { return QueryInt("SELECT count(*) FROM RESERVATIONS"); }
};

// ===========================================================================
// Landing together
// ===========================================================================

TEST_F(StoreWriteTest, WritesOfATransactionLandTogetherAtTheCommit)
{
    ASSERT_EQ(BeginStoreWrite(), 0);
    int id = WriteNewReservation("l'ami", "window");
    ASSERT_GT(id, 0);
    EXPECT_EQ(CommitStoreWrite(), 0);
    std::string where = " FROM RESERVATIONS WHERE id=" + std::to_string(id);
    EXPECT_EQ(QueryText("SELECT name" + where), "l'ami");
    EXPECT_EQ(QueryText("SELECT comment" + where), "window");
    // QueryText reads numbers back as their text, so people 4 compares as "4".
    EXPECT_EQ(QueryText("SELECT people" + where), "4");
    EXPECT_EQ(QueryText("SELECT service" + where), "2");
    EXPECT_EQ(QueryText("SELECT date" + where), "2024-03-05 00:00:00");
}

TEST_F(StoreWriteTest, AFailingWriteLeavesNoHalfWrittenNewRecord)
{
    // The trigger aborts the comment write, the third of the seven, after the insert and the name
    // have already run.
    Sql("CREATE TRIGGER refuse BEFORE UPDATE OF comment ON RESERVATIONS "
        "BEGIN SELECT RAISE(ABORT, 'x'); END");
    int rowsBefore = RowCount();
    ASSERT_EQ(BeginStoreWrite(), 0);
    WriteNewReservation("half", "refused");
    EXPECT_EQ(CommitStoreWrite(), -1);
    // Neither the placeholder row nor the name written before the failure.
    EXPECT_EQ(RowCount(), rowsBefore);
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE name='half' OR name='(NEW)'"), "<none>");
    // The store goes on working: the next transaction stands alone.
    Sql("DROP TRIGGER refuse");
    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_GT(WriteNewReservation("whole", "fine"), 0);
    EXPECT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(RowCount(), rowsBefore + 1);
}

TEST_F(StoreWriteTest, AFailingWriteLeavesAModifiedRecordAsItWas)
{
    Sql("CREATE TRIGGER refuse BEFORE UPDATE OF comment ON RESERVATIONS "
        "BEGIN SELECT RAISE(ABORT, 'x'); END");
    ASSERT_EQ(BeginStoreWrite(), 0);
    SetReservationName(1, "renamed");
    SetReservationPhone(1, "000");
    SetReservationComment(1, "refused");
    SetReservationPeople(1, 9);
    ui.currentReservationId = 1;
    // The touch comes after the refused comment write and is rolled back with the rest.
    TouchReservation(ui.currentReservationId);
    EXPECT_EQ(CommitStoreWrite(), -1);
    EXPECT_EQ(QueryText("SELECT name FROM RESERVATIONS WHERE id=1"), "marivel");
    EXPECT_EQ(QueryText("SELECT phone FROM RESERVATIONS WHERE id=1"), "0612345678");
    EXPECT_EQ(QueryText("SELECT people FROM RESERVATIONS WHERE id=1"), "2");
}

TEST_F(StoreWriteTest, FailedWritesOfEveryKindRollTheTransactionBack)
{
    // One trigger per table, each refusing the write that comes last in its
    // action, so that the writes before it would otherwise have landed.
    Sql("CREATE TRIGGER r1 BEFORE UPDATE OF modification ON SERVICES BEGIN SELECT RAISE(ABORT, 'x'); END");
    Sql("CREATE TRIGGER r2 BEFORE UPDATE OF number ON RESOURCES BEGIN SELECT RAISE(ABORT, 'x'); END");
    Sql("CREATE TRIGGER r3 BEFORE UPDATE OF modification ON RESERVATIONS BEGIN SELECT RAISE(ABORT, 'x'); END");

    ASSERT_EQ(BeginStoreWrite(), 0);
    // The service trigger refuses the touch, so the delete before it is what must be undone.
    DeleteService(2);
    TouchService(2);
    EXPECT_EQ(CommitStoreWrite(), -1);
    EXPECT_EQ(QueryText("SELECT deleted FROM SERVICES WHERE id=2"), "0");

    ASSERT_EQ(BeginStoreWrite(), 0);
    SetTableCategoryName(1, "pair");
    ui.tableCapacity = 3;
    SetTableCapacity(1, ui.tableCapacity);
    ui.tableNumber = 9;
    SetTableNumber(1, ui.tableNumber);
    EXPECT_EQ(CommitStoreWrite(), -1);
    // The number write is refused last, so the name and capacity writes must be undone as well.
    EXPECT_EQ(QueryText("SELECT name||','||capacity||','||number FROM RESOURCES WHERE id=1"), "duo,2,5");

    ASSERT_EQ(BeginStoreWrite(), 0);
    ui.currentReservationId = 2;
    DeleteReservation(ui.currentReservationId);
    TouchReservation(ui.currentReservationId);
    EXPECT_EQ(CommitStoreWrite(), -1);
    EXPECT_EQ(QueryText("SELECT deleted FROM RESERVATIONS WHERE id=2"), "0");
}

TEST_F(StoreWriteTest, RollbackUndoesEveryWriteSinceTheBeginning)
{
    int rowsBefore = RowCount();
    ASSERT_EQ(BeginStoreWrite(), 0);
    WriteNewReservation("gone", "soon");
    // Rollback undoes the insert and every field write since the begin.
    RollbackStoreWrite();
    EXPECT_EQ(RowCount(), rowsBefore);
    // Nothing is open any more.
    EXPECT_EQ(CommitStoreWrite(), -1);
    RollbackStoreWrite();
}

TEST_F(StoreWriteTest, TransactionsDoNotNestAndCommitNeedsABeginning)
{
    EXPECT_EQ(CommitStoreWrite(), -1);
    ASSERT_EQ(BeginStoreWrite(), 0);
    // A begin inside an open transaction fails, but the outer transaction stays open, as the
    // commit that follows shows.
    EXPECT_EQ(BeginStoreWrite(), -1);
    EXPECT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(CommitStoreWrite(), -1);
}

TEST_F(StoreWriteTest, NoTransactionStartsOnAFileLockedByAnotherProgram)
{
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE on another connection takes the write lock, so the store cannot start its
    // own write transaction.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(BeginStoreWrite(), -1);
    // Once the other connection has let go, a begin and commit succeed on the same file.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(CommitStoreWrite(), 0);
}

TEST_F(StoreWriteTest, ClosingTheStoreDropsAnOpenTransaction)
{
    int rowsBefore = RowCount();
    ASSERT_EQ(BeginStoreWrite(), 0);
    WriteNewReservation("unsaved", "closing");
    // Closing with writes still open discards them; the reopened file has the same row count as
    // before.
    CloseStore();
    ASSERT_EQ(OpenFreshStore(0), 0);
    EXPECT_EQ(RowCount(), rowsBefore);
    EXPECT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(CommitStoreWrite(), 0);
}

// ===========================================================================
// Syncing
// ===========================================================================

TEST_F(StoreWriteTest, AllWritesOfANewReservationSyncTheDiskAsOftenAsOneWrite)
{
    syncCount = 0;
    // The syncs of one write outside a transaction are measured here rather than written as a
    // fixed number, since the count depends on the engine's journal and file layer.
    ASSERT_EQ(SetReservationName(1, "alone"), 0);
    int syncsOfOneWrite = syncCount;
    ASSERT_GT(syncsOfOneWrite, 0);

    syncCount = 0;
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_GT(WriteNewReservation("together", "one sync"), 0);
    // The seven writes inside the transaction reach no sync before the commit.
    EXPECT_EQ(syncCount, 0) << "nothing reaches the disk before the commit";
    ASSERT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(syncCount, syncsOfOneWrite);

    // Without the transaction the same writes sync once each: seven times.
    syncCount = 0;
    ASSERT_GT(WriteNewReservation("apart", "seven syncs"), 0);
    // Without a transaction, each of the seven statements commits on its own, so the syncs are
    // seven times the count of one write.
    EXPECT_EQ(syncCount, 7 * syncsOfOneWrite);
}
