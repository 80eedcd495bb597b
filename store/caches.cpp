// Not written yet.
#include "store/store.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int LoadServiceCache(void)
{ return -1; }

int LoadTableCategoryCache(void)
{ return -1; }

int FirstReservationOn(int serviceId, int day, int month, int year)
{ return -1; }

int NextReservationOn(int previousId, int serviceId, int day, int month, int year)
{ return -1; }

int CachedPeople(int reservationId)
{ return -1; }

void FreeServiceCache(void)
{}

void FreeTableCategoryCache(void)
{}

void FreeReservationCache(void)
{}

ServiceCacheData ServiceCache;
TableCategoryCacheData TableCategoryCache;
ReservationCacheData ReservationCache;
