// Backups of the book: a checked copy is a sound database with the book's
// rows and readable by its owner alone; dated backups keep the newest 30 and
// nothing else is removed; a copy that fails its check is not kept and the
// book is untouched, and the next occasion tries again; the program backs up
// at its first start of a day and when it closes after writes.
#include "tests/hardening/hardening_support.h"
#include "tests/test_support.h"

#include "app/startup.h"
#include "store/backup.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <algorithm>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <vector>

namespace {

int Mode(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return -1;
    return (int)(info.st_mode & 07777);
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* d = opendir(folder.c_str());
    if (!d)
        return names;
    while (struct dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

BackupStamp Stamp(int year, int month, int day, int hour = 12, int minute = 0, int second = 0)
{
    BackupStamp s = {year, month, day, hour, minute, second};
    return s;
}

class BackupTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(OpenFreshStore(), 0);
        Sql("INSERT INTO RESERVATIONS(name,people,service,date,deleted) VALUES('Zoé',4,1,'2024-03-14 00:00:00',0)");
        CloseStore();
        backups = dir + "/backups";
    }
    void TearDown() override
    {
        InjectBackupCheckFailure(0);
        EnableAutomaticBackups(0);
        FinishBackupThread();
        StoreTest::TearDown();
    }
    std::string backups;
};

TEST_F(BackupTest, ACheckedCopyIsASoundDatabaseWithTheBooksRowsForItsOwnerAlone)
{
    const std::string copy = dir + "/copy.sql";
    ASSERT_EQ(CopyBookChecked(path.c_str(), copy.c_str()), 0);
    EXPECT_EQ(QueryFile(copy, "PRAGMA quick_check"), "ok");
    EXPECT_EQ(QueryFile(copy, "SELECT group_concat(name) FROM RESERVATIONS"),
              QueryFile(path, "SELECT group_concat(name) FROM RESERVATIONS"));
    EXPECT_EQ(QueryFile(copy, "SELECT count(*) FROM SERVICES"), "4");
    EXPECT_EQ(Mode(copy), 0600);
    EXPECT_FALSE(FileExists(copy + ".part"));
}

TEST_F(BackupTest, TheCopyIsTheLastCommittedStateWhileTheProgramIsWriting)
{
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    ASSERT_EQ(BeginStoreWrite(), 0);
    Sql("UPDATE RESERVATIONS SET name='half-written' WHERE name='Zoé'");
    const std::string copy = dir + "/copy.sql";
    EXPECT_EQ(CopyBookChecked(path.c_str(), copy.c_str()), 0);
    EXPECT_EQ(CommitStoreWrite(), 0);
    EXPECT_EQ(QueryFile(copy, "SELECT count(*) FROM RESERVATIONS WHERE name='Zoé'"), "1");
    EXPECT_EQ(QueryFile(copy, "SELECT count(*) FROM RESERVATIONS WHERE name='half-written'"), "0");
}

TEST_F(BackupTest, WhatCannotBeCopiedLeavesNoCopyAndTheSourceAsItWas)
{
    const std::string garbage = dir + "/garbage.sql";
    std::string bytes = "Reservations written by hand.\n" + std::string(4096, 'x');
    WriteFileBytes(garbage, bytes);
    // A book whose header counts free pages that its free list does not hold
    // (the count is the big-endian word at byte 36): the engine reads it,
    // but its check rejects it.
    const std::string damaged = dir + "/damaged.sql";
    std::string damagedBytes = ReadFileBytes(path);
    ASSERT_GT(damagedBytes.size(), 40u);
    damagedBytes[39] = (char)(damagedBytes[39] + 3);
    WriteFileBytes(damaged, damagedBytes);
    ASSERT_NE(QueryFile(damaged, "PRAGMA quick_check"), "ok");
    struct Case {
        std::string source, copy;
        int result;
    } cases[] = {
        {dir + "/missing.sql", dir + "/a.sql", -1},
        {garbage, dir + "/b.sql", -1},
        {path, dir + "/no/such/folder/c.sql", -2},
        {damaged, dir + "/d.sql", -3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CopyBookChecked(c.source.c_str(), c.copy.c_str()), c.result) << c.source;
        EXPECT_FALSE(FileExists(c.copy)) << c.copy;
        EXPECT_FALSE(FileExists(c.copy + ".part")) << c.copy;
    }
    EXPECT_FALSE(FileExists(dir + "/missing.sql"));
    EXPECT_EQ(ReadFileBytes(garbage), bytes);
    EXPECT_EQ(ReadFileBytes(damaged), damagedBytes);
}

TEST_F(BackupTest, TheNewestThirtyDatedBackupsAreKeptAndNothingElseIsRemoved)
{
    ASSERT_EQ(mkdir(backups.c_str(), 0700), 0);
    // Files of the user's, and a copy still being written by someone (newer
    // than every backup), are kept; copies a killed process left are not.
    const char* foreign[] = {"notes.txt", "tablora-before-the-move.sql", "tablora-2099-01-01-000000.sql.part"};
    for (const char* name : foreign)
        WriteFileBytes(backups + "/" + name, "keep me");
    const char* dead[] = {"tablora-2024-01-20-093000.sql.part", "tablora-2024-01-20-093000.sql.part-journal"};
    for (const char* name : dead)
        WriteFileBytes(backups + "/" + name, "half a copy");
    // 35 backups over 35 days, taken out of order.
    for (int i = 0; i < 35; i++) {
        int day = (i * 13) % 35;  // every day once
        BackupStamp s = Stamp(2024, 1 + day / 28, 1 + day % 28, 9, 30, day);
        ASSERT_EQ(TakeDatedBackup(path.c_str(), &s), 0) << i;
    }
    std::vector<std::string> names = FolderEntries(backups);
    std::vector<std::string> dated;
    for (const std::string& n : names)
        if (n.size() == 29 && n.compare(0, 8, "tablora-") == 0 && n.compare(25, 4, ".sql") == 0)
            dated.push_back(n);
    ASSERT_EQ(dated.size(), (size_t)kBackupsKept);
    // The oldest five (days 0..4: 1 to 5 January) are gone, the newest kept.
    EXPECT_EQ(dated.front(), "tablora-2024-01-06-093005.sql");
    EXPECT_EQ(dated.back(), "tablora-2024-02-07-093034.sql");
    for (const char* name : foreign)
        EXPECT_EQ(ReadFileBytes(backups + "/" + name), "keep me") << name;
    for (const char* name : dead)
        EXPECT_FALSE(FileExists(backups + "/" + name)) << name;
    EXPECT_EQ(Mode(backups), 0700);
    EXPECT_EQ(Mode(backups + "/" + dated.back()), 0600);
}

TEST_F(BackupTest, ACopyThatFailsItsCheckIsNotKeptTheBookIsUntouchedAndTheNextOccasionTriesAgain)
{
    std::string before = ReadFileBytes(path);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    BackupStamp today = Stamp(2024, 3, 14, 10, 0, 0);
    InjectBackupCheckFailure(1);
    EXPECT_EQ(TakeDatedBackup(path.c_str(), &today), -3);
    EXPECT_EQ(FolderEntries(backups), std::vector<std::string>{});
    EXPECT_EQ(ReadFileBytes(path), before);
    struct stat after;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, st.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
    EXPECT_EQ(BackupDueAtStart(path.c_str(), &today), 1);

    InjectBackupCheckFailure(0);
    EXPECT_EQ(TakeDatedBackup(path.c_str(), &today), 0);
    EXPECT_EQ(FolderEntries(backups), std::vector<std::string>{"tablora-2024-03-14-100000.sql"});
}

TEST_F(BackupTest, AStartUpBackupIsDueOncePerDayOrWhenTheBookChangedSinceTheNewest)
{
    BackupStamp today = Stamp(2024, 3, 14, 8, 0, 0);
    EXPECT_EQ(BackupDueAtStart(path.c_str(), &today), 1) << "no backups folder";
    BackupStamp yesterday = Stamp(2024, 3, 13, 23, 0, 0);
    ASSERT_EQ(TakeDatedBackup(path.c_str(), &yesterday), 0);
    EXPECT_EQ(BackupDueAtStart(path.c_str(), &today), 1) << "only yesterday's";
    ASSERT_EQ(TakeDatedBackup(path.c_str(), &today), 0);
    EXPECT_EQ(BackupDueAtStart(path.c_str(), &today), 0) << "today's, book unchanged";
    // The book written after the newest backup (the close's backup failed).
    struct timespec later[2];
    clock_gettime(CLOCK_REALTIME, &later[0]);
    later[0].tv_sec += 60;
    later[1] = later[0];
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
    EXPECT_EQ(BackupDueAtStart(path.c_str(), &today), 1) << "book newer than the newest backup";
}

TEST_F(BackupTest, TheBackupThreadTakesADatedCopyOrReportsItsFailureOnStandardError)
{
    StartBackupThread(path.c_str(), "backup failed:");
    EXPECT_EQ(FinishBackupThread(), 0);
    ASSERT_EQ(FolderEntries(backups).size(), 1u);

    InjectBackupCheckFailure(1);
    testing::internal::CaptureStderr();
    StartBackupThread(path.c_str(), "backup failed:");
    int result = FinishBackupThread();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -3);
    EXPECT_EQ(err, "backup failed: " + path + "\n");
    EXPECT_EQ(FinishBackupThread(), 0) << "nothing left to wait for";
}

