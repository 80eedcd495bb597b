// Dated backups of the book: when one is due, its name, the folder that
// keeps them thinned out by age, the thread that takes one while the window
// starts, and the outcome of the last one for the window to show. The checked copy itself is the book's engine's (copyBook of
// store_engine.h: a SQLite book's in store/sqlite/sqlite_backup.cpp).
#include "store/backup.h"

#include "platform/platform.h"
#include "store/store_engine.h"

#include <atomic>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

enum {
    kDatedNameLength = 29,  // "tablora-YYYY-MM-DD-HHMMSS.sql"
};

static std::atomic<int> gFolderSyncs;

int CopyBookChecked(const char* bookPath, const char* copyPath)
{
    const StoreEngine* engine = EngineOfBook(bookPath);
    if (engine->copyBook == nullptr)
        return -1;
    return engine->copyBook(bookPath, copyPath);
}

int SyncFolderOf(const char* path)
{
    char dir[kBackupPathCapacity];
    const char* slash = strrchr(path, '/');
    int n = !slash ? snprintf(dir, sizeof dir, ".")
                   : snprintf(dir, sizeof dir, "%.*s", slash == path ? 1 : (int)(slash - path), path);
    if (n < 0 || n >= (int)sizeof dir)
        return -1;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    gFolderSyncs++;
    // A file system that cannot sync a folder (EINVAL) keeps its names its own way.
    int result = fsync(fd) == 0 || errno == EINVAL ? 0 : -1;
    close(fd);
    return result;
}

int CountFolderSyncs(void)
{
    return gFolderSyncs;
}

// ---------------------------------------------------------------------------
// Dated backups
// ---------------------------------------------------------------------------

int BackupFolderOf(const char* bookPath, char* dir, int size)
{
    const char* slash = strrchr(bookPath, '/');
    int n;
    if (!slash)
        n = snprintf(dir, (size_t)size, "backups");
    else
        n = snprintf(dir, (size_t)size, "%.*s/backups", (int)(slash - bookPath), bookPath);
    return n < 0 || n >= size ? -1 : 0;
}

int NameBackup(char* path, int size, const char* dir, const BackupStamp* s)
{
    int n = snprintf(path, (size_t)size, "%s/tablora-%04d-%02d-%02d-%02d%02d%02d.sql", dir, s->year,
                     s->month, s->day, s->hour, s->minute, s->second);
    return n < 0 || n >= size ? -1 : 0;
}

void StampNow(BackupStamp* stamp)
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    stamp->year = local.tm_year + 1900;
    stamp->month = local.tm_mon + 1;
    stamp->day = local.tm_mday;
    stamp->hour = local.tm_hour;
    stamp->minute = local.tm_min;
    stamp->second = local.tm_sec;
}

int IsDatedBackupName(const char* name)
{
    static const char kPattern[] = "tablora-DDDD-DD-DD-DDDDDD.sql";
    if (strlen(name) != kDatedNameLength)
        return 0;
    for (int i = 0; i < kDatedNameLength; i++) {
        if (kPattern[i] == 'D' ? (name[i] < '0' || name[i] > '9') : name[i] != kPattern[i])
            return 0;
    }
    return 1;
}

// Counts the dated backups in dir and finds the oldest and the newest
// (their names sort as their dates). -1 when dir cannot be read.
static int SurveyBackups(const char* dir, char* oldest, char* newest)
{
    DIR* folder = opendir(dir);
    if (!folder)
        return -1;
    int count = 0;
    oldest[0] = newest[0] = 0;
    while (struct dirent* entry = readdir(folder)) {
        if (!IsDatedBackupName(entry->d_name))
            continue;
        if (count == 0 || strcmp(entry->d_name, oldest) < 0)
            memcpy(oldest, entry->d_name, kDatedNameLength + 1);
        if (count == 0 || strcmp(entry->d_name, newest) > 0)
            memcpy(newest, entry->d_name, kDatedNameLength + 1);
        count++;
    }
    closedir(folder);
    return count;
}

