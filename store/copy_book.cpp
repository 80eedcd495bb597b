// Moving a book: the rows of the three tables read from one connection and
// written through another, in the order services, table categories,
// reservations, each table in id order.
//
// A value travels as the source holds it: NULL, an integer (its decimal) or
// a text (Windows-1252 bytes, as the program holds texts). A SQLite target
// binds integers as integers and texts as texts, so that the copy reads back
// as the original did; a server target receives every value as a bound
// parameter, texts converted to UTF-8 exactly as the server engine stores
// them, and the server refuses a value its column cannot hold (a number
// column of a SQLite book holding a text), which refuses the whole copy.
#include "store/copy_book.h"

#include "store/backup.h"
#include "store/book_tables.h"
#include "store/pg/pg_engine.h"
#include "store/store.h"

#include <fcntl.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

int (*copyRowHook)(int rowsCopied) = nullptr;

enum {
    // As the store waits for a file briefly locked by another program.
    kBusyTimeoutMs = 3000,
    // The widest table's columns.
    kCopyColumnsCapacity = 13,
    // Rows a server target receives per statement, and a server source hands
    // over per fetch: few round trips, little memory.
    kServerBatchRows = 200,
    kServerFetchRows = 1000,
    // Room for the statement texts built here.
    kCopyStatementCapacity = 512,
};


// One table of a book, as each engine makes it for a new book.
struct CopiedTable {
    const char* name;
    const char* columns;    // the column list, id first
    const char* olderColumns; // what a source of an earlier version gives for them
    int columnCount;
    const char* numbers;    // per column: 'n' a number, 't' a text
    const char* fileCreate; // the SQLite engine's statement (store/sqlite/sqlite_book.cpp)
    const char* serverCreate; // the server engine's (store/pg/pg_book.cpp)
};

static const CopiedTable kCopiedTables[3] = {
    {"SERVICES", "id,name,creation,modification,deleted", nullptr, 5, "ntttn", kCreateServices,
     kServerCreateServices},
    {"RESOURCES", "id,name,capacity,number,creation,modification,deleted", nullptr, 7, "ntnnttn",
     kCreateResources, kServerCreateResources},
    {"RESERVATIONS", "id,name,people,phone,comment,service,date,creation,modification,deleted,status,time,tables",
     "id,name,people,phone,comment,service,date,creation,modification,deleted,NULL,NULL,NULL", 13,
     "ntnttntttnntt", kCreateReservations, kServerCreateReservations},
};

enum ValueKind { kValueNull, kValueInteger, kValueText };

// One row on its way: valid until the source reads the next one.
struct CopiedRow {
    int kinds[kCopyColumnsCapacity];         // a ValueKind per column
    const char* texts[kCopyColumnsCapacity]; // the decimal of an integer, the bytes of a text; null for NULL
};

struct CopySource {
    sqlite3* file;  // a SQLite book's snapshot in memory
    PGconn* server; // or a server's, inside a read-only snapshot
};

struct CopyTarget {
    sqlite3* file;         // a SQLite file, inside the copy's write transaction
    PGconn* server;        // or a server's database, likewise
    int createdHere;       // 1 when the copy made the file: removed again on failure
    const char* path;      // the file's path
    // A new (or empty) target file is written under its name + ".part" and
    // renamed to finalPath only once complete: a copy killed part-way leaves
    // nothing that the next opening could take for a book (and seed).
    char partPath[4096];
    const char* finalPath; // null when the file is written in place
    const CopiedTable* table; // the table being written
    sqlite3_stmt* insert;  // the file's insert of one row of it
    char* batch[kServerBatchRows * kCopyColumnsCapacity]; // the server's waiting values (malloc'd; null for NULL)
    int batchRows;         // rows waiting in batch
    int rowsHanded;        // rows handed over so far, every table together
};

// ---------------------------------------------------------------------------
// Connections
// ---------------------------------------------------------------------------

