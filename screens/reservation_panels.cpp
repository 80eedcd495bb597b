// The two reservation editor panels, twins that differ only in their buttons:
// a caption with the selected date, five field rows whose height follows the
// panel's, and a centred column of bitmap buttons at the bottom. The fields
// show the editor's buffers of the UI record; the click actions change them.
#include "screens/reservation_panels.h"

#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/calendar.h"
#include "seating/seating.h"
#include "store/find.h"
#include "ui/date_names.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <string.h>

enum {
    kButtonWidth = 138,      // the large button bitmaps
    kButtonZoneHeight = 50,  // the strip below each bitmap belongs to its button
};

struct PanelLayout {
    int cap;   // caption base: the caption box ends at cap + 10
    int rowH;  // height of each field row
    int y0;    // top of the first field row
    int bx;    // left edge of the button column
};

static PanelLayout ComputePanelLayout(int left, int top, int right, int bottom)
{
    PanelLayout lay;
    int h19 = ((bottom - top) * 19) / 20;
    lay.cap = top + (int)((unsigned)h19 / 20u);
    lay.rowH = (int)((unsigned)h19 / 10u);
    lay.y0 = lay.cap + 20;
    lay.bx = left + (right - left - kButtonWidth) / 2;
    return lay;
}

// One button of the column, its bitmap drawn at `y` and its zone spanning the
// 50 pixels from there.
static void DrawPanelButton(const PanelLayout* lay, int textId, int bitmapId, int y)
{
    DrawLabeledButton(textId, bitmapId, lay->bx, y);
    AddHitZone(&ui.buttonZones, lay->bx, y, lay->bx + kButtonWidth, y + kButtonZoneHeight, textId);
}

// The colour a party's state is written in, here and in the day list.
static unsigned StatusInk(int status)
{
    return status == kStatusArrived ? kArrivedGreen : status == kStatusBooked ? kDarkGrey : kGrey;
}

// "12 Nov 2026": the day of a date key with the month's short name.
static void FormatShortDate(char* buf, int size, int dateKey)
{
    unsigned year = (unsigned)dateKey / 10000u;
    unsigned month = ((unsigned)dateKey / 100u) % 100u;
    unsigned day = (unsigned)dateKey % 100u;
    char months[kTextCapacity];
    LoadText(kTextShortMonths, months, sizeof months);
    // The month-th word of the list; an absent one leaves the date without it.
    const char* word = months;
    int length = 0;
    for (unsigned m = 1; m <= month && *word; m++) {
        while (*word == ' ')
            word++;
        length = 0;
        while (word[length] && word[length] != ' ')
            length++;
        if (m < month)
            word += length;
    }
    if (month < 1 || month > 12)
        length = 0;
    snprintf(buf, (size_t)size, "%u %.*s %u", day, length, word, year);
}

// Joins a part to the text before it, as the language joins the card's parts.
static void JoinCardPart(char* buf, int size, const char* part)
{
    if (buf[0] == 0) {
        snprintf(buf, (size_t)size, "%s", part);
        return;
    }
    char joined[kTextCapacity];
    FillText(kTextGuestJoin, joined, sizeof joined, buf, part, nullptr);
    snprintf(buf, (size_t)size, "%s", joined);
}

enum { kCardPartsMax = 4 };
struct CardParts {
    int count;
    char texts[kCardPartsMax][kTextCapacity]; // the visit, its last day, no-shows, cancellations
};

static void AddCardCount(CardParts* parts, int count, int oneId, int manyId)
{
    if (count <= 0)
        return;
    char number[16];
    snprintf(number, sizeof number, "%d", count);
    FillText(count == 1 ? oneId : manyId, parts->texts[parts->count], kTextCapacity, number, nullptr, nullptr);
    parts->count++;
}

