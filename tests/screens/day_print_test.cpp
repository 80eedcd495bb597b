// The printed sheet, written as a PDF and read back through its text and as a
// picture: the date as title, each service with its heading and free
// percentage, one line per party with covers, name, phone, remark and tables,
// long remarks wrapped, more parties than a page continuing with the heading
// repeated, page numbers; in English and in French; and the Print button,
// whose dialog is answered by a queued answer.
#include "tests/screens/print_support.h"
#include "tests/screens/screens_fixture.h"

#include "app/clicks.h"
#include "screens/book_tools.h"
#include "screens/day_print.h"

namespace {

class DayPrintTest : public ScreenTest {
protected:
    void BookWith(int service, unsigned day, int people, const char* name, const char* phone, const char* remark)
    {
        char sql[2048];
        snprintf(sql, sizeof sql,
                 "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                 "modification,deleted) values('%s',%d,'%s','%s',%d,'2024-03-%02u 00:00:00',"
                 "DATETIME('NOW'),DATETIME('NOW'),0)",
                 name, people, phone, remark, service, day);
        Sql(sql);
    }

    std::string Pdf(const char* name) { return dir + "/" + name; }

    // Shows 14 March 2024 and keeps where its Print button is.
    void ShowPrintButton()
    {
        Refresh();
        Select(14, 3, 2024);
        SetToday(14, 3, 2024);
        SetView(3, 2024);
        Paint(800, 500);
        for (int i = 0; i < ui.toolZones.count; i++)
            if (ui.toolZones.zones[i].payload == kCmdPrint)
                print = ui.toolZones.zones[i];
        ASSERT_EQ(print.payload, kCmdPrint);
    }

