// The paint composer: the white canvas, the boxes that each screen and panel
// gets in landscape (square included) and portrait windows, and which hit
// tables a paint empties, fills or leaves alone.
#include "tests/screens/screens_fixture.h"

namespace {

class PaintTest : public MidJanuaryTest {};

TEST_F(PaintTest, DrawNotificationRecordsTheCanvasAndPaints)
{
    OnDrawCanvas(nullptr, 640, 480);
    EXPECT_EQ(ui.canvasWidth, 640u);
    EXPECT_EQ(ui.canvasHeight, 480u);
    EXPECT_EQ(ui.screenDc, nullptr);
    EXPECT_EQ(ui.navZones.count, 3);
    // The back buffer is painted white before the painters draw.
    EXPECT_EQ(PlatformFramePixel(0, 0), 0xFFFFFFu);
    EXPECT_EQ(PlatformFramePixel(639, 479), 0xFFFFFFu);
    EXPECT_EQ(PlatformFramePixel(425, 240), 0xFFFFFFu);  // between calendar and panel
}

// The first day cell and the first row zone tell where the calendar and the
// day list were laid out.
struct BookLayoutCase {
    unsigned width, height;
    int cells;        // one month (January) or two (with February 2024)
    ZoneRect firstCell;
    ZoneRect nextMonth;
    ZoneRect firstRow;
};

TEST_F(PaintTest, BookScreenSplitsByOrientation)
{
    const BookLayoutCase cases[] = {
        // Landscape: calendar (5, 5, 528, 495), list (538, 5, 795, 495).
        {800, 500, 60, {20, 83, 49, 106, 0}, {478, 445, 522, 489, 131}, {538, 61, 795, 91, -1}},
        // Square: calendar (5, 5, 395, 595), list (405, 5, 595, 595): U 56, HS 37.
        {600, 600, 60, {20, 98, 42, 125, 0}, {345, 545, 389, 589, 131}, {405, 71, 595, 108, -1}},
        // Portrait: calendar (5, 5, 495, 261), one month; list (5, 271, 495, 795).
        {500, 800, 31, {20, 86, 48, 110, 0}, {445, 211, 489, 255, 131}, {5, 330, 495, 362, -1}},
    };
    for (const BookLayoutCase& c : cases) {
        Paint(c.width, c.height);
        EXPECT_EQ(ui.dayCells.count, c.cells) << c.width << "x" << c.height;
        EXPECT_EQ(ZoneAt(ui.dayCells, 0), c.firstCell) << c.width << "x" << c.height;
        ASSERT_EQ(ui.navZones.count, 3);
        EXPECT_EQ(ZoneAt(ui.navZones, 1), c.nextMonth) << c.width << "x" << c.height;
        EXPECT_EQ(ZoneAt(ui.rowZones, 0), c.firstRow) << c.width << "x" << c.height;
        // Both frames are drawn: the calendar's at x 5, the list's at its left edge.
        EXPECT_EQ(PlatformFramePixel(5, 30), 0x000000u) << c.width << "x" << c.height;
        EXPECT_EQ(PlatformFramePixel(c.firstRow.left, c.firstRow.top + 1), 0x000000u)
            << c.width << "x" << c.height;
    }
}

struct PanelLayoutCase {
    unsigned width, height;
    Panel panel;
    ZoneRect firstField;
};

TEST_F(PaintTest, ReservationPanelsTakeThePanelBox)
{
    const PanelLayoutCase cases[] = {
        {800, 500, Panel::NewReservation, {548, 48, 785, 94, 140}},
        {800, 500, Panel::EditReservation, {548, 48, 785, 94, 140}},
        {600, 600, Panel::NewReservation, {415, 53, 585, 109, 140}},
        // Portrait: the new panel begins at H/3 = 266, the edit panel at 271.
        {500, 800, Panel::NewReservation, {15, 311, 485, 361, 140}},
        {500, 800, Panel::EditReservation, {15, 315, 485, 364, 140}},
    };
    for (const PanelLayoutCase& c : cases) {
        ui.panel = c.panel;
        Paint(c.width, c.height);
        EXPECT_EQ(ZoneAt(ui.fieldZones, 0), c.firstField) << c.width << "x" << c.height;
        EXPECT_EQ(ui.navZones.count, 3);
    }
}

struct SettingsLayoutCase {
    unsigned width, height;
    Screen screen;
    ZoneRect firstRow;
    ZoneRect nameField;
};

TEST_F(PaintTest, SettingsScreensSplitInHalves)
{
    const SettingsLayoutCase cases[] = {
        {800, 500, Screen::Tables, {5, 60, 395, 92, 1}, {415, 10, 785, 60, 140}},
        {600, 600, Screen::Services, {5, 60, 295, 99, 1}, {315, 10, 585, 60, 140}},
        {500, 800, Screen::Tables, {5, 60, 495, 86, 1}, {15, 410, 485, 460, 140}},
        {500, 800, Screen::Services, {5, 60, 495, 86, 1}, {15, 410, 485, 460, 140}},
    };
    for (const SettingsLayoutCase& c : cases) {
        Paint(c.width, c.height);  // the calendar fills navZones
        ui.screen = c.screen;
        ui.editTableId = 1;
        ui.editServiceId = 1;
        Paint(c.width, c.height);
        EXPECT_EQ(ZoneAt(ui.rowZones, 0), c.firstRow) << c.width << "x" << c.height;
        EXPECT_EQ(ZoneAt(ui.fieldZones, 0), c.nameField) << c.width << "x" << c.height;
        EXPECT_EQ(ui.navZones.count, 0) << c.width << "x" << c.height;
        ui.screen = Screen::Book;
    }
}

TEST_F(PaintTest, SettingsMenuEmptiesTheNavigationZones)
{
    Paint(800, 500);
    ASSERT_EQ(ui.navZones.count, 3);
    ui.screen = Screen::SettingsMenu;
    Paint(800, 500);
    EXPECT_EQ(ui.navZones.count, 0);
    EXPECT_EQ(ui.dayCells.count, 60);  // kept from the calendar
}

TEST_F(PaintTest, PanelKeepsItsValueThroughTheSettingsScreens)
{
    ui.panel = Panel::EditReservation;
    ui.screen = Screen::SettingsMenu;
    Paint(800, 500);
    ui.screen = Screen::Book;
    Paint(800, 500);
    EXPECT_EQ(ui.fieldZones.count, 5);
    EXPECT_EQ(ui.buttonZones.zones[0].payload, 135);
}

TEST_F(PaintTest, TinyCanvasesPaintWithoutHarm)
{
    // Boxes there turn upside down and the unsigned layout wraps around.
    const unsigned sizes[][2] = {{1, 1}, {4, 3}, {3, 4}, {10, 10}, {60, 20}, {20, 60}};
    const Screen screens[] = {Screen::Book, Screen::SettingsMenu, Screen::Tables, Screen::Services};
    const Panel panels[] = {Panel::DayList, Panel::NewReservation, Panel::EditReservation};
    ui.editTableId = 1;
    ui.editServiceId = 1;
    for (const auto& s : sizes) {
        for (Screen screen : screens) {
            for (Panel panel : panels) {
                ui.screen = screen;
                ui.panel = panel;
                Paint(s[0], s[1]);
                EXPECT_LE(ui.rowZones.count, 40);
                EXPECT_LE(ui.buttonZones.count, 4);
                EXPECT_LE(ui.fieldZones.count, 5);
            }
        }
    }
}

}  // namespace
