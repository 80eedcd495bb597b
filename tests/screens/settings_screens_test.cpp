// The settings screens: the menu's column of buttons, the lists with one row
// per record, and the editors with the buttons that their state offers.
#include "tests/screens/screens_fixture.h"

#include "screens/settings_screens.h"

#include <string>

namespace {

class SettingsTest : public MidJanuaryTest {
protected:
    void TearDown() override
    {
        // Cleared before the base teardown runs, because NameRowTakesNoClickWhileBeingTyped sets
        // it to the address of ui itself and not to a window.
        ui.inlineEditor.editWindow = nullptr;  // only ever a marker here
        ScreenTest::TearDown();
    }

    // The ASSERT on the count stops the loop from reading zones beyond those recorded. In gtest, a
    // fatal assertion in a helper returns only from the helper, so the calling test goes on after
    // a count mismatch.
    void ExpectButtons(const ZoneRect* want, int n)
    {
        ASSERT_EQ(ui.buttonZones.count, n);
        for (int i = 0; i < n; i++)
            EXPECT_EQ(ZoneAt(ui.buttonZones, i), want[i]) << "button " << i;
    }
};

// ---------------------------------------------------------------------------
// Menu
// ---------------------------------------------------------------------------

TEST_F(SettingsTest, MenuCentresFourButtonsWithoutFrame)
{
    ui.screen = Screen::SettingsMenu;
    Paint(800, 500);
    // Each button is 138 wide, so centring it on 800 gives a left edge of (800 - 138) / 2 = 331.
    // The first three buttons step down by 100 from y 55. The fourth has payload 135, the same as
    // the lists' Back, and ends 55 above the bottom edge at 445.
    const ZoneRect want[] = {
        {331, 55, 469, 105, 148}, {331, 155, 469, 205, 147},
        {331, 255, 469, 305, 158}, {331, 395, 469, 445, 135},
    };
    ExpectButtons(want, 4);
    EXPECT_EQ(ui.navZones.count, 0);
    // With no ink in the top band or in the left 300 columns, the menu draws neither a title nor a
    // frame.
    EXPECT_EQ(CountInk(0, 0, 800, 50), 0);
    EXPECT_EQ(CountInk(0, 0, 300, 500), 0);
    // The first button is actually drawn, within its upper 42 rows.
    EXPECT_GT(CountInk(331, 55, 469, 97), 0);
}

TEST_F(SettingsTest, PortraitMenuPutsBackNearTheBottom)
{
    ui.screen = Screen::SettingsMenu;
    // In a 500-wide portrait frame the same rule gives (500 - 138) / 2 = 181. Back again ends 55
    // above the bottom, at 800 - 55 = 745.
    Paint(500, 800);
    ASSERT_EQ(ui.buttonZones.count, 4);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{181, 55, 319, 105, 148}));
    EXPECT_EQ(ZoneAt(ui.buttonZones, 3), (ZoneRect{181, 695, 319, 745, 135}));
}

