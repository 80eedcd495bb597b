// The click dispatcher: where every user decision takes effect. A click is
// tested against the hit tables of the last paint in a fixed order
// (navigation hot spots, buttons, day cells, list rows, fields); the action of
// what was hit changes `ui`, opens or commits the in-place editor, and writes
// through the record operations, after which the cache of the changed kind is
// dropped and the occupancy grid rebuilt. Nothing is drawn here: the caller
// repaints.
//
// Sections:
//   [SECTION] Helpers
//   [SECTION] Writes and their one failure rule
//   [SECTION] Navigation
//   [SECTION] Reservations
//   [SECTION] Settings records: services and table categories
//   [SECTION] Buttons
//   [SECTION] Day cells and rows
//   [SECTION] Fields
//   [SECTION] Dispatch
#include "app/clicks.h"

#include "app/find.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "screens/day_sheet.h"
#include "screens/service_day.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <string.h>

enum {
    kEditorTextLimit = 255, // characters a text field holds
    kTablesMax = 99,        // largest capacity and number of a table category
};

// How long Copy says "Copied": two seconds of the timer's ticks, long enough
// to be seen, short enough not to stand for the next copy.
enum { kCopiedNoteTicks = 8 };

// ===========================================================================
// [SECTION] Helpers
// ===========================================================================

// The covers as stored: 1 to 99, compared unsigned, so that 0 becomes 1 and
// anything above 99 (a negative value too) becomes 99.
static int StoredCovers(int people)
{
    unsigned p = (unsigned)people;
    if (p == 0)
        return kCoversMin;
    if (p > kCoversMax)
        return kCoversMax;
    return (int)p;
}

// The guest card follows the name and the phone as they are typed: each
// change is noted apart (the field itself takes the text when the box
// closes, as every field does).
static void OnGuestTextChanged(void)
{
    InlineEditor* ed = &ui.inlineEditor;
    if (!ed->editWindow || (ed->editTarget != ui.nameText && ed->editTarget != ui.phoneText))
        return;
    PlatformEditBoxText(ed->editWindow, ui.guestTyping, sizeof ui.guestTyping);
    PlatformRequestRepaint();
}

static void OpenEditorOnZone(char* target, const HitZone* zone)
{
    snprintf(ui.guestTyping, sizeof ui.guestTyping, "%s", target);
    OpenInlineEditor(target, kEditorTextLimit, zone->left, zone->top, zone->right, zone->bottom);
    int guest = target == ui.nameText || target == ui.phoneText;
    if (guest && ui.inlineEditor.editWindow && ui.panel != Panel::DayList)
        PlatformWatchEditBox(ui.inlineEditor.editWindow, OnGuestTextChanged);
}

// ===========================================================================
// [SECTION] Writes and their one failure rule
// ===========================================================================

// Each action's writes run in one store transaction: they land together or,
// when any of them fails, not at all, so no record is ever left half-written,
// and the disk is synced once per action.
//
// The store may refuse an action: the file locked by another program for
// longer than the store waits, read-only, removed, damaged, a full disk, or a
// write turned down. Then nothing of the action is stored, and the rule is the
// same for reservations, services and table categories:
// - a refused Add or Modify keeps its editor open with everything the user
//   typed, and drops no cache: the user can simply try again;
// - a refused Delete closes the editor as a done one does, and the record
//   stays where it was;
// - either way an error box says, in the user's language, that the book could
//   not be saved and what became of the change; nothing else changes.
// Another desk may have deleted the record since it was opened here. Each
// Modify and Delete looks inside its transaction, before writing: a Modify
// writes nothing into the deleted record and says so, keeping what was typed
// for Add; a Delete has nothing left to do and says nothing.
// Another desk may also have changed the record since it was opened here
// (ui_state.h's reservationAsRead and the like). A Modify then writes
// nothing over that change and says so, keeping what was typed; the editor
// takes the record as it is now, so that Modify again overwrites knowingly.
// And a new reservation is not added onto a service another desk deleted
// meanwhile: nothing is written, what was typed stays for another service.

// Starts an action's writes: 0, or -1 after telling the user with the error
// box `refusedText` when no transaction could be started.
static int BeginActionWrites(int refusedText)
{
    if (BeginStoreWrite() == 0)
        return 0;
    ShowErrorBox(refusedText);
    return -1;
}

// Ends an action's writes: 0 when all of them are stored; -1 when they were
// rolled back (a write or the commit failed), after the error box `refusedText`.
static int CommitActionWrites(int refusedText)
{
    if (CommitStoreWrite() == 0)
        return 0;
    // A save the server may have taken, its answer lost: said as such, so
    // that nobody adds it again before looking.
    ShowErrorBox(Store.commitUnconfirmed ? kTextSaveUnconfirmed : refusedText);
    return -1;
}

// ===========================================================================
// [SECTION] Navigation
// ===========================================================================

