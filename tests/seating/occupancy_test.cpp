// The occupancy grid of two months on a real store: slot layout, month
// boundaries, the free percentage and what is left at zero.
#include "seating/occupancy.h"
#include "tests/seating/alloc_failure.h"
#include "tests/seating/seating_fixture.h"

using OccupancyTest = SeatingStoreTest;

// The entries are stored slot by slot, each slot holding one entry per service. Slot 13 at service
// index 2 with 4 services is entry 13 * 4 + 2 = 54.
static const OccupancyEntry& EntryAt(unsigned slot, unsigned serviceIndex)
{
    return ui.occupancy->entries[slot * ui.occupancy->serviceCount + serviceIndex];
}

static void RebuildFor(unsigned month, unsigned year)
{
    // The grid covers the viewed month and the month after it, so these two fields choose both.
    ui.viewMonth = month;
    ui.viewYear = year;
    RebuildOccupancy();
}

TEST_F(OccupancyTest, WorkedDayLandsInItsSlotWithFiftyTwoPercentFree)
{
    // Each pair of dates is 14 March and 14 April, and both days get the same four parties.
    AddReservation(3, 5, "2024-03-14");
    AddReservation(3, 3, "2024-03-14");
    AddReservation(3, 12, "2024-03-14");
    AddReservation(3, 1, "2024-03-14");
    AddReservation(3, 5, "2024-04-14");
    AddReservation(3, 3, "2024-04-14");
    AddReservation(3, 12, "2024-04-14");
    AddReservation(3, 1, "2024-04-14");

    RebuildFor(3, 2024);
    ASSERT_NE(ui.occupancy, nullptr);
    ASSERT_EQ(ui.occupancy->serviceCount, 4u);
    // Service 3 is the third live service: index 2.
    EXPECT_EQ(EntryAt(13, 2).reservationCount, 4);
    EXPECT_EQ(EntryAt(13, 2).freePercent, 52);
    EXPECT_EQ(EntryAt(31 + 13, 2).reservationCount, 4);
    EXPECT_EQ(EntryAt(31 + 13, 2).freePercent, 52);
    // The other services of that day, and the neighbouring day, are empty.
    for (unsigned s : {0u, 1u, 3u}) {
        EXPECT_EQ(EntryAt(13, s).reservationCount, 0);
        EXPECT_EQ(EntryAt(13, s).freePercent, 100);
    }
    EXPECT_EQ(EntryAt(12, 2).reservationCount, 0);
    EXPECT_EQ(EntryAt(12, 2).freePercent, 100);
}

TEST_F(OccupancyTest, EntriesOfOneDayLieNextToEachOtherInServiceCacheOrder)
{
    // With service 2 deleted, the live ids 1, 3 and 4 become indices 0, 1 and 2.
    Sql("UPDATE SERVICES SET deleted=1 WHERE id=2");
    AddReservation(1, 8, "2024-03-01");   // index 0
    AddReservation(3, 4, "2024-03-01");   // index 1
    AddReservation(3, 4, "2024-03-01");
    AddReservation(4, 2, "2024-03-02");   // index 2

    RebuildFor(3, 2024);
    ASSERT_EQ(ui.occupancy->serviceCount, 3u);
    const OccupancyEntry* e = ui.occupancy->entries;
    EXPECT_EQ(e[0].reservationCount, 1);
    EXPECT_EQ(e[0].freePercent, 84);
    EXPECT_EQ(e[1].reservationCount, 2);
    EXPECT_EQ(e[1].freePercent, 84);
    EXPECT_EQ(e[2].reservationCount, 0);
    // Slot 1 starts at entry 3, one slot past the three entries of slot 0, so e[3 + 2] is 2 March
    // for service 4.
    EXPECT_EQ(e[3 + 2].reservationCount, 1);
    EXPECT_EQ(e[3 + 2].freePercent, 96);
}

TEST_F(OccupancyTest, DecemberIsFollowedByJanuaryOfTheNextYear)
{
    AddReservation(1, 2, "2011-12-01");
    AddReservation(1, 2, "2011-12-31");
    AddReservation(1, 2, "2012-01-01");
    AddReservation(1, 2, "2012-01-31");
    // No slot of the December 2011 grid counts this reservation, because the grid's January is the
    // one in 2012.
    AddReservation(1, 2, "2011-01-01");   // the January of the wrong year

    RebuildFor(12, 2011);
    EXPECT_EQ(EntryAt(0, 0).reservationCount, 1);
    EXPECT_EQ(EntryAt(30, 0).reservationCount, 1);
    EXPECT_EQ(EntryAt(31, 0).reservationCount, 1);
    // 31 January 2012 is slot 31 + 30 = 61.
    EXPECT_EQ(EntryAt(61, 0).reservationCount, 1);
    EXPECT_EQ(EntryAt(31, 0).freePercent, 96);
}

TEST_F(OccupancyTest, SlotsOfDaysAMonthLacksStayZero)
{
    AddReservation(1, 2, "2012-02-29");

    RebuildFor(1, 2012);
    EXPECT_EQ(EntryAt(30, 0).freePercent, 100);   // 31 January
    // The second month starts at slot 31 even after a 31-day first month, so 29 February is 31 +
    // 28 = 59.
    EXPECT_EQ(EntryAt(59, 0).reservationCount, 1); // 29 February 2012
    EXPECT_EQ(EntryAt(59, 0).freePercent, 96);
    for (unsigned slot : {60u, 61u})
        for (unsigned s = 0; s < 4; s++) {
            EXPECT_EQ(EntryAt(slot, s).reservationCount, 0);
            // The slots for February 30 and 31 stay at 0 percent free, not 100, because no such
            // day exists to be free.
            EXPECT_EQ(EntryAt(slot, s).freePercent, 0);
        }

    RebuildFor(4, 2011);   // April, then May; February 2011 has 28 days
    for (unsigned s = 0; s < 4; s++) {
        EXPECT_EQ(EntryAt(29, s).freePercent, 100);
        // April has no 31st, so slot 30 stays at zero, while slot 61 is 31 May.
        EXPECT_EQ(EntryAt(30, s).freePercent, 0);
        EXPECT_EQ(EntryAt(61, s).freePercent, 100);
    }
}