// A copy that a process killed while writing it left behind: a dated name
// followed by ".part" (or by its journal's ".part-journal"), older than the
// newest backup, so that no backup still being written can be taken for one.
static int IsDeadCopyName(const char* name, const char* newest)
{
    size_t length = strlen(name);
    if (length <= kDatedNameLength)
        return 0;
    const char* rest = name + kDatedNameLength;
    if (strcmp(rest, ".part") != 0 && strcmp(rest, ".part-journal") != 0)
        return 0;
    char stem[kDatedNameLength + 1];
    memcpy(stem, name, kDatedNameLength);
    stem[kDatedNameLength] = 0;
    return IsDatedBackupName(stem) && strcmp(stem, newest) < 0;
}

// Days since 1 March of year 0 in the proleptic Gregorian calendar: the
// difference of two is the number of days between their dates.
static long DayNumber(int year, int month, int day)
{
    if (month < 3) {
        year--;
        month += 12;
    }
    return 365L * year + year / 4 - year / 100 + year / 400 + (153 * (month - 3) + 2) / 5 + day - 1;
}

// The date of a dated backup's name (checked by IsDatedBackupName).
static void DateOfName(const char* name, int* year, int* month, int* day)
{
    *year = atoi(name + 8);
    *month = (name[13] - '0') * 10 + (name[14] - '0');
    *day = (name[16] - '0') * 10 + (name[17] - '0');
}

// Where a dated backup stands in the thinning out: its age in days and in
// months on now's date.
struct BackupAge {
    long days;
    int months;
};

static BackupAge AgeOfName(const char* name, const BackupStamp* now)
{
    int year, month, day;
    DateOfName(name, &year, &month, &day);
    BackupAge age;
    age.days = DayNumber(now->year, now->month, now->day) - DayNumber(year, month, day);
    age.months = (now->year * 12 + now->month) - (year * 12 + month);
    return age;
}

enum {
    // Months a backup younger than kBackupsMonthlyDays days can be from now's.
    kMonthsSpanned = kBackupsMonthlyDays / 28 + 2,
};

// The newest backup of each day and of each month still young enough to be
// kept, by age: what the thinning out keeps beyond the last days'.
struct KeptNewest {
    char ofDay[kBackupsDailyDays][kDatedNameLength + 1];
    char ofMonth[kMonthsSpanned][kDatedNameLength + 1];
};

static void NoteNewer(char* kept, const char* name)
{
    if (!kept[0] || strcmp(name, kept) > 0)
        memcpy(kept, name, kDatedNameLength + 1);
}

static int IsKept(const char* name, const BackupAge* age, const KeptNewest* newest)
{
    if (age->days < kBackupsAllDays)
        return 1;   // the last days', and those of a date still to come
    if (age->days < kBackupsDailyDays && strcmp(newest->ofDay[age->days], name) == 0)
        return 1;
    return age->days < kBackupsMonthlyDays && age->months < kMonthsSpanned &&
           strcmp(newest->ofMonth[age->months], name) == 0;
}

int PruneBackups(const char* dir, const BackupStamp* now)
{
    // First the newest of each day and month, then the removals: the newest
    // of a month is one whatever its day, so that what is kept for a month
    // never changes as its days age.
    DIR* folder = opendir(dir);
    if (!folder)
        return -1;
    KeptNewest newest;
    memset(&newest, 0, sizeof newest);
    char newestOfAll[kDatedNameLength + 1] = "";
    while (struct dirent* entry = readdir(folder)) {
        if (!IsDatedBackupName(entry->d_name))
            continue;
        NoteNewer(newestOfAll, entry->d_name);
        BackupAge age = AgeOfName(entry->d_name, now);
        if (age.days >= kBackupsAllDays && age.days < kBackupsDailyDays)
            NoteNewer(newest.ofDay[age.days], entry->d_name);
        if (age.months >= 0 && age.months < kMonthsSpanned)
            NoteNewer(newest.ofMonth[age.months], entry->d_name);
    }
    rewinddir(folder);
    int removed = 0;
    while (struct dirent* entry = readdir(folder)) {
        char path[kBackupPathCapacity];
        int dated = IsDatedBackupName(entry->d_name);
        if (dated) {
            BackupAge age = AgeOfName(entry->d_name, now);
            if (IsKept(entry->d_name, &age, &newest))
                continue;
        } else if (!IsDeadCopyName(entry->d_name, newestOfAll)) {
            continue;
        }
        if (snprintf(path, sizeof path, "%s/%s", dir, entry->d_name) < (int)sizeof path &&
            unlink(path) == 0)
            removed++;
    }
    closedir(folder);
    return removed;
}