static int FileRun(sqlite3* db, const char* sql)
{
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    sqlite3_free(message);
    return rc == SQLITE_OK ? 0 : -1;
}

// How many of the book's three tables the file holds (names compared as
// SQLite compares them, whatever their case); -1 when it cannot be read
// (not a database, locked for good).
static int FileTableCount(sqlite3* db)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND "
                           "upper(name) IN ('RESERVATIONS','RESOURCES','SERVICES')",
                           -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return -1;
    }
    int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    return count;
}

// 0 when the statement succeeded; a COMMIT that the server turned into a
// ROLLBACK is a failure.
static int ServerRun(PGconn* db, const char* sql)
{
    PGresult* result = PQexec(db, sql);
    ExecStatusType status = PQresultStatus(result);
    int ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (ok && strncmp(sql, "COMMIT", 6) == 0)
        ok = strcmp(PQcmdStatus(result), "COMMIT") == 0;
    PQclear(result);
    return ok ? 0 : -1;
}

// A connection speaking UTF-8, made within the same bounds as the server
// engine's; null when the server cannot be reached.
static PGconn* ConnectServer(const char* uri)
{
    PGconn* db = nullptr;
    if (PgOpenConnection(uri, &db) != 0)
        return nullptr;
    if (PQsetClientEncoding(db, "UTF8") != 0) {
        PQfinish(db);
        return nullptr;
    }
    ServerRun(db, "SET client_min_messages=warning");
    return db;
}

// How many of the book's three tables the database holds; -1 when it cannot
// be asked.
static int ServerTableCount(PGconn* db)
{
    PGresult* result = PQexec(db, "SELECT (to_regclass('reservations') IS NOT NULL)::int + "
                                  "(to_regclass('resources') IS NOT NULL)::int + "
                                  "(to_regclass('services') IS NOT NULL)::int");
    int count = -1;
    if (PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1)
        count = atoi(PQgetvalue(result, 0, 0));
    PQclear(result);
    return count;
}

// ---------------------------------------------------------------------------
// The source
// ---------------------------------------------------------------------------

