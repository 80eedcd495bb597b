// A book in a SQLite file: how it is opened, the three tables a new file
// receives with their first rows, statements, write transactions and the
// data version that tells another program's commits; and the table of
// operations that makes it the store's SQLite engine.
//
// Each table is probed by itself: a missing table is created and seeded, a
// table that exists is never touched, even when it is empty. The opening
// writes in one transaction, so a refused start-up leaves the file as it was.
// Engine messages are released at once and never shown; the caller only sees
// a result code.
#include "store/sqlite/sqlite_engine.h"

#include "store/book_repair.h"
#include "store/book_tables.h"
#include "store/caches_internal.h"

#include <sqlite3.h>
#include <stdio.h>
#include <string.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The engine's code for "no such table" and other plain SQL errors: the only
// probe failure that means "create the table".
enum { kEngineMissingTable = SQLITE_ERROR };

// How long a statement waits for a lock held by another program before it
// fails: long enough for a backup tool's copy or another program's save,
// short enough that the front desk is not left waiting on a file held for good.
enum { kBusyTimeoutMs = 3000 };

// ---------------------------------------------------------------------------
// Statement texts of a new file
// ---------------------------------------------------------------------------

const char kCreateReservations[] =
    "CREATE TABLE RESERVATIONS(id INTEGER PRIMARY KEY,name TEXT,people INT,phone TEXT,"
    "comment TEXT,service INT,date DATE,creation DATE,modification DATE,deleted BOOL,"
    "status INT,time TEXT,tables TEXT)";
const char kCreateResources[] =
    "CREATE TABLE RESOURCES(id INTEGER PRIMARY KEY,name TEXT,capacity INT,number INT,"
    "creation DATE,modification DATE,deleted BOOL)";
const char kCreateServices[] =
    "CREATE TABLE SERVICES(id INTEGER PRIMARY KEY,name TEXT,creation DATE,modification DATE,"
    "deleted BOOL)";

static const char kSeedReservation1[] =
    "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
    "values('marivel',2,'0612345678','my father',1,DATETIME('NOW','LOCALTIME'),"
    "DATETIME('NOW','LOCALTIME'),DATETIME('NOW','LOCALTIME'),0)";
static const char kSeedReservation2[] =
    "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
    "values('dadi razav',5,'0102030405','dangerous',1,DATETIME('NOW','LOCALTIME'),"
    "DATETIME('NOW','LOCALTIME'),DATETIME('NOW','LOCALTIME'),0)";

static const char kSeedDuo[] =
    "INSERT INTO RESOURCES (name,capacity,number,creation,modification,deleted) "
    "values('duo',2,5,DATETIME('NOW','LOCALTIME'),DATETIME('NOW','LOCALTIME'),0)";
static const char kSeedQuatuor[] =
    "INSERT INTO RESOURCES (name,capacity,number,creation,modification,deleted) "
    "values('quatuor',4,4,DATETIME('NOW','LOCALTIME'),DATETIME('NOW','LOCALTIME'),0)";
static const char kSeedOctuor[] =
    "INSERT INTO RESOURCES (name,capacity,number,creation,modification,deleted) "
    "values('octuor',8,3,DATETIME('NOW','LOCALTIME'),DATETIME('NOW','LOCALTIME'),0)";

#define SEED_SERVICE(name)                                                     \
    "INSERT INTO SERVICES (name,creation,modification,deleted) values('" name \
    "',DATETIME('NOW','LOCALTIME'),DATETIME('NOW','LOCALTIME'),0)"

// The four seating times of a new file, by language, in insertion order.
static const char* const kSeedServices[2][4] = {
    {SEED_SERVICE("12pm"), SEED_SERVICE("1pm"), SEED_SERVICE("7pm"), SEED_SERVICE("9pm")},
    {SEED_SERVICE("12H"), SEED_SERVICE("13H"), SEED_SERVICE("19H"), SEED_SERVICE("21H")},
};

// ---------------------------------------------------------------------------
// Statements and write transactions
// ---------------------------------------------------------------------------

static int DiscardRow(void*, int, char**, char**)
{
    return 0;
}

int SqliteExec(const char* sql, RowCallback callback, void* arg, int* engineCode)
{
    if (Store.db == nullptr || sql == nullptr) {
        if (engineCode)
            *engineCode = SQLITE_MISUSE;
        return -1;
    }
    char* message = nullptr;
    int rc = sqlite3_exec(Store.db, sql, callback ? callback : DiscardRow, arg, &message);
    // The engine may leave a message even on success; it is never shown.
    sqlite3_free(message);
    if (rc == SQLITE_OK)
        return 0;
    if (engineCode)
        *engineCode = rc;
    return -1;
}

static int InsideTransaction(void)
{
    return Store.db != nullptr && !sqlite3_get_autocommit(Store.db);
}

