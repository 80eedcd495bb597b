// Calendar arithmetic and the names of months and weekdays.
//
// Dates are three unsigned integers; weeks begin on Monday (weekday 0). The
// names come in the current `ui.language` as Windows-1252 bytes; any other
// language value gives empty texts. No locale or clock is ever consulted.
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
// Fills buf (at least 10 bytes) with the month's name; empty for a bad month or language.
char* MonthName(unsigned month, char* buf);
// Fills buf (at least 4 bytes) with the three-letter weekday name; empty when out of range.
char* WeekdayAbbrev(unsigned index, char* buf);
// "%u %s %u": day, month name, year, as every caption and the day sheet name a date.
void FormatDateCaption(char* buf, int size, unsigned day, unsigned month, unsigned year);