static void ShowNextMonth(void)
{
    ui.viewMonth++;
    if (ui.viewMonth == 13) {
        ui.viewMonth = 1;
        ui.viewYear++;
    }
    RebuildOccupancy();
}

static void ShowPreviousMonth(void)
{
    ui.viewMonth--;
    if (ui.viewMonth == 0) {
        ui.viewMonth = 12;
        ui.viewYear--;
    }
    RebuildOccupancy();
}

// Leaving a screen or a panel takes an open edit box with it, rather than
// leaving it floating over whatever is painted next.
static void ChangeScreen(Screen screen)
{
    CloseInlineEditor();
    ui.screen = screen;
}

void DoNavigation(int id)
{
    switch (id) {
    case kCmdNextMonth:
        ShowNextMonth();
        break;
    case kCmdPreviousMonth:
        ShowPreviousMonth();
        break;
    case kCmdSettings:
        ChangeScreen(Screen::SettingsMenu);
        break;
    default:
        break;
    }
}

// The help page of the interface's language. A local copy of the site has no
// server to pick a folder's index page, so the page is named.
static void OpenHelpPage(void)
{
    char url[kHelpSiteCapacity + 32];
    const char* site = HelpSite();
    const char* path = ui.language == 0 ? "/tablora/help" : "/tablora/aide";
    const char* page = strncmp(site, "file:", 5) == 0 ? "/index.html" : "";
    snprintf(url, sizeof url, "%s%s%s", site, path, page);
    PlatformOpenUrl(url);
}

// ===========================================================================
// [SECTION] Reservations
// ===========================================================================

// The end of every change of a reservation.
static void FinishReservationChange(void)
{
    ui.reservationAsRead.count = 0;
    FreeReservationCache();
    RebuildOccupancy();
    ui.panel = Panel::DayList;
}

// The time as the book keeps it: "HH:MM", or empty. -1 when what was typed
// is not a time.
static int StoredTime(char* buf, int size)
{
    buf[0] = 0;
    if (ui.timeText[0] == 0)
        return 0;
    int minutes = ParseTimeOfDay(ui.timeText);
    if (minutes < 0)
        return -1;
    FormatTimeOfDay(buf, size, minutes);
    return 0;
}

// The tables the seating gives a party now, as the day list shows them;
// empty when it found none.
static void CurrentTablesOf(int id, char* buf, int size)
{
    buf[0] = 0;
    int serviceId = GetReservationService(id);
    char date[kDateTextSize] = "";
    GetReservationDate(date, id);
    unsigned y = 0, m = 0, d = 0;
    if (sscanf(date, "%4u-%2u-%2u", &y, &m, &d) != 3)
        return;
    ServiceDay sd;
    if (LoadServiceDay(serviceId, d, m, y, &sd) < 0)
        return;
    for (int i = 0; i < sd.count; i++) {
        if (sd.parties[i].id == id && !sd.parties[i].unseated)
            snprintf(buf, (size_t)size, "%s", PartyTables(&sd, &sd.parties[i]));
    }
    ReleaseServiceDay(&sd);
}

void KeepArrivedTables(int id)
{
    char tables[kTableTextSize];
    CurrentTablesOf(id, tables, sizeof tables);
    if (tables[0] == 0 || BeginStoreWrite() != 0)
        return;
    SetReservationTables(id, tables);
    if (CommitStoreWrite() == 0) {
        FreeReservationCache();
        RebuildOccupancy();
    }
}

// The status of a record read whole: a value outside 0 to 3 (and NULL)
// reads as booked, as GetReservationStatus gives it.
static int StatusOfStored(const StoredFields* fields)
{
    if (fields->count <= kStoredStatus)
        return kStatusBooked;
    int status = ParseDecimal(fields->texts[kStoredStatus]);
    return status < kStatusBooked || status > kStatusCancelled ? (int)kStatusBooked : status;
}

// The state and kept tables are stored by this desk at once, without Modify;
// once committed they are this desk's own, not another desk's change for
// the open panel's Modify to stop at.
void TakeOwnEveningWrite(const StoredFields* written)
{
    StoredFields* asRead = &ui.reservationAsRead;
    if (asRead->id != written->id || asRead->count <= kStoredTables || written->count <= kStoredTables)
        return;
    memcpy(asRead->texts[kStoredStatus], written->texts[kStoredStatus], sizeof asRead->texts[kStoredStatus]);
    memcpy(asRead->texts[kStoredTables], written->texts[kStoredTables], sizeof asRead->texts[kStoredTables]);
}

// Whether the open panel holds record id as read, with the evening's fields.
int PanelHoldsStored(int id)
{
    return ui.panel == Panel::EditReservation && ui.reservationAsRead.id == id &&
           ui.reservationAsRead.count > kStoredTables;
}

