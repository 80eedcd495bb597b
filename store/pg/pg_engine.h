// The PostgreSQL engine of the store: the same operations as the SQLite
// engine, for a book kept on a server that several desks share. Its files
// fill ServerEngine (store_engine.h) with these functions; nothing outside
// store/pg/ calls them but through the table (tests look at a few).
//
//   pg_connection.cpp  the connection and its session, statements, texts
//                      converted, hearing the others, making it again
//   pg_book.cpp        opening (creating and seeding a new database),
//                      closing, write transactions, the engine's table
//   pg_notify.cpp      what the desks tell each other
//   pg_records.cpp     the record operations' statements
//   pg_caches.cpp      the caches' rows, and the refresh after others' writes
//   pg_texts.cpp       the texts the paint reads, a day at a time
//
// Texts: the program holds Windows-1252; the server holds UTF-8, so that any
// other tool reads real letters. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are stored as the control
// characters of the same number (U+0081 ...), so that every byte from 1 to
// 255 comes back as it was written.
#pragma once

#include "store/store_engine.h"

struct pg_conn;
struct pg_result;

// The open connection, or null when the open book is not on a server.
pg_conn* ServerConnection(void);

// Runs one statement with `count` text parameters (count 0: values null) and
// gives its result for the caller to clear; null, with nothing sent, when the
// connection is not open (lost, or being made again). Every statement of the
// engine goes through it or PgExecStatement, so that they are counted.
pg_result* PgRun(const char* sql, int count, const char* const* values);
// Runs a statement whose one parameter $1 is an array of ids, given as
// `ids`; as PgRun, and null also when there is no memory for the array.
pg_result* PgRunWithIds(const char* sql, const int* ids, int count);
// 1 while the connection can take a statement (it is not known lost, nor
// being made again).
int PgConnectionOpen(void);
// 1 while the connection is lost and not yet made again.
int PgServerAway(void);
// 1 when the last COMMIT was sent and its reply never came (the connection
// lost or given up on the way): whether it landed is not known.
int PgCommitOutcomeUnknown(void);
// Makes the lost connection again now, waiting at most the connection's
// timeout: 0, or -1 when the server cannot be reached.
int PgReconnectNow(void);

// What the open write transaction wrote, kept to settle a commit whose reply
// was lost: PgLoggedWritesStored asks the book, once the connection is made
// again, whether they are there: 1 all of them (the new rows by their
// tokens), 0 not, -1 when it cannot be told.
void PgForgetLoggedWrites(void);
int PgLoggedWritesStored(void);
// Whether the tables carry the new rows' tokens (set at the opening).
void PgSetTokenColumns(int present);
// Statements sent to the server since the program started: tests count what
// a paint or a refresh costs in round trips.
long PgStatementsSent(void);

// Windows-1252 text to UTF-8 into out (size bytes, terminator included; a
// text that does not fit is cut at a whole character). Gives the length.
int TextToServer(const char* text, char* out, int size);
// UTF-8 from the server to Windows-1252 into out (as above); a character
// that Windows-1252 has no byte for reads as '?'.
int TextFromServer(const char* text, char* out, int size);

// Makes the connection and its session (texts in UTF-8, the desk's time
// zone, the others' notifications heard). 0, or a negative code of
// PgOpenConnection (-1 also when the session cannot be set up), and nothing
// left open.
int PgConnect(const char* uri);

// ---------------------------------------------------------------------------
// The address (pg_address.cpp)
// ---------------------------------------------------------------------------

// Makes a connection to the server at `address` (a URI or a key=value text,
// read by libpq), with the bounds the address does not set itself:
// connect_timeout 5 (unless PGCONNECT_TIMEOUT is set), TCP keepalives
// (keepalives 1, idle 5 s, interval 2 s, count 3) and tcp_user_timeout 5000
// ms. The whole connecting is given up after connect_timeout seconds. 0 and
// the connection in *opened (the caller finishes it); else null and
// kOpenBadLogin, kOpenNoServer, kOpenTlsRefused, kOpenNoDatabase (store.h)
// or -1 for any other failure (an address libpq cannot read among them).
int PgOpenConnection(const char* address, pg_conn** opened);
// The address as messages show it, rebuilt from what libpq reads in it, in
// the same form (URI or key=value), never with its password (nor a TLS key's
// passphrase), however written. An address libpq cannot read shows its
// scheme and host part alone. Cut to size - 1 bytes.
void PgShownAddress(const char* address, char* shown, int size);
// 1 when the address holds a password in any form, 0 when not.
int PgAddressHoldsPassword(const char* address);
// Closes the connection, if any.
void PgDisconnect(void);
// ExecStatement on the server.
int PgExecStatement(const char* sql, RowCallback callback, void* arg, int* engineCode);
// BookChangedElsewhere on a server: 1 when another connection's commit sent
// a notification since the last call, or when the connection, lost, has just
// been made again (ChangesHeard then says "everything"). While the connection
// is lost it gives 0 and tries to make it again, at most every 2 seconds,
// without waiting for the server.
int PgBookChangedElsewhere(void);
// 1 while a transaction is open on the connection (or its state is unknown,
// the connection lost).
int PgInsideTransaction(void);

