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

// Recomputes ui.occupancy for ui.viewMonth/viewYear and the month after.
// A grid that cannot be allocated leaves serviceCount 0.
void RebuildOccupancy(void);
// Releases ui.occupancy and marks it absent.
void FreeOccupancy(void);
