// Through the real window: saving when the store refuses (an Add or a Modify
// whose writes the store turns down, by a trigger that aborts or a file
// removed under the program, keeps the panel open with everything the user
// typed, stores nothing of it and drops no cache, so that the user can simply
// try again), and paging the calendar across the whole range of years.
#include "tests/hardening/hardening_support.h"
#include "tests/platform/window_fixture.h"

#include "seating/calendar.h"
#include "store/store.h"

#include <stdio.h>
#include <string.h>

namespace {

const char kRefuseComments[] =
    "CREATE TRIGGER refuse BEFORE UPDATE OF comment ON RESERVATIONS "
    "BEGIN SELECT RAISE(ABORT, 'refused'); END;";

class RefusedSaveTest : public WindowTest {
protected:
    // Fills the open reservation panel as a user would.
    void TypeReservation(const char* name, const char* phone, const char* comment)
    {
        ClickZone(ui.fieldZones, kFieldName);
        Type(name);
        ClickZone(ui.fieldZones, kFieldPhone);
        Type(phone);
        ClickZone(ui.fieldZones, kFieldComment);
        Type(comment);
        ClickPlus(kFieldPeople);
    }

    void LetTheStoreAcceptAgain()
    {
        ASSERT_TRUE(SqlOnFile(path, "DROP TRIGGER refuse"));
    }
};

TEST_F(RefusedSaveTest, RefusedAddKeepsThePanelAndTheTypedTextsAndStoresNothing)
{
    OpenWindow(kRefuseComments);
    int rowsBefore = FileInt("SELECT count(*) FROM RESERVATIONS");
    ClickZone(ui.rowZones, -2);
    TypeReservation("Zo\xc3\xa9 l'ami", "0612", "window seat");
    ASSERT_EQ(ReservationCache.loaded, 1);
    int cachedBefore = ReservationCache.count;

    ClickZone(ui.buttonZones, kCmdAdd);

    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Zo\xe9 l'ami");
    EXPECT_STREQ(ui.phoneText, "0612");
    EXPECT_STREQ(ui.commentText, "window seat");
    EXPECT_EQ(ui.people, 2);
    EXPECT_EQ(ui.reservationServiceId, 2);
    EXPECT_EQ(ReservationCache.loaded, 1);
    EXPECT_EQ(ReservationCache.count, cachedBefore);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS"), rowsBefore); // no placeholder left
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdAdd)); // the user can try again

    LetTheStoreAcceptAgain();
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.panel, Panel::DayList);
    std::string where = " FROM RESERVATIONS WHERE id=(SELECT max(id) FROM RESERVATIONS)";
    EXPECT_EQ(FileText("SELECT name" + where), "Zo\xe9 l'ami");
    EXPECT_EQ(FileText("SELECT phone" + where), "0612");
    EXPECT_EQ(FileText("SELECT comment" + where), "window seat");
    EXPECT_EQ(FileInt("SELECT people" + where), 2);
    EXPECT_EQ(FileInt("SELECT service" + where), 2);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS"), rowsBefore + 1);
}

TEST_F(RefusedSaveTest, RefusedModifyKeepsThePanelAndLeavesTheStoredReservationAsItWas)
{
    OpenWindow(ReservationSql("Alice", 2, 1, "2024-03-14", "0601", "window") + kRefuseComments);
    ClickZone(ui.rowZones, 3);
    ASSERT_EQ(ui.panel, Panel::EditReservation);
    ClickZone(ui.fieldZones, kFieldName);
    Type(" Martin");
    ClickZone(ui.fieldZones, kFieldComment);
    Type(" seat");
    ClickPlus(kFieldPeople);
    ClickDay(15, 3, 2024); // moving it to another day, too
    ASSERT_EQ(ReservationCache.loaded, 1);

    ClickZone(ui.buttonZones, kCmdModify);

    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_EQ(ui.currentReservationId, 3);
    EXPECT_STREQ(ui.nameText, "Alice Martin");
    EXPECT_STREQ(ui.commentText, "window seat");
    EXPECT_EQ(ui.people, 3);
    EXPECT_EQ(ReservationCache.loaded, 1);
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
    EXPECT_EQ(FileText("SELECT comment FROM RESERVATIONS WHERE id=3"), "window");
    EXPECT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE id=3"), 2);
    EXPECT_EQ(FileText("SELECT date FROM RESERVATIONS WHERE id=3"), "2024-03-14 00:00:00");
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdModify));

    LetTheStoreAcceptAgain();
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice Martin");
    EXPECT_EQ(FileText("SELECT comment FROM RESERVATIONS WHERE id=3"), "window seat");
    EXPECT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE id=3"), 3);
    EXPECT_EQ(FileText("SELECT date FROM RESERVATIONS WHERE id=3"), "2024-03-15 00:00:00");
}

