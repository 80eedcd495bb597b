// Finding a guest: the matching rules (case, accents of every Windows-1252
// letter, phone separators, blanks, the longest names), the order of the
// results around today, and the index read from a real store file.
#include "tests/test_support.h"

#include "store/find.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdio.h>
#include <time.h>
#include <string>
#include <vector>

namespace {

struct MatchCase {
    const char* typed;
    const char* name;
    const char* phone;
    int matches;
};

// Windows-1252 bytes are written as escapes: \xE8 e grave, \xC8 E grave.
const MatchCase kMatchCases[] = {
    // Case and accents, both ways.
    {"lefevre", "Lef\xE8vre", "", 1},
    {"lefevre", "LEF\xC8VRE", "", 1},
    {"lefevre", "Lefevre", "", 1},
    {"LEF\xC8VRE", "lefevre", "", 1},
    {"l\xE9" "f", "Lefevre", "", 1},
    {"fevr", "Lef\xE8vre", "", 1},
    {"lefebvre", "Lef\xE8vre", "", 0},
    // Ligatures and sharp s as people type them.
    {"coeur", "C\x9Cur", "", 1},
    {"C\x8C" "UR", "coeur", "", 1},
    {"strasse", "Stra\xDF" "e", "", 1},
    {"laetitia", "L\xE6titia", "", 1},
    // Phone digits, whatever stands between them.
    {"0612", "Martin", "06 12 34", 1},
    {"0612", "Martin", "06.12.34", 1},
    {"0612", "Martin", "06-12-34", 1},
    {"06 12", "Martin", "0612345678", 1},
    {"06.12", "Martin", "06 12 34", 1},
    {"1234", "Martin", "06 12 34", 1},
    {"0613", "Martin", "06 12 34", 0},
    {"+33 6", "Martin", "+33 6 12", 1},
    {"(06) 12", "Martin", "06 12 34 56 78", 1},
    {"06/12/34", "Martin", "06 12 34 56 78", 1},
    {"+33/6", "Martin", "+33 6 12", 1},
    // Digits mixed with letters are a name, not a phone.
    {"06a", "Martin", "06 12 34", 0},
    {"table 4", "Martin table 4", "", 1},
    // Blanks around the text do not count; inside they do.
    {"  martin ", "Martin", "", 1},
    {"mar tin", "Martin", "", 0},
    // An empty or blank text matches nothing.
    {"", "Martin", "06 12", 0},
    {"   ", "Martin", "06 12", 0},
    // A phone's letters are not searched, nor a name's digits as a phone.
    {"paul", "Martin", "ask for Paul", 0},
};

TEST(FindMatching, RulesOfCaseAccentsAndPhones)
{
    for (const MatchCase& c : kMatchCases)
        EXPECT_EQ(TextMatches(c.typed, c.name, c.phone), c.matches)
            << "'" << c.typed << "' in '" << c.name << "' / '" << c.phone << "'";
}

// Every letter of Windows-1252 and what it is found by.
struct LetterCase {
    unsigned char letter;
    const char* plain;  // typed without accent, lower case
};

const LetterCase kLetters[] = {
    {0x83, "f"},  {0x8A, "s"},  {0x8C, "oe"}, {0x8E, "z"},  {0x9A, "s"},  {0x9C, "oe"},
    {0x9E, "z"},  {0x9F, "y"},  {0xAA, "a"},  {0xBA, "o"},  {0xC0, "a"},  {0xC1, "a"},
    {0xC2, "a"},  {0xC3, "a"},  {0xC4, "a"},  {0xC5, "a"},  {0xC6, "ae"}, {0xC7, "c"},
    {0xC8, "e"},  {0xC9, "e"},  {0xCA, "e"},  {0xCB, "e"},  {0xCC, "i"},  {0xCD, "i"},
    {0xCE, "i"},  {0xCF, "i"},  {0xD0, "d"},  {0xD1, "n"},  {0xD2, "o"},  {0xD3, "o"},
    {0xD4, "o"},  {0xD5, "o"},  {0xD6, "o"},  {0xD8, "o"},  {0xD9, "u"},  {0xDA, "u"},
    {0xDB, "u"},  {0xDC, "u"},  {0xDD, "y"},  {0xDE, "th"}, {0xDF, "ss"}, {0xE0, "a"},
    {0xE1, "a"},  {0xE2, "a"},  {0xE3, "a"},  {0xE4, "a"},  {0xE5, "a"},  {0xE6, "ae"},
    {0xE7, "c"},  {0xE8, "e"},  {0xE9, "e"},  {0xEA, "e"},  {0xEB, "e"},  {0xEC, "i"},
    {0xED, "i"},  {0xEE, "i"},  {0xEF, "i"},  {0xF0, "d"},  {0xF1, "n"},  {0xF2, "o"},
    {0xF3, "o"},  {0xF4, "o"},  {0xF5, "o"},  {0xF6, "o"},  {0xF8, "o"},  {0xF9, "u"},
    {0xFA, "u"},  {0xFB, "u"},  {0xFC, "u"},  {0xFD, "y"},  {0xFE, "th"}, {0xFF, "y"},
};

TEST(FindMatching, EveryLetterIsFoundWithAndWithoutItsAccent)
{
    for (const LetterCase& c : kLetters) {
        std::string name = std::string("x") + (char)c.letter + "y";
        std::string plain = std::string("x") + c.plain + "y";
        std::string upperPlain = plain;
        for (char& ch : upperPlain)
            ch = (char)toupper((unsigned char)ch);
        std::string letterAlone(1, (char)c.letter);
        EXPECT_TRUE(TextMatches(plain.c_str(), name.c_str(), "")) << std::hex << (int)c.letter;
        EXPECT_TRUE(TextMatches(upperPlain.c_str(), name.c_str(), "")) << std::hex << (int)c.letter;
        EXPECT_TRUE(TextMatches(letterAlone.c_str(), plain.c_str(), "")) << std::hex << (int)c.letter;
        EXPECT_TRUE(TextMatches(name.c_str(), name.c_str(), "")) << std::hex << (int)c.letter;
    }
    // Upper and lower case of each accented letter find each other.
    const unsigned char pairs[][2] = {{0x8A, 0x9A}, {0x8C, 0x9C}, {0x8E, 0x9E}, {0x9F, 0xFF}};
    for (const auto& p : pairs) {
        std::string upper(1, (char)p[0]), lower(1, (char)p[1]);
        EXPECT_TRUE(TextMatches(upper.c_str(), lower.c_str(), "")) << std::hex << (int)p[0];
        EXPECT_TRUE(TextMatches(lower.c_str(), upper.c_str(), "")) << std::hex << (int)p[1];
    }
    for (unsigned u = 0xC0; u <= 0xDE; u++) {
        if (u == 0xD7)
            continue;  // the multiplication sign is no letter
        std::string upper(1, (char)u), lower(1, (char)(u + 0x20));
        EXPECT_TRUE(TextMatches(upper.c_str(), lower.c_str(), "")) << std::hex << u;
        EXPECT_TRUE(TextMatches(lower.c_str(), upper.c_str(), "")) << std::hex << u;
    }
    // Signs that are no letters stay themselves.
    EXPECT_FALSE(TextMatches("x", "\xD7", ""));
    EXPECT_FALSE(TextMatches("\xF7", "x", ""));
}

TEST(FindMatching, LongestNamesAndTextsFoldWhole)
{
    // 255 accented letters fold to 255 plain ones, and 255 ligatures to 510.
    std::string accented(255, '\xE9'), plain(255, 'e');
    EXPECT_TRUE(TextMatches(plain.c_str(), accented.c_str(), ""));
    std::string ligatures(255, '\x9C');
    std::string tail = "oe";
    EXPECT_TRUE(TextMatches(tail.c_str(), (ligatures.substr(0, 254) + "Z").c_str(), ""));
    EXPECT_TRUE(TextMatches((std::string(254, 'a') + "Z").c_str(), (std::string(254, 'A') + "z").c_str(), ""));
    char folded[kFoldedCapacity];
    EXPECT_EQ(FoldText(ligatures.c_str(), folded, sizeof folded), 510);
    // A buffer too small is filled and ended, never passed.
    char small[4];
    EXPECT_EQ(FoldText("\xC6\xC6\xC6", small, sizeof small), 2);
    EXPECT_STREQ(small, "ae");
    char digits[4];
    EXPECT_EQ(PhoneDigits("06 12 34", digits, sizeof digits), 3);
    EXPECT_STREQ(digits, "061");
}

// ---------------------------------------------------------------------------
// The index over a store
// ---------------------------------------------------------------------------

class FindStoreTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(OpenFreshStore(0), 0);
        Sql("UPDATE RESERVATIONS SET deleted=1");
    }

    int Book(const char* name, const char* phone, unsigned day, unsigned month, unsigned year, int service = 1,
             int deleted = 0)
    {
        char sql[1024];
        snprintf(sql, sizeof sql,
                 "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
                 "values('%s',2,'%s','',%d,'%04u-%02u-%02u 00:00:00',DATETIME('NOW'),DATETIME('NOW'),%d)",
                 name, phone, service, year, month, day, deleted);
        Sql(sql);
        return (int)sqlite3_last_insert_rowid(Store.db);
    }

    std::vector<int> Found(const char* typed, int todayKey)
    {
        std::vector<int> ids;
        int n = FindReservations(typed, todayKey);
        for (int k = 0; k < n; k++)
            ids.push_back(FindIndex.entries[FindIndex.results[k]].id);
        return ids;
    }
};

