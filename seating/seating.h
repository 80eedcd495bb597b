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

// A party the host is about to add or change, seated with the others to
// tell whether there is room: `id` is the reservation being edited (its
// stored row then counts as this party), or kNewParty for one not yet
// stored, which books last.
enum { kNewParty = 0x7FFFFFFF };
struct SeatingCandidate {
    int id;
    int covers;
};

// Everything one seating of a service tells.
struct SeatingOutcome {
    int result;           // as ComputeSeating's
    int totalSeats;
    int freeSeats;        // 0 when someone found no table
    int reservationCount; // every party of the service that day, no-shows and cancelled included
    int unseatedParties;  // parties of at least one cover that found no table
    int unseatedCovers;   // their covers
    // When asked for and the service has parties: the table texts as
    // ComputeSeating gives them, followed in the same block by one byte per
    // party, 1 for a party that found no table. Freed with free(tableTexts).
    char* tableTexts;
    unsigned char* unseated;
    // The candidate, when one was given.
    int candidateSeated;
    int candidateShort;   // covers it is short by, when not seated
    char candidateTables[kTableTextSize];
};

// Seats the parties of serviceId on day/month/year: first the parties whose
// tables are kept (arrived ones, and those of finished days) on those very
// tables, then the others in booking order by the procedure above. No-show
// and cancelled parties take no table. A party that finds no table gives
// back what a failed walk took and gets an empty text. With a candidate, it
// is seated among them in its booking order. 0, or -1 as ComputeSeating.
int SeatService(int serviceId, unsigned day, unsigned month, unsigned year, const SeatingCandidate* candidate,
                int wantTexts, SeatingOutcome* out);
