// The day list: what the selected day holds, service by service. Each paint
// seats every service afresh (once to measure the list, once to draw it), reads
// the guests' names from the store, and records one row zone per visible row
// so that a click opens a reservation or starts one for a service.
#include "screens/day_list.h"

#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/calendar.h"
#include "screens/service_day.h"
#include "seating/seating.h"
#include "store/store.h"
#include "ui/date_names.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <stdlib.h>

// The id that follows `id` in the service cache, or -1 after the last one or
// when `id` is not cached.
static int NextCachedServiceId(int id)
{
    for (int i = 0; i < ServiceCache.count; i++) {
        if (ServiceCache.ids[i] != id)
            continue;
        if (i + 1 >= ServiceCache.count)
            return -1;
        return ServiceCache.ids[i + 1];
    }
    return -1;
}

int ReadGuestName(char* guest, int id)
{
    guest[0] = 0;
    int rc = GetReservationName(guest, id);
    if (rc == kStoreBusy)
        snprintf(guest, kTextCapacity, "\x85");
    return rc == kStoreBusy ? 0 : rc;
}

void FormatServiceHeading(char* buf, int size, const char* name, int hasReservations,
                          int seatingResult, int totalSeats, int freeSeats, int unseatedCovers)
{
    if (!hasReservations) {
        snprintf(buf, (size_t)size, "%s", name);
        return;
    }
    if (unseatedCovers > 0) {
        char number[16];
        snprintf(number, sizeof number, "%d", unseatedCovers);
        FillText(kTextNoTableHeading, buf, size, name, number, nullptr);
        return;
    }
    unsigned pct = 0;
    // With no seat at all the percentage has no meaning: the service reads as full.
    if (seatingResult == 0 && totalSeats != 0)
        pct = ((unsigned)freeSeats * 100u) / (unsigned)totalSeats;
    if (ui.language == 1) {
        if (pct != 0)
            snprintf(buf, (size_t)size, "%s- %u%% libre", name, pct);
        else
            snprintf(buf, (size_t)size, "%s- Complet", name);
    } else {
        if (pct != 0)
            snprintf(buf, (size_t)size, "%s- Free %u%%", name, pct);
        else
            snprintf(buf, (size_t)size, "%s- Full", name);
    }
}

