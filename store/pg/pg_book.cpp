// A book on a PostgreSQL server: opening it (creating and seeding the tables
// of a new database exactly as a new SQLite file is seeded), closing it, the
// write transactions, and the table of operations that makes it the store's
// server engine.
//
// Engine messages are never shown; an opening that fails gives the same
// result codes as the SQLite engine, or one that says why the server could
// not be reached (kOpenBadLogin ...).
#include "store/pg/pg_engine.h"

#include "store/book_tables.h"
#include "store/caches_internal.h"

#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <string.h>

// The date texts: now() in the form the SQLite engine's DATETIME() gives,
// in local time (the session's time zone, set to the program's) or in UTC.
#define LOCAL_NOW "to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')"

// Held while a book's tables are looked for and made (and while a copy fills
// them): see OpenServerBook.
const char kServerOpeningLock[] = "SELECT pg_advisory_xact_lock(7365487)";
const char kServerCreateReservations[] =
    "CREATE TABLE RESERVATIONS(id SERIAL PRIMARY KEY,name TEXT,people BIGINT,phone TEXT,"
    "comment TEXT,service BIGINT,date TEXT,creation TEXT,modification TEXT,deleted INT,"
    "status BIGINT,time TEXT,tables TEXT,token TEXT)";
const char kServerCreateResources[] =
    "CREATE TABLE RESOURCES(id SERIAL PRIMARY KEY,name TEXT,capacity BIGINT,number BIGINT,"
    "creation TEXT,modification TEXT,deleted INT,token TEXT)";
const char kServerCreateServices[] =
    "CREATE TABLE SERVICES(id SERIAL PRIMARY KEY,name TEXT,creation TEXT,modification TEXT,"
    "deleted INT,token TEXT)";

static const char kSeedReservation1[] =
    "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
    "values('marivel',2,'0612345678','my father',1," LOCAL_NOW "," LOCAL_NOW "," LOCAL_NOW ",0)";
static const char kSeedReservation2[] =
    "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
    "values('dadi razav',5,'0102030405','dangerous',1," LOCAL_NOW "," LOCAL_NOW "," LOCAL_NOW ",0)";

#define SEED_RESOURCE(name, capacity, number)                                         \
    "INSERT INTO RESOURCES (name,capacity,number,creation,modification,deleted) "     \
    "values('" name "'," capacity "," number "," LOCAL_NOW "," LOCAL_NOW ",0)"
static const char* const kSeedResources[3] = {
    SEED_RESOURCE("duo", "2", "5"), SEED_RESOURCE("quatuor", "4", "4"), SEED_RESOURCE("octuor", "8", "3")};
static const int kSeedResourceFailures[3] = {-6, -8, -9};

#define SEED_SERVICE(name)                                                     \
    "INSERT INTO SERVICES (name,creation,modification,deleted) values('" name \
    "'," LOCAL_NOW "," LOCAL_NOW ",0)"
static const char* const kSeedServices[2][4] = {
    {SEED_SERVICE("12pm"), SEED_SERVICE("1pm"), SEED_SERVICE("7pm"), SEED_SERVICE("9pm")},
    {SEED_SERVICE("12H"), SEED_SERVICE("13H"), SEED_SERVICE("19H"), SEED_SERVICE("21H")},
};

static int Run(const char* sql)
{
    return PgExecStatement(sql, nullptr, nullptr, nullptr);
}

// 1 when the table exists, 0 when not, -1 when the question fails.
static int TableExists(const char* table)
{
    const char* values[1] = {table};
    PGresult* result = PgRun("SELECT to_regclass($1) IS NOT NULL", 1, values);
    int exists = -1;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
        exists = strcmp(PQgetvalue(result, 0, 0), "t") == 0;
    PQclear(result);
    return exists;
}

