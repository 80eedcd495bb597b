// The two reservation editor panels, twins that differ only in their buttons:
// a caption with the selected date, five field rows whose height follows the
// panel's, and a centred column of bitmap buttons at the bottom. The fields
// show the editor's buffers of the UI record; the click actions change them.
#include "screens/reservation_panels.h"

#include "screens/widgets.h"
#include "seating/calendar.h"
#include "seating/seating.h"
#include "ui/date_names.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>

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

// Below the five rows, in the space the panels leave empty above their
// buttons: the time within the service and, for a stored party, its state
// (one tap steps it), side by side on a sixth row; under them, whether the
// party as it stands finds a table in its service that day.
static void DrawEveningRows(const PanelLayout* lay, int left, int right, int buttonsTop, int withState)
{
    int l = left + 10, r = right - 10;
    int t = (int)((unsigned)lay->y0 + 5u * (unsigned)lay->rowH);
    int b = (int)((unsigned)t + (unsigned)lay->rowH);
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
    if (answerBottom > buttonsTop)
        answerBottom = buttonsTop;
    if (answerBottom - b < 12 || ui.reservationServiceId <= 0)
        return;
    if (ui.reservationStatus == kStatusNoShow || ui.reservationStatus == kStatusCancelled)
        return;
    SeatingCandidate candidate = {ui.panel == Panel::EditReservation ? ui.currentReservationId : (int)kNewParty,
                                  ui.people < 1 ? 1 : ui.people};
    SeatingOutcome out;
    if (SeatService(ui.reservationServiceId, ui.selDay, ui.selMonth, ui.selYear, &candidate, 0, &out) < 0)
        return;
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