// The card's parts for the guest of the open panel; none for a first visit.
static void ComputeCardParts(CardParts* parts)
{
    parts->count = 0;
    if (ui.panel != Panel::NewReservation && ui.panel != Panel::EditReservation)
        return;
    int ownId = ui.panel == Panel::EditReservation ? ui.currentReservationId : 0;
    GuestHistory history;
    int dayKey = MakeDateKey(ui.selDay, ui.selMonth, ui.selYear);
    // A first visit says nothing: the line is there for the guests the house knows.
    const char* name = ui.nameText;
    const char* phone = ui.phoneText;
    const InlineEditor* ed = &ui.inlineEditor;
    if (ed->editWindow && ed->editTarget == ui.nameText)
        name = ui.guestTyping;
    else if (ed->editWindow && ed->editTarget == ui.phoneText)
        phone = ui.guestTyping;
    if (ReadGuestHistory(name, phone, dayKey, ownId, &history) != 1)
        return;
    int visit = history.visits + 1;
    int ordinal = kTextGuestVisitTh;
    if (visit == 1)
        ordinal = kTextGuestVisitFirst;
    else if (visit % 100 < 11 || visit % 100 > 13)
        ordinal = visit % 10 == 1 ? kTextGuestVisitSt : visit % 10 == 2 ? kTextGuestVisitNd
                : visit % 10 == 3 ? kTextGuestVisitRd : kTextGuestVisitTh;
    char number[16];
    snprintf(number, sizeof number, "%d", visit);
    FillText(ordinal, parts->texts[parts->count++], kTextCapacity, number, nullptr, nullptr);
    if (history.lastVisitKey > 0) {
        char date[64];
        FormatShortDate(date, sizeof date, history.lastVisitKey);
        FillText(kTextGuestLastVisit, parts->texts[parts->count++], kTextCapacity, date, nullptr, nullptr);
    }
    AddCardCount(parts, history.noShows, kTextGuestNoShow, kTextGuestNoShows);
    AddCardCount(parts, history.cancellations, kTextGuestCancelled, kTextGuestCancelledMany);
}

int FormatGuestCard(char* buf, int size)
{
    buf[0] = 0;
    CardParts parts;
    ComputeCardParts(&parts);
    for (int i = 0; i < parts.count; i++)
        JoinCardPart(buf, size, parts.texts[i]);
    return (int)strlen(buf);
}

// Whether a text fits the width at the letters of a line `h` high, the size
// the list's text has; a platform without fonts measures nothing, and
// everything fits.
static int FitsAtFullSize(const char* text, int h, int width)
{
    return PlatformTextWidth(text, h, h / 2) <= width;
}

// What the house knows of the guest, in lines half a row high like the table
// answer: below it while the buttons leave room, each line holding the parts
// that fit at the list's letter size; in a panel with no room below (the
// edit panel, whose Delete follows the answer), on the answer's own line,
// right of it, as many of the parts as fit there. `answerRight` is where the
// answer's letters end (l when none is drawn). Every part is spoken.
static void DrawGuestCard(int l, int r, int answerTop, int lineH, int answerRight, int buttonsTop)
{
    char spoken[kTextCapacity];
    if (FormatGuestCard(spoken, sizeof spoken) == 0 || lineH < 12)
        return;
    CardParts parts;
    ComputeCardParts(&parts);
    int below = answerTop + lineH + lineH <= buttonsTop;
    int top = below ? answerTop + lineH : answerTop;
    int left = below ? l : answerRight > l ? answerRight + lineH : l;
    if (r - left < lineH)
        return;
    // Beside the answer, its box exactly: cut by the buttons as it is.
    int sharedBottom = answerTop + lineH < buttonsTop ? answerTop + lineH : buttonsTop;
    if (!below && sharedBottom - answerTop < 12)
        return;
    int first = 0, cardTop = top + 2, cardBottom = top;
    while (first < parts.count && (!below || top + lineH <= buttonsTop)) {
        int lineBottom = below ? top + lineH : sharedBottom;
        char line[kTextCapacity] = "";
        int next = first;
        while (next < parts.count) {
            char tried[kTextCapacity];
            snprintf(tried, sizeof tried, "%s", line);
            JoinCardPart(tried, sizeof tried, parts.texts[next]);
            // Below the answer, the first part of a line is drawn whatever
            // its width, squeezed rather than dropped; beside it, only what
            // fits at full size.
            if ((next > first || !below) && !FitsAtFullSize(tried, lineBottom - top - 2, r - left))
                break;
            snprintf(line, sizeof line, "%s", tried);
            next++;
        }
        if (line[0] == 0)
            break;
        DrawMeasuredText(line, left, top + 2, r, lineBottom, kNavy);
        cardBottom = lineBottom;
        first = next;
        top += lineH;
        // Sharing the answer's line gives one line only.
        if (!below)
            break;
    }
    if (cardBottom <= cardTop)
        return;
    ui.guestCardBox.left = left;
    ui.guestCardBox.top = cardTop;
    ui.guestCardBox.right = r;
    ui.guestCardBox.bottom = cardBottom;
    snprintf(ui.guestCardText, sizeof ui.guestCardText, "%s", spoken);
}