// The tables of a new database, each created and seeded when missing, with
// the codes of the SQLite engine's opening.
static int ProbeAndSeedTables(void)
{
    int exists = TableExists("reservations");
    if (exists < 0)
        return -2;
    if (!exists) {
        if (Run(kServerCreateReservations) != 0)
            return -3;
        if (Run(kSeedReservation1) != 0)
            return -100;
        if (Run(kSeedReservation2) != 0)
            return -101;
    }
    exists = TableExists("resources");
    if (exists < 0)
        return -5;
    if (!exists) {
        if (Run(kServerCreateResources) != 0)
            return -4;
        for (int i = 0; i < 3; i++) {
            if (Run(kSeedResources[i]) != 0)
                return kSeedResourceFailures[i];
        }
    }
    exists = TableExists("services");
    if (exists < 0)
        return -5;
    if (!exists) {
        if (Run(kServerCreateServices) != 0)
            return -4;
        int language = Store.seedLanguage;
        if (language == 0 || language == 1) {
            for (int i = 0; i < 4; i++) {
                if (Run(kSeedServices[language][i]) != 0)
                    return (i % 2 == 0) ? -10 : -11;
            }
        }
    }
    return 0;
}

// Columns added to a book of an earlier version, with NULL everywhere, when
// `count` (how many of them there are) says some are missing; a role that
// may not change the tables opens the book without them. 1 when they are
// all there, 0 when not, -1 when the question fails.
static int AddMissingColumns(const char* count, int wanted, const char* const* alters)
{
    int present = -1;
    if (PgExecStatement(count, ReadIntColumn, &present, nullptr) != 0 || present < 0)
        return -1;
    if (present == wanted)
        return 1;
    Run("SAVEPOINT columns");
    for (int i = 0; i < wanted; i++) {
        if (Run(alters[i]) != 0) {
            Run("ROLLBACK TO SAVEPOINT columns");
            return 0;
        }
    }
    Run("RELEASE SAVEPOINT columns");
    return 1;
}

// The reservations' status, time and kept tables. 0, or -1 when the question
// fails.
static int AddEveningColumns(void)
{
    static const char kCount[] =
        "SELECT count(*) FROM information_schema.columns WHERE table_schema=current_schema() "
        "AND table_name='reservations' AND column_name IN ('status','time','tables')";
    static const char* const kAlters[3] = {
        "ALTER TABLE RESERVATIONS ADD COLUMN IF NOT EXISTS status BIGINT",
        "ALTER TABLE RESERVATIONS ADD COLUMN IF NOT EXISTS time TEXT",
        "ALTER TABLE RESERVATIONS ADD COLUMN IF NOT EXISTS tables TEXT",
    };
    int added = AddMissingColumns(kCount, 3, kAlters);
    Store.eveningColumns = added == 1;
    return added < 0 ? -1 : 0;
}

// The new rows' tokens (see PgInsertPlaceholder); without them a commit
// whose reply is lost is told unconfirmed.
static void AddTokenColumns(void)
{
    static const char kCount[] =
        "SELECT count(*) FROM information_schema.columns WHERE table_schema=current_schema() "
        "AND table_name IN ('reservations','services','resources') AND column_name='token'";
    static const char* const kAlters[3] = {
        "ALTER TABLE RESERVATIONS ADD COLUMN IF NOT EXISTS token TEXT",
        "ALTER TABLE SERVICES ADD COLUMN IF NOT EXISTS token TEXT",
        "ALTER TABLE RESOURCES ADD COLUMN IF NOT EXISTS token TEXT",
    };
    PgSetTokenColumns(AddMissingColumns(kCount, 3, kAlters) == 1);
}

static void CloseServerBook(void)
{
    Store.eveningColumns = 0;
    PgSetTokenColumns(0);
    PgForgetLoggedWrites();
    PgDisconnect();
    ForgetChangesHeard();
    PgForgetChanges();
    PgReleaseTexts();
}

static int OpenServerBook(const char* uri)
{
    int connected = PgConnect(uri);
    if (connected != 0) {
        CloseServerBook();
        return connected;
    }
    // Two desks opening a new database at once: the second waits for the
    // first to finish, then finds every table there. The lock ends with the
    // transaction.
    int result = Run("BEGIN") == 0 ? 0 : -2;
    if (result == 0 && Run(kServerOpeningLock) != 0)
        result = -2;
    if (result == 0)
        result = ProbeAndSeedTables();
    if (result == 0 && AddEveningColumns() != 0)
        result = -2;
    if (result == 0)
        AddTokenColumns();
    if (result == 0 && Run("COMMIT") != 0)
        result = -4;
    if (result != 0) {
        if (PgInsideTransaction())
            Run("ROLLBACK");
        CloseServerBook();
    }
    // The seeding is not news for anyone: the caches start from what is there.
    PgForgetChanges();
    return result;
}

