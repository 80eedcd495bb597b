// Copies of the book, so that one bad disk or one damaged file does not lose
// every booking: checked copies made with the engine's online backup API
// (a consistent snapshot even while the program writes), dated backups in a
// `backups` folder beside the book, thinned out by age: every backup of the
// last two days, the newest of each day for 30 days, the newest of each month
// for a year. The outcome of the last backup is kept for the window to show.
//
// Nothing here ever writes the book: it is only read, through a connection
// of its own. Nothing here touches `ui` either, so that a backup may run on a
// thread of its own while the window starts. Paths are file-system bytes.
#pragma once

enum {
    kBackupPathCapacity = 1024, // room for a book's or a backup's path
    kBackupsAllDays = 2,        // every backup of today and yesterday is kept
    kBackupsDailyDays = 30,     // then the newest of each day younger than this
    kBackupsMonthlyDays = 365,  // then the newest of each month younger than this
};

// What a backup came to; the failures are the negative results of
// CopyBookChecked and TakeDatedBackup.
enum BackupResult {
    kBackupDone = 0,
    kBackupBookUnreadable = -1, // the book cannot be read
    kBackupCopyUnwritable = -2, // the copy cannot be written (nor its name kept)
    kBackupCheckFailed = -3,    // the copy failed its check
    kBackupFolderRefused = -4,  // the backups folder cannot be made or written
    kBackupDiskFull = -5,       // no room left on the disk of the backups
    kBackupHotJournal = -6,     // the book holds a killed save's journal and cannot be written to roll it back
};

// A local date and time, as a backup's name carries it.
struct BackupStamp {
    int year, month, day;
    int hour, minute, second;
};

// Writes a checked copy of the book at bookPath to copyPath: the copy is
// written under copyPath + ".part", checked with PRAGMA quick_check, and only
// then renamed to copyPath (replacing a file of that name), and the folder
// synced so that the new name outlives a power cut. Created readable by its
// owner alone (0600). 0 when kept; otherwise nothing is left at either name
// and the result is a BackupResult: -1 the book cannot be read, -2 the copy
// cannot be written, -3 the copy failed its check, -4 the folder refuses a
// new file, -5 the disk is full, -6 the book has the journal of a save that
// was cut short and cannot be written to roll it back (a book that can is
// rolled back first, as its next opening would).
int CopyBookChecked(const char* bookPath, const char* copyPath);
// Syncs the folder that holds path, so that a file just renamed into it keeps
// its name after a power cut. 0, or -1.
int SyncFolderOf(const char* path);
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
// (made 0700 when missing), then thins the folder out with PruneBackups, the
// stamp taken as now. 0, or a negative BackupResult (-4 also when the folder
// cannot be made). Its result becomes LastBackupResult's.
int TakeDatedBackup(const char* bookPath, const BackupStamp* stamp);
// Thins out the dated backups in dir by their age on the date of now: all
// those of the last kBackupsAllDays days are kept, then the newest of each
// day younger than kBackupsDailyDays days, then the newest of each month
// while it is younger than kBackupsMonthlyDays days; the others are removed,
// and so are the half-written copies (".part") that a killed process left,
// older than the newest backup. A backup dated after now (a clock put back)
// is kept. Files not named as the program names them are never touched. The
// number of files removed, or -1 when dir cannot be read.
int PruneBackups(const char* dir, const BackupStamp* now);
// Whether a start-up backup is due: 1 when the backups folder holds none of
// today's date, or when the book was changed after the newest backup (a
// backup that failed at the last close); 0 otherwise.
int BackupDueAtStart(const char* bookPath, const BackupStamp* today);

// Takes a dated backup on a thread of its own; on failure writes
// failureMessage (UTF-8) and the book's path to standard error. Does nothing
// when one still runs; one that has finished is waited for first.
void StartBackupThread(const char* bookPath, const char* failureMessage);
// Waits for the backup thread, if any. Its result (0 when none ran).
int FinishBackupThread(void);

// The outcome of the last dated backup this process finished, on the backup
// thread or not: 0 when it was kept (or none was taken yet), else its
// negative BackupResult. Read from any thread; the window reads it on its
// timer, so that this unit never has to reach the window.
int LastBackupResult(void);
// How many dated backups have finished, kept or not: a reader sees that a new
// outcome came even when it equals the last one.
int CountFinishedBackups(void);

// Tests: 1 makes every check of a copy fail, as a damaged disk would.
void InjectBackupCheckFailure(int fail);
// Tests: the folder syncs of SyncFolderOf since the program started.
int CountFolderSyncs(void);
// Tests: back to no backup taken yet.
void ForgetBackupResult(void);
