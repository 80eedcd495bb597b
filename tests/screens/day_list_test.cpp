// The day list: heading texts in both languages, rows and their zones, the
// tables texts at the right, the scroll range and thumb, rows left out, the
// Copy zone.
#include "tests/screens/screens_fixture.h"

#include "platform/platform.h"
#include "screens/day_list.h"

#include <string>

namespace {

enum : unsigned {
    kTrack = 0xF0F0F0,
    kThumb = 0xC8C8C8,
    kWhite = 0xFFFFFF,
};

// ---------------------------------------------------------------------------
// Heading texts
// ---------------------------------------------------------------------------

struct HeadingCase {
    int language;
    int hasReservations;
    int seatingResult;
    int totalSeats;
    int freeSeats;
    const char* name;
    const char* want;
    int unseatedCovers;
};

TEST(ServiceHeadingTest, ReadsAsTheLanguageAndTheSeatingSay)
{
    const HeadingCase cases[] = {
        {0, 0, 0, 50, 50, "12pm", "12pm", 0},
        {0, 1, 0, 50, 20, "12H", "12H- Free 40%", 0},
        {0, 1, 0, 50, 26, "7pm", "7pm- Free 52%", 0},
        {0, 1, 0, 30, 7, "7pm", "7pm- Free 23%", 0},
        {0, 1, 0, 30, 17, "7pm", "7pm- Free 56%", 0},  // 56.7: the remainder is dropped
        {0, 1, 1, 50, 0, "7pm", "7pm- Full", 0},
        {0, 1, 0, 50, 0, "7pm", "7pm- Full", 0},
        {0, 1, 0, 200, 1, "7pm", "7pm- Full", 0},   // below 1 %
        {0, 1, 0, 0, 0, "7pm", "7pm- Full", 0},     // no seat at all: no division
        {1, 0, 0, 50, 50, "19H", "19H", 0},
        {1, 1, 0, 30, 7, "19H", "19H- 23% libre", 0},
        {1, 1, 0, 30, 17, "19H", "19H- 56% libre", 0},
        {1, 1, 1, 50, 0, "19H", "19H- Complet", 0},
        {1, 1, 0, 0, 0, "19H", "19H- Complet", 0},
        // Parties that found no table: not the Full of an exactly full service.
        {0, 1, 1, 50, 0, "7pm", "7pm- No table for 8 covers", 8},
        {1, 1, 1, 50, 0, "19H", "19H- 8 couv. sans table", 8},
    };
    for (const HeadingCase& c : cases) {
        ui.language = c.language;
        PlatformSetTextTable(c.language);
        char buf[256];
        FormatServiceHeading(buf, sizeof buf, c.name, c.hasReservations, c.seatingResult,
                             c.totalSeats, c.freeSeats, c.unseatedCovers);
        EXPECT_STREQ(buf, c.want) << c.name << " " << c.freeSeats << "/" << c.totalSeats;
    }
    ui.language = 0;
}

// ---------------------------------------------------------------------------
// The painted list
// ---------------------------------------------------------------------------

// On an 800 x 500 canvas the list gets (538, 5, 795, 495): h19 465, U 46,
// RH 23, HS 30, yS 61, dragTop 38.
class DayListTest : public MidJanuaryTest {
protected:

    // Books n parties of `people` on service 1 of the selected day; the ids
    // continue after the two seed reservations.
    void BookMany(int n, int people)
    {
        for (int i = 0; i < n; i++)
            Book(1, 15, 1, 2024, people, ("guest" + std::to_string(i)).c_str());
    }
};

TEST_F(DayListTest, DayWithoutReservationsShowsBareHeadings)
{
    Paint(800, 500);
    ASSERT_EQ(ui.rowZones.count, 4);
    for (int s = 0; s < 4; s++)
        EXPECT_EQ(ZoneAt(ui.rowZones, s), (ZoneRect{538, 61 + 30 * s, 795, 91 + 30 * s, -(s + 1)}));
    EXPECT_EQ(ui.scrollMax, 0);
    // Grey heading text, and no scroll bar.
    EXPECT_GT(CountInk(548, 61, 785, 91), 0);
    EXPECT_EQ(CountPixels(780, 66, 790, 490, kTrack), 0);
}

TEST_F(DayListTest, CaptionCopyButtonAndDragRegion)
{
    Paint(800, 500);
    ASSERT_EQ(ui.buttonZones.count, 1);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{745, 5, 795, 55, 145}));
    EXPECT_EQ(ui.dragRegion.left, 538);
    EXPECT_EQ(ui.dragRegion.top, 38);
    EXPECT_EQ(ui.dragRegion.right, 795);
    EXPECT_EQ(ui.dragRegion.bottom, 495);
    // The Copy bitmap is drawn 10 pixels left of its zone.
    EXPECT_GT(CountInk(735, 5, 745, 47), 0);
    // The navy caption "15 January 2024".
    EXPECT_GT(CountPixels(548, 15, 745, 61, 0x800000), 0);
    // The black line under the caption.
    EXPECT_EQ(PlatformFramePixel(650, 61), 0x000000u);
}

