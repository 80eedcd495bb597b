// Every read or write of one field of one record, the id enumerations and
// the creation of records: one fixed statement each on ui.db.
//
// Numbers are written into the statement text as unsigned decimals; text
// values are bound as parameters, so that quotes, percent signs and every
// byte from 1 to 255 are stored and read back exactly, whatever their length.
// Reads filter on deleted=0; writes address the row by id alone. A write that
// fails tells the open write transaction, if any, so that its commit undoes
// the writes that went before.
#include "store/store.h"

#include "app/ui_state.h"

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

// Runs a statement without rows made from the format.
__attribute__((format(printf, 1, 2)))
static int RunFormatted(const char* format, ...)
{
    char sql[kStatementCapacity];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(sql, sizeof sql, format, args);
    va_end(args);
    if (length < 0 || length >= (int)sizeof sql) {
        NoteFailedStoreWrite();
        return -1;
    }
    if (ExecStatement(sql, nullptr, nullptr, nullptr) != 0) {
        NoteFailedStoreWrite();
        return -1;
    }
    return 0;
}

// Smallest live id of the enumeration statement, or -1.
static int ReadId(const char* sql)
{
    int id = -1;
    if (ExecStatement(sql, ReadIntColumn, &id, nullptr) != 0)
        return -1;
    return id;
}

// The next live id after `id` from a statement with one %u, or -1.
static int ReadNextId(const char* format, int id)
{
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, format, (unsigned)id) != 0)
        return -1;
    return ReadId(sql);
}

// An integer field of the row `id`: the column text converted; -1 when the
// statement fails, 0 when no live row has that id.
static int ReadIntField(const char* format, int id)
{
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, format, (unsigned)id) != 0)
        return -1;
    char text[kIntTextCapacity];
    memset(text, 0, sizeof text);
    TextSink sink = {text, (int)sizeof text};
    if (ExecStatement(sql, CopyTextColumn, &sink, nullptr) != 0)
        return -1;
    return ParseDecimal(text);
}

// A text field of the row `id` into buf of `size` bytes; 0 on success, with
// buf left as it was when no live row has that id.
static int ReadTextField(const char* format, char* buf, int size, int id)
{
    char sql[kStatementCapacity];
    if (FormatStatement(sql, sizeof sql, format, (unsigned)id) != 0)
        return -1;
    TextSink sink = {buf, size};
    return ExecStatement(sql, CopyTextColumn, &sink, nullptr);
}

