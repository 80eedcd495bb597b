// Backups of the book: a checked copy is a sound database with the book's
// rows and readable by its owner alone, whose name reaches the disk with a
// sync of its folder; dated backups are thinned out by age and nothing else
// is removed; a copy that fails is not kept, the book is untouched, why it
// failed is recorded for the window, and the next occasion tries again; the
// program backs up at its first start of a day, on the first tick of a new
// day, and when it closes after writes.
#include "tests/hardening/hardening_support.h"
#include "tests/test_support.h"

#include "app/startup.h"
#include "store/backup.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <algorithm>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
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

// The date `days` days before the given one, at the given time, by the C
// library's calendar (noon UTC steps clear of any change of hour).
BackupStamp DaysBefore(const BackupStamp& date, int days, int hour, int minute)
{
    struct tm noon = {};
    noon.tm_year = date.year - 1900;
    noon.tm_mon = date.month - 1;
    noon.tm_mday = date.day;
    noon.tm_hour = 12;
    time_t t = timegm(&noon) - (time_t)days * 86400;
    struct tm back;
    gmtime_r(&t, &back);
    return Stamp(back.tm_year + 1900, back.tm_mon + 1, back.tm_mday, hour, minute, 0);
}

std::string NameOf(const BackupStamp& s)
{
    char name[64];
    snprintf(name, sizeof name, "tablora-%04d-%02d-%02d-%02d%02d%02d.sql", s.year, s.month, s.day, s.hour,
             s.minute, s.second);
    return name;
}

bool IsDated(const std::string& n)
{
    return n.size() == 29 && n.compare(0, 8, "tablora-") == 0 && n.compare(25, 4, ".sql") == 0;
}

// A folder mounted for one test (a tiny or a read-only file system), taken
// away when the test ends, so that its folder can be removed.
struct Mount {
    std::string where;
    bool made = false;
    Mount(const std::string& folder, const std::string& options) : where(folder)
    {
        mkdir(folder.c_str(), 0700);
        std::string cmd = "mount -t tmpfs -o " + options + " tmpfs '" + folder + "' 2>/dev/null";
        made = geteuid() == 0 && system(cmd.c_str()) == 0;
    }
    ~Mount()
    {
        if (made && system(("umount '" + where + "'").c_str()) != 0)
            ADD_FAILURE() << "could not unmount " << where;
    }
};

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