TEST_F(FindStoreTest, UpcomingFirstEarliestFirstThenPastMostRecentFirst)
{
    int past1 = Book("Dupont", "", 2, 3, 2024);
    int future2 = Book("Dupont", "", 20, 4, 2024);
    int todayLate = Book("Dupont", "", 14, 3, 2024, 3);
    int past2 = Book("Dupont", "", 10, 1, 2023);
    int future1 = Book("Dupont", "", 15, 3, 2024);
    int todayEarly = Book("Dupont", "", 14, 3, 2024, 1);
    int yesterday = Book("Dupont", "", 13, 3, 2024);
    Book("Dupont", "", 16, 3, 2024, 1, 1);  // deleted: never found
    Book("Durand", "", 16, 3, 2024);        // another guest
    BuildFindIndex();
    std::vector<int> want = {todayEarly, todayLate, future1, future2, yesterday, past1, past2};
    EXPECT_EQ(Found("dupont", MakeDateKey(14, 3, 2024)), want);
}

TEST_F(FindStoreTest, TheClockDecidesWhatIsUpcoming)
{
    int a = Book("Roux", "", 10, 3, 2024);
    int b = Book("Roux", "", 20, 3, 2024);
    int c = Book("Roux", "", 30, 3, 2024);
    BuildFindIndex();
    // Today before, between, on and after the three days.
    EXPECT_EQ(Found("roux", MakeDateKey(1, 1, 2024)), (std::vector<int>{a, b, c}));
    EXPECT_EQ(Found("roux", MakeDateKey(15, 3, 2024)), (std::vector<int>{b, c, a}));
    EXPECT_EQ(Found("roux", MakeDateKey(20, 3, 2024)), (std::vector<int>{b, c, a}));
    EXPECT_EQ(Found("roux", MakeDateKey(1, 4, 2024)), (std::vector<int>{c, b, a}));
    // The same day in two services: the service order holds both ways.
    int early = Book("Roux", "", 5, 3, 2024, 1);
    int late = Book("Roux", "", 5, 3, 2024, 2);
    BuildFindIndex();
    EXPECT_EQ(Found("roux", MakeDateKey(1, 4, 2024)), (std::vector<int>{c, b, a, early, late}));
}

