// Copies of the book, so that one bad disk or one damaged file does not lose
// every booking: checked copies made with the engine's online backup API
// (a consistent snapshot even while the program writes), dated backups in a
// `backups` folder beside the book, of which the newest 30 are kept.
//
// Nothing here ever writes the book: it is only read, through a connection
// of its own. Nothing here touches `ui` either, so that a backup may run on a
// thread of its own while the window starts. Paths are file-system bytes.
#pragma once

enum {
    kBackupsKept = 30,          // dated backups kept in the backups folder
    kBackupPathCapacity = 1024, // room for a book's or a backup's path
};

// A local date and time, as a backup's name carries it.
struct BackupStamp {
    int year, month, day;
    int hour, minute, second;
};

// Writes a checked copy of the book at bookPath to copyPath: the copy is
// written under copyPath + ".part", checked with PRAGMA quick_check, and only
// then renamed to copyPath (replacing a file of that name). Created readable
// by its owner alone (0600). 0 when kept; otherwise nothing is left at either
// name and: -1 the book cannot be read, -2 the copy cannot be written, -3 the
// copy failed its check, -5 the book has the journal of a save that was cut
// short and cannot be written to roll it back (a book that can is rolled
// back first, as its next opening would).
int CopyBookChecked(const char* bookPath, const char* copyPath);
// "<the book's folder>/backups". 0, or -1 when it does not fit.
int BackupFolderOf(const char* bookPath, char* dir, int size);
// 1 for a name the program gives its backups (tablora-YYYY-MM-DD-HHMMSS.sql);
// nothing else in the folder is ever removed or taken for a backup.
int IsDatedBackupName(const char* name);
// "<dir>/tablora-YYYY-MM-DD-HHMMSS.sql". 0, or -1 when it does not fit.
int NameBackup(char* path, int size, const char* dir, const BackupStamp* stamp);
// The local date and time now.
void StampNow(BackupStamp* stamp);
// Takes a dated backup of the book named by stamp into its backups folder
// (made 0700 when missing), then removes the oldest beyond kBackupsKept.
// 0, or the negative code of CopyBookChecked (-4: no backups folder).
int TakeDatedBackup(const char* bookPath, const BackupStamp* stamp);
// Removes the oldest dated backups in dir until at most keep remain, and the
// half-written copies (".part") that a killed process left, older than the
// newest backup. Other files are never touched. The number of backups
// removed, or -1 when dir cannot be read.
int PruneBackups(const char* dir, int keep);
// Whether a start-up backup is due: 1 when the backups folder holds none of
// today's date, or when the book was changed after the newest backup (a
// backup that failed at the last close); 0 otherwise.
int BackupDueAtStart(const char* bookPath, const BackupStamp* today);

// Takes a dated backup on a thread of its own; on failure writes
// failureMessage (UTF-8) and the book's path to standard error. Does nothing
// when one still runs.
void StartBackupThread(const char* bookPath, const char* failureMessage);
// Waits for the backup thread, if any. Its result (0 when none ran).
int FinishBackupThread(void);

// Tests: 1 makes every check of a copy fail, as a damaged disk would.
void InjectBackupCheckFailure(int fail);
