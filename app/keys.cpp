// The keyboard: a focus over the items of the last paint, moved by Tab and
// the arrows, and the keys that act on the focused item through the click
// actions. What a key does is what a click on that item does; only the way
// the item is chosen differs.
//
// Sections:
//   [SECTION] Focus order
//   [SECTION] Calendar keys
//   [SECTION] Row keys
//   [SECTION] Field keys
//   [SECTION] Dispatch
//   [SECTION] Focus cursor
#include "app/keys.h"

#include "app/clicks.h"
#include "app/find.h"
#include "platform/framework.h"
#include "screens/book_tools.h"
#include "screens/widgets.h"
#include "seating/calendar.h"
#include "seating/occupancy.h"

enum {
    kFocusStopsCapacity = kNavZonesCapacity + 1 + 1 + kFieldZonesCapacity + kButtonZonesCapacity +
                          kToolZonesCapacity,
    kFocusPenWidth = 3,
    kFocusInset = 2,      // pixels between an item's edge and the cursor inside it
    kRowMargin = 2,       // pixels kept between a focused row and the list's bottom edge
};

// A purple none of the screens uses, so that the cursor reads on every colour.
enum : unsigned { kFocusColour = 0xC02090 };

// ===========================================================================
// [SECTION] Focus order
// ===========================================================================

// One place the focus can be: a kind, its payload, and its zone in the last
// paint (null for the calendar while the selected day is not shown).
struct FocusStop {
    FocusKind kind;
    int payload;
    const HitZone* zone;
};

static int SameDate(const DayDate& d, unsigned day, unsigned month, unsigned year)
{
    return d.day == day && d.month == month && d.year == year;
}

static const HitZone* FindSelectedDayCell(void)
{
    for (int i = 0; i < ui.dayCells.count && i < ui.dayCells.capacity; i++) {
        if (SameDate(ui.dayCells.zones[i].date, ui.selDay, ui.selMonth, ui.selYear))
            return &ui.dayCells.zones[i];
    }
    return nullptr;
}

static const HitZone* FindZoneByPayload(const HitTable* table, int payload)
{
    for (int i = 0; i < table->count && i < table->capacity; i++) {
        if (table->zones[i].payload == payload)
            return &table->zones[i];
    }
    return nullptr;
}

int FieldsArePainted(void)
{
    if (FindScreenShown())
        return 1;
    switch (ui.screen) {
    case Screen::Book: return ui.panel != Panel::DayList;
    case Screen::Tables: return ui.editTableId != kNothingEdited;
    case Screen::Services: return ui.editServiceId != kNothingEdited;
    case Screen::SettingsMenu: return 0;
    }
    return 0;
}

int RowsArePainted(void)
{
    // The Find screen's rows are its results, and always react.
    if (FindScreenShown())
        return 1;
    switch (ui.screen) {
    case Screen::Book: return ui.panel == Panel::DayList && RowsReact();
    case Screen::Tables:
    case Screen::Services: return RowsReact();
    case Screen::SettingsMenu: return 0;
    }
    return 0;
}

static int AddStop(FocusStop* stops, int n, FocusKind kind, int payload, const HitZone* zone)
{
    if (n >= kFocusStopsCapacity)
        return n;
    stops[n].kind = kind;
    stops[n].payload = payload;
    stops[n].zone = zone;
    return n + 1;
}

static int AddTableStops(FocusStop* stops, int n, FocusKind kind, const HitTable* table)
{
    for (int i = 0; i < table->count && i < table->capacity; i++)
        n = AddStop(stops, n, kind, table->zones[i].payload, &table->zones[i]);
    return n;
}