static int DrawTableAnswer(int l, int b, int r, int answerBottom, int buttonsTop);

// Below the five rows, in the space the panels leave empty above their
// buttons: the time within the service and, for a stored party, its state
// (one tap steps it), side by side on a sixth row; under them, whether the
// party as it stands finds a table in its service that day, and the guest's
// card.

static void DrawEveningRows(const PanelLayout* lay, int left, int right, int buttonsTop, int withState)
{
    int l = left + 10, r = right - 10;
    int t = (int)((unsigned)lay->y0 + 5u * (unsigned)lay->rowH);
    int b = (int)((unsigned)t + (unsigned)lay->rowH);
    memset(&ui.guestCardBox, 0, sizeof ui.guestCardBox);
    ui.guestCardText[0] = 0;
    // A panel too low for them leaves them out rather than hide a button.
    if (lay->rowH < 1 || t < lay->y0 || b > buttonsTop)
        return;
    DrawTextField(kTextTime, l, t, r, b, ui.timeText);
    int mid = r;
    if (withState) {
        // The state's words say what they are: it needs no label, and takes
        // the right part of the time's row, which a time never reaches.
        mid = r - (r - l) * 9 / 20;
        FillBox(mid, t, r, b, kWhite);
        DrawFrame(mid, t, r, b, 1, kBlack);
        char state[kTextCapacity];
        LoadText(kTextBooked + ui.reservationStatus, state, sizeof state);
        FieldBox v = GetFieldValueBox(l, t, r, b, FieldKind::Text);
        DrawFittedText(state, mid + 5, v.top, r - 5, v.bottom, StatusInk(ui.reservationStatus), TextAlign::Left);
        AddHitZone(&ui.fieldZones, mid, t, r, b, kFieldState);
    }
    AddHitZone(&ui.fieldZones, l, t, mid, b, kFieldTime);

    // The answer takes half a row, never less than the list's text needs.
    int answerBottom = b + lay->rowH / 2;
    int answerRight = DrawTableAnswer(l, b, r, answerBottom, buttonsTop);
    DrawGuestCard(l, r, b, lay->rowH / 2, answerRight, buttonsTop);
}

