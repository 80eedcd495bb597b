// Start-up and shutdown of the data: where the book is, the store, today's
// date, the occupancy grid, the automatic backups; and where the help pages are.
#pragma once

enum {
    kBookPathCapacity = 1024,   // room for the book's path
    kHelpSiteCapacity = 1024,   // room for the help site's address
};

// Which rule chose the book.
enum BookPlace {
    kBookGiven = 0,        // --db FILE
    kBookBesideProgram = 1,
    kBookPerUser = 2,      // $XDG_DATA_HOME/tablora/tablora.sql
};

// Where the book is, in this order: `given` when not null; tablora.sql in
// programDir when it exists, or when programDir is writable and is not an
// installed program's folder (one with ../share/tablora beside it); else
// tablora.sql in the per-user folder. Creates nothing. The BookPlace, or -1
// when no place can be named (no home folder) or the path does not fit.
int LocateBookIn(const char* given, const char* programDir, char* path, int size);
// The same for the running program.
int LocateBook(const char* given, char* path, int size);
// Makes the folder of a book in the per-user place, and any missing one
// above it, readable by the user alone (0700). 0, or -1.
int PrepareBookFolder(const char* bookPath);
// The book named on the program's command line (--db FILE), or null; the
// string must outlive the program's run.
void SetGivenBook(const char* path);
// The book the last start-up opened or tried (empty before any).
const char* CurrentBookPath(void);

// The text that says why a book could not be opened: from the codes of a
// server's book (kOpenBadLogin ...) its own, else text 133.
int OpenFailureText(int opened);
// When the book's address holds a password: says on standard error, in the
// user's language, that the machine's other users can read it, and where to
// keep it instead (text 444), with the address without it. Nothing else.
void WarnOfPasswordInBook(const char* book);

// Opens the store; on failure shows the text of OpenFailureText with the
// book's name (a server's address without its password) and
// returns 0 (the program ends). A book found damaged or emptied (its check
// failed, its first load could not read every row, or it holds no database
// beside its backups) is never shown nor written: the user is told, and
// asked whether its newest sound backup should take its place (the damaged
// file set aside under a dated name); No ends the program. Otherwise sets
// today and returns 1.
int StartData(void);
// The message about a damaged book (texts 400 and 401, Windows-1252) and
// the path of its newest sound backup into backup (empty when none). 1 when
// one was found.
int DescribeDamagedBook(const char* bookPath, char* message, int size, char* backup, int backupSize);
// Whether the open book was found damaged: opening gave kOpenDamaged or
// kOpenNotABook, or a first load could not read every row (the store is
// then closed). 1 damaged, 0 not.
int BookFoundDamaged(int opened);
// A book found damaged after the start (a later load could not read it
// whole): told once, in a box; the store refuses every write from then on.
void TellDamageFoundLater(void);
// The same with the store at path; null means the book LocateBook finds for
// the given book of SetGivenBook. The per-user folder is made (0700) when missing.
int StartDataAt(const char* path);
// Makes today's local date the selected date and the first displayed month,
// and rebuilds the occupancy grid.
void InitToday(void);
// Closes the store, releases the grid, the three caches and Find's index. Safe to run after a
// failed start-up and more than once. With automatic backups, waits for the
// start-up backup and takes one more when the book was written since it was opened.
void ShutDown(void);

// The window program turns them on; tests and tools start without them.
void EnableAutomaticBackups(int on);
// The start-up backup, on a thread of its own, when BackupDueAtStart says so.
// The window calls it after its first paint, so that it never delays it.
void StartDueBackup(void);
// A window left open for days: on the first call of a new local date since
// StartDueBackup last looked, looks again as a start-up would (the new day's
// backup when the book has none of that date). Cheap; the window's timer
// calls it.
void StartDailyBackup(void);
// The timer's look at how the last backup went, the one of the thread or of
// this process's close: ui.backupFailure follows the store's record. 1 when
// the mark it shows has changed (a repaint is due), else 0. Cheap.
int NoteBackupOutcome(void);

// The address of the help site, found relative to the program: the installed
// share/tablora/help, or the source tree's help/ for a program run from the
// build folder (or its tests folder); else the site on the web. The help
// pages live under /tablora/ of it.
const char* HelpSite(void);
// The same for a program in programDir, into address.
void LocateHelpSiteIn(const char* programDir, char* address, int size);
