// tablora-sheet --find and --pdf, run as a user runs them: the built binary,
// a store file made by the test, its output and exit status. The tool reads
// the real clock, so the days are far in the past and far ahead.
#include "tests/app/tool_fixture.h"
#include "tests/screens/print_support.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Adds nothing to ToolTest: each test stores reservations with AddReservation, then runs the built
// binary through Run and checks its status, out and err.
class FindToolTest : public ToolTest {};

TEST_F(FindToolTest, FindPrintsMatchesUpcomingFirstThenPastOneALine)
{
    AddReservation(1, 2, "2001-05-02", "Lef\xE8vre", "06 12 34", "");
    AddReservation(3, 4, "2090-03-01", "LEFEVRE", "", "");
    AddReservation(2, 3, "2000-01-10", "lefevre jr", "01.02", "");
    AddReservation(1, 6, "2090-01-02", "Lef\xE8vre", "06-12-99", "");
    AddReservation(1, 6, "2090-01-03", "Martin", "", "");
    // The search typed in UTF-8 with an accent matches the stored Windows-1252 name, the capitals
    // and "lefevre jr", but not Martin. The upcoming days come first in date order (2090-01-02,
    // 2090-03-01), then the past days newest first (2001-05-02, 2000-01-10). Services 1, 3 and 2
    // print as 12pm, 7pm and 1pm.
    ToolRun run = Run({"--db", path, "--find", "lef\xC3\xa8vre"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "2090-01-02\t12pm\t6\tLef\xC3\xA8vre\t06-12-99\n"
              "2090-03-01\t7pm\t4\tLEFEVRE\t\n"
              "2001-05-02\t12pm\t2\tLef\xC3\xA8vre\t06 12 34\n"
              "2000-01-10\t1pm\t3\tlefevre jr\t01.02\n");
    // Both "06 12 34" and "06-12-99" match the search, so two lines are printed even though one
    // phone uses a dash.
    run = Run({"--db", path, "--find", "06 12"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(CountOf(run.out, "\n"), 2);
}

// One reservation, one line: a tab or a line break inside a stored name or
// phone is written as a space.
TEST_F(FindToolTest, FindPrintsOneLinePerReservationWhateverItsTexts)
{
    // The stored name holds CR, LF and a tab, and the phone holds a tab. Each becomes a space
    // ("Martin  2031…"), so the forged text stays inside the one result line.
    AddReservation(1, 2, "2031-05-02", "Martin\r\n2031-01-01\t12pm\t9\tFAKE", "06\t12");
    ToolRun run = Run({"--db", path, "--find", "martin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "2031-05-02\t12pm\t2\tMartin  2031-01-01 12pm 9 FAKE\t06 12\n");
}

TEST_F(FindToolTest, FindWithoutMatchPrintsNothing)
{
    AddReservation(1, 2, "2001-05-02", "Martin");
    // An empty search also prints nothing and exits 0.
    for (const char* text : {"nobody", "", "\xE2\x98\x83"}) {
        ToolRun run = Run({"--db", path, "--find", text});
        EXPECT_EQ(run.status, 0) << text;
        EXPECT_EQ(run.out, "") << text;
    }
    // A missing search text, or an extra date after it, is a usage error with status 2.
    EXPECT_EQ(Run({"--db", path, "--find"}).status, 2);
    EXPECT_EQ(Run({"--db", path, "--find", "a", "2024-01-01"}).status, 2);
}

TEST_F(FindToolTest, PdfWritesThePrintedSheetInTheUsersLanguage)
{
    AddReservation(1, 2, "2024-03-14", "Zo\xE9", "0612", "caf\xE9");
    std::string pdf = dir + "/day.pdf";
    ToolRun run = Run({"--db", path, "--pdf", pdf, "2024-03-14"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    // The PDF text is read back in UTF-8, so the é stored as Windows-1252 byte \xE9 must appear as
    // \xC3\xA9.
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("14 March 2024"), std::string::npos) << text;
    EXPECT_NE(text.find("Zo\xC3\xA9"), std::string::npos) << text;
    EXPECT_NE(text.find("Page 1 / 1"), std::string::npos) << text;
    run = Run({"--db", path, "--pdf", pdf, "2024-03-14"}, "fr_FR.UTF-8");
    EXPECT_EQ(run.status, 0) << run.err;
    text = PdfText(pdf);
    EXPECT_NE(text.find("14 Mars 2024"), std::string::npos) << text;
    EXPECT_NE(text.find("Couv"), std::string::npos) << text;
    // A file that cannot be written: status 1 and a message.
    run = Run({"--db", path, "--pdf", dir + "/none/x.pdf", "2024-03-14"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("could not be printed"), std::string::npos) << run.err;
    EXPECT_EQ(Run({"--db", path, "--pdf"}).status, 2);
}

TEST_F(FindToolTest, PdfOfOneServiceByName)
{
    AddReservation(1, 2, "2024-03-14", "Okafor");
    AddReservation(3, 4, "2024-03-14", "Martin");
    std::string pdf = dir + "/seven.pdf";
    // The service is picked by its printed time: 7pm keeps Martin's service 3 and leaves out
    // Okafor's service 1. The totals line counts only Martin's 4 covers.
    ToolRun run = Run({"--db", path, "--pdf", pdf, "--service", "7pm", "2024-03-14"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Martin"), std::string::npos) << text;
    EXPECT_EQ(text.find("Okafor"), std::string::npos) << text;
    EXPECT_NE(text.find("Covers: 4, parties: 1, arrived: 0"), std::string::npos) << text;
    run = Run({"--db", path, "--pdf", pdf, "--service", "8pm", "2024-03-14"});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("No service has this name: 8pm"), std::string::npos) << run.err;
    // --service without --pdf is a usage error.
    EXPECT_EQ(Run({"--db", path, "--service", "7pm", "2024-03-14"}).status, 2);
}
