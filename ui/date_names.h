// The names of months and weekdays in the user's language, and the caption
// that names a date: texts of the interface, so they follow `ui.language`
// (Windows-1252 bytes; any other language value gives empty names).
#pragma once

// Fills buf (at least 10 bytes) with the month's name; empty for a bad month or language.
char* MonthName(unsigned month, char* buf);
// Fills buf (at least 4 bytes) with the three-letter weekday name; empty when out of range.
char* WeekdayAbbrev(unsigned index, char* buf);
// "%u %s %u": day, month name, year, as every caption and the day sheet name a date.
void FormatDateCaption(char* buf, int size, unsigned day, unsigned month, unsigned year);
