// The seam between the store and its engines: one table of operations per
// engine, filled by that engine's folder (store/sqlite/, store/pg/) and chosen
// once when a book opens (OpenStoreAt). Everything above it (the record
// operations, the write transactions, the caches, the look for others'
// changes, the backups) calls through Store.engine and never asks which
// engine it has; a new engine is a new folder that fills one more table.
//
// The record operations address a row by table and id, a field by column:
// the engines hold the statement texts. Failures are silent and given as -1,
// exactly as store.h says of the operations above them.
#pragma once

#include "store/store.h"

// The three tables of a book.
enum BookTable {
    kReservationsTable = 0,   // RESERVATIONS
    kServicesTable = 1,       // SERVICES
    kTableCategoriesTable = 2 // RESOURCES
};

// The fields the record operations read and write, one column each.
enum BookColumn {
    kColumnName = 0,
    kColumnPeople,
    kColumnPhone,
    kColumnComment,
    kColumnService,
    kColumnDate,
    kColumnCapacity,
    kColumnNumber,
    kColumnStatus, // reservations: NULL or 0 booked, 1 arrived, 2 no-show, 3 cancelled
    kColumnTime,   // reservations: "HH:MM" within the service, or NULL
    kColumnTables, // reservations: the kept tables ("4,2"), or NULL
    kBookColumnCount
};

// The SQL names of the tables and columns, by BookTable and BookColumn.
extern const char* const kBookTableNames[3];
extern const char* const kBookColumnNames[kBookColumnCount];

// What a load of the reservation cache read of the book, for the next load to
// tell whether the store's own writes are all the book went through since
// (caches_refresh.cpp). An engine fills what it can tell and leaves the rest
// 0: equal marks then say nothing has changed that it could have seen.
struct BookMark {
    int dataVersion;   // changes when another connection commits
    int schemaVersion; // changes when a table, index or trigger is made or dropped
    int tempVersion;   // the same for the connection's temporary schema
    int hasTriggers;   // 1 when the book holds a trigger: its writes are never tracked
};

struct StoreEngine {
    const char* name; // "sqlite" or "postgresql", for messages and tests

    // Opening and closing. open is given the book's name as OpenStoreAt was;
    // 0, or the negative code of the step that failed (store.h), and then
    // nothing is left open. close lets go of everything the engine holds.
    int (*open)(const char* book);
    void (*close)(void);

    // Whether reads wait for a lock another program holds (1, the bounded
    // time saves wait) or give kStoreBusy at once (0). Null where nothing
    // locks a reader out.
    void (*waitForLocks)(int wait);

    // A statement run directly, as ExecStatement says.
    int (*exec)(const char* sql, RowCallback callback, void* arg, int* engineCode);

    // Record operations (store.h gives each one's results). Writes do not
    // tell the caches or the transaction: records.cpp does that around them.
    int (*firstId)(int table);
    int (*nextId)(int table, int id);
    int (*readNumber)(int table, int column, int id);
    int (*readText)(int table, int column, char* buf, int size, int id);
    int (*isLive)(int table, int id);
    int (*writeNumber)(int table, int column, int id, unsigned value);
    // A null text stores NULL (an unset time, no kept tables).
    int (*writeText)(int table, int column, int id, const char* text);
    int (*writeDate)(int id, unsigned year, unsigned month, unsigned day); // reservations, at 00:00:00
    int (*touch)(int table, int id);
    int (*markDeleted)(int table, int id);
    // Inserts a placeholder row named "(NEW)" with every number 0; 0 with
    // the id of that very row in *id, or -1.
    int (*insertPlaceholder)(int table, int* id);
    // Called after every record write with its result, before the
    // transaction hears of it: what the engine keeps of the row (texts held
    // for the paint, the notification to the other desks) follows it. May be null.
    void (*noteWrite)(int table, int id, int rc);

    // Write transactions (store.h): the engine's half of each step.
    int (*beginWrite)(void);
    int (*commitWrite)(void);
    void (*rollbackWrite)(void);
    // 1 while a transaction is open on the connection, or its state unknown.
    int (*insideTransaction)(void);

    // Others' changes: BookChangedElsewhere and RefreshFromElsewhere.
    int (*changedElsewhere)(void);
    int (*refreshFromElsewhere)(void);

    // The caches' row sources. loadNumberRows: the rows of `sql` (id first,
    // then integer columns) into fieldCount new arrays; the count, -1 when
    // out of memory or unreadable; *complete 1 when every row was read.
    int (*loadNumberRows)(const char* sql, int** arrays, int fieldCount, int* complete);
    // Loads the reservation cache (the kept arrays brought up to date when
    // the tracker allows it, else every row). 0; -1 when the rows cannot be
    // read now and nothing held has changed; -3 when out of memory (nothing
    // held). *complete 0 when the rows were cut short by a failing read.
    int (*loadReservations)(int* complete);
    // The connection's count of rows changed since it opened, which the
    // write tracker compares; an engine that does not count gives 0 and tells
    // the tracker itself (ForgetStoreWrites) when a write escapes it.
    long long (*changesMade)(void);
    // The book's mark as a load reads it. 0, or -1 when it cannot be read.
    int (*readMark)(BookMark* mark);

    // Backups: the rows written through the connection since it opened, for
    // the backup taken at close; -1 for a book the program does not back up
    // (a server's, which its own backups keep).
    long long (*countWrites)(void);
    // A checked copy of the book named bookPath into copyPath, as
    // CopyBookChecked says (store/backup.h); null for an engine whose books
    // the program does not back up.
    int (*copyBook)(const char* bookPath, const char* copyPath);
    // 1 while the book's server cannot be reached (the connection lost and
    // not yet made again); null for an engine that has no server.
    int (*serverAway)(void);
};

extern const StoreEngine SqliteEngine;
extern const StoreEngine ServerEngine;

// The engine of a book by its name: a server's for a PostgreSQL connection
// URI (IsServerBook), the SQLite engine's for any other name.
const StoreEngine* EngineOfBook(const char* book);
