// Not written yet.
#include "screens/day_list.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void DrawDayList(int left, int top, int right, int bottom)
{}
