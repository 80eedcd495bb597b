// Table assignment: seats every reservation of one service on one day on the
// restaurant's table categories, by a fixed procedure, from the caches alone.
// Nothing is stored: each caller seats afresh whenever it needs to know.
#pragma once

enum {
    kMaxCategories = 128,  // categories considered by one seating
    kTableTextSize = 256,  // bytes of one party's table text ("8,4")
};

// Seats the reservations of serviceId on day/month/year in ascending id order.
// Outputs: totalSeats (sum of capacity x number), freeSeats (0 when the result
// is 1), reservationCount when requested, and, when requested and the service
// has reservations that day, *tableTexts: a block of count x 256 bytes, slot i
// holding the capacities given to the i-th party ("8,4"), owned by the caller
// (free()). Result: 0 all seated, 1 someone found no room, -1 unreadable
// category data (no output is meaningful then).
int ComputeSeating(int serviceId, unsigned day, unsigned month, unsigned year,
                   int* totalSeats, int* freeSeats, int* reservationCount, char** tableTexts);
