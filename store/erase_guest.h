// Erasing a guest for good, when they ask to be forgotten: every reservation
// of theirs, deleted ones too (a deletion only marks the row, so its name is
// still there), loses its name, phone and remark, which become empty texts.
// The covers, services, dates and states stay, as anonymous counts. The
// guest's rows of a GUESTS table, when the book has one, are removed.
//
// The guest is named as a host would type them: a text made of digits and
// the separators people type in numbers (spaces . - / ( ) +) is a phone, and
// matches every reservation whose phone has exactly those digits; any other
// text is a name, and matches every reservation whose whole name is the same
// once case and accents are set aside (FoldText of store/find.h).
//
// The erase runs on either engine through the open book. A SQLite book
// keeps bytes of what was overwritten in free space and in its journal, so
// the file is checked afterwards (ScrubBookFile), and the program's own
// backups of it get the same erase (EraseGuestInBackup). A server's book has
// no file here, nor backups of the program: its own backups are the server's.
#pragma once

#include "store/store.h"

enum {
    kErasedTextsCapacity = 32, // distinct names (and phones) kept of one erase
};

// What an erase found and emptied.
struct ErasedGuest {
    int reservations;  // rows whose texts were emptied, deleted ones included
    int guestNotes;    // rows removed from GUESTS
    int nameCount;     // distinct names as they were stored, in id order
    char names[kErasedTextsCapacity][kTextCapacity];
    int phoneCount;    // distinct phones as they were stored
    char phones[kErasedTextsCapacity][kTextCapacity];
    int textsDropped;  // 1 when more distinct texts came than the arrays hold
};

// Texts that must be gone from a book file's bytes after an erase.
struct LingerList {
    int count;
    char texts[2 * kErasedTextsCapacity][kTextCapacity];
    int textsDropped;  // 1 when some text could not be kept: the check then fails
};

// Erases the guest named by typed (Windows-1252) from the open book, in one
// write transaction. 0 with *erased filled (no reservation matched when
// erased->reservations and erased->guestNotes are 0); -1 when the book
// could not be read or written, and then nothing of it changed.
int EraseGuest(const char* typed, ErasedGuest* erased);

// Adds the names and phones of an erase to a list, each once.
void AddErasedTexts(LingerList* list, const ErasedGuest* erased);

// SQLite books (store/sqlite/sqlite_erase.cpp).
//
// 1 when some text of the list is still found in the bytes of the file at
// path (the open book's), or of its -journal or -wal beside it, more often
// than inside the texts the book keeps (another guest's longer name, the
// schema); 0 when not; -1 when the file or the book cannot be read. Texts
// shorter than 4 bytes are not looked for: any file's numbers hold them.
int BookFileHoldsTexts(const char* path, const LingerList* list);
// Checks the open book's file at path for the list's texts; when one is
// left (free pages, an old journal), rebuilds the file with VACUUM and
// checks again. 0 when none is left; -2 when one still is; -1 when the file
// cannot be read or the VACUUM fails.
int ScrubBookFile(const char* path, const LingerList* list);
// The same erase on one backup of the program (a SQLite file), through a
// connection of its own: the open book is closed first, and none is open
// after. The backup's own names and phones are added to list, and the file
// is scrubbed of every text of it. 0; -1 when the backup could not be
// opened or changed; -2 when texts still linger in it.
int EraseGuestInBackup(const char* backupPath, const char* typed, ErasedGuest* erased, LingerList* list);
