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

// ---------------------------------------------------------------------------
// What the open transaction wrote, to settle a commit whose reply was lost
// ---------------------------------------------------------------------------

// Each write of a transaction is kept as the question that tells whether it
// is in the book: a row with the written value (or the new row's token).
enum { kLoggedWrites = 64, kCheckCapacity = 200, kTokenCapacity = 40 };

struct LoggedWrite {
    int inserted;                      // 1 for a new row: its token alone decides
    char check[kCheckCapacity];        // SELECT count(*) ... $1 the id or the token, $2 the value
    char id[kTokenCapacity];          // the row's id, or the new row's token
    char value[kServerTextCapacity];
    int hasValue;                      // 0 for a NULL written
    int parameters;                    // 1 (the token) or 2
};

static LoggedWrite loggedWrites[kLoggedWrites];
static int loggedCount;
static int logOverflowed;
static int tokenColumns; // 1 when the book's tables carry the new rows' tokens

void PgSetTokenColumns(int present)
{
    tokenColumns = present;
}

void PgForgetLoggedWrites(void)
{
    loggedCount = 0;
    logOverflowed = 0;
}

static void LogWrite(int inserted, const char* check, const char* id, const char* value, int parameters)
{
    if (!PgInsideTransaction())
        return;
    if (loggedCount == kLoggedWrites) {
        logOverflowed = 1;
        return;
    }
    LoggedWrite* w = &loggedWrites[loggedCount++];
    w->inserted = inserted;
    snprintf(w->check, sizeof w->check, "%s", check);
    snprintf(w->id, sizeof w->id, "%s", id);
    w->hasValue = value != nullptr;
    w->parameters = parameters;
    snprintf(w->value, sizeof w->value, "%s", value != nullptr ? value : "");
}

// 1 when the question of a logged write finds its row, 0 when not, -1 when
// it cannot be asked.
static int WriteFound(const LoggedWrite* w)
{
    const char* values[2] = {w->id, w->hasValue ? w->value : nullptr};
    int count = ReadOneNumber(w->check, w->parameters, values, -1);
    return count < 0 ? -1 : count > 0;
}

int PgLoggedWritesStored(void)
{
    if (logOverflowed || loggedCount == 0)
        return -1;
    // A new row carries the transaction's every write: its token is enough.
    int inserted = 0;
    for (int i = 0; i < loggedCount; i++) {
        if (!loggedWrites[i].inserted)
            continue;
        inserted = 1;
        int found = WriteFound(&loggedWrites[i]);
        if (found != 1)
            return found;
    }
    if (inserted)
        return 1;
    // Otherwise the rows as stored say it: every written value is there.
    for (int i = 0; i < loggedCount; i++) {
        int found = WriteFound(&loggedWrites[i]);
        if (found != 1)
            return found;
    }
    return 1;
}

// Runs a write of `count` parameters; 0 when it ran.
static int RunWrite(const char* sql, int count, const char* const* values)
{
    PGresult* result = RunWithValues(sql, count, values);
    int rc = PQresultStatus(result) == PGRES_COMMAND_OK ? 0 : -1;
    PQclear(result);
    return rc;
}

// A write of one column, logged with its question.
static int RunColumnWrite(const char* table, const char* column, const char* cast, const char* idText,
                          const char* value)
{
    char sql[kStatementCapacity];
    snprintf(sql, sizeof sql, "UPDATE %s SET %s=$2%s WHERE id=$1::bigint", table, column, cast);
    const char* values[2] = {idText, value};
    int rc = RunWrite(sql, 2, values);
    if (rc == 0) {
        char check[kCheckCapacity];
        snprintf(check, sizeof check, "SELECT count(*) FROM %s WHERE id=$1::bigint AND %s IS NOT DISTINCT FROM $2%s",
                 table, column, cast);
        LogWrite(0, check, idText, value, 2);
    }
    return rc;
}

