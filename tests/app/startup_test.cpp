// Start-up and shutdown: a first start creates and seeds the store file and
// makes today the selected and displayed date; a file that is not a database
// shows text 133 and ends the program before the window is ever shown,
// leaving the file as it was.
#include "tests/platform/window_fixture.h"

#include "app/startup.h"
#include "seating/occupancy.h"

#include <fstream>
#include <sstream>
#include <libgen.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Adds a byte-exact read of the store file and a count of the application's visible top-level
// windows to the window fixture.
class StartupTest : public WindowTest {
protected:
    std::string ReadFile()
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    int VisibleWindows()
    {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible();
        return n;
    }
};

TEST_F(StartupTest, AFirstStartInAnEmptyFolderCreatesAndSeedsTheFile)
{
    struct stat st;
    // A failing stat proves the file does not exist before the first start.
    ASSERT_NE(stat(path.c_str(), &st), 0);
    dlg = new CtablorawinDlg(path.c_str());
    // Create returns 1 when the store opened and the window was built.
    ASSERT_EQ(dlg->Create(), 1);
    EXPECT_TRUE(dlg->WasShown());
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS WHERE deleted=0"), 2);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESOURCES WHERE deleted=0"), 3);
    // The seeded resources offer 50 seats in all, counting capacity times number for each row.
    EXPECT_EQ(FileInt("SELECT sum(capacity*number) FROM RESOURCES"), 50);
    EXPECT_EQ(FileText("SELECT group_concat(name, ',') FROM (SELECT name FROM SERVICES ORDER BY id)"),
              "12pm,1pm,7pm,9pm");
    // A value of 0 means no message box text was recorded during the start.
    EXPECT_EQ(PlatformLastBoxText(), 0);
}

TEST_F(StartupTest, AFrenchFirstStartSeedsFrenchServices)
{
    // Selecting text table 1 before the start makes both the interface language and the seeded
    // service names French.
    PlatformSetTextTable(1);
    dlg = new CtablorawinDlg(path.c_str());
    ASSERT_EQ(dlg->Create(), 1);
    EXPECT_EQ(ui.language, 1);
    EXPECT_EQ(FileText("SELECT group_concat(name, ',') FROM (SELECT name FROM SERVICES ORDER BY id)"),
              "12H,13H,19H,21H");
}

TEST_F(StartupTest, TodayIsTheSelectedDayAndTheFirstMonthShown)
{
    // A leap day is fixed as today, and it must become the selected, the current and the displayed
    // date alike.
    PlatformFixToday(29, 2, 2028);
    dlg = new CtablorawinDlg(path.c_str());
    ASSERT_EQ(dlg->Create(), 1);
    EXPECT_EQ(ui.selDay, 29u);
    EXPECT_EQ(ui.selMonth, 2u);
    EXPECT_EQ(ui.selYear, 2028u);
    EXPECT_EQ(ui.todayDay, 29u);
    EXPECT_EQ(ui.todayMonth, 2u);
    EXPECT_EQ(ui.todayYear, 2028u);
    EXPECT_EQ(ui.viewMonth, 2u);
    EXPECT_EQ(ui.viewYear, 2028u);
    ASSERT_NE(ui.occupancy, nullptr);
    // The occupancy grid is built for all four seeded services.
    EXPECT_EQ(ui.occupancy->serviceCount, 4u);
}