// ---------------------------------------------------------------------------
// Write transactions
// ---------------------------------------------------------------------------

static int BeginWrite(void)
{
    Store.commitUnconfirmed = 0;
    if (PgFollowLocalTime() != 0 || Run("BEGIN") != 0)
        return -1;
    PgForgetChanges();
    PgForgetLoggedWrites();
    return 0;
}

// The backend of the lost connection may still hold the COMMIT, unread (a
// paused server): it is ended, and the book asked only once it is gone, so
// that nothing lands after the answer. 1 when the transaction's writes are
// in the book, 0 when not, -1 when it cannot be told (the server unreachable,
// or the old backend still there after the wait).
static int SettleLostCommit(void)
{
    enum { kGoneWaitMs = 2000, kGoneStepMs = 50 };
    char pid[24];
    snprintf(pid, sizeof pid, "%d", PQbackendPID(ServerConnection()));
    if (PgReconnectNow() != 0)
        return -1;
    const char* values[1] = {pid};
    PQclear(PgRun("SELECT pg_terminate_backend($1::int)", 1, values));
    for (int waited = 0;; waited += kGoneStepMs) {
        PGresult* result = PgRun("SELECT count(*) FROM pg_stat_activity WHERE pid=$1::int", 1, values);
        int left = PQresultStatus(result) == PGRES_TUPLES_OK ? atoi(PQgetvalue(result, 0, 0)) : -1;
        PQclear(result);
        if (left == 0)
            break;
        if (left < 0 || waited >= kGoneWaitMs)
            return -1;
        usleep(kGoneStepMs * 1000);
    }
    return PgLoggedWritesStored();
}

// The other desks hear what the commit wrote: the notification is sent
// inside the transaction, so only if it lands. A COMMIT whose reply was lost
// is settled, not guessed: the connection is made again at once and the
// book says whether the transaction's writes are in it.
static int CommitWrite(void)
{
    if (PgSendChanges() != 0)
        return -1;
    if (Run("COMMIT") == 0)
        return 0;
    if (!PgCommitOutcomeUnknown())
        return -1;
    int stored = SettleLostCommit();
    Store.commitUnconfirmed = stored < 0;
    return stored == 1 ? 0 : -1;
}

static void RollbackWrite(void)
{
    if (PgInsideTransaction())
        Run("ROLLBACK");
    // The texts held for the paint may be of rows that no longer exist; the
    // others hear nothing.
    PgForgetChanges();
    PgForgetAllTexts();
}

// ---------------------------------------------------------------------------
// The engine
// ---------------------------------------------------------------------------

// What the texts and the notification of the transaction keep of a row
// follow each write: its texts are read again, and the other desks are told.
static void NoteWrite(int table, int id, int rc)
{
    if (table == kReservationsTable)
        PgForgetReservationTexts(id);
    else
        PgForgetNames(kBookTableNames[table]);
    if (rc == 0)
        PgNoteWritten(kBookTableNames[table], id);
}

static long long NoChangesCounted(void)
{
    return 0;
}

// The server's own backups keep its books.
static long long NoBackups(void)
{
    return -1;
}

const StoreEngine ServerEngine = {
    "postgresql",
    OpenServerBook,
    CloseServerBook,
    nullptr, // waitForLocks: a server's readers never wait for a writer
    PgExecStatement,
    PgFirstId,
    PgNextId,
    PgReadNumber,
    PgReadText,
    PgIsLive,
    PgWriteNumber,
    PgWriteText,
    PgWriteDate,
    PgTouch,
    PgMarkDeleted,
    PgInsertPlaceholder,
    NoteWrite,
    BeginWrite,
    CommitWrite,
    RollbackWrite,
    PgInsideTransaction,
    PgBookChangedElsewhere,
    PgRefreshFromElsewhere,
    PgLoadNumberRows,
    PgLoadReservations,
    NoChangesCounted,
    PgReadMark,
    NoBackups,
    nullptr, // copyBook
    PgServerAway,
};
