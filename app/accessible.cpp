// The description of each painted item for a screen reader, built from the
// hit zones of the last paint and the same texts and records the painters
// read: a day says its weekday, date and how full each booked service is; a
// list row says its covers, guest and tables; a field its name and value; a
// button its label.
#include "app/accessible.h"

#include "app/find.h"
#include "app/keys.h"
#include "screens/backup_mark.h"
#include "screens/book_tools.h"
#include "screens/day_list.h"
#include "screens/service_day.h"
#include "seating/calendar.h"
#include "seating/occupancy.h"
#include "seating/seating.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/date_names.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Formats into a description's text of kAccessibleTextSize bytes; a longer
// text is cut, as the painters cut what does not fit.
static void FormatText(char* buf, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(buf, kAccessibleTextSize, format, args);
    va_end(args);
}

// Appends ", text" (or text alone to an empty buffer), within the buffer.
static void AppendPart(char* buf, const char* text)
{
    char joined[kAccessibleTextSize];
    FormatText(joined, "%s%s%s", buf, buf[0] ? ", " : "", text);
    memcpy(buf, joined, sizeof joined);
}

// The focused item's zone, found once per description.
static const HitZone* gFocusedZone;

static PlatformAccessibleItem* AddItem(PlatformAccessibleItem* items, int* n, int capacity, int role,
                                       const HitZone* zone)
{
    if (*n >= capacity)
        return nullptr;
    PlatformAccessibleItem* item = &items[(*n)++];
    memset(item, 0, sizeof *item);
    item->role = role;
    item->left = zone->left;
    item->top = zone->top;
    item->right = zone->right;
    item->bottom = zone->bottom;
    item->focused = zone == gFocusedZone;
    return item;
}

// "Monday 15 January 2024, 12pm 36 percent free, 7pm full": every service
// booked that day, as the day's bars show it.
static void DescribeDay(char* buf, DayDate date)
{
    char weekday[kTextCapacity];
    int first = DayOfWeek(date.month, date.year);
    LoadText(kTextMonday + (int)((unsigned)first + date.day - 1u) % 7, weekday, sizeof weekday);
    char caption[kTextCapacity];
    FormatDateCaption(caption, sizeof caption, date.day, date.month, date.year);
    FormatText(buf, "%s %s", weekday, caption);

    const OccupancyGrid* grid = ui.occupancy;
    if (!grid || !grid->entries || grid->serviceCount == 0 || date.day < 1 || date.day > 31)
        return;
    unsigned slot;
    if (date.month == ui.viewMonth && date.year == ui.viewYear)
        slot = date.day - 1u;
    else
        slot = 31u + date.day - 1u;
    LoadServiceCache();
    char percentFree[kTextCapacity], full[kTextCapacity];
    LoadText(kTextPercentFree, percentFree, sizeof percentFree);
    LoadText(kTextFull, full, sizeof full);
    for (unsigned s = 0; s < grid->serviceCount && (int)s < ServiceCache.count; s++) {
        const OccupancyEntry* e = &grid->entries[slot * grid->serviceCount + s];
        if (e->reservationCount <= 0)
            continue;
        char name[kTextCapacity];
        name[0] = 0;
        GetServiceName(name, ServiceCache.ids[s]);
        char part[2 * kTextCapacity];
        if (e->freePercent > 0)
            snprintf(part, sizeof part, "%s %d %s", name, e->freePercent, percentFree);
        else
            snprintf(part, sizeof part, "%s %s", name, full);
        AppendPart(buf, part);
    }
}

static int FindRow(int payload)
{
    for (int i = 0; i < ui.rowZones.count && i < ui.rowZones.capacity; i++) {
        if (ui.rowZones.zones[i].payload == payload)
            return i;
    }
    return -1;
}

