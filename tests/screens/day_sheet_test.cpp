// The day sheet, byte for byte, from a real store: date line, service
// headings in both languages, reservation lines, table texts, and the copy
// to the clipboard.
#include "platform/platform.h"
#include "screens/day_sheet.h"
#include "tests/seating/seating_fixture.h"

#include <stdlib.h>
#include <string.h>

class DaySheetTest : public SeatingStoreTest {
protected:
    void SetUp() override
    {
        SeatingStoreTest::SetUp();
        ui.selDay = 14;
        ui.selMonth = 3;
        ui.selYear = 2024;
    }

    std::string Sheet(int withTables = 0)
    {
        char* text = nullptr;
        // Starts at -1 so that a length left unset cannot match the length of the text.
        int length = -1;
        EXPECT_EQ(BuildDaySheet(withTables, &text, &length), 0);
        if (!text)
            return "<none>";
        std::string sheet(text, (size_t)length);
        EXPECT_EQ(strlen(text), (size_t)length);
        free(text);
        return sheet;
    }
};

class FrenchDaySheetTest : public DaySheetTest {
protected:
    void SetUp() override
    {
        // Set before the base setup runs so that the language is already in place during that
        // setup.
        language = 1;
        DaySheetTest::SetUp();
        PlatformSetTextTable(1); // the texts of the language, as a French desk has them
    }
};

TEST_F(DaySheetTest, DayWithoutReservationsListsEveryServiceAfterTwoStars)
{
    AddReservation(1, 2, "2024-03-15");
    // The only party is booked for the 15th, so on the 14th each service shows only "**" and its
    // name, with no free figure.
    EXPECT_EQ(Sheet(), "14 March 2024\r\n**12pm\r\n**1pm\r\n**7pm\r\n**9pm\r\n");
}

TEST_F(DaySheetTest, HeadingGivesTheFreePercentageRoundedDown)
{
    // One category of 30 single seats. A party of 23 leaves 7 free, and 7/30 is 23.3%, which
    // rounds down to 23.
    UseCategories({{1, 30}});
    AddReservation(3, 23, "2024-03-14", "Smith");
    EXPECT_EQ(Sheet(), "14 March 2024\r\n**12pm\r\n**1pm\r\n*** 7pm- Free 23%\r\n23:Smith  \r\n**9pm\r\n");
}

TEST_F(FrenchDaySheetTest, HeadingGivesTheFreePercentageInFrench)
{
    UseCategories({{1, 30}});
    AddReservation(3, 23, "2024-03-14", "Dupont");
    // Switching to August lists only the August party. Its 26 free seats of 30 are 86.7%, which
    // rounds down to 86. The March party is left out until the month is set back.
    ui.selMonth = 8;
    AddReservation(3, 4, "2024-08-14", "Ao\xFBt");
    EXPECT_EQ(Sheet(), "14 Ao\xFBt 2024\r\n**12H\r\n**13H\r\n*** 19H- 86% libre\r\n4:Ao\xFBt  \r\n**21H\r\n");
    ui.selMonth = 3;
    EXPECT_EQ(Sheet(), "14 Mars 2024\r\n**12H\r\n**13H\r\n*** 19H- 23% libre\r\n23:Dupont  \r\n**21H\r\n");
}

TEST_F(DaySheetTest, ServiceReadsFullWithoutFreeSeatOrWhenSomeoneFoundNoRoom)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> categories;
        int party;
        const char* lines;
    };
    // In each case the first number is a table's capacity and the second is how many tables there
    // are. Below one percent, 1 free seat of 200 is 0.5%, which rounds down to 0 and reads Full. A
    // party of 0 writes no line.
    const Case cases[] = {
        {"no free seat", {{4, 1}}, 4, "*** 1pm- Full\r\n4:guest  \r\n"},
        {"below one percent", {{1, 200}}, 199, "*** 1pm- Full\r\n199:guest  \r\n"},
        // A party that found no room is counted, not taken for a full service.
        {"no room", {{4, 1}}, 5, "*** 1pm- No table for 5 covers\r\n5:guest  \r\n"},
        {"no seat at all", {}, 0, "*** 1pm- Full\r\n"},
    };
    for (const Case& c : cases) {
        UseCategories(c.categories);
        // Every earlier party is marked deleted, so each case's sheet holds only its own party.
        Sql("UPDATE RESERVATIONS SET deleted=1");
        AddReservation(2, c.party, "2024-03-14");
        EXPECT_EQ(Sheet(), std::string("14 March 2024\r\n**12pm\r\n") + c.lines + "**7pm\r\n**9pm\r\n") << c.what;
    }
}