TEST_F(FindStoreTest, IndexKeepsTextsAsStoredAndFindsByPhone)
{
    int id = Book("Lef\xE8vre", "06 12 34 56 78", 14, 3, 2024);
    Book("Martin", "07 00 00 00 00", 14, 3, 2024);
    ASSERT_EQ(BuildFindIndex(), 0);
    EXPECT_EQ(FindIndex.count, 2);
    ASSERT_EQ(Found("0612", MakeDateKey(14, 3, 2024)), std::vector<int>{id});
    const FindEntry* e = &FindIndex.entries[FindIndex.results[0]];
    EXPECT_STREQ(FindIndex.texts + e->nameAt, "Lef\xE8vre");
    EXPECT_STREQ(FindIndex.texts + e->phoneAt, "06 12 34 56 78");
    EXPECT_EQ(e->covers, 2);
    EXPECT_EQ(e->serviceId, 1);
    EXPECT_EQ(e->dateKey, 20240314);
    EXPECT_EQ(Found("LEFEVRE", 0), std::vector<int>{id});
    EXPECT_EQ(Found("", 0).size(), 0u);
    EXPECT_EQ(Found("nobody", 0).size(), 0u);
}

TEST_F(FindStoreTest, EveryMatchIsKeptWhenAllMatch)
{
    Sql("BEGIN");
    for (int i = 0; i < 3000; i++)
        Book("Garcia", "", 1 + i % 28, 1 + (i / 28) % 12, 2020 + i % 7);
    Sql("COMMIT");
    EXPECT_EQ(FindReservations("garc", MakeDateKey(14, 3, 2024)), 3000);
    // The search builds the index itself, and a freed index is built again.
    FreeFindIndex();
    EXPECT_EQ(FindReservations("a", MakeDateKey(14, 3, 2024)), 3000);
}