int SetPartyStatus(int id, int status)
{
    // An arrived party keeps the tables it sits at: the seating places it
    // there first, whoever is added, moved or cancelled after. A party that
    // will not sit, or is booked again, lets them go.
    char tables[kTableTextSize] = "";
    if (status == kStatusArrived)
        CurrentTablesOf(id, tables, sizeof tables);
    if (BeginActionWrites(kTextSaveRefused) != 0)
        return -1;
    SetReservationStatus(id, status);
    SetReservationTables(id, tables);
    TouchReservation(id);
    // Read back inside the transaction: exactly what this desk wrote.
    StoredFields written;
    int own = PanelHoldsStored(id) && ReadStoredReservation(id, &written) == 1;
    if (CommitActionWrites(kTextSaveRefused) != 0)
        return -1;
    if (own)
        TakeOwnEveningWrite(&written);
    FreeReservationCache();
    RebuildOccupancy();
    if (ui.panel == Panel::EditReservation && ui.currentReservationId == id)
        ui.reservationStatus = status;
    return 0;
}

static void WriteReservationFields(int id)
{
    char time[16];
    StoredTime(time, sizeof time);
    // A book that has no time column yet (one opened read-only) refuses only
    // a time actually given.
    if (time[0] != 0 || Store.eveningColumns)
        SetReservationTime(id, time);
    SetReservationName(id, ui.nameText);
    SetReservationPhone(id, ui.phoneText);
    SetReservationComment(id, ui.commentText);
    SetReservationPeople(id, StoredCovers(ui.people));
    SetReservationService(id, ui.reservationServiceId);
    // The selected date: Modify also moves the reservation to that day.
    SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear);
}

// What the host typed is stored only when the time reads as one; the editor
// stays open with everything kept.
static int TimeIsValid(void)
{
    char time[16];
    if (StoredTime(time, sizeof time) == 0)
        return 1;
    ShowErrorBox(kTextBadTime);
    return 0;
}

// A party that would find no table in its service is added only when the
// host says so (No is the default): the caller then hears it is short.
static int ConfirmUnseatedParty(int id)
{
    SeatingCandidate candidate = {id, StoredCovers(ui.people)};
    SeatingOutcome out;
    if (SeatService(ui.reservationServiceId, ui.selDay, ui.selMonth, ui.selYear, &candidate, 0, &out) < 0 ||
        out.candidateSeated)
        return 1;
    char number[16], question[kTextCapacity];
    snprintf(number, sizeof number, "%d", out.candidateShort);
    FillText(kTextAddUnseated, question, sizeof question, number, nullptr, nullptr);
    return ConfirmBoxText(kTextAddUnseated, question);
}

static void AddReservation(void)
{
    CloseInlineEditor();
    if (!TimeIsValid() || !ConfirmUnseatedParty(kNewParty))
        return;
    if (BeginActionWrites(kTextSaveRefused) != 0)
        return;
    // The service may have been deleted at another desk while the panel was
    // open. Asked inside the transaction (on a server the service's row stays
    // locked until it ends), so that no Delete falls between the answer and
    // the writes.
    int serviceLive = ServiceIsLive(ui.reservationServiceId);
    if (serviceLive != 1) {
        RollbackStoreWrite();
        ShowErrorBox(serviceLive < 0 ? kTextSaveRefused : kTextServiceGoneForAdd);
        return;
    }
    int id = NewReservation();
    // A failed creation has marked the transaction: the commit refuses it.
    if (id >= 0)
        WriteReservationFields(id);
    if (CommitActionWrites(kTextSaveRefused) != 0)
        return;
    ForgetNewReservationToken();
    FinishReservationChange();
}

// Inside a Modify's transaction, after the look at liveness: 1 when the book
// still holds record id as its editor read it (or the editor read nothing
// to compare with), and the writes may go on. Otherwise the transaction is
// rolled back and the box said, what was typed staying either way: 0 and
// `changedText` for another desk's change, after which the editor holds the
// record as stored now, so that Modify again overwrites that change
// knowingly; -1 and the refused save when the record cannot be read.
static int RecordUnchangedElsewhere(int id, StoredFields* asRead, int (*readStored)(int, StoredFields*),
                                    int changedText)
{
    StoredFields now;
    if (readStored(id, &now) != 1) {
        RollbackStoreWrite();
        ShowErrorBox(kTextSaveRefused);
        return -1;
    }
    if (asRead->id != id || asRead->count == 0 || SameStoredFields(&now, asRead))
        return 1;
    RollbackStoreWrite();
    *asRead = now;
    ShowErrorBox(changedText);
    return 0;
}

