// Find through the real window: the Find button opens the screen with the
// edit box over its field, the results follow each key typed (accents typed
// as a keyboard gives them), a drag scrolls the results, and a tap on one
// shows its day with the reservation in the edit panel.
#include "tests/platform/window_fixture.h"

#include "screens/book_tools.h"
#include "store/find.h"

#include <string>

namespace {

class FindWindowTest : public WindowTest {
protected:
    // Thirty Lefèvres on the days after 14 March 2024 and one Martin.
    void OpenGuests()
    {
        std::string sql = "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                          "modification,deleted) VALUES ";
        for (int i = 0; i < 30; i++) {
            char row[256];
            snprintf(row, sizeof row, "('Lef\xE8vre %d',2,'06 12 34 %02d','',1,'2024-04-%02d 00:00:00',"
                     "DATETIME('NOW'),DATETIME('NOW'),0),", i, i, 1 + i % 28);
            sql += row;
        }
        sql += "('Martin',3,'07 00','',2,'2024-05-02 00:00:00',DATETIME('NOW'),DATETIME('NOW'),0)";
        OpenWindow(sql);
    }
};

TEST_F(FindWindowTest, ResultsFollowTheTypingAndATapOpensTheReservation)
{
    OpenGuests();
    ClickZone(ui.toolZones, kCmdFind);
    ASSERT_NE(EditBox(), nullptr);
    EXPECT_EQ(FindIndex.resultCount, 0);
    Type("LEF\xC3\xA8");  // "LEFè" in UTF-8, as a keyboard sends it
    Paint();
    EXPECT_STREQ(ui.findText, "LEF\xE8");
    EXPECT_EQ(FindIndex.resultCount, 30);
    Type("vre 1");
    Paint();
    // "Lefèvre 1" and "Lefèvre 10" to "Lefèvre 19".
    EXPECT_EQ(FindIndex.resultCount, 11);
    Key(EditBox(), Qt::Key_Backspace);
    Key(EditBox(), Qt::Key_Backspace);
    Paint();
    EXPECT_EQ(FindIndex.resultCount, 30);
    // The phone's digits, typed with spaces.
    EditBox()->clear();
    Type("06 12 34 2");
    Paint();
    EXPECT_EQ(FindIndex.resultCount, 10);

    // A drag up by 120 pixels scrolls the results by as much.
    EditBox()->clear();
    Type("lefevre");
    Paint();
    ASSERT_GT(ui.findScrollMax, 120);
    int firstRow = ui.rowZones.zones[0].payload;
    Press(400, 400);
    Move(400, 340);
    Move(400, 280);
    Release(400, 280);
    EXPECT_EQ(ui.findScroll, 120);
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_NE(ui.rowZones.zones[0].payload, firstRow);
    EXPECT_EQ(FindIndex.resultCount, 30);

    // A tap on a row in view.
    HitZone row = ui.rowZones.zones[1];
    int id = row.payload;
    Click((row.left + row.right) / 2, (row.top + row.bottom) / 2);
    EXPECT_EQ(ui.findShown, 0);
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_EQ(ui.currentReservationId, id);
    EXPECT_EQ(ui.selMonth, 4u);
    EXPECT_EQ(ui.viewMonth, 4u);
    EXPECT_EQ(std::string(ui.nameText).substr(0, 7), "Lef\xE8vre");
}

TEST_F(FindWindowTest, PortraitFindAndBack)
{
    OpenGuests();
    Window()->resize(500, 800);
    Paint();
    ClickZone(ui.toolZones, kCmdFind);
    ASSERT_NE(EditBox(), nullptr);
    Type("martin");
    Paint();
    ASSERT_EQ(FindIndex.resultCount, 1);
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_EQ(ui.findShown, 0);
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(ui.selDay, 14u);
    EXPECT_EQ(ui.selMonth, 3u);
}

}  // namespace
