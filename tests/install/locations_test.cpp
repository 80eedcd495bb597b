// Where the installed program finds its book and its help pages: the order
// of the book's places (given, beside the program, per user), the folders
// and modes of a first start, the error box naming the file it tried, and
// the help site found relative to the program.
#include "tests/hardening/hardening_support.h"
#include "tests/test_support.h"

#include "app/startup.h"
#include "platform/platform.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets an environment variable for one test and puts it back afterwards.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name)
    {
        const char* old = getenv(name);
        hadOld_ = old != nullptr;
        if (old)
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvSetting()
    {
        if (hadOld_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadOld_;
};

int Mode(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return (int)(info.st_mode & 07777);
}

class LocationsTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Reachable by the unprivileged child of the cases that need one.
        chmod(dir.c_str(), 0755);
    }
    void TearDown() override
    {
        SetGivenBook(nullptr);
        StoreTest::TearDown();
    }
    void MakeFolder(const std::string& path, int mode = 0755)
    {
        ASSERT_EQ(system(("mkdir -p '" + path + "'").c_str()), 0);
        chmod(path.c_str(), (mode_t)mode);
    }
    std::string Locate(const char* given, const std::string& programDir, int* place)
    {
        char found[kBookPathCapacity];
        *place = LocateBookIn(given, programDir.c_str(), found, (int)sizeof found);
        return found;
    }
};

TEST_F(LocationsTest, TheBookIsFoundInTheOrderGivenBesideTheProgramPerUser)
{
    const std::string home = dir + "/home";
    const std::string xdg = dir + "/xdg";
    const std::string perUser = xdg + "/tablora/tablora.sql";
    const std::string homePerUser = home + "/.local/share/tablora/tablora.sql";
    // A copy of the program in a folder (the build folder, an unpacked copy).
    const std::string plain = dir + "/plain";
    MakeFolder(plain);
    // An installed program: bin/ with share/tablora beside it.
    const std::string installed = dir + "/usr/bin";
    MakeFolder(installed);
    MakeFolder(dir + "/usr/share/tablora");
    // An installed program beside which a book of an earlier version lies.
    const std::string installedWithBook = dir + "/opt/bin";
    MakeFolder(installedWithBook);
    MakeFolder(dir + "/opt/share/tablora");
    WriteFileBytes(installedWithBook + "/tablora.sql", "");

    struct Case {
        const char* what;
        const char* given;
        std::string programDir;
        const char* xdgDataHome;   // null: unset
        std::string expected;
        int place;
    } cases[] = {
        {"given wins over a book beside the program", "/elsewhere/mine.sql", installedWithBook, xdg.c_str(),
         "/elsewhere/mine.sql", kBookGiven},
        {"a writable folder of a copy", nullptr, plain, xdg.c_str(), plain + "/tablora.sql", kBookBesideProgram},
        {"an installed program's writable folder", nullptr, installed, xdg.c_str(), perUser, kBookPerUser},
        {"a book of an earlier version beside an installed program", nullptr, installedWithBook, xdg.c_str(),
         installedWithBook + "/tablora.sql", kBookBesideProgram},
        {"no XDG_DATA_HOME", nullptr, installed, nullptr, homePerUser, kBookPerUser},
        {"a relative XDG_DATA_HOME is ignored", nullptr, installed, "relative/share", homePerUser, kBookPerUser},
        {"a program folder that does not exist", nullptr, dir + "/gone", xdg.c_str(), perUser, kBookPerUser},
    };
    EnvSetting homeSetting("HOME", home.c_str());
    for (const Case& c : cases) {
        EnvSetting xdgSetting("XDG_DATA_HOME", c.xdgDataHome);
        int place = -9;
        EXPECT_EQ(Locate(c.given, c.programDir, &place), c.expected) << c.what;
        EXPECT_EQ(place, c.place) << c.what;
    }
    // Locating creates nothing.
    EXPECT_FALSE(FileExists(xdg));
    EXPECT_FALSE(FileExists(home));
    EXPECT_FALSE(FileExists(plain + "/tablora.sql"));

    EnvSetting noHome("HOME", nullptr);
    EnvSetting noXdg("XDG_DATA_HOME", nullptr);
    int place = 0;
    Locate(nullptr, installed, &place);
    EXPECT_EQ(place, -1) << "no place can be named without a home folder";
}

