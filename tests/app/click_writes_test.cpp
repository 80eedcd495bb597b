// The writes of each click action land together or not at all: a write made
// to fail on purpose (a trigger that aborts it) leaves no half-written record,
// whatever action and record kind, and a whole action syncs the disk as often
// as one single write does.
#include "tests/app/clicks_fixture.h"
#include "tests/store/sync_counter.h"

#include <string>

namespace {

// A trigger that refuses every change of one column of one table.
std::string Refuse(const char* table, const char* column)
{
    return std::string("CREATE TRIGGER refuse_") + column + " BEFORE UPDATE OF " + column + " ON " + table +
           " BEGIN SELECT RAISE(ABORT, 'refused'); END;";
}

// The click fixture, on a file whose syncs are counted.
class ClickWritesTest : public ClicksTest {
protected:
    void SetUp() override
    {
        RegisterCountingVfs();
        ClicksTest::SetUp();
    }
    void TearDown() override
    {
        ClicksTest::TearDown();
        UnregisterCountingVfs();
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
};

// ---------------------------------------------------------------------------
// A failing write leaves nothing half-written
// ---------------------------------------------------------------------------

TEST_F(ClickWritesTest, AddWhoseCommentCannotBeWrittenStoresNoReservation)
{
    OpenWithTwoReservations(Refuse("RESERVATIONS", "comment"));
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
    OpenWithTwoReservations(Refuse("RESERVATIONS", "modification"));
    ChangeReservation(3);
    ClickZone(ui.buttonZones, kCmdModify);
    // The refused Modify keeps the panel open for another try.
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_EQ(PlatformLastBoxText(), kTextSaveRefused);
    EXPECT_EQ(FileText("SELECT name||','||comment||','||people FROM RESERVATIONS WHERE id=3"),
              "Alice,window,2");
}

TEST_F(ClickWritesTest, DeleteWhoseTouchFailsLeavesTheReservationLive)
{
    OpenWithTwoReservations(Refuse("RESERVATIONS", "modification"));
    ClickZone(ui.rowZones, 4);
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(PlatformLastBoxText(), kTextDeleteRefused);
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
    // The refused Add keeps the editor open with what was typed.
    EXPECT_EQ(ui.editTableId, -2);
    EXPECT_STREQ(ui.tableNameText, "terrace");
    EXPECT_EQ(PlatformLastBoxText(), kTextSaveRefused);
    EXPECT_EQ(Rows("RESOURCES"), before);
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_EQ(ui.editTableId, -1);

    ClickZone(ui.rowZones, 2);
    ClickPlus(kFieldCapacity);
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(FileText("SELECT name||','||capacity||','||number FROM RESOURCES WHERE id=2"), "quatuor,4,4");
    EXPECT_EQ(ui.editTableId, 2);
    EXPECT_EQ(ui.tableCapacity, 5);
    ClickZone(ui.buttonZones, kCmdCancel);

    ClickZone(ui.rowZones, 1);
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(FileInt("SELECT deleted FROM RESOURCES WHERE id=1"), 0);
    EXPECT_EQ(PlatformLastBoxText(), kTextDeleteRefused);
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
    // The refused Add keeps the editor open with what was typed.
    EXPECT_EQ(ui.editServiceId, -2);
    EXPECT_STREQ(ui.serviceNameEditText, "brunch");
    EXPECT_EQ(PlatformLastBoxText(), kTextSaveRefused);
    EXPECT_EQ(Rows("SERVICES"), before);
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_EQ(ui.editServiceId, -1);

    ClickZone(ui.rowZones, 2);
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(FileInt("SELECT deleted FROM SERVICES WHERE id=2"), 0);
    EXPECT_EQ(PlatformLastBoxText(), kTextDeleteRefused);
    EXPECT_TRUE(HasZone(ui.rowZones, 2));
}

TEST_F(ClickWritesTest, NothingIsWrittenWhileAnotherProgramHoldsTheFile)
{
    OpenWithTwoReservations();
    int before = Rows("RESERVATIONS");
    HoldTheFile();
    FillNewReservation("Blocked");
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_EQ(PlatformLastBoxText(), kTextSaveRefused);
    ReleaseTheFile();
    EXPECT_EQ(Rows("RESERVATIONS"), before);
}

// ---------------------------------------------------------------------------
// One sync per action
// ---------------------------------------------------------------------------

TEST_F(ClickWritesTest, EachReservationActionSyncsTheDiskAsOftenAsOneWrite)
{
    OpenWithTwoReservations();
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
