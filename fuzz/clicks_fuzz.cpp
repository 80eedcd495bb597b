// Fuzzes the click dispatcher through the real main window on Qt's offscreen
// platform: arbitrary sequences of presses, moves and releases (mouse and
// touch), window resizes, clicks aimed at the zones of the last paint, and
// yes/no answers queued for the delete questions, over every screen.
//
// Properties checked after every event:
// - nothing crashes (AddressSanitizer and UBSan watch every access);
// - no hit table holds more entries than its capacity;
// - 0 <= scrollOffset <= scrollMax, and the same for the Find results;
// - screen, panel and the settings editors' ids hold values they can have;
// - between actions no store transaction is left open.
// Every input starts from the same store, state and 800 x 500 window.
#include "fuzz/fuzz_support.h"

#include "app/main_window.h"
#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static CtablorawinDlg* gDlg;
static sqlite3* gPristine;     // the store every input starts from, in memory
static UiState gStartState;   // ui after the first paint of the 800 x 500 window
static int gPressed;          // a press is pending its release

static QWidget* Window() { return static_cast<QWidget*>(gDlg->WindowHandle()); }
static QWidget* Canvas() { return static_cast<QWidget*>(gDlg->CanvasHandle()); }

static void Paint(void)
{
    QApplication::processEvents();
    Canvas()->repaint();
}

static void Send(QEvent::Type type, int x, int y, int touch)
{
    QPointF local(x, y);
    QPointF global = Canvas()->mapToGlobal(local);
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, local, global, button, buttons, Qt::NoModifier,
                      touch ? Qt::MouseEventSynthesizedBySystem : Qt::MouseEventNotSynthesized);
    QApplication::sendEvent(Canvas(), &event);
}

static void Resize(int width, int height)
{
    Window()->resize(width, height);
    QApplication::processEvents();
    Paint();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsurePlatformApp(argc, *argv);
    PlatformSetTextTable(0);
    PlatformFixToday(14, 3, 2024);
    PlatformRecordUrls(1);

    static char path[512];
    snprintf(path, sizeof path, "%s/tablora.sql", ScratchDir());
    ResetUiState();
    gDlg = new CtablorawinDlg(path);
    if (gDlg->Create() != 1) {
        fprintf(stderr, "the main window did not start\n");
        abort();
    }
    MustSql("PRAGMA synchronous=OFF");
    FillClickStore();
    FreeReservationCache();
    RebuildOccupancy();
    for (int i = 0; i < 100 && !(Window()->windowHandle() && Window()->windowHandle()->isExposed()); i++)
        QApplication::processEvents();
    Resize(kStartWidth, kStartHeight);
    Paint();

    SaveStoreCopy(&gPristine);
    gStartState = ui;
    return 0;
}

// Puts the store, the state and the window back to where every input starts.
static void Restart(void)
{
    if (gPressed)
        PlatformReleasePointer();
    gPressed = 0;
    CloseInlineEditor();
    PlatformResetBoxes();
    RestoreStoreCopy(gPristine);
    FreeOccupancy();
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
    FreeFindIndex();
    ui = gStartState;
    ui.occupancy = nullptr;
    RebuildOccupancy();
    if (Canvas()->width() != (int)ui.canvasWidth || Canvas()->height() != (int)ui.canvasHeight)
        Resize(kStartWidth, kStartHeight);
    Paint();
}

static int Coordinate(InputReader* in, int extent)
{
    int value = (ReadByte(in) << 8) | ReadByte(in);
    return value % (extent + 41) - 20;
}

static const HitTable* TableOf(int which)
{
    switch (which % 6) {
    case 0: return &ui.navZones;
    case 1: return &ui.dayCells;
    case 2: return &ui.buttonZones;
    case 3: return &ui.fieldZones;
    case 4: return &ui.toolZones;
    default: return &ui.rowZones;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Restart();
    InputReader in = {data, size, 0};
    for (int step = 0; step < 64 && in.pos < in.size; step++) {
        uint8_t op = ReadByte(&in);
        int touch = (op & 0x80) != 0;
        int width = Canvas()->width(), height = Canvas()->height();
        switch (op & 7) {
        case 0: {
            int x = Coordinate(&in, width), y = Coordinate(&in, height);
            Send(QEvent::MouseButtonPress, x, y, touch);
            gPressed = 1;
            QApplication::processEvents();
            break;
        }
        case 1: {
            int x = Coordinate(&in, width), y = Coordinate(&in, height);
            Send(QEvent::MouseMove, x, y, touch);
            QApplication::processEvents();
            break;
        }
        case 2: {
            int x = Coordinate(&in, width), y = Coordinate(&in, height);
            Send(QEvent::MouseButtonRelease, x, y, touch);
            gPressed = 0;
            Paint();
            break;
        }
        case 3: {
            int w = 1 + ((ReadByte(&in) << 8) | ReadByte(&in)) % 1600;
            int h = 1 + ((ReadByte(&in) << 8) | ReadByte(&in)) % 1600;
            Resize(w, h);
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
            Send(QEvent::MouseButtonPress, x, y, touch);
            QApplication::processEvents();
            Send(QEvent::MouseButtonRelease, x, y, touch);
            gPressed = 0;
            Paint();
            break;
        }
        case 6:
            PlatformQueueAnswer(op & 0x40 ? 1 : 0);
            break;
        default:
            // A drag: press, a few moves, release.
            {
                int x = Coordinate(&in, width), y = Coordinate(&in, height);
                Send(QEvent::MouseButtonPress, x, y, touch);
                int moves = 1 + ReadByte(&in) % 4;
                for (int i = 0; i < moves; i++) {
                    y += (int)(int8_t)ReadByte(&in);
                    Send(QEvent::MouseMove, x, y, touch);
                    QApplication::processEvents();
                }
                Send(QEvent::MouseButtonRelease, x, y, touch);
                gPressed = 0;
                Paint();
            }
            break;
        }
        CheckUiProperties();
    }
    return 0;
}