// Modify of a reservation that another desk deleted since it was opened
// writes nothing into the deleted record. What was typed must not vanish: the
// panel becomes the new-reservation panel with every field kept, so that Add
// stores it again as a new reservation (on the day selected, as Modify would
// have) and Cancel lets it go, the staff deciding which after the box.
static void SaveReservation(void)
{
    CloseInlineEditor();
    if (!TimeIsValid())
        return;
    if (BeginActionWrites(kTextSaveRefused) != 0)
        return;
    // Asked inside the transaction, so that no Delete falls between the
    // answer and the writes.
    int live = ReservationIsLive(ui.currentReservationId);
    if (live != 1) {
        RollbackStoreWrite();
        if (live < 0) {
            ShowErrorBox(kTextSaveRefused);
            return;
        }
        ShowErrorBox(kTextDeletedElsewhere);
        ui.panel = Panel::NewReservation;
        ChooseNewReservationToken();
        return;
    }
    int unchanged = RecordUnchangedElsewhere(ui.currentReservationId, &ui.reservationAsRead,
                                             ReadStoredReservation, kTextChangedElsewhere);
    if (unchanged != 1) {
        // The state is not typed but stored at once: the panel shows the
        // one the other desk left.
        if (unchanged == 0)
            ui.reservationStatus = StatusOfStored(&ui.reservationAsRead);
        return;
    }
    WriteReservationFields(ui.currentReservationId);
    // Tables kept for the party as it was no longer fit one moved or grown:
    // an arrived party keeps those it gets now.
    const ReservationEvening* e = CachedEvening(ui.currentReservationId);
    int kept = e != nullptr && e->keptCount > 0;
    int rekeep = kept && e->status == kStatusArrived;
    if (kept)
        SetReservationTables(ui.currentReservationId, "");
    TouchReservation(ui.currentReservationId);
    if (CommitActionWrites(kTextSaveRefused) != 0)
        return;
    FinishReservationChange();
    if (rekeep)
        KeepArrivedTables(ui.currentReservationId);
}

// The Delete question names the party as the book holds it ("Delete Martin,
// 6 covers, 7pm?"), so that the host sees who is about to go; a party
// without a name gets the plain question.
static int ConfirmReservationDelete(int id)
{
    char name[kTextCapacity] = "", service[kTextCapacity] = "";
    GetReservationName(name, id);
    if (name[0] == 0)
        return ConfirmBox(kTextDeleteReservation);
    GetServiceName(service, GetReservationService(id));
    int covers = GetReservationPeople(id);
    char number[16];
    snprintf(number, sizeof number, "%d", covers);
    char question[kTextCapacity];
    FillText(covers == 1 ? kTextDeleteNamedReservationOne : kTextDeleteNamedReservation, question,
             sizeof question, name, number, service);
    return ConfirmBoxText(kTextDeleteReservation, question);
}

static void DeleteOpenReservation(void)
{
    if (ui.panel != Panel::EditReservation)
        return;
    if (!ConfirmReservationDelete(ui.currentReservationId))
        return;
    CloseInlineEditor();
    if (BeginActionWrites(kTextDeleteRefused) == 0) {
        int live = ReservationIsLive(ui.currentReservationId);
        if (live == 0) {
            // Deleted at another desk meanwhile: what the user asked for
            // holds already, and the record keeps the time of its deletion
            // and its fields as they were then. Nothing to say.
            RollbackStoreWrite();
            FinishReservationChange();
            return;
        }
        if (live < 0) {
            RollbackStoreWrite();
            ShowErrorBox(kTextDeleteRefused);
            ui.panel = Panel::DayList;
            return;
        }
        DeleteReservation(ui.currentReservationId);
        TouchReservation(ui.currentReservationId);
        if (CommitActionWrites(kTextDeleteRefused) == 0) {
            FinishReservationChange();
            return;
        }
    }
    ui.panel = Panel::DayList;
}

static void CancelReservationPanel(void)
{
    CloseInlineEditor();
    ui.reservationAsRead.count = 0;
    ui.panel = Panel::DayList;
}

// ===========================================================================
// [SECTION] Settings records: services and table categories
// ===========================================================================

// A kind of record edited on a settings screen: where its editor keeps the
// edited id, and the store operations of the kind. The Add, Modify and Delete
// of both screens are the same steps over these.
struct SettingsKind {
    int* editId;                 // ui.editServiceId or ui.editTableId
    int deleteQuestion;          // text id of the Delete confirmation
    void (*askDelete)(int id, char* buf, int size); // its words for record id
    void (*clearEditor)(void);   // the editor's fields for a new record
    int (*create)(void);         // a new record's id, or -1
    void (*writeFields)(int id); // the editor's fields into record id
    int (*touch)(int id);
    int (*remove)(int id);
    void (*freeCache)(void);
    int (*isLive)(int id);       // 1 while no other desk has deleted record id
    int deletedText;             // text id of a Modify of a record deleted elsewhere
    StoredFields* asRead;        // the record as its editor read it
    int (*readStored)(int id, StoredFields* fields);
    int changedText;             // text id of a Modify of a record changed elsewhere
};

static void ClearServiceEditor(void)
{
    ui.serviceNameEditText[0] = 0;
}

static void WriteServiceFields(int id)
{
    SetServiceName(id, ui.serviceNameEditText);
}

static void ClearTableCategoryEditor(void)
{
    ui.tableNameText[0] = 0;
    ui.tableCapacity = 1;
    ui.tableNumber = 1;
}

