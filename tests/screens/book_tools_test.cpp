// Find and Print on the book screen: they cover only canvas that the calendar
// and the day list leave white, every other pixel of the screen stays as it
// was, their zones are a finger's size, and they are there in both
// orientations at the usual window sizes.
#include "tests/screens/screens_fixture.h"

#include "screens/book_tools.h"
#include "screens/calendar_view.h"
#include "screens/day_list.h"
#include "screens/widgets.h"

#include <vector>

namespace {

class BookToolsTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        OpenBook();
        SetToday(14, 3, 2024);
        // Full services on the last days of every month of 2024 and 2025, so
        // that a sixth week row carries its tallest bars.
        UseSingleSeatTables(4);
        Sql("BEGIN");
        for (unsigned year = 2024; year <= 2025; year++)
            for (unsigned month = 1; month <= 12; month++)
                for (unsigned day = 28; day <= (unsigned)DaysInMonth(month, year); day++)
                    for (int s = 1; s <= 4; s++)
                        Book(s, day, month, year, 5, "Fullhouse");
        Sql("COMMIT");
        Refresh();
    }

    // The screen as the calendar and the day list alone paint it.
    std::vector<unsigned> PaintWithoutTools(unsigned W, unsigned H)
    {
        ui.canvasWidth = W;
        ui.canvasHeight = H;
        ui.screenDc = nullptr;
        PlatformCreateBackBuffer();
        FillBox(0, 0, (int)W, (int)H, kWhite);
        if (W >= H) {
            DrawCalendar((int)((2u * W) / 3u - 5u), (int)(H - 5u), 2);
            DrawDayList((int)((2u * W) / 3u + 5u), 5, (int)(W - 5u), (int)(H - 5u));
        } else {
            DrawCalendar((int)(W - 5u), (int)(H / 3u - 5u), 1);
            DrawDayList(5, (int)(H / 3u + 5u), (int)(W - 5u), (int)(H - 5u));
        }
        PresentBackBuffer();
        return Frame(W, H);
    }

    static std::vector<unsigned> Frame(unsigned W, unsigned H)
    {
        std::vector<unsigned> pixels((size_t)W * H);
        for (unsigned y = 0; y < H; y++)
            for (unsigned x = 0; x < W; x++)
                pixels[(size_t)y * W + x] = PlatformFramePixel((int)x, (int)y);
        return pixels;
    }

    static bool InsideTool(int x, int y)
    {
        for (int i = 0; i < ui.toolZones.count; i++)
            if (IsInsideZone(&ui.toolZones.zones[i], x, y))
                return true;
        return false;
    }
};

struct SizeCase {
    unsigned width, height;
    bool find;   // offered at this size
    int print;   // 1 offered, 0 where the caption leaves room for it only on some days
};

const SizeCase kSizes[] = {
    {800, 500, true, true},   {1024, 600, true, true},  {1280, 800, true, true},
    {1920, 1080, true, true}, {640, 480, true, true},   {600, 600, true, true},
    {500, 800, true, true},   {480, 640, true, true},   {768, 1024, true, true},
    {400, 700, true, 0},      {1080, 1920, true, true},
};

TEST_F(BookToolsTest, ToolsCoverOnlyWhiteCanvasAndLeaveEveryOtherPixel)
{
    for (int language = 0; language < 2; language++) {
        PlatformSetTextTable(language);
        ui.language = language;
        for (const SizeCase& size : kSizes) {
            // Months whose second month has a sixth week row (June, September
            // 2024, March 2025), a long caption (September), a leap day.
            for (unsigned month : {2u, 5u, 8u, 9u, 11u, 2u + 12u}) {
                unsigned year = month > 12 ? 2025 : 2024;
                month = month > 12 ? month - 12 : month;
                SetView(month, year);
                // The last day of the month (a long caption and a full day),
                // or a day of the second month's last rows, outlined there.
                if (month % 2)
                    Select((unsigned)DaysInMonth(month, year), month, year);
                else
                    Select(28, month == 12 ? 1 : month + 1, month == 12 ? year + 1 : year);
                // The first paint at a size warms the glyph cache, whose
                // first glyphs may differ by a shade of grey.
                Paint(size.width, size.height);
                Paint(size.width, size.height);
                std::vector<unsigned> with = Frame(size.width, size.height);
                HitTable tools = ui.toolZones;
                std::vector<unsigned> without = PaintWithoutTools(size.width, size.height);
                ui.toolZones = tools;
                int differing = 0, inkUnder = 0;
                for (unsigned y = 0; y < size.height; y++) {
                    for (unsigned x = 0; x < size.width; x++) {
                        size_t i = (size_t)y * size.width + x;
                        if (InsideTool((int)x, (int)y)) {
                            if (without[i] != 0xFFFFFFu)
                                inkUnder++;
                        } else if (with[i] != without[i]) {
                            differing++;
                        }
                    }
                }
                std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                    " month " + std::to_string(month) + " language " + std::to_string(language);
                EXPECT_EQ(inkUnder, 0) << where;
                EXPECT_EQ(differing, 0) << where;
                bool find = false, print = false;
                for (int i = 0; i < tools.count; i++) {
                    const HitZone& z = tools.zones[i];
                    EXPECT_GE(z.right - z.left + 1, 44) << where;
                    EXPECT_GE(z.bottom - z.top + 1, 44) << where;
                    find = find || z.payload == kCmdFind;
                    print = print || z.payload == kCmdPrint;
                }
                EXPECT_EQ(find, size.find) << where;
                if (size.print) {
                    EXPECT_TRUE(print) << where;
                }
            }
        }
    }
}

TEST_F(BookToolsTest, OfferedWithTheDayListOnly)
{
    Select(14, 3, 2024);
    SetView(3, 2024);
    Paint(800, 500);
    EXPECT_EQ(ui.toolZones.count, 2);
    EXPECT_EQ(ui.buttonZones.count, 1);  // Copy alone, as before
    EXPECT_EQ(ui.navZones.count, 3);
    ui.screen = Screen::SettingsMenu;
    Paint(800, 500);
    EXPECT_EQ(ui.toolZones.count, 2);  // left from the book screen; clicks ignore them there
    ui.screen = Screen::Book;
    ui.panel = Panel::EditReservation;
    Paint(800, 500);
    EXPECT_EQ(ui.toolZones.count, 0);
    ui.panel = Panel::NewReservation;
    Paint(500, 800);
    EXPECT_EQ(ui.toolZones.count, 0);
}

TEST_F(BookToolsTest, PlacesAt800By500AndItsPortrait)
{
    Select(14, 3, 2024);
    SetView(3, 2024);
    Paint(800, 500);
    ASSERT_EQ(ui.toolZones.count, 2);
    // Find left of the next-month arrow (478, 445), level with it.
    EXPECT_EQ(ZoneAt(ui.toolZones, 0), (ZoneRect{332, 445, 470, 489, kCmdFind}));
    // Print beside Copy, whose bitmap starts at 735.
    EXPECT_EQ(ZoneAt(ui.toolZones, 1), (ZoneRect{674, 8, 731, 55, kCmdPrint}));
    Paint(500, 800);
    ASSERT_EQ(ui.toolZones.count, 2);
    EXPECT_EQ(ZoneAt(ui.toolZones, 0), (ZoneRect{374, 274, 431, 321, kCmdFind}));
    EXPECT_EQ(ZoneAt(ui.toolZones, 1), (ZoneRect{313, 274, 370, 321, kCmdPrint}));
}

}  // namespace