// The focus order of the last paint. The list rows are one stop, on the
// focused row (the first row when none of them is focused).
static int ListFocusStops(FocusStop* stops)
{
    int n = 0;
    int book = ui.screen == Screen::Book && !FindScreenShown();
    if (book && ui.dayCells.count > 0)
        n = AddStop(stops, n, FocusKind::Calendar, 0, FindSelectedDayCell());
    // Find's field comes before its results; elsewhere rows and fields are
    // never painted together.
    if (FieldsArePainted())
        n = AddTableStops(stops, n, FocusKind::Field, &ui.fieldZones);
    // Find records no zone for its field while the edit box lies over it; the
    // box still has its place in the order.
    if (FindScreenShown() && ui.inlineEditor.editWindow && ui.inlineEditor.editTarget == ui.findText &&
        !FindZoneByPayload(&ui.fieldZones, kCmdFind))
        n = AddStop(stops, n, FocusKind::Field, kCmdFind, nullptr);
    if (RowsArePainted() && ui.rowZones.count > 0) {
        const HitZone* row = nullptr;
        if (ui.focusKind == (int)FocusKind::Row)
            row = FindZoneByPayload(&ui.rowZones, ui.focusPayload);
        if (!row)
            row = &ui.rowZones.zones[0];
        n = AddStop(stops, n, FocusKind::Row, row->payload, row);
    }
    n = AddTableStops(stops, n, FocusKind::Button, &ui.buttonZones);
    if (book) {
        n = AddTableStops(stops, n, FocusKind::Tool, &ui.toolZones);
        n = AddTableStops(stops, n, FocusKind::Navigation, &ui.navZones);
    }
    return n;
}

// The index of the focused stop, or -1 when the focus names nothing painted.
static int FindFocusedStop(const FocusStop* stops, int n)
{
    for (int i = 0; i < n; i++) {
        if ((int)stops[i].kind != ui.focusKind)
            continue;
        if (stops[i].kind == FocusKind::Calendar || stops[i].payload == ui.focusPayload)
            return i;
    }
    return -1;
}

static void FocusOn(FocusKind kind, int payload)
{
    ui.focusKind = (int)kind;
    ui.focusPayload = payload;
}

// The field whose edit box is open, or 0: the box is where typing goes,
// however it was opened, so the focus is there too.
static int FieldOfOpenEditor(void)
{
    const InlineEditor* ed = &ui.inlineEditor;
    if (!ed->editWindow || !FieldsArePainted())
        return 0;
    if (ed->numericTarget)
        return kFieldPeople;
    if (ed->editTarget == ui.nameText || ed->editTarget == ui.tableNameText ||
        ed->editTarget == ui.serviceNameEditText)
        return kFieldName;
    if (ed->editTarget == ui.phoneText)
        return kFieldPhone;
    if (ed->editTarget == ui.commentText)
        return kFieldComment;
    if (ed->editTarget == ui.findText)
        return kCmdFind;
    return 0;
}

void SettleFocus(void)
{
    int editing = FieldOfOpenEditor();
    if (editing)
        FocusOn(FocusKind::Field, editing);
    FocusStop stops[kFocusStopsCapacity];
    int n = ListFocusStops(stops);
    int i = FindFocusedStop(stops, n);
    if (i >= 0) {
        // The row stop stands on the first row when the focused one is gone.
        ui.focusPayload = stops[i].payload;
        return;
    }
    if (n > 0)
        FocusOn(stops[0].kind, stops[0].payload);
    else
        FocusOn(FocusKind::None, 0);
}

const HitZone* FindFocusedZone(void)
{
    FocusStop stops[kFocusStopsCapacity];
    int n = ListFocusStops(stops);
    int i = FindFocusedStop(stops, n);
    return i >= 0 ? stops[i].zone : nullptr;
}

// ===========================================================================
// [SECTION] Calendar keys
// ===========================================================================

static unsigned MonthIndex(unsigned month, unsigned year)
{
    return year * 12u + (month - 1u);
}

// The months follow the selected date: when it leaves the months shown, they
// move so that it is the first (going back) or the last (going on) shown,
// one month at a time through the calendar's own arrows when that is enough.
static void ShowMonthOf(unsigned month, unsigned year)
{
    int shown = ui.canvasWidth >= ui.canvasHeight ? 2 : 1;
    int offset = (int)MonthIndex(month, year) - (int)MonthIndex(ui.viewMonth, ui.viewYear);
    if (offset >= 0 && offset < shown)
        return;
    int move = offset < 0 ? offset : offset - (shown - 1);
    if (move == 1) {
        DoNavigation(kCmdNextMonth);
        return;
    }
    if (move == -1) {
        DoNavigation(kCmdPreviousMonth);
        return;
    }
    unsigned first = MonthIndex(month, year) - (unsigned)(offset < 0 ? 0 : shown - 1);
    ui.viewMonth = first % 12u + 1u;
    ui.viewYear = first / 12u;
    RebuildOccupancy();
}

// Selects `date` as a click on its cell does, the months following.
static void GoToDate(DayDate date)
{
    ShowMonthOf(date.month, date.year);
    SelectDay(date);
    FocusOn(FocusKind::Calendar, 0);
}