// BEGIN IMMEDIATE reserves the file for writing before the first write.
static int BeginWrite(void)
{
    return SqliteExec("BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
}

static int CommitWrite(void)
{
    return SqliteExec("COMMIT", nullptr, nullptr, nullptr);
}

static void RollbackWrite(void)
{
    // The engine may have rolled back by itself already (a full disk, an I/O
    // error); then there is nothing left to undo.
    if (InsideTransaction())
        SqliteExec("ROLLBACK", nullptr, nullptr, nullptr);
}

static int lastDataVersion = -1; // the file's data version at the last look, -1 before it

// Another connection's commit changes the file's data version. The look
// never waits for a lock another program holds: it asks again at the next
// tick instead of freezing the window (a save still waits its bounded time).
static int ChangedElsewhere(void)
{
    if (Store.db == nullptr)
        return -1;
    int version = -1;
    sqlite3_busy_timeout(Store.db, 0);
    int read = SqliteExec("PRAGMA data_version", ReadIntColumn, &version, nullptr);
    sqlite3_busy_timeout(Store.db, kBusyTimeoutMs);
    if (read != 0)
        return -1;
    int changed = lastDataVersion >= 0 && version != lastDataVersion;
    lastDataVersion = version;
    return changed;
}

static void WaitForLocks(int wait)
{
    if (Store.db != nullptr)
        sqlite3_busy_timeout(Store.db, wait ? kBusyTimeoutMs : 0);
}

static long long CountWrites(void)
{
    return Store.db ? (long long)sqlite3_total_changes64(Store.db) : -1;
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

// Runs the probe of one table. 0 when the table is there, 1 when it must be
// created, -1 for any other failure (a locked file, a file that is not a database).
// One row is enough to tell: reading all of them would cost a noticeable part
// of the start-up once years of reservations are stored, and the caches read
// the live ones right after anyway.
static int ProbeTable(const char* probe)
{
    int code = SQLITE_OK;
    if (SqliteExec(probe, nullptr, nullptr, &code) == 0)
        return 0;
    return code == kEngineMissingTable ? 1 : -1;
}

// The engine's check of the file's structure (every page, every index
// entry's row): 1 sound, 0 damaged, -1 when it could not be run (the file
// locked by another program). Run on every existing file as it opens, so
// that a damaged book is never shown in part nor written into.
static int CheckFile(void)
{
    char verdict[64] = "";
    TextSink sink = {verdict, (int)sizeof verdict};
    int code = SQLITE_OK;
    if (SqliteExec("PRAGMA quick_check", CopyTextColumn, &sink, &code) != 0)
        return code == SQLITE_CORRUPT || code == SQLITE_NOTADB ? 0 : -1;
    return strcmp(verdict, "ok") == 0;
}

static int FileIsSound(void)
{
    return CheckFile() == 1;
}

// Probes each table and creates and seeds the missing ones: steps 5 to 7 of
// the opening. 0, or the negative code of the first step that failed.
static int ProbeAndSeedTables(void)
{
    int probe = ProbeTable("SELECT * FROM RESERVATIONS LIMIT 1");
    if (probe < 0)
        return -2;
    int checked = 0; // FileIsSound asked already
    if (probe == 1) {
        if (!FileIsSound())
            return -2;
        checked = 1;
        if (SqliteExec(kCreateReservations, nullptr, nullptr, nullptr) != 0)
            return -3;
        if (SqliteExec(kSeedReservation1, nullptr, nullptr, nullptr) != 0)
            return -100;
        if (SqliteExec(kSeedReservation2, nullptr, nullptr, nullptr) != 0)
            return -101;
    }

    probe = ProbeTable("SELECT * FROM RESOURCES LIMIT 1");
    if (probe < 0)
        return -5;
    if (probe == 1) {
        if (!checked && !FileIsSound())
            return -5;
        checked = 1;
        if (SqliteExec(kCreateResources, nullptr, nullptr, nullptr) != 0)
            return -4;
        if (SqliteExec(kSeedDuo, nullptr, nullptr, nullptr) != 0)
            return -6;
        if (SqliteExec(kSeedQuatuor, nullptr, nullptr, nullptr) != 0)
            return -8;
        if (SqliteExec(kSeedOctuor, nullptr, nullptr, nullptr) != 0)
            return -9;
    }

    probe = ProbeTable("SELECT * FROM SERVICES LIMIT 1");
    if (probe < 0)
        return -5;
    if (probe == 1) {
        if (!checked && !FileIsSound())
            return -5;
        if (SqliteExec(kCreateServices, nullptr, nullptr, nullptr) != 0)
            return -4;
        int language = Store.seedLanguage;
        if (language == 0 || language == 1) {
            // The first and third seeds report -10, the second and fourth -11.
            for (int i = 0; i < 4; i++) {
                if (SqliteExec(kSeedServices[language][i], nullptr, nullptr, nullptr) != 0)
                    return (i % 2 == 0) ? -10 : -11;
            }
        }
    }
    return 0;
}

// The reservations' status, time and kept tables, added to a book of an
// earlier version with NULL everywhere (every party booked, no time, no
// kept table). A file that cannot be written keeps its columns and opens
// without them. 0, or -1 when the file cannot be read.
static int AddEveningColumns(void)
{
    Store.eveningColumns = 0;
    int probe = ProbeTable("SELECT status,time,tables FROM RESERVATIONS LIMIT 1");
    if (probe < 0)
        return -1;
    if (probe == 0) {
        Store.eveningColumns = 1;
        return 0;
    }
    SqliteExec("SAVEPOINT evening", nullptr, nullptr, nullptr);
    if (SqliteExec("ALTER TABLE RESERVATIONS ADD COLUMN status INT", nullptr, nullptr, nullptr) == 0 &&
        SqliteExec("ALTER TABLE RESERVATIONS ADD COLUMN time TEXT", nullptr, nullptr, nullptr) == 0 &&
        SqliteExec("ALTER TABLE RESERVATIONS ADD COLUMN tables TEXT", nullptr, nullptr, nullptr) == 0) {
        Store.eveningColumns = 1;
    } else {
        SqliteExec("ROLLBACK TO evening", nullptr, nullptr, nullptr);
    }
    SqliteExec("RELEASE evening", nullptr, nullptr, nullptr);
    return 0;
}

static void CloseFile(void);

static int OpenFile(const char* path)
{
    // Only a missing file is created: an existing one, whatever it holds, is
    // never truncated.
    struct stat info;
    int createdHere = 0;
    if (stat(path, &info) == 0 && IsHeaderlessFile(path) && HasDatedBackups(path)) {
        // Emptied by a full disk or a sync tool, beside its backups: seeding
        // it would hide them behind two made-up guests.
        return kOpenNotABook;
    }
    if (stat(path, &info) != 0) {
        // It holds guests' names and phone numbers: readable by its owner
        // alone (the engine gives its journal the same mode).
        int fd = open(path, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return -1;
        close(fd);
        createdHere = 1;
    }

    // Read-write, created if missing, as sqlite3_open does. The connection is
    // only ever used from the user-interface thread, so it goes without the
    // engine's per-call locking, which otherwise costs more than reading a
    // row when the caches step through years of reservations.
    if (sqlite3_open_v2(path, &Store.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        CloseFile();
        return -1;
    }
    // A file briefly locked by another program (a backup tool, a second copy
    // of the program) makes a statement wait for it instead of failing.
    sqlite3_busy_timeout(Store.db, kBusyTimeoutMs);

    SqliteExec("PRAGMA cache_size=10000", nullptr, nullptr, nullptr);
    if (!createdHere && info.st_size > 0) {
        // Something that is not a database at all (and has no backups
        // beside it) is refused as any unreadable file is.
        int sound = CheckFile();
        if (sound != 1) {
            CloseFile();
            return sound == 0 && !IsHeaderlessFile(path) ? kOpenDamaged : -2;
        }
    }

    // The probes, creations and seeds run in one transaction, so that a
    // start-up refused part-way (a damaged table met after a missing one was
    // created) leaves the file exactly as it was found. Nothing is written to
    // a complete file: its transaction only reads.
    int result = SqliteExec("BEGIN", nullptr, nullptr, nullptr) == 0 ? ProbeAndSeedTables() : -2;
    if (result == 0 && AddEveningColumns() != 0)
        result = -2;
    if (result == 0 && SqliteExec("COMMIT", nullptr, nullptr, nullptr) != 0)
        result = -4;
    if (result != 0 && InsideTransaction())
        SqliteExec("ROLLBACK", nullptr, nullptr, nullptr);
    if (result != 0)
        CloseFile();
    // A refused first start leaves no empty file for the next start to take
    // for a store.
    if (result != 0 && createdHere)
        remove(path);
    return result;
}

static void CloseFile(void)
{
    FinalizeKeptStatements();
    lastDataVersion = -1;
    Store.eveningColumns = 0;
    Store.damaged = 0;
    if (Store.db != nullptr)
        sqlite3_close(Store.db);
    Store.db = nullptr;
}

// ---------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------

// A file only tells that something changed: everything is read again (a few
// tens of milliseconds for years of reservations).
static int RefreshFromElsewhereInFile(void)
{
    // As the look: a book locked by another program is read at a later tick.
    sqlite3_busy_timeout(Store.db, 0);
    int result = ReloadEverything();
    sqlite3_busy_timeout(Store.db, kBusyTimeoutMs);
    return result;
}

const StoreEngine SqliteEngine = {
    "sqlite",
    OpenFile,
    CloseFile,
    WaitForLocks,
    SqliteExec,
    SqliteFirstId,
    SqliteNextId,
    SqliteReadNumber,
    SqliteReadText,
    SqliteIsLive,
    SqliteWriteNumber,
    SqliteWriteText,
    SqliteWriteDate,
    SqliteTouch,
    SqliteMarkDeleted,
    SqliteInsertPlaceholder,
    nullptr, // noteWrite: nothing is held of a row beyond the caches
    BeginWrite,
    CommitWrite,
    RollbackWrite,
    InsideTransaction,
    ChangedElsewhere,
    RefreshFromElsewhereInFile,
    SqliteLoadNumberRows,
    SqliteLoadReservations,
    SqliteChangesMade,
    SqliteReadMark,
    CountWrites,
    SqliteCopyBookChecked,
    nullptr, // serverAway
};
