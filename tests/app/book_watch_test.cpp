// Another copy of the program on the same book file: its commits show in this
// window with nobody touching it, on every screen, without disturbing the
// open edit box or what is typed in it; a look costs nothing when nothing
// changed and is put off inside a write transaction and while the pointer is
// held; and Modify or Delete of a reservation, a service or a table category
// that the other copy deleted meanwhile writes nothing into the deleted record.
#include "tests/platform/window_fixture.h"

#include "app/book_watch.h"
#include "app/find.h"
#include "screens/book_tools.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/find.h"

#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>
#include <string>

namespace {

class BookWatchTest : public WindowTest {
public:
    // For the table of screens below.
    using WindowTest::ClickPlus;
    using WindowTest::ClickZone;
    using WindowTest::EditBox;
    using WindowTest::FileInt;
    using WindowTest::HasZone;
    using WindowTest::Type;


    // Runs SQL through a connection of its own, as a second copy of the
    // program on the same file does: its commit is another program's.
    void Other(const std::string& sql)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": "
                                                                                    << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    // Runs the window's event loop, as the program's own loop does, until
    // `seen` holds; 0 when it still does not after five seconds. The bound is
    // for a loaded machine, not a measure: the look comes every 250 ms.
    int RunLoopUntil(const std::function<int()>& seen)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            if (seen())
                return 1;
        }
        return 0;
    }

    int RowShown(int id) { return HasZone(ui.rowZones, id); }

public:
    // Whether a paint since recording began drew a text holding `text`.
    int TextDrawn(const char* text)
    {
        for (int i = 0; i < CountDrawnTexts(); i++) {
            if (strstr(DrawnTextAt(i), text) != nullptr)
                return 1;
        }
        return 0;
    }

};

const std::string kDurand = ReservationSql("Durand", 4, 1, "2024-03-14", "06 11", "window");

TEST_F(BookWatchTest, AnotherCopysReservationShowsWithNobodyTouchingTheWindow)
{
    OpenWindow();
    ASSERT_EQ(ui.screen, Screen::Book);
    ASSERT_EQ(ui.panel, Panel::DayList);
    Other(ReservationSql("Martin", 2, 1, "2024-03-14"));
    int id = FileInt("SELECT MAX(id) FROM RESERVATIONS");
    RecordDrawnTexts(1);
    // Only the window's own timer and paint run.
    EXPECT_TRUE(RunLoopUntil([&] { return RowShown(id) && TextDrawn("Martin"); }));
    ASSERT_NE(ui.occupancy, nullptr);
    // 14 March is the 14th slot of the month shown first.
    EXPECT_EQ(ui.occupancy->entries[13 * ui.occupancy->serviceCount + 0].reservationCount, 1);
}

TEST_F(BookWatchTest, ALookFindsNothingToDoWhenNothingChanged)
{
    OpenWindow(kDurand);
    dlg->KillTimer(kBookWatchTimer);
    ASSERT_EQ(ReservationCache.loaded, 1);
    const int* ids = ReservationCache.ids;
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(WatchBook(), 0);
    // The caches were not read again.
    EXPECT_EQ(ReservationCache.loaded, 1);
    EXPECT_EQ(ReservationCache.ids, ids);
    // This copy's own commits are not another's either.
    ClickZone(ui.rowZones, FileInt("SELECT MAX(id) FROM RESERVATIONS"));
    ClickPlus(kFieldPeople);
    ClickZone(ui.buttonZones, kCmdModify);
    ASSERT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE name='Durand'"), 5);
    EXPECT_EQ(WatchBook(), 0);
}

// What a screen is showing when the other copy commits, and what of it must
// have followed the commit.
struct ScreenCase {
    const char* what;
    std::function<void(BookWatchTest*)> show;
    std::function<void(BookWatchTest*)> check;
};

