// Through the real window: saving when the store refuses (an Add or a Modify
// whose writes the store turns down, by a trigger that aborts, a file removed
// under the program, another program holding the file or a file that cannot
// be written, keeps the editor open with everything the user typed, stores
// nothing of it and drops no cache, so that the user can simply try again;
// a refused Delete leaves the record; either way an error box says why, the
// same for reservations, services and table categories), and paging the
// calendar across the whole range of years.
#include "tests/app/clicks_fixture.h"
#include "tests/hardening/hardening_support.h"

#include "seating/calendar.h"
#include "store/store.h"

#include <stdio.h>
#include <string.h>

namespace {

const char kRefuseComments[] =
    "CREATE TRIGGER refuse BEFORE UPDATE OF comment ON RESERVATIONS "
    "BEGIN SELECT RAISE(ABORT, 'refused'); END;";

class RefusedSaveTest : public ClicksTest {
protected:
    void LetTheStoreAcceptAgain()
    {
        ASSERT_TRUE(SqlOnFile(path, "DROP TRIGGER refuse"));
    }
};

TEST_F(RefusedSaveTest, RefusedAddKeepsThePanelAndTheTypedTextsAndStoresNothing)
{
    OpenWindow(kRefuseComments);
    int rowsBefore = FileInt("SELECT count(*) FROM RESERVATIONS");
    ClickZone(ui.rowZones, -2);
    TypeReservation("Zo\xc3\xa9 l'ami", "0612", "window seat");
    ASSERT_EQ(ReservationCache.loaded, 1);
    int cachedBefore = ReservationCache.count;

    ClickZone(ui.buttonZones, kCmdAdd);

    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Zo\xe9 l'ami");
    EXPECT_STREQ(ui.phoneText, "0612");
    EXPECT_STREQ(ui.commentText, "window seat");
    EXPECT_EQ(ui.people, 2);
    EXPECT_EQ(ui.reservationServiceId, 2);
    EXPECT_EQ(ReservationCache.loaded, 1);
    EXPECT_EQ(ReservationCache.count, cachedBefore);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS"), rowsBefore); // no placeholder left
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdAdd)); // the user can try again

    LetTheStoreAcceptAgain();
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.panel, Panel::DayList);
    std::string where = " FROM RESERVATIONS WHERE id=(SELECT max(id) FROM RESERVATIONS)";
    EXPECT_EQ(FileText("SELECT name" + where), "Zo\xe9 l'ami");
    EXPECT_EQ(FileText("SELECT phone" + where), "0612");
    EXPECT_EQ(FileText("SELECT comment" + where), "window seat");
    EXPECT_EQ(FileInt("SELECT people" + where), 2);
    EXPECT_EQ(FileInt("SELECT service" + where), 2);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS"), rowsBefore + 1);
}

TEST_F(RefusedSaveTest, RefusedModifyKeepsThePanelAndLeavesTheStoredReservationAsItWas)
{
    OpenWindow(ReservationSql("Alice", 2, 1, "2024-03-14", "0601", "window") + kRefuseComments);
    ClickZone(ui.rowZones, 3);
    ASSERT_EQ(ui.panel, Panel::EditReservation);
    ClickZone(ui.fieldZones, kFieldName);
    Type(" Martin");
    ClickZone(ui.fieldZones, kFieldComment);
    Type(" seat");
    ClickPlus(kFieldPeople);
    ClickDay(15, 3, 2024); // moving it to another day, too
    ASSERT_EQ(ReservationCache.loaded, 1);

    ClickZone(ui.buttonZones, kCmdModify);

    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_EQ(ui.currentReservationId, 3);
    EXPECT_STREQ(ui.nameText, "Alice Martin");
    EXPECT_STREQ(ui.commentText, "window seat");
    EXPECT_EQ(ui.people, 3);
    EXPECT_EQ(ReservationCache.loaded, 1);
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
    EXPECT_EQ(FileText("SELECT comment FROM RESERVATIONS WHERE id=3"), "window");
    EXPECT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE id=3"), 2);
    EXPECT_EQ(FileText("SELECT date FROM RESERVATIONS WHERE id=3"), "2024-03-14 00:00:00");
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdModify));

    LetTheStoreAcceptAgain();
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice Martin");
    EXPECT_EQ(FileText("SELECT comment FROM RESERVATIONS WHERE id=3"), "window seat");
    EXPECT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE id=3"), 3);
    EXPECT_EQ(FileText("SELECT date FROM RESERVATIONS WHERE id=3"), "2024-03-15 00:00:00");
}

