// The selected day's list: caption, Copy button, one heading row per service
// with its free seats, one row per reservation with its tables; scrolls by drag.
#pragma once

void DrawDayList(int left, int top, int right, int bottom);