// The file is deleted while the panel is being filled: the Add is refused,
// the panel keeps what was typed, and no new file appears.
TEST_F(RefusedSaveTest, StoreRemovedWhileTypingKeepsTheNewReservationOnScreen)
{
    OpenWindow();
    ClickZone(ui.rowZones, -1);
    TypeReservation("Okafor", "0700", "cake at 8");
    ASSERT_EQ(remove(path.c_str()), 0);

    ClickZone(ui.buttonZones, kCmdAdd);

    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Okafor");
    EXPECT_STREQ(ui.phoneText, "0700");
    EXPECT_STREQ(ui.commentText, "cake at 8");
    EXPECT_FALSE(FileExists(path));
}

// Paging with the calendar's arrow from January 1921 to December 2099, month
// after month, shows each month with all its days and the next one after it.
class WholeWindowTest : public WindowTest {};

TEST_F(WholeWindowTest, PagingFrom1921To2099ShowsEveryMonthWithItsDays)
{
    PlatformFixToday(1, 1, 1921);
    OpenWindow();
    Window()->resize(320, 200); // a small canvas keeps the two thousand paints quick
    Paint();
    unsigned month = 1, year = 1921;
    for (;;) {
        ASSERT_EQ(ui.viewMonth, month);
        ASSERT_EQ(ui.viewYear, year);
        unsigned nextMonth = month == 12 ? 1 : month + 1;
        unsigned nextYear = month == 12 ? year + 1 : year;
        ASSERT_EQ(ui.dayCells.count, DaysInMonth(month, year) + DaysInMonth(nextMonth, nextYear))
            << month << "/" << year;
        ASSERT_EQ(ui.dayCells.zones[0].date.month, month);
        ASSERT_EQ(ui.dayCells.zones[0].date.year, year);
        if (month == 12 && year == 2099)
            break;
        ClickZone(ui.navZones, kCmdNextMonth);
        month = nextMonth;
        year = nextYear;
    }
}

// The real window resized to a single pixel and to 4000 x 3000: it paints,
// takes clicks and drags everywhere, and every hit table stays within its
// capacity.
TEST_F(WholeWindowTest, WindowOfOnePixelAndOfFourThousandTakesClicksAndDrags)
{
    std::string sql;
    for (int i = 0; i < 60; i++)
        sql += ReservationSql("guest " + std::to_string(i), 1 + i % 9, 1 + i % 4, "2024-03-14");
    OpenWindow(sql);
    const int sizes[][2] = {{1, 1}, {4000, 3000}, {3, 700}, {700, 3}, {800, 500}};
    for (const auto& size : sizes) {
        Window()->resize(size[0], size[1]);
        Paint();
        int w = Canvas()->width(), h = Canvas()->height();
        const int points[][2] = {{0, 0}, {w / 2, h / 2}, {w - 1, h - 1}, {w * 5 / 6, h / 3}, {w / 4, h * 3 / 4}};
        for (const auto& point : points) {
            Click(point[0], point[1]);
            Press(point[0], point[1]);
            Move(point[0], point[1] - 40);
            Release(point[0], point[1] - 40);
            EXPECT_LE(ui.navZones.count, kNavZonesCapacity);
            EXPECT_LE(ui.dayCells.count, kDayCellsCapacity);
            EXPECT_LE(ui.buttonZones.count, kButtonZonesCapacity);
            EXPECT_LE(ui.fieldZones.count, kFieldZonesCapacity);
            EXPECT_LE(ui.rowZones.count, kRowZonesCapacity);
            EXPECT_GE(ui.scrollOffset, 0);
            EXPECT_LE(ui.scrollOffset, ui.scrollMax);
        }
    }
}

} // namespace
