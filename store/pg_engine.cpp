// The connection to a book on a PostgreSQL server: opening it (creating and
// seeding the tables of a new database exactly as a new SQLite file is
// seeded), running statements with their texts converted between the
// program's Windows-1252 and the server's UTF-8, and the write transactions.
//
// Engine messages are never shown; an opening that fails gives the same
// result codes as the SQLite engine.
#include "store/pg_engine.h"
#include "store/book_tables.h"

#include "app/ui_state.h"

#include <libpq-fe.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static PGconn* serverBook; // the open connection, or null
static long statementsSent; // statements handed to libpq since the start

// The engine code given for every failure of a statement on the server: the
// SQLite engine's code for a plain SQL error, which is what callers test for.
enum { kServerStatementError = 1 };

// A text converted for the server takes at most three bytes per byte.
enum { kServerTextCapacity = 3 * kTextCapacity };

pg_conn* ServerConnection(void)
{
    return serverBook;
}

int StoreOnServer(void)
{
    return serverBook != nullptr;
}

int IsServerBook(const char* book)
{
    return book != nullptr &&
           (strncmp(book, "postgresql://", 13) == 0 || strncmp(book, "postgres://", 11) == 0);
}

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

// The characters of the bytes 0x80 to 0x9F; the five bytes that Windows-1252
// leaves undefined keep the control character of their own number.
static const unsigned short kHighCharacters[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

int TextToServer(const char* text, char* out, int size)
{
    int n = 0;
    if (size < 1)
        return 0;
    for (const unsigned char* p = (const unsigned char*)text; p != nullptr && *p; p++) {
        unsigned c = *p;
        if (c >= 0x80 && c < 0xA0)
            c = kHighCharacters[c - 0x80];
        char bytes[3];
        int length;
        if (c < 0x80) {
            bytes[0] = (char)c;
            length = 1;
        } else if (c < 0x800) {
            bytes[0] = (char)(0xC0 | (c >> 6));
            bytes[1] = (char)(0x80 | (c & 0x3F));
            length = 2;
        } else {
            bytes[0] = (char)(0xE0 | (c >> 12));
            bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = (char)(0x80 | (c & 0x3F));
            length = 3;
        }
        if (n + length > size - 1)
            break;
        memcpy(out + n, bytes, (size_t)length);
        n += length;
    }
    out[n] = 0;
    return n;
}

// The Windows-1252 byte of a character, or '?' when there is none.
static char ByteOfCharacter(unsigned c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return (char)c;
    for (int i = 0; i < 32; i++) {
        if (kHighCharacters[i] == c)
            return (char)(0x80 + i);
    }
    return '?';
}

int TextFromServer(const char* text, char* out, int size)
{
    int n = 0;
    if (size < 1)
        return 0;
    const unsigned char* p = (const unsigned char*)text;
    while (p != nullptr && *p && n < size - 1) {
        unsigned c = *p;
        int more = 0;
        if (c >= 0xF0) {
            c &= 0x07;
            more = 3;
        } else if (c >= 0xE0) {
            c &= 0x0F;
            more = 2;
        } else if (c >= 0xC0) {
            c &= 0x1F;
            more = 1;
        }
        p++;
        // The server hands back valid UTF-8; a cut sequence still ends here.
        while (more > 0 && (*p & 0xC0) == 0x80) {
            c = (c << 6) | (*p & 0x3F);
            p++;
            more--;
        }
        out[n++] = more == 0 ? ByteOfCharacter(c) : '?';
    }
    out[n] = 0;
    return n;
}

// ---------------------------------------------------------------------------
// Statements
// ---------------------------------------------------------------------------

// Whether the result of `sql` is a success; a COMMIT of a transaction that
// failed reports ROLLBACK, and that is a failure.
static int ResultSucceeded(const char* sql, PGresult* result)
{
    ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return 0;
    return strncmp(sql, "COMMIT", 6) != 0 || strcmp(PQcmdStatus(result), "COMMIT") == 0;
}

int PgConnectionOpen(void)
{
    return serverBook != nullptr && PQstatus(serverBook) == CONNECTION_OK;
}

static int ConnectionOpen(void)
{
    return PgConnectionOpen();
}

pg_result* PgRun(const char* sql, int count, const char* const* values)
{
    if (!ConnectionOpen())
        return nullptr;
    statementsSent++;
    return PQexecParams(serverBook, sql, count, nullptr, values, nullptr, nullptr, 0);
}

pg_result* PgRunWithIds(const char* sql, const int* ids, int count)
{
    // The ids as one array parameter: {1,2,3}, at most 11 bytes an id.
    int size = 12 * (count > 0 ? count : 1) + 3;
    char* list = (char*)malloc((size_t)size);
    if (list == nullptr)
        return nullptr;
    int n = 0;
    list[n++] = '{';
    for (int i = 0; i < count; i++)
        n += snprintf(list + n, (size_t)(size - n), "%s%d", i > 0 ? "," : "", ids[i]);
    list[n++] = '}';
    list[n] = 0;
    const char* values[1] = {list};
    PGresult* result = PgRun(sql, 1, values);
    free(list);
    return result;
}

long PgStatementsSent(void)
{
    return statementsSent;
}

// Whether a statement run directly may have written to the book, so that the
// caches can no longer be brought up to date from the writes they know of:
// anything but one query, a transaction's control or a session's setting.
static int MayHaveWritten(const char* sql, PGresult* result)
{
    static const char* const kHarmless[] = {"SELECT", "BEGIN", "COMMIT", "ROLLBACK", "SET", "LISTEN", "SHOW"};
    // Several statements in one text: only the last one's status is known.
    const char* semicolon = strchr(sql, ';');
    if (semicolon != nullptr && semicolon[strspn(semicolon, "; \t\r\n")] != 0)
        return 1;
    const char* status = PQcmdStatus(result);
    for (const char* harmless : kHarmless) {
        size_t length = strlen(harmless);
        if (strncmp(status, harmless, length) == 0 && (status[length] == 0 || status[length] == ' '))
            return 0;
    }
    return 1;
}

int PgExecStatement(const char* sql, RowCallback callback, void* arg, int* engineCode)
{
    if (!ConnectionOpen() || sql == nullptr) {
        if (engineCode)
            *engineCode = kServerStatementError;
        return -1;
    }
    int sqlSize = 3 * (int)strlen(sql) + 1;
    char* serverSql = (char*)malloc((size_t)sqlSize);
    if (serverSql == nullptr)
        return -1;
    TextToServer(sql, serverSql, sqlSize);
    statementsSent++;
    PGresult* result = PQexec(serverBook, serverSql);
    free(serverSql);
    // A write the store's operations do not know of: the caches and texts
    // are read whole next time, and the other desks are told "everything".
    if (result != nullptr && PQresultStatus(result) != PGRES_FATAL_ERROR && MayHaveWritten(sql, result)) {
        ForgetStoreWrites();
        PgForgetAllTexts();
        PgNoteWritten(nullptr, 0);
    }
    int ok = ResultSucceeded(sql, result);
    if (ok && callback != nullptr && PQresultStatus(result) == PGRES_TUPLES_OK) {
        int columns = PQnfields(result);
        int rows = PQntuples(result);
        // Each column text and name converted into a slot of its own.
        char* slots = (char*)malloc((size_t)(2 * (columns > 0 ? columns : 1)) * kServerTextCapacity);
        char** texts = (char**)malloc((size_t)(columns > 0 ? columns : 1) * sizeof(char*));
        char** names = (char**)malloc((size_t)(columns > 0 ? columns : 1) * sizeof(char*));
        if (slots == nullptr || texts == nullptr || names == nullptr)
            ok = 0;
        for (int c = 0; ok && c < columns; c++) {
            names[c] = slots + (size_t)(columns + c) * kServerTextCapacity;
            TextFromServer(PQfname(result, c), names[c], kServerTextCapacity);
        }
        for (int r = 0; ok && r < rows; r++) {
            for (int c = 0; c < columns; c++) {
                if (PQgetisnull(result, r, c)) {
                    texts[c] = nullptr;
                } else {
                    texts[c] = slots + (size_t)c * kServerTextCapacity;
                    TextFromServer(PQgetvalue(result, r, c), texts[c], kServerTextCapacity);
                }
            }
            // A callback that asks to stop makes the statement fail, as with
            // the SQLite engine.
            if (callback(arg, columns, texts, names) != 0)
                ok = 0;
        }
        free(slots);
        free(texts);
        free(names);
    }
    PQclear(result);
    if (ok)
        return 0;
    if (engineCode)
        *engineCode = kServerStatementError;
    return -1;
}

int PgInsideTransaction(void)
{
    return serverBook != nullptr && PQtransactionStatus(serverBook) != PQTRANS_IDLE;
}

// ---------------------------------------------------------------------------
// What the desks tell each other
// ---------------------------------------------------------------------------

HeardChanges ChangesHeard;

// What the open transaction wrote, for its notification.
struct SentChanges {
    int everything;
    int services;
    int tableCategories;
    int idCount;
    int ids[kSentIdsCapacity];
};
static SentChanges changesWritten;

void ForgetChangesHeard(void)
{
    memset(&ChangesHeard, 0, sizeof ChangesHeard);
}

void PgForgetChanges(void)
{
    memset(&changesWritten, 0, sizeof changesWritten);
}

// The payload of what the transaction wrote; "" when it wrote nothing. A
// payload must stay under 8000 bytes: the ids are at most 600 of at most 11
// bytes each, more of them make it "*".
static void FormatChanges(char* payload, int size)
{
    SentChanges& c = changesWritten;
    int n = 0;
    payload[0] = 0;
    if (c.everything) {
        snprintf(payload, (size_t)size, "*");
        return;
    }
    if (c.services)
        n += snprintf(payload + n, (size_t)(size - n), "S");
    if (c.tableCategories)
        n += snprintf(payload + n, (size_t)(size - n), "%sT", n > 0 ? " " : "");
    for (int i = 0; i < c.idCount && n < size; i++)
        n += snprintf(payload + n, (size_t)(size - n), "%s%d", n > 0 ? " " : "", c.ids[i]);
}

enum { kPayloadCapacity = 8000 };

// Sends the notification of what was written; 0 when sent (or nothing to send).
static int SendChangesNow(void)
{
    char payload[kPayloadCapacity];
    FormatChanges(payload, (int)sizeof payload);
    PgForgetChanges();
    if (payload[0] == 0)
        return 0;
    const char* values[1] = {payload};
    PGresult* result = PgRun("SELECT pg_notify('tablora_book',$1)", 1, values);
    int rc = PQresultStatus(result) == PGRES_TUPLES_OK ? 0 : -1;
    PQclear(result);
    return rc;
}

// Whether the transaction's notification names the reservation already.
static int AlreadySent(int id)
{
    for (int i = changesWritten.idCount - 1; i >= 0; i--) {
        if (changesWritten.ids[i] == id)
            return 1;
    }
    return 0;
}

void PgNoteWritten(const char* table, int id)
{
    SentChanges& c = changesWritten;
    if (table == nullptr || id < 0)
        c.everything = 1;
    else if (strcmp(table, "SERVICES") == 0)
        c.services = 1;
    else if (strcmp(table, "RESOURCES") == 0)
        c.tableCategories = 1;
    else if (c.idCount == kSentIdsCapacity)
        c.everything = 1;
    else if (!AlreadySent(id))
        c.ids[c.idCount++] = id;
    // A write outside a transaction has committed already: the others hear
    // of it now.
    if (ConnectionOpen() && !PgInsideTransaction())
        SendChangesNow();
}

int PgSendChanges(void)
{
    return SendChangesNow();
}

void HearPayload(const char* payload)
{
    HeardChanges& h = ChangesHeard;
    h.heard = 1;
    const char* p = payload != nullptr ? payload : "";
    if (*p == 0)
        h.everything = 1;
    while (*p) {
        const char* end = strchr(p, ' ');
        size_t length = end != nullptr ? (size_t)(end - p) : strlen(p);
        if (length == 1 && *p == 'S') {
            h.services = 1;
        } else if (length == 1 && *p == 'T') {
            h.tableCategories = 1;
        } else if (length > 0 && length <= 10 && strspn(p, "0123456789") == length) {
            long long id = strtoll(p, nullptr, 10);
            if (id > 2147483647LL || h.idCount == kHeardIdsCapacity)
                h.everything = 1;
            else
                h.ids[h.idCount++] = (int)id;
        } else {
            h.everything = 1;
        }
        p += length;
        if (*p == ' ')
            p++;
    }
}

// ---------------------------------------------------------------------------
// Losing the server and finding it again
// ---------------------------------------------------------------------------

// A lost connection is made again with libpq's reset, step by step, so that
// no call waits on the network: each BookChangedElsewhere advances it by one
// poll. A new try starts at most every kResetIntervalMs; one that has not
// finished after kResetPatienceMs (a server that does not answer) is given up.
enum { kResetIntervalMs = 2000, kResetPatienceMs = 10000 };

static int resetting;          // 1 while a reset is under way
static int sessionReady;       // 1 once the connection's session is set up
static long long resetStartMs; // when the last try started, 0 before any

static long long NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

static int SetUpSession(void);

// One step of making the connection again: 1 when it is open again (with the
// session set up), 0 otherwise.
static int StepReconnection(void)
{
    long long now = NowMs();
    if (resetting && now - resetStartMs > kResetPatienceMs)
        resetting = 0;
    if (!resetting) {
        if (resetStartMs != 0 && now - resetStartMs < kResetIntervalMs)
            return 0;
        resetStartMs = now;
        if (PQresetStart(serverBook) == 0)
            return 0;
        resetting = 1;
    }
    PostgresPollingStatusType status = PQresetPoll(serverBook);
    if (status == PGRES_POLLING_FAILED) {
        resetting = 0;
        return 0;
    }
    if (status != PGRES_POLLING_OK)
        return 0;
    resetting = 0;
    // A session half set up (the server gone again) is not open: the next
    // try starts from the beginning.
    if (SetUpSession() != 0)
        return 0;
    // Whatever the others wrote meanwhile was not heard: read it all again.
    ChangesHeard.heard = 1;
    ChangesHeard.everything = 1;
    return 1;
}

int PgBookChangedElsewhere(void)
{
    if (serverBook == nullptr)
        return -1;
    if (resetting || !sessionReady || PQstatus(serverBook) != CONNECTION_OK || PQconsumeInput(serverBook) == 0 ||
        PQstatus(serverBook) != CONNECTION_OK)
        return StepReconnection();
    int changed = 0;
    PGnotify* notice;
    // A desk also hears its own commits: those are not news.
    while ((notice = PQnotifies(serverBook)) != nullptr) {
        if (notice->be_pid != PQbackendPID(serverBook)) {
            HearPayload(notice->extra);
            changed = 1;
        }
        PQfreemem(notice);
    }
    return changed;
}

// ---------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------

// The date texts: now() in the form the SQLite engine's DATETIME() gives,
// in local time (the session's time zone, set to the program's) or in UTC.
#define LOCAL_NOW "to_char(localtimestamp,'YYYY-MM-DD HH24:MI:SS')"

// Held while a book's tables are looked for and made (and while a copy fills
// them): see PgOpenStore.
const char kServerOpeningLock[] = "SELECT pg_advisory_xact_lock(7365487)";
const char kServerCreateReservations[] =
    "CREATE TABLE RESERVATIONS(id SERIAL PRIMARY KEY,name TEXT,people BIGINT,phone TEXT,"
    "comment TEXT,service BIGINT,date TEXT,creation TEXT,modification TEXT,deleted INT)";
const char kServerCreateResources[] =
    "CREATE TABLE RESOURCES(id SERIAL PRIMARY KEY,name TEXT,capacity BIGINT,number BIGINT,"
    "creation TEXT,modification TEXT,deleted INT)";
const char kServerCreateServices[] =
    "CREATE TABLE SERVICES(id SERIAL PRIMARY KEY,name TEXT,creation TEXT,modification TEXT,"
    "deleted INT)";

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
    PGresult* result = PQexecParams(serverBook, "SELECT to_regclass($1) IS NOT NULL", 1, nullptr,
                                    values, nullptr, nullptr, 0);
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
        if (ui.language == 0 || ui.language == 1) {
            for (int i = 0; i < 4; i++) {
                if (Run(kSeedServices[ui.language][i]) != 0)
                    return (i % 2 == 0) ? -10 : -11;
            }
        }
    }
    return 0;
}

