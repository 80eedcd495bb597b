// Damaged and emptied books: never shown in part nor written, the newest
// sound backup named; the window offers it and puts it in place; the tool
// refuses the book, restores a backup cleanly (even after a save killed in
// its commit) and backs up a book holding the journal of such a save.
#include "tests/app/tool_fixture.h"

#include "app/startup.h"
#include "platform/platform.h"
#include "screens/day_sheet.h"
#include "store/book_repair.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdlib.h>

namespace {

const char kGoodBackup[] = "tablora-2024-03-12-093000.sql";
const char kBadBackup[] = "tablora-2024-03-13-093000.sql";  // newer, and damaged

class DamagedBookTest : public ToolTest {
protected:
    // A book of 3,000 reservations on three days (1,000 on 14 March), a
    // sound backup of it and a newer backup that is not sound.
    void SetUp() override
    {
        ToolTest::SetUp();
        ASSERT_EQ(OpenFreshStore(), 0);
        Sql("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
            "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
            "SELECT 'Guest '||i, 1+i%6, '06'||i, 'remark '||i, 1+i%4, "
            "date('2024-03-13','+'||(i/1000)||' day')||' 00:00:00', datetime('now'), datetime('now'), 0 FROM n");
        CloseStore();
        backups = dir + "/backups";
        ASSERT_EQ(mkdir(backups.c_str(), 0700), 0);
        ASSERT_EQ(CopyBookChecked(path.c_str(), (backups + "/" + kGoodBackup).c_str()), 0);
        WriteBytes(backups + "/" + kBadBackup, std::string(8192, 'x'));
        good = ReadWholeFile(path);
    }

    static void WriteBytes(const std::string& file, const std::string& bytes)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    // The day sheet of 14 March from the book now at path, in lines.
    int SheetLines()
    {
        ToolRun run = Run({"--db", path, "2024-03-14"});
        EXPECT_EQ(run.status, 0) << run.err;
        int lines = 0;
        for (char c : run.out)
            lines += c == '\n';
        return lines;
    }

    // A process that dies inside a save of every reservation, after some of
    // its pages reached the file: its journal stays beside the book.
    void KillASaveInItsCommit()
    {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            // A small cache spills changed pages into the file before the commit.
            sqlite3_exec(db, "PRAGMA cache_size=2; BEGIN; UPDATE RESERVATIONS SET comment=hex(randomblob(60))",
                         nullptr, nullptr, nullptr);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
    }

    std::string backups, good;
};

struct Damage {
    const char* what;
    long at;         // where the bytes are overwritten; -1: cut the file to `length`
    long length;
};

const Damage kDamages[] = {
    {"bytes overwritten in a table's pages", 4096L * 39 + 100, 200},
    {"the header overwritten", 0, 16},
    {"the schema page overwritten", 100, 300},
    {"cut to half", -1, 4096L * 40},
    {"empty", -1, 0},
};

std::string Damaged(const std::string& good, const Damage& d)
{
    if (d.at < 0)
        return good.substr(0, (size_t)d.length);
    std::string bytes = good;
    for (long i = 0; i < d.length; i++)
        bytes[(size_t)(d.at + i)] = (char)0xAA;
    return bytes;
}

// The tool refuses every damaged book, names the newest sound backup (not
// the newer damaged one) and leaves the file byte for byte as it was; the
// window does too when the user answers No, and never writes it.
TEST_F(DamagedBookTest, ADamagedBookIsRefusedUntouchedWithTheNewestSoundBackupNamed)
{
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.what);
        const std::string damaged = Damaged(good, d);
        WriteBytes(path, damaged);
        ToolRun run = Run({"--db", path, "2024-03-14"});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::string("damaged or is not a book")), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(std::string("newest sound backup is ") + kGoodBackup), std::string::npos) << run.err;

        ResetGlobalState();
        PlatformQueueAnswer(0);
        EXPECT_EQ(StartDataAt(path.c_str()), 0);
        EXPECT_EQ(PlatformLastBoxText(), kTextOpenBackupInstead);
        EXPECT_NE(std::string(PlatformLastBoxMessage()).find(kGoodBackup), std::string::npos);
        EXPECT_EQ(Store.engine, nullptr);
        EXPECT_TRUE(ReadWholeFile(path) == damaged) << "the damaged book was written";
        EXPECT_FALSE(FileExists(path + "-journal"));
    }
}