TEST_F(BookWatchTest, EveryScreenFollowsAndTheEditBoxAndTypingStay)
{
    const ScreenCase cases[] = {
        {"day list", [](BookWatchTest*) {},
         [](BookWatchTest* t) { EXPECT_TRUE(t->HasZone(ui.rowZones, t->FileInt("SELECT MAX(id) FROM RESERVATIONS"))); }},
        {"edit panel, name being typed",
         [](BookWatchTest* t) {
             t->ClickZone(ui.rowZones, t->FileInt("SELECT MIN(id) FROM RESERVATIONS WHERE deleted=0"));
             t->ClickZone(ui.fieldZones, kFieldName);
             t->Type(" Paul");
         },
         [](BookWatchTest* t) {
             EXPECT_EQ(ui.panel, Panel::EditReservation);
             EXPECT_STREQ(ui.nameText, "Durand");
             ASSERT_NE(t->EditBox(), nullptr);
             EXPECT_EQ(t->EditBox()->text().toStdString(), "Durand Paul");
             EXPECT_STREQ(ui.phoneText, "06 11");
         }},
        {"new panel, comment being typed",
         [](BookWatchTest* t) {
             t->ClickZone(ui.rowZones, -2);
             t->ClickPlus(kFieldPeople);
             t->ClickZone(ui.fieldZones, kFieldComment);
             t->Type("terrace");
         },
         [](BookWatchTest* t) {
             EXPECT_EQ(ui.panel, Panel::NewReservation);
             EXPECT_EQ(ui.people, 2);
             ASSERT_NE(t->EditBox(), nullptr);
             EXPECT_EQ(t->EditBox()->text().toStdString(), "terrace");
         }},
        {"services",
         [](BookWatchTest* t) {
             t->ClickZone(ui.navZones, kCmdSettings);
             t->ClickZone(ui.buttonZones, kCmdServices);
         },
         [](BookWatchTest* t) { EXPECT_TRUE(t->TextDrawn("Brunch")); }},
        {"service name being typed",
         [](BookWatchTest* t) {
             t->ClickZone(ui.navZones, kCmdSettings);
             t->ClickZone(ui.buttonZones, kCmdServices);
             t->ClickZone(ui.buttonZones, kCmdAdd);
             t->ClickZone(ui.fieldZones, kFieldName);
             t->Type("Tea");
         },
         [](BookWatchTest* t) {
             EXPECT_TRUE(t->TextDrawn("Brunch"));
             EXPECT_EQ(ui.editServiceId, kNewRecord);
             ASSERT_NE(t->EditBox(), nullptr);
             EXPECT_EQ(t->EditBox()->text().toStdString(), "Tea");
         }},
        {"tables",
         [](BookWatchTest* t) {
             t->ClickZone(ui.navZones, kCmdSettings);
             t->ClickZone(ui.buttonZones, kCmdTables);
         },
         [](BookWatchTest* t) { EXPECT_TRUE(t->TextDrawn("Garden")); }},
        {"find, text being typed",
         [](BookWatchTest* t) {
             t->ClickZone(ui.toolZones, kCmdFind);
             t->Type("zo");
         },
         [](BookWatchTest* t) {
             EXPECT_TRUE(FindScreenShown());
             EXPECT_EQ(FindIndex.resultCount, 1);
             ASSERT_NE(t->EditBox(), nullptr);
             EXPECT_EQ(t->EditBox()->text().toStdString(), "zo");
         }},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpenWindow(kDurand);
        dlg->KillTimer(kBookWatchTimer);
        c.show(this);
        Paint();
        Screen screen = ui.screen;
        Panel panel = ui.panel;
        void* box = ui.inlineEditor.editWindow;
        unsigned services = ui.occupancy ? ui.occupancy->serviceCount : 0;

        Other("INSERT INTO SERVICES(name,creation,modification,deleted) "
              "VALUES('Brunch',DATETIME('NOW'),DATETIME('NOW'),0);" +
              ReservationSql("Zola", 2, 1, "2024-03-14") +
              "INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) "
              "VALUES('Garden',6,2,DATETIME('NOW'),DATETIME('NOW'),0);");
        EXPECT_EQ(WatchBook(), 1);
        RecordDrawnTexts(1);
        Paint();

        EXPECT_EQ(ui.screen, screen);
        EXPECT_EQ(ui.panel, panel);
        EXPECT_EQ(ui.inlineEditor.editWindow, box);
        ASSERT_NE(ui.occupancy, nullptr);
        EXPECT_EQ(ui.occupancy->serviceCount, services + 1);
        c.check(this);
        delete dlg;
        dlg = nullptr;
        ResetGlobalState();
    }
}

