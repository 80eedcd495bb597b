// The reservation store: the book (a SQLite file, or a database on a server
// that several desks share), every operation that reads or writes one field
// of one record, and the in-memory lists of live records (the caches).
//
// Conventions: results are integers. Operations give an id, 0 for success or
// -1 for failure; id enumerations also give -1 when there is no further record.
// Failures are silent: the engine's message is released and nothing is shown.
// Records are never removed: deleting sets deleted=1 and every read filters on
// deleted=0. Texts are stored byte for byte (Windows-1252) as the caller holds
// them, in 256-byte buffers.
//
// The store keeps its own state (Store below, the caches, the write tracker)
// and knows nothing of the interface above it: every value an operation
// writes is one of its parameters. Each engine fills one table of operations
// (store/store_engine.h) behind these functions.
#pragma once

// Bytes of every text buffer: 255 characters and the terminator.
enum { kTextCapacity = 256 };

struct sqlite3;
struct StoreEngine;

// The open book, as the store holds it.
struct StoreState {
    const StoreEngine* engine; // the open book's engine; null while none is open
    sqlite3* db;               // a book in a SQLite file: its connection, else null
    int seedLanguage;          // 0 English, 1 French: the services a new book is seeded with
    // 1 when the reservations have their status, time and kept tables: a
    // book of an earlier version gains them when it opens, unless it cannot
    // be written (a read-only file), and then shows every party booked.
    int eveningColumns;
    // 1 once the open book was found damaged (a load could not read every
    // row of it): nothing is written to it any more.
    int damaged;
    // 1 when the last commit's reply from the server was lost and what
    // became of it could not be told: the save may have landed.
    int commitUnconfirmed;
    // The token the next new reservation takes on a server: the open
    // panel's own, kept across its tries, so that an Add tried again after
    // an unconfirmed save finds the row that landed instead of adding a
    // second. Empty: a fresh token for each new row.
    char newReservationToken[40];
};
extern StoreState Store;

typedef int (*RowCallback)(void* arg, int columnCount, char** columnTexts, char** columnNames);

// ---------------------------------------------------------------------------
// Database file and schema
// ---------------------------------------------------------------------------

// What an opening refuses a book file for, besides the other negative codes:
// its structure fails the engine's check, or it is empty or not a database
// at all while backups of it sit beside it (it is never seeded then).
enum { kOpenDamaged = -40, kOpenNotABook = -41 };
// Why a server's book could not be reached, told from the server's SQLSTATE
// and from whether a server answers at the address at all: the user or the
// password was refused (28P01, 28000, or a password the server asked for was
// not given); no server answered within the bound (nothing listens there,
// or the network does not answer); the server answers but not with the TLS
// the address requires (sslmode require or verify-*), or its certificate
// failed the check; the server has no database of that name (3D000). Any
// other failure gives -1.
enum { kOpenBadLogin = -42, kOpenNoServer = -43, kOpenTlsRefused = -44, kOpenNoDatabase = -45 };

// Opens (creating and seeding when needed) tablora.sql in the program's
// directory. 0 on success, a negative code otherwise.
int OpenStore(void);
// The same steps on a file of the caller's choice (tests and tools), from
// "create the empty file if missing" on. The path goes to the engine unchanged.
int OpenStoreAt(const char* path);
// A book whose name is a PostgreSQL connection URI (postgresql://... or
// postgres://..., as libpq reads it) is a database on a server, opened by
// OpenStoreAt as the shared book of several desks; any other name is a SQLite
// file. 1 when `book` names a server's database.
int IsServerBook(const char* book);
// The book's name as messages show it: a file's path as it is; a server's
// address rebuilt without its password, however it was written.
void ShownBookName(const char* book, char* shown, int size);
// 1 when a server's address holds a password (which the machine's other
// users can read on the command line), 0 otherwise.
int BookNameHoldsPassword(const char* book);
// Writes over the book's name, in place, its shown name (NUL bytes after it)
// when it holds a password: a program copies its --db argument, then hides
// the password from the process list (/proc/PID/cmdline).
void HideBookPassword(char* book);
// Closes the book if one is open (the result is ignored): Store.engine and
// Store.db are null after it.
void CloseStore(void);
// Runs one SQL text on the open book. 0 on success; -1 on failure, with the engine
// code stored in *engineCode when given. A null callback discards the rows.
int ExecStatement(const char* sql, RowCallback callback, void* arg, int* engineCode);

// Where CopyTextColumn puts a column text: the buffer and its size in bytes,
// terminator included, so that no text is ever written past the buffer.
struct TextSink {
    char* buf;
    int size;
};

