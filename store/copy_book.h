// Moving a whole book between a SQLite file and a PostgreSQL database (either
// way, or between two of a kind): every row of the three tables, deleted ones
// included, with its id, its dates of creation and modification and its
// deleted flag, texts byte for byte.
//
// The copy runs on two connections of its own, apart from the open store:
// the source is only read (a SQLite file taken into memory at once, a
// server's database in a read-only snapshot), so that a name mistyped never
// makes a new book there and the desks go on writing to it meanwhile,
// and the target is written in one transaction, so that it ends holding the
// whole book or stays exactly as it was.
#pragma once

// What CopyBook did.
enum CopyBookResult {
    kCopyDone = 0,
    kCopyNoSource = -1,         // the source cannot be opened or read, or is no book: nothing written
    kCopyTargetHoldsBook = -2,  // the target holds a book already (any of its tables): untouched
    kCopyTargetUnreachable = -3, // the target's server cannot be reached: untouched
    kCopyFailed = -4,           // a write or the commit on the target failed: left as it was
};

// Rows copied by the last successful CopyBook, by table.
struct CopyBookCounts {
    int services;
    int tableCategories;
    int reservations;
};

// Copies the book named `source` into `target` (each a SQLite file path or a
// postgresql:// URI, as OpenStoreAt reads names). The target is accepted when
// it holds none of the book's tables: a SQLite file that does not exist yet
// (made, readable by its owner alone, and removed again when the copy fails),
// an empty one, or a database on a server without them. The tables are made
// as the target's engine makes a new book's, without seed rows; afterwards a
// new record on the target gets an id above every copied one. A desk opening
// the target database meanwhile waits for the copy and then finds the book.
// A CopyBookResult; `counts` (may be null) is filled on success.
int CopyBook(const char* source, const char* target, CopyBookCounts* counts);

// Called after each row is handed to the target with the number handed so far
// (the three tables together); a non-zero answer fails the copy there. Null in
// the program; the tests break a copy in its middle with it.
extern int (*copyRowHook)(int rowsCopied);
