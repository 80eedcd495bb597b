// The record caches as first written: every field of every record read by its
// own statement, and every lookup a linear scan of the arrays. Slow with years
// of reservations, but plainly right; the store's caches must give exactly the
// same contents and answers, and tests and benchmarks hold them against it.
//
// The reference caches are separate from the store's, so both can be loaded
// from the same file and compared entry by entry. ReferenceComputeSeating and
// ReferenceRebuildOccupancy are the program's own seating and occupancy code,
// compiled a second time over these lookups (see reference_seating.cpp).
#pragma once

#include "store/store.h"

extern ServiceCacheData ReferenceServiceCache;
extern TableCategoryCacheData ReferenceTableCategoryCache;
extern ReservationCacheData ReferenceReservationCache;

// Same contracts as LoadServiceCache, LoadTableCategoryCache,
// FirstReservationOn, NextReservationOn and CachedPeople, over the reference
// caches.
int ReferenceLoadServiceCache(void);
int ReferenceLoadTableCategoryCache(void);
int ReferenceFirstReservationOn(int serviceId, int day, int month, int year);
int ReferenceNextReservationOn(int previousId, int serviceId, int day, int month, int year);
int ReferenceCachedPeople(int reservationId);
// Loads the reservation cache alone, as FirstReservationOn does on the way:
// 0, or -3 when out of memory.
int ReferenceLoadReservationCache(void);
void ReferenceFreeServiceCache(void);
void ReferenceFreeTableCategoryCache(void);
void ReferenceFreeReservationCache(void);
void ReferenceFreeAllCaches(void);

// The seating and the occupancy rebuild over the reference caches. The grid
// goes into ui.occupancy like the program's; ReferenceFreeOccupancy releases it.
int ReferenceComputeSeating(int serviceId, unsigned day, unsigned month, unsigned year,
                            int* totalSeats, int* freeSeats, int* reservationCount,
                            char** tableTexts);
void ReferenceRebuildOccupancy(void);
void ReferenceFreeOccupancy(void);