// Writes one text value into the row `id`. The format holds one "?" where the
// text goes and one %u for the id. The text is bound with its byte length, so
// it is stored byte for byte without any quoting.
static int WriteTextField(const char* format, int id, const char* text)
{
    char sql[kStatementCapacity];
    if (ui.db == nullptr || text == nullptr ||
        FormatStatement(sql, sizeof sql, format, (unsigned)id) != 0) {
        NoteFailedStoreWrite();
        return -1;
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(ui.db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(statement, 1, text, (int)strlen(text), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        NoteFailedStoreWrite();
        return -1;
    }
    return 0;
}

// Inserts a placeholder row and gives its id. The id comes from the engine,
// not from a lookup by the placeholder name, which would find an older row
// that carries the same name (a service a user called "(NEW)").
static int InsertPlaceholder(const char* sql)
{
    if (ExecStatement(sql, nullptr, nullptr, nullptr) != 0) {
        NoteFailedStoreWrite();
        return -1;
    }
    return (int)sqlite3_last_insert_rowid(ui.db);
}

// ---------------------------------------------------------------------------
// Reservations
// ---------------------------------------------------------------------------

int FirstReservationId(void)
{
    return ReadId("SELECT id FROM RESERVATIONS WHERE deleted=0 ORDER BY id LIMIT 1");
}

int NextReservationId(int id)
{
    return ReadNextId("SELECT id FROM RESERVATIONS WHERE deleted=0 and id>%u ORDER BY id LIMIT 1", id);
}

int GetReservationService(int id)
{
    return ReadIntField("SELECT service FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetCurrentReservationService(void)
{
    return GetReservationService(ui.currentReservationId);
}

int GetReservationPeople(int id)
{
    return ReadIntField("SELECT people FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetReservationDate(char* buf, int id)
{
    return ReadTextField("SELECT date FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", buf,
                         kDateTextSize, id);
}

int GetReservationName(char* buf, int id)
{
    return ReadTextField("SELECT name FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", buf,
                         kTextCapacity, id);
}

int GetReservationPhone(char* buf, int id)
{
    return ReadTextField("SELECT phone FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", buf,
                         kTextCapacity, id);
}

int GetReservationComment(char* buf, int id)
{
    return ReadTextField("SELECT comment FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", buf,
                         kTextCapacity, id);
}

int SetReservationName(int id, const char* text)
{
    return WriteTextField("UPDATE RESERVATIONS SET name=? WHERE id=%u", id, text);
}

int SetReservationPhone(int id, const char* text)
{
    return WriteTextField("UPDATE RESERVATIONS SET phone=? WHERE id=%u", id, text);
}

int SetReservationComment(int id, const char* text)
{
    return WriteTextField("UPDATE RESERVATIONS SET comment=? WHERE id=%u", id, text);
}

int SetReservationPeople(int id, int people)
{
    return RunFormatted("UPDATE RESERVATIONS SET people=%u WHERE id=%u", (unsigned)people, (unsigned)id);
}

int SetReservationService(int id)
{
    return RunFormatted("UPDATE RESERVATIONS SET service=%u WHERE id=%u",
                        (unsigned)ui.reservationServiceId, (unsigned)id);
}

int SetReservationDate(int id)
{
    return RunFormatted(
        "UPDATE RESERVATIONS SET date=DATETIME('%4.4u-%2.2u-%2.2u 00:00:00') WHERE id=%u",
        ui.selYear, ui.selMonth, ui.selDay, (unsigned)id);
}

int TouchReservation(void)
{
    return RunFormatted("UPDATE RESERVATIONS SET modification=DATETIME('NOW') WHERE id=%u",
                        (unsigned)ui.currentReservationId);
}

int DeleteReservation(void)
{
    return RunFormatted("UPDATE RESERVATIONS SET deleted=1 WHERE id=%u",
                        (unsigned)ui.currentReservationId);
}

int NewReservation(void)
{
    return InsertPlaceholder(
        "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
        "values('(NEW)',0,'','',0,DATETIME('NOW','LOCALTIME'),DATETIME('NOW'),DATETIME('NOW'),0)");
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

int FirstServiceId(void)
{
    return ReadId("SELECT id FROM SERVICES WHERE deleted=0 ORDER BY id LIMIT 1");
}

int NextServiceId(int id)
{
    return ReadNextId("SELECT id FROM SERVICES WHERE deleted=0 and id>%u LIMIT 1", id);
}

int GetServiceName(char* buf, int id)
{
    return ReadTextField("SELECT name FROM SERVICES WHERE deleted=0 and id=%u LIMIT 1", buf,
                         kTextCapacity, id);
}

int SetServiceName(int id, const char* text)
{
    return WriteTextField("UPDATE SERVICES SET name=? WHERE id=%u", id, text);
}

int TouchService(int id)
{
    return RunFormatted("UPDATE SERVICES SET modification=DATETIME('NOW') WHERE id=%u", (unsigned)id);
}

int DeleteService(int id)
{
    return RunFormatted("UPDATE SERVICES SET deleted=1 WHERE id=%u", (unsigned)id);
}

int NewService(void)
{
    return InsertPlaceholder("INSERT INTO SERVICES(name,creation,modification,deleted) "
                             "values('(NEW)',DATETIME('NOW'),DATETIME('NOW'),0)");
}

// ---------------------------------------------------------------------------
// Table categories
// ---------------------------------------------------------------------------

int FirstTableCategoryId(void)
{
    return ReadId("SELECT id FROM RESOURCES WHERE deleted=0 ORDER BY id LIMIT 1");
}

int NextTableCategoryId(int id)
{
    return ReadNextId("SELECT id FROM RESOURCES WHERE deleted=0 and id>%u LIMIT 1", id);
}

int GetTableCapacity(int id)
{
    return ReadIntField("SELECT capacity FROM RESOURCES WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetTableNumber(int id)
{
    return ReadIntField("SELECT number FROM RESOURCES WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetTableCategoryName(char* buf, int id)
{
    return ReadTextField("SELECT name FROM RESOURCES WHERE deleted=0 and id=%u LIMIT 1", buf,
                         kTextCapacity, id);
}

int SetTableCategoryName(int id, const char* text)
{
    return WriteTextField("UPDATE RESOURCES SET name=? WHERE id=%u", id, text);
}

int SetTableCapacity(int id)
{
    return RunFormatted("UPDATE RESOURCES SET capacity=%u WHERE id=%u", (unsigned)ui.tableCapacity,
                        (unsigned)id);
}

int SetTableNumber(int id)
{
    return RunFormatted("UPDATE RESOURCES SET number=%u WHERE id=%u", (unsigned)ui.tableNumber,
                        (unsigned)id);
}

int TouchTableCategory(int id)
{
    return RunFormatted("UPDATE RESOURCES SET modification=DATETIME('NOW') WHERE id=%u", (unsigned)id);
}

int DeleteTableCategory(int id)
{
    return RunFormatted("UPDATE RESOURCES SET deleted=1 WHERE id=%u", (unsigned)id);
}

int NewTableCategory(void)
{
    return InsertPlaceholder("INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) "
                             "values('(NEW)',0,0,DATETIME('NOW'),DATETIME('NOW'),0)");
}