int PgWriteText(int t, int c, int id, const char* text)
{
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    char serverText[kServerTextCapacity];
    // The program's texts are at most 255 bytes; a longer one is cut at a
    // whole character rather than refused.
    if (text != nullptr)
        TextToServer(text, serverText, (int)sizeof serverText);
    return RunColumnWrite(kBookTableNames[t], kBookColumnNames[c], "", idText, text != nullptr ? serverText : nullptr);
}

int PgWriteNumber(int t, int c, int id, unsigned value)
{
    char idText[kNumberTextCapacity];
    char valueText[kNumberTextCapacity];
    FormatId(idText, id);
    snprintf(valueText, sizeof valueText, "%u", value);
    return RunColumnWrite(kBookTableNames[t], kBookColumnNames[c], "::bigint", idText, valueText);
}

int PgWriteDate(int id, unsigned year, unsigned month, unsigned day)
{
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    char dateText[kDateTextSize];
    snprintf(dateText, sizeof dateText, "%4.4u-%2.2u-%2.2u 00:00:00", year, month, day);
    return RunColumnWrite("RESERVATIONS", "date", "", idText, dateText);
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
    char idText[kNumberTextCapacity];
    FormatId(idText, id);
    return RunColumnWrite(kBookTableNames[t], "deleted", "::int", idText, "1");
}

// The placeholder rows, as the SQLite engine inserts them; the server gives
// the id of the very row inserted, distinct for desks inserting at once.
// Where the tables have their tokens, the new row's is given as $1.
#define NEW_RESERVATION(token, tokenValue)                                                       \
    "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted" token \
    ") values('(NEW)',0,'','',0," LOCAL_NOW "," UTC_NOW "," UTC_NOW ",0" tokenValue ") RETURNING id"
#define NEW_SERVICE(token, tokenValue)                                         \
    "INSERT INTO SERVICES(name,creation,modification,deleted" token ") "       \
    "values('(NEW)'," UTC_NOW "," UTC_NOW ",0" tokenValue ") RETURNING id"
#define NEW_RESOURCE(token, tokenValue)                                                 \
    "INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted" token ") " \
    "values('(NEW)',0,0," UTC_NOW "," UTC_NOW ",0" tokenValue ") RETURNING id"
static const char* const kNewRow[2][3] = {
    {NEW_RESERVATION("", ""), NEW_SERVICE("", ""), NEW_RESOURCE("", "")},
    {NEW_RESERVATION(",token", ",$1"), NEW_SERVICE(",token", ",$1"), NEW_RESOURCE(",token", ",$1")},
};

// A new row carries a token of its own, so that a commit whose reply was lost
// is settled by looking for it: there, the row was stored once; not there,
// it was not stored at all. Adding again never makes a second row.
int PgInsertPlaceholder(int table, int* id)
{
    char token[kTokenCapacity];
    int panels = table == kReservationsTable && Store.newReservationToken[0] != 0;
    if (panels)
        snprintf(token, sizeof token, "%s", Store.newReservationToken);
    if (!tokenColumns || (!panels && MakeRowToken(token) != 0)) {
        *id = ReadOneNumber(kNewRow[0][table], 0, nullptr, -1);
        return *id > 0 ? 0 : -1;
    }
    const char* values[1] = {token};
    // A panel's Add tried again after a save that landed unconfirmed: the
    // row it made is the one written again.
    *id = panels ? ReadOneNumber("SELECT id FROM RESERVATIONS WHERE token=$1 AND deleted=0", 1, values, 0) : 0;
    if (*id == 0)
        *id = ReadOneNumber(kNewRow[1][table], 1, values, -1);
    if (*id <= 0)
        return -1;
    char check[kCheckCapacity];
    snprintf(check, sizeof check, "SELECT count(*) FROM %s WHERE token=$1", kBookTableNames[table]);
    LogWrite(1, check, token, nullptr, 1);
    return 0;
}