// Whether the party as it stands finds a table, on the half row from `b`;
// gives where the answer's letters end, l when none is drawn.
static int DrawTableAnswer(int l, int b, int r, int answerBottom, int buttonsTop)
{
    if (answerBottom > buttonsTop)
        answerBottom = buttonsTop;
    if (answerBottom - b < 12 || ui.reservationServiceId <= 0)
        return l;
    if (ui.reservationStatus == kStatusNoShow || ui.reservationStatus == kStatusCancelled)
        return l;
    SeatingCandidate candidate = {ui.panel == Panel::EditReservation ? ui.currentReservationId : (int)kNewParty,
                                  ui.people < 1 ? 1 : ui.people};
    SeatingOutcome out;
    if (SeatService(ui.reservationServiceId, ui.selDay, ui.selMonth, ui.selYear, &candidate, 0, &out) < 0)
        return l;
    char answer[kTextCapacity];
    if (out.candidateSeated) {
        FillText(kTextTablesFound, answer, sizeof answer, out.candidateTables, nullptr, nullptr);
    } else {
        char number[16];
        snprintf(number, sizeof number, "%d", out.candidateShort);
        FillText(kTextTablesShort, answer, sizeof answer, number, nullptr, nullptr);
    }
    DrawFittedText(answer, l, b + 2, r, answerBottom, out.candidateSeated ? kArrivedGreen : kUnseatedRed,
                   TextAlign::Left);
    int h = answerBottom - b - 2;
    int width = PlatformTextWidth(answer, h, FittedFontWidth(r - l, h, (unsigned)strlen(answer)));
    return width > 0 ? l + width : r;
}

// Caption, separator and the five field rows, shared by both panels.
static void DrawPanelFields(const PanelLayout* lay, int left, int top, int right)
{
    char caption[kTextCapacity];
    FormatDateCaption(caption, sizeof caption, ui.selDay, ui.selMonth, ui.selYear);
    DrawFittedText(caption, left + 10, top + 10, right - 10, lay->cap + 10, kNavy, TextAlign::Left);
    DrawLine(left, lay->cap + 10, right, lay->cap + 10);

    ui.fieldZones.count = 0;
    int l = left + 10, r = right - 10;
    for (int i = 0; i < 5; i++) {
        // Unsigned like rowH itself: in a box turned upside down the rows wrap
        // around rather than overflow.
        int t = (int)((unsigned)lay->y0 + (unsigned)i * (unsigned)lay->rowH);
        int b = (int)((unsigned)t + (unsigned)lay->rowH);
        int id = 0;
        switch (i) {
        case 0: DrawTextField(kTextName, l, t, r, b, ui.nameText); id = kFieldName; break;
        case 1: DrawSpinnerField(kTextPeople, l, t, r, b, &ui.people); id = kFieldPeople; break;
        case 2: DrawTextField(kTextPhone, l, t, r, b, ui.phoneText); id = kFieldPhone; break;
        case 3: DrawServiceSpinnerField(l, t, r, b); id = kFieldService; break;
        default: DrawTextField(kTextRem, l, t, r, b, ui.commentText); id = kFieldComment; break;
        }
        AddHitZone(&ui.fieldZones, l, t, r, b, id);
    }
}

void DrawNewReservationPanel(int left, int top, int right, int bottom)
{
    PanelLayout lay = ComputePanelLayout(left, top, right, bottom);
    DrawFrame(left, top, right, bottom, 2, kBlack);

    ui.buttonZones.count = 0;
    // An open editor may hold a name not yet committed: Add must be there to commit it.
    if (ui.nameText[0] != 0 || ui.inlineEditor.editWindow != nullptr)
        DrawPanelButton(&lay, kTextAdd, kBmpButton, bottom - 50);
    DrawPanelButton(&lay, kTextCancel, kBmpButton, bottom - 100);

    DrawPanelFields(&lay, left, top, right);
    DrawEveningRows(&lay, left, right, bottom - 100, 0);
}

void DrawEditReservationPanel(int left, int top, int right, int bottom)
{
    PanelLayout lay = ComputePanelLayout(left, top, right, bottom);
    DrawFrame(left, top, right, bottom, 2, kBlack);

    ui.buttonZones.count = 0;
    if (ui.reservationEdited)
        DrawPanelButton(&lay, kTextModify, kBmpButton, bottom - 50);
    DrawPanelButton(&lay, kTextCancel, kBmpButton, bottom - 100);
    DrawPanelButton(&lay, kTextDelete, kBmpDeleteButton, bottom - 150);

    DrawPanelFields(&lay, left, top, right);
    DrawEveningRows(&lay, left, right, bottom - 150, 1);
}
