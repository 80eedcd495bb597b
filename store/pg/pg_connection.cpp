// The connection to a PostgreSQL server: making it and its session, running
// statements with their texts converted between the program's Windows-1252
// and the server's UTF-8, hearing the other desks, and making the connection
// again, step by step, when it is lost. Engine messages are never shown.
#include "store/pg/pg_engine.h"

#include <libpq-fe.h>
#include <poll.h>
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

// ---------------------------------------------------------------------------
// Statements with a bound
// ---------------------------------------------------------------------------

// Nothing the window does waits on the server for longer than this: a server
// that does not answer (a paused backend, a network dropping packets) is
// given up as lost, the action refused, and the connection made again at the
// next looks. The server's own timeouts (SetUpSession) stop a statement that
// waits on a lock before this, with an error the caller handles as any other.
enum { kStatementBoundMs = 5000 };

static int sessionReady;      // 1 once the connection's session is set up
static int resetting;         // 1 while a reset is under way
static int connectionDropped; // 1 once a statement outlived its bound: the connection is not used again
static int commitUnknown;     // 1 when the last COMMIT's reply never came: its outcome is not known

static long long NowMs(void);

// Gives the connection up: it is made again by the next looks.
static void DropConnection(void)
{
    connectionDropped = 1;
}

int PgConnectionOpen(void)
{
    return serverBook != nullptr && !connectionDropped && PQstatus(serverBook) == CONNECTION_OK;
}

int PgServerAway(void)
{
    return serverBook != nullptr && (!PgConnectionOpen() || !sessionReady || resetting);
}

// Waits for the result of the statement just sent, at most until the bound:
// the last result (the first failure among several), or null when there is
// none, and then the connection is given up. The caller clears the result.
static PGresult* AwaitResult(const char* sql)
{
    long long deadline = NowMs() + kStatementBoundMs;
    PGresult* kept = nullptr;
    for (;;) {
        while (PQisBusy(serverBook)) {
            long long left = deadline - NowMs();
            struct pollfd wait = {PQsocket(serverBook), POLLIN, 0};
            if (left <= 0 || poll(&wait, 1, (int)left) <= 0 || PQconsumeInput(serverBook) == 0) {
                // What the server made of it is not known: a COMMIT may
                // have landed.
                commitUnknown = strncmp(sql, "COMMIT", 6) == 0;
                PQclear(kept);
                DropConnection();
                return nullptr;
            }
        }
        PGresult* result = PQgetResult(serverBook);
        if (result == nullptr)
            break;
        if (kept != nullptr && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
            PQclear(result);
            continue;
        }
        PQclear(kept);
        kept = result;
    }
    if (PQstatus(serverBook) != CONNECTION_OK) {
        commitUnknown = kept == nullptr && strncmp(sql, "COMMIT", 6) == 0;
        DropConnection();
    }
    return kept;
}

pg_result* PgRun(const char* sql, int count, const char* const* values)
{
    if (!PgConnectionOpen())
        return nullptr;
    statementsSent++;
    if (PQsendQueryParams(serverBook, sql, count, nullptr, values, nullptr, nullptr, 0) == 0) {
        DropConnection();
        return nullptr;
    }
    return AwaitResult(sql);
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
    if (!PgConnectionOpen() || sql == nullptr) {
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
    PGresult* result = PQsendQuery(serverBook, serverSql) != 0 ? AwaitResult(sql) : nullptr;
    if (result == nullptr && PQstatus(serverBook) != CONNECTION_OK)
        DropConnection();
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
// Losing the server and finding it again
// ---------------------------------------------------------------------------

// A lost connection is made again with libpq's reset, step by step, so that
// no call waits on the network: each BookChangedElsewhere advances it by one
// poll. A new try starts at most every kResetIntervalMs; one that has not
// finished after kResetPatienceMs (a server that does not answer) is given up.
enum { kResetIntervalMs = 2000, kResetPatienceMs = 10000 };

static long long resetStartMs; // when the last try started, 0 before any

static int SetUpSession(void);
static int StartAgain(void);

static long long NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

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
    return StartAgain() == 0;
}

// The connection made again: its session set up, and everything read again
// at the next refresh. A session half set up (the server gone again) is not
// open: the next try starts from the beginning. 0 or -1.
static int StartAgain(void)
{
    connectionDropped = 0;
    commitUnknown = 0;
    if (SetUpSession() != 0)
        return -1;
    // Whatever the others wrote meanwhile was not heard.
    ChangesHeard.heard = 1;
    ChangesHeard.everything = 1;
    return 0;
}

int PgReconnectNow(void)
{
    if (serverBook == nullptr)
        return -1;
    resetting = 0;
    resetStartMs = NowMs();
    PQreset(serverBook);
    if (PQstatus(serverBook) != CONNECTION_OK)
        return -1;
    return StartAgain();
}

int PgCommitOutcomeUnknown(void)
{
    return commitUnknown;
}

int PgBookChangedElsewhere(void)
{
    if (serverBook == nullptr)
        return -1;
    if (resetting || !sessionReady || connectionDropped || PQstatus(serverBook) != CONNECTION_OK ||
        PQconsumeInput(serverBook) == 0 || PQstatus(serverBook) != CONNECTION_OK)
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
// The session
// ---------------------------------------------------------------------------

static int Run(const char* sql)
{
    return PgExecStatement(sql, nullptr, nullptr, nullptr);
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
    // The server gives up a statement that waits on another desk's lock, or
    // runs long, before the desk gives up the connection.
    Run("SET lock_timeout=3000");
    Run("SET statement_timeout=4000");
    if (SetSessionTimeZone() != 0 || Run("LISTEN tablora_book") != 0)
        return -1;
    sessionReady = 1;
    return 0;
}

int PgConnect(const char* uri)
{
    PgDisconnect();
    PGconn* connection = nullptr;
    // Made with the address's keywords and the program's bounds; libpq's
    // reset (StepReconnection) makes it again from the same ones.
    int opened = PgOpenConnection(uri, &connection);
    if (opened != 0)
        return opened;
    // The server's messages (a warning, the notice of a connection ended by
    // its administrator) are never printed.
    PQsetNoticeProcessor(connection, IgnoreNotice, nullptr);
    serverBook = connection;
    return SetUpSession();
}

void PgDisconnect(void)
{
    if (serverBook != nullptr)
        PQfinish(serverBook);
    serverBook = nullptr;
    resetting = 0;
    resetStartMs = 0;
    sessionReady = 0;
    connectionDropped = 0;
    commitUnknown = 0;
}
