// Another desk changes a record while it is open in this window's editor:
// this window's Modify writes nothing over that change and says so, keeping
// what was typed, and a second Modify then overwrites it knowingly. A new
// reservation is not added onto a service another desk deleted meanwhile.
//
// Each case runs on a SQLite file, the other desk being a connection of its
// own on the same file, and on a book on the tests' PostgreSQL server, the
// other desk being a connection of its own to the same database; this
// window is driven as a user drives it.
#include "tests/pg/pg_server.h"
#include "tests/platform/window_fixture.h"

#include "screens/widgets.h"
#include "ui/texts.h"

#include <functional>
#include <string>

namespace {

struct BookKind {
    const char* name;
    int server; // 1: a book on the tests' server, 0: a SQLite file
};

class ChangedElsewhereTest : public WindowTest, public ::testing::WithParamInterface<BookKind> {
public:
    using WindowTest::ClickPlus;
    using WindowTest::ClickZone;
    using WindowTest::Type;

protected:
    void TearDown() override
    {
        WindowTest::TearDown();
        if (GetParam().server && !book.empty())
            DropTestDatabase(book);
    }

    // Makes the book (its tables seeded, the seeded reservations deleted,
    // then `sql`) and opens the window on it, painted once.
    void OpenBook(const std::string& sql)
    {
        book = GetParam().server ? NewTestDatabase() : path;
        ASSERT_FALSE(book.empty());
        ASSERT_EQ(OpenStoreAt(book.c_str()), 0);
        CloseStore();
        Other("UPDATE RESERVATIONS SET deleted=1");
        if (!sql.empty())
            Other(sql);
        ResetUiState();
        PlatformSetTextTable(0);
        dlg = new CtablorawinDlg(book.c_str());
        ASSERT_EQ(dlg->Create(), 1);
        WaitExposed();
        Paint();
    }

public:
    // One statement committed by the other desk, through a connection of its own.
    void Other(const std::string& sql)
    {
        if (GetParam().server) {
            EXPECT_EQ(RunOnTestDatabase(book, sql), "") << sql;
            return;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2(book.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        char* err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": "
                                                                                    << (err ? err : "");
        sqlite3_free(err);
        sqlite3_close(db);
    }

    // The first column of the first row, as the book holds it now.
    std::string Stored(const std::string& sql)
    {
        return GetParam().server ? QueryTestDatabase(book, sql) : FileText(sql);
    }

    int StoredInt(const std::string& sql) { return atoi(Stored(sql).c_str()); }

    std::string book;
};

std::string DurandSql(int service)
{
    return "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
           "VALUES('Durand',4,'06 11','window'," + std::to_string(service) +
           ",'2024-03-14 00:00:00','2024-03-01 10:00:00','2024-03-01 10:00:00',0)";
}

// A record open in its editor, typed into here and changed at the other
// desk before Modify.
struct ChangeCase {
    const char* what;
    const char* table;
    int changedText;                                 // the box of the refused Modify
    std::function<void(ChangedElsewhereTest*)> open; // opens the record in its editor
    std::function<void(ChangedElsewhereTest*)> type; // what is typed here
    const char* otherChange;                         // the other desk's SET
    const char* row;                                 // the fields compared, as one text
    const char* afterOther;                          // row once the other desk committed
    const char* afterSecondModify;                   // row once this desk's second Modify committed
    int* editId;                                     // the editor's record, null for the panel
};

int MinLiveId(ChangedElsewhereTest* t, const char* table)
{
    return t->StoredInt(std::string("SELECT MIN(id) FROM ") + table + " WHERE deleted=0");
}

void OpenSettingsRecord(ChangedElsewhereTest* t, int screen, const char* table)
{
    t->ClickZone(ui.navZones, kCmdSettings);
    t->ClickZone(ui.buttonZones, screen);
    t->ClickZone(ui.rowZones, MinLiveId(t, table));
}

const ChangeCase kChangeCases[] = {
    {"reservation renamed while its remark is typed", "RESERVATIONS", kTextChangedElsewhere,
     [](ChangedElsewhereTest* t) { t->ClickZone(ui.rowZones, MinLiveId(t, "RESERVATIONS")); },
     [](ChangedElsewhereTest* t) {
         t->ClickZone(ui.fieldZones, kFieldComment);
         t->Type(" terrace");
     },
     "name='Martin'", "name || '|' || phone || '|' || comment || '|' || people",
     "Martin|06 11|window|4", "Durand|06 11|window terrace|4", nullptr},
    {"reservation's covers changed while its name is typed", "RESERVATIONS", kTextChangedElsewhere,
     [](ChangedElsewhereTest* t) { t->ClickZone(ui.rowZones, MinLiveId(t, "RESERVATIONS")); },
     [](ChangedElsewhereTest* t) {
         t->ClickZone(ui.fieldZones, kFieldName);
         t->Type(" Paul");
     },
     "people=6", "name || '|' || phone || '|' || comment || '|' || people",
     "Durand|06 11|window|6", "Durand Paul|06 11|window|4", nullptr},
    {"reservation's state set while its remark is typed", "RESERVATIONS", kTextChangedElsewhere,
     [](ChangedElsewhereTest* t) { t->ClickZone(ui.rowZones, MinLiveId(t, "RESERVATIONS")); },
     [](ChangedElsewhereTest* t) {
         t->ClickZone(ui.fieldZones, kFieldComment);
         t->Type(" terrace");
     },
     "status=2", "name || '|' || comment || '|' || status", "Durand|window|2", "Durand|window terrace|2",
     nullptr},
    {"service renamed while its name is typed", "SERVICES", kTextServiceChangedElsewhere,
     [](ChangedElsewhereTest* t) { OpenSettingsRecord(t, kCmdServices, "SERVICES"); },
     [](ChangedElsewhereTest* t) {
         t->ClickZone(ui.fieldZones, kFieldName);
         t->Type("X");
     },
     "name='Brunch'", "name", "Brunch", "<seeded>X", &ui.editServiceId},
    {"table category's capacity changed while its name is typed", "RESOURCES",
     kTextTableCategoryChangedElsewhere,
     [](ChangedElsewhereTest* t) { OpenSettingsRecord(t, kCmdTables, "RESOURCES"); },
     [](ChangedElsewhereTest* t) {
         t->ClickZone(ui.fieldZones, kFieldName);
         t->Type("X");
     },
     "capacity=7", "name || '|' || capacity", "<seeded>|7", "<seeded>X|<capacity>", &ui.editTableId},
};

// "<seeded>" stands for the record's name before anything, "<capacity>" for
// its capacity.
std::string Expand(std::string text, const std::string& name, const std::string& capacity)
{
    for (;;) {
        size_t at = text.find("<seeded>");
        if (at == std::string::npos)
            break;
        text.replace(at, 8, name);
    }
    size_t at = text.find("<capacity>");
    if (at != std::string::npos)
        text.replace(at, 10, capacity);
    return text;
}

TEST_P(ChangedElsewhereTest, ModifyAfterAnotherDesksChangeWritesNothingThenOverwritesKnowingly)
{
    for (const ChangeCase& c : kChangeCases) {
        SCOPED_TRACE(c.what);
        OpenBook(DurandSql(1));
        std::string table = c.table;
        int id = MinLiveId(this, c.table);
        std::string where = " FROM " + table + " WHERE id=" + std::to_string(id);
        std::string name = Stored("SELECT name" + where);
        std::string capacity = table == "RESOURCES" ? Stored("SELECT capacity" + where) : "";

        c.open(this);
        c.type(this);
        Other("UPDATE " + table + " SET " + c.otherChange + ", modification='2024-03-01 11:00:00' WHERE id=" +
              std::to_string(id));
        PlatformResetBoxes();
        ClickZone(ui.buttonZones, kCmdModify);

        // Nothing written over the other desk's change, and the user told.
        EXPECT_EQ(PlatformLastBoxText(), c.changedText);
        EXPECT_EQ(Stored(std::string("SELECT ") + c.row + where), Expand(c.afterOther, name, capacity));
        EXPECT_EQ(Stored("SELECT modification" + where), "2024-03-01 11:00:00");
        // The editor stays on the record, with what was typed.
        if (c.editId == nullptr) {
            EXPECT_EQ(ui.panel, Panel::EditReservation);
            EXPECT_EQ(ui.currentReservationId, id);
            // The state is stored at once, not typed: the panel shows the book's.
            EXPECT_EQ(ui.reservationStatus, StoredInt("SELECT COALESCE(status, 0)" + where));
        } else {
            EXPECT_EQ(*c.editId, id);
        }

        // Modify again: told once, it now overwrites knowingly.
        PlatformResetBoxes();
        ClickZone(ui.buttonZones, kCmdModify);
        EXPECT_EQ(PlatformLastBoxText(), 0);
        EXPECT_EQ(Stored(std::string("SELECT ") + c.row + where), Expand(c.afterSecondModify, name, capacity));
        if (c.editId == nullptr)
            EXPECT_EQ(ui.panel, Panel::DayList);
        else
            EXPECT_EQ(*c.editId, kNothingEdited);

        delete dlg;
        dlg = nullptr;
        if (GetParam().server)
            DropTestDatabase(book);
        book.clear();
        ResetGlobalState();
    }
}

// What is not another desk's change lets Modify through at once: nothing
// done elsewhere, a commit elsewhere that left the fields as they were (its
// modification time alone), and this desk's own tap on the state box.
struct QuietCase {
    const char* what;
    std::function<void(ChangedElsewhereTest*, int id)> between;
};

const QuietCase kQuietCases[] = {
    {"nothing elsewhere", [](ChangedElsewhereTest*, int) {}},
    {"only the modification time elsewhere",
     [](ChangedElsewhereTest* t, int id) {
         t->Other("UPDATE RESERVATIONS SET name='Durand', modification='2024-03-01 11:00:00' WHERE id=" +
                  std::to_string(id));
     }},
    {"this desk's own state",
     [](ChangedElsewhereTest* t, int) { t->ClickZone(ui.fieldZones, kFieldState); }},
};

TEST_P(ChangedElsewhereTest, ModifyWithoutAnotherDesksChangeSavesAtOnce)
{
    for (const QuietCase& c : kQuietCases) {
        SCOPED_TRACE(c.what);
        OpenBook(DurandSql(1));
        int id = MinLiveId(this, "RESERVATIONS");
        ClickZone(ui.rowZones, id);
        c.between(this, id);
        ClickZone(ui.fieldZones, kFieldComment);
        Type(" terrace");
        PlatformResetBoxes();
        ClickZone(ui.buttonZones, kCmdModify);
        EXPECT_EQ(PlatformLastBoxText(), 0);
        EXPECT_EQ(ui.panel, Panel::DayList);
        EXPECT_EQ(Stored("SELECT name || '|' || comment FROM RESERVATIONS WHERE id=" + std::to_string(id)),
                  "Durand|window terrace");
        delete dlg;
        dlg = nullptr;
        if (GetParam().server)
            DropTestDatabase(book);
        book.clear();
        ResetGlobalState();
    }
}

TEST_P(ChangedElsewhereTest, AddOntoAServiceDeletedElsewhereIsRefusedAndTheTypingKept)
{
    OpenBook("");
    int service = MinLiveId(this, "SERVICES");
    ClickZone(ui.rowZones, -service);
    ASSERT_EQ(ui.panel, Panel::NewReservation);
    ASSERT_EQ(ui.reservationServiceId, service);
    ClickZone(ui.fieldZones, kFieldName);
    Type("Okafor");
    ClickZone(ui.fieldZones, kFieldPhone);
    Type("06 22");
    Other("UPDATE SERVICES SET deleted=1 WHERE id=" + std::to_string(service));
    PlatformResetBoxes();
    PlatformQueueAnswer(1); // should the party find no table, the host adds it anyway
    ClickZone(ui.buttonZones, kCmdAdd);

    EXPECT_EQ(PlatformLastBoxText(), kTextServiceGoneForAdd);
    EXPECT_EQ(StoredInt("SELECT COUNT(*) FROM RESERVATIONS WHERE name='Okafor'"), 0);
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Okafor");
    EXPECT_STREQ(ui.phoneText, "06 22");

    // Another service, and Add stores it there.
    ClickPlus(kFieldService);
    int other = ui.reservationServiceId;
    ASSERT_NE(other, service);
    PlatformResetBoxes();
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(Stored("SELECT name || '|' || phone || '|' || service FROM RESERVATIONS WHERE deleted=0"),
              "Okafor|06 22|" + std::to_string(other));
}

INSTANTIATE_TEST_SUITE_P(Books, ChangedElsewhereTest,
                         ::testing::Values(BookKind{"file", 0}, BookKind{"server", 1}),
                         [](const ::testing::TestParamInfo<BookKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