// ---------------------------------------------------------------------------
// What the desks tell each other
// ---------------------------------------------------------------------------

// Each committed write transaction sends one notification on the channel
// tablora_book whose payload says what it wrote, in words separated by one
// space: a reservation id for each reservation written, "S" when services
// were written, "T" when table categories were, "*" when the writes are not
// known one by one (a statement run directly, too many ids for the 8000 bytes
// a payload may hold). A payload that holds anything else (an empty one, as
// psql's plain NOTIFY sends) is read as "*".
enum { kHeardIdsCapacity = 1024, kSentIdsCapacity = 600 };

// What the other desks' notifications said since the caches were last
// brought up to date (RefreshFromElsewhere clears it once it has read all of
// it again).
struct HeardChanges {
    int heard;           // 1 when anything was heard
    int everything;      // 1 when the whole book must be read again
    int services;        // 1 when services changed
    int tableCategories; // 1 when table categories changed
    int idCount;         // entries of ids
    int ids[kHeardIdsCapacity]; // reservations changed, in the order heard
};
extern HeardChanges ChangesHeard;
void ForgetChangesHeard(void);

// Called by each write of the engine once it has run: notes what it wrote for
// the notification of the transaction (sent at once when the write ran
// outside one). `table` is RESERVATIONS, SERVICES or RESOURCES; null for a
// write not known by its record ("*").
void PgNoteWritten(const char* table, int id);
// Sends, inside the open transaction, the notification of what it wrote
// (nothing when it wrote nothing). 0, or -1 when it could not be sent.
int PgSendChanges(void);
// Forgets what the transaction wrote (it was rolled back).
void PgForgetChanges(void);
// Sets the session's time zone again when the program's offset from UTC has
// changed since it was last set (summer time began or ended); called before
// each write transaction. 0, or -1 when the server refused it.
int PgFollowLocalTime(void);
// Reads one payload into ChangesHeard (tests give their own).
void HearPayload(const char* payload);

// The engine's operations (store_engine.h says what each does).
int PgFirstId(int table);
int PgNextId(int table, int id);
int PgReadNumber(int table, int column, int id);
int PgReadText(int table, int column, char* buf, int size, int id);
int PgIsLive(int table, int id);
int PgWriteNumber(int table, int column, int id, unsigned value);
int PgWriteText(int table, int column, int id, const char* text);
int PgWriteDate(int id, unsigned year, unsigned month, unsigned day);
int PgTouch(int table, int id);
int PgMarkDeleted(int table, int id);
int PgInsertPlaceholder(int table, int* id);
int PgLoadNumberRows(const char* sql, int** arrays, int fieldCount, int* complete);
int PgLoadReservations(int* complete);
int PgReadMark(BookMark* mark);
int PgRefreshFromElsewhere(void);
// One text field of a row read by itself, into buf of `size` bytes: 0, the
// buffer left as it was when no live row has the id; -1 when it fails.
int PgReadTextField(const char* table, const char* column, char* buf, int size, int id);

// ---------------------------------------------------------------------------
// The texts the paint reads (store/pg_texts.cpp)
// ---------------------------------------------------------------------------

// The day list, the printed day and the day sheet read the name, phone and
// remark of every reservation they show; read one by one, each would cost a
// round trip to the server. So the first read of a text of a reservation
// reads the texts of every live reservation of its date (the date the
// reservation cache holds for it) with one statement, and the next reads come
// from memory. A reservation the cache does not hold, or whose date is not a
// plain date, is read by itself. column: 0 name, 1 phone, 2 comment.
int PgReadReservationText(int column, char* buf, int id);
// The name of a service (table SERVICES) or table category (RESOURCES): all
// of the table's names are read with one statement at the first read and
// kept. As PgReadTextField: 0, the buffer left as it was when no live row has
// the id; -1 when they cannot be read.
int PgReadName(const char* table, char* buf, int id);
// Marks to be read again the texts of the day that holds the reservation (its
// writes, the other desks' ones), or of every day and every name;
// PgForgetNames those of one table (SERVICES or RESOURCES). Texts that cannot
// be read again are shown as they were. PgReleaseTexts lets go of all of them
// (the book closed).
void PgForgetReservationTexts(int id);
void PgForgetAllTexts(void);
void PgForgetNames(const char* table);
void PgReleaseTexts(void);