TEST_F(BookWatchTest, ALookIsPutOffInsideAWriteAndWhileThePointerIsHeld)
{
    OpenWindow(kDurand);
    // The test looks itself: the window's own look, run by the paints' event
    // processing, would take the change first.
    dlg->KillTimer(kBookWatchTimer);
    Other(ReservationSql("Martin", 2, 1, "2024-03-14"));
    ASSERT_EQ(BeginStoreWrite(), 0);
    EXPECT_EQ(WatchBook(), 0);
    RollbackStoreWrite();
    EXPECT_EQ(WatchBook(), 1);

    Other(ReservationSql("Petit", 2, 1, "2024-03-14"));
    // A press on the day list: its release clicks what the press saw.
    HitZone row = Zone(ui.rowZones, FileInt("SELECT MIN(id) FROM RESERVATIONS WHERE deleted=0"));
    Press(row.left + 5, row.top + 5);
    EXPECT_EQ(WatchBook(), 0);
    Release(row.left + 5, row.top + 5);
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_STREQ(ui.nameText, "Durand");
    EXPECT_EQ(WatchBook(), 1);
}

// Called by SQLite as each statement of this copy's connection starts: the
// other program takes the book for writing as soon as a statement other than
// the look's question (the file's data version) starts, that is between the
// look seeing the change and its reading the book again.
int TakeTheBookAfterTheQuestion(unsigned type, void* holder, void*, void* sql)
{
    sqlite3* other = static_cast<sqlite3*>(holder);
    if (type == SQLITE_TRACE_STMT && sqlite3_get_autocommit(other) &&
        strstr(static_cast<const char*>(sql), "data_version") == nullptr) {
        EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    return 0;
}

// A look that saw the other copy's commit but could not read the book (held by
// another program past the wait) keeps the change for a later look: the file's
// data version has moved on meanwhile, so no later question would tell again.
TEST_F(BookWatchTest, AChangeSeenWhileTheBookIsHeldIsTakenInByTheNextLook)
{
    OpenWindow(kDurand);
    dlg->KillTimer(kBookWatchTimer);
    Other(ReservationSql("Martin", 2, 1, "2024-03-14"));
    int id = FileInt("SELECT MAX(id) FROM RESERVATIONS");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    // The store does not wait for the holder: the refusal is certain and quick.
    sqlite3_busy_timeout(Store.db, 0);
    sqlite3_trace_v2(Store.db, SQLITE_TRACE_STMT, TakeTheBookAfterTheQuestion, holder);
    EXPECT_EQ(WatchBook(), -1);
    sqlite3_trace_v2(Store.db, 0, nullptr, nullptr);
    ASSERT_FALSE(sqlite3_get_autocommit(holder));
    EXPECT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    EXPECT_EQ(WatchBook(), 1);
    Paint();
    EXPECT_TRUE(RowShown(id));
}

// Another program holds the book's write lock for a while (a long save, a
// shell's BEGIN EXCLUSIVE): each look answers at once, with the store's own
// waiting time left as it was, and the change is taken in once it commits.
TEST_F(BookWatchTest, ALookNeverWaitsForAnotherProgramsLock)
{
    OpenWindow(kDurand);
    dlg->KillTimer(kBookWatchTimer);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, ("BEGIN EXCLUSIVE; " + ReservationSql("Martin", 2, 1, "2024-03-14")).c_str(),
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    QElapsedTimer clock;
    long long slowest = 0;
    for (int i = 0; i < 5; i++) {
        clock.start();
        EXPECT_EQ(WatchBook(), -1);
        slowest = std::max(slowest, (long long)clock.elapsed());
    }
    EXPECT_LT(slowest, 100) << "ms for the slowest look";
    EXPECT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    int id = FileInt("SELECT MAX(id) FROM RESERVATIONS");
    EXPECT_EQ(WatchBook(), 1);
    Paint();
    EXPECT_TRUE(RowShown(id));
}

// The paint under another program's write lock: what was shown before is
// drawn again at once, whole; a day first shown during the lock shows its
// rows with a mark where the guests' names could not be read yet, never as
// fewer rows, and is drawn whole at the first look after the lock.
TEST_F(BookWatchTest, APaintNeverWaitsForAnotherProgramsLock)
{
    OpenWindow(kDurand + ReservationSql("Martin", 2, 1, "2024-03-15", "07 22", "nuts"));
    dlg->KillTimer(kBookWatchTimer);
    RecordDrawnTexts(1);
    Paint();
    int before = CountDrawnTexts();
    ASSERT_TRUE(TextDrawn("4:Durand"));
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE; UPDATE RESERVATIONS SET name='Dupont'", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    QElapsedTimer clock;
    long long slowest = 0;
    for (int i = 0; i < 3; i++) {
        RecordDrawnTexts(1);
        clock.start();
        Paint();
        slowest = std::max(slowest, (long long)clock.elapsed());
        EXPECT_EQ(CountDrawnTexts(), before);
        EXPECT_TRUE(TextDrawn("4:Durand"));
    }
    RecordDrawnTexts(1);
    clock.start();
    ClickDay(15, 3, 2024);
    Paint();
    slowest = std::max(slowest, (long long)clock.elapsed());
    EXPECT_LT(slowest, 100) << "ms for the slowest paint";
    EXPECT_TRUE(TextDrawn("2:\x85")) << "the row is there, its name not read yet";
    EXPECT_FALSE(TextDrawn("Martin"));

    EXPECT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);
    RecordDrawnTexts(1);
    EXPECT_TRUE(RunLoopUntil([&] { WatchBook(); return TextDrawn("2:Dupont"); }));
}