TEST_F(BackupTest, TheProgramBacksUpAtTheFirstStartOfTheDayAndAtACloseAfterWrites)
{
    EnableAutomaticBackups(1);
    ASSERT_EQ(StartDataAt(path.c_str()), 1);
    StartDueBackup();
    ShutDown();   // waits for the start-up backup; nothing written: no second one
    ASSERT_EQ(FolderEntries(backups).size(), 1u);

    ASSERT_EQ(StartDataAt(path.c_str()), 1);
    StartDueBackup();   // one of today exists and the book is unchanged
    ASSERT_EQ(FinishBackupThread(), 0);
    EXPECT_EQ(FolderEntries(backups).size(), 1u);
    ASSERT_EQ(BeginStoreWrite(), 0);
    ASSERT_EQ(SetReservationPeople(1, 6), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    ShutDown();
    // Two backups, or one when both fell in the same second (named to the
    // second, the later replaces the earlier): the newest holds the write.
    std::vector<std::string> names = FolderEntries(backups);
    ASSERT_GE(names.size(), 1u);
    ASSERT_LE(names.size(), 2u);
    EXPECT_EQ(QueryFile(backups + "/" + names.back(), "SELECT people FROM RESERVATIONS WHERE id=1"), "6");
}

// A window left open over midnight takes the new day's backup as a start-up
// would; the same day, its timer's calls take none. The local date is moved
// by the time zone: twenty-six hours apart, the two dates always differ.
TEST_F(BackupTest, AWindowLeftOpenTakesTheNewDaysBackup)
{
    const char* was = getenv("TZ");
    std::string saved = was != nullptr ? was : "";
    setenv("TZ", "<-12>+12", 1);
    tzset();
    EnableAutomaticBackups(1);
    ASSERT_EQ(StartDataAt(path.c_str()), 1);
    StartDailyBackup(); // before the window's first look: nothing
    ASSERT_EQ(FinishBackupThread(), 0);
    EXPECT_EQ(FolderEntries(backups).size(), 0u);
    StartDueBackup();
    ASSERT_EQ(FinishBackupThread(), 0);
    StartDailyBackup(); // the same day
    ASSERT_EQ(FinishBackupThread(), 0);
    EXPECT_EQ(FolderEntries(backups).size(), 1u);
    setenv("TZ", "<+14>-14", 1);
    tzset();
    StartDailyBackup(); // the next day
    ASSERT_EQ(FinishBackupThread(), 0);
    EXPECT_EQ(FolderEntries(backups).size(), 2u);
    StartDailyBackup();
    ShutDown();
    if (was != nullptr)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(FolderEntries(backups).size(), 2u);
}

TEST_F(BackupTest, ABackupThatCannotBeWrittenAtCloseIsReportedAndNeverStopsAnything)
{
    // A file where the backups folder should be.
    WriteFileBytes(backups, "not a folder");
    EnableAutomaticBackups(1);
    ASSERT_EQ(StartDataAt(path.c_str()), 1);
    StartDueBackup();
    ASSERT_EQ(FinishBackupThread(), -4);
    ASSERT_EQ(ExecStatement("UPDATE RESERVATIONS SET people=7 WHERE id=1", nullptr, nullptr, nullptr), 0);
    testing::internal::CaptureStderr();
    ShutDown();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("The backup of the reservation book failed"), std::string::npos) << err;
    EXPECT_NE(err.find(path), std::string::npos) << err;
    EXPECT_EQ(ReadFileBytes(backups), "not a folder");
    EXPECT_EQ(QueryFile(path, "SELECT people FROM RESERVATIONS WHERE id=1"), "7");
    EXPECT_EQ(QueryFile(path, "PRAGMA quick_check"), "ok");
}

} // namespace
