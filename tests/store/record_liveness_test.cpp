// Whether a record is still live, as Modify and Delete ask before writing, on
// both engines: 1 for a live record, 0 for one deleted (at another desk or
// here) or never stored, inside a write transaction as outside; and on a
// server, a record looked at inside a transaction cannot be deleted by
// another desk before that transaction ends.
#include "tests/pg/pg_server.h"
#include "tests/store/engine_fixture.h"
#include "tests/test_support.h"

#include "store/store.h"
#include "ui/ui_state.h"

#include <string>

namespace {

class RecordLivenessTest : public EngineTest {};

struct LivenessKind {
    const char* what;
    int (*create)(void);
    int (*remove)(int id);
    int (*isLive)(int id);
};

int DeleteCurrentReservation(int id)
{
    ui.currentReservationId = id;
    return DeleteReservation(ui.currentReservationId);
}

const LivenessKind kKinds[] = {
    {"reservation", NewReservation, DeleteCurrentReservation, ReservationIsLive},
    {"service", NewService, DeleteService, ServiceIsLive},
    {"table category", NewTableCategory, DeleteTableCategory, TableCategoryIsLive},
};

TEST_P(RecordLivenessTest, LiveRecordsAreOneDeletedAndUnknownOnesZero)
{
    ASSERT_EQ(OpenBook(), 0);
    for (const LivenessKind& k : kKinds) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(BeginStoreWrite(), 0);
        int id = k.create();
        ASSERT_GT(id, 0);
        ASSERT_EQ(CommitStoreWrite(), 0);
        EXPECT_EQ(k.isLive(id), 1);
        EXPECT_EQ(k.isLive(id + 1000), 0);
        ASSERT_EQ(BeginStoreWrite(), 0);
        EXPECT_EQ(k.isLive(id), 1);
        ASSERT_EQ(k.remove(id), 0);
        EXPECT_EQ(k.isLive(id), 0);
        ASSERT_EQ(CommitStoreWrite(), 0);
        EXPECT_EQ(k.isLive(id), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothEngines, RecordLivenessTest, ::testing::Values(kSqliteBook, kServerBook),
                         EngineName);

// On a server another desk's Delete waits for the transaction that looked at
// the record, and so lands after its writes, not between the look and them.
TEST(RecordLivenessOnServer, AnotherDesksDeleteWaitsForTheTransactionThatLooked)
{
    ResetGlobalState();
    std::string uri = NewTestDatabase();
    ASSERT_FALSE(uri.empty());
    ASSERT_EQ(OpenStoreAt(uri.c_str()), 0);
    ASSERT_EQ(BeginStoreWrite(), 0);
    int id = NewReservation();
    ASSERT_GT(id, 0);
    ASSERT_EQ(CommitStoreWrite(), 0);

    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(ReservationIsLive(id), 1);
    // The other desk gives up at once instead of waiting for the lock.
    std::string other = QueryTestDatabase(uri, "SET lock_timeout = '1ms'; UPDATE reservations SET deleted=1 "
                                               "WHERE id=" + std::to_string(id) + " RETURNING id");
    EXPECT_NE(other.find("lock timeout"), std::string::npos) << other;
    ASSERT_EQ(SetReservationName(id, "kept"), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT name || '|' || deleted FROM reservations WHERE id=" +
                                     std::to_string(id)),
              "kept|0");
    ResetGlobalState();
    DropTestDatabase(uri);
}

} // namespace
