// The record operations: every read or write of one field of one record, the
// id enumerations and the creation of records, each one call of the open
// book's engine (store_engine.h holds the statements' owners).
//
// Every write tells the reservation cache's tracker what it addressed (before
// it runs and after) and the open write transaction whether it failed, so
// that the transaction's commit undoes the writes that went before a failure.
#include "store/store.h"
#include "store/store_engine.h"

#include <stdio.h>
#include <string.h>

void (*storeWriteHook)(void);

// ---------------------------------------------------------------------------
// Through the engine
// ---------------------------------------------------------------------------

static int FirstId(int table)
{
    return Store.engine != nullptr ? Store.engine->firstId(table) : -1;
}

static int NextId(int table, int id)
{
    return Store.engine != nullptr ? Store.engine->nextId(table, id) : -1;
}

// ---------------------------------------------------------------------------
// What the paint reads
// ---------------------------------------------------------------------------

// The paint reads the name, phone and remark of every row it shows, and the
// names of the services and categories, at every frame. Those reads are
// answered from the values read before where there are some: another
// program's write lock on the file (or a server far away) then never holds a
// paint, and a frame costs no statement. Every read outside the paint goes to
// the book and leaves its answer here. Whatever was read goes at every write
// of this program and whenever others' changes are taken in.
enum { kReadSlots = 4096 }; // a direct-mapped table: a clash only costs a read

struct ReadSlot {
    int used;
    int table, column, id;
    int number;               // a number's value
    char text[kTextCapacity]; // a text's value
};

static ReadSlot readSlots[kReadSlots];
static int quietReads;    // how many quiet stretches are open (a paint, a screen reader's question)
static int readsPutOff;   // reads that would have waited, since the last TakeReadsPutOff

static ReadSlot* ReadSlotOf(int table, int column, int id)
{
    unsigned key = (unsigned)id * 31u + (unsigned)table * 7u + (unsigned)column;
    return &readSlots[key % kReadSlots];
}

static int SlotHolds(const ReadSlot* slot, int table, int column, int id)
{
    return slot->used && slot->table == table && slot->column == column && slot->id == id;
}

static void KeepRead(ReadSlot* slot, int table, int column, int id)
{
    slot->used = 1;
    slot->table = table;
    slot->column = column;
    slot->id = id;
}

void ForgetReadValues(void)
{
    for (int i = 0; i < kReadSlots; i++)
        readSlots[i].used = 0;
}

void SetQuietReads(int quiet)
{
    if (!quiet && quietReads == 0)
        return;
    quietReads += quiet ? 1 : -1;
    if (quietReads == (quiet ? 1 : 0) && Store.engine != nullptr && Store.engine->waitForLocks != nullptr)
        Store.engine->waitForLocks(!quiet);
}

int TakeReadsPutOff(void)
{
    int count = readsPutOff;
    readsPutOff = 0;
    return count;
}

static int ReadNumber(int table, int column, int id)
{
    ReadSlot* slot = ReadSlotOf(table, column, id);
    if (quietReads && SlotHolds(slot, table, column, id))
        return slot->number;
    int value = Store.engine != nullptr ? Store.engine->readNumber(table, column, id) : -1;
    if (value == kStoreBusy)
        readsPutOff++;
    if (value >= 0) {
        KeepRead(slot, table, column, id);
        slot->number = value;
    }
    return value;
}

static int ReadText(int table, int column, char* buf, int size, int id)
{
    ReadSlot* slot = ReadSlotOf(table, column, id);
    if (quietReads && SlotHolds(slot, table, column, id)) {
        snprintf(buf, (size_t)size, "%s", slot->text);
        return 0;
    }
    if (Store.engine == nullptr)
        return -1;
    // The engine leaves the buffer as it was when no live row has the id: a
    // buffer without any NUL left in it tells that case from an empty text.
    char text[kTextCapacity];
    memset(text, 1, sizeof text);
    int rc = Store.engine->readText(table, column, text, size < kTextCapacity ? size : kTextCapacity, id);
    if (rc == kStoreBusy)
        readsPutOff++;
    if (rc != 0 || memchr(text, 0, sizeof text) == nullptr)
        return rc;
    KeepRead(slot, table, column, id);
    snprintf(slot->text, sizeof slot->text, "%s", text);
    snprintf(buf, (size_t)size, "%s", text);
    return 0;
}

