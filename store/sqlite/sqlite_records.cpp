// The record operations on a SQLite file: one fixed statement each, built
// from the table's and the column's names.
//
// Numbers are written into the statement text as unsigned decimals; text
// values are bound as parameters, so that quotes, percent signs and every
// byte from 1 to 255 are stored and read back exactly, whatever their length.
// Reads filter on deleted=0; writes address the row by id alone.
#include "store/sqlite/sqlite_engine.h"

#include <sqlite3.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

// Statements that carry only numbers are at most a hundred and some bytes.
enum { kStatementCapacity = 256 };
// The row readers' buffers for integer fields.
enum { kIntTextCapacity = 32 };

// ---------------------------------------------------------------------------
// Statement helpers
// ---------------------------------------------------------------------------

// Fills buf from the format; 0, or -1 when the text would not fit (a cut
// statement is never run).
__attribute__((format(printf, 3, 4)))
static int FormatStatement(char* buf, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buf, (size_t)size, format, args);
    va_end(args);
    return (length < 0 || length >= size) ? -1 : 0;
}

// Runs a statement without rows made from the format; 0 or -1.
__attribute__((format(printf, 1, 2)))
static int RunFormatted(const char* format, ...)
{
    char sql[kStatementCapacity];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(sql, sizeof sql, format, args);
    va_end(args);
    if (length < 0 || length >= (int)sizeof sql)
        return -1;
    return SqliteExec(sql, nullptr, nullptr, nullptr);
}

// The id an enumeration statement gives, or -1 (none, or a failure).
static int ReadId(const char* sql)
{
    int id = -1;
    if (SqliteExec(sql, ReadIntColumn, &id, nullptr) != 0)
        return -1;
    return id;
}

// An integer field: the column text converted; -1 when the statement fails,
// 0 when no live row has that id.
static int ReadNumberOf(const char* sql)
{
    char text[kIntTextCapacity];
    memset(text, 0, sizeof text);
    TextSink sink = {text, (int)sizeof text};
    int code = 0;
    if (SqliteExec(sql, CopyTextColumn, &sink, &code) != 0)
        return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED ? kStoreBusy : -1;
    return ParseDecimal(text);
}

// ---------------------------------------------------------------------------
// Kept statements
// ---------------------------------------------------------------------------

// Every paint of the day list reads the name, phone and comment of each row
// it shows, and the settings lists the names of theirs: dozens of reads per
// paint. Those statements are prepared once per connection and kept, so that
// a read costs a step rather than the compiling of its SQL.
static sqlite3_stmt* keptReads[3][kBookColumnCount]; // by table and column
static sqlite3* keptReadsDb;          // the connection they were prepared on

void FinalizeKeptStatements(void)
{
    for (int t = 0; t < 3; t++) {
        for (int c = 0; c < kBookColumnCount; c++) {
            sqlite3_finalize(keptReads[t][c]);
            keptReads[t][c] = nullptr;
        }
    }
    keptReadsDb = nullptr;
}

// The kept read of one column by id, prepared on first use; null when it
// cannot be prepared.
static sqlite3_stmt* KeptReadOf(int table, int column)
{
    if (Store.db == nullptr)
        return nullptr;
    if (keptReadsDb != Store.db) {
        FinalizeKeptStatements();
        keptReadsDb = Store.db;
    }
    if (keptReads[table][column] == nullptr) {
        char sql[kStatementCapacity];
        if (FormatStatement(sql, sizeof sql, "SELECT %s FROM %s WHERE deleted=0 and id=?1 LIMIT 1",
                            kBookColumnNames[column], kBookTableNames[table]) != 0)
            return nullptr;
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(Store.db, sql, -1, &prepared, nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            return nullptr;
        }
        keptReads[table][column] = prepared;
    }
    return keptReads[table][column];
}

// A text field of the row `id` read with its kept statement: 0 on success
// (buf left as it was when no live row has the id), -1 when the statement
// fails. The id is bound as the unsigned number the statement texts write.
static int ReadKeptText(int table, int column, char* buf, int size, int id)
{
    sqlite3_stmt* statement = KeptReadOf(table, column);
    if (statement == nullptr)
        return -1;
    sqlite3_bind_int64(statement, 1, (sqlite3_int64)(unsigned)id);
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        char* text = (char*)sqlite3_column_text(statement, 0);
        TextSink sink = {buf, size};
        CopyTextColumn(&sink, 1, &text, nullptr);
    }
    sqlite3_reset(statement);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return kStoreBusy;
    return rc == SQLITE_DONE ? 0 : -1;
}