// A year and a half of backups, three a day (the start's, the day's and the
// close's), thinned out on 14 March 2025: every one of that day and the day
// before, the newest of each of the 28 days before those, and the newest of
// each month while it is younger than a year; no other file is touched.
TEST_F(BackupTest, AYearOfBackupsIsThinnedOutByAgeAndNothingElseIsRemoved)
{
    ASSERT_EQ(mkdir(backups.c_str(), 0700), 0);
    const BackupStamp now = Stamp(2025, 3, 14, 12, 0, 0);
    const int times[][2] = {{8, 5}, {14, 30}, {23, 10}};
    std::vector<std::string> made;
    for (int days = 0; days <= 530; days++)
        for (const auto& t : times)
            made.push_back(NameOf(DaysBefore(now, days, t[0], t[1])));
    // A clock once put forward, and the backups taken meanwhile.
    made.push_back("tablora-2025-06-01-090000.sql");
    for (const std::string& name : made)
        WriteFileBytes(backups + "/" + name, "");
    // The user's files, names that only look like the program's, and a copy
    // still being written (newer than every backup) are kept; copies a
    // killed process left behind are not.
    const char* foreign[] = {"notes.txt",
                             "tablora-before-the-move.sql",
                             "tablora-2023-05-01-120000.sql.bak",
                             "Tablora-2023-05-01-120000.sql",
                             "tablora-2023-05-01-12000.sql",
                             "tablora-2023-05-01-120000.sqlite",
                             "old-tablora-2023-05-01-120000.sql",
                             "tablora-2099-01-01-000000.sql.part"};
    for (const char* name : foreign)
        WriteFileBytes(backups + "/" + name, "keep me");
    const char* dead[] = {"tablora-2024-01-20-093000.sql.part", "tablora-2024-01-20-093000.sql.part-journal"};
    for (const char* name : dead)
        WriteFileBytes(backups + "/" + name, "half a copy");

    std::vector<std::string> expected = {"tablora-2025-06-01-090000.sql"};
    for (int days = 0; days < 2; days++)
        for (const auto& t : times)
            expected.push_back(NameOf(DaysBefore(now, days, t[0], t[1])));
    for (int days = 2; days < 30; days++)
        expected.push_back(NameOf(DaysBefore(now, days, 23, 10)));
    // The month of 14 February 2025 on is among the days'; March 2024's last
    // day is 348 days old, February 2024's 379.
    const char* monthly[] = {"2024-03-31", "2024-04-30", "2024-05-31", "2024-06-30", "2024-07-31", "2024-08-31",
                             "2024-09-30", "2024-10-31", "2024-11-30", "2024-12-31", "2025-01-31"};
    for (const char* date : monthly)
        expected.push_back(std::string("tablora-") + date + "-231000.sql");
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(expected.size(), 1u + 6u + 28u + 11u);

    EXPECT_EQ(PruneBackups(backups.c_str(), &now), (int)(made.size() - expected.size() + 2));
    std::vector<std::string> dated;
    for (const std::string& n : FolderEntries(backups))
        if (IsDated(n))
            dated.push_back(n);
    EXPECT_EQ(dated, expected);
    for (const char* name : foreign)
        EXPECT_EQ(ReadFileBytes(backups + "/" + name), "keep me") << name;
    for (const char* name : dead)
        EXPECT_FALSE(FileExists(backups + "/" + name)) << name;
    // What is kept stays kept: the same day's second look removes nothing.
    EXPECT_EQ(PruneBackups(backups.c_str(), &now), 0);
    // A month later the days that aged out go, but each month keeps its newest.
    const BackupStamp later = Stamp(2025, 4, 14, 12, 0, 0);
    PruneBackups(backups.c_str(), &later);
    EXPECT_TRUE(FileExists(backups + "/tablora-2025-02-28-231000.sql"));
    EXPECT_FALSE(FileExists(backups + "/tablora-2025-02-27-231000.sql"));
    EXPECT_FALSE(FileExists(backups + "/tablora-2024-03-31-231000.sql")) << "older than a year";
    EXPECT_TRUE(FileExists(backups + "/tablora-2024-04-30-231000.sql"));
    EXPECT_EQ(PruneBackups(backups.c_str(), &later), 0);
}

TEST_F(BackupTest, TakingABackupThinsTheFolderOutOnTheBackupsDate)
{
    ASSERT_EQ(mkdir(backups.c_str(), 0700), 0);
    const char* older[] = {"tablora-2024-03-13-090000.sql", "tablora-2024-03-10-090000.sql",
                           "tablora-2024-03-10-220000.sql", "tablora-2023-01-05-220000.sql"};
    for (const char* name : older)
        WriteFileBytes(backups + "/" + name, "");
    WriteFileBytes(backups + "/notes.txt", "keep me");
    BackupStamp s = Stamp(2024, 3, 14, 9, 30, 0);
    ASSERT_EQ(TakeDatedBackup(path.c_str(), &s), 0);
    EXPECT_EQ(FolderEntries(backups),
              (std::vector<std::string>{"notes.txt", "tablora-2024-03-10-220000.sql", "tablora-2024-03-13-090000.sql",
                                        "tablora-2024-03-14-093000.sql"}));
    EXPECT_EQ(Mode(backups), 0700);
    EXPECT_EQ(Mode(backups + "/tablora-2024-03-14-093000.sql"), 0600);
    EXPECT_EQ(QueryFile(backups + "/tablora-2024-03-14-093000.sql", "PRAGMA quick_check"), "ok");
}

