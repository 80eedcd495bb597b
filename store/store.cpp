// The open book whatever its engine: choosing the engine when a book opens,
// the statements run directly and the two row readers through which they hand
// rows back, the write transactions, the look for others' changes, and the
// book's name as messages show it.
//
// This file and the engines' folders are the only ones that know there is
// more than one engine: everything else calls Store.engine's operations
// through the functions of store.h.
#include "store/store.h"
#include "store/store_engine.h"
#include "store/pg/pg_engine.h"

#include "platform/platform.h"

#include <stdio.h>
#include <string.h>
#include <sys/random.h>

StoreState Store;

// The code an engine gives for a statement with no book open (SQLite's
// SQLITE_MISUSE, which the SQLite engine gave before there were two).
enum { kNoBookCode = 21 };

// Room for the program's directory (511 characters at most) and the file name.
enum { kStorePathCapacity = 1024 };

const char* const kBookTableNames[3] = {"RESERVATIONS", "SERVICES", "RESOURCES"};
const char* const kBookColumnNames[kBookColumnCount] = {
    "name", "people", "phone", "comment", "service", "date", "capacity", "number", "status", "time", "tables"};

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

int IsServerBook(const char* book)
{
    return book != nullptr &&
           (strncmp(book, "postgresql://", 13) == 0 || strncmp(book, "postgres://", 11) == 0);
}

const StoreEngine* EngineOfBook(const char* book)
{
    return IsServerBook(book) ? &ServerEngine : &SqliteEngine;
}

int OpenStoreAt(const char* path)
{
    if (path == nullptr)
        return -1;
    CloseStore();
    // The engine is chosen here, once: the opening's own statements (the
    // probes and seeds) already run through it.
    Store.engine = EngineOfBook(path);
    int result = Store.engine->open(path);
    if (result != 0)
        Store.engine = nullptr;
    return result;
}

int OpenStore(void)
{
    char dir[kStorePathCapacity];
    char path[kStorePathCapacity];
    if (PlatformProgramDir(dir, (int)sizeof dir) < 0)
        return -1;
    if (PlatformJoinPath(path, (int)sizeof path, dir, "tablora.sql") < 0)
        return -1;
    return OpenStoreAt(path);
}

static int storeWriteOpen;   // 1 between a successful BeginStoreWrite and its end
static int storeWriteFailed; // 1 once a write of the open transaction failed

void CloseStore(void)
{
    // Closing rolls back a transaction still open; its writes never land.
    storeWriteOpen = 0;
    storeWriteFailed = 0;
    ForgetStoreWrites();
    ForgetReadValues();
    ForgetNewReservationToken();
    Store.engine = nullptr;
    Store.damaged = 0;
    // Both engines let go, whichever was open: each holds nothing when its
    // book was not the open one.
    SqliteEngine.close();
    ServerEngine.close();
}

// ---------------------------------------------------------------------------
// Statements and row readers
// ---------------------------------------------------------------------------

int ExecStatement(const char* sql, RowCallback callback, void* arg, int* engineCode)
{
    if (Store.engine == nullptr || sql == nullptr) {
        if (engineCode)
            *engineCode = kNoBookCode;
        return -1;
    }
    return Store.engine->exec(sql, callback, arg, engineCode);
}

int ParseDecimal(const char* text)
{
    if (text == nullptr)
        return 0;
    while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r' || *text == '\v' ||
           *text == '\f')
        text++;
    int negative = 0;
    if (*text == '-' || *text == '+') {
        negative = (*text == '-');
        text++;
    }
    // Clamped rather than wrapped: a stored number never exceeds an int, but a
    // damaged file must not make the conversion overflow.
    long long value = 0;
    while (*text >= '0' && *text <= '9') {
        if (value < 2147483648LL)
            value = value * 10 + (*text - '0');
        text++;
    }
    if (negative)
        value = -value;
    if (value > 2147483647LL)
        value = 2147483647LL;
    if (value < -2147483647LL - 1)
        value = -2147483647LL - 1;
    return (int)value;
}

int ReadIntColumn(void* arg, int columnCount, char** columnTexts, char**)
{
    if (arg == nullptr || columnCount < 1)
        return 0;
    *(int*)arg = ParseDecimal(columnTexts[0]);
    return 0;
}