// A save that waits for another program's lock keeps the window busy; the
// taps made meanwhile (stamped before its end) were aimed at the screen as
// it was and are dropped, not acted on whatever screen follows. A tap made
// after it acts as usual.
TEST_F(BookWatchTest, TapsMadeWhileASaveWaitedAreDroppedNotAppliedElsewhere)
{
    OpenWindow(kDurand);
    dlg->KillTimer(kBookWatchTimer);
    ClickZone(ui.rowZones, -1);
    ClickZone(ui.fieldZones, kFieldName);
    Type("Okafor");
    ASSERT_EQ(ui.panel, Panel::NewReservation);
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    inputStamp = 100000;
    QElapsedTimer clock;
    clock.start();
    ClickZone(ui.buttonZones, kCmdAdd);  // waits, then is refused
    long long waited = clock.elapsed();
    EXPECT_EQ(PlatformLastBoxText(), kTextSaveRefused);
    ASSERT_EQ(ui.panel, Panel::NewReservation);
    ASSERT_GT(waited, 250);
    EXPECT_EQ(sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(holder);

    // A tap on Cancel made while Add waited: dropped, the typing kept.
    inputStamp = 100000 + (unsigned long)waited / 2;
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Okafor");
    // Add again after it: stored.
    inputStamp = 100000 + (unsigned long)waited + 1000;
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(FileInt("SELECT COUNT(*) FROM RESERVATIONS WHERE name='Okafor' AND deleted=0"), 1);
}

// Modify of a reservation that the other copy deleted while it was open here.
TEST_F(BookWatchTest, ModifyOfAReservationDeletedElsewhereWritesNothingAndKeepsTheTyping)
{
    OpenWindow(kDurand);
    int id = FileInt("SELECT MAX(id) FROM RESERVATIONS");
    ClickZone(ui.rowZones, id);
    ClickZone(ui.fieldZones, kFieldName);
    Type(" Paul");
    Other("UPDATE RESERVATIONS SET deleted=1, modification='2024-03-01 10:00:00' WHERE id=" +
          std::to_string(id));
    ClickZone(ui.buttonZones, kCmdModify);

    EXPECT_EQ(PlatformLastBoxText(), kTextDeletedElsewhere);
    std::string row = "FROM RESERVATIONS WHERE id=" + std::to_string(id);
    EXPECT_EQ(FileText("SELECT name || '|' || deleted || '|' || modification " + row),
              "Durand|1|2024-03-01 10:00:00");
    EXPECT_EQ(FileInt("SELECT COUNT(*) FROM RESERVATIONS WHERE deleted=0"), 0);
    // What was typed waits in the new-reservation panel, to be added again.
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Durand Paul");
    EXPECT_STREQ(ui.phoneText, "06 11");
    EXPECT_EQ(ui.people, 4);
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(FileText("SELECT name || '|' || phone || '|' || people || '|' || date FROM RESERVATIONS "
                       "WHERE deleted=0"),
              "Durand Paul|06 11|4|2024-03-14 00:00:00");
    EXPECT_EQ(ui.panel, Panel::DayList);
}

// Delete of a reservation that the other copy deleted already: what the user
// asked for holds; the record keeps the time of its deletion.
TEST_F(BookWatchTest, DeleteOfAReservationDeletedElsewhereWritesNothing)
{
    OpenWindow(kDurand);
    int id = FileInt("SELECT MAX(id) FROM RESERVATIONS");
    ClickZone(ui.rowZones, id);
    Other("UPDATE RESERVATIONS SET deleted=1, modification='2024-03-01 10:00:00' WHERE id=" +
          std::to_string(id));
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(PlatformLastBoxText(), kTextDeleteReservation);
    EXPECT_EQ(FileText("SELECT deleted || '|' || modification FROM RESERVATIONS WHERE id=" +
                       std::to_string(id)),
              "1|2024-03-01 10:00:00");
    EXPECT_EQ(ui.panel, Panel::DayList);
    WatchBook();
    Paint();
    EXPECT_FALSE(HasZone(ui.rowZones, id));
}

// Modify and Delete of a service or a table category that the other copy
// deleted while it was open here: as for a reservation.
struct SettingsCase {
    const char* table;      // SERVICES or RESOURCES
    int screen;             // the settings menu's button
    int deletedText;        // the box of a Modify
    int deleteQuestion;     // the question of a Delete
    int* editId;            // the editor's record
    const char* typed;      // the editor's name
};

const SettingsCase kSettingsCases[] = {
    {"SERVICES", kCmdServices, kTextServiceDeletedElsewhere, kTextDeleteService, &ui.editServiceId,
     ui.serviceNameEditText},
    {"RESOURCES", kCmdTables, kTextTableCategoryDeletedElsewhere, kTextDeleteTableCategory, &ui.editTableId,
     ui.tableNameText},
};

TEST_F(BookWatchTest, SettingsRecordsDeletedElsewhereAreNotWrittenInto)
{
    for (const SettingsCase& c : kSettingsCases) {
        SCOPED_TRACE(c.table);
        std::string table = c.table;
        for (int deleting = 0; deleting <= 1; deleting++) {
            OpenWindow();
            ClickZone(ui.navZones, kCmdSettings);
            ClickZone(ui.buttonZones, c.screen);
            int id = FileInt("SELECT MIN(id) FROM " + table + " WHERE deleted=0");
            std::string where = " WHERE id=" + std::to_string(id);
            std::string row = " FROM " + table + where;
            std::string name = FileText("SELECT name" + row);
            ClickZone(ui.rowZones, id);
            ClickZone(ui.fieldZones, kFieldName);
            Type("X");
            Other("UPDATE " + table + " SET deleted=1, modification='2024-03-01 10:00:00'" + where);
            if (deleting) {
                PlatformQueueAnswer(1);
                ClickZone(ui.buttonZones, kCmdDelete);
                EXPECT_EQ(PlatformLastBoxText(), c.deleteQuestion);
                EXPECT_EQ(*c.editId, kNothingEdited);
            } else {
                ClickZone(ui.buttonZones, kCmdModify);
                EXPECT_EQ(PlatformLastBoxText(), c.deletedText);
                // What was typed waits in the editor of a new record.
                EXPECT_EQ(*c.editId, kNewRecord);
                EXPECT_EQ(std::string(c.typed), name + "X");
                ClickZone(ui.buttonZones, kCmdAdd);
                EXPECT_EQ(FileInt("SELECT COUNT(*) FROM " + table + " WHERE deleted=0 AND name='" + name + "X'"), 1);
            }
            EXPECT_EQ(FileText("SELECT name || '|' || deleted || '|' || modification" + row),
                      name + "|1|2024-03-01 10:00:00");
            delete dlg;
            dlg = nullptr;
            ResetGlobalState();
        }
    }
}

} // namespace