TEST_F(SettingsTest, MenuLeavesRowsAndFieldsAlone)
{
    Book(1, 15, 1, 2024, 2);
    Refresh();
    Paint(800, 500);
    // Counts taken from a screen that records rows and day cells. The menu paint that follows must
    // neither clear them nor add to them.
    int rows = ui.rowZones.count;
    int cells = ui.dayCells.count;
    ui.screen = Screen::SettingsMenu;
    Paint(800, 500);
    EXPECT_EQ(ui.rowZones.count, rows);
    EXPECT_EQ(ui.dayCells.count, cells);
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

// 800 x 500: the list is (5, 5, 395, 495), rows 32 high from y 60; the editor
// is (405, 5, 795, 495).
TEST_F(SettingsTest, TableListHasOneRowPerCategoryWithBackAndPlus)
{
    ui.screen = Screen::Tables;
    Paint(800, 500);
    ASSERT_EQ(ui.rowZones.count, 3);
    // Row i spans 60 + 32i to 92 + 32i and carries payload i + 1. For example, the third row is
    // 124..156 with payload 3.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(ZoneAt(ui.rowZones, i), (ZoneRect{5, 60 + 32 * i, 395, 92 + 32 * i, i + 1}));
    // Back (135) sits at the list's lower left. The "+" (136) is 53 wide and ends two pixels short
    // of the list's right edge at 395.
    const ZoneRect want[] = {{10, 445, 148, 487, 135}, {340, 10, 393, 52, 136}};
    ExpectButtons(want, 2);
    // Title, the rows' text ("5:duo (2)" first), and nothing on the editor side.
    EXPECT_GT(CountPixels(10, 10, 200, 54, 0x800000), 0);
    EXPECT_GT(CountPixels(10, 60, 200, 92, 0x000000), 0);
    // These are the lines that bound the rows, at y 60 above the first row and at y 440 just above
    // the Back button.
    EXPECT_EQ(PlatformFramePixel(200, 60), 0x000000u);
    EXPECT_EQ(PlatformFramePixel(200, 440), 0x000000u);
    EXPECT_EQ(CountInk(400, 0, 800, 500), 0);
}

TEST_F(SettingsTest, ServiceListFollowsTheCacheOrder)
{
    // Service 2 is marked deleted, and the refresh reloads the cache without it.
    Sql("UPDATE SERVICES SET deleted=1 WHERE id=2");
    Refresh();
    ui.screen = Screen::Services;
    Paint(800, 500);
    ASSERT_EQ(ui.rowZones.count, 3);
    // The rows pack together with no gap where service 2 was, and they carry record ids 1, 3 and 4
    // as payloads, not positions.
    EXPECT_EQ(ZoneAt(ui.rowZones, 0), (ZoneRect{5, 60, 395, 92, 1}));
    EXPECT_EQ(ZoneAt(ui.rowZones, 1), (ZoneRect{5, 92, 395, 124, 3}));
    EXPECT_EQ(ZoneAt(ui.rowZones, 2), (ZoneRect{5, 124, 395, 156, 4}));
    EXPECT_EQ(ui.buttonZones.count, 2);
}

TEST_F(SettingsTest, PortraitListTakesTheUpperHalf)
{
    // 500 x 800: list (5, 5, 495, 395), rows 26 high; editor (5, 405, 495, 795).
    ui.screen = Screen::Tables;
    Paint(500, 800);
    // Rows here are 26 high from y 60, so the second row runs from 86 to 112.
    EXPECT_EQ(ZoneAt(ui.rowZones, 1), (ZoneRect{5, 86, 495, 112, 2}));
    const ZoneRect want[] = {{10, 345, 148, 387, 135}, {440, 10, 493, 52, 136}};
    ExpectButtons(want, 2);

    // With an editor open, the button list holds only the editor's buttons. Back moves to the
    // editor's lower left at 795 - 50 = 745, and the name field sits 10 in from the editor's side
    // and 5 below its top.
    ui.editTableId = 1;
    Paint(500, 800);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{10, 745, 148, 787, 135}));
    EXPECT_EQ(ZoneAt(ui.fieldZones, 0), (ZoneRect{15, 410, 485, 460, 140}));
}

TEST_F(SettingsTest, RecordsBeyondTheRowTableAreDrawnButNotRecorded)
{
    for (int i = 0; i < 45; i++)
        Sql("INSERT INTO SERVICES (name,creation,modification,deleted) values('s" + std::to_string(i)
            + "',DATETIME('NOW'),DATETIME('NOW'),0)");
    Refresh();
    ui.screen = Screen::Services;
    Paint(800, 500);
    // Only 40 rows get zones. The fortieth lies at 1308..1340, far below the 500-high canvas, and
    // it still carries payload 40.
    EXPECT_EQ(ui.rowZones.count, 40);
    EXPECT_EQ(ZoneAt(ui.rowZones, 39), (ZoneRect{5, 60 + 39 * 32, 395, 92 + 39 * 32, 40}));
    // Rows run on below the lower line, over the Back button.
    EXPECT_GT(CountPixels(10, 470, 140, 495, 0x000000), 0);
}

// ---------------------------------------------------------------------------
// Editors
// ---------------------------------------------------------------------------