static long sessionOffset; // the session's offset from UTC in minutes, as last set

// The program's offset from UTC now, in minutes; 0 when it cannot be known.
static long LocalOffsetMinutes(void)
{
    time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr)
        return 0;
    return local.tm_gmtoff / 60;
}

// Sets the session's time zone to the program's offset from UTC now, so that
// local times written by the server are the desk's local times.
static int SetSessionTimeZone(void)
{
    long offset = LocalOffsetMinutes();
    char sql[96];
    snprintf(sql, sizeof sql, "SET TIME ZONE INTERVAL '%c%02ld:%02ld' HOUR TO MINUTE",
             offset < 0 ? '-' : '+', labs(offset) / 60, labs(offset) % 60);
    if (Run(sql) != 0)
        return -1;
    sessionOffset = offset;
    return 0;
}

int PgFollowLocalTime(void)
{
    // A desk left running over a change of summer time: its next writes
    // take the new offset, as a desk started after the change would.
    if (serverBook == nullptr || LocalOffsetMinutes() == sessionOffset)
        return 0;
    return SetSessionTimeZone();
}

static void IgnoreNotice(void*, const char*)
{
}

// The settings of a new session: texts in UTF-8, the desk's time zone, and
// the notifications of the other desks' commits (BookChangedElsewhere). Run
// at the opening and after the connection was made again. 0 or -1.
static int SetUpSession(void)
{
    sessionReady = 0;
    if (PQsetClientEncoding(serverBook, "UTF8") != 0)
        return -1;
    Run("SET client_min_messages=warning");
    if (SetSessionTimeZone() != 0 || Run("LISTEN tablora_book") != 0)
        return -1;
    sessionReady = 1;
    return 0;
}