// Row readers: both read only the first column of each row and return 0.
// ReadIntColumn: arg is an int*; gets the decimal value of the text (leading
// blanks and a sign allowed, 0 when there are no digits).
int ReadIntColumn(void* arg, int columnCount, char** columnTexts, char** columnNames);
// CopyTextColumn: arg is a TextSink*; gets the text cut to size - 1 bytes and
// its terminator. A NULL column reads as an empty text.
int CopyTextColumn(void* arg, int columnCount, char** columnTexts, char** columnNames);
// The decimal value of a text as ReadIntColumn reads it; never overflows.
int ParseDecimal(const char* text);

// ---------------------------------------------------------------------------
// Write transactions
// ---------------------------------------------------------------------------

// The writes of one user action land together or not at all: between
// BeginStoreWrite and CommitStoreWrite every record operation runs inside one
// transaction, and the disk is synced once, at the commit. A write that fails
// inside it marks it failed, and the commit then rolls all of it back, so no
// record is ever left half-written. Transactions do not nest.

// Starts the transaction (on a SQLite book BEGIN IMMEDIATE, so that the file
// is reserved for writing before the first write). 0; -1 when none could be started (no
// store, one already open, or the file locked by another program): the
// caller then runs none of its writes.
int BeginStoreWrite(void);
// Ends the transaction: 0 when every write of it is stored; -1 when it was
// rolled back instead (a write failed, the commit failed, or none was open).
int CommitStoreWrite(void);
// Undoes every write since BeginStoreWrite and ends the transaction; does
// nothing when none is open.
void RollbackStoreWrite(void);
// Whether another program or desk has committed a write to the book since the
// last call: 1 when so, 0 when not (and on the first call after opening), -1
// without a store. Cheap enough to ask a few times a second while idle: a
// SQLite book compares the file's data version, a book on a server looks at
// the notifications the other desks' commits sent. A desk that has lost its
// server gets 0 while it tries, at most every 2 seconds and without waiting
// for the network, to reach it again, and 1 once it has (what changed
// meanwhile is not known: the refresh then reads everything again).
int BookChangedElsewhere(void);
// A token no other row has (128 random bits in hexadecimal, 33 bytes with
// its end). 0, or -1 when the system gives no randomness.
int MakeRowToken(char* token);
// Gives the next new reservations a token of their own until forgotten (a
// new-reservation panel opened, then its Add stored).
void ChooseNewReservationToken(void);
void ForgetNewReservationToken(void);
// 1 while the open book's server cannot be reached: the desk shows what it
// read and refuses changes until the looks have made the connection again.
int StoreServerAway(void);
// 1 between a successful BeginStoreWrite and the end of its transaction.
int StoreWriteOpen(void);
// Called by the record operations when a write fails: marks the open
// transaction failed. Does nothing when none is open.
void NoteFailedStoreWrite(void);
// Called after every statement that writes a record, once its outcome is
// noted; null in the program. The kill test points it at a function that
// stops the process there, to kill an action between any two of its writes.
extern void (*storeWriteHook)(void);

// For the store's own files: the record operations tell the reservation cache
// about each write (before it runs, and after with the reservation id it
// addressed when it was one of RESERVATIONS), so that after a drop the cache
// is brought up to date by reading only those rows again. Closing the store
// forgets them.
void NoteWriteStarting(void);
void NoteWriteDone(int reservationTable, int id);
// Called when a write transaction ends: rolledBack 1 after RollbackStoreWrite
// (also when a failed commit rolls back), 0 after a commit that stored it.
void NoteStoreWriteEnded(int rolledBack);
void ForgetStoreWrites(void);
// The rows written to the book since it was opened, for the backup taken when
// the program closes; -1 when no book is open or the open one is not backed
// up by the program (a server's book).
long long CountStoreWrites(void);

// ---------------------------------------------------------------------------
// Record operations
// ---------------------------------------------------------------------------

// Id enumerations: the smallest live id (First) or the smallest live id above
// `id` (Next); -1 when there is none or the statement fails.
// Integer reads: -1 when the statement fails, 0 when no live row has the id.
// Text reads: 0 on success, and then the buffer is left as it was when no live
// row has the id (callers empty it first); -1 when the statement fails.
// Writes address the row by id alone (deleted or not): 0 or -1.
// Creations insert a placeholder row named "(NEW)" with every number 0 and
// give the id of that very row, or -1.