TEST_F(FindStoreTest, AStoreWithoutReservationsGivesAnEmptyIndex)
{
    // Every row deleted: nothing to sort (UBSan once stopped here on a null block).
    ASSERT_EQ(BuildFindIndex(), 0);
    EXPECT_EQ(FindIndex.loaded, 1);
    EXPECT_EQ(FindIndex.count, 0);
    EXPECT_EQ(FindReservations("a", MakeDateKey(14, 3, 2024)), 0);
}

TEST_F(FindStoreTest, NoStoreGivesNoIndex)
{
    CloseStore();
    EXPECT_EQ(BuildFindIndex(), -1);
    EXPECT_EQ(FindIndex.loaded, 0);
    EXPECT_EQ(FindReservations("a", 0), -1);
}

}  // namespace

// ---------------------------------------------------------------------------
// A guest's history, for the editor's card line
// ---------------------------------------------------------------------------

namespace {

double MonotonicSeconds()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

class GuestHistoryTest : public FindStoreTest {
protected:
    void Status(int id, int status)
    {
        Sql("UPDATE RESERVATIONS SET status=" + std::to_string(status) + " WHERE id=" + std::to_string(id));
    }

    // Reads the index and the reservation cache as the editor's paint finds them.
    void Ready()
    {
        DiscardReservationCache();
        ASSERT_EQ(LoadReservationCache(), 0);
        ASSERT_EQ(BuildGuestIndex(), 0);
    }
};

TEST_F(GuestHistoryTest, ThePhoneDigitsKnowTheGuestWhateverTheSeparators)
{
    Book("Martin", "06 12 34 56 78", 10, 1, 2024);
    int noShow = Book("M. Martin", "06-12-34-56-78", 1, 2, 2024);
    int cancelled = Book("Martin", "(06)12345678", 5, 2, 2024);
    Book("Martin", "06.12.34.56.78", 20, 2, 2024);
    Book("Martin", "06 12 34 56 78", 2, 4, 2024);  // after the day: not yet history
    Book("Martin", "06 12 34 56 79", 3, 3, 2024);  // another number, same name
    Book("Martin", "06 12 34", 4, 3, 2024);        // a part of it is not it
    int own = Book("Paul", "+06 12 34 56 78", 1, 3, 2024); // the reservation itself
    Status(noShow, kStatusNoShow);
    Status(cancelled, kStatusCancelled);
    Ready();
    GuestHistory h;
    EXPECT_EQ(ReadGuestHistory("Paul", "06/12/34/56/78", MakeDateKey(14, 3, 2024), own, &h), 1);
    EXPECT_EQ(h.visits, 2);
    EXPECT_EQ(h.lastVisitKey, 20240220);
    EXPECT_EQ(h.noShows, 1);
    EXPECT_EQ(h.cancellations, 1);
    // Counted as a visit once it is not left out.
    EXPECT_EQ(ReadGuestHistory("Paul", "0612345678", MakeDateKey(14, 3, 2024), 0, &h), 1);
    EXPECT_EQ(h.visits, 3);
    EXPECT_EQ(h.lastVisitKey, 20240301);
    // Only days before the one given count.
    EXPECT_EQ(ReadGuestHistory("", "0612345678", MakeDateKey(10, 1, 2024), 0, &h), 0);
    EXPECT_EQ(h.visits + h.noShows + h.cancellations, 0);
}

TEST_F(GuestHistoryTest, AShortPhoneLeavesTheWholeFoldedNameToKnowTheGuest)
{
    Book("Lef\xE8vre", "", 1, 3, 2024);
    Book("LEFEVRE", "12 34", 12, 11, 2023);
    Book("Lefevre Jean", "", 2, 3, 2024);   // a name that only holds it
    Book("Jean Lefevre", "", 3, 3, 2024);
    Ready();
    GuestHistory h;
    EXPECT_EQ(ReadGuestHistory("  lef\xE9vre ", "01", MakeDateKey(14, 3, 2024), 0, &h), 1);
    EXPECT_EQ(h.visits, 2);
    EXPECT_EQ(h.lastVisitKey, 20240301);
    EXPECT_EQ(ReadGuestHistory("", "", MakeDateKey(14, 3, 2024), 0, &h), 0);
    EXPECT_EQ(ReadGuestHistory("  ", "12345", MakeDateKey(14, 3, 2024), 0, &h), 0);
    EXPECT_EQ(ReadGuestHistory("Lefebvre", "", MakeDateKey(14, 3, 2024), 0, &h), 0);
}

TEST_F(GuestHistoryTest, NothingIsReadWithoutTheIndex)
{
    Book("Martin", "0612345678", 1, 3, 2024);
    FreeGuestIndex();
    GuestHistory h;
    EXPECT_EQ(ReadGuestHistory("Martin", "0612345678", MakeDateKey(14, 3, 2024), 0, &h), -1);
}

// The card is read at every paint of the editor: over a book of a hundred
// thousand reservations it must stay far below a millisecond.
TEST_F(GuestHistoryTest, AHundredThousandReservationsAreReadWellUnderAMillisecond)
{
    Sql("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
        "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted,status) "
        "SELECT 'Guest ' || (i % 20000),2,'06 ' || printf('%08d', i % 20000),'',1 + i % 3,"
        "printf('%04d-%02d-%02d 00:00:00', 2016 + i % 10, 1 + i % 12, 1 + i % 28),"
        "DATETIME('NOW'),DATETIME('NOW'),0,i % 4 FROM n");
    Ready();
    ASSERT_EQ(GuestIndex.count, 100000);
    GuestHistory h;
    const int rounds = 200;
    double phoneSeconds = 0, nameSeconds = 0;
    for (int k = 0; k < rounds; k++) {
        double t0 = MonotonicSeconds();
        ReadGuestHistory("Guest 17", "06 00 00 00 17", MakeDateKey(1, 1, 2026), 0, &h);
        double t1 = MonotonicSeconds();
        ReadGuestHistory("guest 17", "", MakeDateKey(1, 1, 2026), 0, &h);
        nameSeconds += MonotonicSeconds() - t1;
        phoneSeconds += t1 - t0;
    }
    EXPECT_EQ(h.visits + h.noShows + h.cancellations, 5);
    double phoneMs = phoneSeconds * 1000.0 / rounds, nameMs = nameSeconds * 1000.0 / rounds;
    printf("guest history over 100000 reservations: %.3f ms by phone, %.3f ms by name\n", phoneMs, nameMs);
    // Measured at 0.1 to 0.2 ms with the other core busy: the bound leaves
    // room for a loaded test machine.
    EXPECT_LT(phoneMs, 1.0);
    EXPECT_LT(nameMs, 1.0);
}

} // namespace