// A folder the user cannot write: a copy of the program there keeps a book
// that exists beside it, and otherwise uses the per-user folder. Checked by a
// user for whom the folder's mode holds.
TEST_F(LocationsTest, AnUnwritableProgramFolderKeepsAnExistingBookElseThePerUserOne)
{
    const std::string locked = dir + "/locked";
    const std::string lockedWithBook = dir + "/locked-book";
    MakeFolder(locked);
    MakeFolder(lockedWithBook);
    WriteFileBytes(lockedWithBook + "/tablora.sql", "");
    chmod(locked.c_str(), 0555);
    chmod(lockedWithBook.c_str(), 0555);
    const std::string xdg = dir + "/xdg";
    EnvSetting xdgSetting("XDG_DATA_HOME", xdg.c_str());

    int code = RunAsUnprivilegedChild([&]() {
        char found[kBookPathCapacity];
        if (access(locked.c_str(), W_OK) == 0)
            return 10;   // the folder is writable after all: nothing to test
        if (LocateBookIn(nullptr, locked.c_str(), found, (int)sizeof found) != kBookPerUser ||
            std::string(found) != xdg + "/tablora/tablora.sql")
            return 1;
        if (LocateBookIn(nullptr, lockedWithBook.c_str(), found, (int)sizeof found) != kBookBesideProgram ||
            std::string(found) != lockedWithBook + "/tablora.sql")
            return 2;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST_F(LocationsTest, AFirstStartPerUserMakesPrivateFoldersAndAPrivateBook)
{
    const std::string book = dir + "/xdg/tablora/tablora.sql";
    ASSERT_EQ(PrepareBookFolder(book.c_str()), 0);
    EXPECT_EQ(Mode(dir + "/xdg"), 0700);
    EXPECT_EQ(Mode(dir + "/xdg/tablora"), 0700);
    ASSERT_EQ(StartDataAt(book.c_str()), 1);
    EXPECT_STREQ(CurrentBookPath(), book.c_str());
    EXPECT_EQ(Mode(book), 0600);
}

TEST_F(LocationsTest, ABookThatExistsKeepsItsModeAndItsFolderIsLeftAsItIs)
{
    ASSERT_EQ(OpenFreshStore(), 0);
    CloseStore();
    chmod(path.c_str(), 0644);
    ASSERT_EQ(PrepareBookFolder(path.c_str()), 0);
    EXPECT_EQ(Mode(dir), 0755);
    EnableAutomaticBackups(1);
    ASSERT_EQ(StartDataAt(path.c_str()), 1);
    ASSERT_EQ(ExecStatement("UPDATE RESERVATIONS SET people=3 WHERE id=1", nullptr, nullptr, nullptr), 0);
    ShutDown();
    EnableAutomaticBackups(0);
    EXPECT_EQ(Mode(path), 0644);
}

TEST_F(LocationsTest, TheGivenBookOfTheCommandLineIsTheOneOpened)
{
    const std::string given = dir + "/given.sql";
    SetGivenBook(given.c_str());
    ASSERT_EQ(StartData(), 1);
    EXPECT_STREQ(CurrentBookPath(), given.c_str());
    EXPECT_TRUE(FileExists(given));
    EXPECT_FALSE(FileExists(path));
}

TEST_F(LocationsTest, TheErrorBoxNamesTheFileItTried)
{
    const std::string garbage = dir + "/garbage.sql";
    std::string bytes = "Not a database, written by hand.\n" + std::string(2048, 'x');
    WriteFileBytes(garbage, bytes);
    const std::string nowhere = dir + "/no/such/folder/tablora.sql";
    for (const std::string& book : {garbage, nowhere}) {
        PlatformResetBoxes();
        SetGivenBook(book.c_str());
        EXPECT_EQ(StartData(), 0) << book;
        EXPECT_EQ(PlatformLastBoxText(), 133) << book;
        EXPECT_EQ(std::string(PlatformLastBoxPath()), book);
    }
    EXPECT_EQ(ReadFileBytes(garbage), bytes);
    EXPECT_FALSE(FileExists(dir + "/no"));
    // A box without a file names none.
    ShowErrorBox(133);
    EXPECT_STREQ(PlatformLastBoxPath(), "");
}

TEST_F(LocationsTest, HelpPagesAreFoundRelativeToTheProgram)
{
    // An installed tree, a source tree with build/ and build/tests/ in it,
    // and a prefix whose name needs escaping in an address.
    MakeFolder(dir + "/usr/bin");
    MakeFolder(dir + "/usr/share/tablora/help/tablora/help");
    WriteFileBytes(dir + "/usr/share/tablora/help/tablora/help/index.html", "<p>help</p>");
    MakeFolder(dir + "/src/build/tests");
    MakeFolder(dir + "/src/help/tablora/help");
    WriteFileBytes(dir + "/src/help/tablora/help/index.html", "<p>help</p>");
    MakeFolder(dir + "/Mes programmes/bin");
    MakeFolder(dir + "/Mes programmes/share/tablora/help/tablora/help");
    WriteFileBytes(dir + "/Mes programmes/share/tablora/help/tablora/help/index.html", "<p>aide</p>");
    MakeFolder(dir + "/bare/bin");

    struct Case {
        std::string programDir, expected;
    } cases[] = {
        {dir + "/usr/bin", "file://" + dir + "/usr/share/tablora/help"},
        {dir + "/src/build", "file://" + dir + "/src/help"},
        {dir + "/src/build/tests", "file://" + dir + "/src/help"},
        {dir + "/Mes programmes/bin", "file://" + dir + "/Mes%20programmes/share/tablora/help"},
        {dir + "/bare/bin", "https://tablora.example.org"},
        {"", "https://tablora.example.org"},
    };
    for (const Case& c : cases) {
        char address[kHelpSiteCapacity];
        LocateHelpSiteIn(c.programDir.c_str(), address, (int)sizeof address);
        EXPECT_EQ(std::string(address), c.expected) << c.programDir;
    }
}

} // namespace
