// Not written yet.
#include "screens/reservation_panels.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void DrawNewReservationPanel(int left, int top, int right, int bottom)
{}

void DrawEditReservationPanel(int left, int top, int right, int bottom)
{}
