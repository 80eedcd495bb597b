// The address of a server's book: how it is read, how it is shown, and how a
// connection to it is made within a bound and, when it fails, told apart.
//
// The address is read by libpq itself (PQconninfoParse), so that a URI and a
// key=value text mean here exactly what they mean to psql; the connection is
// then made from the keywords one by one (expand_dbname 0), with the
// program's own bounds added where the address gives none. Whatever is
// shown of an address is rebuilt from what libpq read, without the password,
// so that no spelling of it (user:pass@, ?password=, a percent-encoded
// keyword, key=value) ever reaches a message.
#include "store/pg/pg_engine.h"

#include <libpq-fe.h>
#include <errno.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// libpq knows about forty keywords; a few more leave room for later ones.
enum { kAddressKeywordCapacity = 64, kAddressTextCapacity = 4096, kCleanedCapacity = 2048 };

// An address as keyword and value pairs, both lists ended by a null, every
// text held in `text`.
struct PgAddress {
    int count;
    const char* keywords[kAddressKeywordCapacity + 1];
    const char* values[kAddressKeywordCapacity + 1];
    char text[kAddressTextCapacity];
    int used;
};

// The bounds a connection gets when its address sets none: a server that
// does not answer is given up after a few seconds, at the opening, and a
// connection whose server or network went away unannounced is found dead
// within about ten seconds instead of the system's two hours.
struct AddressDefault {
    const char* keyword;
    const char* value;
    const char* environment; // libpq's variable for it, which also counts as set
};
static const AddressDefault kAddressDefaults[] = {
    {"connect_timeout", "5", "PGCONNECT_TIMEOUT"},
    {"keepalives", "1", nullptr},
    {"keepalives_idle", "5", nullptr},
    {"keepalives_interval", "2", nullptr},
    {"keepalives_count", "3", nullptr},
    {"tcp_user_timeout", "5000", nullptr},
};

// Keywords whose values are secrets: the password, and the passphrase of a
// client's TLS key.
static int IsSecretKeyword(const char* keyword)
{
    return strcmp(keyword, "password") == 0 || strcmp(keyword, "sslpassword") == 0;
}

static int IsUri(const char* address)
{
    return strncmp(address, "postgresql://", 13) == 0 || strncmp(address, "postgres://", 11) == 0;
}

