// Checked copies of a SQLite book for the backups. The copy is taken from a
// read-only connection of its own with the online backup API and checked on
// its own connection before it takes its final name; a copy that fails any
// step is removed, so the backups folder only ever holds sound copies. Why
// a copy failed is told apart (store/backup.h's BackupResult), for the window
// to say it.
//
// Nothing here touches the open book's connection: a backup may run on a
// thread of its own while the window starts.
#include "store/sqlite/sqlite_engine.h"

#include "store/backup.h"

#include <sqlite3.h>

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum {
    kBusyWaitMs = 20,       // between tries while another program holds the book
    kBusyTries = 250,       // about five seconds in all
};

static int gInjectCheckFailure;

void InjectBackupCheckFailure(int fail)
{
    gInjectCheckFailure = fail;
}

// ---------------------------------------------------------------------------
// A checked copy
// ---------------------------------------------------------------------------

static int CopyIsSound(sqlite3* copy)
{
    if (gInjectCheckFailure)
        return 0;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(copy, "PRAGMA quick_check", -1, &statement, nullptr) != SQLITE_OK)
        return 0;
    int sound = 0;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* verdict = sqlite3_column_text(statement, 0);
        sound = verdict && strcmp((const char*)verdict, "ok") == 0;
    }
    sqlite3_finalize(statement);
    return sound;
}

static void RemoveCopyFiles(const char* path)
{
    char journal[kBackupPathCapacity + 16];
    snprintf(journal, sizeof journal, "%s-journal", path);
    unlink(path);
    unlink(journal);
}

// Why a new file could not be made in a folder, by open's errno.
static int RefusalOfFolder(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return kBackupDiskFull;
    if (error == EACCES || error == EPERM || error == EROFS)
        return kBackupFolderRefused;
    return kBackupCopyUnwritable;
}

// Copies every page of source into the empty file at partPath. 0, or a
// BackupResult: -1 (the book could not be read), -2 (the copy could not be
// written), -4 (the folder refuses a new file), -5 (the disk is full).
static int CopyPages(sqlite3* source, const char* partPath, sqlite3** copy)
{
    // Made here, before the engine opens it, so that it is never readable by
    // others, not even for a moment; the engine then takes it as an empty
    // database, and gives its journal the same mode.
    int fd = open(partPath, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return RefusalOfFolder(errno);
    close(fd);
    if (sqlite3_open_v2(partPath, copy, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return -2;
    sqlite3_backup* backup = sqlite3_backup_init(*copy, "main", source, "main");
    if (!backup)
        return -2;
    int rc = SQLITE_OK;
    for (int tries = 0; tries < kBusyTries; tries++) {
        rc = sqlite3_backup_step(backup, -1);
        if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
            break;
        sqlite3_sleep(kBusyWaitMs);
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE)
        return 0;
    // The book is not a database, or a damaged one.
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT)
        return -1;
    if (rc == SQLITE_FULL)
        return kBackupDiskFull;
    // A journal left by a killed save, on a book this process cannot write.
    if ((rc & 0xff) == SQLITE_READONLY)
        return kBackupHotJournal;
    return -2;
}

int SqliteCopyBookChecked(const char* bookPath, const char* copyPath)
{
    char partPath[kBackupPathCapacity + 8];
    if (snprintf(partPath, sizeof partPath, "%s.part", copyPath) >= (int)sizeof partPath)
        return -2;
    // A copy left half-written by a process that was killed.
    RemoveCopyFiles(partPath);

    // A save killed inside its commit leaves a journal that only a
    // connection allowed to write can roll back (at its first read): without
    // it, a read-only one could not read the book at all.
    char journal[kBackupPathCapacity + 16];
    snprintf(journal, sizeof journal, "%s-journal", bookPath);
    int flags = access(journal, F_OK) == 0 ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    sqlite3* source = nullptr;
    if (sqlite3_open_v2(bookPath, &source, flags, nullptr) != SQLITE_OK) {
        sqlite3_close(source);
        return flags == SQLITE_OPEN_READWRITE ? kBackupHotJournal : kBackupBookUnreadable;
    }
    sqlite3_busy_timeout(source, kBusyWaitMs * kBusyTries);

    sqlite3* copy = nullptr;
    int result = CopyPages(source, partPath, &copy);
    sqlite3_close(source);
    if (result == 0 && !CopyIsSound(copy))
        result = -3;
    if (sqlite3_close(copy) != SQLITE_OK && result == 0)
        result = -2;
    if (result == 0 && rename(partPath, copyPath) != 0)
        result = -2;
    if (result != 0) {
        RemoveCopyFiles(partPath);
        return result;
    }
    // The rename lives in the folder: until the folder reaches the disk, a
    // power cut may leave the copy under its old name, or under none.
    if (SyncFolderOf(copyPath) != 0) {
        unlink(copyPath);
        return -2;
    }
    return 0;
}