// The file is deleted while the panel is being filled: the Add is refused,
// the panel keeps what was typed, and no new file appears.
TEST_F(RefusedSaveTest, StoreRemovedWhileTypingKeepsTheNewReservationOnScreen)
{
    OpenWindow();
    ClickZone(ui.rowZones, -1);
    TypeReservation("Okafor", "0700", "cake at 8");
    ASSERT_EQ(remove(path.c_str()), 0);

    ClickZone(ui.buttonZones, kCmdAdd);

    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Okafor");
    EXPECT_STREQ(ui.phoneText, "0700");
    EXPECT_STREQ(ui.commentText, "cake at 8");
    EXPECT_FALSE(FileExists(path));
}

// ---------------------------------------------------------------------------
// One rule for the three kinds of record
// ---------------------------------------------------------------------------

enum class Kind { Reservation, Service, TableCategory };
enum class Action { Add, Modify, Delete };
enum class Cause { Locked, ReadOnly, TurnedDown };

const char* KindName(Kind k)
{
    return k == Kind::Reservation ? "reservation" : k == Kind::Service ? "service" : "table category";
}

const char* ActionName(Action a)
{
    return a == Action::Add ? "Add" : a == Action::Modify ? "Modify" : "Delete";
}

const char* CauseName(Cause c)
{
    return c == Cause::Locked ? "file held by another program"
           : c == Cause::ReadOnly ? "file read-only" : "write turned down";
}

// Triggers that turn down every write of every table.
const char kTurnDownEveryWrite[] =
    "CREATE TRIGGER no_r_ins BEFORE INSERT ON RESERVATIONS BEGIN SELECT RAISE(ABORT, 'no'); END;"
    "CREATE TRIGGER no_r_upd BEFORE UPDATE ON RESERVATIONS BEGIN SELECT RAISE(ABORT, 'no'); END;"
    "CREATE TRIGGER no_s_ins BEFORE INSERT ON SERVICES BEGIN SELECT RAISE(ABORT, 'no'); END;"
    "CREATE TRIGGER no_s_upd BEFORE UPDATE ON SERVICES BEGIN SELECT RAISE(ABORT, 'no'); END;"
    "CREATE TRIGGER no_t_ins BEFORE INSERT ON RESOURCES BEGIN SELECT RAISE(ABORT, 'no'); END;"
    "CREATE TRIGGER no_t_upd BEFORE UPDATE ON RESOURCES BEGIN SELECT RAISE(ABORT, 'no'); END;";