// Takes the SQLite book at `name` into a database in memory with the
// engine's online backup: the book is held for reading only while the pages
// are copied (a fraction of a second), not for the whole copy, which a desk
// saving meanwhile would otherwise wait on. The memory database, or null.
static sqlite3* SnapshotFile(const char* name)
{
    // Never made: a mistyped name finds no book. Opened for writing when it
    // may be, though nothing is written, so that a save left unfinished by a
    // program killed in its middle is rolled back first, as the program's own
    // opening does; a read-only file is opened for reading only.
    struct stat info;
    if (stat(name, &info) != 0)
        return nullptr;
    sqlite3* file = nullptr;
    sqlite3* memory = nullptr;
    int rc = sqlite3_open_v2(name, &file, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(":memory:", &memory, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK) {
        // A write of the program in progress makes the backup wait for it.
        sqlite3_busy_timeout(file, kBusyTimeoutMs);
        sqlite3_backup* backup = sqlite3_backup_init(memory, "main", file, "main");
        rc = backup != nullptr ? sqlite3_backup_step(backup, -1) : SQLITE_ERROR;
        sqlite3_backup_finish(backup);
    }
    sqlite3_close(file);
    if (rc != SQLITE_DONE) {
        sqlite3_close(memory);
        return nullptr;
    }
    return memory;
}

// Opens the source for reading, in a snapshot that the desks' writes meanwhile
// do not change. 0 when it holds the three tables, -1 otherwise.
static int OpenSource(const char* name, CopySource* source)
{
    if (IsServerBook(name)) {
        source->server = ConnectServer(name);
        if (source->server == nullptr ||
            ServerRun(source->server, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") != 0)
            return -1;
        return ServerTableCount(source->server) == 3 ? 0 : -1;
    }
    source->file = SnapshotFile(name);
    if (source->file == nullptr)
        return -1;
    return FileTableCount(source->file) == 3 ? 0 : -1;
}

static void CloseSource(CopySource* source)
{
    if (source->file != nullptr)
        sqlite3_close(source->file);
    if (source->server != nullptr)
        PQfinish(source->server);
    source->file = nullptr;
    source->server = nullptr;
}

// ---------------------------------------------------------------------------
// The target
// ---------------------------------------------------------------------------

// Opens the target and starts the copy's transaction. kCopyDone when it holds
// none of the book's tables; otherwise the CopyBookResult to give.
static int OpenTarget(const char* name, CopyTarget* target)
{
    if (IsServerBook(name)) {
        target->server = ConnectServer(name);
        if (target->server == nullptr)
            return kCopyTargetUnreachable;
        // The lock a desk opening the database takes: a desk starting
        // meanwhile waits, then finds the copied book instead of seeding one.
        if (ServerRun(target->server, "BEGIN") != 0 || ServerRun(target->server, kServerOpeningLock) != 0)
            return kCopyFailed;
        int tables = ServerTableCount(target->server);
        return tables < 0 ? kCopyFailed : tables > 0 ? kCopyTargetHoldsBook : kCopyDone;
    }
    target->path = name;
    struct stat info;
    if (stat(name, &info) != 0 || info.st_size == 0) {
        if (snprintf(target->partPath, sizeof target->partPath, "%s.part", name) >= (int)sizeof target->partPath)
            return kCopyFailed;
        char journal[sizeof target->partPath + 16];
        snprintf(journal, sizeof journal, "%s-journal", target->partPath);
        remove(target->partPath);  // a copy killed earlier
        remove(journal);
        // Guests' names and phone numbers: readable by the owner alone, as
        // the store makes its books.
        int fd = open(target->partPath, O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
        if (fd < 0)
            return kCopyFailed;
        close(fd);
        target->createdHere = 1;
        target->finalPath = name;
        target->path = target->partPath;
    }
    if (sqlite3_open_v2(target->path, &target->file, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return kCopyFailed;
    sqlite3_busy_timeout(target->file, kBusyTimeoutMs);
    if (FileRun(target->file, "BEGIN IMMEDIATE") != 0)
        return kCopyFailed;
    int tables = FileTableCount(target->file);
    return tables < 0 ? kCopyFailed : tables > 0 ? kCopyTargetHoldsBook : kCopyDone;
}

static void FreeBatch(CopyTarget* target)
{
    int values = target->batchRows * (target->table ? target->table->columnCount : 0);
    for (int i = 0; i < values; i++) {
        free(target->batch[i]);
        target->batch[i] = nullptr;
    }
    target->batchRows = 0;
}

// Ends the copy on the target: its transaction committed when `keep` (0 when
// it is), rolled back otherwise, and a file the copy made removed again.
// The result: 0, or -1 when the commit failed (then rolled back as well).
static int CloseTarget(CopyTarget* target, int keep)
{
    int result = keep ? 0 : -1;
    FreeBatch(target);
    if (target->insert != nullptr)
        sqlite3_finalize(target->insert);
    target->insert = nullptr;
    if (target->server != nullptr) {
        // The desks of the target hear of the new book as of any commit.
        if (result == 0 && (ServerRun(target->server, "NOTIFY tablora_book") != 0 ||
                            ServerRun(target->server, "COMMIT") != 0))
            result = -1;
        if (result != 0 && PQtransactionStatus(target->server) != PQTRANS_IDLE)
            ServerRun(target->server, "ROLLBACK");
        PQfinish(target->server);
        target->server = nullptr;
    }
    if (target->file != nullptr) {
        if (result == 0 && FileRun(target->file, "COMMIT") != 0)
            result = -1;
        if (result != 0 && !sqlite3_get_autocommit(target->file))
            FileRun(target->file, "ROLLBACK");
        sqlite3_close(target->file);
        target->file = nullptr;
        if (result == 0 && target->finalPath != nullptr) {
            if (rename(target->path, target->finalPath) != 0)
                result = -1;
            else
                SyncFolderOf(target->finalPath);
        }
    }
    if (result != 0 && target->createdHere) {
        // Nothing of a refused copy stays behind, not even its journal.
        char journal[4096];
        remove(target->path);
        if (snprintf(journal, sizeof journal, "%s-journal", target->path) < (int)sizeof journal)
            remove(journal);
    }
    return result;
}

// Makes the table on the target and prepares its rows' way in. 0 or -1.
static int StartTable(CopyTarget* target, const CopiedTable* table)
{
    target->table = table;
    target->batchRows = 0;
    if (target->server != nullptr)
        return ServerRun(target->server, table->serverCreate);
    if (FileRun(target->file, table->fileCreate) != 0)
        return -1;
    char sql[kCopyStatementCapacity];
    int n = snprintf(sql, sizeof sql, "INSERT INTO %s(%s) VALUES(?", table->name, table->columns);
    for (int c = 1; c < table->columnCount; c++)
        n += snprintf(sql + n, sizeof sql - (size_t)n, ",?");
    snprintf(sql + n, sizeof sql - (size_t)n, ")");
    return sqlite3_prepare_v2(target->file, sql, -1, &target->insert, nullptr) == SQLITE_OK ? 0 : -1;
}

// Sends the waiting rows to the server in one statement. 0 or -1.
static int FlushBatch(CopyTarget* target)
{
    const CopiedTable* table = target->table;
    if (target->batchRows == 0)
        return 0;
    int columns = table->columnCount;
    // "($1,$2,...)," per row: at most 8 bytes per value and 3 per row.
    size_t size = 64 + strlen(table->name) + strlen(table->columns) + (size_t)target->batchRows * (3 + 8 * columns);
    char* sql = (char*)malloc(size);
    if (sql == nullptr) {
        FreeBatch(target);
        return -1;
    }
    int n = snprintf(sql, size, "INSERT INTO %s(%s) VALUES", table->name, table->columns);
    int parameter = 1;
    for (int r = 0; r < target->batchRows; r++) {
        n += snprintf(sql + n, size - (size_t)n, r == 0 ? "(" : ",(");
        for (int c = 0; c < columns; c++)
            n += snprintf(sql + n, size - (size_t)n, c == 0 ? "$%d" : ",$%d", parameter++);
        n += snprintf(sql + n, size - (size_t)n, ")");
    }
    PGresult* result = PQexecParams(target->server, sql, parameter - 1, nullptr, target->batch, nullptr,
                                    nullptr, 0);
    int ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    PQclear(result);
    free(sql);
    FreeBatch(target);
    return ok ? 0 : -1;
}

// Hands one row to the target. 0 or -1.
static int WriteRow(CopyTarget* target, const CopiedRow* row)
{
    const CopiedTable* table = target->table;
    if (target->server != nullptr) {
        char** values = target->batch + (size_t)target->batchRows * table->columnCount;
        target->batchRows++;
        for (int c = 0; c < table->columnCount; c++) {
            if (row->kinds[c] == kValueNull)
                continue;
            // Up to three bytes of UTF-8 for each byte of Windows-1252.
            int size = 3 * (int)strlen(row->texts[c]) + 1;
            values[c] = (char*)malloc((size_t)size);
            if (values[c] == nullptr)
                return -1;
            TextToServer(row->texts[c], values[c], size);
        }
        if (target->batchRows == kServerBatchRows && FlushBatch(target) != 0)
            return -1;
    } else {
        sqlite3_stmt* insert = target->insert;
        for (int c = 0; c < table->columnCount; c++) {
            int rc;
            if (row->kinds[c] == kValueNull)
                rc = sqlite3_bind_null(insert, c + 1);
            else if (row->kinds[c] == kValueInteger)
                rc = sqlite3_bind_int64(insert, c + 1, strtoll(row->texts[c], nullptr, 10));
            else
                rc = sqlite3_bind_text(insert, c + 1, row->texts[c], -1, SQLITE_TRANSIENT);
            if (rc != SQLITE_OK)
                return -1;
        }
        int rc = sqlite3_step(insert);
        sqlite3_reset(insert);
        sqlite3_clear_bindings(insert);
        if (rc != SQLITE_DONE)
            return -1;
    }
    target->rowsHanded++;
    if (copyRowHook != nullptr && copyRowHook(target->rowsHanded) != 0)
        return -1;
    return 0;
}

// Sends what waits and, on a server, sets the table's id sequence past the
// largest copied id, so that the next new record takes a free id (a SQLite
// table does so by itself). 0 or -1.
static int FinishTable(CopyTarget* target)
{
    if (target->insert != nullptr)
        sqlite3_finalize(target->insert);
    target->insert = nullptr;
    if (target->server == nullptr)
        return 0;
    if (FlushBatch(target) != 0)
        return -1;
    char sql[kCopyStatementCapacity];
    snprintf(sql, sizeof sql,
             "SELECT setval(pg_get_serial_sequence('%s','id'),COALESCE(MAX(id),0)+1,false) FROM %s",
             target->table->name, target->table->name);
    return ServerRun(target->server, sql);
}

// ---------------------------------------------------------------------------
// Reading a table
// ---------------------------------------------------------------------------

// The columns to read of a source's table: a book of an earlier version has
// not the reservations' status, time and kept tables, which it gives as NULL.
static const char* SourceColumns(const CopySource* from, const CopiedTable* table)
{
    if (table->olderColumns == nullptr)
        return table->columns;
    int has = 0;
    if (from->server != nullptr) {
        PGresult* result = PQexec(from->server,
                                  "SELECT count(*) FROM information_schema.columns WHERE "
                                  "table_schema=current_schema() AND table_name='reservations' AND "
                                  "column_name IN ('status','time','tables')");
        has = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 &&
              strcmp(PQgetvalue(result, 0, 0), "3") == 0;
        PQclear(result);
    } else {
        sqlite3_stmt* probe = nullptr;
        has = sqlite3_prepare_v2(from->file, "SELECT status,time,tables FROM RESERVATIONS LIMIT 0", -1, &probe,
                                 nullptr) == SQLITE_OK;
        sqlite3_finalize(probe);
    }
    return has ? table->columns : table->olderColumns;
}

// Every row of the table in a SQLite source, to the target. A CopyBookResult.
static int CopyFileRows(sqlite3* db, const CopiedTable* table, const char* columns, CopyTarget* target)
{
    char sql[kCopyStatementCapacity];
    snprintf(sql, sizeof sql, "SELECT %s FROM %s ORDER BY id", columns, table->name);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return kCopyNoSource;
    }
    int result = kCopyDone;
    int rc;
    while (result == kCopyDone && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        CopiedRow row;
        for (int c = 0; c < table->columnCount; c++) {
            int type = sqlite3_column_type(statement, c);
            row.kinds[c] = type == SQLITE_NULL ? kValueNull : type == SQLITE_INTEGER ? kValueInteger : kValueText;
            row.texts[c] = type == SQLITE_NULL ? nullptr : (const char*)sqlite3_column_text(statement, c);
            if (type != SQLITE_NULL && row.texts[c] == nullptr)
                result = kCopyFailed; // out of memory
        }
        if (result == kCopyDone && WriteRow(target, &row) != 0)
            result = kCopyFailed;
    }
    if (result == kCopyDone && rc != SQLITE_DONE)
        result = kCopyNoSource;
    sqlite3_finalize(statement);
    return result;
}

// Every row of the table in a server's source, to the target, a fetch at a
// time. A CopyBookResult.
static int CopyServerRows(PGconn* db, const CopiedTable* table, const char* columns, CopyTarget* target)
{
    char sql[kCopyStatementCapacity];
    snprintf(sql, sizeof sql, "DECLARE copied NO SCROLL CURSOR FOR SELECT %s FROM %s ORDER BY id",
             columns, table->name);
    if (ServerRun(db, sql) != 0)
        return kCopyNoSource;
    snprintf(sql, sizeof sql, "FETCH FORWARD %d FROM copied", (int)kServerFetchRows);
    int result = kCopyDone;
    char* converted = nullptr; // the row's texts in Windows-1252
    size_t capacity = 0;
    for (;;) {
        PGresult* fetched = PQexec(db, sql);
        if (PQresultStatus(fetched) != PGRES_TUPLES_OK) {
            PQclear(fetched);
            result = kCopyNoSource;
            break;
        }
        int rows = PQntuples(fetched);
        for (int r = 0; r < rows && result == kCopyDone; r++) {
            // A text in Windows-1252 never takes more bytes than in UTF-8.
            size_t needed = 0;
            for (int c = 0; c < table->columnCount; c++)
                needed += (size_t)PQgetlength(fetched, r, c) + 1;
            if (needed > capacity) {
                char* larger = (char*)realloc(converted, needed);
                if (larger == nullptr) {
                    result = kCopyFailed;
                    break;
                }
                converted = larger;
                capacity = needed;
            }
            CopiedRow row;
            size_t at = 0;
            for (int c = 0; c < table->columnCount; c++) {
                const char* value = PQgetvalue(fetched, r, c);
                int length = PQgetlength(fetched, r, c);
                if (PQgetisnull(fetched, r, c)) {
                    row.kinds[c] = kValueNull;
                    row.texts[c] = nullptr;
                } else if (table->numbers[c] == 'n') {
                    row.kinds[c] = kValueInteger;
                    row.texts[c] = value;
                } else {
                    row.kinds[c] = kValueText;
                    row.texts[c] = converted + at;
                    TextFromServer(value, converted + at, length + 1);
                    at += (size_t)length + 1;
                }
            }
            if (result == kCopyDone && WriteRow(target, &row) != 0)
                result = kCopyFailed;
        }
        PQclear(fetched);
        if (rows == 0 || result != kCopyDone)
            break;
    }
    free(converted);
    if (result == kCopyDone && ServerRun(db, "CLOSE copied") != 0)
        result = kCopyNoSource;
    return result;
}

// ---------------------------------------------------------------------------
// The copy
// ---------------------------------------------------------------------------

int CopyBook(const char* source, const char* target, CopyBookCounts* counts)
{
    if (source == nullptr || target == nullptr)
        return kCopyNoSource;
    CopySource from = {};
    CopyTarget* to = (CopyTarget*)calloc(1, sizeof(CopyTarget));
    if (to == nullptr)
        return kCopyFailed;
    // The source first: a copy without a book to copy never touches the target.
    int result = OpenSource(source, &from) == 0 ? (int)kCopyDone : (int)kCopyNoSource;
    if (result == kCopyDone)
        result = OpenTarget(target, to);
    int copied[3] = {0, 0, 0};
    for (int t = 0; t < 3 && result == kCopyDone; t++) {
        int before = to->rowsHanded;
        if (StartTable(to, &kCopiedTables[t]) != 0)
            result = kCopyFailed;
        else if (from.server != nullptr)
            result = CopyServerRows(from.server, &kCopiedTables[t], SourceColumns(&from, &kCopiedTables[t]), to);
        else
            result = CopyFileRows(from.file, &kCopiedTables[t], SourceColumns(&from, &kCopiedTables[t]), to);
        if (result == kCopyDone && FinishTable(to) != 0)
            result = kCopyFailed;
        copied[t] = to->rowsHanded - before;
    }
    // Only what was opened is closed: a target refused untouched stays so.
    if (CloseTarget(to, result == kCopyDone) != 0 && result == kCopyDone)
        result = kCopyFailed;
    free(to);
    CloseSource(&from);
    if (result == kCopyDone && counts != nullptr) {
        counts->services = copied[0];
        counts->tableCategories = copied[1];
        counts->reservations = copied[2];
    }
    return result;
}
