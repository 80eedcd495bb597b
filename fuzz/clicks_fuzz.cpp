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
#include "app/ui_state.h"
#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/find.h"
#include "store/store.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define CHECK(cond)                                                          \
    do {                                                                     \
        if (!(cond)) {                                                       \
            fprintf(stderr, "property failed at line %d: %s\n", __LINE__, #cond); \
            abort();                                                         \
        }                                                                    \
    } while (0)

static CtablorawinDlg* dlg;
static sqlite3* pristine;     // the store every input starts from, in memory
static UiState startState;    // ui after the first paint of the 800 x 500 window
static int pressed;           // a press is pending its release

static QWidget* Window() { return static_cast<QWidget*>(dlg->WindowHandle()); }
static QWidget* Canvas() { return static_cast<QWidget*>(dlg->CanvasHandle()); }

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

static void CheckState(void)
{
    const HitTable* tables[] = {&ui.navZones, &ui.dayCells, &ui.buttonZones, &ui.fieldZones,
                                &ui.rowZones, &ui.toolZones};
    const int capacities[] = {kNavZonesCapacity, kDayCellsCapacity, kButtonZonesCapacity,
                              kFieldZonesCapacity, kRowZonesCapacity, kToolZonesCapacity};
    for (int i = 0; i < 6; i++) {
        CHECK(tables[i]->count >= 0);
        CHECK(tables[i]->count <= capacities[i]);
        CHECK(tables[i]->capacity == capacities[i]);
    }
    CHECK(ui.scrollOffset >= 0);
    CHECK(ui.scrollOffset <= ui.scrollMax);
    CHECK(ui.findScroll >= 0);
    CHECK(!ui.findShown || ui.findScroll <= ui.findScrollMax);
    CHECK(!ui.findShown || ui.screen == Screen::Book);
    CHECK((int)ui.screen >= 0 && (int)ui.screen <= 3);
    CHECK((int)ui.panel >= 0 && (int)ui.panel <= 2);
    CHECK(ui.editTableId == -1 || ui.editTableId == -2 || ui.editTableId >= 1);
    CHECK(ui.editServiceId == -1 || ui.editServiceId == -2 || ui.editServiceId >= 1);
    CHECK(ui.db != nullptr && sqlite3_get_autocommit(ui.db));
}

// The starting store: the seed rows and a day of reservations to scroll.
static void FillStore(void)
{
    MustSql("BEGIN");
    for (int i = 0; i < 30; i++) {
        char sql[300];
        snprintf(sql, sizeof sql,
                 "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                 "modification,deleted) values('guest %d',%d,'06 %d','',%d,'2024-03-%02d 00:00:00',"
                 "'','',0)", i, 1 + i % 12, i, 1 + i % 4, i < 20 ? 14 : 1 + i % 28);
        MustSql(sql);
    }
    MustSql("COMMIT");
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
    dlg = new CtablorawinDlg(path);
    if (dlg->Create() != 1) {
        fprintf(stderr, "the main window did not start\n");
        abort();
    }
    MustSql("PRAGMA synchronous=OFF");
    FillStore();
    FreeReservationCache();
    RebuildOccupancy();
    for (int i = 0; i < 100 && !(Window()->windowHandle() && Window()->windowHandle()->isExposed()); i++)
        QApplication::processEvents();
    Resize(kStartWidth, kStartHeight);
    Paint();

    if (sqlite3_open(":memory:", &pristine) != SQLITE_OK)
        abort();
    sqlite3_backup* backup = sqlite3_backup_init(pristine, "main", ui.db, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
        abort();
    sqlite3_backup_finish(backup);
    startState = ui;
    return 0;
}

// Puts the store, the state and the window back to where every input starts.
static void Restart(void)
{
    if (pressed)
        PlatformReleasePointer();
    pressed = 0;
    CloseInlineEditor();
    PlatformResetBoxes();
    sqlite3_backup* backup = sqlite3_backup_init(ui.db, "main", pristine, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE)
        abort();
    sqlite3_backup_finish(backup);
    FreeOccupancy();
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
    FreeFindIndex();
    sqlite3* db = ui.db;
    ui = startState;
    ui.db = db;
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
            pressed = 1;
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
            pressed = 0;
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
            pressed = 0;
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
                pressed = 0;
                Paint();
            }
            break;
        }
        CheckState();
    }
    return 0;
}