static std::atomic<int> gLastResult;
static std::atomic<int> gFinishedBackups;

static int NoteBackupResult(int result)
{
    gLastResult = result;
    gFinishedBackups++;
    return result;
}

int LastBackupResult(void)
{
    return gLastResult;
}

int CountFinishedBackups(void)
{
    return gFinishedBackups;
}

void ForgetBackupResult(void)
{
    gLastResult = 0;
    gFinishedBackups = 0;
}

int TakeDatedBackup(const char* bookPath, const BackupStamp* stamp)
{
    char dir[kBackupPathCapacity], path[kBackupPathCapacity];
    if (BackupFolderOf(bookPath, dir, (int)sizeof dir) != 0 || NameBackup(path, (int)sizeof path, dir, stamp) != 0)
        return NoteBackupResult(kBackupFolderRefused);
    // errno is the failing mkdir's: a full disk has no room for a folder either.
    errno = 0;
    if (PlatformMakePrivateFolders(dir) != 0)
        return NoteBackupResult(errno == ENOSPC || errno == EDQUOT ? kBackupDiskFull : kBackupFolderRefused);
    int result = CopyBookChecked(bookPath, path);
    if (result == 0)
        PruneBackups(dir, stamp);
    return NoteBackupResult(result);
}

int BackupDueAtStart(const char* bookPath, const BackupStamp* today)
{
    char dir[kBackupPathCapacity];
    if (BackupFolderOf(bookPath, dir, (int)sizeof dir) != 0)
        return 1;
    char oldest[kDatedNameLength + 1], newest[kDatedNameLength + 1];
    if (SurveyBackups(dir, oldest, newest) <= 0)
        return 1;
    char todayPrefix[32];
    snprintf(todayPrefix, sizeof todayPrefix, "tablora-%04d-%02d-%02d-", today->year, today->month,
             today->day);
    if (strncmp(newest, todayPrefix, strlen(todayPrefix)) != 0)
        return 1;
    char newestPath[kBackupPathCapacity];
    if (snprintf(newestPath, sizeof newestPath, "%s/%s", dir, newest) >= (int)sizeof newestPath)
        return 1;
    struct stat book, backup;
    if (stat(bookPath, &book) != 0 || stat(newestPath, &backup) != 0)
        return 1;
    if (book.st_mtim.tv_sec != backup.st_mtim.tv_sec)
        return book.st_mtim.tv_sec > backup.st_mtim.tv_sec;
    return book.st_mtim.tv_nsec > backup.st_mtim.tv_nsec;
}

// ---------------------------------------------------------------------------
// The backup thread
// ---------------------------------------------------------------------------

// Written before the thread starts and read by it alone until it is joined.
static std::thread gBackupThread;
static char gThreadBook[kBackupPathCapacity];
static char gThreadMessage[1024];
static int gThreadResult;
static std::atomic<int> gThreadDone;   // 1 once the thread's backup has finished

static void RunBackupThread(void)
{
    BackupStamp stamp;
    StampNow(&stamp);
    gThreadResult = TakeDatedBackup(gThreadBook, &stamp);
    if (gThreadResult != 0)
        fprintf(stderr, "%s %s\n", gThreadMessage, gThreadBook);
    gThreadDone = 1;
}

void StartBackupThread(const char* bookPath, const char* failureMessage)
{
    // The start-up's thread has long finished when the next day's backup
    // comes: it is joined here, or no second backup could ever start.
    if (gBackupThread.joinable()) {
        if (!gThreadDone)
            return;
        gBackupThread.join();
    }
    snprintf(gThreadBook, sizeof gThreadBook, "%s", bookPath);
    snprintf(gThreadMessage, sizeof gThreadMessage, "%s", failureMessage);
    gThreadResult = 0;
    gThreadDone = 0;
    // A thread that cannot be made leaves the backup to the next occasion;
    // nothing is thrown past this unit.
    try {
        gBackupThread = std::thread(RunBackupThread);
    } catch (...) {
        fprintf(stderr, "%s %s\n", gThreadMessage, gThreadBook);
    }
}

int FinishBackupThread(void)
{
    if (!gBackupThread.joinable())
        return 0;
    gBackupThread.join();
    return gThreadResult;
}
