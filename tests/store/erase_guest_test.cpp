// Forgetting a guest (store/erase_guest.h) on both engines: which
// reservations lose their texts, what the rest keep, and the GUESTS rows.
#include "tests/store/engine_fixture.h"

#include "store/erase_guest.h"

#include <unistd.h>

#include <set>
#include <vector>

namespace {

// A reservation of the book the cases start from.
struct GuestRow {
    // Each field goes into the insert in FillBook as it stands. Deleted rows are erased too when
    // they match, as row 1 shows.
    const char* name;
    const char* phone;
    const char* comment;
    int deleted;
};

// Lef\xE8vre and Zo\xEB share a phone written two ways; the others are
// close in name or number and must never be touched.
const GuestRow kRows[] = {
    {"Lef\xE8vre", "06 11 22 33 44", "allergic to nuts", 0},          // 0
    {"LEFEVRE ", "", "window table", 1},                               // 1: deleted
    {"Lef\xE8vre-Dupont", "06 11 22 33 45", "birthday", 0},           // 2
    {"Martin", "+33 (0)6 11 22 33 44", "late", 0},                     // 3
    {"Zo\xEB", "06.11.22.33.44", "quiet", 0},                          // 4
    {"C\x9Cur", "01/02/03", "", 0},                                    // 5
    {"Lefevr", "0611223344 9", "", 1},                                 // 6
};
const int kRowCount = (int)(sizeof kRows / sizeof kRows[0]);

// The typed text, the rows that must lose their texts, and the names reported, in row order.
struct EraseCase {
    const char* typed;
    std::set<int> erased;       // rows of kRows that lose their texts
    std::vector<std::string> names; // names reported, as stored
};

// A phone matches after its separators are dropped, so "(06) 11-22/33.44" finds rows 0 and 4;
// Martin's "+33 (0)6" form and row 6's extra digit do not match. Partial texts such as "0612" and
// "Lef" match nothing, and "lefevre-dupont" finds row 2 alone.
const EraseCase kCases[] = {
    {"06 11 22 33 44", {0, 4}, {"Lef\xE8vre", "Zo\xEB"}},
    {"(06) 11-22/33.44", {0, 4}, {"Lef\xE8vre", "Zo\xEB"}},
    {"lef\xC8VRE", {0, 1}, {"Lef\xE8vre", "LEFEVRE "}},
    {"  lefevre ", {0, 1}, {"Lef\xE8vre", "LEFEVRE "}},
    {"coeur", {5}, {"C\x9Cur"}},
    {"01 02 03", {5}, {"C\x9Cur"}},
    {"lefevre-dupont", {2}, {"Lef\xE8vre-Dupont"}},
    {"0612", {}, {}},
    {"Lef", {}, {}},
    {"nobody", {}, {}},
};

} // namespace

class EraseGuestTest : public EngineTest {
protected:
    // The id each row of kRows received, read back after its insert.
    int ids[kRowCount];

    // Row i gets i+2 people and the date 2030-01-0(i+1), so each row's untouched columns differ
    // from the others'. With seven rows the day stays a single digit.
    void FillBook()
    {
        ASSERT_EQ(OpenBook(), 0);
        for (int i = 0; i < kRowCount; i++) {
            std::string sql = std::string("INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,"
                                          "creation,modification,deleted) VALUES('") +
                              kRows[i].name + "'," + std::to_string(i + 2) + ",'" + kRows[i].phone + "','" +
                              kRows[i].comment + "',1,'2030-01-0" + std::to_string(i + 1) +
                              " 00:00:00','2029-01-01 00:00:00','2029-01-01 00:00:00'," +
                              std::to_string(kRows[i].deleted) + ")";
            ASSERT_EQ(ExecStatement(sql.c_str(), nullptr, nullptr, nullptr), 0) << sql;
            // The largest id after an insert is taken as that row's id.
            ids[i] = Int("SELECT max(id) FROM RESERVATIONS");
        }
    }

    std::string Texts(int row)
    {
        // Name, phone and comment joined by '|', so an erased row reads "||".
        return Text("SELECT name||'|'||phone||'|'||comment FROM RESERVATIONS WHERE id=" + std::to_string(ids[row]));
    }
    // What must never change: covers, service, date, deleted.
    std::string Counts(int row)
    {
        return Text("SELECT people||'|'||service||'|'||date||'|'||deleted FROM RESERVATIONS WHERE id=" +
                    std::to_string(ids[row]));
    }
};