TEST_F(OccupancyTest, DayWhoseGuestsCannotAllBeSeatedIsCountedWithNoFreeSeat)
{
    AddReservation(2, 40, "2024-03-20");
    AddReservation(2, 30, "2024-03-20");
    AddReservation(2, 0, "2024-03-21");   // counted, seated on nothing

    RebuildFor(3, 2024);
    EXPECT_EQ(EntryAt(19, 1).reservationCount, 2);
    // The two parties cannot all be seated, so the day counts both of them and shows no free seat.
    EXPECT_EQ(EntryAt(19, 1).freePercent, 0);
    EXPECT_EQ(EntryAt(20, 1).reservationCount, 1);
    EXPECT_EQ(EntryAt(20, 1).freePercent, 100);
}

TEST_F(OccupancyTest, RestaurantWithoutSeatsGivesZeroPercent)
{
    // With no categories there are no seats, so even an empty day such as slot 5 shows 0 percent
    // free.
    UseCategories({});
    AddReservation(1, 0, "2024-03-05");
    RebuildFor(3, 2024);
    EXPECT_EQ(EntryAt(4, 0).reservationCount, 1);
    EXPECT_EQ(EntryAt(4, 0).freePercent, 0);
    EXPECT_EQ(EntryAt(5, 0).freePercent, 0);

    // A category list whose only entry is {4, 0} gives 0 percent as well.
    UseCategories({{4, 0}});
    RebuildFor(3, 2024);
    EXPECT_EQ(EntryAt(4, 0).reservationCount, 1);
    EXPECT_EQ(EntryAt(4, 0).freePercent, 0);
}

TEST_F(OccupancyTest, UnreadableCategoryDataLeavesEveryEntryEmpty)
{
    AddReservation(1, 2, "2024-03-05");
    Sql("UPDATE RESOURCES SET capacity=-1 WHERE name='octuor'");
    // The category cache is freed so that the rebuild reads the changed capacity.
    FreeTableCategoryCache();
    RebuildFor(3, 2024);
    ASSERT_EQ(ui.occupancy->serviceCount, 4u);
    // Every entry is zeroed, including the booked day, while serviceCount still reports 4.
    for (unsigned i = 0; i < 4 * kDaySlots; i++) {
        EXPECT_EQ(ui.occupancy->entries[i].reservationCount, 0);
        EXPECT_EQ(ui.occupancy->entries[i].freePercent, 0);
    }
}

TEST_F(OccupancyTest, NoServiceGivesAnEmptyGrid)
{
    // A grid is still built when all services are deleted; it simply has no services.
    Sql("UPDATE SERVICES SET deleted=1");
    RebuildFor(3, 2024);
    ASSERT_NE(ui.occupancy, nullptr);
    EXPECT_EQ(ui.occupancy->serviceCount, 0u);
}

TEST_F(OccupancyTest, RebuildAfterAServiceIsDeletedFollowsTheNewServiceCount)
{
    AddReservation(4, 2, "2024-03-01");
    RebuildFor(3, 2024);
    EXPECT_EQ(ui.occupancy->serviceCount, 4u);
    EXPECT_EQ(EntryAt(0, 3).reservationCount, 1);

    Sql("UPDATE SERVICES SET deleted=1 WHERE id=1");
    // The service cache is freed so that the rebuild sees only three services. Service 4 then
    // moves from index 3 to index 2.
    FreeServiceCache();
    RebuildFor(3, 2024);
    ASSERT_EQ(ui.occupancy->serviceCount, 3u);
    EXPECT_EQ(EntryAt(0, 2).reservationCount, 1);
    EXPECT_EQ(EntryAt(1, 0).reservationCount, 0);
}

TEST_F(OccupancyTest, GridThatCannotBeAllocatedShowsNoService)
{
    SKIP_WITHOUT_ALLOCATION_FAILURES();
    AddReservation(1, 2, "2024-03-01");
    RebuildFor(3, 2024);
    ASSERT_EQ(ui.occupancy->serviceCount, 4u);

    // Only the entries request for four services fails. Disarming right after the rebuild lets the
    // later allocations succeed.
    ArmCallocFailure(4 * kDaySlots, sizeof(OccupancyEntry));
    RebuildFor(3, 2024);
    DisarmCallocFailure();
    // A missing grid and a grid with no services and null entries are both accepted.
    if (ui.occupancy) {
        EXPECT_EQ(ui.occupancy->serviceCount, 0u);
        EXPECT_EQ(ui.occupancy->entries, nullptr);
    }

    // The next rebuild, with nothing armed, recovers the full grid.
    RebuildFor(3, 2024);
    ASSERT_NE(ui.occupancy, nullptr);
    EXPECT_EQ(ui.occupancy->serviceCount, 4u);
    EXPECT_EQ(EntryAt(0, 0).reservationCount, 1);
}

TEST_F(OccupancyTest, FreeOccupancyMarksTheGridAbsentAndMayRunTwice)
{
    RebuildFor(3, 2024);
    ASSERT_NE(ui.occupancy, nullptr);
    FreeOccupancy();
    EXPECT_EQ(ui.occupancy, nullptr);
    // A second call on a grid that is already absent leaves it null.
    FreeOccupancy();
    EXPECT_EQ(ui.occupancy, nullptr);
}
