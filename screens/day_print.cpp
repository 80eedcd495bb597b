// The day's sheet on paper. The layout runs twice over the same steps: once
// to count the pages (nothing drawn) and once to draw them with "Page n / N"
// at the foot of each. Sizes are points on an A4 page less its margins.
#include "screens/day_print.h"

#include "platform/platform.h"
#include "screens/book_tools.h"
#include "screens/day_list.h"
#include "screens/day_sheet.h"
#include "screens/service_day.h"
#include "seating/calendar.h"
#include "seating/seating.h"
#include "store/store.h"
#include "ui/date_names.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    kTitleSize = 22,
    kHeadingSize = 15,
    kColumnNameSize = 9,
    kPartySize = 12,
    kFooterSize = 9,
    kMaxWrappedLines = 256,  // a 255-character text wraps to at most 255 lines
    kColumns = 6,            // tick, covers, name, phone, remark, tables
    kTickBox = 9,            // the side of the box a waiter ticks at an arrival
};

enum : unsigned {
    kInk = 0x000000,
    kHeadingInk = 0x800000,  // navy, as the captions on screen
    kQuietInk = 0x606060,
};

// One pass of the layout over the pages.
struct PrintPass {
    int draw;          // 0: count pages only
    int pageWidth, pageHeight;
    int bodyBottom;    // where a party may end: above the page number
    int page;          // pages begun so far
    int pages;         // pages of the whole sheet (known in the drawing pass)
    int y;             // the next free line, from the page's top
    int failed;
    int serviceId;     // the one service printed, or 0 for the whole day
    int columnLeft[kColumns], columnRight[kColumns];
    char title[kTextCapacity];
};

// ---------------------------------------------------------------------------
// Wrapping
// ---------------------------------------------------------------------------

