// The note of a failed backup, placed by the calendar's geometry in the strip
// its lower month leaves white; the places are computed from the same
// expressions DrawCalendar uses.
#include "screens/backup_mark.h"

#include "platform/platform.h"
#include "screens/widgets.h"
#include "store/backup.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>

enum {
    kGap = 8,          // between the note and the tools or the arrow on its right
    kLineGap = 2,      // between the note's two lines
    kFailureKinds = 5, // BackupResult's failures, -1 to -5
};

void LoadBackupFailureReason(int failure, char* text, int size)
{
    int kind = -failure;
    if (kind == -kBackupHotJournal)
        kind = -kBackupBookUnreadable;  // the book cannot be read as it stands
    if (kind < 1 || kind > kFailureKinds)
        kind = 2;
    LoadText(kTextBackupMarkFailed + kind, text, size);
}

// How the note's lines lie in a box.
struct MarkLayout {
    int lines;        // 1 or 2
    int lineH;        // pixels
    int glyphWidth;   // the measured width the longest line is drawn with
};

// The pixels a line of font height h takes: the descent of its letters
// reaches about an eighth below the height (the frame of the calendar and the
// tools lie that close).
static int LineRoom(int h)
{
    return h + h / 8 + 1;
}

// The tallest font height whose line fits in room pixels.
static int LineHeightIn(int room)
{
    return ((room - 1) * 8) / 9;
}

// The note's lines laid in a box: two (what failed, then why) when the box
// is tall enough, else one; each as tall as a day list row or the box allows.
// The glyph width is the one the longest line gets when drawn as wide as the
// box lets it (the fitting rule's half height when nothing can be measured).
static MarkLayout LayOutMark(const char* failed, const char* why, const char* joined, const RectLTRB* box,
                             int rowHeight)
{
    MarkLayout layout;
    int w = box->right - box->left;
    int h = LineHeightIn(box->bottom - box->top);
    layout.lineH = rowHeight < h ? rowHeight : h;
    layout.lines = box->bottom - box->top >= 2 * LineRoom(layout.lineH) + kLineGap ? 2 : 1;
    layout.glyphWidth = layout.lineH / 2;
    const char* texts[2] = {layout.lines == 2 ? failed : joined, layout.lines == 2 ? why : nullptr};
    for (const char* text : texts) {
        if (!text)
            continue;
        while (layout.glyphWidth > 1 && PlatformTextWidth(text, layout.lineH, layout.glyphWidth) > w)
            layout.glyphWidth--;
    }
    return layout;
}

void DrawBackupMark(int calendarRight, int calendarBottom, int months, int rowHeight)
{
    ui.backupMarkBox = RectLTRB{0, 0, 0, 0};
    if (ui.backupFailure == 0 && !ui.serverAway)
        return;

    // The lower month's fifth week row, as DrawCalendar lays it out.
    int spanH = (18 * (calendarBottom - 5)) / 20;
    if (months == 1)
        spanH *= 2;
    int rowStep = spanH / 15;
    int cellH = spanH / 19;
    int firstRowTop = months == 2 ? spanH / 6 + spanH / 2 - 10 : spanH / 6 + 10;
    RectLTRB strip;
    strip.left = (2 * (calendarRight - 5)) / 7 + 20;
    strip.top = firstRowTop + 4 * rowStep + cellH + 1;
    strip.right = calendarRight - 50 - kGap;   // left of the next-month arrow
    strip.bottom = calendarBottom - 3;          // clear of the frame's line
    // Find or Print may share the strip: the note goes left of them, or
    // above them across the strip, whichever lets its letters be wider.
    RectLTRB left = strip, above = strip;
    for (int i = 0; i < ui.toolZones.count; i++) {
        const HitZone* zone = &ui.toolZones.zones[i];
        if (zone->top >= strip.bottom || zone->bottom <= strip.top || zone->left >= strip.right + kGap)
            continue;
        if (zone->left - kGap < left.right)
            left.right = zone->left - kGap;
        if (zone->top - kLineGap < above.bottom)
            above.bottom = zone->top - kLineGap;
    }

    char failed[kTextCapacity], why[kTextCapacity], joined[2 * kTextCapacity];
    if (ui.serverAway) {
        LoadText(kTextServerAwayMark, failed, sizeof failed);
        LoadText(kTextServerAwayWhy, why, sizeof why);
    } else {
        LoadText(kTextBackupMarkFailed, failed, sizeof failed);
        LoadBackupFailureReason(ui.backupFailure, why, sizeof why);
    }
    snprintf(joined, sizeof joined, "%s %s", failed, why);
    joined[kTextCapacity - 1] = 0;

    const RectLTRB* candidates[2] = {&left, &above};
    const RectLTRB* box = nullptr;
    MarkLayout layout = {1, 0, 0};
    for (const RectLTRB* candidate : candidates) {
        if (candidate->right - candidate->left < 2 * kGap || candidate->bottom - candidate->top < kGap)
            continue;
        MarkLayout tried = LayOutMark(failed, why, joined, candidate, rowHeight);
        if (!box || tried.glyphWidth * tried.lineH > layout.glyphWidth * layout.lineH) {
            box = candidate;
            layout = tried;
        }
    }
    if (!box)
        return;
    // Stood on the box's bottom, as the arrow and the tools beside it.
    int room = LineRoom(layout.lineH);
    int top = box->bottom - room;
    if (layout.lines == 2) {
        DrawMeasuredText(failed, box->left, top - kLineGap - room, box->right, top - kLineGap - room + layout.lineH,
                         kUnseatedRed);
        DrawMeasuredText(why, box->left, top, box->right, top + layout.lineH, kUnseatedRed);
        top -= kLineGap + room;
    } else {
        DrawMeasuredText(joined, box->left, top, box->right, top + layout.lineH, kUnseatedRed);
    }
    ui.backupMarkBox = RectLTRB{box->left, top, box->right, box->bottom};
}