TEST_F(FrenchDaySheetTest, ServiceReadsCompletInFrench)
{
    UseCategories({{4, 1}});
    // An empty remark still leaves its separating space, so the line ends "02 ".
    AddReservation(2, 4, "2024-03-14", "Petit", "02", "");
    EXPECT_EQ(Sheet(), "14 Mars 2024\r\n**12H\r\n*** 13H- Complet\r\n4:Petit 02 \r\n**19H\r\n**21H\r\n");
    AddReservation(2, 5, "2024-03-14", "Martin", "01", "terrasse");
    EXPECT_EQ(Sheet(), "14 Mars 2024\r\n**12H\r\n*** 13H- 5 couv. sans table\r\n4:Petit 02 \r\n"
                       "5:Martin 01 terrasse\r\n**19H\r\n**21H\r\n");
}

TEST_F(DaySheetTest, ReservationLinesFollowIdOrderAndSkipPartiesWithoutCovers)
{
    // The "100%" in the name comes out as written and is not read as a format. Lines follow
    // booking order, not party size.
    AddReservation(1, 2, "2024-03-14", "Zo\xE9 100% l'ami", "0612345678", "by the window");
    AddReservation(1, 0, "2024-03-14", "nobody");
    int gone = AddReservation(1, 6, "2024-03-14", "cancelled");
    AddReservation(2, 3, "2024-03-14", "lunch", "", "late");
    AddReservation(1, 4, "2024-03-14", "Lee");
    Sql("UPDATE RESERVATIONS SET deleted=1 WHERE id=" + std::to_string(gone));
    // The update goes straight to the store, so the cache is dropped to make the sheet read it
    // again.
    FreeReservationCache();

    const std::string expected =
        "14 March 2024\r\n"
        "*** 12pm- Free 88%\r\n"
        "2:Zo\xE9 100% l'ami 0612345678 by the window\r\n"
        "4:Lee  \r\n"
        "*** 1pm- Free 92%\r\n"
        "3:lunch  late\r\n"
        "**7pm\r\n"
        "**9pm\r\n";
    EXPECT_EQ(Sheet(), expected);
    ui.scrollOffset = 400;   // what the day list shows plays no part
    EXPECT_EQ(Sheet(), expected);
}

TEST_F(DaySheetTest, WithTablesEachLineEndsWithATabAndThePartysTables)
{
    AddReservation(4, 5, "2024-03-14", "a");
    AddReservation(4, 0, "2024-03-14", "b");
    AddReservation(4, 3, "2024-03-14", "c");
    AddReservation(4, 12, "2024-03-14", "d");
    AddReservation(4, 1, "2024-03-14", "e");
    AddReservation(4, 30, "2024-03-15", "f");

    // With tables, each party line gains a tab and the party's tables. The party of 0 and the
    // party on the 15th do not appear.
    EXPECT_EQ(Sheet(1),
              "14 March 2024\r\n**12pm\r\n**1pm\r\n**7pm\r\n"
              "*** 9pm- Free 52%\r\n"
              "5:a  \t4,2\r\n"
              "3:c  \t4\r\n"
              "12:d  \t8,4\r\n"
              "1:e  \t2\r\n");
    EXPECT_EQ(Sheet(0),
              "14 March 2024\r\n**12pm\r\n**1pm\r\n**7pm\r\n"
              "*** 9pm- Free 52%\r\n5:a  \r\n3:c  \r\n12:d  \r\n1:e  \r\n");
}

TEST_F(DaySheetTest, ServiceWhoseSeatingFailsIsLeftOut)
{
    AddReservation(1, 2, "2024-03-14");
    // Giving the category a count of -1 makes seating fail. As expected here, the sheet then keeps
    // only the date line, with no heading even for the services that have no parties.
    Sql("UPDATE RESOURCES SET number=-1 WHERE name='duo'");
    FreeTableCategoryCache();
    EXPECT_EQ(Sheet(), "14 March 2024\r\n");
}

TEST_F(DaySheetTest, LongTextsAppearWholeAndTheSheetGrows)
{
    // Three lines of 255 + 1 + 255 + 1 + 255 bytes plus "2:" and "\r\n" come to 771 bytes each,
    // about 2300 in all. That is more than 2000, so the sheet has to grow while each text still
    // appears whole.
    const std::string name(255, 'n'), phone(255, 'p'), comment(255, 'c');
    std::string expected = "14 March 2024\r\n*** 12pm- Free 88%\r\n";
    for (int i = 0; i < 3; i++) {
        AddReservation(1, 2, "2024-03-14", name, phone, comment);
        expected += "2:" + name + " " + phone + " " + comment + "\r\n";
    }
    expected += "**1pm\r\n**7pm\r\n**9pm\r\n";
    std::string sheet = Sheet();
    EXPECT_EQ(sheet, expected);
    EXPECT_GT(sheet.size(), 2000u);
}

