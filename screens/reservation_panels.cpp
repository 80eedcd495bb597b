// The two reservation editor panels, twins that differ only in their buttons:
// a caption with the selected date, five field rows whose height follows the
// panel's, and a centred column of bitmap buttons at the bottom. The fields
// show the editor's buffers of the UI record; the click actions change them.
#include "screens/reservation_panels.h"

#include "screens/widgets.h"
#include "seating/calendar.h"
#include "ui/date_names.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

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
}