class RefusedActionTest : public ClicksTest {
protected:
    // The editor of `kind` filled in for `action` as a user would, the edit
    // box closed, ready for the action's button. What is typed for an Add or
    // a Modify makes the name `NameTyped(kind, action)`.
    void FillEditor(Kind kind, Action action)
    {
        switch (kind) {
        case Kind::Reservation:
            if (action == Action::Add) {
                ClickZone(ui.rowZones, -2);
                TypeReservation("Zo\xc3\xa9 l'ami", "0612", "window seat");
            } else if (action == Action::Modify) {
                OpenReservationRow(3);
                TypeReservation(" Martin", "9", " seat");
            } else {
                OpenReservationRow(4);
            }
            break;
        case Kind::Service:
            EnterSettings(kCmdServices);
            if (action == Action::Add) {
                ClickZone(ui.buttonZones, kCmdAdd); // the list's "+"
                ClickZone(ui.fieldZones, kFieldName);
                Type("brunch");
            } else if (action == Action::Modify) {
                ClickZone(ui.rowZones, 2);
                ClickZone(ui.fieldZones, kFieldName);
                Type(" late");
            } else {
                ClickZone(ui.rowZones, 2);
            }
            break;
        case Kind::TableCategory:
            EnterSettings(kCmdTables);
            if (action == Action::Add) {
                ClickZone(ui.buttonZones, kCmdAdd); // the list's "+"
                ClickZone(ui.fieldZones, kFieldName);
                Type("terrasse");
                ClickPlus(kFieldCapacity);          // 2 seats
                ClickPlus(kFieldPeople);            // 2 tables
            } else if (action == Action::Modify) {
                ClickZone(ui.rowZones, 2);          // quatuor: 4 seats, 4 tables
                ClickZone(ui.fieldZones, kFieldName);
                Type(" bis");
                ClickPlus(kFieldCapacity);          // 5 seats
                ClickMinus(kFieldPeople);           // 3 tables
            } else {
                ClickZone(ui.rowZones, 1);
            }
            break;
        }
        CloseInlineEditor();
        Paint();
    }

    static std::string NameTyped(Kind kind, Action action)
    {
        switch (kind) {
        case Kind::Reservation: return action == Action::Add ? "Zo\xe9 l'ami" : "Alice Martin";
        case Kind::Service: return action == Action::Add ? "brunch" : "1pm late";
        case Kind::TableCategory: return action == Action::Add ? "terrasse" : "quatuor bis";
        }
        return "";
    }

    // The editor's name buffer of the kind.
    static std::string NameInEditor(Kind kind)
    {
        switch (kind) {
        case Kind::Reservation: return ui.nameText;
        case Kind::Service: return ui.serviceNameEditText;
        case Kind::TableCategory: return ui.tableNameText;
        }
        return "";
    }

    static int EditorOpen(Kind kind)
    {
        switch (kind) {
        case Kind::Reservation: return ui.panel != Panel::DayList;
        case Kind::Service: return ui.editServiceId != -1;
        case Kind::TableCategory: return ui.editTableId != -1;
        }
        return 0;
    }

    // The stored name of the record the action was on (the newest for an Add).
    std::string StoredName(Kind kind, Action action)
    {
        const char* table = kind == Kind::Reservation ? "RESERVATIONS" : kind == Kind::Service ? "SERVICES" : "RESOURCES";
        std::string id = action == Action::Add ? std::string("(SELECT max(id) FROM ") + table + ")"
                         : kind == Kind::Reservation ? "3" : "2";
        return FileText(std::string("SELECT name FROM ") + table + " WHERE id=" + id);
    }

    void Refuse(Cause cause)
    {
        switch (cause) {
        case Cause::Locked:
            HoldTheFile();
            break;
        case Cause::ReadOnly:
            ASSERT_EQ(sqlite3_exec(Store.db, "PRAGMA query_only=1", nullptr, nullptr, nullptr), SQLITE_OK);
            break;
        case Cause::TurnedDown:
            break; // the triggers came with the file
        }
    }

    // What the user sees and may still change: every field of the UI record
    // that an action could touch.
    static std::string UiState()
    {
        char text[4096];
        snprintf(text, sizeof text,
                 "screen %d panel %d | name '%s' phone '%s' comment '%s' people %d service %d (%s) "
                 "current %d edited %d | service %d '%s' edited %d | table %d '%s' %d x %d edited %d | "
                 "day %u/%u/%u view %u/%u scroll %d",
                 (int)ui.screen, (int)ui.panel, ui.nameText, ui.phoneText, ui.commentText, ui.people,
                 ui.reservationServiceId, ui.serviceNameText, ui.currentReservationId,
                 ui.reservationEdited, ui.editServiceId, ui.serviceNameEditText, ui.serviceEdited,
                 ui.editTableId, ui.tableNameText, ui.tableNumber, ui.tableCapacity, ui.tableEdited,
                 ui.selDay, ui.selMonth, ui.selYear, ui.viewMonth, ui.viewYear, ui.scrollOffset);
        return text;
    }