static long long NowMs(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// ---------------------------------------------------------------------------
// Reading an address
// ---------------------------------------------------------------------------

// A copy of text in the address's own room; null when it is full.
static const char* KeepText(PgAddress* address, const char* text)
{
    size_t length = strlen(text);
    if ((size_t)address->used + length + 1 > sizeof address->text)
        return nullptr;
    char* kept = address->text + address->used;
    memcpy(kept, text, length + 1);
    address->used += (int)length + 1;
    return kept;
}

static const char* ValueOf(const PgAddress* address, const char* keyword)
{
    for (int i = 0; i < address->count; i++) {
        if (strcmp(address->keywords[i], keyword) == 0)
            return address->values[i];
    }
    return nullptr;
}

// Adds or replaces one pair. 0, or -1 when there is no room.
static int SetValue(PgAddress* address, const char* keyword, const char* value)
{
    const char* kept = KeepText(address, value);
    if (kept == nullptr)
        return -1;
    for (int i = 0; i < address->count; i++) {
        if (strcmp(address->keywords[i], keyword) == 0) {
            address->values[i] = kept;
            return 0;
        }
    }
    if (address->count >= kAddressKeywordCapacity)
        return -1;
    const char* name = KeepText(address, keyword);
    if (name == nullptr)
        return -1;
    address->keywords[address->count] = name;
    address->values[address->count] = kept;
    address->count++;
    address->keywords[address->count] = nullptr;
    address->values[address->count] = nullptr;
    return 0;
}

// Every option that has a value, in libpq's order. 0 or -1.
static int TakeOptions(PgAddress* address, const PQconninfoOption* options)
{
    address->count = 0;
    address->used = 0;
    address->keywords[0] = nullptr;
    address->values[0] = nullptr;
    for (const PQconninfoOption* option = options; option->keyword != nullptr; option++) {
        if (option->val != nullptr && SetValue(address, option->keyword, option->val) != 0)
            return -1;
    }
    return 0;
}

// A URI's user information, user:password@, ends at the last '@' before the
// query. libpq ends it at the first '@' or '/', so that a password holding
// either ("pa/ss", "p@ss") would be read as a host, a port or a database and
// shown. The cleaned URI keeps the user alone; *hadPassword says whether a
// password was cut out. 0, or -1 when the URI does not fit.
static int CutUriPassword(const char* uri, char* out, int size, int* hadPassword)
{
    *hadPassword = 0;
    if ((int)strlen(uri) >= size)
        return -1;
    const char* start = strstr(uri, "://") + 3;
    const char* query = strchr(start, '?');
    const char* end = query != nullptr ? query : start + strlen(start);
    const char* at = nullptr;
    for (const char* p = start; p < end; p++) {
        if (*p == '@')
            at = p;
    }
    const char* colon = at != nullptr ? (const char*)memchr(start, ':', (size_t)(at - start)) : nullptr;
    if (colon == nullptr) {
        memcpy(out, uri, strlen(uri) + 1);
        return 0;
    }
    int n = (int)(colon - uri);
    memcpy(out, uri, (size_t)n);
    snprintf(out + n, (size_t)(size - n), "%s", at);
    *hadPassword = 1;
    return 0;
}

// Reads an address as libpq does; to be shown (forShowing 1), a URI is
// first cleaned of the spellings of a password that libpq would misread.
// *hadPassword: 1 when it holds a password in any form. 0, or -1 when libpq
// cannot read it.
static int ReadAddress(const char* text, PgAddress* address, int forShowing, int* hadPassword)
{
    char cleaned[kCleanedCapacity];
    *hadPassword = 0;
    if (text == nullptr)
        return -1;
    if (forShowing && IsUri(text)) {
        if (CutUriPassword(text, cleaned, (int)sizeof cleaned, hadPassword) != 0)
            return -1;
        text = cleaned;
    }
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(text, &error);
    if (error != nullptr)
        PQfreemem(error);
    if (options == nullptr)
        return -1;
    int taken = TakeOptions(address, options);
    PQconninfoFree(options);
    if (taken != 0)
        return -1;
    for (int i = 0; i < address->count; i++) {
        if (IsSecretKeyword(address->keywords[i]))
            *hadPassword = 1;
    }
    return 0;
}

int PgAddressHoldsPassword(const char* address)
{
    PgAddress read;
    int hadPassword = 0;
    if (ReadAddress(address, &read, 1, &hadPassword) != 0) {
        // Not readable by libpq (a misspelt keyword): a ':' before an '@',
        // or anything like a password keyword, may still be one.
        if (address == nullptr)
            return 0;
        const char* at = strrchr(address, '@');
        const char* start = IsUri(address) ? strstr(address, "://") + 3 : address;
        return (at != nullptr && memchr(start, ':', (size_t)(at > start ? at - start : 0)) != nullptr) ||
               strcasestr(address, "pass") != nullptr || strchr(address, '%') != nullptr;
    }
    return hadPassword;
}

// ---------------------------------------------------------------------------
// Showing an address
// ---------------------------------------------------------------------------

// Appends bytes to out, n its length so far, cut at size - 1.
static void Append(char* out, int size, int* n, const char* text)
{
    for (const char* p = text; *p && *n < size - 1; p++)
        out[(*n)++] = *p;
    out[*n] = 0;
}

// Appends a value percent-encoded for a URI: letters, digits, "-._~" and the
// bytes of `plain` stand as they are.
static void AppendEncoded(char* out, int size, int* n, const char* value, const char* plain)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (const unsigned char* p = (const unsigned char*)value; *p; p++) {
        char bytes[4] = {(char)*p, 0, 0, 0};
        int kept = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                   strchr("-._~", *p) != nullptr || strchr(plain, *p) != nullptr;
        if (!kept) {
            bytes[0] = '%';
            bytes[1] = kHex[*p >> 4];
            bytes[2] = kHex[*p & 15];
        }
        Append(out, size, n, bytes);
    }
}

