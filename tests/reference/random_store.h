// Stores filled with made-up reservations from a fixed seed, for the tests
// that hold the caches against the reference and for the benchmarks. The same
// shape and seed always give the same file contents (the creation and
// modification times aside).
#pragma once

struct RandomStoreShape {
    unsigned seed;
    int liveReservations;    // live rows added (the two rows of a new file come on top)
    int deletedReservations; // rows added with deleted=1, mixed among the live ones
    int services;            // live services wanted in all (the four of a new file count)
    int deletedServices;     // further services added and deleted
    int categories;          // live table categories wanted in all (the three of a new file count)
    int deletedCategories;   // further categories added and deleted
    int firstYear;           // dates from 1 January of firstYear ...
    int firstMonth;
    int months;              // ... over this many months
    int oddRows;             // per thousand: rows with odd date texts, odd service ids or odd covers
    int damagedCategory;     // 1: one live category gets a negative capacity
    // A day that gets exactly busyCount live reservations (spread over the
    // services); 0 for none. No other row falls on it.
    int busyDay, busyMonth, busyYear, busyCount;
};

// Fills the open store (Store.db, a new file as OpenStoreAt makes it) in one
// transaction. 0, or -1 when a statement fails.
int FillRandomStore(const RandomStoreShape* shape);

// The shape of the benchmarks: four years of a busy restaurant, 100,000 live
// reservations and 10,000 deleted ones, 4 services, 6 table categories, and
// the given busy day of 80 reservations.
RandomStoreShape BenchmarkStoreShape(void);
