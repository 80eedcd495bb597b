// Every read or write of one field of one record, the id enumerations and
// the creation of records: one fixed statement each on ui.db.
//
// Numbers are written into the statement text as unsigned decimals; text
// values are bound as parameters, so that quotes, percent signs and every
// byte from 1 to 255 are stored and read back exactly, whatever their length.
// Reads filter on deleted=0; writes address the row by id alone. A write that
// fails tells the open write transaction, if any, so that its commit undoes
// the writes that went before.
//
// With the book on a server each operation hands over to its twin in
// store/pg_records.cpp (the texts the paint reads: store/pg_texts.cpp),
// first thing.
#include "store/store.h"
#include "store/pg_engine.h"

#include "app/ui_state.h"

#include <sqlite3.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

void (*storeWriteHook)(void);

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

// Ends a write: tells the reservation cache what was written and the open
// transaction whether it failed. Gives rc (0 or -1).
static int FinishWrite(int rc, int reservationTable, int id)
{
    NoteWriteDone(reservationTable, id);
    if (rc != 0)
        NoteFailedStoreWrite();
    if (storeWriteHook != nullptr)
        storeWriteHook();
    return rc;
}

// Runs a write without rows made from the format. reservationTable and id
// say which reservation it addresses (reservationTable 0: another table).
__attribute__((format(printf, 3, 4)))
static int RunFormatted(int reservationTable, int id, const char* format, ...)
{
    char sql[kStatementCapacity];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(sql, sizeof sql, format, args);
    va_end(args);
    NoteWriteStarting();
    if (length < 0 || length >= (int)sizeof sql)
        return FinishWrite(-1, reservationTable, id);
    return FinishWrite(ExecStatement(sql, nullptr, nullptr, nullptr), reservationTable, id);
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

// ---------------------------------------------------------------------------
// Kept statements
// ---------------------------------------------------------------------------

// Every paint of the day list reads the name, phone and comment of each row
// it shows, and the settings lists the names of theirs: dozens of reads per
// paint. Those statements are prepared once per connection and kept, so that
// a read costs a step rather than the compiling of its SQL.
enum { kKeptStatementsCapacity = 8 };

struct KeptStatement {
    const char* sql;        // the statement's text (a constant of this file)
    sqlite3_stmt* prepared;
};
static KeptStatement keptStatements[kKeptStatementsCapacity];
static sqlite3* keptStatementsDb; // the connection they were prepared on

void FinalizeStoreStatements(void)
{
    for (int i = 0; i < kKeptStatementsCapacity; i++) {
        sqlite3_finalize(keptStatements[i].prepared);
        keptStatements[i].sql = nullptr;
        keptStatements[i].prepared = nullptr;
    }
    keptStatementsDb = nullptr;
}

// The kept statement of `sql`, prepared on first use; null when it cannot be
// prepared.
static sqlite3_stmt* KeptStatementFor(const char* sql)
{
    if (ui.db == nullptr)
        return nullptr;
    if (keptStatementsDb != ui.db) {
        FinalizeStoreStatements();
        keptStatementsDb = ui.db;
    }
    int i = 0;
    while (i < kKeptStatementsCapacity && keptStatements[i].sql != nullptr && keptStatements[i].sql != sql)
        i++;
    if (i == kKeptStatementsCapacity)
        return nullptr;
    if (keptStatements[i].sql == nullptr) {
        sqlite3_stmt* prepared = nullptr;
        if (sqlite3_prepare_v2(ui.db, sql, -1, &prepared, nullptr) != SQLITE_OK) {
            sqlite3_finalize(prepared);
            return nullptr;
        }
        keptStatements[i].sql = sql;
        keptStatements[i].prepared = prepared;
    }
    return keptStatements[i].prepared;
}

// A text field of the row `id` read with a kept statement whose one parameter
// is the id, with the same result as ReadTextField: 0 on success (buf left as
// it was when no live row has the id), -1 when the statement fails. The id is
// bound as the unsigned number the statement texts write.
static int ReadShownText(const char* sql, char* buf, int size, int id)
{
    sqlite3_stmt* statement = KeptStatementFor(sql);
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
    return rc == SQLITE_DONE ? 0 : -1;
}

// Writes one text value into the row `id`. The format holds one "?" where the
// text goes and one %u for the id. The text is bound with its byte length, so
// it is stored byte for byte without any quoting.
static int WriteTextField(int reservationTable, const char* format, int id, const char* text)
{
    char sql[kStatementCapacity];
    NoteWriteStarting();
    if (ui.db == nullptr || text == nullptr ||
        FormatStatement(sql, sizeof sql, format, (unsigned)id) != 0)
        return FinishWrite(-1, reservationTable, id);
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(ui.db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(statement, 1, text, (int)strlen(text), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return FinishWrite(rc == SQLITE_DONE ? 0 : -1, reservationTable, id);
}

// Inserts a placeholder row and gives its id. The id comes from the engine,
// not from a lookup by the placeholder name, which would find an older row
// that carries the same name (a service a user called "(NEW)").
static int InsertPlaceholder(int reservationTable, const char* sql)
{
    NoteWriteStarting();
    if (ExecStatement(sql, nullptr, nullptr, nullptr) != 0)
        return FinishWrite(-1, reservationTable, -1);
    int id = (int)sqlite3_last_insert_rowid(ui.db);
    FinishWrite(0, reservationTable, id);
    return id;
}

// ---------------------------------------------------------------------------
// Reservations
// ---------------------------------------------------------------------------

int FirstReservationId(void)
{
    if (StoreOnServer())
        return PgFirstId("RESERVATIONS");
    return ReadId("SELECT id FROM RESERVATIONS WHERE deleted=0 ORDER BY id LIMIT 1");
}

int NextReservationId(int id)
{
    if (StoreOnServer())
        return PgNextId("RESERVATIONS", id);
    return ReadNextId("SELECT id FROM RESERVATIONS WHERE deleted=0 and id>%u ORDER BY id LIMIT 1", id);
}

int GetReservationService(int id)
{
    if (StoreOnServer())
        return PgReadIntField("RESERVATIONS", "service", id);
    return ReadIntField("SELECT service FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetCurrentReservationService(void)
{
    return GetReservationService(ui.currentReservationId);
}

int GetReservationPeople(int id)
{
    if (StoreOnServer())
        return PgReadIntField("RESERVATIONS", "people", id);
    return ReadIntField("SELECT people FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetReservationDate(char* buf, int id)
{
    if (StoreOnServer())
        return PgReadTextField("RESERVATIONS", "date", buf, kDateTextSize, id);
    return ReadTextField("SELECT date FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", buf,
                         kDateTextSize, id);
}

int GetReservationName(char* buf, int id)
{
    if (StoreOnServer())
        return PgReadReservationText(0, buf, id);
    return ReadShownText("SELECT name FROM RESERVATIONS WHERE deleted=0 and id=?1 LIMIT 1", buf,
                         kTextCapacity, id);
}

int GetReservationPhone(char* buf, int id)
{
    if (StoreOnServer())
        return PgReadReservationText(1, buf, id);
    return ReadShownText("SELECT phone FROM RESERVATIONS WHERE deleted=0 and id=?1 LIMIT 1", buf,
                         kTextCapacity, id);
}

int GetReservationComment(char* buf, int id)
{
    if (StoreOnServer())
        return PgReadReservationText(2, buf, id);
    return ReadShownText("SELECT comment FROM RESERVATIONS WHERE deleted=0 and id=?1 LIMIT 1", buf,
                         kTextCapacity, id);
}

int ReservationIsLive(int id)
{
    // A SQLite write transaction holds the whole file already. On a server
    // the row is locked until the transaction ends, so that another desk's
    // Delete cannot land between this look and the writes that follow it
    // (one that landed just before is seen: the lock reads the row anew).
    if (StoreOnServer())
        return ReadIntField("SELECT 1 FROM RESERVATIONS WHERE deleted=0 and id=%u FOR UPDATE", id);
    return ReadIntField("SELECT 1 FROM RESERVATIONS WHERE deleted=0 and id=%u LIMIT 1", id);
}

int SetReservationName(int id, const char* text)
{
    if (StoreOnServer())
        return PgWriteTextField(1, "RESERVATIONS", "name", id, text);
    return WriteTextField(1, "UPDATE RESERVATIONS SET name=? WHERE id=%u", id, text);
}

int SetReservationPhone(int id, const char* text)
{
    if (StoreOnServer())
        return PgWriteTextField(1, "RESERVATIONS", "phone", id, text);
    return WriteTextField(1, "UPDATE RESERVATIONS SET phone=? WHERE id=%u", id, text);
}

int SetReservationComment(int id, const char* text)
{
    if (StoreOnServer())
        return PgWriteTextField(1, "RESERVATIONS", "comment", id, text);
    return WriteTextField(1, "UPDATE RESERVATIONS SET comment=? WHERE id=%u", id, text);
}

int SetReservationPeople(int id, int people)
{
    if (StoreOnServer())
        return PgWriteIntField(1, "RESERVATIONS", "people", id, (unsigned)people);
    return RunFormatted(1, id, "UPDATE RESERVATIONS SET people=%u WHERE id=%u", (unsigned)people,
                        (unsigned)id);
}

int SetReservationService(int id)
{
    if (StoreOnServer())
        return PgWriteIntField(1, "RESERVATIONS", "service", id, (unsigned)ui.reservationServiceId);
    return RunFormatted(1, id, "UPDATE RESERVATIONS SET service=%u WHERE id=%u",
                        (unsigned)ui.reservationServiceId, (unsigned)id);
}

int SetReservationDate(int id)
{
    if (StoreOnServer())
        return PgSetReservationDate(id, ui.selYear, ui.selMonth, ui.selDay);
    return RunFormatted(
        1, id, "UPDATE RESERVATIONS SET date=DATETIME('%4.4u-%2.2u-%2.2u 00:00:00') WHERE id=%u",
        ui.selYear, ui.selMonth, ui.selDay, (unsigned)id);
}

int TouchReservation(void)
{
    if (StoreOnServer())
        return PgTouchRecord(1, "RESERVATIONS", ui.currentReservationId);
    return RunFormatted(1, ui.currentReservationId,
                        "UPDATE RESERVATIONS SET modification=DATETIME('NOW') WHERE id=%u",
                        (unsigned)ui.currentReservationId);
}

int DeleteReservation(void)
{
    if (StoreOnServer())
        return PgDeleteRecord(1, "RESERVATIONS", ui.currentReservationId);
    return RunFormatted(1, ui.currentReservationId, "UPDATE RESERVATIONS SET deleted=1 WHERE id=%u",
                        (unsigned)ui.currentReservationId);
}

int NewReservation(void)
{
    if (StoreOnServer())
        return PgNewRecord(1, "RESERVATIONS");
    return InsertPlaceholder(
        1, "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
        "values('(NEW)',0,'','',0,DATETIME('NOW','LOCALTIME'),DATETIME('NOW'),DATETIME('NOW'),0)");
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

int FirstServiceId(void)
{
    if (StoreOnServer())
        return PgFirstId("SERVICES");
    return ReadId("SELECT id FROM SERVICES WHERE deleted=0 ORDER BY id LIMIT 1");
}

int NextServiceId(int id)
{
    if (StoreOnServer())
        return PgNextId("SERVICES", id);
    return ReadNextId("SELECT id FROM SERVICES WHERE deleted=0 and id>%u LIMIT 1", id);
}

int GetServiceName(char* buf, int id)
{
    if (StoreOnServer())
        return PgReadName("SERVICES", buf, id);
    return ReadShownText("SELECT name FROM SERVICES WHERE deleted=0 and id=?1 LIMIT 1", buf,
                         kTextCapacity, id);
}

int ServiceIsLive(int id)
{
    // The row locked on a server, as ReservationIsLive does.
    if (StoreOnServer())
        return ReadIntField("SELECT 1 FROM SERVICES WHERE deleted=0 and id=%u FOR UPDATE", id);
    return ReadIntField("SELECT 1 FROM SERVICES WHERE deleted=0 and id=%u LIMIT 1", id);
}

int SetServiceName(int id, const char* text)
{
    if (StoreOnServer())
        return PgWriteTextField(0, "SERVICES", "name", id, text);
    return WriteTextField(0, "UPDATE SERVICES SET name=? WHERE id=%u", id, text);
}

int TouchService(int id)
{
    if (StoreOnServer())
        return PgTouchRecord(0, "SERVICES", id);
    return RunFormatted(0, id, "UPDATE SERVICES SET modification=DATETIME('NOW') WHERE id=%u",
                        (unsigned)id);
}

int DeleteService(int id)
{
    if (StoreOnServer())
        return PgDeleteRecord(0, "SERVICES", id);
    return RunFormatted(0, id, "UPDATE SERVICES SET deleted=1 WHERE id=%u", (unsigned)id);
}

int NewService(void)
{
    if (StoreOnServer())
        return PgNewRecord(0, "SERVICES");
    return InsertPlaceholder(0, "INSERT INTO SERVICES(name,creation,modification,deleted) "
                             "values('(NEW)',DATETIME('NOW'),DATETIME('NOW'),0)");
}

// ---------------------------------------------------------------------------
// Table categories
// ---------------------------------------------------------------------------

int FirstTableCategoryId(void)
{
    if (StoreOnServer())
        return PgFirstId("RESOURCES");
    return ReadId("SELECT id FROM RESOURCES WHERE deleted=0 ORDER BY id LIMIT 1");
}

int NextTableCategoryId(int id)
{
    if (StoreOnServer())
        return PgNextId("RESOURCES", id);
    return ReadNextId("SELECT id FROM RESOURCES WHERE deleted=0 and id>%u LIMIT 1", id);
}

int GetTableCapacity(int id)
{
    if (StoreOnServer())
        return PgReadIntField("RESOURCES", "capacity", id);
    return ReadIntField("SELECT capacity FROM RESOURCES WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetTableNumber(int id)
{
    if (StoreOnServer())
        return PgReadIntField("RESOURCES", "number", id);
    return ReadIntField("SELECT number FROM RESOURCES WHERE deleted=0 and id=%u LIMIT 1", id);
}

int GetTableCategoryName(char* buf, int id)
{
    if (StoreOnServer())
        return PgReadName("RESOURCES", buf, id);
    return ReadShownText("SELECT name FROM RESOURCES WHERE deleted=0 and id=?1 LIMIT 1", buf,
                         kTextCapacity, id);
}

int TableCategoryIsLive(int id)
{
    // The row locked on a server, as ReservationIsLive does.
    if (StoreOnServer())
        return ReadIntField("SELECT 1 FROM RESOURCES WHERE deleted=0 and id=%u FOR UPDATE", id);
    return ReadIntField("SELECT 1 FROM RESOURCES WHERE deleted=0 and id=%u LIMIT 1", id);
}

int SetTableCategoryName(int id, const char* text)
{
    if (StoreOnServer())
        return PgWriteTextField(0, "RESOURCES", "name", id, text);
    return WriteTextField(0, "UPDATE RESOURCES SET name=? WHERE id=%u", id, text);
}

int SetTableCapacity(int id)
{
    if (StoreOnServer())
        return PgWriteIntField(0, "RESOURCES", "capacity", id, (unsigned)ui.tableCapacity);
    return RunFormatted(0, id, "UPDATE RESOURCES SET capacity=%u WHERE id=%u", (unsigned)ui.tableCapacity,
                        (unsigned)id);
}

int SetTableNumber(int id)
{
    if (StoreOnServer())
        return PgWriteIntField(0, "RESOURCES", "number", id, (unsigned)ui.tableNumber);
    return RunFormatted(0, id, "UPDATE RESOURCES SET number=%u WHERE id=%u", (unsigned)ui.tableNumber,
                        (unsigned)id);
}

int TouchTableCategory(int id)
{
    if (StoreOnServer())
        return PgTouchRecord(0, "RESOURCES", id);
    return RunFormatted(0, id, "UPDATE RESOURCES SET modification=DATETIME('NOW') WHERE id=%u",
                        (unsigned)id);
}

int DeleteTableCategory(int id)
{
    if (StoreOnServer())
        return PgDeleteRecord(0, "RESOURCES", id);
    return RunFormatted(0, id, "UPDATE RESOURCES SET deleted=1 WHERE id=%u", (unsigned)id);
}

int NewTableCategory(void)
{
    if (StoreOnServer())
        return PgNewRecord(0, "RESOURCES");
    return InsertPlaceholder(0, "INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) "
                             "values('(NEW)',0,0,DATETIME('NOW'),DATETIME('NOW'),0)");
}