int CopyTextColumn(void* arg, int columnCount, char** columnTexts, char**)
{
    TextSink* sink = (TextSink*)arg;
    if (sink == nullptr || sink->buf == nullptr || sink->size < 1 || columnCount < 1)
        return 0;
    const char* text = columnTexts[0] ? columnTexts[0] : "";
    size_t length = strlen(text);
    if (length > (size_t)(sink->size - 1))
        length = (size_t)(sink->size - 1);
    memcpy(sink->buf, text, length);
    sink->buf[length] = '\0';
    return 0;
}

// ---------------------------------------------------------------------------
// Write transactions
// ---------------------------------------------------------------------------

int BeginStoreWrite(void)
{
    if (Store.engine == nullptr || storeWriteOpen || Store.damaged)
        return -1;
    if (Store.engine->beginWrite() != 0)
        return -1;
    storeWriteOpen = 1;
    storeWriteFailed = 0;
    return 0;
}

void RollbackStoreWrite(void)
{
    if (!storeWriteOpen)
        return;
    storeWriteOpen = 0;
    storeWriteFailed = 0;
    if (Store.engine != nullptr)
        Store.engine->rollbackWrite();
    // The reservation cache may hold rows that no longer exist.
    NoteStoreWriteEnded(1);
}

int CommitStoreWrite(void)
{
    if (!storeWriteOpen)
        return -1;
    if (storeWriteFailed || Store.engine->commitWrite() != 0) {
        // A commit that could not finish (a reader holding the file) leaves
        // the transaction open: give it up rather than leave it pending.
        RollbackStoreWrite();
        return -1;
    }
    storeWriteOpen = 0;
    NoteStoreWriteEnded(0);
    return 0;
}

int StoreWriteOpen(void)
{
    return storeWriteOpen;
}

void NoteFailedStoreWrite(void)
{
    if (storeWriteOpen)
        storeWriteFailed = 1;
}

// ---------------------------------------------------------------------------
// Others' changes and backups
// ---------------------------------------------------------------------------

int BookChangedElsewhere(void)
{
    if (Store.engine == nullptr)
        return -1;
    return Store.engine->changedElsewhere();
}

int RefreshFromElsewhere(void)
{
    if (Store.engine == nullptr)
        return -1;
    // Until the refresh is whole, the paint keeps drawing what it read.
    if (Store.engine->refreshFromElsewhere() != 0)
        return -1;
    ForgetReadValues();
    return 0;
}

int MakeRowToken(char* token)
{
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != (ssize_t)sizeof bytes)
        return -1;
    for (int i = 0; i < 16; i++)
        snprintf(token + 2 * i, 3, "%02x", bytes[i]);
    return 0;
}

void ChooseNewReservationToken(void)
{
    if (MakeRowToken(Store.newReservationToken) != 0)
        Store.newReservationToken[0] = 0;
}

void ForgetNewReservationToken(void)
{
    Store.newReservationToken[0] = 0;
}

int StoreServerAway(void)
{
    return Store.engine != nullptr && Store.engine->serverAway != nullptr && Store.engine->serverAway();
}

long long CountStoreWrites(void)
{
    if (Store.engine == nullptr)
        return -1;
    return Store.engine->countWrites();
}

// ---------------------------------------------------------------------------
// The book's name in messages
// ---------------------------------------------------------------------------

void ShownBookName(const char* book, char* shown, int size)
{
    if (size < 1)
        return;
    shown[0] = 0;
    if (book == nullptr)
        return;
    // A server's address is shown as libpq reads it, so that no spelling of
    // a password can slip past a reading of our own.
    if (IsServerBook(book)) {
        PgShownAddress(book, shown, size);
        return;
    }
    snprintf(shown, (size_t)size, "%s", book);
}

int BookNameHoldsPassword(const char* book)
{
    return IsServerBook(book) && PgAddressHoldsPassword(book);
}

void HideBookPassword(char* book)
{
    if (!BookNameHoldsPassword(book))
        return;
    char shown[kStorePathCapacity];
    ShownBookName(book, shown, (int)sizeof shown);
    size_t length = strlen(book);
    size_t kept = strlen(shown);
    if (kept > length)
        kept = length;
    memcpy(book, shown, kept);
    memset(book + kept, 0, length - kept);
}
