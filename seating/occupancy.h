// The occupancy grid of the two displayed months: for each day slot and
// service, the reservation count and the free-seat percentage, so that the
// calendar never seats anything while painting.
#pragma once

enum { kDaySlots = 62 }; // 31 of the displayed month, 31 of the next

struct OccupancyEntry {
    int reservationCount; // as counted by the seating, including parties with no cover
    int freePercent;      // 0..100; 0 when someone found no room or there is no seat
};

struct OccupancyGrid {
    unsigned serviceCount;    // services at the last rebuild (ServiceCache order)
    OccupancyEntry* entries;  // entries[daySlot * serviceCount + serviceIndex]
};

// Seats every service of every day of month/year and of the month after into
// a new grid, which the caller releases. A grid whose entries cannot be
// allocated has serviceCount 0; null when not even the grid can be.
OccupancyGrid* BuildOccupancyGrid(unsigned month, unsigned year);
void ReleaseOccupancyGrid(OccupancyGrid* grid);