// Yes: the damaged file goes aside under a dated name, the backup takes its
// place and the book opens whole; the backup itself is left as it was.
TEST_F(DamagedBookTest, TheWindowPutsTheNewestSoundBackupInPlaceAndOpensItWhole)
{
    for (const Damage& d : {kDamages[0], kDamages[4]}) {
        SCOPED_TRACE(d.what);
        const std::string damaged = Damaged(good, d);
        WriteBytes(path, damaged);
        ResetGlobalState();
        PlatformQueueAnswer(1);
        ASSERT_EQ(StartDataAt(path.c_str()), 1);
        EXPECT_EQ(Store.damaged, 0);
        ui.selDay = 14;
        ui.selMonth = 3;
        ui.selYear = 2024;
        char* sheet = nullptr;
        int length = 0;
        ASSERT_EQ(BuildDaySheet(0, &sheet, &length), 0);
        int lines = 0;
        for (int i = 0; i < length; i++)
            lines += sheet[i] == '\n';
        free(sheet);
        EXPECT_EQ(lines, 1 + 4 + 1000);  // the date, four headings, every party
        CloseStore();
        // The damaged file kept aside, the backup untouched.
        std::string aside;
        FILE* names = popen(("ls " + ShellQuote(dir)).c_str(), "r");
        char name[256];
        while (names && fgets(name, sizeof name, names))
            if (strncmp(name, "tablora.sql.damaged-", 20) == 0)
                aside = dir + "/" + std::string(name, strcspn(name, "\n"));
        if (names)
            pclose(names);
        ASSERT_FALSE(aside.empty());
        EXPECT_TRUE(ReadWholeFile(aside) == damaged);
        EXPECT_TRUE(IsSoundBookFile((backups + "/" + kGoodBackup).c_str()));
        unlink(aside.c_str());
    }
}

// Without a backup beside it, an empty file is still a new book, as it always
// was; a file that is not a database at all is refused as before.
TEST_F(DamagedBookTest, WithoutBackupsAnEmptyFileIsSeededAndGarbageRefused)
{
    ASSERT_EQ(system(("rm -rf " + ShellQuote(backups)).c_str()), 0);
    WriteBytes(path, "");
    EXPECT_EQ(OpenStoreAt(path.c_str()), 0);
    CloseStore();
    WriteBytes(path, std::string(5000, 'x'));
    EXPECT_EQ(OpenStoreAt(path.c_str()), -2);
    WriteBytes(path, Damaged(good, kDamages[0]));
    EXPECT_EQ(OpenStoreAt(path.c_str()), kOpenDamaged);
}

// A save killed inside its commit leaves a journal beside the book. Copying
// a backup over the book would let the next opening replay that journal over
// it; --restore sets it aside with the former book, and the result is whole.
// --backup of such a book rolls the journal back first.
TEST_F(DamagedBookTest, RestoreAfterASaveKilledInItsCommitLeavesASoundBook)
{
    KillASaveInItsCommit();
    ASSERT_TRUE(FileExists(path + "-journal"));

    ToolRun run = Run({"--db", path, "--backup", dir + "/copy.sql"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(IsSoundBookFile((dir + "/copy.sql").c_str()));

    // Again, then the restore.
    KillASaveInItsCommit();
    ASSERT_TRUE(FileExists(path + "-journal"));
    run = Run({"--db", path, "--restore", backups + "/" + kGoodBackup});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("The backup was put in place: " + path), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("The former book is kept as: " + path + ".before-restore-"), std::string::npos);
    EXPECT_FALSE(FileExists(path + "-journal"));
    EXPECT_TRUE(IsSoundBookFile(path.c_str()));
    EXPECT_EQ(SheetLines(), 1 + 4 + 1000);
    EXPECT_EQ(Run({"--db", path, "--backup", dir + "/after.sql"}).status, 0);

    // A backup that is not sound is refused and nothing changes.
    std::string before = ReadWholeFile(path);
    run = Run({"--db", path, "--restore", backups + "/" + kBadBackup});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("This backup is damaged or is not a book"), std::string::npos) << run.err;
    EXPECT_TRUE(ReadWholeFile(path) == before);
    EXPECT_EQ(Run({"--db", path, "--restore"}).status, 2);
}

}  // namespace