// A host plain enough to stand in a URI's authority: one name or IPv4
// address (a socket folder, an IPv6 address or a list go in the query).
static int IsPlainHost(const char* host)
{
    if (host == nullptr || host[0] == 0)
        return 0;
    for (const char* p = host; *p; p++) {
        if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '.' ||
              *p == '-'))
            return 0;
    }
    return 1;
}

static int IsNumber(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return 0;
    return strspn(text, "0123456789") == strlen(text);
}

// The URI of an address read: scheme://user@host:port/dbname?the rest, the
// host first among the rest when it is not in the authority.
static void ShowAsUri(const PgAddress* address, const char* scheme, char* shown, int size)
{
    int n = 0;
    const char* user = ValueOf(address, "user");
    const char* host = ValueOf(address, "host");
    const char* port = ValueOf(address, "port");
    const char* dbname = ValueOf(address, "dbname");
    int hostInAuthority = IsPlainHost(host);
    int portInAuthority = hostInAuthority && IsNumber(port);
    Append(shown, size, &n, scheme);
    if (user != nullptr && user[0]) {
        AppendEncoded(shown, size, &n, user, "");
        Append(shown, size, &n, "@");
    }
    if (hostInAuthority)
        Append(shown, size, &n, host);
    if (portInAuthority) {
        Append(shown, size, &n, ":");
        Append(shown, size, &n, port);
    }
    Append(shown, size, &n, "/");
    if (dbname != nullptr)
        AppendEncoded(shown, size, &n, dbname, "");
    int parameters = 0;
    const char* first[2] = {hostInAuthority ? nullptr : "host", portInAuthority ? nullptr : "port"};
    for (int pass = 0; pass < 2; pass++) {
        for (int i = 0; i < address->count; i++) {
            const char* keyword = address->keywords[i];
            int isFirst = (first[0] != nullptr && strcmp(keyword, first[0]) == 0) ||
                          (first[1] != nullptr && strcmp(keyword, first[1]) == 0);
            if (pass == 0 ? !isFirst
                          : (isFirst || strcmp(keyword, "user") == 0 || strcmp(keyword, "host") == 0 ||
                             strcmp(keyword, "port") == 0 || strcmp(keyword, "dbname") == 0))
                continue;
            if (IsSecretKeyword(keyword))
                continue;
            Append(shown, size, &n, parameters++ == 0 ? "?" : "&");
            Append(shown, size, &n, keyword);
            Append(shown, size, &n, "=");
            AppendEncoded(shown, size, &n, address->values[i], "/:,@");
        }
    }
}

// The key=value text of an address read, values quoted where libpq needs it.
static void ShowAsKeywords(const PgAddress* address, char* shown, int size)
{
    int n = 0;
    for (int i = 0; i < address->count; i++) {
        if (IsSecretKeyword(address->keywords[i]))
            continue;
        const char* value = address->values[i];
        if (n > 0)
            Append(shown, size, &n, " ");
        Append(shown, size, &n, address->keywords[i]);
        Append(shown, size, &n, "=");
        int quoted = value[0] == 0 || strpbrk(value, " \t\n\r\f\v'\\") != nullptr;
        if (quoted)
            Append(shown, size, &n, "'");
        for (const char* p = value; *p; p++) {
            char bytes[3] = {*p, 0, 0};
            if (*p == '\'' || *p == '\\') {
                bytes[0] = '\\';
                bytes[1] = *p;
            }
            Append(shown, size, &n, bytes);
        }
        if (quoted)
            Append(shown, size, &n, "'");
    }
}