// Splits text into lines no wider than width, breaking after a blank where
// one is near and inside a word only when the word alone is wider. Gives the
// number of lines; starts[i] and lengths[i] say where each lies in text.
static int WrapText(const char* text, int width, int size, int* starts, int* lengths)
{
    int count = 0;
    int n = (int)strlen(text);
    int at = 0;
    char piece[kTextCapacity];
    while (at < n && count < kMaxWrappedLines) {
        // The longest piece from `at` that fits, at least one character: the
        // width grows with the length, so it is found by halving.
        int lo = 1, hi = n - at;
        if (hi > (int)sizeof piece - 1)
            hi = (int)sizeof piece - 1;
        while (lo < hi) {
            int len = lo + (hi - lo + 1) / 2;
            memcpy(piece, text + at, (size_t)len);
            piece[len] = 0;
            if (PlatformPrintTextWidth(piece, size, 0) <= width)
                lo = len;
            else
                hi = len - 1;
        }
        int fit = lo;
        int len = fit;
        if (at + fit < n && text[at + fit] != ' ') {
            // Break after the last blank of the piece, when there is one.
            for (int i = fit; i > 0; i--) {
                if (text[at + i - 1] == ' ') {
                    len = i;
                    break;
                }
            }
        }
        starts[count] = at;
        lengths[count] = len;
        count++;
        at += len;
        while (at < n && text[at] == ' ')
            at++;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Pages
// ---------------------------------------------------------------------------

static void DrawText(PrintPass* pass, const char* text, int left, int right, int y, int size, int bold,
                     int align, unsigned colour)
{
    if (pass->draw)
        PlatformPrintText(text, left, right, y, size, bold, align, colour);
}

static void DrawRule(PrintPass* pass, int y, unsigned colour)
{
    if (pass->draw)
        PlatformPrintLine(0, y, pass->pageWidth, y, colour);
}

static void DrawPageNumber(PrintPass* pass)
{
    if (!pass->draw)
        return;
    char word[kTextCapacity], text[kTextCapacity + 32];
    LoadText(kTextPage, word, sizeof word);
    snprintf(text, sizeof text, "%s %d / %d", word, pass->page, pass->pages);
    int lineH = PlatformPrintLineHeight(kFooterSize, 0);
    PlatformPrintText(text, 0, pass->pageWidth, pass->pageHeight - lineH, kFooterSize, 0, 1, kQuietInk);
}

// Ends the page in progress (its number) and begins the next with the title.
static void BeginPage(PrintPass* pass)
{
    if (pass->page > 0) {
        DrawPageNumber(pass);
        if (pass->draw && PlatformNewPrintPage() != 0)
            pass->failed = 1;
    }
    pass->page++;
    pass->y = 0;
    DrawText(pass, pass->title, 0, pass->pageWidth, pass->y, kTitleSize, 1, 0, kInk);
    pass->y += PlatformPrintLineHeight(kTitleSize, 1) + 4;
    DrawRule(pass, pass->y, kInk);
    pass->y += 8;
}

// The heading of a service and the names of the columns under it.
static int HeadingHeight(void)
{
    return PlatformPrintLineHeight(kHeadingSize, 1) + 2 + PlatformPrintLineHeight(kColumnNameSize, 0) + 4;
}

static void DrawHeading(PrintPass* pass, const char* heading, int continued, int withColumns)
{
    char text[2 * kTextCapacity];
    if (continued) {
        char more[kTextCapacity];
        LoadText(kTextContinued, more, sizeof more);
        snprintf(text, sizeof text, "%s %s", heading, more);
    } else {
        snprintf(text, sizeof text, "%s", heading);
    }
    DrawText(pass, text, 0, pass->pageWidth, pass->y, kHeadingSize, 1, 0, kHeadingInk);
    pass->y += PlatformPrintLineHeight(kHeadingSize, 1) + 2;
    if (!withColumns) {
        pass->y += 6;
        return;
    }
    const int names[kColumns] = {kTextBooked + kStatusArrived, 141, 140, 142, 144, 148}; // Arrived, People, Name, Phone, Rem, Tables
    for (int c = 0; c < kColumns; c++) {
        char name[kTextCapacity];
        LoadText(names[c], name, sizeof name);
        int align = c == 1 || c == kColumns - 1 ? 2 : 0;
        DrawText(pass, name, pass->columnLeft[c], pass->columnRight[c], pass->y, kColumnNameSize, 0, align,
                 kQuietInk);
    }
    pass->y += PlatformPrintLineHeight(kColumnNameSize, 0) + 2;
    DrawRule(pass, pass->y, kQuietInk);
    pass->y += 2;
}

// The box of the tick column, ticked for a party that has arrived; none for
// a party that will not come.
static void DrawTickBox(PrintPass* pass, int y, int status)
{
    if (!pass->draw || status == kStatusNoShow || status == kStatusCancelled)
        return;
    int left = pass->columnLeft[0], top = y + 2, right = left + kTickBox, bottom = top + kTickBox;
    PlatformPrintLine(left, top, right, top, kInk);
    PlatformPrintLine(right, top, right, bottom, kInk);
    PlatformPrintLine(right, bottom, left, bottom, kInk);
    PlatformPrintLine(left, bottom, left, top, kInk);
    if (status == kStatusArrived) {
        PlatformPrintLine(left + 2, top + kTickBox / 2, left + kTickBox / 2 - 1, bottom - 2, kInk);
        PlatformPrintLine(left + kTickBox / 2 - 1, bottom - 2, right - 2, top + 2, kInk);
    }
}

// One party: the tick box, then each column's text wrapped in its column;
// the line is as tall as its tallest column. keepBelow is the height that
// must follow it on the same page (the service's total after its last party).
static void DrawParty(PrintPass* pass, const char* heading, int status, int covers, const char* name,
                      const char* phone, const char* remark, const char* tables, int keepBelow)
{
    char coversText[16];
    snprintf(coversText, sizeof coversText, "%d", covers);
    const char* texts[kColumns] = {"", coversText, name, phone, remark, tables};
    static int starts[kColumns][kMaxWrappedLines], lengths[kColumns][kMaxWrappedLines];
    int lines[kColumns];
    int most = 1;
    for (int c = 0; c < kColumns; c++) {
        int width = pass->columnRight[c] - pass->columnLeft[c];
        lines[c] = WrapText(texts[c], width > 0 ? width : 1, kPartySize, starts[c], lengths[c]);
        if (lines[c] > most)
            most = lines[c];
    }
    int lineH = PlatformPrintLineHeight(kPartySize, 0);
    int height = most * lineH + 3;
    if (pass->y + height + keepBelow > pass->bodyBottom) {
        BeginPage(pass);
        DrawHeading(pass, heading, 1, 1);
    }
    DrawTickBox(pass, pass->y, status);
    for (int c = 0; c < kColumns; c++) {
        int align = c == 1 || c == kColumns - 1 ? 2 : 0;
        for (int i = 0; i < lines[c]; i++) {
            char piece[kTextCapacity];
            memcpy(piece, texts[c] + starts[c][i], (size_t)lengths[c][i]);
            piece[lengths[c][i]] = 0;
            DrawText(pass, piece, pass->columnLeft[c], pass->columnRight[c], pass->y + i * lineH, kPartySize,
                     0, align, kInk);
        }
    }
    pass->y += height;
}

// The id that follows `id` in the service cache, or -1.
static int NextCachedServiceId(int id)
{
    for (int i = 0; i + 1 < ServiceCache.count; i++)
        if (ServiceCache.ids[i] == id)
            return ServiceCache.ids[i + 1];
    return -1;
}

static void LayOutService(PrintPass* pass, int serviceId)
{
    ServiceDay sd;
    if (LoadServiceDay(serviceId, ui.selDay, ui.selMonth, ui.selYear, &sd) < 0)
        return;
    char name[kTextCapacity] = "";
    GetServiceName(name, serviceId);
    FlattenOutputText(name);
    char heading[kTextCapacity];
    FormatServiceDayHeading(heading, sizeof heading, name, &sd);

    // The covers expected, for the kitchen and the floor: printed under the
    // last party, on its page.
    int covers = 0, parties = 0, arrived = 0, last = -1;
    for (int i = 0; i < sd.count; i++) {
        const ListedParty* p = &sd.parties[i];
        if (p->covers < 1)
            continue;
        last = i;
        if (p->status == kStatusBooked || p->status == kStatusArrived) {
            covers += p->covers;
            parties++;
            arrived += p->status == kStatusArrived ? p->covers : 0;
        }
    }
    // A heading is never left alone at the foot of a page (nor a single
    // party parted from its total).
    int lineH = PlatformPrintLineHeight(kPartySize, 0);
    int totalHeight = parties > 0 ? lineH + 3 : 0;
    int firstPartyHeight = lineH + 3 + (sd.count == 1 ? totalHeight : 0);
    if (pass->y + HeadingHeight() + firstPartyHeight > pass->bodyBottom)
        BeginPage(pass);
    DrawHeading(pass, heading, 0, sd.seating.reservationCount > 0);

    char noTable[kTextCapacity];
    LoadText(kTextNoTable, noTable, sizeof noTable);
    for (int i = 0; i < sd.count; i++) {
        const ListedParty* p = &sd.parties[i];
        char guest[kTextCapacity], phone[kTextCapacity], remark[kTextCapacity];
        if (p->covers < 1 || ReadPartyTexts(p->id, guest, phone, remark) != 0)
            continue;
        // The time leads the name, as on the day list; the tables column says
        // when a party will not sit or found no table.
        char time[16], named[kTextCapacity + 16], state[kTextCapacity];
        FormatPartyTime(time, sizeof time, p);
        snprintf(named, sizeof named, "%s%s%s", time, time[0] ? " " : "", guest);
        const char* tables = PartyTables(&sd, p);
        if (p->status == kStatusNoShow || p->status == kStatusCancelled) {
            LoadText(kTextBooked + p->status, state, sizeof state);
            tables = state;
        } else if (p->unseated) {
            tables = noTable;
        }
        DrawParty(pass, heading, p->status, p->covers, named, phone, remark, tables, i == last ? totalHeight : 0);
    }
    ReleaseServiceDay(&sd);
    if (parties > 0) {
        char total[kTextCapacity], numbers[3][16];
        snprintf(numbers[0], sizeof numbers[0], "%d", covers);
        snprintf(numbers[1], sizeof numbers[1], "%d", parties);
        snprintf(numbers[2], sizeof numbers[2], "%d", arrived);
        FillText(kTextPrintTotal, total, sizeof total, numbers[0], numbers[1], numbers[2]);
        DrawText(pass, total, pass->columnLeft[1], pass->pageWidth, pass->y, kPartySize, 1, 0, kInk);
        pass->y += lineH + 3;
    }
    pass->y += 10;
}

static void LayOutSheet(PrintPass* pass)
{
    pass->page = 0;
    pass->failed = 0;
    int footer = PlatformPrintLineHeight(kFooterSize, 0) + 6;
    pass->bodyBottom = pass->pageHeight - footer;
    // Columns: tick, covers, name, phone, remark (the widest), tables.
    int w = pass->pageWidth;
    int x = 0;
    const int widths[kColumns] = {34, 30, (w * 22) / 100, (w * 18) / 100, 0, (w * 12) / 100};
    int remarkWidth = w - (widths[0] + widths[1] + widths[2] + widths[3] + widths[5]) - 5 * 10;
    for (int c = 0; c < kColumns; c++) {
        int width = c == 4 ? remarkWidth : widths[c];
        pass->columnLeft[c] = x;
        pass->columnRight[c] = x + width;
        x += width + 10;
    }
    FormatDateCaption(pass->title, sizeof pass->title, ui.selDay, ui.selMonth, ui.selYear);
    BeginPage(pass);
    for (int id = LoadServiceCache(); id >= 0 && !pass->failed; id = NextCachedServiceId(id))
        if (pass->serviceId == 0 || id == pass->serviceId)
            LayOutService(pass, id);
    DrawPageNumber(pass);
}

int PrintDaySheet(int serviceId, const char* pdfPath, int* pages)
{
    char title[kTextCapacity];
    FormatDateCaption(title, sizeof title, ui.selDay, ui.selMonth, ui.selYear);
    int rc = PlatformBeginPrint(pdfPath, title, pdfPath ? nullptr : ui.mainWindow);
    if (rc != 0)
        return rc;
    // The dialog has been answered; the layout may take a moment.
    PlatformBeginWaitCursor();
    PrintPass pass;
    memset(&pass, 0, sizeof pass);
    PlatformPrintPageSize(&pass.pageWidth, &pass.pageHeight);
    pass.serviceId = serviceId;
    pass.draw = 0;
    LayOutSheet(&pass);
    int total = pass.page;
    pass.draw = 1;
    pass.pages = total;
    LayOutSheet(&pass);
    int failed = pass.failed;
    int ended = PlatformEndPrint();
    PlatformEndWaitCursor();
    if (ended != 0 || failed)
        return -1;
    if (pages)
        *pages = total;
    return 0;
}

// Which service to print, when the day has parties in more than one: the
// whole day (0), a service's id, or -1 when the user cancelled.
static int ChooseServiceToPrint(void)
{
    enum { kMostChoices = 12 };
    static char names[kMostChoices][kTextCapacity];
    const char* labels[kMostChoices];
    int ids[kMostChoices];
    int count = 1;
    LoadText(kTextWholeDay, names[0], sizeof names[0]);
    labels[0] = names[0];
    ids[0] = 0;
    LoadServiceCache();
    for (int s = 0; s < ServiceCache.count && count < kMostChoices; s++) {
        if (FirstReservationOn(ServiceCache.ids[s], (int)ui.selDay, (int)ui.selMonth, (int)ui.selYear) < 0)
            continue;
        names[count][0] = 0;
        GetServiceName(names[count], ServiceCache.ids[s]);
        labels[count] = names[count];
        ids[count++] = ServiceCache.ids[s];
    }
    if (count <= 2)
        return 0;
    char question[kTextCapacity];
    LoadText(kTextPrintWhich, question, sizeof question);
    int chosen = PlatformChoiceBox(ui.mainWindow, kTextPrintWhich, question, labels, count, ui.language == 1);
    return chosen < 0 ? -1 : ids[chosen];
}

void PrintShownDay(void)
{
    int serviceId = ChooseServiceToPrint();
    if (serviceId < 0)
        return;
    // No wait cursor: the print dialog comes first and waits for the user.
    int rc = PrintDaySheet(serviceId, nullptr, nullptr);
    if (rc < 0)
        ShowErrorBox(kTextPrintFailed);
}
