// Calendar arithmetic and the month and weekday names of both languages.
//
// Pure table look-ups and integer steps: no locale, no clock, no allocation.
// The weekday rule counts years in a 28-year cycle from 1921 with a leap year
// every fourth year, which is the true calendar for 1921..2099.
#include "seating/calendar.h"

#include "app/ui_state.h"

#include <stdio.h>
#include <string.h>

// Day offsets of the first of each month within the 28-year weekday cycle.
static const int kMonthOffsets[12] = {20, 0, 16, 24, 20, 0, 24, 4, 12, 8, 16, 12};

// Windows-1252 bytes: 0xE9 is e acute, 0xFB is u circumflex.
static const char* const kMonthNames[2][12] = {
    {"January", "February", "March", "April", "May", "June", "July", "August",
     "September", "October", "November", "December"},
    {"Janvier", "F\xE9vrier", "Mars", "Avril", "Mai", "Juin", "Juillet", "Ao\xFBt",
     "Septembre", "Octobre", "Novembre", "D\xE9" "cembre"},
};

static const char* const kWeekdayNames[2][7] = {
    {"mon", "tue", "wen", "thu", "fri", "sat", "sun"},
    {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"},
};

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

char* MonthName(unsigned month, char* buf)
{
    buf[0] = 0;
    if (month >= 1 && month <= 12 && (ui.language == 0 || ui.language == 1))
        strcpy(buf, kMonthNames[ui.language][month - 1]);
    return buf;
}

char* WeekdayAbbrev(unsigned index, char* buf)
{
    buf[0] = 0;
    if (index <= 6 && (ui.language == 0 || ui.language == 1))
        strcpy(buf, kWeekdayNames[ui.language][index]);
    return buf;
}

void FormatDateCaption(char* buf, int size, unsigned day, unsigned month, unsigned year)
{
    if (size <= 0)
        return;
    char name[16];
    snprintf(buf, (size_t)size, "%u %s %u", day, MonthName(month, name), year);
}
