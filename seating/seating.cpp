// Not written yet.
#include "seating/seating.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int ComputeSeating(int serviceId, unsigned day, unsigned month, unsigned year, int* totalSeats, int* freeSeats, int* reservationCount, char** tableTexts)
{ return -1; }
