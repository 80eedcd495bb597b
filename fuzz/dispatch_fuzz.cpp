// Fuzzes the click dispatcher and the paint composition with no window at
// all: presses, moves and releases go straight to the pointer steps, every
// repaint composes the whole canvas and records the zones, as the window's
// paint does (drawing into the back buffer too, for one input in 32), and a
// new size takes the steps any resize takes.
// Without the window's event loop an execution costs what the program's own
// code costs, so this target runs many times faster than clicks_fuzz,
// which keeps the window's own code under the fuzz.
//
// Inputs: presses, moves while pressed, releases, drags, new canvas sizes
// from 0 x 0 (a minimised window) to 1600 x 1600, clicks aimed at the zones
// of the last paint, text typed into the open edit box, and yes/no answers
// queued for the delete questions, over every screen.
//
// Properties checked after every event (CheckUiProperties): nothing crashes
// (AddressSanitizer and UBSan watch every access); no hit table holds more
// entries than its capacity; 0 <= scrollOffset <= scrollMax; screen, panel and
// the settings editors' ids hold values they can have; no store transaction is
// left open. Every input starts from the same store, state and 800 x 500 canvas.
#include "fuzz/fuzz_support.h"

#include "app/main_window.h"
#include "app/paint.h"
#include "app/pointer.h"
#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <QLineEdit>
#include <QString>

#include <sqlite3.h>
#include <string.h>

enum {
    kStartCanvasWidth = 800,
    kStartCanvasHeight = 500,
    kStepsPerInput = 64,
    kCanvasSideLimit = 1600,   // larger sizes only cost time: nothing new is laid out
    kPixelsFirstByte = 0xF8,   // an input whose first byte is at least this draws pixels
};

static sqlite3* gPristine;      // the store every input starts from, in memory
static UiState gStartState;     // ui after the first paint of the start canvas
static unsigned gCanvasWidth, gCanvasHeight;
static int gPressed;            // a press is pending its release
static int gDrawPixels;         // this input's repaints draw into the back buffer
static int gChangesAtStart;     // the store's count of changed rows when the input began

// A repaint, as the window's paint event makes one. An input whose first
// byte is 0xF8 or more (one in 32 of random inputs) paints the picture too;
// the others only lay out the canvas and record its zones, which goes about
// seven times faster (drawing text is most of a paint) and lets them go
// deeper in the same time. The window's own target, clicks_fuzz, draws every
// paint.
static void Paint(void)
{
    if (gDrawPixels)
        OnDrawCanvas(nullptr, gCanvasWidth, gCanvasHeight);
    else
        RecordCanvasZones(gCanvasWidth, gCanvasHeight);
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Fonts and the edit box need a widget application; no window is made.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsurePlatformApp(argc, *argv);
    PlatformSetTextTable(0);
    PlatformFixToday(14, 3, 2024);
    PlatformRecordUrls(1);

    OpenScratchStore();
    MustSql("PRAGMA synchronous=OFF");
    FillClickStore();
    DropCaches();
    RebuildOccupancy();
    gCanvasWidth = kStartCanvasWidth;
    gCanvasHeight = kStartCanvasHeight;
    gDrawPixels = 1;
    Paint();
    SaveStoreCopy(&gPristine);
    gStartState = ui;
    gChangesAtStart = sqlite3_total_changes(Store.db);
    return 0;
}

// Puts the store and the state back to where every input starts. An input
// that wrote nothing leaves the store, its caches and (when it ends on the
// start months) the occupancy grid as they were: those are kept, since
// reloading them would cost more than the rest of most inputs.
static void Restart(void)
{
    if (gPressed)
        PlatformReleasePointer();
    gPressed = 0;
    CloseInlineEditor();
    PlatformResetBoxes();
    sqlite3* db = Store.db;
    OccupancyGrid* grid = ui.occupancy;
    int startMonths = ui.viewMonth == gStartState.viewMonth && ui.viewYear == gStartState.viewYear;
    int wrote = sqlite3_total_changes(db) != gChangesAtStart;
    if (wrote) {
        RestoreStoreCopy(gPristine);
        DropCaches();
        grid = nullptr;
    }
    ui = gStartState;
    ui.occupancy = grid;
    if (!grid || !startMonths)
        RebuildOccupancy();
    gChangesAtStart = sqlite3_total_changes(db);
    // gStartState holds the zones of the start canvas's paint: the first
    // click of an input needs no paint before it.
    gCanvasWidth = kStartCanvasWidth;
    gCanvasHeight = kStartCanvasHeight;
}

