// The day sheet: the selected day written out as plain text for the
// clipboard (and for the tablora-sheet tool), built from the same caches and
// seating as the day list but covering every reservation, scrolled or not.
//
// The text is Windows-1252 like every text inside the program; each line,
// the last one included, ends with CR LF. Nothing is cut: names, phones and
// comments appear whole and the text grows as needed, but a control
// character stored inside one (by another program) is written as a space, so
// that a text can never forge a line of its own.
#include "screens/day_sheet.h"

#include "platform/platform.h"
#include "seating/calendar.h"
#include "screens/service_day.h"
#include "seating/seating.h"
#include "ui/texts.h"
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
// reservation) and a line per party, in the list's order. A party's time
// comes first and its state (when not booked) after its remark, so that a
// day that uses neither reads exactly as it always has.
static void AppendService(SheetText* sheet, int serviceId, int withTables)
{
    unsigned day = ui.selDay, month = ui.selMonth, year = ui.selYear;
    ServiceDay sd;
    if (LoadServiceDay(serviceId, day, month, year, &sd) < 0)
        return;

    char serviceName[kTextCapacity] = "";
    GetServiceName(serviceName, serviceId);
    FlattenOutputText(serviceName);
    if (sd.seating.reservationCount == 0) {
        AppendSheet(sheet, "**%s\r\n", serviceName);
        ReleaseServiceDay(&sd);
        return;
    }
    if (sd.seating.unseatedCovers > 0) {
        char heading[kTextCapacity];
        FormatServiceDayHeading(heading, sizeof heading, serviceName, &sd);
        AppendSheet(sheet, "*** %s\r\n", heading);
    } else {
        AppendHeading(sheet, serviceName, SheetFreePercent(sd.seating.result, sd.seating.totalSeats,
                                                           sd.seating.freeSeats));
    }

    char noTable[kTextCapacity];
    LoadText(kTextNoTable, noTable, sizeof noTable);
    for (int i = 0; i < sd.count; i++) {
        const ListedParty* p = &sd.parties[i];
        char name[kTextCapacity], phone[kTextCapacity], comment[kTextCapacity];
        if (p->covers < 1 || ReadPartyTexts(p->id, name, phone, comment) != 0)
            continue;
        char time[16];
        FormatPartyTime(time, sizeof time, p);
        if (time[0] != 0)
            AppendSheet(sheet, "%s ", time);
        AppendSheet(sheet, "%u:%s %s %s", (unsigned)p->covers, name, phone, comment);
        if (p->status != kStatusBooked) {
            char state[kTextCapacity];
            LoadText(kTextBooked + p->status, state, sizeof state);
            AppendSheet(sheet, " [%s]", state);
        }
        if (withTables) {
            int away = p->status == kStatusNoShow || p->status == kStatusCancelled;
            AppendSheet(sheet, "\t%s", away ? "" : p->unseated ? noTable : PartyTables(&sd, p));
        }
        AppendSheet(sheet, "\r\n");
    }
    ReleaseServiceDay(&sd);
}

int ReadPartyTexts(int id, char* name, char* phone, char* remark)
{
    name[0] = phone[0] = remark[0] = 0;
    if (GetReservationName(name, id) != 0 || GetReservationPhone(phone, id) != 0 ||
        GetReservationComment(remark, id) != 0)
        return -1;
    FlattenOutputText(name);
    FlattenOutputText(phone);
    FlattenOutputText(remark);
    return 0;
}

void FlattenOutputText(char* text)
{
    for (char* p = text; *p; p++) {
        if ((unsigned char)*p < 0x20)
            *p = ' ';
    }
}

int BuildEveningText(char** text, int* length)
{
    static const char* const kStateWords[4] = {"booked", "arrived", "no-show", "cancelled"};
    SheetText sheet = {(char*)malloc(1024), 0, 1024};
    *text = nullptr;
    *length = 0;
    if (!sheet.bytes)
        return -1;
    sheet.bytes[0] = 0;
    LoadServiceCache();
    for (int s = 0; s < ServiceCache.count; s++) {
        int serviceId = ServiceCache.ids[s];
        ServiceDay sd;
        if (LoadServiceDay(serviceId, ui.selDay, ui.selMonth, ui.selYear, &sd) < 0)
            continue;
        char service[kTextCapacity] = "";
        GetServiceName(service, serviceId);
        FlattenOutputText(service);
        for (int i = 0; i < sd.count; i++) {
            const ListedParty* p = &sd.parties[i];
            char name[kTextCapacity] = "";
            if (p->covers < 1 || GetReservationName(name, p->id) != 0)
                continue;
            FlattenOutputText(name);
            char time[16];
            FormatPartyTime(time, sizeof time, p);
            int away = p->status == kStatusNoShow || p->status == kStatusCancelled;
            const char* tables = away ? "" : p->unseated ? "none" : PartyTables(&sd, p);
            AppendSheet(&sheet, "%s\t%s\t%d\t%s\t%s\t%s\n", service, time, p->covers, name,
                        kStateWords[p->status], tables);
        }
        ReleaseServiceDay(&sd);
    }
    if (!sheet.bytes)
        return -1;
    *text = sheet.bytes;
    *length = (int)sheet.length;
    return 0;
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
