// The day sheet: the selected day written out as plain text for the
// clipboard (and for the tablora-sheet tool), built from the same caches and
// seating as the day list but covering every reservation, scrolled or not.
//
// The text is Windows-1252 like every text inside the program; each line,
// the last one included, ends with CR LF. Nothing is cut: names, phones and
// comments appear whole and the text grows as needed.
#include "screens/day_sheet.h"

#include "platform/platform.h"
#include "seating/calendar.h"
#include "seating/seating.h"
#include "store/store.h"
#include "ui/date_names.h"
#include "ui/ui_state.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

struct SheetText {
    char* bytes;    // NUL-ended; null once an allocation failed
    size_t length;  // bytes before the NUL
    size_t size;    // bytes allocated
};

// Appends formatted text, growing the buffer. An allocation failure frees
// the text and leaves bytes null; later appends then do nothing.
static void AppendSheet(SheetText* sheet, const char* format, ...)
{
    if (!sheet->bytes)
        return;
    va_list args;
    va_start(args, format);
    int needed = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (needed < 0)
        return;
    size_t wanted = sheet->length + (size_t)needed + 1;
    if (wanted > sheet->size) {
        size_t size = sheet->size * 2;
        if (size < wanted)
            size = wanted;
        char* grown = (char*)realloc(sheet->bytes, size);
        if (!grown) {
            free(sheet->bytes);
            sheet->bytes = nullptr;
            return;
        }
        sheet->bytes = grown;
        sheet->size = size;
    }
    va_start(args, format);
    vsnprintf(sheet->bytes + sheet->length, sheet->size - sheet->length, format, args);
    va_end(args);
    sheet->length += (size_t)needed;
}

// Free seats of a seated service as a whole percentage; 0 (Full) when someone
// found no room or the restaurant has no seat.
static unsigned SheetFreePercent(int result, int totalSeats, int freeSeats)
{
    if (result != 0 || totalSeats <= 0 || freeSeats <= 0)
        return 0;
    return (unsigned)((unsigned long long)freeSeats * 100u / (unsigned)totalSeats);
}

static void AppendHeading(SheetText* sheet, const char* serviceName, unsigned percent)
{
    if (ui.language == 1) {
        if (percent != 0)
            AppendSheet(sheet, "*** %s- %u%% libre\r\n", serviceName, percent);
        else
            AppendSheet(sheet, "*** %s- Complet\r\n", serviceName);
    } else {
        if (percent != 0)
            AppendSheet(sheet, "*** %s- Free %u%%\r\n", serviceName, percent);
        else
            AppendSheet(sheet, "*** %s- Full\r\n", serviceName);
    }
}

// One service of the selected day: its heading (or "**name" when it has no
// reservation) and a line per party.
static void AppendService(SheetText* sheet, int serviceId, int withTables)
{
    unsigned day = ui.selDay, month = ui.selMonth, year = ui.selYear;
    int totalSeats = 0, freeSeats = 0;
    char* tableTexts = nullptr;
    int result = ComputeSeating(serviceId, day, month, year, &totalSeats, &freeSeats, nullptr,
                                withTables ? &tableTexts : nullptr);
    if (result < 0) {
        free(tableTexts);
        return;
    }

    char serviceName[kTextCapacity] = "";
    int first = FirstReservationOn(serviceId, (int)day, (int)month, (int)year);
    GetServiceName(serviceName, serviceId);
    if (first < 0) {
        AppendSheet(sheet, "**%s\r\n", serviceName);
        free(tableTexts);
        return;
    }
    AppendHeading(sheet, serviceName, SheetFreePercent(result, totalSeats, freeSeats));

    // The slot of a party is its position among the service's reservations of
    // the day, counting those that get no line.
    int position = 0;
    for (int id = first; id >= 0;
         id = NextReservationOn(id, serviceId, (int)day, (int)month, (int)year), position++) {
        char name[kTextCapacity] = "", phone[kTextCapacity] = "", comment[kTextCapacity] = "";
        if (GetReservationName(name, id) != 0 || GetReservationPhone(phone, id) != 0 ||
            GetReservationComment(comment, id) != 0)
            continue;
        int covers = CachedPeople(id);
        if (covers < 1)
            continue;
        if (withTables) {
            const char* tables = tableTexts ? tableTexts + (size_t)position * kTableTextSize : "";
            AppendSheet(sheet, "%u:%s %s %s\t%s\r\n", (unsigned)covers, name, phone, comment, tables);
        } else {
            AppendSheet(sheet, "%u:%s %s %s\r\n", (unsigned)covers, name, phone, comment);
        }
    }
    free(tableTexts);
}

int BuildDaySheet(int withTables, char** text, int* length)
{
    SheetText sheet;
    sheet.size = 1024;
    sheet.length = 0;
    sheet.bytes = (char*)malloc(sheet.size);
    *text = nullptr;
    if (length)
        *length = 0;
    if (!sheet.bytes)
        return -1;
    sheet.bytes[0] = 0;

    char caption[kTextCapacity];
    FormatDateCaption(caption, sizeof caption, ui.selDay, ui.selMonth, ui.selYear);
    AppendSheet(&sheet, "%s\r\n", caption);

    if (LoadServiceCache() >= 0) {
        for (int i = 0; i < ServiceCache.count && ServiceCache.ids[i] >= 0; i++)
            AppendService(&sheet, ServiceCache.ids[i], withTables);
    }

    if (!sheet.bytes)
        return -1;
    *text = sheet.bytes;
    if (length)
        *length = (int)sheet.length;
    return 0;
}

int CopyDaySheet(void)
{
    PlatformBeginWaitCursor();
    char* text = nullptr;
    int length = 0;
    int result = -1;
    if (BuildDaySheet(0, &text, &length) == 0 && PlatformSetClipboardText(text) == 0)
        result = 0;
    free(text);
    PlatformEndWaitCursor();
    return result;
}