TEST_F(DayListTest, RowsFollowTheirServiceHeading)
{
    Book(1, 15, 1, 2024, 5, "ana");
    Book(1, 15, 1, 2024, 3, "bo");
    Book(1, 15, 1, 2024, 12, "cy");
    Book(1, 15, 1, 2024, 1, "di");
    Book(3, 15, 1, 2024, 2, "ed");
    Book(1, 16, 1, 2024, 2, "other day");
    Refresh();
    Paint(800, 500);

    const ZoneRect want[] = {
        {538, 61, 795, 91, -1},   {538, 91, 795, 114, 3},   {538, 114, 795, 137, 4},
        {538, 137, 795, 160, 5},  {538, 160, 795, 183, 6},  {538, 183, 795, 213, -2},
        {538, 213, 795, 243, -3}, {538, 243, 795, 266, 7},  {538, 266, 795, 296, -4},
    };
    ASSERT_EQ(ui.rowZones.count, 9);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(ZoneAt(ui.rowZones, i), want[i]) << "row " << i;
    EXPECT_EQ(ui.scrollMax, 0);
    // Each party's row holds its covers and name at the left.
    EXPECT_GT(CountInk(548, 91, 600, 114), 0);
}

TEST_F(DayListTest, APartyWithARemarkIsMarkedInTheRowsMargin)
{
    Book(1, 15, 1, 2024, 2, "ana");
    Book(1, 15, 1, 2024, 3, "bo");
    Sql("UPDATE RESERVATIONS SET comment='nut allergy' WHERE id=4");
    Refresh();
    Paint(800, 500);
    // ana's row is 91..114 and bo's 114..137 (RH 23): the mark is the
    // orange bar at x 542..546, from a quarter to three quarters of the row.
    EXPECT_EQ(CountPixels(538, 91, 548, 114, kRemarkOrange), 0);
    EXPECT_GT(CountPixels(538, 114, 548, 137, kRemarkOrange), 20);
    EXPECT_EQ(PlatformFramePixel(544, 125), kRemarkOrange);
    EXPECT_EQ(PlatformFramePixel(544, 116), kWhite);
    // The name's pixels are the same as without a remark.
    EXPECT_EQ(CountPixels(548, 114, 795, 137, kRemarkOrange), 0);
}

TEST_F(DayListTest, TablesTextsEndTenPixelsFromTheRightWithoutScrollBar)
{
    Book(1, 15, 1, 2024, 5, "ana");    // 4,2
    Book(1, 15, 1, 2024, 12, "cy");    // 8,4
    Refresh();
    Paint(800, 500);
    ASSERT_EQ(ui.scrollMax, 0);
    for (int row = 0; row < 2; row++) {
        int top = 91 + 23 * row;
        int last = RightmostInk(700, top, 792, top + 23);
        EXPECT_LE(last, 784) << "row " << row;
        EXPECT_GE(last, 780) << "row " << row;
    }
}

TEST_F(DayListTest, LongListScrollsWithTablesTextsMovedLeft)
{
    BookMany(30, 1);
    Refresh();
    ui.scrollOffset = 100;
    Paint(800, 500);

    // content 4 x 30 + 30 x 23 = 810; scrollMax 810 - 465 + 46.
    EXPECT_EQ(ui.scrollMax, 391);
    // Track (780, 66, 790, 490); thumb 424 x 100 / 810 = 52 down, 419 x 424 / 810 = 219 long.
    EXPECT_EQ(PlatformFramePixel(785, 66), kTrack);
    EXPECT_EQ(PlatformFramePixel(785, 117), kTrack);
    EXPECT_EQ(PlatformFramePixel(785, 118), kThumb);
    EXPECT_EQ(PlatformFramePixel(780, 200), kThumb);
    EXPECT_EQ(PlatformFramePixel(789, 336), kThumb);
    EXPECT_EQ(PlatformFramePixel(785, 337), kTrack);
    EXPECT_EQ(PlatformFramePixel(785, 489), kTrack);
    EXPECT_EQ(PlatformFramePixel(785, 490), kWhite);
    EXPECT_EQ(PlatformFramePixel(779, 300), kWhite);
    EXPECT_EQ(PlatformFramePixel(790, 300), kWhite);

    // The visible rows' tables texts ("2", then "4") end at right - 20.
    int top = 137 - 100 + 23 * 2;  // a row well below the caption
    int last = RightmostInk(700, top, 780, top + 23);
    EXPECT_LE(last, 774);
    EXPECT_GE(last, 770);
}