TEST_F(SettingsTest, NewCategoryEditorOffersCancelThenAdd)
{
    ui.screen = Screen::Tables;
    // -2 selects a new category. The name (140), 154 and 141 fields stack downward, 50 high for
    // the name and 55 high for each of the other two.
    ui.editTableId = -2;
    ui.tableCapacity = 1;
    ui.tableNumber = 1;
    Paint(800, 500);
    const ZoneRect cancel[] = {{410, 445, 548, 487, 135}};
    ExpectButtons(cancel, 1);
    ASSERT_EQ(ui.fieldZones.count, 3);
    EXPECT_EQ(ZoneAt(ui.fieldZones, 0), (ZoneRect{415, 10, 785, 60, 140}));
    EXPECT_EQ(ZoneAt(ui.fieldZones, 1), (ZoneRect{415, 60, 785, 115, 154}));
    EXPECT_EQ(ZoneAt(ui.fieldZones, 2), (ZoneRect{415, 115, 785, 170, 141}));
    // Opening the editor leaves the list's three row zones in place.
    EXPECT_EQ(ui.rowZones.count, 3);

    // Once something is edited, Add (136) appears above Cancel at 395..437, and Cancel stays first
    // in the list.
    ui.tableEdited = 1;
    Paint(800, 500);
    const ZoneRect both[] = {{410, 445, 548, 487, 135}, {410, 395, 548, 437, 136}};
    ExpectButtons(both, 2);
}

TEST_F(SettingsTest, ExistingCategoryEditorOffersDeleteThenModify)
{
    ui.screen = Screen::Tables;
    ui.editTableId = 2;
    Paint(800, 500);
    // An existing category offers Cancel and Delete (138), with Delete 200 to the right at 605.
    const ZoneRect two[] = {{410, 445, 548, 487, 135}, {605, 445, 743, 487, 138}};
    ExpectButtons(two, 2);

    ui.tableEdited = 1;
    Paint(800, 500);
    // Modify (137) is recorded between Cancel and Delete, in the slot above Cancel that Add takes
    // for a new record.
    const ZoneRect three[] = {
        {410, 445, 548, 487, 135}, {410, 395, 548, 437, 137}, {605, 445, 743, 487, 138}};
    ExpectButtons(three, 3);
    // The editor is framed.
    EXPECT_EQ(PlatformFramePixel(600, 5), 0x000000u);
}

TEST_F(SettingsTest, NameRowTakesNoClickWhileBeingTyped)
{
    ui.screen = Screen::Services;
    ui.editServiceId = 1;
    Paint(800, 500);
    ASSERT_EQ(ui.fieldZones.count, 1);
    EXPECT_EQ(ZoneAt(ui.fieldZones, 0), (ZoneRect{415, 10, 785, 60, 140}));

    // A non-null editWindow marks the name as being typed, and the name row then gets no field
    // zone.
    ui.inlineEditor.editWindow = &ui;
    Paint(800, 500);
    EXPECT_EQ(ui.fieldZones.count, 0);

    // Still typing, the category editor records only 154 and 141; its name field 140 is left out.
    ui.screen = Screen::Tables;
    ui.editTableId = 1;
    Paint(800, 500);
    ASSERT_EQ(ui.fieldZones.count, 2);
    EXPECT_EQ(ui.fieldZones.zones[0].payload, 154);
    EXPECT_EQ(ui.fieldZones.zones[1].payload, 141);
}

TEST_F(SettingsTest, NothingEditedLeavesTheEditorSideBlankAndItsZonesAlone)
{
    ui.screen = Screen::Services;
    ui.editServiceId = 1;
    Paint(800, 500);
    ASSERT_EQ(ui.fieldZones.count, 1);

    // -1 means nothing is edited. The paint then draws no editor and does not clear the zones that
    // the previous editor recorded.
    ui.editServiceId = -1;
    Paint(800, 500);
    EXPECT_EQ(ui.fieldZones.count, 1);       // kept from the last editor paint
    EXPECT_EQ(ui.buttonZones.count, 2);      // the list's Back and "+"
    EXPECT_EQ(CountInk(400, 0, 800, 500), 0);
}

TEST_F(SettingsTest, NewServiceEditorHasNoDelete)
{
    ui.screen = Screen::Services;
    // A new service, once edited, offers Cancel and then Add, placed as for a new category.
    ui.editServiceId = -2;
    ui.serviceEdited = 1;
    Paint(800, 500);
    const ZoneRect want[] = {{410, 445, 548, 487, 135}, {410, 395, 548, 437, 136}};
    ExpectButtons(want, 2);
}

}  // namespace
