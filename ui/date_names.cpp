// The month and weekday names of both languages: table look-ups only.
#include "ui/date_names.h"

#include "ui/ui_state.h"

#include <stdio.h>
#include <string.h>

// Windows-1252 bytes: 0xE9 is e acute, 0xFB is u circumflex.
static const char* const kMonthNames[2][12] = {
    {"January", "February", "March", "April", "May", "June", "July", "August",
     "September", "October", "November", "December"},
    {"Janvier", "F\xE9vrier", "Mars", "Avril", "Mai", "Juin", "Juillet", "Ao\xFBt",
     "Septembre", "Octobre", "Novembre", "D\xE9" "cembre"},
};

// Index 0 is Monday, so index 6 gives "sun" or "dim".
static const char* const kWeekdayNames[2][7] = {
    {"mon", "tue", "wen", "thu", "fri", "sat", "sun"},
    {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"},
};

char* MonthName(unsigned month, char* buf)
{
    buf[0] = 0;
    // Only languages 0 and 1 have a row in the tables. Any other ui.language, or a month outside
    // 1..12, leaves buf empty instead of reading past a table.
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
    // Sixteen bytes hold the longest name, "September" or "Septembre" (9 bytes plus the
    // terminator).
    char name[16];
    // snprintf cuts the caption at size and keeps it terminated. A bad month gives an empty name,
    // so the caption shows two spaces between the day and the year.
    snprintf(buf, (size_t)size, "%u %s %u", day, MonthName(month, name), year);
}