// During a paint (SetQuietReads(1) ... SetQuietReads(0), which nest) reads
// answer from what was read before where they can, and never wait for
// another program's lock: a read that would have waited gives kStoreBusy and
// is counted, so that the caller paints again a moment later. Every write
// and every refresh from others' changes forgets what was read.
enum { kStoreBusy = -2 };
void SetQuietReads(int quiet);
int TakeReadsPutOff(void); // how many since the last call
void ForgetReadValues(void);

int FirstReservationId(void);
int NextReservationId(int id);
int GetReservationService(int id);
int GetReservationPeople(int id);
int GetReservationDate(char* buf, int id);       // buf holds 64 bytes
int GetReservationName(char* buf, int id);       // buf holds 256 bytes; untouched when no live row
int GetReservationPhone(char* buf, int id);
int GetReservationComment(char* buf, int id);
int SetReservationName(int id, const char* text);
int SetReservationPhone(int id, const char* text);
int SetReservationComment(int id, const char* text);
int SetReservationPeople(int id, int people);
int SetReservationService(int id, int serviceId);
int SetReservationDate(int id, unsigned day, unsigned month, unsigned year); // at 00:00:00
int TouchReservation(int id);
int DeleteReservation(int id);
int NewReservation(void);                        // id of the inserted row, or -1
// A party's status during service. No-show and cancelled parties keep their
// record but take no table.
enum ReservationStatus {
    kStatusBooked = 0, // also NULL, and what every record of an earlier version is
    kStatusArrived = 1,
    kStatusNoShow = 2,
    kStatusCancelled = 3,
};
// The status (a value outside 0 to 3 reads as booked), the time within the
// service ("HH:MM", empty when none) and the kept tables ("4,2", empty when
// none). -1 when the read fails or the book has not these columns.
int GetReservationStatus(int id);
int GetReservationTime(char* buf, int id);       // buf holds 256 bytes
int GetReservationTables(char* buf, int id);     // buf holds 256 bytes
// An empty time or tables text stores NULL.
int SetReservationStatus(int id, int status);
int SetReservationTime(int id, const char* text);
int SetReservationTables(int id, const char* text);
// Minutes after midnight of a time typed as "H:MM" or "HH:MM" (also with
// 'h' or '.' for the colon), -1 for anything else. FormatTimeOfDay writes
// "HH:MM", or an empty text for -1.
int ParseTimeOfDay(const char* text);
void FormatTimeOfDay(char* buf, int size, int minutes);

// 1 when a live row has the id, 0 when none has (deleted, perhaps at another
// desk, or never stored), -1 when the statement fails. Inside a write
// transaction the answer holds until it ends: the row stays as it was seen.
int ReservationIsLive(int id);

int FirstServiceId(void);
int NextServiceId(int id);
int GetServiceName(char* buf, int id);
int SetServiceName(int id, const char* text);
int TouchService(int id);
int DeleteService(int id);
int NewService(void);
int ServiceIsLive(int id);                       // as ReservationIsLive

int FirstTableCategoryId(void);
int NextTableCategoryId(int id);
int GetTableCapacity(int id);
int GetTableNumber(int id);
int GetTableCategoryName(char* buf, int id);
int SetTableCategoryName(int id, const char* text);
int SetTableCapacity(int id, int capacity);
int SetTableNumber(int id, int number);
int TouchTableCategory(int id);
int DeleteTableCategory(int id);
int NewTableCategory(void);
int TableCategoryIsLive(int id);                 // as ReservationIsLive

// A record's fields as the book holds them at one moment, read in one
// statement from the book itself (never from what the paint keeps), each as
// the text the engine gives (a NULL reads as empty). An editor keeps those
// of the record it opened; its Modify reads them again inside the write
// transaction, and a difference is a change another desk committed
// meanwhile, which must not be overwritten unseen. The modification time
// cannot tell it: it counts whole seconds.
enum { kStoredFieldsMax = 9 };
struct StoredFields {
    int id;    // the record read
    int count; // fields read; 0 when none is held (never read, or no live row)
    char texts[kStoredFieldsMax][kTextCapacity];
};
// Where each field is in `texts`. A reservation holds the first six, and the
// evening's three when the book has their columns; a service its name; a
// table category its name, capacity and number.
enum StoredField {
    kStoredName = 0,
    kStoredPhone = 1,
    kStoredComment = 2,
    kStoredPeople = 3,
    kStoredService = 4,
    kStoredDate = 5,
    kStoredStatus = 6,
    kStoredTime = 7,
    kStoredTables = 8,
    kStoredCapacity = 1, // table categories
    kStoredNumber = 2,
};
// 1 when the live record was read into *fields, 0 when no live row has the
// id (count 0), -1 when the statement failed (count 0).
int ReadStoredReservation(int id, StoredFields* fields);
int ReadStoredService(int id, StoredFields* fields);
int ReadStoredTableCategory(int id, StoredFields* fields);
// 1 when both hold the same record with the same fields.
int SameStoredFields(const StoredFields* a, const StoredFields* b);

