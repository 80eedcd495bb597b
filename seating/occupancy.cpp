// Not written yet.
#include "seating/occupancy.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void RebuildOccupancy(void)
{}

void FreeOccupancy(void)
{}