TEST_F(StartupTest, AFileThatIsNotADatabaseEndsTheProgramWithoutAWindowAndUntouched)
{
    {
        std::ofstream out(path, std::ios::binary);
        // Two hundred repeats give the file several kilobytes of plain text.
        for (int i = 0; i < 200; i++)
            out << "Reservations for Saturday, written by hand. ";
    }
    std::string before = ReadFile();
    dlg = new CtablorawinDlg(path.c_str());
    // Create returns 0 after recording text 133 in a message box.
    EXPECT_EQ(dlg->Create(), 0);
    EXPECT_EQ(PlatformLastBoxText(), 133);
    EXPECT_FALSE(dlg->WasShown());
    EXPECT_EQ(dlg->WindowHandle(), nullptr);
    EXPECT_EQ(VisibleWindows(), 0);
    // Shut down already: nothing open, nothing built.
    EXPECT_EQ(ui.db, nullptr);
    EXPECT_EQ(ui.occupancy, nullptr);
    EXPECT_EQ(ui.mainWindow, nullptr);
    EXPECT_EQ(ReadFile(), before);
}

// The program itself, copied into a folder with a file that is not a
// database beside it: it ends by itself, never shows its window, and leaves
// the file as it was. (On the offscreen platform the error box is recorded,
// not shown.)
TEST_F(StartupTest, TheProgramEndsByItselfBesideAFileThatIsNotADatabase)
{
    char self[1024];
    // readlink does not end the path with a zero byte, so one is added at n.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    // The program binary is looked up in the parent of the test binary's folder.
    std::string program = std::string(dirname(self)) + "/../tablora";
    ASSERT_EQ(access(program.c_str(), X_OK), 0) << program;
    std::string copy = dir + "/tablora";
    ASSERT_EQ(system(("cp '" + program + "' '" + copy + "'").c_str()), 0);
    {
        std::ofstream out(path, std::ios::binary);
        out << "name;people\nMartin;4\n";
    }
    std::string before = ReadFile();
    int status = system(("QT_QPA_PLATFORM=offscreen '" + copy + "' >/dev/null 2>&1").c_str());
    EXPECT_TRUE(WIFEXITED(status));
    // The program exits with status 0 even though its store could not be opened. Its output is
    // thrown away.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(), before);
}

TEST_F(StartupTest, TheStartupErrorReadsInTheInterfaceLanguage)
{
    char english[256], french[256];
    PlatformSetTextTable(0);
    // Text 133 is read from both tables. The French text is held in single bytes (\xe0, \xe9), not
    // in UTF-8.
    PlatformLoadText(133, english, sizeof english);
    PlatformSetTextTable(1);
    PlatformLoadText(133, french, sizeof french);
    EXPECT_STREQ(english, "Cannot connect to database");
    EXPECT_STREQ(french, "Impossible de se connecter \xe0 la base de donn\xe9" "es");
}

TEST_F(StartupTest, ShutDownAfterAFailedStartAndTwiceReleasesNothingMore)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << std::string(4096, 'x');
    }
    // StartDataAt returns 0 for a file of plain bytes.
    EXPECT_EQ(StartDataAt(path.c_str()), 0);
    ShutDown();
    ShutDown();
    // A second ShutDown after a failed start leaves the same null store and the same unloaded
    // caches.
    EXPECT_EQ(ui.db, nullptr);
    EXPECT_EQ(ServiceCache.loaded, 0);
    EXPECT_EQ(ReservationCache.loaded, 0);
    EXPECT_EQ(TableCategoryCache.loaded, 0);
}

TEST_F(StartupTest, ShutDownClosesTheStoreAndReleasesGridAndCaches)
{
    // StartDataAt returns 1 once the store is open and the occupancy grid and service cache are
    // loaded. ShutDown closes the store and releases the grid and every cache.
    ASSERT_EQ(StartDataAt(path.c_str()), 1);
    ASSERT_NE(ui.db, nullptr);
    ASSERT_NE(ui.occupancy, nullptr);
    ASSERT_TRUE(ServiceCache.loaded);
    ShutDown();
    EXPECT_EQ(ui.db, nullptr);
    EXPECT_EQ(ui.occupancy, nullptr);
    EXPECT_EQ(ServiceCache.loaded, 0);
    EXPECT_EQ(TableCategoryCache.loaded, 0);
    EXPECT_EQ(ReservationCache.loaded, 0);
}

} // namespace