TEST_F(DayListTest, RowsOutsideTheListGetNoZone)
{
    BookMany(30, 1);
    Refresh();
    ui.scrollOffset = 100;
    Paint(800, 500);

    // Heading at -39 and the first two rows (-9, 14) end above dragTop 38; the
    // third (37..60) lies partly under the caption and still counts; the last
    // counted row starts at 474, the next at 497 is below the list.
    ASSERT_EQ(ui.rowZones.count, 20);
    EXPECT_EQ(ZoneAt(ui.rowZones, 0), (ZoneRect{538, 37, 795, 60, 5}));
    EXPECT_EQ(ZoneAt(ui.rowZones, 19), (ZoneRect{538, 474, 795, 497, 24}));
    // Clipped at the caption's line: nothing of the rows above yS shows.
    EXPECT_EQ(CountPixels(548, 37, 600, 60, 0x000000), 0);
}

TEST_F(DayListTest, LargestOffsetShowsTheLastRows)
{
    BookMany(30, 1);
    Refresh();
    ui.scrollOffset = 391;
    Paint(800, 500);
    ASSERT_GT(ui.rowZones.count, 3);
    // The list ends at top + 10 + h19 = 480.
    EXPECT_EQ(ZoneAt(ui.rowZones, ui.rowZones.count - 1), (ZoneRect{538, 450, 795, 480, -4}));
    EXPECT_EQ(ZoneAt(ui.rowZones, ui.rowZones.count - 4), (ZoneRect{538, 367, 795, 390, 32}));
    // The thumb reaches the track's end less the rounding: 66 + 204 + 219.
    EXPECT_EQ(PlatformFramePixel(785, 488), kThumb);
}

TEST_F(DayListTest, RowsGoneMeanwhileNeverLeaveTheListScrolledPastItsEnd)
{
    BookMany(30, 1);
    Refresh();
    ui.scrollOffset = 391;
    Paint(800, 500);
    ASSERT_EQ(ui.scrollMax, 391);
    // Twenty of them deleted (here or at another desk): the list shrinks.
    Sql("UPDATE RESERVATIONS SET deleted=1 WHERE id>=3 AND id<23");
    Refresh();
    Paint(800, 500);
    EXPECT_EQ(ui.scrollMax, 0);
    EXPECT_EQ(ui.scrollOffset, 0);
    // The first heading is at the top again, not scrolled out of sight.
    ASSERT_GT(ui.rowZones.count, 0);
    EXPECT_EQ(ZoneAt(ui.rowZones, 0), (ZoneRect{538, 61, 795, 91, -1}));
}

TEST_F(DayListTest, PartiesWithoutCoversAreLeftOutButMeasured)
{
    BookMany(20, 1);
    for (int i = 0; i < 5; i++)
        Book(1, 15, 1, 2024, 0, "nobody");
    Refresh();
    Paint(800, 500);
    // 25 rows measured: 4 x 30 + 25 x 23 - 465 + 46.
    EXPECT_EQ(ui.scrollMax, 276);
    int listed = 0;
    for (int i = 0; i < ui.rowZones.count; i++) {
        int id = ui.rowZones.zones[i].payload;
        EXPECT_FALSE(id >= 23 && id <= 27) << "party without covers " << id << " listed";
        if (id > 0)
            listed++;
    }
    EXPECT_GT(listed, 0);
}

TEST_F(DayListTest, LeftOutRowKeepsItsTablesSlot)
{
    Book(1, 15, 1, 2024, 2, "ana");     // slot 0: 2
    Book(1, 15, 1, 2024, 0, "nobody");  // slot 1: empty, not listed
    Book(1, 15, 1, 2024, 8, "cy");      // slot 2: 8, drawn on the second row
    Refresh();
    Paint(800, 500);
    ASSERT_EQ(ui.rowZones.count, 6);
    EXPECT_EQ(ZoneAt(ui.rowZones, 1), (ZoneRect{538, 91, 795, 114, 3}));
    EXPECT_EQ(ZoneAt(ui.rowZones, 2), (ZoneRect{538, 114, 795, 137, 5}));
    EXPECT_GT(CountInk(740, 114, 792, 137), 0);
}