static void WriteTableCategoryFields(int id)
{
    SetTableCategoryName(id, ui.tableNameText);
    SetTableCapacity(id, ui.tableCapacity);
    SetTableNumber(id, ui.tableNumber);
}

// "Delete the service 7pm? Reservations on it from today on: 12".
static void AskServiceDelete(int id, char* buf, int size)
{
    char name[kTextCapacity] = "";
    GetServiceName(name, id);
    char count[16];
    snprintf(count, sizeof count, "%d", CountReservationsFrom(id, ui.todayDay, ui.todayMonth, ui.todayYear));
    FillText(kTextDeleteNamedService, buf, size, name, count, nullptr);
}

// "Delete the table category duo (5 tables of 2 seats)? ...": the seating
// keeps no tables, so every day is seated again without it.
static void AskTableCategoryDelete(int id, char* buf, int size)
{
    char name[kTextCapacity] = "";
    GetTableCategoryName(name, id);
    char tables[16], seats[16];
    snprintf(tables, sizeof tables, "%d", GetTableNumber(id));
    snprintf(seats, sizeof seats, "%d", GetTableCapacity(id));
    FillText(kTextDeleteNamedTableCategory, buf, size, name, tables, seats);
}

static const SettingsKind kServiceKind = {
    &ui.editServiceId, kTextDeleteService, AskServiceDelete, ClearServiceEditor, NewService,
    WriteServiceFields, TouchService, DeleteService, FreeServiceCache, ServiceIsLive,
    kTextServiceDeletedElsewhere, &ui.serviceAsRead, ReadStoredService, kTextServiceChangedElsewhere,
};

static const SettingsKind kTableCategoryKind = {
    &ui.editTableId, kTextDeleteTableCategory, AskTableCategoryDelete, ClearTableCategoryEditor, NewTableCategory,
    WriteTableCategoryFields, TouchTableCategory, DeleteTableCategory, FreeTableCategoryCache,
    TableCategoryIsLive, kTextTableCategoryDeletedElsewhere, &ui.tableAsRead, ReadStoredTableCategory,
    kTextTableCategoryChangedElsewhere,
};

// The end of every change of a settings record that the store took.
static void FinishSettingsChange(const SettingsKind* kind)
{
    *kind->editId = kNothingEdited;
    kind->asRead->count = 0;
    kind->freeCache();
    RebuildOccupancy();
}

// The list's "+" opens an empty editor for a new record; the editor's Add
// stores it.
static void AddSettingsRecord(const SettingsKind* kind)
{
    if (*kind->editId == kNothingEdited) {
        kind->clearEditor();
        *kind->editId = kNewRecord;
        ui.panel = Panel::DayList;
        return;
    }
    CloseInlineEditor();
    if (BeginActionWrites(kTextSaveRefused) != 0)
        return;
    int id = kind->create();
    // A failed creation has marked the transaction: the commit refuses it.
    if (id >= 0)
        kind->writeFields(id);
    if (CommitActionWrites(kTextSaveRefused) != 0)
        return;
    FinishSettingsChange(kind);
    ui.panel = Panel::DayList;
}

static void SaveSettingsRecord(const SettingsKind* kind)
{
    int id = *kind->editId;
    if (id == kNothingEdited)
        return;
    CloseInlineEditor();
    if (BeginActionWrites(kTextSaveRefused) != 0)
        return;
    // A record deleted at another desk since it was opened: as for a
    // reservation, nothing is written into it and the editor keeps what was
    // typed, as the editor of a new record, for Add to store it again.
    int live = kind->isLive(id);
    if (live != 1) {
        RollbackStoreWrite();
        if (live < 0) {
            ShowErrorBox(kTextSaveRefused);
            return;
        }
        ShowErrorBox(kind->deletedText);
        *kind->editId = kNewRecord;
        return;
    }
    if (RecordUnchangedElsewhere(id, kind->asRead, kind->readStored, kind->changedText) != 1)
        return;
    kind->writeFields(id);
    kind->touch(id);
    if (CommitActionWrites(kTextSaveRefused) != 0)
        return;
    FinishSettingsChange(kind);
}

static void DeleteSettingsRecord(const SettingsKind* kind)
{
    int id = *kind->editId;
    if (id == kNothingEdited)
        return;
    char question[kTextCapacity];
    kind->askDelete(id, question, sizeof question);
    if (!ConfirmBoxText(kind->deleteQuestion, question))
        return;
    *kind->editId = kNothingEdited;
    CloseInlineEditor();
    if (BeginActionWrites(kTextDeleteRefused) != 0)
        return;
    int live = kind->isLive(id);
    if (live != 1) {
        // Deleted at another desk already: the record keeps that deletion.
        RollbackStoreWrite();
        if (live < 0)
            ShowErrorBox(kTextDeleteRefused);
        else
            FinishSettingsChange(kind);
        return;
    }
    kind->remove(id);
    kind->touch(id);
    if (CommitActionWrites(kTextDeleteRefused) != 0)
        return;
    FinishSettingsChange(kind);
}