    HitZone print = {};
};

// The page, from 1, on which a text first lands (0: on none): pdftotext ends
// every page with a form feed.
int PageOf(const std::string& text, const std::string& part)
{
    size_t at = text.find(part);
    if (at == std::string::npos)
        return 0;
    return 1 + CountOf(text.substr(0, at), "\f");
}

TEST_F(DayPrintTest, OnePageInEnglishWithEveryColumn)
{
    OpenBook(0);
    BookWith(1, 14, 2, "Zo\xE9 Lef\xE8vre", "06 12 34 56 78", "window table");
    BookWith(1, 14, 5, "Dupont", "", "");
    BookWith(3, 14, 4, "Martin", "07 00", "birthday \x80 cake");
    Refresh();
    Select(14, 3, 2024);
    int pages = 0;
    ASSERT_EQ(PrintDaySheet(0, Pdf("en.pdf").c_str(), &pages), 0);
    EXPECT_EQ(pages, 1);
    std::string text = PdfText(Pdf("en.pdf"));
    EXPECT_NE(text.find("14 March 2024"), std::string::npos) << text;
    EXPECT_NE(text.find("12pm- Free 84%"), std::string::npos) << text;
    EXPECT_NE(text.find("7pm- Free 92%"), std::string::npos) << text;
    EXPECT_NE(text.find("Zo\xC3\xA9 Lef\xC3\xA8vre"), std::string::npos) << text;
    EXPECT_NE(text.find("06 12 34 56 78"), std::string::npos) << text;
    EXPECT_NE(text.find("window table"), std::string::npos) << text;
    EXPECT_NE(text.find("birthday \xE2\x82\xAC cake"), std::string::npos) << text;
    EXPECT_NE(text.find("Dupont"), std::string::npos) << text;
    EXPECT_NE(text.find("People"), std::string::npos) << text;
    EXPECT_NE(text.find("Tables"), std::string::npos) << text;
    EXPECT_NE(text.find("1pm"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 / 1"), std::string::npos) << text;
    EXPECT_EQ(CountOf(text, "(continued)"), 0);
}

TEST_F(DayPrintTest, AFullDayRunsOverPagesWithHeadingsRepeatedInFrench)
{
    OpenBook(1);
    Sql("BEGIN");
    std::string remark;
    for (int i = 0; i < 12; i++)
        remark += "allergie aux noix ";
    for (int i = 0; i < 70; i++) {
        char name[32];
        snprintf(name, sizeof name, "Invit\xE9 %02d", i);
        BookWith(1 + (i >= 60 ? 2 : 0), 20, 2, name, "01 02", i % 5 == 0 ? remark.c_str() : "");
    }
    Sql("COMMIT");
    Refresh();
    Select(20, 3, 2024);
    int pages = 0;
    ASSERT_EQ(PrintDaySheet(0, Pdf("fr.pdf").c_str(), &pages), 0);
    EXPECT_GE(pages, 2);
    std::string text = PdfText(Pdf("fr.pdf"));
    // The title on every page, the page numbers at every foot.
    EXPECT_EQ(CountOf(text, "20 Mars 2024"), pages) << text;
    for (int p = 1; p <= pages; p++)
        EXPECT_NE(text.find("Page " + std::to_string(p) + " / " + std::to_string(pages)), std::string::npos) << p;
    // The first service continues on the next page with its heading repeated.
    EXPECT_GE(CountOf(text, "couv. sans table"), 2) << text;
    EXPECT_GE(CountOf(text, "(suite)"), 1) << text;
    EXPECT_NE(text.find("Couv"), std::string::npos);
    EXPECT_NE(text.find("T\xC3\xA9l"), std::string::npos);
    // Every party, once; the long remark whole, over several lines.
    for (int i = 0; i < 70; i++) {
        char name[32];
        snprintf(name, sizeof name, "Invit\xC3\xA9 %02d", i);
        EXPECT_EQ(CountOf(text, name), 1) << name;
    }
    EXPECT_EQ(CountOf(text, "noix"), 12 * 14) << text;
    // A page as a picture: ink in the title, the body and the page number,
    // and white margins.
    GreyPage page = RenderPage(Pdf("fr.pdf"), 1, 50);
    ASSERT_GT(page.width, 0);
    EXPECT_NEAR(page.width, 413, 1);  // A4 at 50 dpi
    EXPECT_NEAR(page.height, 585, 1);
    int margin = 50 * 15 / 25;  // 15 mm
    EXPECT_GT(page.Dark(margin, margin, page.width / 2, margin + 20), 20);            // title
    EXPECT_GT(page.Dark(margin, margin + 60, page.width - margin, page.height / 2), 500); // parties
    EXPECT_GT(page.Dark(page.width / 3, page.height - margin - 12, 2 * page.width / 3, page.height - margin), 5);
    EXPECT_EQ(page.Dark(0, 0, page.width, margin - 3), 0);
    EXPECT_EQ(page.Dark(0, 0, margin - 3, page.height), 0);
}

// A service heading is never left alone at the foot of a page. One more
// party at noon at a time pushes the 7pm heading down the first page, a line
// at a time, until it leaves it: wherever it falls, it lands on the page of
// its first party, which is never printed under a heading marked continued.
TEST_F(DayPrintTest, AServiceHeadingLandsOnThePageOfItsFirstParty)
{
    OpenBook(0);
    BookWith(3, 14, 4, "Okafor", "", "");
    Select(14, 3, 2024);
    int noon = 0;
    for (int leftFirstPage = 0; !leftFirstPage && noon < 80;) {
        char name[32];
        snprintf(name, sizeof name, "Guest %02d", ++noon);
        BookWith(1, 14, 2, name, "", "");
        Refresh();
        ASSERT_EQ(PrintDaySheet(0, Pdf("foot.pdf").c_str(), nullptr), 0);
        std::string text = PdfText(Pdf("foot.pdf"));
        SCOPED_TRACE(std::to_string(noon) + " parties at noon");
        int heading = PageOf(text, "7pm-");
        ASSERT_GT(heading, 0);
        EXPECT_EQ(PageOf(text, "Okafor"), heading);
        EXPECT_EQ(CountOf(text, "(continued)"), 0);
        leftFirstPage = heading > 1;
    }
    EXPECT_LT(noon, 80);
}

TEST_F(DayPrintTest, PrintButtonPrintsTheShownDayThroughTheDialog)
{
    OpenBook(0);
    BookWith(2, 14, 3, "Okafor", "", "");
    ShowPrintButton();
    // Cancelled: nothing written, no box.
    PlatformQueuePrintAnswer(nullptr, 0);
    HandleClick((print.left + print.right) / 2, (print.top + print.bottom) / 2);
    EXPECT_EQ(PlatformLastBoxText(), 0);
    // Printed (to a file, as the dialog allows).
    PlatformQueuePrintAnswer(Pdf("button.pdf").c_str(), 1);
    HandleClick((print.left + print.right) / 2, (print.top + print.bottom) / 2);
    EXPECT_EQ(PlatformLastBoxText(), 0);
    std::string text = PdfText(Pdf("button.pdf"));
    EXPECT_NE(text.find("14 March 2024"), std::string::npos);
    EXPECT_NE(text.find("Okafor"), std::string::npos);
    // A file that cannot be written is told in a box.
    PlatformQueuePrintAnswer((dir + "/no/such/folder/x.pdf").c_str(), 1);
    HandleClick((print.left + print.right) / 2, (print.top + print.bottom) / 2);
    EXPECT_EQ(PlatformLastBoxText(), kTextPrintFailed);
}

// A day with parties in two services: Print asks which to print (Cancel
// prints nothing); a service printed alone ends with its covers expected,
// no-shows and cancelled parties left out of the total.
TEST_F(DayPrintTest, PrintChoosesTheWholeDayOrOneServiceAndTotalsItsCovers)
{
    OpenBook(0);
    BookWith(1, 14, 2, "Okafor", "", "");
    BookWith(1, 14, 4, "Lambert", "", "");
    BookWith(1, 14, 6, "Absent", "", "");
    BookWith(3, 14, 3, "Martin", "", "");
    Sql("UPDATE RESERVATIONS SET status=1 WHERE name='Lambert'");
    Sql("UPDATE RESERVATIONS SET status=2 WHERE name='Absent'");
    ShowPrintButton();
    int x = (print.left + print.right) / 2, y = (print.top + print.bottom) / 2;

    PlatformQueueChoice(-1);
    PlatformQueuePrintAnswer(Pdf("none.pdf").c_str(), 1);
    HandleClick(x, y);
    EXPECT_EQ(PlatformLastBoxText(), kTextPrintWhich);
    EXPECT_STREQ(PlatformLastBoxMessage(), "Print which service?");
    EXPECT_FALSE(PlatformFileExists(Pdf("none.pdf").c_str()));
    PlatformResetBoxes();

    struct Case { int choice; const char* pdf; int noon; int evening; } cases[] = {
        {0, "day.pdf", 1, 1},   // whole day
        {1, "noon.pdf", 1, 0},  // the first service with parties
        {2, "seven.pdf", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pdf);
        PlatformQueueChoice(c.choice);
        PlatformQueuePrintAnswer(Pdf(c.pdf).c_str(), 1);
        HandleClick(x, y);
        std::string text = PdfText(Pdf(c.pdf));
        EXPECT_EQ(text.find("Okafor") != std::string::npos, c.noon) << text;
        EXPECT_EQ(text.find("Martin") != std::string::npos, c.evening) << text;
        EXPECT_EQ(text.find("Covers: 6, parties: 2, arrived: 4") != std::string::npos, c.noon) << text;
        EXPECT_EQ(text.find("Covers: 3, parties: 1, arrived: 0") != std::string::npos, c.evening) << text;
        EXPECT_NE(text.find("Arrived"), std::string::npos) << text;  // the tick column's name
    }
}

TEST_F(DayPrintTest, AFileThatCannotBeWrittenFails)
{
    OpenBook(0);
    Select(14, 3, 2024);
    EXPECT_EQ(PrintDaySheet(0, (dir + "/missing/x.pdf").c_str(), nullptr), -1);
}

}  // namespace
