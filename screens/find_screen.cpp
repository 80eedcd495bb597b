// The Find screen, painted over the whole canvas while ui.findShown is set.
// It draws with the widgets of the other screens: a labelled text field (the
// edit box lies over it while the user types), a large Back button, and a
// list that scrolls by dragging with the day list's scroll bar.
#include "screens/find_screen.h"

#include "platform/platform.h"
#include "screens/book_tools.h"
#include "screens/widgets.h"
#include "seating/calendar.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/date_names.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>

enum {
    kFieldHeight = 50,       // as the settings editors' name row
    kBackWidth = 138,
    kMinRowHeight = 44,      // a finger's height
    kPastColour = 0x808080,  // the day of a past reservation, as service headings
};

FindLayout ComputeFindLayout(int right, int bottom)
{
    FindLayout lay;
    lay.backX = right - 5 - kBackWidth;
    lay.backY = 14;
    lay.fieldLeft = 10;
    lay.fieldTop = 10;
    lay.fieldRight = lay.backX - 10;
    lay.fieldBottom = 10 + kFieldHeight;
    lay.listTop = lay.fieldBottom + 10;
    lay.rowH = (bottom - 5) / 12;
    if (lay.rowH < kMinRowHeight)
        lay.rowH = kMinRowHeight;
    return lay;
}

void FormatFoundDate(char* buf, int size, int dateKey)
{
    unsigned year = (unsigned)dateKey / 10000u;
    unsigned month = ((unsigned)dateKey / 100u) % 100u;
    unsigned day = (unsigned)dateKey % 100u;
    char weekday[8] = "";
    if (month >= 1 && month <= 12 && day >= 1)
        WeekdayAbbrev((unsigned)(DayOfWeek(month, year) + (int)day - 1) % 7u, weekday);
    char caption[kTextCapacity];
    FormatDateCaption(caption, sizeof caption, day, month, year);
    snprintf(buf, (size_t)size, "%s %s", weekday, caption);
}

// One result: the day and service on the upper line, the party on the lower.
static void DrawResultRow(const FindEntry* e, int upcoming, int rowTop, int rowH, int right)
{
    char date[kTextCapacity], service[kTextCapacity], line[2 * kTextCapacity];
    FormatFoundDate(date, sizeof date, e->dateKey);
    service[0] = 0;
    GetServiceName(service, e->serviceId);
    snprintf(line, sizeof line, "%s  %s", date, service);
    int half = rowH / 2;
    DrawFittedText(line, 15, rowTop + 2, right - 20, rowTop + half, upcoming ? (unsigned)kNavy : (unsigned)kPastColour,
                   TextAlign::Left);

    const char* name = FindIndex.texts + e->nameAt;
    const char* phone = FindIndex.texts + e->phoneAt;
    int lineH = rowH - half - 2;
    // The phone keeps its natural width at the right; the name fits left of it.
    int phoneWidth = PlatformTextWidth(phone, lineH, 0);
    if (phoneWidth < 0)
        phoneWidth = 0;
    int phoneLeft = right - 20 - phoneWidth;
    snprintf(line, sizeof line, "%d:%s", e->covers, name);
    int nameRight = phone[0] ? phoneLeft - 10 : right - 20;
    DrawFittedText(line, 15, rowTop + half, nameRight, rowTop + half + lineH, kBlack, TextAlign::Left);
    if (phone[0])
        DrawFittedText(phone, right - 20, rowTop + half, right - 20, rowTop + half + lineH, kDarkGrey,
                       TextAlign::Right);
}

void DrawFindScreen(int right, int bottom)
{
    FindLayout lay = ComputeFindLayout(right, bottom);
    DrawFrame(5, 5, right, bottom, 2, kBlack);
    ui.buttonZones.count = 0;
    ui.fieldZones.count = 0;
    ui.rowZones.count = 0;

    DrawTextField(kTextFind, lay.fieldLeft, lay.fieldTop, lay.fieldRight, lay.fieldBottom, ui.findText);
    // While the edit box lies over the field a tap there belongs to the box.
    if (!ui.inlineEditor.editWindow)
        AddHitZone(&ui.fieldZones, lay.fieldLeft, lay.fieldTop, lay.fieldRight, lay.fieldBottom, kCmdFind);
    DrawLabeledButton(kTextBack, kBmpButton, lay.backX, lay.backY);
    AddHitZone(&ui.buttonZones, lay.backX, 10, lay.backX + kBackWidth, 60, kCmdCancel);
    DrawLine(5, lay.listTop, right, lay.listTop);

    int listBottom = bottom - 2;
    int visible = listBottom - lay.listTop;
    int count = FindIndex.loaded ? FindIndex.resultCount : 0;
    long long content = (long long)count * lay.rowH;
    int scrollMax = content > visible ? (int)(content - visible) : 0;
    ui.findScrollMax = scrollMax;
    if (ui.findScroll > scrollMax)
        ui.findScroll = scrollMax;
    if (ui.findScroll < 0)
        ui.findScroll = 0;
    ui.findDragRegion = RectLTRB{5, lay.listTop, right, bottom};

    if (count == 0) {
        // Before anything is typed, a hint; after, word that nothing matched.
        int hint = kTextFindHint;
        for (const char* p = ui.findText; *p; p++)
            if (*p != ' ' && *p != '\t')
                hint = kTextNothingFound;
        char text[kTextCapacity];
        LoadText(hint, text, sizeof text);
        DrawFittedText(text, 15, lay.listTop + 10, right - 15, lay.listTop + 10 + lay.rowH / 2, kGrey,
                       TextAlign::Left);
        return;
    }

    int rowRight = scrollMax > 0 ? right - 15 : right;
    PlatformSetClip(ui.backDc, 5, lay.listTop + 1, right, listBottom);
    unsigned d = 0, m = 0, y = 0;
    PlatformToday(&d, &m, &y);
    int todayKey = MakeDateKey(d, m, y);
    // Only the rows in view are drawn and recorded.
    int first = ui.findScroll / lay.rowH;
    for (int k = first; k < count; k++) {
        int rowTop = lay.listTop + k * lay.rowH - ui.findScroll;
        if (rowTop >= listBottom)
            break;
        const FindEntry* e = &FindIndex.entries[FindIndex.results[k]];
        DrawResultRow(e, e->dateKey >= todayKey, rowTop, lay.rowH, rowRight);
        if (rowTop + lay.rowH > lay.listTop)
            AddHitZone(&ui.rowZones, 5, rowTop < lay.listTop ? lay.listTop : rowTop, right,
                       rowTop + lay.rowH - 1, e->id);
        FillBox(10, rowTop + lay.rowH - 1, rowRight - 10, rowTop + lay.rowH, kThumbGrey);
    }

    if (scrollMax > 0) {
        int trackTop = lay.listTop + 5;
        int trackLength = listBottom - 5 - trackTop;
        FillBox(right - 15, trackTop, right - 5, listBottom - 5, kTrackGrey);
        int thumbOff = (int)(((long long)trackLength * ui.findScroll) / content);
        int thumbLen = (int)(((long long)trackLength * visible) / content);
        FillBox(right - 15, trackTop + thumbOff, right - 5, trackTop + thumbOff + thumbLen, kThumbGrey);
    }
    PlatformClearClip(ui.backDc);
}