static void MoveSelectedDay(int days)
{
    DayDate d = {ui.selDay, ui.selMonth, ui.selYear};
    for (; days > 0; days--) {
        if ((int)++d.day > DaysInMonth(d.month, d.year)) {
            d.day = 1;
            if (++d.month == 13) {
                d.month = 1;
                d.year++;
            }
        }
    }
    for (; days < 0; days++) {
        if (--d.day == 0) {
            if (--d.month == 0) {
                d.month = 12;
                d.year--;
            }
            d.day = (unsigned)DaysInMonth(d.month, d.year);
        }
    }
    GoToDate(d);
}

// The same day of the month before or after, the last day of a shorter one.
static void MoveSelectedMonth(int step)
{
    DayDate d = {ui.selDay, ui.selMonth, ui.selYear};
    unsigned index = MonthIndex(d.month, d.year) + (unsigned)step;
    d.month = index % 12u + 1u;
    d.year = index / 12u;
    unsigned last = (unsigned)DaysInMonth(d.month, d.year);
    if (d.day > last)
        d.day = last;
    GoToDate(d);
}

static void GoToToday(void)
{
    GoToDate(DayDate{ui.todayDay, ui.todayMonth, ui.todayYear});
}

// The keys of the calendar; 1 when the key is one of them.
static int DoCalendarKey(int key)
{
    switch (key) {
    case kKeyLeft: MoveSelectedDay(-1); return 1;
    case kKeyRight: MoveSelectedDay(+1); return 1;
    case kKeyUp: MoveSelectedDay(-7); return 1;
    case kKeyDown: MoveSelectedDay(+7); return 1;
    default: return 0;
    }
}

// ===========================================================================
// [SECTION] Row keys
// ===========================================================================

// Scrolls the list (the day list, or Find's results) so that the row lies
// whole inside its visible part: below the caption (no row is taller than the
// caption's gap above the region's top) and a little above the bottom edge,
// so that the next row is painted and recorded too.
static void ScrollRowIntoView(const HitZone* row)
{
    int* offset = &ui.scrollOffset;
    int max = ui.scrollMax;
    const RectLTRB* region = &ui.dragRegion;
    if (FindScreenShown()) {
        offset = &ui.findScroll;
        max = ui.findScrollMax;
        region = &ui.findDragRegion;
    } else if (ui.screen != Screen::Book) {
        return;
    }
    int tallest = 0;
    for (int i = 0; i < ui.rowZones.count && i < ui.rowZones.capacity; i++) {
        int h = ui.rowZones.zones[i].bottom - ui.rowZones.zones[i].top;
        if (h > tallest)
            tallest = h;
    }
    int visibleTop = region->top + tallest;
    int visibleBottom = region->bottom - kRowMargin;
    if (row->bottom > visibleBottom)
        *offset += row->bottom - visibleBottom;
    else if (row->top < visibleTop)
        *offset -= visibleTop - row->top;
    if (*offset > max)
        *offset = max;
    if (*offset < 0)
        *offset = 0;
}

static void MoveRowFocus(int step)
{
    const HitTable* rows = &ui.rowZones;
    int n = rows->count < rows->capacity ? rows->count : rows->capacity;
    int i = 0;
    while (i < n && rows->zones[i].payload != ui.focusPayload)
        i++;
    if (i == n)
        i = 0;
    int j = i + step;
    if (j < 0 || j >= n)
        return;
    FocusOn(FocusKind::Row, rows->zones[j].payload);
    ScrollRowIntoView(&rows->zones[j]);
}

// Enter on a row: what a click on it does. An editor opened by it takes the
// focus to its first field.
static void PressRow(int id)
{
    if (FindScreenShown()) {
        // A result: its day in the calendar, the reservation in the editor.
        ShowFoundReservation(id);
        if (!FindScreenShown())
            FocusOn(FocusKind::Field, kFieldName);
        return;
    }
    if (!RowsReact())
        return;
    DoRow(id);
    if (FieldsArePainted() || (ui.screen == Screen::Book && ui.panel != Panel::DayList))
        FocusOn(FocusKind::Field, kFieldName);
}

// ===========================================================================
// [SECTION] Field keys
// ===========================================================================

int IsTextFieldId(int id)
{
    return id == kFieldName || id == kFieldPhone || id == kFieldComment || id == kCmdFind;
}

