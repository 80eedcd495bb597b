// The occupancy grid: every service of every day of the displayed month and
// the next one seated once, after each change that can alter the answer, so
// that painting the calendar only reads numbers.
#include "seating/occupancy.h"

#include "platform/platform.h"
#include "seating/calendar.h"
#include "seating/seating.h"
#include "store/store.h"

#include <stdlib.h>

enum { kSlotsPerMonth = 31 };

// Free seats as a whole percentage; 0 when someone found no room or there is
// no seat at all (no division then). Widened so that a huge seat count cannot
// wrap the product.
static int FreePercent(int result, int totalSeats, int freeSeats)
{
    if (result != 0 || totalSeats <= 0 || freeSeats <= 0)
        return 0;
    return (int)((unsigned long long)freeSeats * 100u / (unsigned)totalSeats);
}

// Seats every day of one month into the slots from firstSlot on.
static void FillMonth(OccupancyGrid* grid, unsigned firstSlot, unsigned month, unsigned year)
{
    int days = DaysInMonth(month, year);
    for (int day = 1; day <= days; day++) {
        for (unsigned s = 0; s < grid->serviceCount; s++) {
            int totalSeats = 0, freeSeats = 0, reservationCount = 0;
            int result = ComputeSeating(ServiceCache.ids[s], (unsigned)day, month, year,
                                        &totalSeats, &freeSeats, &reservationCount, nullptr);
            if (result < 0)
                continue;
            OccupancyEntry* entry = &grid->entries[(firstSlot + (unsigned)day - 1) * grid->serviceCount + s];
            entry->reservationCount = reservationCount;
            entry->freePercent = FreePercent(result, totalSeats, freeSeats);
        }
    }
}

OccupancyGrid* BuildOccupancyGrid(unsigned month, unsigned year)
{
    PlatformBeginWaitCursor();

    unsigned serviceCount = 0;
    if (LoadServiceCache() >= 0 && ServiceCache.count > 0)
        serviceCount = (unsigned)ServiceCache.count;

    OccupancyGrid* grid = (OccupancyGrid*)calloc(1, sizeof(OccupancyGrid));
    if (grid && serviceCount > 0) {
        grid->entries = (OccupancyEntry*)calloc((size_t)serviceCount * kDaySlots, sizeof(OccupancyEntry));
        // Without entries the calendar must see no service at all.
        if (grid->entries)
            grid->serviceCount = serviceCount;
    }

    if (grid && grid->serviceCount > 0) {
        FillMonth(grid, 0, month, year);
        if (month >= 12) {
            month = 1;
            year++;
        } else {
            month++;
        }
        FillMonth(grid, kSlotsPerMonth, month, year);
    }

    PlatformEndWaitCursor();
    return grid;
}

void ReleaseOccupancyGrid(OccupancyGrid* grid)
{
    if (!grid)
        return;
    free(grid->entries);
    free(grid);
}
