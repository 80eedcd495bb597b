// The tablora-sheet program, run as a user runs it: the built binary beside
// the tests' folder, a store file made by the test, its output and exit status.
#include "tests/app/tool_fixture.h"

#include <limits.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Each test writes a store file in its own folder and runs the built tablora-sheet binary on it,
// then checks its exit status, standard output and standard error.
class SheetToolTest : public ToolTest {};

TEST_F(SheetToolTest, PrintsTheDaySheetOfTheGivenDateAsUtf8WithCrLf)
{
    // Stored text is single-byte. The expected output shows it converted to UTF-8: \xE9 becomes é
    // and \x80 becomes €, as in Windows-1252.
    AddReservation(1, 2, "2024-03-14", "Zo\xE9", "0612", "caf\xE9 \x80 5");
    AddReservation(1, 12, "2024-03-14", "Lee");
    AddReservation(3, 4, "2024-03-15", "tomorrow");

    ToolRun run = Run({"--db", path, "2024-03-14"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // A service with parties gets a three-star line with its free share, then one "people:name
    // phone note" line per party. A party with no phone or note still keeps both separating spaces
    // ("12:Lee  "). Services without parties print as two stars and the name. Every line ends in
    // CR LF.
    EXPECT_EQ(run.out,
              "14 March 2024\r\n"
              "*** 12pm- Free 72%\r\n"
              "2:Zo\xC3\xA9 0612 caf\xC3\xA9 \xE2\x82\xAC 5\r\n"
              "12:Lee  \r\n"
              "**1pm\r\n**7pm\r\n**9pm\r\n");
}

TEST_F(SheetToolTest, TablesOptionFollowsEachLineWithATabAndThePartysTables)
{
    AddReservation(2, 5, "2024-02-29", "a");
    AddReservation(2, 12, "2024-02-29", "b");

    // Options and the date may come in any order around --db.
    ToolRun run = Run({"--tables", "2024-02-29", "--db", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // Each party line keeps its usual text and adds a tab and the comma-separated tables given to
    // that party: 4,2 for five people, 8,4 for twelve.
    EXPECT_EQ(run.out,
              "29 February 2024\r\n**12pm\r\n"
              "*** 1pm- Free 64%\r\n"
              "5:a  \t4,2\r\n"
              "12:b  \t8,4\r\n"
              "**7pm\r\n**9pm\r\n");
}

// --evening: a line per party in the day list's order (times first), the
// fields a script reads, a name's tab or line break flattened to a space.
TEST_F(SheetToolTest, EveningPrintsADayForScripts)
{
    UseCategories({{4, 2}});
    // The tab and the CR LF in this name each become one space, so the row stays one line of six
    // tab-separated fields: "Dupont FAKE  ROW" has two spaces where CR LF was.
    int a = AddReservation(2, 4, "2024-02-29", "Dupont\tFAKE\r\nROW");
    int b = AddReservation(2, 4, "2024-02-29", "Caf\xE9");
    int c = AddReservation(2, 2, "2024-02-29", "Gone");
    AddReservation(2, 4, "2024-02-29", "Late");
    AddReservation(1, 2, "2024-02-29", "Lunch");
    Sql("UPDATE RESERVATIONS SET time='20:00' WHERE id=" + std::to_string(a));
    // Status 1 prints as arrived and status 2 as no-show; the rest stay booked.
    Sql("UPDATE RESERVATIONS SET time='19:30',status=1,tables='4' WHERE id=" + std::to_string(b));
    Sql("UPDATE RESERVATIONS SET status=2 WHERE id=" + std::to_string(c));

    ToolRun run = Run({"--evening", "2024-02-29", "--db", path});
    EXPECT_EQ(run.status, 0) << run.err;
    // Columns are service, time, people, name, state and tables. Within 1pm the timed parties come
    // first, 19:30 before 20:00, then the untimed ones in the order they were added. The no-show's
    // tables field is empty, while Late's reads none.
    EXPECT_EQ(run.out,
              "12pm\t\t2\tLunch\tbooked\t4\n"
              "1pm\t19:30\t4\tCaf\xC3\xA9\tarrived\t4\n"
              "1pm\t20:00\t4\tDupont FAKE  ROW\tbooked\t4\n"
              "1pm\t\t2\tGone\tno-show\t\n"
              "1pm\t\t4\tLate\tbooked\tnone\n");
    // This command line, --evening together with --tables, is refused with the usage status 2.
    EXPECT_EQ(Run({"--evening", "--tables", "--db", path}).status, 2);
}

TEST_F(SheetToolTest, MonthOptionPrintsTheOccupancyOfThatMonthAndTheNext)
{
    AddReservation(3, 5, "2024-12-14");
    AddReservation(3, 3, "2024-12-14");
    AddReservation(3, 12, "2024-12-14");
    AddReservation(3, 1, "2024-12-14");
    AddReservation(1, 40, "2024-12-31");
    AddReservation(1, 30, "2024-12-31");
    AddReservation(4, 0, "2025-01-01");
    AddReservation(2, 2, "2025-01-31");
    AddReservation(2, 2, "2025-02-01");   // outside the two months
    AddReservation(2, 2, "2024-01-05");   // January of the wrong year
    // The service name is stored as single-byte text and printed in UTF-8, like the names.
    Sql("UPDATE SERVICES SET name='d\xEEner' WHERE id=3");

    ToolRun run = Run({"--db", path, "--month", "2024-12"});
    EXPECT_EQ(run.status, 0) << run.err;
    // One line per date and service that has parties: date, service name, number of parties, free
    // percentage. The four parties of 14 December make one line. A party of 0 people still counts
    // (1 party, 100 free). The 70 people on 31 December leave 0 free. February 2025 and January
    // 2024 fall outside December 2024 and January 2025.
    EXPECT_EQ(run.out,
              "2024-12-14\td\xC3\xAEner\t4\t52\n"
              "2024-12-31\t12pm\t2\t0\n"
              "2025-01-01\t9pm\t1\t100\n"
              "2025-01-31\t1pm\t1\t96\n");
}

TEST_F(SheetToolTest, MissingFileIsCreatedAndSeededInTheUsersLanguage)
{
    const std::string english = dir + "/english.sql";
    ToolRun run = Run({"--db", english, "2000-01-01"});
    EXPECT_EQ(run.status, 0) << run.err;
    // The seed reservations are dated the day the file is made, so a sheet for 2000 lists only the
    // seeded services, none of them taken.
    EXPECT_EQ(run.out, "1 January 2000\r\n**12pm\r\n**1pm\r\n**7pm\r\n**9pm\r\n");
    EXPECT_TRUE(FileExists(english));

    const std::string french = dir + "/french.sql";
    run = Run({"--db", french, "2000-08-01"}, "fr_FR.UTF-8");
    EXPECT_EQ(run.status, 0) << run.err;
    // Under the French locale both the seeded service names and the month name come out in French,
    // in UTF-8.
    EXPECT_EQ(run.out, "1 Ao\xC3\xBBt 2000\r\n**12H\r\n**13H\r\n**19H\r\n**21H\r\n");
}

TEST_F(SheetToolTest, WithoutADateTheSheetIsTodays)
{
    const std::string fresh = dir + "/fresh.sql";
    // The sheet is built between these two moments. If midnight falls between them, either date's
    // sheet is accepted.
    time_t before = time(nullptr);
    ToolRun run = Run({"--db", fresh});
    time_t after = time(nullptr);
    EXPECT_EQ(run.status, 0) << run.err;

    // The seed reservations are dated the day the file was made: today.
    static const char* const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                         "August", "September", "October", "November", "December"};
    std::string expected[2];
    time_t moments[2] = {before, after};
    for (int i = 0; i < 2; i++) {
        struct tm local;
        localtime_r(&moments[i], &local);
        expected[i] = std::to_string(local.tm_mday) + " " + months[local.tm_mon] + " " +
                      std::to_string(local.tm_year + 1900) +
                      "\r\n*** 12pm- Free 84%\r\n2:marivel 0612345678 my father\r\n"
                      "5:dadi razav 0102030405 dangerous\r\n**1pm\r\n**7pm\r\n**9pm\r\n";
    }
    // The expected text holds the two seed parties under the first service. Only the date line
    // differs between the two candidates.
    EXPECT_TRUE(run.out == expected[0] || run.out == expected[1]) << run.out;
}

TEST_F(SheetToolTest, StoreThatCannotBeOpenedIsReportedAndLeftAsItWas)
{
    const std::string garbage = dir + "/garbage.sql";
    std::string bytes = "This is not a database file, but it is long enough to look like one? No.\n";
    // The 4096 extra bytes make the file long enough that a database reader would look past the
    // first page.
    bytes += std::string(4096, 'x');
    {
        std::ofstream file(garbage, std::ios::binary);
        file << bytes;
    }

    ToolRun run = Run({"--db", garbage, "2024-03-14"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "Cannot connect to database: " + garbage + "\n");
    // A failed open leaves every byte of the file unchanged.
    EXPECT_EQ(ReadWholeFile(garbage), bytes);

    run = Run({"--db", garbage, "--month", "2024-03"}, "fr_FR.UTF-8");
    EXPECT_EQ(run.status, 1);
    // The French message is written in UTF-8 even though the program's own text tables hold it in
    // single bytes.
    EXPECT_EQ(run.err, "Impossible de se connecter \xC3\xA0 la base de donn\xC3\xA9" "es: " + garbage + "\n");
    EXPECT_EQ(ReadWholeFile(garbage), bytes);

    const std::string nowhere = dir + "/no/such/folder/tablora.sql";
    run = Run({"--db", nowhere, "2024-03-14"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot connect to database: " + nowhere + "\n");
    // No part of the missing path is created, not even its first folder.
    EXPECT_FALSE(FileExists(dir + "/no"));
}

TEST_F(SheetToolTest, MalformedCommandLineGivesUsageAndStatusTwoWithoutTouchingTheStore)
{
    const std::string untouched = dir + "/untouched.sql";
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-t"},
        {"--month"},
        {"--month", "2024-13"},
        {"--month", "2024-00"},
        {"--month", "2024-3"},
        {"--month", "2024-03-01"},
        {"2024-02-30"},
        {"2023-02-29"},
        {"2024-04-31"},
        {"2024-00-10"},
        {"2024-01-00"},
        {"2024-13-01"},
        {"2024-1-5"},
        {"20240105"},
        {"2024-01-05x"},
        {"0000-01-05"},
        {"abc"},
        {""},
        {"2024-01-05", "2024-01-06"},
        {"--db"},
    };
    // Each case is appended after a --db whose file does not exist yet. Checking that it is still
    // absent shows a usage error is found before the store is opened.
    for (const auto& extra : cases) {
        std::vector<std::string> args = {"--db", untouched};
        args.insert(args.end(), extra.begin(), extra.end());
        ToolRun run = Run(args);
        std::string shown = extra.empty() ? "" : extra[0];
        EXPECT_EQ(run.status, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        // rfind with position 0 only matches at the start, so standard error must begin with the
        // usage line.
        EXPECT_EQ(run.err.rfind("usage: tablora-sheet", 0), 0u) << shown;
        // The only newline is the last byte, so the usage text is exactly one line.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << shown;
        EXPECT_FALSE(FileExists(untouched)) << shown;
    }
    // --db alone, with no file after it, is a usage error too.
    ToolRun run = Run({"--db"});
    EXPECT_EQ(run.status, 2);
}

TEST_F(SheetToolTest, WherePrintsTheBookItWouldUseAndTouchesNothing)
{
    const std::string elsewhere = dir + "/elsewhere/book.sql";
    ToolRun run = Run({"--db", elsewhere, "--where"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, elsewhere + "\n");
    EXPECT_EQ(run.err, "");
    // --where prints the path without creating the book or its folder.
    EXPECT_FALSE(FileExists(dir + "/elsewhere"));

    // Run from the build folder, a writable folder that is no installed
    // program's: the book beside the tool, as before.
    char resolved[PATH_MAX];
    // realpath resolves links, so the expected folder is the real one beside the binary.
    ASSERT_NE(realpath(ToolPath().c_str(), resolved), nullptr);
    std::string tool = resolved;
    run = Run({"--where"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, tool.substr(0, tool.rfind('/')) + "/tablora.sql\n");

    // --where and --backup each refuse other arguments, and --backup needs a file name. Every such
    // mix is a usage error with status 2.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--where", "2024-03-14"}, {"--where", "--backup", dir + "/c.sql"},
          {"--backup"}, {"--backup", dir + "/c.sql", "--tables"}}) {
        run = Run(bad);
        EXPECT_EQ(run.status, 2) << bad[0];
        EXPECT_EQ(run.err.rfind("usage: tablora-sheet", 0), 0u) << run.err;
    }
}

TEST_F(SheetToolTest, BackupWritesACheckedCopyOfTheBookForItsOwnerAlone)
{
    Sql("INSERT INTO RESERVATIONS(name,people,service,date,deleted) VALUES('Zo\xE9',4,1,'2024-03-14 00:00:00',0)");
    const std::string copy = dir + "/copy.sql";
    ToolRun run = Run({"--db", path, "--backup", copy});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    struct stat info;
    ASSERT_EQ(stat(copy.c_str(), &info), 0);
    // Only the permission bits are compared: read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A database file in SQLite's format begins with these 16 bytes, including the closing zero.
    EXPECT_EQ(ReadWholeFile(copy).substr(0, 16), std::string("SQLite format 3\0", 16));
    ASSERT_EQ(OpenStoreAt(copy.c_str()), 0);
    int count = 0;
    // The copy is opened as a store, and the single-byte name matches the row inserted into the
    // book, so the copy holds the book's data.
    ASSERT_EQ(ExecStatement("SELECT count(*) FROM RESERVATIONS WHERE name='Zo\xE9'", ReadIntColumn, &count, nullptr), 0);
    EXPECT_EQ(count, 1);
    CloseStore();

    // No book: nothing is made, neither book nor copy.
    const std::string missing = dir + "/missing.sql";
    run = Run({"--db", missing, "--backup", dir + "/copy2.sql"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot connect to database: " + missing + "\n");
    EXPECT_FALSE(FileExists(missing));
    // With no book, the backup neither creates the book nor writes the copy.
    EXPECT_FALSE(FileExists(dir + "/copy2.sql"));

    // A copy that cannot be written names where it was to go.
    const std::string nowhere = dir + "/no/such/folder/copy.sql";
    run = Run({"--db", path, "--backup", nowhere});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot write a checked copy of the reservation book to: " + nowhere + "\n");
}