// Cancel on a settings screen with an item in the editor; Back without one.
static void CancelSettingsEditor(int* editId, StoredFields* asRead)
{
    if (*editId != kNothingEdited) {
        CloseInlineEditor();
        *editId = kNothingEdited;
        asRead->count = 0;
        return;
    }
    ChangeScreen(Screen::Book);
}

// ===========================================================================
// [SECTION] Buttons
// ===========================================================================

void DoButton(int id)
{
    switch (id) {
    case kCmdCancel:
        switch (ui.screen) {
        case Screen::Book: CancelReservationPanel(); break;
        case Screen::SettingsMenu: ChangeScreen(Screen::Book); break;
        case Screen::Tables: CancelSettingsEditor(&ui.editTableId, &ui.tableAsRead); break;
        case Screen::Services: CancelSettingsEditor(&ui.editServiceId, &ui.serviceAsRead); break;
        }
        break;
    case kCmdAdd:
        switch (ui.screen) {
        case Screen::Book: AddReservation(); break;
        case Screen::SettingsMenu: ui.panel = Panel::DayList; break;
        case Screen::Tables: AddSettingsRecord(&kTableCategoryKind); break;
        case Screen::Services: AddSettingsRecord(&kServiceKind); break;
        }
        break;
    case kCmdModify:
        switch (ui.screen) {
        case Screen::Book: SaveReservation(); break;
        case Screen::SettingsMenu: break;
        case Screen::Tables: SaveSettingsRecord(&kTableCategoryKind); break;
        case Screen::Services: SaveSettingsRecord(&kServiceKind); break;
        }
        break;
    case kCmdDelete:
        switch (ui.screen) {
        case Screen::Book: DeleteOpenReservation(); break;
        case Screen::SettingsMenu: break;
        case Screen::Tables: DeleteSettingsRecord(&kTableCategoryKind); break;
        case Screen::Services: DeleteSettingsRecord(&kServiceKind); break;
        }
        break;
    case kCmdCopy:
        // Copy shows nothing else: its label says for a moment that it did.
        if (CopyDaySheet() == 0)
            ui.copiedNoteTicks = kCopiedNoteTicks;
        break;
    case kCmdServices:
        ChangeScreen(Screen::Services);
        ui.editServiceId = kNothingEdited;
        break;
    case kCmdTables:
        ChangeScreen(Screen::Tables);
        ui.editTableId = kNothingEdited;
        break;
    case kCmdHelp:
        OpenHelpPage();
        break;
    default:
        break;
    }
}

// ===========================================================================
// [SECTION] Day cells and rows
// ===========================================================================

int TickCopiedNote(void)
{
    if (ui.copiedNoteTicks <= 0)
        return 0;
    ui.copiedNoteTicks--;
    return ui.copiedNoteTicks == 0;
}

void SelectDay(DayDate date)
{
    if (date.day == ui.selDay && date.month == ui.selMonth && date.year == ui.selYear)
        return;
    ui.selDay = date.day;
    ui.selMonth = date.month;
    ui.selYear = date.year;
    ui.scrollOffset = 0;
    // With a reservation open, Modify now stores it on the new day.
    ui.reservationEdited = 1;
}

static void StartNewReservation(int serviceId)
{
    ui.timeText[0] = 0;
    ui.reservationStatus = kStatusBooked;
    ui.nameText[0] = 0;
    ui.phoneText[0] = 0;
    ui.commentText[0] = 0;
    ui.people = 1;
    ui.panel = Panel::NewReservation;
    ui.reservationServiceId = serviceId;
    ChooseNewReservationToken();
    ReadyGuestIndex();
    ui.serviceNameText[0] = 0;
    GetServiceName(ui.serviceNameText, serviceId);
}

// The panel shows the record as Modify will compare it with the book: read
// whole in one statement, so that what the host sees is what is compared.
static int ShowStoredReservation(int id)
{
    const StoredFields* f = &ui.reservationAsRead;
    if (ReadStoredReservation(id, &ui.reservationAsRead) != 1)
        return 0;
    snprintf(ui.nameText, sizeof ui.nameText, "%s", f->texts[kStoredName]);
    snprintf(ui.phoneText, sizeof ui.phoneText, "%s", f->texts[kStoredPhone]);
    snprintf(ui.commentText, sizeof ui.commentText, "%s", f->texts[kStoredComment]);
    ui.people = ParseDecimal(f->texts[kStoredPeople]);
    ui.reservationServiceId = ParseDecimal(f->texts[kStoredService]);
    ui.timeText[0] = 0;
    if (f->count > kStoredTime)
        snprintf(ui.timeText, sizeof ui.timeText, "%s", f->texts[kStoredTime]);
    ui.reservationStatus = StatusOfStored(f);
    ui.serviceNameText[0] = 0;
    GetServiceName(ui.serviceNameText, ui.reservationServiceId);
    return 1;
}

