// The one global record of the user interface, and the hit-zone tables that
// tie painting to clicking.
//
// Every painter reads `ui`; only start-up, pointer input and the click actions
// change it, apart from the fields whose comment names another writer. While a
// painter draws something clickable it appends the rectangle to one of the five
// hit tables; the next click is tested against what the last paint recorded.
#pragma once

#include "seating/calendar.h"
#include "store/store.h"
#include "ui/texts.h"

struct sqlite3;
struct OccupancyGrid;

enum class Screen { Book = 0, SettingsMenu = 1, Tables = 2, Services = 3 };
enum class Panel { DayList = 0, NewReservation = 1, EditReservation = 2 };

// Command ids carried by buttons, fields and navigation zones. Buttons and
// fields carry the id of the text drawn on them, so those are defined from
// the text ids; the calendar's hot spots carry the id of their bitmap (the
// kBmp ids of screens/widgets.h, which checks that they agree).
enum CommandId {
    kCmdNextMonth = 131,     // navigation: down arrow
    kCmdPreviousMonth = 132, // navigation: up arrow
    kCmdSettings = 141,      // navigation: gear
    kCmdCancel = kTextCancel, // Cancel, and Back on the settings screens
    kCmdAdd = kTextAdd,      // Add, and "+" on the settings lists
    kCmdModify = kTextModify,
    kCmdDelete = kTextDelete,
    kCmdCopy = kTextCopy,
    kCmdServices = kTextServices,
    kCmdTables = kTextTables,
    kCmdHelp = kTextHelp,
    kFieldName = kTextName,
    kFieldPeople = kTextPeople, // covers; the number of tables on the Tables screen
    kFieldPhone = kTextPhone,
    kFieldService = kTextServ,
    kFieldComment = kTextRem,
    kFieldCapacity = kTextCapacityLabel,
    kFieldTime = kTextTime,
    kFieldState = kTextState,
};

// What editServiceId and editTableId hold when they name no stored record.
enum { kNothingEdited = -1, kNewRecord = -2 };

// A clickable rectangle recorded by a painter. All four edges belong to the
// zone: (x, y) is inside when left <= x <= right and top <= y <= bottom.
struct HitZone {
    int left, top, right, bottom;
    int payload;   // CommandId, or a record id (minus a service id for a day-list heading row)
    DayDate date;  // payload of the day cells
};

enum {
    kNavZonesCapacity = 10,
    kDayCellsCapacity = 62,     // two months of 31 days
    kButtonZonesCapacity = 10,
    kFieldZonesCapacity = 20,
    kRowZonesCapacity = 40,
};

// The covers of a reservation: the editor's field and the stored value both
// stay inside these.
enum { kCoversMin = 1, kCoversMax = 99 };

struct HitTable {
    int count;
    HitZone zones[kDayCellsCapacity]; // sized for the largest table; `capacity` bounds the use
    int capacity;
};

// Appends a zone unless the table is full; an entry beyond the capacity is dropped.
void AddHitZone(HitTable* table, int left, int top, int right, int bottom, int payload);
void AddDayCell(HitTable* table, int left, int top, int right, int bottom, DayDate date);
int IsInsideZone(const HitZone* zone, int x, int y);

// The in-place editor: at most one single-line edit box laid over a field's
// value area while the user types. Open exactly when editWindow is set.
struct InlineEditor {
    void* editWindow;     // the platform's edit box, or null when closed
    void* editFont;       // its font; released with it
    char* editTarget;     // where the text goes on commit
    int editMaxLength;    // 255 for texts, 15 for the covers
    int* numericTarget;   // set only while the covers editor is open
    int numericMin;       // kCoversMin
    int numericMax;       // kCoversMax
    char numericText[16]; // decimal text of the covers being edited
};

struct PointXY { int x, y; };
struct RectLTRB { int left, top, right, bottom; };

struct UiState {
    // Navigation and dates
    int language;                    // 0 English, 1 French; from text 146 at start-up
    Screen screen;                   // the screen shown
    Panel panel;                     // the Book screen's panel; kept while other screens show
    unsigned viewMonth, viewYear;    // first month shown by the calendar
    unsigned selDay, selMonth, selYear;       // selected date: listed, stored with Add/Modify, exported
    unsigned todayDay, todayMonth, todayYear; // the local date at start; not updated while running

    // Reservation editor
    int currentReservationId;        // last reservation opened from the day list; never cleared
    int reservationServiceId;        // service of the reservation in the editor
    int people;                      // covers in the editor; stored clamped to 1..99
    char nameText[kTextCapacity];
    char phoneText[kTextCapacity];
    char commentText[kTextCapacity];
    char serviceNameText[kTextCapacity]; // name of reservationServiceId, shown in the "Serv" row
    int reservationEdited;           // 1: the existing-reservation panel offers Modify
    char timeText[kTextCapacity];    // the time within the service as typed ("20:30"), empty when none
    int reservationStatus;           // the open reservation's ReservationStatus, as stored

