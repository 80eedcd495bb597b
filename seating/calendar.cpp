// Not written yet.
#include "seating/calendar.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int DayOfWeek(unsigned month, unsigned year)
{ return -1; }

int DaysInMonth(unsigned month, unsigned year)
{ return -1; }

char* MonthName(unsigned month, char* buf)
{ return nullptr; }

char* WeekdayAbbrev(unsigned index, char* buf)
{ return nullptr; }

void FormatDateCaption(char* buf, int size, unsigned day, unsigned month, unsigned year)
{}
