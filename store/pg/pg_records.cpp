// The record operations on a server: one statement each, every value bound
// as a parameter (ids and numbers too, so that no text is ever spliced into a
// statement). Ids are bound as the unsigned decimals the SQLite engine writes
// into its statements, and compared as bigint, so that an id no row can have
// finds no row instead of failing.
//
// The table and column names come from the store's own constants only.
// What a write means for the texts held for the paint and for the other
// desks follows it in the engine's noteWrite (pg_book.cpp).
#include "store/pg/pg_engine.h"


#include <libpq-fe.h>
#include <stdio.h>
#include <string.h>

enum { kStatementCapacity = 256, kNumberTextCapacity = 24, kServerTextCapacity = 3 * kTextCapacity };

#define UTC_NOW "to_char(now() AT TIME ZONE 'UTC','YYYY-MM-DD HH24:MI:SS')"
#define LOCAL_NOW "to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')"

// Runs a statement with `count` text parameters; the result, or null when
// there is no connection. The caller clears it.
static PGresult* RunWithValues(const char* sql, int count, const char* const* values)
{
    return PgRun(sql, count, values);
}

static void FormatId(char* buf, int id)
{
    snprintf(buf, kNumberTextCapacity, "%u", (unsigned)id);
}

// The first column of the first row as an integer through ParseDecimal (as the
// SQLite engine's readers do); `none` when there is no row, -1 on failure.
static int ReadOneNumber(const char* sql, int count, const char* const* values, int none)
{
    PGresult* result = RunWithValues(sql, count, values);
    int value = -1;
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        value = none;
        if (PQntuples(result) > 0) {
            char text[32];
            snprintf(text, sizeof text, "%s", PQgetvalue(result, 0, 0));
            value = ParseDecimal(text);
        }
    }
    PQclear(result);
    return value;
}

int PgFirstId(int t)
{
    const char* table = kBookTableNames[t];
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "SELECT id FROM %s WHERE deleted=0 ORDER BY id LIMIT 1", table);
    return ReadOneNumber(sql, 0, nullptr, -1);
}

int PgNextId(int t, int id)
{
    const char* table = kBookTableNames[t];
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "SELECT id FROM %s WHERE deleted=0 and id>$1::bigint ORDER BY id LIMIT 1",
             table);
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    const char* values[1] = {idText};
    return ReadOneNumber(sql, 1, values, -1);
}

int PgReadNumber(int t, int c, int id)
{
    const char* table = kBookTableNames[t];
    const char* column = kBookColumnNames[c];
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "SELECT %s FROM %s WHERE deleted=0 and id=$1::bigint LIMIT 1", column,
             table);
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    const char* values[1] = {idText};
    return ReadOneNumber(sql, 1, values, 0);
}

int PgReadTextField(const char* table, const char* column, char* buf, int size, int id)
{
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "SELECT %s FROM %s WHERE deleted=0 and id=$1::bigint LIMIT 1", column,
             table);
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    const char* values[1] = {idText};
    PGresult* result = RunWithValues(sql, 1, values);
    int rc = -1;
    if (PQresultStatus(result) == PGRES_TUPLES_OK) {
        rc = 0;
        if (PQntuples(result) > 0)
            TextFromServer(PQgetisnull(result, 0, 0) ? "" : PQgetvalue(result, 0, 0), buf, size);
    }
    PQclear(result);
    return rc;
}

int PgReadText(int table, int column, char* buf, int size, int id)
{
    // The texts the paint reads come from what pg_texts.cpp holds; the date,
    // read when a reservation is opened, by itself.
    if (column == kColumnDate)
        return PgReadTextField(kBookTableNames[table], "date", buf, size, id);
    if (table == kReservationsTable && (column == kColumnTime || column == kColumnTables))
        return PgReadTextField(kBookTableNames[table], kBookColumnNames[column], buf, size, id);
    if (table == kReservationsTable)
        return PgReadReservationText(column == kColumnName ? 0 : column == kColumnPhone ? 1 : 2, buf, id);
    return PgReadName(kBookTableNames[table], buf, id);
}