static int IsLive(int table, int id)
{
    return Store.engine != nullptr ? Store.engine->isLive(table, id) : -1;
}

// Ends a write: tells the engine, the reservation cache's tracker and the open
// transaction what was written and whether it failed. Gives rc (0 or -1).
static int FinishWrite(int rc, int table, int id)
{
    ForgetReadValues();
    NoteWriteDone(table == kReservationsTable, id);
    if (Store.engine != nullptr && Store.engine->noteWrite != nullptr)
        Store.engine->noteWrite(table, id, rc);
    if (rc != 0)
        NoteFailedStoreWrite();
    if (storeWriteHook != nullptr)
        storeWriteHook();
    return rc;
}

static int WriteNumber(int table, int column, int id, unsigned value)
{
    NoteWriteStarting();
    int rc = Store.engine != nullptr ? Store.engine->writeNumber(table, column, id, value) : -1;
    return FinishWrite(rc, table, id);
}

static int WriteText(int table, int column, int id, const char* text)
{
    NoteWriteStarting();
    int rc = Store.engine != nullptr && text != nullptr ? Store.engine->writeText(table, column, id, text) : -1;
    return FinishWrite(rc, table, id);
}

static int Touch(int table, int id)
{
    NoteWriteStarting();
    return FinishWrite(Store.engine != nullptr ? Store.engine->touch(table, id) : -1, table, id);
}

static int MarkDeleted(int table, int id)
{
    NoteWriteStarting();
    return FinishWrite(Store.engine != nullptr ? Store.engine->markDeleted(table, id) : -1, table, id);
}

static int InsertPlaceholder(int table)
{
    NoteWriteStarting();
    int id = -1;
    if (Store.engine == nullptr || Store.engine->insertPlaceholder(table, &id) != 0)
        return FinishWrite(-1, table, -1);
    FinishWrite(0, table, id);
    return id;
}

// ---------------------------------------------------------------------------
// Reservations
// ---------------------------------------------------------------------------

int FirstReservationId(void)
{
    return FirstId(kReservationsTable);
}

int NextReservationId(int id)
{
    return NextId(kReservationsTable, id);
}

int GetReservationService(int id)
{
    return ReadNumber(kReservationsTable, kColumnService, id);
}

int GetReservationPeople(int id)
{
    return ReadNumber(kReservationsTable, kColumnPeople, id);
}

int GetReservationDate(char* buf, int id)
{
    return ReadText(kReservationsTable, kColumnDate, buf, kDateTextSize, id);
}

int GetReservationName(char* buf, int id)
{
    return ReadText(kReservationsTable, kColumnName, buf, kTextCapacity, id);
}

int GetReservationPhone(char* buf, int id)
{
    return ReadText(kReservationsTable, kColumnPhone, buf, kTextCapacity, id);
}

int GetReservationComment(char* buf, int id)
{
    return ReadText(kReservationsTable, kColumnComment, buf, kTextCapacity, id);
}

// The evening's fields are there only once the book has their columns.
static int ReadEveningText(int column, char* buf, int id)
{
    return Store.eveningColumns ? ReadText(kReservationsTable, column, buf, kTextCapacity, id) : -1;
}

// An empty text is stored as NULL, as other programs reading the book expect
// of an unset time or of no kept table.
static int WriteEveningText(int column, int id, const char* text)
{
    if (!Store.eveningColumns || text == nullptr)
        return FinishWrite(-1, kReservationsTable, id);
    NoteWriteStarting();
    int rc = Store.engine != nullptr ? Store.engine->writeText(kReservationsTable, column, id,
                                                               text[0] != 0 ? text : nullptr)
                                     : -1;
    return FinishWrite(rc, kReservationsTable, id);
}

int GetReservationStatus(int id)
{
    if (!Store.eveningColumns)
        return -1;
    int status = ReadNumber(kReservationsTable, kColumnStatus, id);
    return status < 0 || status > kStatusCancelled ? kStatusBooked : status;
}