int PgOpenStore(const char* uri)
{
    CloseStore();
    PGconn* connection = PQconnectdb(uri);
    if (connection == nullptr)
        return -1;
    // The server's messages (a warning, the notice of a connection ended by
    // its administrator) are never printed.
    PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
    if (PQstatus(connection) != CONNECTION_OK) {
        PQfinish(connection);
        return -1;
    }
    serverBook = connection;
    if (SetUpSession() != 0) {
        PgCloseStore();
        return -1;
    }
    // Two desks opening a new database at once: the second waits for the
    // first to finish, then finds every table there. The lock ends with the
    // transaction.
    int result = Run("BEGIN") == 0 ? 0 : -2;
    if (result == 0 && Run(kServerOpeningLock) != 0)
        result = -2;
    if (result == 0)
        result = ProbeAndSeedTables();
    if (result == 0 && Run("COMMIT") != 0)
        result = -4;
    if (result != 0) {
        if (PgInsideTransaction())
            Run("ROLLBACK");
        PgCloseStore();
    }
    // The seeding is not news for anyone: the caches start from what is there.
    PgForgetChanges();
    return result;
}

void PgCloseStore(void)
{
    if (serverBook != nullptr)
        PQfinish(serverBook);
    serverBook = nullptr;
    resetting = 0;
    resetStartMs = 0;
    sessionReady = 0;
    ForgetChangesHeard();
    PgForgetChanges();
    PgReleaseTexts();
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
    int n = 0;
    const char* p = book;
    const char* scheme = IsServerBook(book) ? strstr(book, "://") : nullptr;
    // The user information ends at the first '@' before the host's '/' or '?'.
    const char* userEnd = nullptr;
    if (scheme != nullptr) {
        for (const char* q = scheme + 3; *q && *q != '/' && *q != '?'; q++) {
            if (*q == '@')
                userEnd = q;
        }
    }
    while (*p && n < size - 1) {
        if (scheme != nullptr && userEnd != nullptr && p > scheme + 2 && p < userEnd && *p == ':') {
            // user:password@ keeps the user only.
            p = userEnd;
            continue;
        }
        if (scheme != nullptr && (*p == '?' || *p == '&') && strncmp(p + 1, "password=", 9) == 0) {
            // A password among the parameters is left out whole.
            const char* end = strchr(p + 1, '&');
            if (*p == '?' && end != nullptr) {
                shown[n++] = '?';
                p = end + 1;
            } else {
                p = end != nullptr ? end : p + strlen(p);
            }
            continue;
        }
        shown[n++] = *p++;
    }
    shown[n] = 0;
}