    // Settings editors
    int editServiceId;               // -1 nothing edited, -2 new service, else its id
    char serviceNameEditText[kTextCapacity];
    int serviceEdited;               // 1: the service editor offers Add or Modify
    int editTableId;                 // -1 nothing edited, -2 new category, else its id
    char tableNameText[kTextCapacity];
    int tableCapacity;               // seats per table of the category in the editor
    int tableNumber;                 // tables of that category
    int tableEdited;                 // 1: the table category editor offers Add or Modify

    // What each editor read of its record when it opened, as the book held
    // it (store.h's StoredFields): its Modify writes only while the book
    // still holds that, so that another desk's change is never overwritten
    // unseen. After a Modify refused for such a change they hold the record
    // as it was then, so that the next Modify overwrites it knowingly. This
    // desk's own writes of an open reservation's state go into it too.
    // Empty (count 0) while no editor holds a stored record.
    StoredFields reservationAsRead;
    StoredFields serviceAsRead;
    StoredFields tableAsRead;

    // Scrolling and pointer
    int scrollOffset;                // pixels the day list is scrolled up; 0..scrollMax
    int scrollMax;                   // computed by every day-list paint, which brings scrollOffset within it
    RectLTRB dragRegion;             // scrollable area of the last day-list paint
    PointXY pressPoint;              // where the press began; during a drag the last position
    int dragging;                    // 1 once the current press has turned into a drag
    int pointerHeld;                 // 1 from a press on the canvas to its release

    // Held for other units
    OccupancyGrid* occupancy;        // grid of the two displayed months, or null
    sqlite3* db;                     // the book's SQLite connection as start-up found it open (Store.db), or null
    InlineEditor inlineEditor;
    void* mainWindow;                // the platform's main window, owner of boxes and the edit box

    // Hit tables, rewritten by each paint and read by the next click
    HitTable navZones;
    HitTable dayCells;
    HitTable buttonZones;
    HitTable fieldZones;
    HitTable rowZones;

    // Drawing fields, valid only during a paint (opaque platform handles)
    unsigned canvasWidth, canvasHeight;
    void* screenDc;                  // the canvas being painted
    void* backDc;                    // painter on the back buffer
    void* backBitmap;                // the back buffer image
    void* oldBitmap;                 // unused on this platform; kept for symmetry with the paint steps

    // Find a guest: a screen laid over the book screen while findShown is 1
    // (screen stays Screen::Book). Written by the Find actions (app/find.cpp)
    // and pointer input; the Find painter writes findScrollMax and findDragRegion.
    int findShown;                   // 1 while the Find screen is shown
    char findText[kTextCapacity];    // the text typed in Find's field
    int findScroll;                  // pixels the results are scrolled up; 0..findScrollMax
    int findScrollMax;               // computed by every Find paint
    RectLTRB findDragRegion;         // scrollable area of the last Find paint
    HitTable toolZones;              // Find and Print of the last book screen paint

    // Keyboard focus (app/keys.cpp): the painted item the keys act on, named
    // by its kind and payload so that it survives repaints; each paint
    // settles it on an item it drew (the first of the focus order when the
    // named one is gone). Written by the keys and by the paint.
    int focusKind;                   // FocusKind of app/keys.h; 0 none yet
    int focusPayload;                // the item's command id or record id
    int focusVisible;                // 1 once a key was used: the focus cursor is drawn

    // The day list's Copy says "Copied" for a moment after the day went to
    // the clipboard: the timer's ticks (app/book_watch.h) it still does; 0
    // when it says Copy. Set by the Copy action, counted down by the timer.
    int copiedNoteTicks;

    // The book screen's mark of a failed backup, shown until a backup is
    // kept: the last backup's BackupResult (store/backup.h) when it failed,
    // 0 when it was kept or none was taken. Written by the timer from the
    // store's record of the last outcome (app/startup.h's NoteBackupOutcome);
    // read by the book screen's painter and the accessible names.
    int backupFailure;
    int backupOutcomesSeen;          // the store's count of finished backups when last read
    // 1 while the book's server cannot be reached (a desk on a server): the
    // same place says so, in place of a failed backup (a server's book has
    // no backups of the program's).
    int serverAway;
    RectLTRB backupMarkBox;          // where the last book screen paint drew the mark; empty when it did not
    // The editor's guest card line as the last paint drew it, for the screen
    // reader; an empty box and text when it drew none.
    RectLTRB guestCardBox;
    char guestCardText[256];
    // What the open edit box holds while it edits the name or the phone: the
    // card follows the typing, the field keeps its value until the box closes.
    char guestTyping[256];
};

enum { kToolZonesCapacity = 4 };

extern UiState ui;

// Recomputes ui.occupancy for ui.viewMonth/viewYear and the month after
// (seating/occupancy.h). A grid that cannot be allocated leaves serviceCount 0.
void RebuildOccupancy(void);
// Releases ui.occupancy and marks it absent.
void FreeOccupancy(void);

// Puts every field back to its start value (the editors' ids to -1, the hit
// tables empty with their capacities). Used at start and by tests. Does not
// close the store or free the grid: that is ShutDown's work.
void ResetUiState(void);