// ---------------------------------------------------------------------------
// Record caches: live records in ascending id order, loaded on first use and
// dropped as a whole after a write of their kind.
// ---------------------------------------------------------------------------

enum { kDateTextSize = 64 };

struct ServiceCacheData {
    int loaded;  // 1 once built (even with no entry); 0 after a drop
    int count;   // entries in each array
    int* ids;    // live service ids, ascending
};

struct TableCategoryCacheData {
    int loaded;       // as in ServiceCacheData
    int count;
    int* ids;         // live table-category ids, ascending
    int* capacities;  // seats per table
    int* numbers;     // tables of the category
};

// What the evening adds to a cached reservation: its status, its time and
// the tables kept with it, as the seating and the day list read them.
enum { kKeptTablesCapacity = 12 };
struct ReservationEvening {
    signed char status;      // a ReservationStatus
    unsigned char keptCount; // tables kept, 0 when none (or more than the capacity below)
    short minutes;           // time within the service, minutes after midnight; -1 when none
    unsigned char kept[kKeptTablesCapacity]; // the kept tables' capacities, in their order
};

struct ReservationCacheData {
    int loaded;       // as in ServiceCacheData
    int count;
    int* ids;         // every live reservation of every date, ascending
    int* serviceIds;  // the reservation's service
    int* covers;      // its number of covers
    char (*dateTexts)[kDateTextSize]; // "YYYY-MM-DD HH:MM:SS"
    ReservationEvening* evenings;     // its status, time and kept tables
};

extern ServiceCacheData ServiceCache;
extern TableCategoryCacheData TableCategoryCache;
extern ReservationCacheData ReservationCache;

// Loads if unloaded; the first live id, or -1 (none, or no memory).
int LoadServiceCache(void);
int LoadTableCategoryCache(void);
// Makes ReservationCache loaded, from the kept arrays or from every row. 0
// when loaded (or already loaded), -3 when the arrays cannot be allocated.
// On a server whose rows cannot be read now, the kept arrays are loaded as
// they are (their writes are read again at the next load). A SQLite book
// whose rows cannot all be read because it is damaged sets Store.damaged.
int LoadReservationCache(void);
// Loads the reservation cache if unloaded; the first reservation of that
// service on that day in id order, -1 when none, -3 when out of memory.
int FirstReservationOn(int serviceId, int day, int month, int year);
// The next one after previousId; never loads; -1 at the end.
int NextReservationOn(int previousId, int serviceId, int day, int month, int year);
// Covers of a cached reservation; -1 when unloaded or absent. Never loads.
int CachedPeople(int reservationId);
// The status, time and kept tables of a cached reservation; null when
// unloaded or absent. Never loads.
const ReservationEvening* CachedEvening(int reservationId);
// Fills an entry from the book's fields: the status number (-1 or out of
// range reads as booked), the time text and the kept tables text ("4,2"; a
// text that is not a list of capacities 1 to 255, or holds more than the
// entry can, keeps none). Null texts read as empty.
void FillEvening(ReservationEvening* evening, int status, const char* time, const char* tables);
// The kept tables as the book holds them ("4,2"), empty when none.
void FormatKeptTables(char* buf, int size, const ReservationEvening* evening);
// Loads the reservation cache if unloaded; the live reservations of that
// service, with covers, dated on that day or later; -1 when the cache cannot
// be loaded.
int CountReservationsFrom(int serviceId, unsigned day, unsigned month, unsigned year);
void FreeServiceCache(void);
void FreeTableCategoryCache(void);
// Drops the reservation cache. With the store open its arrays and index are
// kept for the next load, to be brought up to date (only the rows the store's
// own writes touched are read again) or filled again from every row.
void FreeReservationCache(void);
// Drops the reservation cache and everything kept for its next load, and
// forgets the writes tracked: the next load reads every row into new arrays,
// exactly as the first load after start-up does.
void DiscardReservationCache(void);
// Brings the caches up to date after BookChangedElsewhere said that another
// desk or program committed: 0 when they are; -1 when the book cannot be read
// now, and then the caches are kept as they were for the next try. A SQLite
// book is read again whole; a book on a server reads again only what the
// notifications named (everything when one did not say, or when none was
// heard), and marks the texts of those reservations to be read again.
int RefreshFromElsewhere(void);