    // The UI state as it would be with the kind's editor closed, which is what
    // a Delete does before it writes.
    static std::string UiStateWithEditorClosed(Kind kind)
    {
        Panel panel = ui.panel;
        int service = ui.editServiceId, table = ui.editTableId;
        if (kind == Kind::Reservation)
            ui.panel = Panel::DayList;
        else if (kind == Kind::Service)
            ui.editServiceId = -1;
        else
            ui.editTableId = -1;
        std::string state = UiState();
        ui.panel = panel;
        ui.editServiceId = service;
        ui.editTableId = table;
        return state;
    }

    // Every row of the three tables, as the file holds them.
    std::string FileRows()
    {
        return FileText("SELECT group_concat(r, ' / ') FROM ("
                        "SELECT 'R'||id||':'||name||','||phone||','||comment||','||people||','||service||','||"
                        "date||','||modification||','||deleted AS r FROM RESERVATIONS UNION ALL "
                        "SELECT 'S'||id||':'||name||','||modification||','||deleted FROM SERVICES UNION ALL "
                        "SELECT 'T'||id||':'||name||','||capacity||','||number||','||modification||','||deleted "
                        "FROM RESOURCES)");
    }

    void ClickActionButton(Action action)
    {
        switch (action) {
        case Action::Add: ClickZone(ui.buttonZones, kCmdAdd); break;
        case Action::Modify: ClickZone(ui.buttonZones, kCmdModify); break;
        case Action::Delete:
            PlatformQueueAnswer(1);
            ClickZone(ui.buttonZones, kCmdDelete);
            break;
        }
    }
};

// The file held by another program for longer than the store waits: a
// refused Add or Modify keeps the editor open with everything typed, for a
// reservation, a service and a table category alike; once the file is free
// the same button stores it all and closes the editor.
TEST_F(RefusedActionTest, RefusedSaveKeepsTheEditorWithEverythingTypedForEveryKind)
{
    struct Case { Kind kind; Action action; } cases[] = {
        {Kind::Reservation, Action::Add},   {Kind::Reservation, Action::Modify},
        {Kind::Service, Action::Add},       {Kind::Service, Action::Modify},
        {Kind::TableCategory, Action::Add}, {Kind::TableCategory, Action::Modify},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + " " + ActionName(c.action));
        OpenWithTwoReservations();
        FillEditor(c.kind, c.action);
        ASSERT_EQ(NameInEditor(c.kind), NameTyped(c.kind, c.action));
        std::string typed = UiState();
        std::string stored = StoredName(c.kind, c.action);

        HoldTheFile();
        ClickActionButton(c.action);
        EXPECT_TRUE(EditorOpen(c.kind));
        EXPECT_EQ(NameInEditor(c.kind), NameTyped(c.kind, c.action));
        EXPECT_EQ(UiState(), typed);
        EXPECT_EQ(StoredName(c.kind, c.action), stored);
        EXPECT_TRUE(HasZone(ui.buttonZones, c.action == Action::Add ? kCmdAdd : kCmdModify));

        ReleaseTheFile();
        ClickActionButton(c.action);
        EXPECT_FALSE(EditorOpen(c.kind));
        EXPECT_EQ(StoredName(c.kind, c.action), NameTyped(c.kind, c.action));

        StartAgain();
    }
}

