// Dated backups of the book: when one is due, its name, the folder that
// keeps the newest ones, and the thread that takes one while the window
// starts. The checked copy itself is the book's engine's (copyBook of
// store_engine.h: a SQLite book's in store/sqlite/sqlite_backup.cpp).
#include "store/backup.h"

#include "platform/platform.h"
#include "store/store_engine.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <thread>
#include <time.h>
#include <unistd.h>

enum {
    kDatedNameLength = 29,  // "tablora-YYYY-MM-DD-HHMMSS.sql"
};

int CopyBookChecked(const char* bookPath, const char* copyPath)
{
    const StoreEngine* engine = EngineOfBook(bookPath);
    if (engine->copyBook == nullptr)
        return -1;
    return engine->copyBook(bookPath, copyPath);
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

static void RemoveDeadCopies(const char* dir, const char* newest)
{
    DIR* folder = opendir(dir);
    if (!folder)
        return;
    while (struct dirent* entry = readdir(folder)) {
        char path[kBackupPathCapacity];
        if (IsDeadCopyName(entry->d_name, newest) &&
            snprintf(path, sizeof path, "%s/%s", dir, entry->d_name) < (int)sizeof path)
            unlink(path);
    }
    closedir(folder);
}

int PruneBackups(const char* dir, int keep)
{
    int removed = 0;
    for (;;) {
        char oldest[kDatedNameLength + 1], newest[kDatedNameLength + 1];
        int count = SurveyBackups(dir, oldest, newest);
        if (count < 0)
            return -1;
        if (count <= keep) {
            if (count > 0)
                RemoveDeadCopies(dir, newest);
            return removed;
        }
        char path[kBackupPathCapacity];
        if (snprintf(path, sizeof path, "%s/%s", dir, oldest) >= (int)sizeof path || unlink(path) != 0)
            return removed;
        removed++;
    }
}

int TakeDatedBackup(const char* bookPath, const BackupStamp* stamp)
{
    char dir[kBackupPathCapacity], path[kBackupPathCapacity];
    if (BackupFolderOf(bookPath, dir, (int)sizeof dir) != 0 || PlatformMakePrivateFolders(dir) != 0)
        return -4;
    if (NameBackup(path, (int)sizeof path, dir, stamp) != 0)
        return -4;
    int result = CopyBookChecked(bookPath, path);
    if (result == 0)
        PruneBackups(dir, kBackupsKept);
    return result;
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

static void RunBackupThread(void)
{
    BackupStamp stamp;
    StampNow(&stamp);
    gThreadResult = TakeDatedBackup(gThreadBook, &stamp);
    if (gThreadResult != 0)
        fprintf(stderr, "%s %s\n", gThreadMessage, gThreadBook);
}

void StartBackupThread(const char* bookPath, const char* failureMessage)
{
    if (gBackupThread.joinable())
        return;
    snprintf(gThreadBook, sizeof gThreadBook, "%s", bookPath);
    snprintf(gThreadMessage, sizeof gThreadMessage, "%s", failureMessage);
    gThreadResult = 0;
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
