// The program's own seating code, compiled a second time so that it reads the
// reference caches and their linear-scan lookups instead of the store's. The
// renaming below is the only difference: whatever the seating does, the
// reference does the same over the described lookups, so a difference in the
// results can only come from the caches.
#define ComputeSeating ReferenceComputeSeating
#define LoadTableCategoryCache ReferenceLoadTableCategoryCache
#define TableCategoryCache ReferenceTableCategoryCache
#define FirstReservationOn ReferenceFirstReservationOn
#define NextReservationOn ReferenceNextReservationOn
#define CachedPeople ReferenceCachedPeople
#define CachedEvening ReferenceCachedEvening
#define SeatService ReferenceSeatService
#include "seating/seating.cpp"

// The reference books are of an earlier version: every party booked, no
// time, no kept table.
const ReservationEvening* ReferenceCachedEvening(int)
{
    return nullptr;
}
