// tablora-sheet --erase-guest run as a user runs it: the built binary over a
// book file made by the test and its backups, the lines it prints, its exit
// status, and the bytes of every file afterwards.
#include "tests/app/tool_fixture.h"

#include "store/backup.h"

#include <sys/stat.h>

namespace {

struct ToolCase {
    const char* typed;   // the argument, UTF-8
    const char* locale;
    const char* out;     // what the tool prints
    const char* gone[3]; // bytes that must be in no file afterwards (Windows-1252)
    const char* kept[3]; // bytes of other guests that must stay
};

const ToolCase kToolCases[] = {
    {"06-11-22-33-44", "C.UTF-8",
     "Reservations erased: 2\nName erased: Lef\xC3\xA8vre\nName erased: Zo\xC3\xAB\n"
     "This backup could not be changed and was removed: BROKEN\nErased in the backup: BACKUP\n",
     {"Lef\xE8vre", "06 11 22 33 44", "06.11.22.33.44"},
     {"Lef\xE8vre-Dupont", "06 11 22 33 45", "+33 6 11 22 33 44"}},
    {"  LEF\xC3\x88VRE", "fr_FR.UTF-8",
     "R\xC3\xA9servations effac\xC3\xA9" "es: 3\nNom effac\xC3\xA9: Lef\xC3\xA8vre\nNom effac\xC3\xA9: lefevre\n"
     "Cette sauvegarde ne pouvait pas \xC3\xAAtre modifi\xC3\xA9" "e et a \xC3\xA9t\xC3\xA9 supprim\xC3\xA9"
     "e: BROKEN\nEffac\xC3\xA9 dans la sauvegarde: BACKUP\n",
     {"Lef\xE8vre", "lefevre", "06 11 22 33 44"},
     {"Lef\xE8vre-Dupont", "Zo\xEB", "06.11.22.33.44"}},
};

} // namespace

class EraseToolTest : public ToolTest {
protected:
    std::string backupDir, backup, brokenBackup, otherFile;

    void FillBook()
    {
        AddReservation(1, 2, "2030-05-02", "Lef\xE8vre", "06 11 22 33 44", "nut allergy");
        AddReservation(1, 4, "2001-05-02", "lefevre", "", "old");
        int gone = AddReservation(2, 3, "2030-05-03", "lefevre", "", "deleted one");
        Sql("UPDATE RESERVATIONS SET deleted=1 WHERE id=" + std::to_string(gone));
        AddReservation(1, 6, "2030-05-04", "Zo\xEB", "06.11.22.33.44", "");
        AddReservation(1, 5, "2030-05-04", "Lef\xE8vre-Dupont", "06 11 22 33 45", "");
        AddReservation(1, 5, "2030-05-05", "Martin", "+33 6 11 22 33 44", "");
        // A row removed by hand earlier, by a program that keeps freed bytes,
        // leaves its texts in the page's free space.
        Sql("PRAGMA secure_delete=OFF");
        int removed = AddReservation(1, 5, "2030-05-05", "Lef\xE8vre", "06 11 22 33 44", "");
        Sql("DELETE FROM RESERVATIONS WHERE id=" + std::to_string(removed));

        backupDir = dir + "/backups";
        ASSERT_EQ(mkdir(backupDir.c_str(), 0700), 0);
        backup = backupDir + "/tablora-2030-01-01-120000.sql";
        ASSERT_EQ(CopyBookChecked(path.c_str(), backup.c_str()), 0);
        // Named as the program names its backups, but no database: it cannot
        // be changed, so it goes.
        brokenBackup = backupDir + "/tablora-2029-01-01-120000.sql";
        WriteFile(brokenBackup, std::string(4096, 'x') + "Lef\xE8vre 06 11 22 33 44");
        // Not the program's: never touched.
        otherFile = backupDir + "/mine.sql";
        WriteFile(otherFile, "Lef\xE8vre");
    }

    static void WriteFile(const std::string& name, const std::string& bytes)
    {
        std::ofstream file(name, std::ios::binary);
        file << bytes;
    }

    static int Int(const std::string& sql)
    {
        int value = -12345;
        EXPECT_EQ(ExecStatement(sql.c_str(), ReadIntColumn, &value, nullptr), 0) << sql;
        return value;
    }

    static bool Holds(const std::string& file, const std::string& bytes)
    {
        return ReadWholeFile(file).find(bytes) != std::string::npos;
    }
};

// Every place of a text in a file's bytes is followed by "-": the name of
// Lef\xE8vre-Dupont, another guest, holds Lef\xE8vre's.
static bool OnlyInsideLongerNames(const std::string& all, const std::string& text)
{
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) {
        if (all.compare(at, text.size() + 1, text + "-") != 0)
            return false;
    }
    return true;
}