int GetReservationTime(char* buf, int id)
{
    return ReadEveningText(kColumnTime, buf, id);
}

int GetReservationTables(char* buf, int id)
{
    return ReadEveningText(kColumnTables, buf, id);
}

int SetReservationStatus(int id, int status)
{
    if (!Store.eveningColumns || status < kStatusBooked || status > kStatusCancelled)
        return FinishWrite(-1, kReservationsTable, id);
    return WriteNumber(kReservationsTable, kColumnStatus, id, (unsigned)status);
}

int SetReservationTime(int id, const char* text)
{
    return WriteEveningText(kColumnTime, id, text);
}

int SetReservationTables(int id, const char* text)
{
    return WriteEveningText(kColumnTables, id, text);
}

int ParseTimeOfDay(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return -1;
    int hours = 0, minutes = 0, i = 0;
    for (; text[i] >= '0' && text[i] <= '9' && i < 2; i++)
        hours = hours * 10 + (text[i] - '0');
    if (i == 0 || (text[i] != ':' && text[i] != 'h' && text[i] != 'H' && text[i] != '.'))
        return -1;
    int j = i + 1;
    for (; text[j] >= '0' && text[j] <= '9' && j < i + 3; j++)
        minutes = minutes * 10 + (text[j] - '0');
    if (j != i + 3 || text[j] != 0 || hours > 23 || minutes > 59)
        return -1;
    return hours * 60 + minutes;
}

void FormatTimeOfDay(char* buf, int size, int minutes)
{
    if (minutes < 0 || minutes >= 24 * 60)
        snprintf(buf, (size_t)size, "%s", "");
    else
        snprintf(buf, (size_t)size, "%02d:%02d", minutes / 60, minutes % 60);
}

int ReservationIsLive(int id)
{
    return IsLive(kReservationsTable, id);
}

int SetReservationName(int id, const char* text)
{
    return WriteText(kReservationsTable, kColumnName, id, text);
}

int SetReservationPhone(int id, const char* text)
{
    return WriteText(kReservationsTable, kColumnPhone, id, text);
}

int SetReservationComment(int id, const char* text)
{
    return WriteText(kReservationsTable, kColumnComment, id, text);
}

int SetReservationPeople(int id, int people)
{
    return WriteNumber(kReservationsTable, kColumnPeople, id, (unsigned)people);
}

int SetReservationService(int id, int serviceId)
{
    return WriteNumber(kReservationsTable, kColumnService, id, (unsigned)serviceId);
}

int SetReservationDate(int id, unsigned day, unsigned month, unsigned year)
{
    NoteWriteStarting();
    int rc = Store.engine != nullptr ? Store.engine->writeDate(id, year, month, day) : -1;
    return FinishWrite(rc, kReservationsTable, id);
}

int TouchReservation(int id)
{
    return Touch(kReservationsTable, id);
}

int DeleteReservation(int id)
{
    return MarkDeleted(kReservationsTable, id);
}

