// A book file found damaged or emptied, and the backups that can take its
// place. The damaged file is never deleted nor written: it is renamed aside
// under a dated name, and a sound backup is copied into the book's place as
// a new file (no journal of the old one can be replayed over it).
//
// SQLite books only: a server's database is kept by its server's backups.
// Paths are file-system bytes.
#pragma once

#include "store/backup.h"

// 1 for an existing file that holds no database header (empty, cut short
// before its first page, or something else entirely).
int IsHeaderlessFile(const char* path);
enum { kDatedNameSize = 30 }; // a dated backup's name and its NUL

// The dated backups beside the book (only files the program made), newest
// first, at most `most`, into names; the folder into dir. Their count: 0
// when the folder is missing or unreadable.
int ListDatedBackups(const char* bookPath, char* dir, int dirSize, char (*names)[kDatedNameSize], int most);
// 1 when the backups folder beside the book holds at least one dated backup.
int HasDatedBackups(const char* bookPath);
// 1 when the file at path is a sound book: it opens read-only, passes the
// engine's structure check and holds the reservations' table.
int IsSoundBookFile(const char* path);
// The newest dated backup beside the book that is a sound book, into path.
// 0 found; -1 none.
int FindNewestSoundBackup(const char* bookPath, char* path, int size);
// Renames the book and its journal files (-journal, -wal, -shm) aside, as
// "<book>.<why>-YYYY-MM-DD-HHMMSS" (and the same with each suffix), into
// aside. 0; -1 when the book could not be renamed (nothing moved then).
int SetBookAside(const char* bookPath, const char* why, const BackupStamp* stamp, char* aside, int size);
// Puts the backup in the book's place: checks it, sets the current book (if
// any) aside with `why`, copies the backup there as a new checked file, and
// checks the result. 0; -1 the backup is not a sound book (nothing changed);
// -2 the book could not be set aside or the copy failed (the book is back
// where it was).
int RestoreBackupOver(const char* backupPath, const char* bookPath, const char* why, const BackupStamp* stamp,
                      char* aside, int size);
