// The paint composer: the white canvas, the boxes that each screen and panel
// gets in landscape (square included) and portrait windows, and which hit
// tables a paint empties, fills or leaves alone.
#include "tests/screens/screens_fixture.h"

#include "app/pointer.h"
#include "screens/widgets.h"

#include <string.h>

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
    EXPECT_EQ(ui.fieldZones.count, 7); // five rows, then the time and the state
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
                EXPECT_LE(ui.fieldZones.count, 7);
            }
        }
    }
}

// The zones of a paint, and the day list's scroll limits and drag region.
struct LaidOut {
    HitTable tables[5];
    int scrollMax;
    RectLTRB dragRegion;
};

LaidOut TakeLayout(void)
{
    LaidOut l;
    memset(&l, 0, sizeof l);
    const HitTable* tables[] = {&ui.navZones, &ui.dayCells, &ui.buttonZones, &ui.fieldZones,
                                &ui.rowZones};
    for (int i = 0; i < 5; i++) {
        l.tables[i].count = tables[i]->count;
        l.tables[i].capacity = tables[i]->capacity;
        memcpy(l.tables[i].zones, tables[i]->zones, sizeof(HitZone) * (size_t)tables[i]->count);
    }
    l.scrollMax = ui.scrollMax;
    l.dragRegion = ui.dragRegion;
    return l;
}

void ExpectSameLayout(const LaidOut& a, const LaidOut& b, const std::string& where)
{
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(a.tables[i].count, b.tables[i].count) << where << " table " << i;
        for (int z = 0; z < a.tables[i].count; z++) {
            EXPECT_EQ(ZoneAt(a.tables[i], z), ZoneAt(b.tables[i], z)) << where << " table " << i;
            EXPECT_EQ(a.tables[i].zones[z].date.day, b.tables[i].zones[z].date.day) << where;
        }
    }
    EXPECT_EQ(a.scrollMax, b.scrollMax) << where;
    EXPECT_EQ(a.dragRegion.left, b.dragRegion.left) << where;
    EXPECT_EQ(a.dragRegion.top, b.dragRegion.top) << where;
    EXPECT_EQ(a.dragRegion.right, b.dragRegion.right) << where;
    EXPECT_EQ(a.dragRegion.bottom, b.dragRegion.bottom) << where;
}

// What the dispatch fuzz relies on: recording the zones lays out every screen
// as a paint does, at every size, and draws nothing (the last frame stays).
TEST_F(PaintTest, RecordingTheZonesLaysOutAsAPaintWithoutDrawing)
{
    for (int i = 0; i < 30; i++)
        Book(1 + i % 2, 15, 1, 2024, 2);
    Refresh();
    const unsigned sizes[][2] = {{800, 500}, {500, 800}, {600, 600}, {0, 0}, {3, 4}};
    const Screen screens[] = {Screen::Book, Screen::SettingsMenu, Screen::Tables, Screen::Services};
    const Panel panels[] = {Panel::DayList, Panel::NewReservation, Panel::EditReservation};
    ui.editTableId = 1;
    ui.editServiceId = 1;
    for (const auto& s : sizes) {
        for (Screen screen : screens) {
            for (Panel panel : panels) {
                std::string where = std::to_string(s[0]) + "x" + std::to_string(s[1]) + " screen " +
                                    std::to_string((int)screen) + " panel " + std::to_string((int)panel);
                ui.screen = screen;
                ui.panel = panel;
                Paint(s[0], s[1]);
                LaidOut painted = TakeLayout();
                Paint(7, 5);   // another frame, and other zones
                RecordCanvasZones(s[0], s[1]);
                ExpectSameLayout(TakeLayout(), painted, where);
                EXPECT_EQ(ui.backDc, nullptr) << where;
                EXPECT_EQ(ui.backBitmap, nullptr) << where;
                int w = 0, h = 0;
                PlatformFrameSize(&w, &h);
                EXPECT_EQ(w, 7) << where;
                EXPECT_EQ(h, 5) << where;
            }
        }
    }
}

// The pointer steps and the click dispatcher with no window at all: a tap on
// a heading row opens a new reservation, a tap on its name field opens the
// edit box (never shown), and a drag in a long list scrolls it.
TEST_F(PaintTest, TheDispatcherRunsWithoutAWindow)
{
    for (int i = 0; i < 20; i++)
        Book(1, 15, 1, 2024, 2);
    Refresh();
    RecordCanvasZones(800, 500);
    ASSERT_GT(ui.scrollMax, 30);
    int x = (ui.dragRegion.left + ui.dragRegion.right) / 2;
    int y = (ui.dragRegion.top + ui.dragRegion.bottom) / 2;
    PressPointerAt(x, y);
    MovePointerTo(x, y - 30);
    ReleasePointerAt(x, y - 30);
    EXPECT_EQ(ui.scrollOffset, 30);
    EXPECT_EQ(ui.panel, Panel::DayList);

    ui.scrollOffset = 0;
    RecordCanvasZones(800, 500);
    const HitZone* heading = nullptr;
    for (int i = 0; i < ui.rowZones.count; i++)
        if (ui.rowZones.zones[i].payload == -1)
            heading = &ui.rowZones.zones[i];
    ASSERT_NE(heading, nullptr);
    PressPointerAt(heading->left + 3, heading->top + 3);
    ReleasePointerAt(heading->left + 3, heading->top + 3);
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    RecordCanvasZones(800, 500);
    const HitZone* name = nullptr;
    for (int i = 0; i < ui.fieldZones.count; i++)
        if (ui.fieldZones.zones[i].payload == kFieldName)
            name = &ui.fieldZones.zones[i];
    ASSERT_NE(name, nullptr);
    PressPointerAt((name->left + name->right) / 2, (name->top + name->bottom) / 2);
    ReleasePointerAt((name->left + name->right) / 2, (name->top + name->bottom) / 2);
    ASSERT_NE(ui.inlineEditor.editWindow, nullptr);
    CloseInlineEditor();
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
}

}  // namespace