int NewReservation(void)
{
    return InsertPlaceholder(kReservationsTable);
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

int FirstServiceId(void)
{
    return FirstId(kServicesTable);
}

int NextServiceId(int id)
{
    return NextId(kServicesTable, id);
}

int GetServiceName(char* buf, int id)
{
    return ReadText(kServicesTable, kColumnName, buf, kTextCapacity, id);
}

int ServiceIsLive(int id)
{
    return IsLive(kServicesTable, id);
}

int SetServiceName(int id, const char* text)
{
    return WriteText(kServicesTable, kColumnName, id, text);
}

int TouchService(int id)
{
    return Touch(kServicesTable, id);
}

int DeleteService(int id)
{
    return MarkDeleted(kServicesTable, id);
}

int NewService(void)
{
    return InsertPlaceholder(kServicesTable);
}

// ---------------------------------------------------------------------------
// Table categories
// ---------------------------------------------------------------------------

int FirstTableCategoryId(void)
{
    return FirstId(kTableCategoriesTable);
}

int NextTableCategoryId(int id)
{
    return NextId(kTableCategoriesTable, id);
}

int GetTableCapacity(int id)
{
    return ReadNumber(kTableCategoriesTable, kColumnCapacity, id);
}

int GetTableNumber(int id)
{
    return ReadNumber(kTableCategoriesTable, kColumnNumber, id);
}

int GetTableCategoryName(char* buf, int id)
{
    return ReadText(kTableCategoriesTable, kColumnName, buf, kTextCapacity, id);
}

int TableCategoryIsLive(int id)
{
    return IsLive(kTableCategoriesTable, id);
}

int SetTableCategoryName(int id, const char* text)
{
    return WriteText(kTableCategoriesTable, kColumnName, id, text);
}

int SetTableCapacity(int id, int capacity)
{
    return WriteNumber(kTableCategoriesTable, kColumnCapacity, id, (unsigned)capacity);
}

int SetTableNumber(int id, int number)
{
    return WriteNumber(kTableCategoriesTable, kColumnNumber, id, (unsigned)number);
}

int TouchTableCategory(int id)
{
    return Touch(kTableCategoriesTable, id);
}

int DeleteTableCategory(int id)
{
    return MarkDeleted(kTableCategoriesTable, id);
}

int NewTableCategory(void)
{
    return InsertPlaceholder(kTableCategoriesTable);
}

// ---------------------------------------------------------------------------
// A record as stored, for the editors' look at others' changes
// ---------------------------------------------------------------------------

static int CopyStoredRow(void* arg, int columnCount, char** columnTexts, char**)
{
    StoredFields* fields = (StoredFields*)arg;
    int count = columnCount < kStoredFieldsMax ? columnCount : kStoredFieldsMax;
    for (int c = 0; c < count; c++)
        snprintf(fields->texts[c], sizeof fields->texts[c], "%s", columnTexts[c] != nullptr ? columnTexts[c] : "");
    fields->count = count;
    return 0;
}

// One statement, so that the fields are all of one moment; inside a write
// transaction that moment is the transaction's (on a server, after the lock
// that IsLive took on the row).
static int ReadStoredRow(int table, const int* columns, int columnCount, int id, StoredFields* fields)
{
    memset(fields, 0, sizeof *fields);
    fields->id = id;
    char sql[512];
    int used = snprintf(sql, sizeof sql, "SELECT ");
    for (int c = 0; c < columnCount && used < (int)sizeof sql; c++)
        used += snprintf(sql + used, sizeof sql - (size_t)used, "%s%s", c > 0 ? "," : "", kBookColumnNames[columns[c]]);
    if (used < (int)sizeof sql)
        snprintf(sql + used, sizeof sql - (size_t)used, " FROM %s WHERE deleted=0 AND id=%d", kBookTableNames[table], id);
    if (ExecStatement(sql, CopyStoredRow, fields, nullptr) != 0) {
        fields->count = 0;
        return -1;
    }
    return fields->count > 0 ? 1 : 0;
}

int ReadStoredReservation(int id, StoredFields* fields)
{
    static const int kColumns[kStoredFieldsMax] = {kColumnName,    kColumnPhone,  kColumnComment,
                                                   kColumnPeople,  kColumnService, kColumnDate,
                                                   kColumnStatus,  kColumnTime,   kColumnTables};
    // A book of an earlier version has not the evening's columns yet.
    return ReadStoredRow(kReservationsTable, kColumns, Store.eveningColumns ? 9 : 6, id, fields);
}

int ReadStoredService(int id, StoredFields* fields)
{
    static const int kColumns[1] = {kColumnName};
    return ReadStoredRow(kServicesTable, kColumns, 1, id, fields);
}

int ReadStoredTableCategory(int id, StoredFields* fields)
{
    static const int kColumns[3] = {kColumnName, kColumnCapacity, kColumnNumber};
    return ReadStoredRow(kTableCategoriesTable, kColumns, 3, id, fields);
}

int SameStoredFields(const StoredFields* a, const StoredFields* b)
{
    if (a->id != b->id || a->count != b->count)
        return 0;
    for (int c = 0; c < a->count && c < kStoredFieldsMax; c++) {
        if (strcmp(a->texts[c], b->texts[c]) != 0)
            return 0;
    }
    return 1;
}