TEST_F(DaySheetTest, NoServiceLeavesTheDateLineAlone)
{
    Sql("UPDATE SERVICES SET deleted=1");
    FreeServiceCache();
    EXPECT_EQ(Sheet(), "14 March 2024\r\n");
}

TEST_F(DaySheetTest, CopyPutsTheSheetWithoutTablesOnTheClipboard)
{
    AddReservation(2, 4, "2024-03-14", "Lee", "", "");
    // The copy holds the sheet without tables, so no tab appears. The expected text fits well
    // inside the 1024-byte buffer.
    CopyDaySheet();
    char clipboard[1024] = "";
    ASSERT_GE(PlatformGetClipboardText(clipboard, sizeof clipboard), 0);
    EXPECT_STREQ(clipboard, "14 March 2024\r\n**12pm\r\n*** 1pm- Free 92%\r\n4:Lee  \r\n**7pm\r\n**9pm\r\n");
}

// A control character stored inside a name, a phone or a remark (by another
// program) is written as a space: no text can forge a line or a field of the
// sheet, on the clipboard either.
TEST_F(DaySheetTest, ControlCharactersInTextsNeverForgeLines)
{
    const char* forgers[] = {"\t", "\r", "\n", "\r\n", "\x01", "\x1B", "\x1F"};
    for (const char* c : forgers) {
        SCOPED_TRACE(std::string("byte ") + std::to_string((unsigned char)c[0]));
        // The store and its cache are cleared on each pass, so each control byte is tried on a
        // single party.
        Sql("DELETE FROM RESERVATIONS");
        FreeReservationCache();
        AddReservation(2, 4, "2024-03-14", (std::string("Lee") + c + "2:FAKE ROW").c_str(),
                       (std::string("06") + c + "12").c_str(), (std::string("nuts") + c + "x").c_str());
        // Each byte becomes its own space, so "\r\n" turns into two spaces and the planted "2:FAKE
        // ROW" stays inside the name's line.
        std::string spaces(strlen(c), ' ');
        std::string line = "4:Lee" + spaces + "2:FAKE ROW 06" + spaces + "12 nuts" + spaces + "x\r\n";
        std::string expected = "14 March 2024\r\n**12pm\r\n*** 1pm- Free 92%\r\n" + line + "**7pm\r\n**9pm\r\n";
        EXPECT_EQ(Sheet(), expected);
        CopyDaySheet();
        char clipboard[1024] = "";
        ASSERT_GE(PlatformGetClipboardText(clipboard, sizeof clipboard), 0);
        EXPECT_EQ(std::string(clipboard), expected);
    }
}

// Times order a service's parties and lead their lines; a state other than
// booked follows the remark; a party that found no table says so where its
// tables would be. A day that uses none of them reads as it always has.
TEST_F(DaySheetTest, TimesStatesAndPartiesWithoutATableShowInTheSheet)
{
    // Three tables of 4. Late, Early and Extra take them, Gone is cancelled and takes none, and
    // More's 2 covers are left over. That is why the heading says "No table for 2 covers" and
    // More's line shows "no table".
    UseCategories({{4, 3}});
    int late = AddReservation(1, 4, "2024-03-14", "Late");
    int early = AddReservation(1, 4, "2024-03-14", "Early");
    int gone = AddReservation(1, 2, "2024-03-14", "Gone");
    AddReservation(1, 4, "2024-03-14", "Extra");
    AddReservation(1, 2, "2024-03-14", "More");
    Sql("UPDATE RESERVATIONS SET time='21:00' WHERE id=" + std::to_string(late));
    Sql("UPDATE RESERVATIONS SET time='19:30',status=1,tables='4' WHERE id=" + std::to_string(early));
    Sql("UPDATE RESERVATIONS SET status=3 WHERE id=" + std::to_string(gone));
    FreeReservationCache();
    // Parties with a time come first, in time order, each led by its time. Untimed parties follow
    // in booking order. A state in brackets follows the remark's space, and a cancelled party has
    // nothing after its tab.
    EXPECT_EQ(Sheet(1),
              "14 March 2024\r\n"
              "*** 12pm- No table for 2 covers\r\n"
              "19:30 4:Early   [Arrived]\t4\r\n"
              "21:00 4:Late  \t4\r\n"
              "2:Gone   [Cancelled]\t\r\n"
              "4:Extra  \t4\r\n"
              "2:More  \tno table\r\n"
              "**1pm\r\n**7pm\r\n**9pm\r\n");
}