// The day list's rows: a heading says what the painted heading says; a
// reservation "5 covers, Martin, tables 4,2", the tables as the seating gives
// them, seated afresh as the painter does, and its remark when it has one
// (the painted row only marks it): ", remark nut allergy".
static void DescribeDayListRows(char (*names)[kAccessibleTextSize])
{
    unsigned day = ui.selDay, month = ui.selMonth, year = ui.selYear;
    char coversWord[kTextCapacity], tablesWord[kTextCapacity], remarkWord[kTextCapacity];
    char noTable[kTextCapacity];
    LoadText(kTextCovers, coversWord, sizeof coversWord);
    LoadText(kTextTablesWord, tablesWord, sizeof tablesWord);
    LoadText(kTextRemarkWord, remarkWord, sizeof remarkWord);
    LoadText(kTextNoTable, noTable, sizeof noTable);
    LoadServiceCache();
    for (int s = 0; s < ServiceCache.count; s++) {
        int id = ServiceCache.ids[s];
        ServiceDay sd;
        if (LoadServiceDay(id, day, month, year, &sd) < 0)
            continue;
        int heading = FindRow(-id);
        if (heading >= 0) {
            char name[kTextCapacity];
            name[0] = 0;
            GetServiceName(name, id);
            FormatServiceDayHeading(names[heading], kAccessibleTextSize, name, &sd);
        }
        for (int i = 0; i < sd.count; i++) {
            const ListedParty* p = &sd.parties[i];
            int row = FindRow(p->id);
            if (row < 0)
                continue;
            char guest[kTextCapacity];
            ReadGuestName(guest, p->id);
            // "19:15, 2 covers, Okafor, Arrived, tables 2": the time and a
            // state other than booked as the row shows them.
            char time[16], lead[24] = "", state[kTextCapacity + 4] = "", tables[2 * kTextCapacity + 4] = "";
            FormatPartyTime(time, sizeof time, p);
            if (time[0] != 0)
                snprintf(lead, sizeof lead, "%s, ", time);
            if (p->status != kStatusBooked) {
                char word[kTextCapacity];
                LoadText(kTextBooked + p->status, word, sizeof word);
                snprintf(state, sizeof state, ", %s", word);
            }
            if (p->unseated)
                snprintf(tables, sizeof tables, ", %s", noTable);
            else if (p->status != kStatusNoShow && p->status != kStatusCancelled)
                snprintf(tables, sizeof tables, ", %s %s", tablesWord, PartyTables(&sd, p));
            char remark[kTextCapacity];
            remark[0] = 0;
            GetReservationComment(remark, p->id);
            if (remark[0] != 0)
                FormatText(names[row], "%s%d %s, %s%s%s, %s %s", lead, p->covers, coversWord, guest, state, tables,
                           remarkWord, remark);
            else
                FormatText(names[row], "%s%d %s, %s%s%s", lead, p->covers, coversWord, guest, state, tables);
        }
        ReleaseServiceDay(&sd);
    }
}

// A settings list's row: the record's name, and for a table category its
// capacity and number under the editor's labels.
static void DescribeSettingsRow(char* buf, int id)
{
    if (ui.screen == Screen::Services) {
        GetServiceName(buf, id);
        return;
    }
    GetTableCategoryName(buf, id);
    LoadTableCategoryCache();
    for (int i = 0; i < TableCategoryCache.count; i++) {
        if (TableCategoryCache.ids[i] != id)
            continue;
        char label[kTextCapacity], part[2 * kTextCapacity];
        LoadText(kTextCapacityLabel, label, sizeof label);
        snprintf(part, sizeof part, "%s %d", label, TableCategoryCache.capacities[i]);
        AppendPart(buf, part);
        LoadText(kTextNumber, label, sizeof label);
        snprintf(part, sizeof part, "%s %d", label, TableCategoryCache.numbers[i]);
        AppendPart(buf, part);
    }
}

// A result of Find: "14 March 2024, 12pm, 2 covers, Alice, 0601", what its
// row shows.
static void DescribeFoundRow(char* buf, int id)
{
    for (int k = 0; k < FindIndex.resultCount; k++) {
        const FindEntry* e = &FindIndex.entries[FindIndex.results[k]];
        if (e->id != id)
            continue;
        unsigned key = (unsigned)e->dateKey;
        char caption[kTextCapacity], service[kTextCapacity], covers[kTextCapacity];
        FormatDateCaption(caption, sizeof caption, key % 100u, (key / 100u) % 100u, key / 10000u);
        service[0] = 0;
        GetServiceName(service, e->serviceId);
        LoadText(kTextCovers, covers, sizeof covers);
        FormatText(buf, "%s, %s, %d %s, %s", caption, service, e->covers, covers, FindIndex.texts + e->nameAt);
        if (FindIndex.texts[e->phoneAt])
            AppendPart(buf, FindIndex.texts + e->phoneAt);
        return;
    }
}