void OpenReservation(int id)
{
    ui.nameText[0] = 0;
    ui.phoneText[0] = 0;
    ui.commentText[0] = 0;
    ui.panel = Panel::EditReservation;
    ui.reservationEdited = 0;
    ui.currentReservationId = id;
    ReadyGuestIndex();
    if (ShowStoredReservation(id))
        return;
    // Not readable whole now: the panel shows what the field reads give,
    // and Modify has nothing to compare with.
    GetReservationName(ui.nameText, id);
    GetReservationPhone(ui.phoneText, id);
    ui.people = CachedPeople(id);
    GetReservationComment(ui.commentText, id);
    ui.timeText[0] = 0;
    GetReservationTime(ui.timeText, id);
    const ReservationEvening* e = CachedEvening(id);
    ui.reservationStatus = e != nullptr ? (int)e->status : (int)kStatusBooked;
    ui.reservationServiceId = GetReservationService(ui.currentReservationId);
    ui.serviceNameText[0] = 0;
    GetServiceName(ui.serviceNameText, ui.reservationServiceId);
}

static void OpenTableCategory(int id)
{
    ui.tableEdited = 0;
    ui.editTableId = id;
    ui.tableNameText[0] = 0;
    // As for a reservation: the editor shows what its Modify compares.
    const StoredFields* f = &ui.tableAsRead;
    if (ReadStoredTableCategory(id, &ui.tableAsRead) == 1) {
        snprintf(ui.tableNameText, sizeof ui.tableNameText, "%s", f->texts[kStoredName]);
        ui.tableCapacity = ParseDecimal(f->texts[kStoredCapacity]);
        ui.tableNumber = ParseDecimal(f->texts[kStoredNumber]);
        return;
    }
    GetTableCategoryName(ui.tableNameText, id);
    ui.tableCapacity = -1;
    ui.tableNumber = -1;
    LoadTableCategoryCache();
    for (int i = 0; i < TableCategoryCache.count; i++) {
        if (TableCategoryCache.ids[i] == id) {
            ui.tableCapacity = TableCategoryCache.capacities[i];
            ui.tableNumber = TableCategoryCache.numbers[i];
            break;
        }
    }
}

static void OpenService(int id)
{
    ui.serviceEdited = 0;
    ui.editServiceId = id;
    ui.serviceNameEditText[0] = 0;
    if (ReadStoredService(id, &ui.serviceAsRead) == 1)
        snprintf(ui.serviceNameEditText, sizeof ui.serviceNameEditText, "%s", ui.serviceAsRead.texts[kStoredName]);
    else
        GetServiceName(ui.serviceNameEditText, id);
}

// Whether the list rows of the current screen react. On the book screen only
// the day list's rows do, while nothing is edited anywhere. On a settings
// screen the rows react whenever nothing is being edited on that screen,
// whatever panel the book screen keeps for later.
int RowsReact(void)
{
    switch (ui.screen) {
    case Screen::Book:
        return ui.panel == Panel::DayList && ui.editServiceId == kNothingEdited &&
               ui.editTableId == kNothingEdited;
    case Screen::Tables:
        return ui.editTableId == kNothingEdited;
    case Screen::Services:
        return ui.editServiceId == kNothingEdited;
    case Screen::SettingsMenu:
        return 1; // its rows are left from another screen and do nothing
    }
    return 0;
}

void DoRow(int r)
{
    switch (ui.screen) {
    case Screen::Book:
        if (r < 0)
            StartNewReservation(-r);
        else
            OpenReservation(r);
        break;
    case Screen::Tables:
        OpenTableCategory(r);
        break;
    case Screen::Services:
        OpenService(r);
        break;
    case Screen::SettingsMenu:
        break;
    }
}

// ===========================================================================
// [SECTION] Fields
// ===========================================================================

// Which box of a spinner field a click is in is the widgets' answer
// (FindSpinnerPart): they draw the boxes.

// The service spinner steps through the live services in cache order, so a
// deleted service in between is skipped rather than a wall. At the first or
// the last live service nothing changes.
static void StepService(int direction)
{
    LoadServiceCache();
    int current = ui.reservationServiceId;
    int found = -1;
    for (int i = 0; i < ServiceCache.count; i++) {
        int id = ServiceCache.ids[i];
        if (direction > 0 && id > current) {
            found = id;
            break;
        }
        if (direction < 0 && id < current)
            found = id;
    }
    if (found < 0)
        return;
    ui.reservationServiceId = found;
    ui.serviceNameText[0] = 0;
    GetServiceName(ui.serviceNameText, found);
}

