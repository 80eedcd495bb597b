// The month calendar: cell geometry, occupancy bars and their colours, today,
// the selected day and the hot spots, checked on the painted frame.
#include "tests/screens/screens_fixture.h"

#include "screens/calendar_view.h"

namespace {

enum : unsigned {
    kGreen = 0x00FF00,
    kOrange = 0x0080FF,
    kYellow = 0x00FFFF,
    kRed = 0x0000FF,
    kBlackBar = 0x000000,
    kBlue = 0xFF0000,
    kCyan = 0xFFFF00,
    kWhite = 0xFFFFFF,
    kNavy = 0x800000,
};

class CalendarTest : public ScreenTest {
protected:
    // January 2024 begins on a Monday, so day 1 sits in the first column of
    // the first week row.
    void SetUp() override
    {
        ScreenTest::SetUp();
        OpenBook();
        SetToday(10, 1, 2024);
        Select(20, 1, 2024);
        SetView(1, 2024);
    }

    // The cell recorded for day n of the first (second = 0) or second month.
    ZoneRect Cell(int n, int second = 0) { return ZoneAt(ui.dayCells, second ? 31 + n - 1 : n - 1); }
};

TEST_F(CalendarTest, WorkedExampleHoldsToThePixel)
{
    // 5, 3, 12 and 1 covers on the seed tables leave 26 of 50 seats: 52 % free.
    Book(1, 1, 1, 2024, 5);
    Book(1, 1, 1, 2024, 3);
    Book(1, 1, 1, 2024, 12);
    Book(1, 1, 1, 2024, 1);
    Book(2, 1, 1, 2024, 4);  // 46 of 50 free: 92 %, a green bar 2 pixels high
    Refresh();
    Paint(800, 500);

    ASSERT_EQ(ui.dayCells.count, 31 + 29);
    EXPECT_EQ(Cell(1), (ZoneRect{20, 83, 49, 106, 0}));
    EXPECT_EQ(ui.dayCells.zones[0].date.day, 1u);
    EXPECT_EQ(ui.dayCells.zones[0].date.month, 1u);
    EXPECT_EQ(ui.dayCells.zones[0].date.year, 2024u);
    // Second week row, Tuesday column: rowStep 29, column 94.
    EXPECT_EQ(Cell(9), (ZoneRect{94, 112, 123, 135, 0}));
    // February 2024 begins on a Thursday (column 244), first row at 283.
    EXPECT_EQ(Cell(1, 1), (ZoneRect{244, 283, 273, 306, 0}));
    EXPECT_EQ(ui.dayCells.zones[31].date.month, 2u);

    // The first bar: x 49..60, 11 pixels high from y 95.
    EXPECT_EQ(PlatformFramePixel(49, 95), kGreen);
    EXPECT_EQ(PlatformFramePixel(60, 105), kGreen);
    EXPECT_EQ(CountPixels(49, 95, 61, 106, kGreen), 12 * 11);
    EXPECT_NE(PlatformFramePixel(55, 94), kGreen);
    EXPECT_NE(PlatformFramePixel(61, 100), kGreen);
    EXPECT_NE(PlatformFramePixel(55, 106), kGreen);
    // The second bar, 18 pixels on: x 67..78, 2 pixels high.
    EXPECT_EQ(CountPixels(67, 104, 79, 106, kGreen), 12 * 2);
    EXPECT_NE(PlatformFramePixel(66, 105), kGreen);
    EXPECT_NE(PlatformFramePixel(79, 105), kGreen);
    EXPECT_NE(PlatformFramePixel(72, 103), kGreen);
}

TEST_F(CalendarTest, ThreeBookedServicesShareTheSlotSpace)
{
    Book(1, 2, 1, 2024, 2);
    Book(3, 2, 1, 2024, 2);
    Book(4, 2, 1, 2024, 2);
    Refresh();
    Paint(800, 500);

    // colW 74: slotW 12, barW 8, from the right edge 123 of Tuesday's cell.
    ZoneRect cell = Cell(2);
    ASSERT_EQ(cell.right, 123);
    for (int j = 0; j < 3; j++) {
        int x = 123 + j * 12;
        EXPECT_EQ(CountPixels(x, 104, x + 8, 106, kGreen), 16) << "bar " << j;
        EXPECT_NE(PlatformFramePixel(x + 8, 105), kGreen) << "gap after bar " << j;
    }
}

// One service, one party per day on 100 single-seat tables: a party of P
// leaves 100 - P per cent free.
struct BandCase {
    int freePercent;
    unsigned firstMonth;
    unsigned secondMonth;
    int height;  // (23 x (100 - free)) / 100
};

TEST_F(CalendarTest, BarColourFollowsTheFreeBandInEachMonth)
{
    const BandCase cases[] = {
        {50, kOrange, kYellow, 11}, {51, kGreen, kGreen, 11}, {21, kOrange, kYellow, 18},
        {20, kRed, kRed, 18},       {11, kRed, kRed, 20},     {10, kBlackBar, kBlackBar, 20},
    };
    UseSingleSeatTables(100);
    for (int i = 0; i < 6; i++) {
        Book(1, (unsigned)i + 1, 1, 2024, 100 - cases[i].freePercent);
        Book(1, (unsigned)i + 1, 2, 2024, 100 - cases[i].freePercent);
    }
    Refresh();
    Paint(800, 500);

    for (int i = 0; i < 6; i++) {
        for (int second = 0; second < 2; second++) {
            ZoneRect cell = Cell(i + 1, second);
            unsigned want = second ? cases[i].secondMonth : cases[i].firstMonth;
            int h = cases[i].height;
            EXPECT_EQ(CountPixels(cell.right, cell.bottom - h, cell.right + 24, cell.bottom, want), 24 * h)
                << cases[i].freePercent << " % in month " << second + 1;
            EXPECT_NE(PlatformFramePixel(cell.right + 2, cell.bottom - h - 1), want)
                << cases[i].freePercent << " % in month " << second + 1;
        }
    }
}

TEST_F(CalendarTest, OverbookedDayShowsAFullBlackBar)
{
    Book(1, 3, 1, 2024, 60);  // more covers than the 50 seats
    Refresh();
    Paint(800, 500);
    ZoneRect cell = Cell(3);
    EXPECT_EQ(CountPixels(cell.right, cell.top, cell.right + 24, cell.bottom, kBlackBar), 24 * 23);
}

TEST_F(CalendarTest, PartyWithoutCoversShowsALineAndAnEmptyDayNoBar)
{
    Book(1, 4, 1, 2024, 0);   // counted by the grid but free 100 %: a 2-pixel line
    Refresh();
    Paint(800, 500);
    ZoneRect cell = Cell(4);
    EXPECT_EQ(CountPixels(cell.right, cell.bottom - 2, cell.right + 24, cell.bottom, kGreen), 48);
    ZoneRect empty = Cell(5);
    EXPECT_EQ(CountPixels(empty.right, empty.top, empty.right + 37, empty.bottom, kGreen), 0);
}

TEST_F(CalendarTest, TodayIsBlueInTheFirstMonthOnly)
{
    Paint(800, 500);
    ZoneRect today = Cell(10);
    EXPECT_GT(CountPixels(today.left, today.top, today.right, today.top + 22, kBlue), 10);
    EXPECT_EQ(CountPixels(today.left, today.top, today.right, today.top + 22, 0x000000), 0);

    // Shown in the second month, today's number is black like the others.
    SetView(12, 2023);
    Paint(800, 500);
    ZoneRect second = Cell(10, 1);
    EXPECT_EQ(ui.dayCells.zones[31 + 9].date.month, 1u);
    EXPECT_EQ(CountPixels(second.left, second.top, second.right, second.top + 22, kBlue), 0);
    EXPECT_GT(CountPixels(second.left, second.top, second.right, second.top + 22, 0x000000), 10);
    EXPECT_EQ(CountPixels(0, 0, 800, 500, kBlue), 0);
}

TEST_F(CalendarTest, SelectedDayIsOutlinedInWhicheverMonthItLies)
{
    Paint(800, 500);
    ZoneRect sel = Cell(20);
    EXPECT_EQ(PlatformFramePixel(sel.left + 1, (sel.top + sel.bottom) / 2), kCyan);
    EXPECT_EQ(PlatformFramePixel((sel.left + sel.right) / 2, sel.top + 1), kCyan);
    EXPECT_EQ(PlatformFramePixel(sel.right - 2, (sel.top + sel.bottom) / 2), kCyan);
    int outline = CountPixels(0, 0, 800, 500, kCyan);
    EXPECT_GT(outline, 100);

    Select(20, 2, 2024);
    Paint(800, 500);
    ZoneRect second = Cell(20, 1);
    EXPECT_EQ(PlatformFramePixel(second.left + 1, (second.top + second.bottom) / 2), kCyan);
    EXPECT_EQ(PlatformFramePixel(sel.left + 1, (sel.top + sel.bottom) / 2), 0xFFFFFFu);
    EXPECT_EQ(CountPixels(0, 0, 800, 500, kCyan), outline);

    Select(20, 3, 2024);  // in neither month
    Paint(800, 500);
    EXPECT_EQ(CountPixels(0, 0, 800, 500, kCyan), 0);
}

TEST_F(CalendarTest, HotSpotsFollowTheDays)
{
    Paint(800, 500);
    ASSERT_EQ(ui.navZones.count, 3);
    EXPECT_EQ(ZoneAt(ui.navZones, 0), (ZoneRect{478, 10, 522, 54, 132}));
    EXPECT_EQ(ZoneAt(ui.navZones, 1), (ZoneRect{478, 445, 522, 489, 131}));
    EXPECT_EQ(ZoneAt(ui.navZones, 2), (ZoneRect{10, 463, 51, 490, 141}));
    // The arrows are grey discs on white: their centre is drawn, their corner not.
    EXPECT_NE(PlatformFramePixel(500, 32), kWhite);
    EXPECT_EQ(PlatformFramePixel(479, 11), kWhite);
}

TEST_F(CalendarTest, SixWeekMonthTakesASixthRow)
{
    // September 2024 begins on a Sunday and has 30 days.
    SetView(9, 2024);
    Paint(800, 500);
    ZoneRect first = Cell(1);
    EXPECT_EQ(first, (ZoneRect{468, 83, 497, 106, 0}));
    ZoneRect last = Cell(30);
    EXPECT_EQ(last, (ZoneRect{20, 83 + 5 * 29, 49, 106 + 5 * 29, 0}));
}

TEST_F(CalendarTest, DecemberIsFollowedByJanuaryOfTheNextYear)
{
    SetView(12, 2024);
    Paint(800, 500);
    ASSERT_EQ(ui.dayCells.count, 62);
    const HitZone& z = ui.dayCells.zones[31];
    EXPECT_EQ(z.date.day, 1u);
    EXPECT_EQ(z.date.month, 1u);
    EXPECT_EQ(z.date.year, 2025u);
}

TEST_F(CalendarTest, OneMonthFillsThePortraitCalendar)
{
    // 500 x 800: the calendar gets right 495, bottom 261; H = 2 x 230.
    Paint(500, 800);
    ASSERT_EQ(ui.dayCells.count, 31);
    EXPECT_EQ(Cell(1), (ZoneRect{20, 86, 48, 110, 0}));
    EXPECT_EQ(Cell(8), (ZoneRect{20, 86 + 30, 48, 110 + 30, 0}));
    ASSERT_EQ(ui.navZones.count, 3);
    EXPECT_EQ(ZoneAt(ui.navZones, 1), (ZoneRect{445, 211, 489, 255, 131}));
}

TEST_F(CalendarTest, WeekdayNamesAreNavy)
{
    Paint(800, 500);
    EXPECT_GT(CountPixels(20, 54, 69, 76, kNavy), 0);
}

TEST_F(CalendarTest, UnknownLanguageLeavesNamesOutButKeepsDays)
{
    ui.language = 2;
    Book(1, 1, 1, 2024, 5);
    Refresh();
    Paint(800, 500);
    EXPECT_EQ(ui.dayCells.count, 60);
    // No weekday name: nothing navy in the calendar.
    EXPECT_EQ(CountPixels(0, 0, 528, 500, kNavy), 0);
    EXPECT_GT(CountPixels(49, 83, 61, 106, kGreen), 0);
}

TEST_F(CalendarTest, DayCellsAreEmptiedAtEachPaint)
{
    Paint(800, 500);
    Paint(800, 500);
    EXPECT_EQ(ui.dayCells.count, 60);
}

}  // namespace
