// Pointer input on the real window: a press and a release are a click at the
// release point; a press in the day list followed by a move is a drag that
// scrolls the list and clicks nothing; a finger's tap forgives a little
// movement, the mouse does not.
#include "tests/platform/window_fixture.h"

#include <QGuiApplication>
#include <QStyleHints>

namespace {

// Adds two helpers to the window fixture: a window opened on a day list long enough to scroll, and
// the centre of a zone. The tests drive that window through Press, Move and Release.
class PointerTest : public WindowTest {
protected:
    // Twenty reservations today on 12pm: more than the list can show.
    void OpenLongList()
    {
        // The twenty statements are joined into one script that OpenWindow loads before it shows
        // the list.
        std::string sql;
        for (int i = 0; i < 20; i++)
            sql += ReservationSql("guest" + std::to_string(i), 2, 1, "2024-03-14");
        OpenWindow(sql);
        // Requiring more than 40 pixels of scroll keeps the 30-pixel drags below clear of the
        // clamp at scrollMax.
        ASSERT_GT(ui.scrollMax, 40);
    }

    // Integer midpoint, rounded toward zero: a zone from top 61 to bottom 91 gives 76.
    int MidY(const HitZone& z) { return (z.top + z.bottom) / 2; }
    int MidX(const HitZone& z) { return (z.left + z.right) / 2; }
};

TEST_F(PointerTest, PressAndReleaseWithoutMoveIsAClickAtTheReleasePoint)
{
    OpenWindow();
    // Heading rows carry negative payloads. Releasing over the second heading (-2) rather than the
    // pressed one (-1) opens service 2, which shows the click is taken where the pointer is
    // released.
    HitZone first = Zone(ui.rowZones, -1);
    HitZone second = Zone(ui.rowZones, -2);
    Press(MidX(first), MidY(first));
    Release(MidX(second), MidY(second));
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_EQ(ui.reservationServiceId, 2);
}

TEST_F(PointerTest, DragInsideTheListScrollsByThePixelsMovedAndClicksNothing)
{
    OpenLongList();
    HitZone row = Zone(ui.rowZones, 5);
    int x = MidX(row), y = MidY(row);
    Press(x, y);
    Move(x, y - 10);
    Move(x + 3, y - 30);
    Release(x + 3, y - 30);
    // The offset is the upward distance from the press point, 30. It is not a sum of the steps,
    // and the 3-pixel sideways drift adds nothing.
    EXPECT_EQ(ui.scrollOffset, 30);
    EXPECT_EQ(ui.dragging, 1);
    EXPECT_EQ(ui.panel, Panel::DayList);
    // Moving down brings the list back.
    Press(x, y);
    Move(x, y + 12);
    Release(x, y + 12);
    // The second drag starts from offset 30, so moving down 12 pixels gives 30 - 12 = 18.
    EXPECT_EQ(ui.scrollOffset, 18);
}

TEST_F(PointerTest, ScrollStaysBetweenZeroAndTheLargestOffset)
{
    OpenLongList();
    const RectLTRB r = ui.dragRegion;
    int x = (r.left + r.right) / 2;
    Press(x, r.bottom - 5);
    Move(x, r.bottom + 2000);
    // Moving 2000 pixels down would ask for a negative offset, so the offset is held at 0.
    EXPECT_EQ(ui.scrollOffset, 0);
    Move(x, r.bottom - 5000);
    // Moving 5000 pixels up is held at the largest offset.
    EXPECT_EQ(ui.scrollOffset, ui.scrollMax);
    Release(x, r.bottom - 5000);
    EXPECT_EQ(ui.scrollOffset, ui.scrollMax);
}

TEST_F(PointerTest, ADragOnAListThatDoesNotScrollStillClicksNothing)
{
    OpenWindow();
    // With nothing to scroll, a 2-pixel move is still a drag, and it must not turn into a click on
    // the heading.
    ASSERT_EQ(ui.scrollMax, 0);
    HitZone row = Zone(ui.rowZones, -1);
    Press(MidX(row), MidY(row));
    Move(MidX(row), MidY(row) - 2);
    Release(MidX(row), MidY(row) - 2);
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_EQ(ui.panel, Panel::DayList);
}

TEST_F(PointerTest, APressOutsideTheListMovedIntoItClicksAtTheReleasePoint)
{
    OpenLongList();
    HitZone day = Zone(ui.dayCells, 0);
    for (int i = 0; i < ui.dayCells.count; i++) {
        // The last cell for the 20th wins. Either way it is only pressed, not clicked, so the
        // selected day stays the 14th.
        if (ui.dayCells.zones[i].date.day == 20)
            day = ui.dayCells.zones[i];
    }
    HitZone heading = Zone(ui.rowZones, -1);
    Press(MidX(day), MidY(day));
    // The pointer first moves sideways outside the list and then into it. A press that began
    // outside the drag region never scrolls.
    Move(MidX(heading), MidY(day));
    Move(MidX(heading), MidY(heading));
    Release(MidX(heading), MidY(heading));
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_EQ(ui.selDay, 14u);
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_EQ(ui.reservationServiceId, 1);
}

TEST_F(PointerTest, TheDragRegionOfTheLastDayListStaysWhileThePanelIsOpen)
{
    OpenLongList();
    RectLTRB region = ui.dragRegion;
    ClickZone(ui.rowZones, 3);
    ASSERT_EQ(ui.panel, Panel::EditReservation);
    HitZone name = Zone(ui.fieldZones, kFieldName);
    // Only the top is checked: the field's centre lies at or below the top edge of the drag region
    // kept from the day list.
    ASSERT_GE(MidY(name), region.top);
    Press(MidX(name), MidY(name));
    Move(MidX(name), MidY(name) - 1);
    Release(MidX(name), MidY(name) - 1);
    // A drag there: the field is not clicked.
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_EQ(ui.reservationEdited, 0);
    // The 1-pixel move counts as a drag inside the kept region, so it scrolls by 1 and the field
    // stays closed.
    EXPECT_EQ(ui.scrollOffset, 1);
}

TEST_F(PointerTest, MovesWithoutAPressDoNothing)
{
    OpenLongList();
    HitZone row = Zone(ui.rowZones, 5);
    Move(MidX(row), MidY(row));
    Move(MidX(row), MidY(row) - 20);
    EXPECT_EQ(ui.scrollOffset, 0);
    // With no press, moves neither start a drag nor scroll.
    EXPECT_EQ(ui.dragging, 0);
}

TEST_F(PointerTest, AFingerTapThatMovesAFewPixelsIsAClick)
{
    OpenLongList();
    int slop = QGuiApplication::styleHints()->startDragDistance();
    // A slop above 2 keeps the 1-pixel diagonal move below inside the touch allowance.
    ASSERT_GT(slop, 2);
    HitZone row = Zone(ui.rowZones, 5);
    const Qt::MouseEventSource finger = Qt::MouseEventSynthesizedByQt;
    Press(MidX(row), MidY(row), finger);
    Move(MidX(row) + 1, MidY(row) - 1, finger);
    Release(MidX(row) + 1, MidY(row) - 1, finger);
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    // The tap stays a click, so the row with payload 5 opens reservation 5 for editing.
    EXPECT_EQ(ui.currentReservationId, 5);
}

TEST_F(PointerTest, AFingerThatMovesFurtherDrags)
{
    OpenLongList();
    int slop = QGuiApplication::styleHints()->startDragDistance();
    HitZone row = Zone(ui.rowZones, 5);
    const Qt::MouseEventSource finger = Qt::MouseEventSynthesizedBySystem;
    Press(MidX(row), MidY(row), finger);
    Move(MidX(row), MidY(row) - slop - 4, finger);
    Release(MidX(row), MidY(row) - slop - 4, finger);
    // Once a finger passes the allowance, the whole distance scrolls: slop + 4, not 4.
    EXPECT_EQ(ui.scrollOffset, slop + 4);
    EXPECT_EQ(ui.panel, Panel::DayList);
}

TEST_F(PointerTest, TheMouseGetsNoAllowance)
{
    OpenLongList();
    HitZone row = Zone(ui.rowZones, 5);
    Press(MidX(row), MidY(row));
    Move(MidX(row) + 1, MidY(row) - 1);
    Release(MidX(row) + 1, MidY(row) - 1);
    // An event with no finger source gets no allowance, so a 1-pixel move is a drag of 1.
    EXPECT_EQ(ui.scrollOffset, 1);
    EXPECT_EQ(ui.panel, Panel::DayList);
}

} // namespace