// ---------------------------------------------------------------------------
// The operations
// ---------------------------------------------------------------------------

int SqliteFirstId(int table)
{
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, "SELECT id FROM %s WHERE deleted=0 ORDER BY id LIMIT 1",
                        kBookTableNames[table]) != 0)
        return -1;
    return ReadId(sql);
}

int SqliteNextId(int table, int id)
{
    // The services and table categories have always been walked without an
    // ORDER BY: the engine's scan goes by id anyway.
    static const char* const kNextId[3] = {
        "SELECT id FROM RESERVATIONS WHERE deleted=0 and id>%u ORDER BY id LIMIT 1",
        "SELECT id FROM SERVICES WHERE deleted=0 and id>%u LIMIT 1",
        "SELECT id FROM RESOURCES WHERE deleted=0 and id>%u LIMIT 1",
    };
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, kNextId[table], (unsigned)id) != 0)
        return -1;
    return ReadId(sql);
}

int SqliteReadNumber(int table, int column, int id)
{
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, "SELECT %s FROM %s WHERE deleted=0 and id=%u LIMIT 1",
                        kBookColumnNames[column], kBookTableNames[table], (unsigned)id) != 0)
        return -1;
    return ReadNumberOf(sql);
}

int SqliteReadText(int table, int column, char* buf, int size, int id)
{
    // The texts the paint reads often go through kept statements; the date,
    // read when a reservation is opened, is compiled each time.
    if (column != kColumnDate)
        return ReadKeptText(table, column, buf, size, id);
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, "SELECT date FROM %s WHERE deleted=0 and id=%u LIMIT 1",
                        kBookTableNames[table], (unsigned)id) != 0)
        return -1;
    TextSink sink = {buf, size};
    return SqliteExec(sql, CopyTextColumn, &sink, nullptr);
}

int SqliteIsLive(int table, int id)
{
    // A write transaction holds the whole file already: what it sees stays.
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, "SELECT 1 FROM %s WHERE deleted=0 and id=%u LIMIT 1",
                        kBookTableNames[table], (unsigned)id) != 0)
        return -1;
    return ReadNumberOf(sql);
}

int SqliteWriteNumber(int table, int column, int id, unsigned value)
{
    return RunFormatted("UPDATE %s SET %s=%u WHERE id=%u", kBookTableNames[table], kBookColumnNames[column],
                        value, (unsigned)id);
}

// The text is bound with its byte length, so it is stored byte for byte
// without any quoting.
int SqliteWriteText(int table, int column, int id, const char* text)
{
    char sql[kStatementCapacity];
    if (Store.db == nullptr || FormatStatement(sql, sizeof sql, "UPDATE %s SET %s=? WHERE id=%u",
                                               kBookTableNames[table], kBookColumnNames[column],
                                               (unsigned)id) != 0)
        return -1;
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(Store.db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = text != nullptr ? sqlite3_bind_text(statement, 1, text, (int)strlen(text), SQLITE_TRANSIENT)
                             : sqlite3_bind_null(statement, 1);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE ? 0 : -1;
}

int SqliteWriteDate(int id, unsigned year, unsigned month, unsigned day)
{
    return RunFormatted("UPDATE RESERVATIONS SET date=DATETIME('%4.4u-%2.2u-%2.2u 00:00:00') WHERE id=%u",
                        year, month, day, (unsigned)id);
}

int SqliteTouch(int table, int id)
{
    return RunFormatted("UPDATE %s SET modification=DATETIME('NOW') WHERE id=%u", kBookTableNames[table],
                        (unsigned)id);
}

int SqliteMarkDeleted(int table, int id)
{
    return RunFormatted("UPDATE %s SET deleted=1 WHERE id=%u", kBookTableNames[table], (unsigned)id);
}

// The id comes from the engine, not from a lookup by the placeholder name,
// which would find an older row that carries the same name (a service a user
// called "(NEW)").
int SqliteInsertPlaceholder(int table, int* id)
{
    static const char* const kInsert[3] = {
        "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
        "values('(NEW)',0,'','',0,DATETIME('NOW','LOCALTIME'),DATETIME('NOW'),DATETIME('NOW'),0)",
        "INSERT INTO SERVICES(name,creation,modification,deleted) "
        "values('(NEW)',DATETIME('NOW'),DATETIME('NOW'),0)",
        "INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) "
        "values('(NEW)',0,0,DATETIME('NOW'),DATETIME('NOW'),0)",
    };
    if (SqliteExec(kInsert[table], nullptr, nullptr, nullptr) != 0)
        return -1;
    *id = (int)sqlite3_last_insert_rowid(Store.db);
    return 0;
}
