// Damaged and emptied SQLite books, and the backups put in their place. Each
// file is looked at through a read-only connection of its own; the open
// book's connection is never used here.
#include "store/book_repair.h"

#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum {
    kHeaderSize = 16,       // "SQLite format 3" and its NUL
    kMostBackupsLooked = 512,
};

static const char kFileJournals[3][9] = {"-journal", "-wal", "-shm"};

int IsHeaderlessFile(const char* path)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char header[kHeaderSize];
    ssize_t got = read(fd, header, sizeof header);
    close(fd);
    return got != (ssize_t)sizeof header || memcmp(header, "SQLite format 3", kHeaderSize) != 0;
}

// The dated backups beside the book, newest first, into names; their count.
int ListDatedBackups(const char* bookPath, char* dir, int dirSize, char (*names)[kDatedNameSize], int most)
{
    if (BackupFolderOf(bookPath, dir, dirSize) != 0)
        return 0;
    DIR* folder = opendir(dir);
    if (!folder)
        return 0;
    int count = 0;
    while (struct dirent* entry = readdir(folder)) {
        if (count < most && IsDatedBackupName(entry->d_name))
            memcpy(names[count++], entry->d_name, kDatedNameSize);  // a dated name is 29 bytes and its NUL
    }
    closedir(folder);
    // Their names sort as their dates.
    qsort(names, (size_t)count, kDatedNameSize,
          [](const void* a, const void* b) { return strcmp((const char*)b, (const char*)a); });
    return count;
}

int HasDatedBackups(const char* bookPath)
{
    char dir[kBackupPathCapacity];
    static char names[1][kDatedNameSize];
    return ListDatedBackups(bookPath, dir, (int)sizeof dir, names, 1) > 0;
}

int IsSoundBookFile(const char* path)
{
    if (IsHeaderlessFile(path))
        return 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return 0;
    }
    sqlite3_busy_timeout(db, 1000);
    int sound = 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(statement, 0);
        sound = verdict && strcmp((const char*)verdict, "ok") == 0;
    }
    sqlite3_finalize(statement);
    if (sound)
        sound = sqlite3_exec(db, "SELECT id FROM RESERVATIONS LIMIT 1", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return sound;
}

int FindNewestSoundBackup(const char* bookPath, char* path, int size)
{
    char dir[kBackupPathCapacity];
    static char names[kMostBackupsLooked][kDatedNameSize];
    int count = ListDatedBackups(bookPath, dir, (int)sizeof dir, names, kMostBackupsLooked);
    for (int i = 0; i < count; i++) {
        if (snprintf(path, (size_t)size, "%s/%s", dir, names[i]) < size && IsSoundBookFile(path))
            return 0;
    }
    if (size > 0)
        path[0] = 0;
    return -1;
}

// Renames the journal files of the book `from` (those there are) to go
// with the name `to`.
static void MoveJournals(const char* from, const char* to)
{
    for (const char* suffix : kFileJournals) {
        char oldName[kBackupPathCapacity + 64], newName[kBackupPathCapacity + 64];
        snprintf(oldName, sizeof oldName, "%s%s", from, suffix);
        snprintf(newName, sizeof newName, "%s%s", to, suffix);
        if (access(oldName, F_OK) == 0)
            rename(oldName, newName);
    }
}

int SetBookAside(const char* bookPath, const char* why, const BackupStamp* s, char* aside, int size)
{
    int n = snprintf(aside, (size_t)size, "%s.%s-%04d-%02d-%02d-%02d%02d%02d", bookPath, why, s->year, s->month,
                     s->day, s->hour, s->minute, s->second);
    if (n < 0 || n >= size || rename(bookPath, aside) != 0)
        return -1;
    // Its journals go with it, so that none is replayed over what takes
    // its place.
    MoveJournals(bookPath, aside);
    SyncFolderOf(bookPath);
    return 0;
}

// Puts a book set aside back in its place, journals included.
static void PutBookBack(const char* aside, const char* bookPath)
{
    MoveJournals(aside, bookPath);
    rename(aside, bookPath);
    SyncFolderOf(bookPath);
}

int RestoreBackupOver(const char* backupPath, const char* bookPath, const char* why, const BackupStamp* stamp,
                      char* aside, int size)
{
    if (size > 0)
        aside[0] = 0;
    if (!IsSoundBookFile(backupPath))
        return -1;
    int hadBook = access(bookPath, F_OK) == 0;
    if (hadBook && SetBookAside(bookPath, why, stamp, aside, size) != 0)
        return -2;
    if (CopyBookChecked(backupPath, bookPath) == 0 && IsSoundBookFile(bookPath)) {
        SyncFolderOf(bookPath);
        return 0;
    }
    unlink(bookPath);
    if (hadBook)
        PutBookBack(aside, bookPath);
    return -2;
}