static void DoReservationField(const HitZone* zone, int x)
{
    int edited = ui.reservationEdited;
    ui.reservationEdited = 1;
    switch (zone->payload) {
    case kFieldName:
        OpenEditorOnZone(ui.nameText, zone);
        break;
    case kFieldPeople:
        switch (FindSpinnerPart(zone->right, x)) {
        case SpinnerPart::Minus:
            if ((unsigned)ui.people != 0)
                ui.people--;
            break;
        case SpinnerPart::Plus:
            if ((unsigned)ui.people < kCoversMax)
                ui.people++;
            break;
        case SpinnerPart::Value:
            OpenPeopleEditor(zone->left, zone->top, zone->right, zone->bottom);
            break;
        }
        break;
    case kFieldPhone:
        OpenEditorOnZone(ui.phoneText, zone);
        break;
    case kFieldService:
        switch (FindSpinnerPart(zone->right, x)) {
        case SpinnerPart::Minus: StepService(-1); break;
        case SpinnerPart::Plus: StepService(+1); break;
        case SpinnerPart::Value: break;
        }
        break;
    case kFieldComment:
        OpenEditorOnZone(ui.commentText, zone);
        break;
    case kFieldTime:
        OpenEditorOnZone(ui.timeText, zone);
        break;
    case kFieldState:
        // The state is stored at once: one tap notes an arrival. Nothing
        // else typed is saved by it, so Modify keeps its own meaning.
        ui.reservationEdited = edited;
        CloseInlineEditor();
        if (ui.panel == Panel::EditReservation)
            SetPartyStatus(ui.currentReservationId, (ui.reservationStatus + 1) % 4);
        break;
    default:
        break;
    }
}

// The "+" and "-" boxes of the capacity and the number of tables: 1 to 99.
static void StepTableValue(int* value, const HitZone* zone, int x)
{
    CloseInlineEditor();
    switch (FindSpinnerPart(zone->right, x)) {
    case SpinnerPart::Minus:
        if ((unsigned)*value > 1)
            (*value)--;
        break;
    case SpinnerPart::Plus:
        if ((unsigned)*value < kTablesMax)
            (*value)++;
        break;
    case SpinnerPart::Value:
        break;
    }
}

static void DoTableField(const HitZone* zone, int x)
{
    ui.tableEdited = 1;
    if (ui.editTableId == kNothingEdited)
        return;
    switch (zone->payload) {
    case kFieldName:
        OpenEditorOnZone(ui.tableNameText, zone);
        break;
    case kFieldPeople: // drawn as "Number" on this screen
        StepTableValue(&ui.tableNumber, zone, x);
        break;
    case kFieldCapacity:
        StepTableValue(&ui.tableCapacity, zone, x);
        break;
    default:
        break;
    }
}

static void DoServiceField(const HitZone* zone)
{
    ui.serviceEdited = 1;
    if (ui.editServiceId == kNothingEdited)
        return;
    if (zone->payload == kFieldName)
        OpenEditorOnZone(ui.serviceNameEditText, zone);
}

void DoField(const HitZone* zone, int x)
{
    switch (ui.screen) {
    case Screen::Book:
        if (ui.panel == Panel::NewReservation || ui.panel == Panel::EditReservation)
            DoReservationField(zone, x);
        break;
    case Screen::Tables:
        DoTableField(zone, x);
        break;
    case Screen::Services:
        DoServiceField(zone);
        break;
    case Screen::SettingsMenu:
        break;
    }
}

// ===========================================================================
// [SECTION] Dispatch
// ===========================================================================

// The first zone of the table that holds the point, or null.
static const HitZone* FindZone(const HitTable* table, int x, int y)
{
    for (int i = 0; i < table->count && i < table->capacity; i++) {
        if (IsInsideZone(&table->zones[i], x, y))
            return &table->zones[i];
    }
    return nullptr;
}

void HandleClick(int x, int y)
{
    const HitZone* zone;
    if (FindScreenShown()) {
        HandleFindClick(x, y);
        return;
    }
    if (ui.screen == Screen::Book) {
        zone = FindZone(&ui.navZones, x, y);
        if (zone) {
            DoNavigation(zone->payload);
            return;
        }
        zone = FindZone(&ui.toolZones, x, y);
        if (zone) {
            DoBookTool(zone->payload);
            return;
        }
    }
    zone = FindZone(&ui.buttonZones, x, y);
    if (zone) {
        DoButton(zone->payload);
        return;
    }
    if (ui.screen == Screen::Book) {
        zone = FindZone(&ui.dayCells, x, y);
        if (zone) {
            SelectDay(zone->date);
            return;
        }
    }
    if (RowsReact()) {
        zone = FindZone(&ui.rowZones, x, y);
        if (zone) {
            DoRow(zone->payload);
            return;
        }
    }
    // Every field that holds the point acts, in table order. The table is
    // copied first: an action may open an editor, and nothing here repaints,
    // but the zone must stay what was clicked.
    HitTable fields = ui.fieldZones;
    for (int i = 0; i < fields.count && i < fields.capacity; i++) {
        if (IsInsideZone(&fields.zones[i], x, y))
            DoField(&fields.zones[i], x);
    }
}