TEST_F(DayListTest, HeadingShowsTheFreePercentage)
{
    Book(1, 15, 1, 2024, 5);
    Book(1, 15, 1, 2024, 3);
    Book(1, 15, 1, 2024, 12);
    Book(1, 15, 1, 2024, 1);
    Refresh();
    // The seating of these 21 covers leaves 26 of the 50 seats free: 52 %, where the
    // taken seats would read 48 %.
    EXPECT_TRUE(PaintShows(800, 500, "12pm- Free 52%"));
    EXPECT_TRUE(PaintShows(800, 500, "1pm"));
    Paint(800, 500);
    // "12pm- Free 52%" is far wider than the bare "1pm" of the next service.
    int withPercent = RightmostInk(548, 61, 792, 91);
    int bare = RightmostInk(548, 183, 792, 213);
    EXPECT_GT(withPercent, bare + 60);
}

TEST_F(DayListTest, FrenchHeadingsShowTheFreePercentage)
{
    // A French store: services 12H, 13H, 19H, 21H.
    ResetGlobalState();
    std::string cmd = "rm -f '" + path + "'";
    ASSERT_EQ(system(cmd.c_str()), 0);
    OpenBook(1);
    Select(15, 1, 2024);
    SetView(1, 2024);
    Book(1, 15, 1, 2024, 5);
    Book(1, 15, 1, 2024, 3);
    Book(1, 15, 1, 2024, 12);
    Book(1, 15, 1, 2024, 1);
    Refresh();
    char name[256] = "";
    GetServiceName(name, 1);
    char heading[256];
    FormatServiceHeading(heading, sizeof heading, name, 1, 0, 50, 26, 0);
    EXPECT_STREQ(heading, "12H- 52% libre");
    EXPECT_TRUE(PaintShows(800, 500, "12H- 52% libre"));
    EXPECT_TRUE(PaintShows(800, 500, "13H"));
    Paint(800, 500);
    ASSERT_EQ(ui.rowZones.count, 8);
    int withPercent = RightmostInk(548, 61, 792, 91);
    int bare = RightmostInk(548, 183, 792, 213);
    EXPECT_GT(withPercent, bare + 60);
}

TEST_F(DayListTest, WidePortraitPanelDoublesTheCaption)
{
    Book(1, 15, 1, 2024, 2);
    Refresh();
    // 600 x 800: the list gets (5, 271, 595, 795), h19 497 below w 590: U 99,
    // RH 49, HS 66, yS 380, dragTop 330.
    Paint(600, 800);
    ASSERT_EQ(ui.rowZones.count, 5);
    EXPECT_EQ(ZoneAt(ui.rowZones, 0), (ZoneRect{5, 380, 595, 446, -1}));
    EXPECT_EQ(ZoneAt(ui.rowZones, 1), (ZoneRect{5, 446, 595, 495, 3}));
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{545, 271, 595, 321, 145}));
    EXPECT_EQ(ui.dragRegion.top, 330);
}

TEST_F(DayListTest, NarrowPortraitPanelKeepsTheShortCaption)
{
    // 500 x 800: (5, 271, 495, 795), h19 497 above w 490: U 49, yS 330.
    Paint(500, 800);
    EXPECT_EQ(ZoneAt(ui.rowZones, 0), (ZoneRect{5, 330, 495, 362, -1}));
}

TEST_F(DayListTest, NeverRecordsMoreRowsThanTheTableHolds)
{
    BookMany(50, 1);
    Refresh();
    // 30 x 25: a list box of (25, 5, 25, 20) whose rows are 0 pixels high, all visible.
    Paint(30, 25);
    EXPECT_EQ(ui.rowZones.count, 40);
}

TEST_F(DayListTest, InvertedBoxOfATinyWindowScrollsWithoutAThumbDivision)
{
    // 3 x 4: the list box (5, 6, -2, -1) is upside down; h19 -6 and U 0 make an
    // empty content (0 pixels) with a scroll range of 6.
    Paint(3, 4);
    EXPECT_EQ(ui.scrollMax, 6);
    ui.scrollOffset = 6;
    Paint(3, 4);
    EXPECT_EQ(ui.scrollMax, 6);
}

}  // namespace
