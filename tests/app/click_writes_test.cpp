// The writes of each click action land together or not at all: a write made
// to fail on purpose (a trigger that aborts it) leaves no half-written record,
// whatever action and record kind, and a whole action syncs the disk as often
// as one single write does.
#include "tests/store/sync_counter.h"
#include "tests/platform/window_fixture.h"

#include "app/clicks.h"

#include <string>

namespace {

const char kToday[] = "2024-03-14";

// A trigger that refuses every change of one column of one table.
std::string Refuse(const char* table, const char* column)
{
    return std::string("CREATE TRIGGER refuse_") + column + " BEFORE UPDATE OF " + column + " ON " + table +
           " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
}

class ClickWritesTest : public WindowTest {
protected:
    void SetUp() override
    {
        RegisterCountingVfs();
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        UnregisterCountingVfs();
    }

    // Two reservations today on the first service: ids 3 and 4.
    void OpenWithReservations(const std::string& sql = "")
    {
        OpenWindow(ReservationSql("Alice", 2, 1, kToday, "0601", "window") +
                   ReservationSql("Bob", 4, 1, kToday) + sql);
    }

    void EnterSettings(int button)
    {
        ClickZone(ui.navZones, kCmdSettings);
        ClickZone(ui.buttonZones, button);
    }

    // Opens the new-reservation panel of the first service with a name typed.
    void FillNewReservation(const char* name)
    {
        ClickZone(ui.rowZones, -1);
        ASSERT_EQ(ui.panel, Panel::NewReservation);
        ClickZone(ui.fieldZones, kFieldName);
        Type(name);
        ClickZone(ui.fieldZones, kFieldComment);
        Type("by the door");
    }

    void ChangeReservation(int id)
    {
        ClickZone(ui.rowZones, id);
        ASSERT_EQ(ui.panel, Panel::EditReservation);
        ClickZone(ui.fieldZones, kFieldName);
        EditBox()->clear();
        Type("Renamed");
        ClickZone(ui.fieldZones, kFieldComment);
        Type(" and more");
        ClickPlus(kFieldPeople);
    }

    int Rows(const char* table) { return FileInt(std::string("SELECT count(*) FROM ") + table); }
};

// ---------------------------------------------------------------------------
// A failing write leaves nothing half-written
// ---------------------------------------------------------------------------

TEST_F(ClickWritesTest, AddWhoseCommentCannotBeWrittenStoresNoReservation)
{
    OpenWithReservations(Refuse("RESERVATIONS", "comment"));
    int before = Rows("RESERVATIONS");
    FillNewReservation("Half");
    ClickZone(ui.buttonZones, kCmdAdd);
    // The refused Add keeps the panel open with what was typed.
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Half");
    EXPECT_EQ(Rows("RESERVATIONS"), before);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS WHERE name='Half' OR name='(NEW)'"), 0);
}

TEST_F(ClickWritesTest, ModifyWhoseTouchFailsLeavesTheReservationAsItWas)
{
    OpenWithReservations(Refuse("RESERVATIONS", "modification"));
    ChangeReservation(3);
    ClickZone(ui.buttonZones, kCmdModify);
    // The refused Modify keeps the panel open for another try.
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_EQ(FileText("SELECT name||','||comment||','||people FROM RESERVATIONS WHERE id=3"),
              "Alice,window,2");
}

TEST_F(ClickWritesTest, DeleteWhoseTouchFailsLeavesTheReservationLive)
{
    OpenWithReservations(Refuse("RESERVATIONS", "modification"));
    ClickZone(ui.rowZones, 4);
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(FileInt("SELECT deleted FROM RESERVATIONS WHERE id=4"), 0);
    EXPECT_TRUE(HasZone(ui.rowZones, 4));
}

TEST_F(ClickWritesTest, TableCategoryActionsWithAFailingWriteStoreNothing)
{
    OpenWindow(Refuse("RESOURCES", "number") + Refuse("RESOURCES", "modification"));
    EnterSettings(kCmdTables);
    int before = Rows("RESOURCES");

    ClickZone(ui.buttonZones, kCmdAdd); // the list's "+"
    ClickZone(ui.fieldZones, kFieldName);
    Type("terrace");
    ClickPlus(kFieldCapacity);
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.editTableId, -1);
    EXPECT_EQ(Rows("RESOURCES"), before);

    ClickZone(ui.rowZones, 2);
    ClickPlus(kFieldCapacity);
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(FileText("SELECT name||','||capacity||','||number FROM RESOURCES WHERE id=2"), "quatuor,4,4");

    ClickZone(ui.rowZones, 1);
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(FileInt("SELECT deleted FROM RESOURCES WHERE id=1"), 0);
    EXPECT_TRUE(HasZone(ui.rowZones, 1));
}

TEST_F(ClickWritesTest, ServiceActionsWithAFailingWriteStoreNothing)
{
    OpenWindow(Refuse("SERVICES", "name") + Refuse("SERVICES", "modification"));
    EnterSettings(kCmdServices);
    int before = Rows("SERVICES");

    ClickZone(ui.buttonZones, kCmdAdd);
    ClickZone(ui.fieldZones, kFieldName);
    Type("brunch");
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.editServiceId, -1);
    EXPECT_EQ(Rows("SERVICES"), before);

    ClickZone(ui.rowZones, 2);
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(FileInt("SELECT deleted FROM SERVICES WHERE id=2"), 0);
    EXPECT_TRUE(HasZone(ui.rowZones, 2));
}

TEST_F(ClickWritesTest, NothingIsWrittenWhileAnotherProgramHoldsTheFile)
{
    OpenWithReservations();
    int before = Rows("RESERVATIONS");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    FillNewReservation("Blocked");
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(Rows("RESERVATIONS"), before);
}

// ---------------------------------------------------------------------------
// One sync per action
// ---------------------------------------------------------------------------

TEST_F(ClickWritesTest, EachReservationActionSyncsTheDiskAsOftenAsOneWrite)
{
    OpenWithReservations();
    syncCount = 0;
    ASSERT_EQ(SetReservationPhone(4, "0602"), 0);
    int oneWrite = syncCount;
    ASSERT_GT(oneWrite, 0);

    FillNewReservation("Once");
    syncCount = 0;
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(syncCount, oneWrite) << "Add";
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS WHERE name='Once' AND comment='by the door'"), 1);

    ChangeReservation(3);
    syncCount = 0;
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(syncCount, oneWrite) << "Modify";
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Renamed");

    ClickZone(ui.rowZones, 4);
    PlatformQueueAnswer(1);
    syncCount = 0;
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(syncCount, oneWrite) << "Delete";
    EXPECT_EQ(FileInt("SELECT deleted FROM RESERVATIONS WHERE id=4"), 1);
}

} // namespace
