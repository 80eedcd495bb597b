// Calendar arithmetic.
//
// Pure table look-ups and integer steps: no locale, no clock, no allocation.
// The weekday rule counts years in a 28-year cycle from 1921 with a leap year
// every fourth year, which is the true calendar for 1921..2099.
#include "seating/calendar.h"

// Day offsets of the first of each month within the 28-year weekday cycle.
static const int kMonthOffsets[12] = {20, 0, 16, 24, 20, 0, 24, 4, 12, 8, 16, 12};

int DayOfWeek(unsigned month, unsigned year)
{
    // A month outside 1..12 has no offset; Monday keeps callers inside their tables.
    if (month < 1 || month > 12)
        return 0;
    // Years up to 1900 are taken as already counted from 1900 (111 is 2011).
    long y = year > 1900 ? (long)year - 1900 : (long)year;
    // Outside 1921..2099 the answer is not the true weekday, but it stays 0..6.
    long r = ((y - 21) % 28 + 28) % 28;
    long x = r + kMonthOffsets[month - 1] + (month > 2 ? 1 : 0);
    long t = (x + x / 4) % 7;
    return (int)((t + 1) % 7);
}

int DaysInMonth(unsigned month, unsigned year)
{
    if (month < 1 || month > 12)
        return 0;
    if (month == 2)
        return (year & 3) == 0 ? 29 : 28;
    if (month == 4 || month == 6 || month == 9 || month == 11)
        return 30;
    return 31;
}