// The new name is in the folder on the disk before the copy counts as kept:
// one sync of the folder per copy, none for a copy that failed.
TEST_F(BackupTest, AKeptCopysFolderIsSyncedAfterItsRename)
{
    int before = CountFolderSyncs();
    ASSERT_EQ(CopyBookChecked(path.c_str(), (dir + "/copy.sql").c_str()), 0);
    EXPECT_EQ(CountFolderSyncs(), before + 1);
    InjectBackupCheckFailure(1);
    EXPECT_EQ(CopyBookChecked(path.c_str(), (dir + "/other.sql").c_str()), -3);
    EXPECT_EQ(CountFolderSyncs(), before + 1);
    EXPECT_EQ(SyncFolderOf((dir + "/copy.sql").c_str()), 0);
    EXPECT_EQ(SyncFolderOf((dir + "/no/such/folder/copy.sql").c_str()), -1);
}

// Why a backup failed is told apart and recorded until the next one, which
// clears it when it is kept. The read-only and the full folders are small
// file systems of their own when the tests may mount them; a folder without
// write permission stands for the read-only one otherwise.
TEST_F(BackupTest, WhyTheLastBackupFailedIsRecordedUntilOneIsKept)
{
    const BackupStamp s = Stamp(2024, 3, 14, 10, 0, 0);
    EXPECT_EQ(LastBackupResult(), 0);
    EXPECT_EQ(CountFinishedBackups(), 0);

    InjectBackupCheckFailure(1);
    EXPECT_EQ(TakeDatedBackup(path.c_str(), &s), kBackupCheckFailed);
    EXPECT_EQ(LastBackupResult(), kBackupCheckFailed);
    InjectBackupCheckFailure(0);
    EXPECT_EQ(TakeDatedBackup((dir + "/missing.sql").c_str(), &s), kBackupBookUnreadable);
    EXPECT_EQ(LastBackupResult(), kBackupBookUnreadable);
    EXPECT_EQ(TakeDatedBackup(path.c_str(), &s), kBackupDone);
    EXPECT_EQ(LastBackupResult(), kBackupDone);
    EXPECT_EQ(CountFinishedBackups(), 3);
    ASSERT_EQ(system(("rm -rf '" + backups + "'").c_str()), 0);

    {
        Mount readOnly(backups, "ro,size=64k");
        if (!readOnly.made) {
            ASSERT_EQ(chmod(backups.c_str(), 0500), 0);
        }
        if (readOnly.made || geteuid() != 0) {
            EXPECT_EQ(TakeDatedBackup(path.c_str(), &s), kBackupFolderRefused);
            EXPECT_EQ(LastBackupResult(), kBackupFolderRefused);
            EXPECT_EQ(FolderEntries(backups), std::vector<std::string>{});
        }
    }
    ASSERT_EQ(system(("chmod 700 '" + backups + "' && rm -rf '" + backups + "'").c_str()), 0);
    WriteFileBytes(backups, "not a folder");
    EXPECT_EQ(TakeDatedBackup(path.c_str(), &s), kBackupFolderRefused);
    ASSERT_EQ(unlink(backups.c_str()), 0);

    {
        // Two pages: less than the book.
        Mount full(backups, "size=8k");
        if (full.made) {
            EXPECT_EQ(TakeDatedBackup(path.c_str(), &s), kBackupDiskFull);
            EXPECT_EQ(LastBackupResult(), kBackupDiskFull);
            EXPECT_EQ(FolderEntries(backups), std::vector<std::string>{});
        }
    }
    EXPECT_EQ(TakeDatedBackup(path.c_str(), &s), kBackupDone);
    EXPECT_EQ(LastBackupResult(), kBackupDone);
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

// The window never waits for the start-up's thread: the next day's backup
// starts all the same once that one has finished.
TEST_F(BackupTest, ANewBackupThreadStartsOnceTheLastHasFinishedUnwaited)
{
    StartBackupThread(path.c_str(), "backup failed:");
    for (int i = 0; i < 1000 && CountFinishedBackups() < 1; i++)
        usleep(10000);
    ASSERT_EQ(CountFinishedBackups(), 1);
    InjectBackupCheckFailure(1);
    testing::internal::CaptureStderr();
    StartBackupThread(path.c_str(), "backup failed:");
    EXPECT_EQ(FinishBackupThread(), kBackupCheckFailed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(CountFinishedBackups(), 2);
    EXPECT_EQ(LastBackupResult(), kBackupCheckFailed);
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