// Opens a text field's edit box as a click on it does.
static void OpenTextField(const HitZone* zone)
{
    if (!zone)
        return; // its box is open already
    if (FindScreenShown()) {
        // Find's own click handling opens its box and follows the typing.
        HandleClick((zone->left + zone->right) / 2, (zone->top + zone->bottom) / 2);
        return;
    }
    DoField(zone, zone->left);
}

// A column of the zone that lies in that part of a spinner field, as the
// widgets that draw the boxes tell it.
static int ColumnOfSpinnerPart(const HitZone* zone, SpinnerPart part)
{
    for (int x = zone->right; x >= zone->left; x--) {
        if (FindSpinnerPart(zone->right, x) == part)
            return x;
    }
    return zone->left;
}

// Enter on a field: a text field opens its edit box, the covers their number
// editor, as a click on the value does; the other spinners have no editor.
static void PressField(const HitZone* zone)
{
    int id = zone->payload;
    if (IsTextFieldId(id))
        OpenTextField(zone);
    else if (id == kFieldPeople && ui.screen == Screen::Book)
        DoField(zone, ColumnOfSpinnerPart(zone, SpinnerPart::Value));
}

static int DoFieldKey(const HitZone* zone, int key)
{
    if (!zone)
        return 0;
    int id = zone->payload;
    if (key == kKeyEnter || key == kKeySpace) {
        PressField(zone);
        return 1;
    }
    if (IsTextFieldId(id))
        return 0;
    if (key == kKeyUp || key == kKeyPlus) {
        DoField(zone, ColumnOfSpinnerPart(zone, SpinnerPart::Plus));
        return 1;
    }
    if (key == kKeyDown || key == kKeyMinus) {
        DoField(zone, ColumnOfSpinnerPart(zone, SpinnerPart::Minus));
        return 1;
    }
    return 0;
}

// ===========================================================================
// [SECTION] Dispatch
// ===========================================================================

// Tab and Shift+Tab: the next or previous stop, wrapping round. Leaving a
// field commits its edit box; arriving on a text field opens it.
static void MoveFocus(int step)
{
    CloseInlineEditor();
    FocusStop stops[kFocusStopsCapacity];
    int n = ListFocusStops(stops);
    if (n == 0)
        return;
    int i = FindFocusedStop(stops, n);
    if (i < 0)
        i = step > 0 ? n - 1 : 0;
    i = (i + step + n) % n;
    FocusOn(stops[i].kind, stops[i].payload);
    if (stops[i].kind == FocusKind::Row)
        ScrollRowIntoView(stops[i].zone);
    if (stops[i].kind == FocusKind::Field && IsTextFieldId(stops[i].payload))
        OpenTextField(stops[i].zone);
}

// What a press of a button or hot spot changed beyond itself: the focus
// then starts again on the new screen rather than on whatever now carries
// the same id there.
struct ScreenShape {
    Screen screen;
    Panel panel;
    int editTableId, editServiceId;
    int findShown;
};

static ScreenShape CurrentShape(void)
{
    return ScreenShape{ui.screen, ui.panel, ui.editTableId, ui.editServiceId, FindScreenShown()};
}

static int SameShape(const ScreenShape& a, const ScreenShape& b)
{
    return a.screen == b.screen && a.panel == b.panel && a.editTableId == b.editTableId &&
           a.editServiceId == b.editServiceId && a.findShown == b.findShown;
}

static void PressStop(const FocusStop* stop)
{
    ScreenShape before = CurrentShape();
    switch (stop->kind) {
    case FocusKind::Button:
        // The Find screen's one button is Back.
        if (FindScreenShown())
            CloseFindScreen();
        else
            DoButton(stop->payload);
        break;
    case FocusKind::Tool:
        DoBookTool(stop->payload);
        break;
    case FocusKind::Navigation:
        DoNavigation(stop->payload);
        break;
    default:
        return;
    }
    if (!SameShape(before, CurrentShape()))
        FocusOn(FocusKind::None, 0);
}

// Find and Print from the keyboard, while the book screen offers them.
static int PressTool(int id)
{
    for (int i = 0; i < ui.toolZones.count && i < ui.toolZones.capacity; i++) {
        if (ui.toolZones.zones[i].payload != id)
            continue;
        if (ui.screen != Screen::Book || FindScreenShown())
            return 0;
        FocusStop stop = {FocusKind::Tool, id, &ui.toolZones.zones[i]};
        PressStop(&stop);
        return 1;
    }
    return 0;
}

