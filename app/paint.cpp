// Paint composition: every repaint draws the whole canvas into a fresh back
// buffer, calls the painters of the current screen and panel with the boxes
// that the window's orientation gives them, and shows the result in one copy,
// so the canvas never shows a half-drawn state.
#include "app/paint.h"

#include "app/accessible.h"
#include "app/find.h"
#include "app/keys.h"
#include "platform/platform.h"
#include "screens/backup_mark.h"
#include "screens/book_tools.h"
#include "screens/calendar_view.h"
#include "screens/day_list.h"
#include "screens/find_screen.h"
#include "screens/reservation_panels.h"
#include "screens/settings_screens.h"
#include "screens/widgets.h"
#include "ui/ui_state.h"

void OnDrawCanvas(void* canvas, unsigned width, unsigned height)
{
    ui.canvasWidth = width;
    ui.canvasHeight = height;
    ui.screenDc = canvas;
    PaintCanvas();
}

// The Book screen: the calendar takes the left two thirds of a landscape
// window (two months) or the top third of a portrait one (one month), and the
// panel the rest. The layout arithmetic is unsigned, as a canvas size is.
static void PaintBookScreen(unsigned W, unsigned H, int landscape)
{
    int left, top, right, bottom;
    if (landscape) {
        DrawCalendar((int)((2u * W) / 3u - 5u), (int)(H - 5u), 2);
        left = (int)((2u * W) / 3u + 5u);
        top = 5;
    } else {
        DrawCalendar((int)(W - 5u), (int)(H / 3u - 5u), 1);
        left = 5;
        top = (int)(H / 3u + 5u);
    }
    right = (int)(W - 5u);
    bottom = (int)(H - 5u);

    switch (ui.panel) {
    case Panel::DayList:
        DrawDayList(left, top, right, bottom);
        break;
    case Panel::NewReservation:
        // In portrait the new-reservation panel reaches 5 pixels higher.
        DrawNewReservationPanel(left, landscape ? top : (int)(H / 3u), right, bottom);
        break;
    case Panel::EditReservation:
        DrawEditReservationPanel(left, top, right, bottom);
        break;
    }
    // Find and Print go where the calendar and the day list left the canvas white.
    if (landscape)
        DrawBookTools(1, (int)((2u * W) / 3u - 5u), (int)(H - 5u), left, top, right, bottom);
    else
        DrawBookTools(0, (int)(W - 5u), (int)(H / 3u - 5u), left, top, right, bottom);
    // A failed backup is said below the calendar's last week, in letters as
    // tall as the day list's rows (the day list's box, whatever the panel).
    int listTop = landscape ? 5 : (int)(H / 3u + 5u);
    int h19 = ((bottom - listTop) * 19) / 20;
    int unit = (unsigned)h19 > (unsigned)(right - left) ? h19 / 10 : h19 / 5;
    if (landscape)
        DrawBackupMark((int)((2u * W) / 3u - 5u), (int)(H - 5u), 2, unit / 2);
    else
        DrawBackupMark((int)(W - 5u), (int)(H / 3u - 5u), 1, unit / 2);
}

// The painters of the current screen, on the back buffer when there is one;
// without one they draw nothing and still record every zone.
static void ComposeCanvas(int drawPixels)
{
    unsigned W = ui.canvasWidth;
    unsigned H = ui.canvasHeight;
    int landscape = W >= H; // a square window is landscape

    ui.navZones.count = 0;
    ui.backupMarkBox = RectLTRB{0, 0, 0, 0};
    if (ui.backDc || ui.backBitmap) {
        // A paint that never presented its buffer.
        PlatformFreeBackBuffer(ui.backDc, ui.backBitmap);
        ui.backDc = nullptr;
        ui.backBitmap = nullptr;
    }
    if (drawPixels)
        PlatformCreateBackBuffer(W, H, &ui.backDc, &ui.backBitmap);
    FillBox(0, 0, (int)W, (int)H, kWhite);

    switch (ui.screen) {
    case Screen::Book:
        if (FindScreenShown())
            DrawFindScreen((int)(W - 5u), (int)(H - 5u));
        else
            PaintBookScreen(W, H, landscape);
        break;
    case Screen::SettingsMenu:
        DrawSettingsMenu((int)(W - 5u), (int)(H - 5u));
        break;
    case Screen::Tables:
        // The list is painted first: while nothing is edited the editor draws
        // nothing and the list's buttons stay recorded.
        if (landscape) {
            DrawTableCategoryList((int)(W / 2u - 5u), (int)(H - 5u));
            DrawTableCategoryEditor((int)(W / 2u + 5u), 5, (int)(W - 5u), (int)(H - 5u));
        } else {
            DrawTableCategoryList((int)(W - 5u), (int)(H / 2u - 5u));
            DrawTableCategoryEditor(5, (int)(H / 2u + 5u), (int)(W - 5u), (int)(H - 5u));
        }
        break;
    case Screen::Services:
        if (landscape) {
            DrawServiceList((int)(W / 2u - 5u), (int)(H - 5u));
            DrawServiceEditor((int)(W / 2u + 5u), 5, (int)(W - 5u), (int)(H - 5u));
        } else {
            DrawServiceList((int)(W - 5u), (int)(H / 2u - 5u));
            DrawServiceEditor(5, (int)(H / 2u + 5u), (int)(W - 5u), (int)(H - 5u));
        }
        break;
    }

    // The keyboard focus stays on something this paint drew; its cursor is
    // drawn only once a key has been used.
    SettleFocus();
    if (drawPixels) {
        DrawFocusCursor();
        PresentBackBuffer();
        PublishPaintedItems();
    }
}

// A paint never waits for the book: what it cannot read now, it is drawn
// again for at the next look (WatchBook).
void PaintCanvas(void)
{
    SetQuietReads(1);
    ComposeCanvas(1);
    SetQuietReads(0);
}

void RecordCanvasZones(unsigned width, unsigned height)
{
    ui.canvasWidth = width;
    ui.canvasHeight = height;
    SetQuietReads(1);
    ComposeCanvas(0);
    SetQuietReads(0);
}
