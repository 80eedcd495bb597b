// Calendar arithmetic. Dates are three unsigned integers; weeks begin on
// Monday (weekday 0). No locale or clock is ever consulted. The names of
// months and weekdays are texts of the interface: ui/date_names.h.
#pragma once

struct DayDate {
    unsigned day;   // 1..31
    unsigned month; // 1..12
    unsigned year;  // four digits
};

// Weekday (0 Monday .. 6 Sunday) of the first day of month/year; true for 1921..2099.
int DayOfWeek(unsigned month, unsigned year);
// 28..31, or 0 for a month outside 1..12. Every fourth year is a leap year.
int DaysInMonth(unsigned month, unsigned year);
