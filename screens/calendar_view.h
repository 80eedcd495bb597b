// The month calendar: one or two months with today, the selected day and one
// occupancy bar per booked service on each day; records the day cells and the
// three navigation hot spots.
#pragma once

// Paints into (5, 5, right, bottom); mode 1 shows one month, 2 two months.
void DrawCalendar(int right, int bottom, int mode);