// Whatever refuses it, a refused action tells the user in an error box that
// the book could not be saved (what was typed is kept; or nothing was
// deleted) and changes nothing else: not the file, and of the screen only
// what the action itself does first (a Delete closes its editor).
TEST_F(RefusedActionTest, RefusedActionSaysWhyAndChangesNothingElse)
{
    const Kind kinds[] = {Kind::Reservation, Kind::Service, Kind::TableCategory};
    const Action actions[] = {Action::Add, Action::Modify, Action::Delete};
    const Cause causes[] = {Cause::Locked, Cause::ReadOnly, Cause::TurnedDown};
    for (Cause cause : causes) {
        for (Kind kind : kinds) {
            for (Action action : actions) {
                SCOPED_TRACE(std::string(KindName(kind)) + " " + ActionName(action) + ", " + CauseName(cause));
                OpenWithTwoReservations(cause == Cause::TurnedDown ? kTurnDownEveryWrite : "");
                FillEditor(kind, action);
                std::string expected = action == Action::Delete ? UiStateWithEditorClosed(kind) : UiState();
                std::string rows = FileRows();
                PlatformResetBoxes();
                Refuse(cause);

                ClickActionButton(action);

                EXPECT_EQ(PlatformLastBoxText(), action == Action::Delete ? kTextDeleteRefused : kTextSaveRefused);
                EXPECT_EQ(UiState(), expected);
                ReleaseTheFile();
                EXPECT_EQ(FileRows(), rows);

                StartAgain();
            }
        }
    }
}

// Paging with the calendar's arrow from January 1921 to December 2099, month
// after month, shows each month with all its days and the next one after it.
class WholeWindowTest : public ClicksTest {};

TEST_F(WholeWindowTest, PagingFrom1921To2099ShowsEveryMonthWithItsDays)
{
    PlatformFixToday(1, 1, 1921);
    OpenWindow();
    Window()->resize(320, 200); // a small canvas keeps the two thousand paints quick
    Paint();
    unsigned month = 1, year = 1921;
    for (;;) {
        ASSERT_EQ(ui.viewMonth, month);
        ASSERT_EQ(ui.viewYear, year);
        unsigned nextMonth = month == 12 ? 1 : month + 1;
        unsigned nextYear = month == 12 ? year + 1 : year;
        ASSERT_EQ(ui.dayCells.count, DaysInMonth(month, year) + DaysInMonth(nextMonth, nextYear))
            << month << "/" << year;
        ASSERT_EQ(ui.dayCells.zones[0].date.month, month);
        ASSERT_EQ(ui.dayCells.zones[0].date.year, year);
        if (month == 12 && year == 2099)
            break;
        ClickZone(ui.navZones, kCmdNextMonth);
        month = nextMonth;
        year = nextYear;
    }
}

// The real window resized to a single pixel and to 4000 x 3000: it paints,
// takes clicks and drags everywhere, and every hit table stays within its
// capacity.
TEST_F(WholeWindowTest, WindowOfOnePixelAndOfFourThousandTakesClicksAndDrags)
{
    std::string sql;
    for (int i = 0; i < 60; i++)
        sql += ReservationSql("guest " + std::to_string(i), 1 + i % 9, 1 + i % 4, "2024-03-14");
    OpenWindow(sql);
    const int sizes[][2] = {{1, 1}, {4000, 3000}, {3, 700}, {700, 3}, {800, 500}};
    for (const auto& size : sizes) {
        Window()->resize(size[0], size[1]);
        Paint();
        int w = Canvas()->width(), h = Canvas()->height();
        const int points[][2] = {{0, 0}, {w / 2, h / 2}, {w - 1, h - 1}, {w * 5 / 6, h / 3}, {w / 4, h * 3 / 4}};
        for (const auto& point : points) {
            Click(point[0], point[1]);
            Press(point[0], point[1]);
            Move(point[0], point[1] - 40);
            Release(point[0], point[1] - 40);
            EXPECT_LE(ui.navZones.count, kNavZonesCapacity);
            EXPECT_LE(ui.dayCells.count, kDayCellsCapacity);
            EXPECT_LE(ui.buttonZones.count, kButtonZonesCapacity);
            EXPECT_LE(ui.fieldZones.count, kFieldZonesCapacity);
            EXPECT_LE(ui.rowZones.count, kRowZonesCapacity);
            EXPECT_GE(ui.scrollOffset, 0);
            EXPECT_LE(ui.scrollOffset, ui.scrollMax);
        }
    }
}

} // namespace