static void DescribeRows(PlatformAccessibleItem* items, int* n, int capacity)
{
    static char names[kRowZonesCapacity][kAccessibleTextSize];
    int rows = ui.rowZones.count < ui.rowZones.capacity ? ui.rowZones.count : ui.rowZones.capacity;
    for (int i = 0; i < rows; i++)
        names[i][0] = 0;
    int found = FindScreenShown();
    if (ui.screen == Screen::Book && !found)
        DescribeDayListRows(names);
    for (int i = 0; i < rows; i++) {
        const HitZone* zone = &ui.rowZones.zones[i];
        int heading = ui.screen == Screen::Book && !found && zone->payload < 0;
        PlatformAccessibleItem* item = AddItem(items, n, capacity, heading ? kAccessibleHeading : kAccessibleRow, zone);
        if (!item)
            return;
        if (found)
            DescribeFoundRow(item->name, zone->payload);
        else if (ui.screen == Screen::Book)
            FormatText(item->name, "%s", names[i]);
        else
            DescribeSettingsRow(item->name, zone->payload);
    }
}

// A field's label as drawn, and its value.
static void DescribeField(PlatformAccessibleItem* item, int id)
{
    int label = id;
    const char* text = nullptr;
    int number = 0, isNumber = 0;
    switch (id) {
    case kFieldName:
        text = ui.screen == Screen::Tables ? ui.tableNameText
             : ui.screen == Screen::Services ? ui.serviceNameEditText : ui.nameText;
        break;
    case kFieldPhone: text = ui.phoneText; break;
    case kFieldComment: text = ui.commentText; break;
    case kFieldService: text = ui.serviceNameText; break;
    case kCmdFind: text = ui.findText; break;
    case kFieldPeople:
        isNumber = 1;
        if (ui.screen == Screen::Tables) {
            label = kTextNumber;
            number = ui.tableNumber;
        } else {
            number = ui.people;
        }
        break;
    case kFieldCapacity:
        isNumber = 1;
        number = ui.tableCapacity;
        break;
    default:
        break;
    }
    item->role = IsTextFieldId(id) ? kAccessibleTextField : kAccessibleSpinner;
    LoadText(label, item->name, sizeof item->name);
    if (isNumber)
        FormatText(item->value, "%d", number);
    else if (text)
        FormatText(item->value, "%s", text);
}

// The label a button shows: on the Find screen, the settings menu and lists
// the Cancel button reads "Back", and the lists' "+" is named for what it does.
static int ButtonLabel(int id)
{
    int listShown = FindScreenShown() || ui.screen == Screen::SettingsMenu ||
                    (ui.screen == Screen::Tables && ui.editTableId == kNothingEdited) ||
                    (ui.screen == Screen::Services && ui.editServiceId == kNothingEdited);
    if (id == kCmdCancel && listShown)
        return kTextBack;
    if (id == kCmdCopy && ui.copiedNoteTicks > 0)
        return kTextCopied;
    return id;
}

static int NavigationLabel(int id)
{
    switch (id) {
    case kCmdNextMonth: return kTextNextMonth;
    case kCmdPreviousMonth: return kTextPreviousMonth;
    case kCmdSettings: return kTextSettings;
    default: return id;
    }
}

// A zone over a drawn box (whose right and bottom are just outside it).
static HitZone ZoneOfBox(const RectLTRB* box)
{
    HitZone zone = {};
    zone.left = box->left;
    zone.top = box->top;
    zone.right = box->right - 1;
    zone.bottom = box->bottom - 1;
    return zone;
}