void DrawDayList(int left, int top, int right, int bottom)
{
    int h19 = ((bottom - top) * 19) / 20;
    int w = right - left;
    int U = (unsigned)h19 > (unsigned)w ? h19 / 10 : h19 / 5;
    int RH = U / 2;
    // The message boxes' text is never smaller than these rows'.
    PlatformSetBoxTextHeight(RH);
    int HS = (2 * U) / 3;
    int yS = top + U + 10;
    int dragTop = top + 10 + U / 2;
    unsigned day = ui.selDay, month = ui.selMonth, year = ui.selYear;

    DrawFrame(left, top, right, bottom, 2, kBlack);
    ui.rowZones.count = 0;
    ui.buttonZones.count = 0;

    char caption[kTextCapacity];
    FormatDateCaption(caption, sizeof caption, day, month, year);
    DrawFittedText(caption, left + 10, top + 10, right - 50, yS, kNavy, TextAlign::Left);
    DrawLine(left, yS, right, yS);

    // The zone is not the bitmap's rectangle: it fills the panel's top right
    // corner, so the bitmap's left 10 pixels do not copy while a touch just
    // above or right of it does.
    DrawLabeledButton(ui.copiedNoteTicks > 0 ? kTextCopied : kTextCopy, kBmpSmallButton, right - 60, top + 5);
    AddHitZone(&ui.buttonZones, right - 50, top, right, top + 50, kCmdCopy);

    PlatformSetClip(ui.backDc, left, yS, right, bottom - 1);
    ui.dragRegion = RectLTRB{left, dragTop, right, bottom};

    // Measuring pass: the content height decides the scroll range.
    int services = 0;
    int reservations = 0;
    for (int id = LoadServiceCache(); id >= 0; id = NextCachedServiceId(id)) {
        int total = 0, freeSeats = 0, count = 0;
        services++;
        if (ComputeSeating(id, day, month, year, &total, &freeSeats, &count, nullptr) >= 0)
            reservations += count;
    }
    int content = services * HS + reservations * RH;
    int scrollMax = content - h19 + U;
    if (scrollMax < 0)
        scrollMax = 0;
    ui.scrollMax = scrollMax;
    // Rows gone since the last paint (a delete here or at another desk) must
    // not leave the list scrolled past its end, with blank space below.
    if (ui.scrollOffset > scrollMax)
        ui.scrollOffset = scrollMax;
    int tablesX = scrollMax > 0 ? right - 20 : right - 10;

    // Drawing pass.
    char noTable[kTextCapacity], statusWords[4][kTextCapacity];
    LoadText(kTextNoTable, noTable, sizeof noTable);
    for (int i = 0; i < 4; i++)
        LoadText(kTextBooked + i, statusWords[i], sizeof statusWords[i]);
    int y = yS;
    for (int id = LoadServiceCache(); id >= 0; id = NextCachedServiceId(id)) {
        ServiceDay sd;
        if (LoadServiceDay(id, day, month, year, &sd) < 0)
            continue;

        int rowTop = y - ui.scrollOffset;
        if (rowTop + HS > dragTop && rowTop < bottom)
            AddHitZone(&ui.rowZones, left, rowTop, right, rowTop + HS, -id);
        char name[kTextCapacity];
        name[0] = 0;
        GetServiceName(name, id);
        char heading[kTextCapacity];
        FormatServiceDayHeading(heading, sizeof heading, name, &sd);
        DrawFittedText(heading, left + 10, rowTop, right - 10, rowTop + HS,
                       sd.seating.unseatedCovers > 0 ? kUnseatedRed : kGrey, TextAlign::Left);
        y += HS;

        for (int i = 0; i < sd.count; i++) {
            const ListedParty* p = &sd.parties[i];
            char guest[kTextCapacity];
            if (ReadGuestName(guest, p->id) < 0)
                continue;
            if (p->covers < 1)
                continue;
            rowTop = y - ui.scrollOffset;
            if (rowTop + RH > dragTop && rowTop < bottom)
                AddHitZone(&ui.rowZones, left, rowTop, right, rowTop + RH, p->id);
            // A party with a time reads "20:30 6:Martin"; one without, as it
            // always has, "6:Martin".
            char line[2 * kTextCapacity + 8];
            char time[16];
            FormatPartyTime(time, sizeof time, p);
            if (time[0] != 0)
                snprintf(line, sizeof line, "%s %u:%s", time, (unsigned)p->covers, guest);
            else
                snprintf(line, sizeof line, "%u:%s", (unsigned)p->covers, guest);
            int away = p->status == kStatusNoShow || p->status == kStatusCancelled;
            unsigned ink = away ? kGrey : p->unseated ? kUnseatedRed : kBlack;
            DrawFittedText(line, left + 10, rowTop, right - 10, rowTop + RH, ink, TextAlign::Left);
            // No-shows and cancelled parties are struck through.
            if (away)
                FillBox(left + 10, rowTop + RH / 2 - 1, right - 10, rowTop + RH / 2 + 1, kGrey);
            // A party with a remark (an allergy, a high chair) is marked in
            // the row's left margin, which the list leaves empty: an orange
            // bar half the row high. Only a row in sight reads its remark.
            char remark[kTextCapacity];
            remark[0] = 0;
            if (rowTop + RH > yS && rowTop < bottom)
                GetReservationComment(remark, p->id);
            if (remark[0] != 0)
                FillBox(left + 4, rowTop + RH / 4, left + 8, rowTop + RH - RH / 4, kRemarkOrange);
            // The tables column: the tables in grey (green once the party has
            // arrived, which keeps them), the status of a party that will not
            // sit, or the word of one that found no table.
            const char* tables = PartyTables(&sd, p);
            unsigned tablesInk = p->status == kStatusArrived ? kArrivedGreen : kGrey;
            if (away) {
                tables = statusWords[p->status];
                tablesInk = kGrey;
            } else if (p->unseated) {
                tables = noTable;
                tablesInk = kUnseatedRed;
            }
            if (tables[0] != 0)
                DrawFittedText(tables, tablesX, rowTop, tablesX, rowTop + RH, tablesInk, TextAlign::Right);
            y += RH;
        }
        ReleaseServiceDay(&sd);
    }

    if (scrollMax > 0) {
        int trackLength = bottom - U - top - 20;
        FillBox(right - 15, top + U + 15, right - 5, bottom - 5, kTrackGrey);
        // A box turned upside down by a tiny window has a scroll range with no
        // content at all: no thumb then, rather than a division by zero.
        if (content > 0) {
            int thumbOff = (int)(((unsigned)trackLength * (unsigned)ui.scrollOffset) / (unsigned)content);
            int thumbLen = (int)(((unsigned)(h19 - U) * (unsigned)trackLength) / (unsigned)content);
            int thumbTop = top + U + 15 + thumbOff;
            FillBox(right - 15, thumbTop, right - 5, thumbTop + thumbLen, kThumbGrey);
        }
    }
    PlatformClearClip(ui.backDc);
}