static int DoShortcut(int key)
{
    switch (key) {
    case kKeyC:
        DoButton(kCmdCopy);
        return 1;
    case kKeyF:
        return PressTool(kCmdFind);
    case kKeyP:
        return PressTool(kCmdPrint);
    default:
        return 0;
    }
}

int HandleKey(int key, int modifiers)
{
    if (key == kKeyNone)
        return 0;
    ui.focusVisible = 1;
    int editing = ui.inlineEditor.editWindow != nullptr;

    if (key == kKeyTab || key == kKeyBacktab) {
        MoveFocus(key == kKeyBacktab || (modifiers & kKeyShift) ? -1 : +1);
        return 1;
    }
    // Escape and Enter close an open edit box, keeping its text, as a click
    // elsewhere does; every other key belongs to the box while it is open.
    if (editing) {
        if (key != kKeyEscape && key != kKeyEnter)
            return 0;
        CloseInlineEditor();
        return 1;
    }
    if (key == kKeyEscape) {
        // Out of the Find screen, as its Back does.
        if (!FindScreenShown())
            return 0;
        CloseFindScreen();
        FocusOn(FocusKind::None, 0);
        return 1;
    }
    if (modifiers & kKeyControl)
        return DoShortcut(key);

    if (ui.screen == Screen::Book && !FindScreenShown()) {
        switch (key) {
        case kKeyPageUp: MoveSelectedMonth(-1); return 1;
        case kKeyPageDown: MoveSelectedMonth(+1); return 1;
        case kKeyHome: GoToToday(); return 1;
        default: break;
        }
    }

    FocusStop stops[kFocusStopsCapacity];
    int n = ListFocusStops(stops);
    int i = FindFocusedStop(stops, n);
    if (i < 0) {
        // Nothing focused yet: the first key only shows where the focus is,
        // except for the calendar's keys, which need no focus to mean something.
        if (n > 0 && stops[0].kind == FocusKind::Calendar)
            return DoCalendarKey(key);
        return 1;
    }
    const FocusStop* stop = &stops[i];
    int press = key == kKeyEnter || key == kKeySpace;
    switch (stop->kind) {
    case FocusKind::Calendar:
        if (press) {
            // Into the day list, where Enter acts on a row.
            if (n > i + 1 && stops[i + 1].kind == FocusKind::Row)
                FocusOn(FocusKind::Row, stops[i + 1].payload);
            return 1;
        }
        return DoCalendarKey(key);
    case FocusKind::Row:
        if (press) {
            PressRow(stop->payload);
            return 1;
        }
        if (key == kKeyUp || key == kKeyDown) {
            MoveRowFocus(key == kKeyUp ? -1 : +1);
            return 1;
        }
        // A party's state in one key: Arrived, No-show, cancelled (X), Booked.
        if (ui.screen == Screen::Book && stop->payload > 0 && modifiers == 0) {
            int status = key == kKeyA ? kStatusArrived : key == kKeyN ? kStatusNoShow
                         : key == kKeyX ? kStatusCancelled : key == kKeyB ? kStatusBooked : -1;
            if (status >= 0) {
                SetPartyStatus(stop->payload, status);
                return 1;
            }
        }
        return 0;
    case FocusKind::Field:
        return DoFieldKey(stop->zone, key);
    case FocusKind::Button:
    case FocusKind::Tool:
    case FocusKind::Navigation:
        if (press) {
            PressStop(stop);
            return 1;
        }
        return 0;
    case FocusKind::None:
        return 0;
    }
    return 0;
}

// ===========================================================================
// [SECTION] Focus cursor
// ===========================================================================

void DrawFocusCursor(void)
{
    if (!ui.focusVisible)
        return;
    const HitZone* zone = FindFocusedZone();
    if (!zone)
        return;
    // A day cell holds little more than its number: the cursor goes round it,
    // outside the selection's outline. Elsewhere it lies inside the item,
    // clear of the neighbours' frames; a list row's is thinner, as rows touch
    // and their text fills them.
    int inset = kFocusInset, pen = kFocusPenWidth;
    if (ui.focusKind == (int)FocusKind::Calendar)
        inset = -kFocusPenWidth - 1;
    else if (ui.focusKind == (int)FocusKind::Row)
        pen = kFocusPenWidth - 1;
    DrawFrame(zone->left + inset, zone->top + inset, zone->right + 1 - inset, zone->bottom + 1 - inset, pen,
              kFocusColour);
}
