// The caches' rows read from a SQLite file: the services and table
// categories, every live reservation, and the rows a refresh reads again
// after the store's own writes, one statement step per id.
//
// A load reads the rows and the file's mark (its data and schema versions)
// in one read of the file, so that a commit of another program lands before
// or after them, never between: the write tracker (caches_refresh.cpp)
// compares that mark with the file at the next load.
#include "store/sqlite/sqlite_engine.h"

#include "store/caches_internal.h"

#include <limits.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>

// Room of the buffer into which the one-field reads copy a number's text.
enum { kIntTextCapacity = 32 };

// ---------------------------------------------------------------------------
// Columns
// ---------------------------------------------------------------------------

enum { kCacheSelectCapacity = 160 };

// Prepares one SELECT on the file; null when there is none or it fails.
static sqlite3_stmt* PrepareCacheSelect(const char* sql)
{
    if (Store.db == nullptr)
        return nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(Store.db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// The integer value of a column as the one-field reads give it: the column
// text cut to 31 characters and read by ParseDecimal. A stored integer (the
// usual case) is read as an integer, skipping the text, and clamped as
// ParseDecimal clamps.
//
// The column is taken once as a value and read through it: each column call
// of the engine enters and leaves the connection, and with years of
// reservations those calls would cost a noticeable part of the load. The
// connection is only ever used from one thread, where the engine allows it.
static int ValueAsInt(sqlite3_value* value)
{
    int type = sqlite3_value_type(value);
    if (type == SQLITE_INTEGER) {
        sqlite3_int64 number = sqlite3_value_int64(value);
        if (number > INT_MAX)
            return INT_MAX;
        if (number < INT_MIN)
            return INT_MIN;
        return (int)number;
    }
    if (type == SQLITE_NULL)
        return 0;
    const char* text = (const char*)sqlite3_value_text(value);
    char buf[kIntTextCapacity];
    memset(buf, 0, sizeof buf);
    if (text != nullptr)
        strncpy(buf, text, sizeof buf - 1);
    return ParseDecimal(buf);
}

static int ColumnAsInt(sqlite3_stmt* statement, int column)
{
    return ValueAsInt(sqlite3_column_value(statement, column));
}

// ---------------------------------------------------------------------------
// Services and table categories
// ---------------------------------------------------------------------------

// A failing step ends the rows early, as a failing enumeration does; a
// negative id ends them too, as it ends the id enumeration.
int SqliteLoadNumberRows(const char* sql, int** arrays, int fieldCount, int* complete)
{
    *complete = 0;
    int room = kInitialRoom;
    int failed = 0;
    for (int f = 0; f < fieldCount; f++) {
        arrays[f] = (int*)AllocateCacheArray(room, sizeof(int));
        if (arrays[f] == nullptr)
            failed = 1;
    }
    int count = 0;
    int rc = SQLITE_ERROR;
    sqlite3_stmt* statement = failed ? nullptr : PrepareCacheSelect(sql);
    while (statement != nullptr && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        int id = ColumnAsInt(statement, 0);
        if (id < 0) {
            rc = SQLITE_DONE;
            break;
        }
        if (count == room) {
            room *= 2;
            for (int f = 0; f < fieldCount && !failed; f++)
                failed = GrowCacheArray((void**)&arrays[f], room, sizeof(int)) != 0;
            if (failed)
                break;
        }
        arrays[0][count] = id;
        for (int f = 1; f < fieldCount; f++)
            arrays[f][count] = ColumnAsInt(statement, f);
        count++;
    }
    sqlite3_finalize(statement);
    if (failed) {
        for (int f = 0; f < fieldCount; f++) {
            free(arrays[f]);
            arrays[f] = nullptr;
        }
        return -1;
    }
    for (int f = 0; f < fieldCount; f++)
        TrimCacheArray((void**)&arrays[f], count, sizeof(int));
    *complete = rc == SQLITE_DONE;
    return count;
}

// ---------------------------------------------------------------------------
// Reservations
// ---------------------------------------------------------------------------

// Reads one row of kSelectLiveReservation(s) into position `p` of the cache's
// arrays, which have room for it; gives the key of the row.
static DateKey ReadReservationRow(sqlite3_stmt* statement, ReservationCacheData* cache, int p, int id)
{
    int serviceId = ColumnAsInt(statement, 1);
    cache->ids[p] = id;
    cache->serviceIds[p] = serviceId;
    cache->covers[p] = ColumnAsInt(statement, 2);
    // NULL reads as an empty text, as in the one-field read.
    char* slot = cache->dateTexts[p];
    int length = CopyDateText(slot, (const char*)sqlite3_value_text(sqlite3_column_value(statement, 3)));
    int status = sqlite3_column_type(statement, 4) == SQLITE_NULL ? kStatusBooked : ColumnAsInt(statement, 4);
    FillEvening(&cache->evenings[p], status, (const char*)sqlite3_column_text(statement, 5),
                (const char*)sqlite3_column_text(statement, 6));
    return DateKeyOfText(serviceId, slot, length);
}

// Most rows a reservation cache is given room for at once before the rows are
// read: a million reservations, about 76 MB of address space, most of it
// never touched when the rows are fewer.
enum { kLargestFirstRoom = 1 << 20 };

// Room for the live reservations of a first load: the largest id (one read
// down the table's tree), since ids are given in ascending order and every
// live row of the load has an id from 0 to it. Arrays of that room from the
// start are neither copied while they grow nor faulted in twice. Never less
// than kInitialRoom nor more than kLargestFirstRoom; a file with rows beyond
// it makes the arrays grow as they go.
static int FirstRoomForReservations(void)
{
    sqlite3_stmt* statement = PrepareCacheSelect("SELECT max(id) FROM RESERVATIONS");
    sqlite3_int64 largest = 0;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
        largest = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (largest < kInitialRoom)
        return kInitialRoom;
    return largest >= kLargestFirstRoom ? kLargestFirstRoom : (int)largest + 1;
}

// The id of the current row: the row id, always an integer. A negative id
// ends the rows, as it ends the id enumeration.
static int RowIdOf(sqlite3_stmt* statement)
{
    sqlite3_int64 rowId = sqlite3_value_int64(sqlite3_column_value(statement, 0));
    if (rowId < 0)
        return -1;
    return rowId > INT_MAX ? INT_MAX : (int)rowId;
}

// Loads the whole reservation cache with one SELECT into new arrays (or into
// the kept ones, which it takes over) and indexes each row as it arrives. 0,
// or -3 when out of memory (nothing is then held, nothing kept). *complete
// tells whether every live row was read (no failing step, no negative id).
static int LoadAllReservations(int* complete)
{
    *complete = 0;
    // The arrays of the dropped cache, if any, are filled again: memory that
    // is already there, of about the right size, costs no page faults.
    ReservationCacheData cache = KeptReservations;
    memset(&KeptReservations, 0, sizeof KeptReservations);
    FreeDayIndex();
    int room = kInitialRoom;
    int failed = 0;
    if (cache.ids != nullptr) {
        room = cache.count + cache.count / 8 + kInitialRoom;
        failed = GrowReservationArrays(&cache, room) != 0;
    } else {
        room = FirstRoomForReservations();
        failed = AllocateReservationArrays(&cache, room) != 0;
    }
    IndexBuilder b;
    if (failed || BeginIndex(&b, room) != 0) {
        ReleaseReservationArrays(&cache);
        return -3;
    }

    int count = 0;
    int rc = SQLITE_ERROR;
    char sql[kCacheSelectCapacity];
    snprintf(sql, sizeof sql, "SELECT %s FROM RESERVATIONS WHERE deleted=0 ORDER BY id", ReservationCacheColumns());
    sqlite3_stmt* statement = PrepareCacheSelect(sql);
    while (statement != nullptr && (rc = sqlite3_step(statement)) == SQLITE_ROW) {
        int id = RowIdOf(statement);
        if (id < 0)
            break;
        TABLORA_ASSERT((count == 0 || id >= cache.ids[count - 1]) && "the rows come in ascending id order");
        if (count == room) {
            room *= 2;
            failed = GrowReservationArrays(&cache, room) != 0 ||
                     GrowCacheArray((void**)&b.next, room, sizeof(int)) != 0;
            if (failed)
                break;
        }
        DateKey key = ReadReservationRow(statement, &cache, count, id);
        if (AddToIndex(&b, count, &key) != 0) {
            failed = 1;
            break;
        }
        count++;
    }
    sqlite3_finalize(statement);
    if (failed || FinishIndex(&b, count) != 0) {
        AbandonIndex(&b);
        ReleaseReservationArrays(&cache);
        return -3;
    }
    TrimReservationArrays(&cache, count);
    cache.count = count;
    cache.loaded = 1;
    ReservationCache = cache;
    *complete = rc == SQLITE_DONE;
    return 0;
}

// ---------------------------------------------------------------------------
// The file's mark, and the refresh of the kept arrays
// ---------------------------------------------------------------------------

// The single integer of a statement such as a PRAGMA; -1 when it fails.
static int ReadOneInt(const char* sql)
{
    sqlite3_stmt* statement = PrepareCacheSelect(sql);
    int value = -1;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// The data version comes first: its read starts the read of the file, and
// the engine counts another connection's commit when a read starts.
int SqliteReadMark(BookMark* mark)
{
    mark->dataVersion = ReadOneInt("PRAGMA data_version");
    mark->schemaVersion = ReadOneInt("PRAGMA main.schema_version");
    mark->tempVersion = ReadOneInt("PRAGMA temp.schema_version");
    mark->hasTriggers = ReadOneInt("SELECT (SELECT count(*) FROM sqlite_master WHERE type='trigger')"
                                   "+(SELECT count(*) FROM sqlite_temp_master WHERE type='trigger')>0");
    return mark->dataVersion >= 0 && mark->schemaVersion >= 0 && mark->tempVersion >= 0 &&
                   mark->hasTriggers >= 0
               ? 0
               : -1;
}

long long SqliteChangesMade(void)
{
    return Store.db != nullptr ? (long long)sqlite3_total_changes64(Store.db) : 0;
}

static int FindFileRow(void* arg, int id)
{
    sqlite3_stmt* statement = (sqlite3_stmt*)arg;
    sqlite3_reset(statement);
    sqlite3_bind_int(statement, 1, id);
    int rc = sqlite3_step(statement);
    return rc == SQLITE_ROW ? 1 : rc == SQLITE_DONE ? 0 : -1;
}

static DateKey WriteFileRow(void* arg, ReservationCacheData* cache, int p, int id)
{
    return ReadReservationRow((sqlite3_stmt*)arg, cache, p, id);
}

// Brings the kept arrays and their index up to date by reading again the
// rows that the store's writes touched, and makes them the cache; the file is
// as `mark` says (read in the same read of the file). 0; -1 when they cannot
// be used (none kept, a change not known, a failing read, no memory), and
// then nothing is kept.
static int RefreshKeptReservations(const BookMark* mark)
{
    if (KeptReservations.ids == nullptr || !TrackerKnowsEveryChange(mark))
        return -1;
    const int* ids = nullptr;
    int count = TrackedWriteIds(&ids);
    char sql[kCacheSelectCapacity];
    snprintf(sql, sizeof sql, "SELECT %s FROM RESERVATIONS WHERE deleted=0 AND id=?1", ReservationCacheColumns());
    sqlite3_stmt* statement = PrepareCacheSelect(sql);
    if (statement == nullptr)
        return -1;
    RowSource source = {FindFileRow, WriteFileRow, statement};
    int result = RefreshKeptEntries(ids, count, &source);
    sqlite3_finalize(statement);
    return result;
}

// ---------------------------------------------------------------------------
// The load
// ---------------------------------------------------------------------------

// Starts one read of the file for a load, so that the rows and the mark they
// are later compared with are read together: a commit of another program can
// land before or after them, never between (it waits for the read to end, or
// finds the file locked and tries again). 1 when a read was started here, 0
// when the connection is inside a transaction already (which reads as one),
// -1 when none could be started.
static int BeginFileRead(void)
{
    if (Store.db == nullptr)
        return -1;
    if (!sqlite3_get_autocommit(Store.db))
        return 0;
    return SqliteExec("BEGIN", nullptr, nullptr, nullptr) == 0 ? 1 : -1;
}

// Ends a read that BeginFileRead started (started 1); never leaves it open.
static void EndFileRead(int started)
{
    if (started != 1 || Store.db == nullptr || sqlite3_get_autocommit(Store.db))
        return;
    if (SqliteExec("COMMIT", nullptr, nullptr, nullptr) != 0)
        SqliteExec("ROLLBACK", nullptr, nullptr, nullptr);
}

// Gives 0 or -3 (never -1: a file that cannot be read loads what it gave,
// and *complete says it was cut short).
int SqliteLoadReservations(int* complete)
{
    int started = BeginFileRead();
    BookMark mark;
    int markKnown = started >= 0 && SqliteReadMark(&mark) == 0;
    // After the store's own writes only the rows they touched are read again.
    int rowsComplete = 1;
    int result = 0;
    if (!(markKnown && RefreshKeptReservations(&mark) == 0) && LoadAllReservations(&rowsComplete) != 0)
        result = -3;
    // Rows the file cannot give because it is damaged (not because it is
    // busy): the book is never shown in part as if whole, nor written.
    int code = Store.db ? sqlite3_errcode(Store.db) : SQLITE_OK;
    if (!rowsComplete && (code == SQLITE_CORRUPT || code == SQLITE_NOTADB))
        Store.damaged = 1;
    if (result == 0) {
        ReservationDayIndex.lastPosition = -1;
        if (ReservationLoadHook != nullptr)
            ReservationLoadHook();
    }
    *complete = result == 0 && rowsComplete && started >= 0;
    // A cache cut short is never brought up to date: the next load reads all.
    if (result == 0 && rowsComplete && markKnown)
        StartTrackingWrites(&mark);
    else
        ForgetStoreWrites();
    EndFileRead(started);
    return result;
}
