// Not written yet.
#include "screens/calendar_view.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void DrawCalendar(int right, int bottom, int mode)
{}