TEST_P(EraseGuestTest, EmptiesTheTextsOfEveryReservationOfTheGuestAndNoOther)
{
    for (const EraseCase& c : kCases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from a new book: globals reset, the server database dropped and uri
        // cleared so OpenBook makes another, and the file unlinked.
        ResetGlobalState();
        if (!uri.empty())
            DropTestDatabase(uri);
        uri.clear();
        unlink(path.c_str());
        FillBook();
        std::vector<std::string> counts;
        for (int i = 0; i < kRowCount; i++)
            counts.push_back(Counts(i));

        static ErasedGuest erased;
        ASSERT_EQ(EraseGuest(c.typed, &erased), 0);
        EXPECT_EQ(erased.reservations, (int)c.erased.size());
        // This book has no GUESTS table, so no notes are removed.
        EXPECT_EQ(erased.guestNotes, 0);
        std::vector<std::string> names;
        for (int i = 0; i < erased.nameCount; i++)
            names.push_back(erased.names[i]);
        EXPECT_EQ(names, c.names);
        for (int i = 0; i < kRowCount; i++) {
            std::string before = std::string(kRows[i].name) + "|" + kRows[i].phone + "|" + kRows[i].comment;
            EXPECT_EQ(Texts(i), c.erased.count(i) ? "||" : before) << "row " << i;
            EXPECT_EQ(Counts(i), counts[i]) << "row " << i;
        }
        // The seeded reservations are other guests.
        EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE name='marivel' AND phone='0612345678'"), 1);
    }
}

TEST_P(EraseGuestTest, RemovesTheGuestsNotesUnderTheirPhoneOrName)
{
    FillBook();
    ASSERT_EQ(ExecStatement("CREATE TABLE GUESTS(id INTEGER PRIMARY KEY, guest TEXT, note TEXT)", nullptr,
                            nullptr, nullptr), 0);
    // Notes keyed by a phone as bare digits or by a lowercase name; only the first two belong to
    // the guest erased below.
    const char* notes[][2] = {
        {"0611223344", "likes the window"}, // Lef\xE8vre's phone
        {"lefevre", "no nuts"},             // the deleted LEFEVRE had no phone
        {"0611223345", "cake"},             // Lef\xE8vre-Dupont
        {"lefevre-dupont", "other"},
        {"330611223344", "Martin"},
    };
    for (int i = 0; i < 5; i++) {
        std::string sql = "INSERT INTO GUESTS(id,guest,note) VALUES(" + std::to_string(i + 1) + ",'" + notes[i][0] +
                          "','" + notes[i][1] + "')";
        ASSERT_EQ(ExecStatement(sql.c_str(), nullptr, nullptr, nullptr), 0);
    }
    static ErasedGuest erased;
    // Two adjacent literals end the hex escape before "FEVRE", which would otherwise be read as
    // more hex digits. Rows 0 and 1 match, and notes 1 and 2 go.
    ASSERT_EQ(EraseGuest("L\xC9" "FEVRE", &erased), 0);
    EXPECT_EQ(erased.reservations, 2);
    EXPECT_EQ(erased.guestNotes, 2);
    EXPECT_EQ(Int("SELECT count(*) FROM GUESTS"), 3);
    EXPECT_EQ(Int("SELECT count(*) FROM GUESTS WHERE id IN (3,4,5)"), 3);
    // Zo\xEB shares the phone, so a second erase by it finds her alone.
    ASSERT_EQ(EraseGuest("06 11 22 33 44", &erased), 0);
    // Row 0 was emptied by the first erase, so only row 4 still carries the phone.
    EXPECT_EQ(erased.reservations, 1);
    EXPECT_EQ(erased.guestNotes, 0);
}

TEST_P(EraseGuestTest, ABookWithoutGuestsTableIsErasedQuietly)
{
    FillBook();
    static ErasedGuest erased;
    // Without a GUESTS table the erase still succeeds and reports 0 notes.
    ASSERT_EQ(EraseGuest("Martin", &erased), 0);
    EXPECT_EQ(erased.reservations, 1);
    EXPECT_EQ(erased.guestNotes, 0);
    EXPECT_EQ(Texts(3), "||");
}

// Runs every case on both engines, named by EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, EraseGuestTest, ::testing::Values(kSqliteBook, kServerBook), EngineName);