TEST_F(EraseToolTest, ErasesTheGuestFromTheBookAndItsBackupsLeavingNoByte)
{
    for (const ToolCase& c : kToolCases) {
        SCOPED_TRACE(c.typed);
        CloseStore();
        ASSERT_EQ(system(("rm -rf " + ShellQuote(dir) + "/*").c_str()), 0);
        Reopen();
        FillBook();
        int covers = Int("SELECT sum(people) FROM RESERVATIONS");
        CloseStore();
        // Without the erase every text is there, in the book and its backup.
        for (const char* text : c.gone) {
            EXPECT_FALSE(OnlyInsideLongerNames(ReadWholeFile(path), text)) << text;
            EXPECT_FALSE(OnlyInsideLongerNames(ReadWholeFile(backup), text)) << text;
        }
        ToolRun run = Run({"--db", path, "--erase-guest", c.typed}, c.locale);
        EXPECT_EQ(run.status, 0) << run.err;
        std::string expected = c.out;
        expected.replace(expected.find("BROKEN"), 6, brokenBackup);
        expected.replace(expected.find("BACKUP"), 6, backup);
        EXPECT_EQ(run.out, expected);
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(FileExists(brokenBackup));
        EXPECT_TRUE(Holds(otherFile, "Lef\xE8vre"));
        for (const std::string& file : {path, backup}) {
            EXPECT_FALSE(FileExists(file + "-journal"));
            EXPECT_FALSE(FileExists(file + "-wal"));
            std::string all = ReadWholeFile(file);
            for (const char* text : c.gone)
                EXPECT_TRUE(OnlyInsideLongerNames(all, text)) << file << ": " << text;
            for (const char* text : c.kept)
                EXPECT_TRUE(Holds(file, text)) << file << ": " << text;
        }
        Reopen();
        EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE name='' AND phone='' AND comment=''"),
                  c.typed[0] == '0' ? 2 : 3);
        EXPECT_EQ(Int("SELECT sum(people) FROM RESERVATIONS"), covers);
    }
}

TEST_F(EraseToolTest, NothingMatchedIsSaidAndChangesNothing)
{
    AddReservation(1, 2, "2030-05-02", "Lef\xE8vre", "06 11 22 33 44", "");
    CloseStore();
    std::string before = ReadWholeFile(path);
    for (const char* typed : {"0612", "Lef", "\xE2\x98\x83"}) {
        ToolRun run = Run({"--db", path, "--erase-guest", typed});
        EXPECT_EQ(run.status, 0) << typed;
        EXPECT_EQ(run.out, std::string("No reservation matches this guest: ") + typed + "\n");
    }
    EXPECT_EQ(ReadWholeFile(path), before);
    // A book that is not there is not made.
    ToolRun missing = Run({"--db", dir + "/none.sql", "--erase-guest", "Lefevre"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find(dir + "/none.sql"), std::string::npos) << missing.err;
    EXPECT_FALSE(FileExists(dir + "/none.sql"));
    EXPECT_EQ(Run({"--db", path, "--erase-guest"}).status, 2);
    EXPECT_EQ(Run({"--db", path, "--erase-guest", ""}).status, 2);
    EXPECT_EQ(Run({"--db", path, "--erase-guest", "x", "2030-01-01"}).status, 2);
    EXPECT_EQ(Run({"--db", path, "--erase-guest", "x", "--find", "y"}).status, 2);
}

// A book another program left in write-ahead-log mode: the old pages stay in
// the file until a checkpoint, and the log itself holds copies.
TEST_F(EraseToolTest, ABookInWalModeKeepsNoCopyInTheFileNorTheLog)
{
    Sql("PRAGMA journal_mode=WAL");
    AddReservation(1, 2, "2030-05-02", "Lef\xE8vre", "06 11 22 33 44", "nut allergy");
    AddReservation(1, 2, "2030-05-03", "Martin", "07 00 00 00 01", "");
    CloseStore();
    ToolRun run = Run({"--db", path, "--erase-guest", "lef\xC3\xA8vre"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Reservations erased: 1\nName erased: Lef\xC3\xA8vre\n");
    for (const std::string& file : {path, path + "-wal", path + "-journal"}) {
        EXPECT_FALSE(Holds(file, "Lef\xE8vre")) << file;
        EXPECT_FALSE(Holds(file, "06 11 22 33 44")) << file;
    }
    EXPECT_TRUE(Holds(path, "Martin"));
}

// A name of a few bytes is erased all the same; its bytes are not looked
// for, since any file's numbers hold them.
TEST_F(EraseToolTest, AShortNameIsErased)
{
    AddReservation(1, 2, "2030-05-02", "Al", "12", "");
    AddReservation(1, 2, "2030-05-02", "Alan", "", "");
    CloseStore();
    ToolRun run = Run({"--db", path, "--erase-guest", "AL"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Reservations erased: 1\nName erased: Al\n");
    Reopen();
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE name='Alan'"), 1);
    EXPECT_EQ(Int("SELECT count(*) FROM RESERVATIONS WHERE name='' AND phone=''"), 1);
}