// A coordinate from 20 pixels before the canvas to 20 pixels past it.
static int Coordinate(InputReader* in, unsigned extent)
{
    int value = (ReadByte(in) << 8) | ReadByte(in);
    return value % ((int)extent + 41) - 20;
}

static const HitTable* TableOf(int which)
{
    switch (which % 5) {
    case 0: return &ui.navZones;
    case 1: return &ui.dayCells;
    case 2: return &ui.buttonZones;
    case 3: return &ui.fieldZones;
    default: return &ui.rowZones;
    }
}

static void Click(int x, int y)
{
    PressPointerAt(x, y);
    ReleasePointerAt(x, y);
    gPressed = 0;
    Paint();
}

// Types Windows-1252 text into the open edit box, as keys or a paste would
// put it there: the box keeps what it can store, up to its length limit.
static void TypeText(InputReader* in)
{
    char text[kTextCapacity];
    ReadText(in, text, kTextCapacity - 1);
    QLineEdit* box = static_cast<QLineEdit*>(ui.inlineEditor.editWindow);
    if (!box)
        return;
    QString s;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        s.append(QChar((char16_t)PlatformCp1252ToCodePoint(*p)));
    box->insert(s);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Restart();
    InputReader in = {data, size, 0};
    gDrawPixels = ReadByte(&in) >= kPixelsFirstByte;
    for (int step = 0; step < kStepsPerInput && in.pos < in.size; step++) {
        uint8_t op = ReadByte(&in);
        switch (op % 10) {
        case 0: {
            int x = Coordinate(&in, gCanvasWidth), y = Coordinate(&in, gCanvasHeight);
            PressPointerAt(x, y);
            gPressed = 1;
            break;
        }
        case 1: {
            // The window passes moves on only while a press holds the pointer.
            int x = Coordinate(&in, gCanvasWidth), y = Coordinate(&in, gCanvasHeight);
            if (!gPressed)
                break;
            MovePointerTo(x, y);
            if (ui.dragging)
                Paint();
            break;
        }
        case 2: {
            int x = Coordinate(&in, gCanvasWidth), y = Coordinate(&in, gCanvasHeight);
            ReleasePointerAt(x, y);
            gPressed = 0;
            Paint();
            break;
        }
        case 3: {
            // 0 x 0 is the canvas of a minimised window.
            gCanvasWidth = ((ReadByte(&in) << 8) | ReadByte(&in)) % (kCanvasSideLimit + 1);
            gCanvasHeight = ((ReadByte(&in) << 8) | ReadByte(&in)) % (kCanvasSideLimit + 1);
            AdjustToCanvasSize();
            Paint();
            break;
        }
        case 4:
        case 5: {
            // A click aimed at a zone of the last paint, somewhere inside it.
            const HitTable* table = TableOf(ReadByte(&in));
            uint8_t index = ReadByte(&in);
            uint8_t dx = ReadByte(&in), dy = ReadByte(&in);
            if (table->count == 0)
                break;
            const HitZone& zone = table->zones[index % table->count];
            int x = zone.left + (zone.right > zone.left ? dx % (zone.right - zone.left + 1) : 0);
            int y = zone.top + (zone.bottom > zone.top ? dy % (zone.bottom - zone.top + 1) : 0);
            Click(x, y);
            break;
        }
        case 6:
            PlatformQueueAnswer(ReadByte(&in) & 1);
            break;
        case 7: {
            // A drag: press, a few moves, release.
            int x = Coordinate(&in, gCanvasWidth), y = Coordinate(&in, gCanvasHeight);
            PressPointerAt(x, y);
            int moves = 1 + ReadByte(&in) % 4;
            for (int i = 0; i < moves; i++) {
                y += (int)(int8_t)ReadByte(&in);
                MovePointerTo(x, y);
                if (ui.dragging)
                    Paint();
            }
            ReleasePointerAt(x, y);
            gPressed = 0;
            Paint();
            break;
        }
        case 8:
            TypeText(&in);
            break;
        default:
            Paint();
            break;
        }
        CheckUiProperties();
    }
    return 0;
}
