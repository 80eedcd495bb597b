// The Find actions as clicks drive them: the Find button opens the screen in
// both orientations, a tapped result shows its day with the reservation in
// the edit panel, Back returns without choosing, the results scroll
// and record zones only for the rows in view, and Print writes the day.
#include "tests/screens/screens_fixture.h"

#include "app/clicks.h"
#include "app/find.h"
#include "app/pointer.h"
#include "screens/book_tools.h"
#include "screens/find_screen.h"
#include "screens/widgets.h"
#include "store/find.h"

#include <string.h>

namespace {

class FindClicksTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        OpenBook();
        SetToday(14, 3, 2024);
        Select(14, 3, 2024);
        SetView(3, 2024);
    }

    void ClickZone(const HitTable& table, int payload)
    {
        for (int i = 0; i < table.count; i++) {
            const HitZone& z = table.zones[i];
            if (z.payload == payload) {
                HandleClick((z.left + z.right) / 2, (z.top + z.bottom) / 2);
                return;
            }
        }
        ADD_FAILURE() << "no zone " << payload;
    }

    // What the field would hold after typing: the search the edit box runs.
    void TypeFind(const char* text)
    {
        strcpy(ui.findText, text);
        FindReservations(ui.findText, TodayKey());
    }
};

TEST_F(FindClicksTest, TappedResultShowsItsDayAndOpensIt)
{
    Book(1, 2, 6, 2024, 3, "Lef\xE8vre");
    Book(2, 9, 6, 2024, 4, "Lefevre");
    Book(1, 1, 2, 2024, 2, "LEFEVRE");
    Refresh();
    for (unsigned size : {0u, 1u}) {
        unsigned W = size ? 500 : 800, H = size ? 800 : 500;
        Select(14, 3, 2024);
        SetView(3, 2024);
        ui.panel = Panel::DayList;
        Paint(W, H);
        ClickZone(ui.toolZones, kCmdFind);
        ASSERT_TRUE(FindScreenShown()) << W;
        TypeFind("lefevre");
        ASSERT_EQ(FindIndex.resultCount, 3);
        Paint(W, H);
        ASSERT_EQ(ui.rowZones.count, 3);
        // Upcoming first: 2 June, 9 June, then the past 1 February.
        EXPECT_EQ(ui.rowZones.zones[0].payload, 3);
        EXPECT_EQ(ui.rowZones.zones[1].payload, 4);
        EXPECT_EQ(ui.rowZones.zones[2].payload, 5);
        ClickZone(ui.rowZones, 4);
        EXPECT_FALSE(FindScreenShown());
        EXPECT_EQ(ui.panel, Panel::EditReservation);
        EXPECT_EQ(ui.currentReservationId, 4);
        EXPECT_STREQ(ui.nameText, "Lefevre");
        EXPECT_EQ(ui.people, 4);
        EXPECT_EQ(ui.reservationServiceId, 2);
        EXPECT_EQ(ui.reservationEdited, 0);
        EXPECT_EQ(ui.selDay, 9u);
        EXPECT_EQ(ui.selMonth, 6u);
        EXPECT_EQ(ui.selYear, 2024u);
        EXPECT_EQ(ui.viewMonth, 6u);
        EXPECT_EQ(ui.viewYear, 2024u);
        EXPECT_EQ(FindIndex.loaded, 0);
        // The calendar shows June with 9 June selected.
        Paint(W, H);
        EXPECT_EQ(ui.dayCells.zones[0].date.month, 6u);
    }
}

TEST_F(FindClicksTest, BackReturnsWithoutChoosing)
{
    Book(1, 2, 6, 2024, 3, "Martin");
    Refresh();
    Paint(800, 500);
    ClickZone(ui.toolZones, kCmdFind);
    TypeFind("mart");
    Paint(800, 500);
    EXPECT_EQ(ui.navZones.count, 0);
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_FALSE(FindScreenShown());
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(ui.selDay, 14u);
    EXPECT_EQ(ui.selMonth, 3u);
    Paint(800, 500);
    EXPECT_EQ(ui.navZones.count, 3);
    EXPECT_EQ(ui.toolZones.count, 2);
}

TEST_F(FindClicksTest, ToolsLeftFromTheBookDoNothingElsewhere)
{
    Paint(800, 500);
    HitZone find = ui.toolZones.zones[0];
    ui.screen = Screen::SettingsMenu;
    HandleClick((find.left + find.right) / 2, (find.top + find.bottom) / 2);
    EXPECT_FALSE(FindScreenShown());
    EXPECT_EQ(ui.findShown, 0);
}

TEST_F(FindClicksTest, ManyResultsScrollAndStayWithinTheRowTable)
{
    Sql("BEGIN");
    for (int i = 0; i < 300; i++)
        Book(1 + i % 4, 1 + i % 28, 1 + (i / 28) % 12, 2024, 2, "Garcia");
    Sql("COMMIT");
    Refresh();
    Paint(800, 500);
    ClickZone(ui.toolZones, kCmdFind);
    TypeFind("garcia");
    ASSERT_EQ(FindIndex.resultCount, 300);
    Paint(800, 500);
    EXPECT_GT(ui.findScrollMax, 0);
    EXPECT_LE(ui.rowZones.count, kRowZonesCapacity);
    int firstId = ui.rowZones.zones[0].payload;
    // Scrolled by 200 pixels (the window tests drag it): other rows in view.
    ui.findScroll = 200;
    Paint(800, 500);
    EXPECT_NE(ui.rowZones.zones[0].payload, firstId);
    EXPECT_EQ(ui.scrollOffset, 0);
    // Scrolled to the end: the last result is in view, and no further.
    ui.findScroll = 1 << 30;
    Paint(800, 500);
    EXPECT_EQ(ui.findScroll, ui.findScrollMax);
    int last = FindIndex.entries[FindIndex.results[299]].id;
    EXPECT_EQ(ui.rowZones.zones[ui.rowZones.count - 1].payload, last);
    // Every row zone lies inside the list.
    FindLayout lay = ComputeFindLayout(795, 495);
    for (int i = 0; i < ui.rowZones.count; i++) {
        EXPECT_GE(ui.rowZones.zones[i].top, lay.listTop);
        EXPECT_LE(ui.rowZones.zones[i].bottom, 495);
    }
}

TEST_F(FindClicksTest, FieldReopensTheEditBoxAndNothingFoundIsTold)
{
    Paint(800, 500);
    ClickZone(ui.toolZones, kCmdFind);
    TypeFind("zz");
    Paint(800, 500);
    EXPECT_EQ(FindIndex.resultCount, 0);
    EXPECT_EQ(ui.rowZones.count, 0);
    // Offscreen there is no window, so no edit box: the field is a zone.
    ASSERT_EQ(ui.fieldZones.count, 1);
    EXPECT_EQ(ui.fieldZones.zones[0].payload, kCmdFind);
    // Some grey text (the words that nothing was found) under the field.
    EXPECT_GT(CountPixels(15, 80, 700, 110, kGrey) + CountInk(15, 80, 700, 110), 0);
}

}  // namespace