void PgShownAddress(const char* address, char* shown, int size)
{
    if (size < 1)
        return;
    shown[0] = 0;
    if (address == nullptr)
        return;
    PgAddress read;
    int hadPassword = 0;
    if (ReadAddress(address, &read, 1, &hadPassword) == 0) {
        if (IsUri(address))
            ShowAsUri(&read, strncmp(address, "postgres://", 11) == 0 ? "postgres://" : "postgresql://", shown, size);
        else
            ShowAsKeywords(&read, shown, size);
        return;
    }
    // An address libpq cannot read (a misspelt keyword, say "pasword="): its
    // scheme and what follows its user information, up to the query, which
    // may hold anything.
    if (!IsUri(address))
        return;
    const char* start = strstr(address, "://") + 3;
    const char* query = strchr(start, '?');
    const char* end = query != nullptr ? query : start + strlen(start);
    const char* rest = start;
    for (const char* p = start; p < end; p++) {
        if (*p == '@')
            rest = p + 1;
    }
    int n = 0;
    char scheme[16];
    snprintf(scheme, sizeof scheme, "%.*s", (int)(start - address), address);
    Append(shown, size, &n, scheme);
    for (const char* p = rest; p < end && n < size - 1; p++)
        shown[n++] = *p;
    shown[n] = 0;
}

// ---------------------------------------------------------------------------
// Connecting
// ---------------------------------------------------------------------------

// Waits until the connection's socket can be read (reading 1) or written, or
// the deadline passes (0: none). 1 ready, 0 the deadline passed.
static int WaitForSocket(int socket, int reading, long long deadline)
{
    if (socket < 0)
        return 1;
    for (;;) {
        int waitMs = -1;
        if (deadline != 0) {
            long long left = deadline - NowMs();
            if (left <= 0)
                return 0;
            waitMs = (int)left;
        }
        struct pollfd watched = {socket, (short)(reading ? POLLIN : POLLOUT), 0};
        int ready = poll(&watched, 1, waitMs);
        if (ready > 0)
            return 1;
        if (ready == 0)
            return 0;
        if (errno != EINTR)
            return 1; // PQconnectPoll then finds out what went wrong
    }
}

// The last SQLSTATE the server sent while the connection was being made:
// with PQERRORS_SQLSTATE its messages read "FATAL:  28P01". Empty when the
// failure came from this side (no server, TLS, no password to send).
static void LastServerState(PGconn* connection, char state[6])
{
    state[0] = 0;
    const char* message = PQerrorMessage(connection);
    static const char kMark[] = "FATAL:  ";
    for (const char* p = strstr(message, kMark); p != nullptr; p = strstr(p + 1, kMark)) {
        const char* code = p + sizeof kMark - 1;
        int length = (int)strspn(code, "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        if (length == 5 && (code[5] == 0 || code[5] == '\n')) {
            memcpy(state, code, 5);
            state[5] = 0;
        }
    }
}

// Whether a server answers at the connection's address at all, asked
// without TLS (a server that refuses TLS, or whose certificate fails, still
// answers) and within waitSeconds.
static int ServerAnswers(PGconn* connection, int waitSeconds)
{
    PQconninfoOption* options = PQconninfo(connection);
    if (options == nullptr)
        return 0;
    PgAddress asked;
    int taken = TakeOptions(&asked, options);
    PQconninfoFree(options);
    char wait[16];
    snprintf(wait, sizeof wait, "%d", waitSeconds);
    if (taken != 0 || SetValue(&asked, "sslmode", "disable") != 0 || SetValue(&asked, "connect_timeout", wait) != 0)
        return 0;
    PGPing ping = PQpingParams(asked.keywords, asked.values, 0);
    return ping == PQPING_OK || ping == PQPING_REJECT;
}