// The row is locked until the transaction ends, so that another desk's
// Delete cannot land between this look and the writes that follow it (one
// that landed just before is seen: the lock reads the row anew).
int PgIsLive(int table, int id)
{
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "SELECT 1 FROM %s WHERE deleted=0 and id=%u FOR UPDATE", kBookTableNames[table],
             (unsigned)id);
    char text[kNumberTextCapacity];
    memset(text, 0, sizeof text);
    TextSink sink = {text, (int)sizeof text};
    if (PgExecStatement(sql, CopyTextColumn, &sink, nullptr) != 0)
        return -1;
    return ParseDecimal(text);
}

// Runs a write of `count` parameters; 0 when it ran.
static int RunWrite(const char* sql, int count, const char* const* values)
{
    PGresult* result = RunWithValues(sql, count, values);
    int rc = PQresultStatus(result) == PGRES_COMMAND_OK ? 0 : -1;
    PQclear(result);
    return rc;
}

int PgWriteText(int t, int c, int id, const char* text)
{
    const char* table = kBookTableNames[t];
    const char* column = kBookColumnNames[c];
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "UPDATE %s SET %s=$2 WHERE id=$1::bigint", table, column);
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    char serverText[kServerTextCapacity];
    // The program's texts are at most 255 bytes; a longer one is cut at a
    // whole character rather than refused.
    if (text != nullptr)
        TextToServer(text, serverText, (int)sizeof serverText);
    const char* values[2] = {idText, text != nullptr ? serverText : nullptr};
    return RunWrite(sql, 2, values);
}

int PgWriteNumber(int t, int c, int id, unsigned value)
{
    const char* table = kBookTableNames[t];
    const char* column = kBookColumnNames[c];
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "UPDATE %s SET %s=$2::bigint WHERE id=$1::bigint", table, column);
    char idText[kNumberTextCapacity];
    char valueText[kNumberTextCapacity];
    FormatId(idText, id);
    snprintf(valueText, sizeof valueText, "%u", value);
    const char* values[2] = {idText, valueText};
    return RunWrite(sql, 2, values);
}

int PgWriteDate(int id, unsigned year, unsigned month, unsigned day)
{
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    char dateText[kDateTextSize];
    snprintf(dateText, sizeof dateText, "%4.4u-%2.2u-%2.2u 00:00:00", year, month, day);
    const char* values[2] = {idText, dateText};
    return RunWrite("UPDATE RESERVATIONS SET date=$2 WHERE id=$1::bigint", 2, values);
}

int PgTouch(int t, int id)
{
    const char* table = kBookTableNames[t];
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "UPDATE %s SET modification=" UTC_NOW " WHERE id=$1::bigint", table);
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    const char* values[1] = {idText};
    return RunWrite(sql, 1, values);
}

int PgMarkDeleted(int t, int id)
{
    const char* table = kBookTableNames[t];
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "UPDATE %s SET deleted=1 WHERE id=$1::bigint", table);
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    const char* values[1] = {idText};
    return RunWrite(sql, 1, values);
}

// The placeholder rows, as the SQLite engine inserts them; the server gives
// the id of the very row inserted, distinct for desks inserting at once.
static const char kNewReservation[] =
    "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
    "values('(NEW)',0,'','',0," LOCAL_NOW "," UTC_NOW "," UTC_NOW ",0) RETURNING id";
static const char kNewService[] =
    "INSERT INTO SERVICES(name,creation,modification,deleted) "
    "values('(NEW)'," UTC_NOW "," UTC_NOW ",0) RETURNING id";
static const char kNewResource[] =
    "INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) "
    "values('(NEW)',0,0," UTC_NOW "," UTC_NOW ",0) RETURNING id";

int PgInsertPlaceholder(int table, int* id)
{
    static const char* const kInsert[3] = {kNewReservation, kNewService, kNewResource};
    *id = ReadOneNumber(kInsert[table], 0, nullptr, -1);
    return *id > 0 ? 0 : -1;
}