static int DescribeItems(PlatformAccessibleItem* items, int capacity)
{
    int n = 0;
    gFocusedZone = FindFocusedZone();
    int book = ui.screen == Screen::Book && !FindScreenShown();
    const RectLTRB* mark = &ui.backupMarkBox;
    if (book && (ui.backupFailure != 0 || ui.serverAway) && mark->right > mark->left) {
        // Said in full: what failed, why, and that it is tried again.
        HitZone zone = ZoneOfBox(mark);
        PlatformAccessibleItem* item = AddItem(items, &n, capacity, kAccessibleAlert, &zone);
        if (!item)
            return n;
        if (ui.serverAway) {
            LoadText(kTextServerAwaySpoken, item->name, (int)sizeof item->name);
        } else {
            char why[kTextCapacity];
            LoadBackupFailureReason(ui.backupFailure, why, sizeof why);
            FillText(kTextBackupMarkSpoken, item->name, (int)sizeof item->name, why, nullptr, nullptr);
        }
    }
    if (book) {
        for (int i = 0; i < ui.dayCells.count && i < ui.dayCells.capacity; i++) {
            const HitZone* zone = &ui.dayCells.zones[i];
            PlatformAccessibleItem* item = AddItem(items, &n, capacity, kAccessibleDay, zone);
            if (!item)
                return n;
            DescribeDay(item->name, zone->date);
            item->selected = zone->date.day == ui.selDay && zone->date.month == ui.selMonth &&
                             zone->date.year == ui.selYear;
        }
    }
    if (FieldsArePainted()) {
        for (int i = 0; i < ui.fieldZones.count && i < ui.fieldZones.capacity; i++) {
            PlatformAccessibleItem* item = AddItem(items, &n, capacity, kAccessibleTextField, &ui.fieldZones.zones[i]);
            if (!item)
                return n;
            DescribeField(item, ui.fieldZones.zones[i].payload);
        }
    }
    const RectLTRB* card = &ui.guestCardBox;
    if (FieldsArePainted() && ui.panel != Panel::DayList && ui.guestCardText[0] && card->right > card->left) {
        // The card line, said as drawn, after the fields it speaks of.
        HitZone zone = ZoneOfBox(card);
        PlatformAccessibleItem* item = AddItem(items, &n, capacity, kAccessibleStaticText, &zone);
        if (!item)
            return n;
        FormatText(item->name, "%s", ui.guestCardText);
    }
    if (RowsArePainted())
        DescribeRows(items, &n, capacity);
    for (int i = 0; i < ui.buttonZones.count && i < ui.buttonZones.capacity; i++) {
        const HitZone* zone = &ui.buttonZones.zones[i];
        PlatformAccessibleItem* item = AddItem(items, &n, capacity, kAccessibleButton, zone);
        if (!item)
            return n;
        LoadText(ButtonLabel(zone->payload), item->name, sizeof item->name);
    }
    if (book) {
        for (int i = 0; i < ui.toolZones.count && i < ui.toolZones.capacity; i++) {
            const HitZone* zone = &ui.toolZones.zones[i];
            PlatformAccessibleItem* item = AddItem(items, &n, capacity, kAccessibleButton, zone);
            if (!item)
                return n;
            LoadText(zone->payload, item->name, sizeof item->name);
        }
        for (int i = 0; i < ui.navZones.count && i < ui.navZones.capacity; i++) {
            const HitZone* zone = &ui.navZones.zones[i];
            PlatformAccessibleItem* item = AddItem(items, &n, capacity, kAccessibleButton, zone);
            if (!item)
                return n;
            LoadText(NavigationLabel(zone->payload), item->name, sizeof item->name);
        }
    }
    return n;
}

// Asked by a screen reader at any time: it never waits for the book either.
int DescribePaintedItems(PlatformAccessibleItem* items, int capacity)
{
    SetQuietReads(1);
    int n = DescribeItems(items, capacity);
    SetQuietReads(0);
    return n;
}

void PublishPaintedItems(void)
{
    PlatformSetAccessibleDescriber(DescribePaintedItems);
    PlatformAccessibleItemsChanged();
}