// What a failed connection met, from its SQLSTATE and, when the server sent
// none, from whether a server answers there at all.
static int ClassifyFailure(PGconn* connection, int timedOut, long long deadline)
{
    if (timedOut)
        return kOpenNoServer;
    char state[6];
    LastServerState(connection, state);
    // 28P01 a wrong password; 28000 a user the server does not let in (no
    // such role, no line of pg_hba.conf for it).
    if (strcmp(state, "28P01") == 0 || strcmp(state, "28000") == 0)
        return kOpenBadLogin;
    if (strcmp(state, "3D000") == 0)
        return kOpenNoDatabase;
    if (state[0])
        return -1;
    // Asking costs at most what is left of the bound, or libpq's least wait
    // of 2 s (an address with nothing there answers at once anyway); with
    // nothing left, nothing answered in time.
    int waitSeconds = 2;
    if (deadline != 0) {
        long long left = deadline - NowMs();
        if (left <= 0)
            return kOpenNoServer;
        if (left > 2000)
            waitSeconds = (int)(left / 1000);
    }
    if (!ServerAnswers(connection, waitSeconds))
        return kOpenNoServer;
    const char* mode = nullptr;
    PQconninfoOption* options = PQconninfo(connection);
    for (PQconninfoOption* option = options; option != nullptr && option->keyword != nullptr; option++) {
        if (strcmp(option->keyword, "sslmode") == 0)
            mode = option->val;
    }
    int tls = mode != nullptr &&
              (strcmp(mode, "require") == 0 || strcmp(mode, "verify-ca") == 0 || strcmp(mode, "verify-full") == 0);
    PQconninfoFree(options);
    if (tls)
        return kOpenTlsRefused;
    // The server asked for a password and none was given (nor found in the
    // password file).
    if (PQconnectionNeedsPassword(connection))
        return kOpenBadLogin;
    return -1;
}

int PgOpenConnection(const char* text, pg_conn** opened)
{
    *opened = nullptr;
    PgAddress address;
    int hadPassword = 0;
    if (ReadAddress(text, &address, 0, &hadPassword) != 0)
        return -1;
    for (const AddressDefault& given : kAddressDefaults) {
        if (ValueOf(&address, given.keyword) == nullptr &&
            (given.environment == nullptr || getenv(given.environment) == nullptr) &&
            SetValue(&address, given.keyword, given.value) != 0)
            return -1;
    }
    // The bound is the address's connect_timeout for the whole connection
    // (libpq's blocking connect counts it per host; 0 waits for ever, and it
    // takes 2 s at least).
    const char* timeout = ValueOf(&address, "connect_timeout");
    if (timeout == nullptr)
        timeout = getenv("PGCONNECT_TIMEOUT");
    int seconds = timeout != nullptr ? atoi(timeout) : 0;
    if (seconds == 1)
        seconds = 2;
    long long deadline = seconds > 0 ? NowMs() + (long long)seconds * 1000 : 0;

    PGconn* connection = PQconnectStartParams(address.keywords, address.values, 0);
    if (connection == nullptr)
        return -1;
    // The server's errors then carry their SQLSTATE, which tells what went
    // wrong in any language the server speaks.
    PQsetErrorVerbosity(connection, PQERRORS_SQLSTATE);
    int timedOut = 0;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        if (!WaitForSocket(PQsocket(connection), status == PGRES_POLLING_READING, deadline)) {
            timedOut = 1;
            break;
        }
        status = PQconnectPoll(connection);
    }
    if (!timedOut && PQstatus(connection) == CONNECTION_OK) {
        PQsetErrorVerbosity(connection, PQERRORS_DEFAULT);
        *opened = connection;
        return 0;
    }
    int failure = ClassifyFailure(connection, timedOut, deadline);
    PQfinish(connection);
    return failure;
}
