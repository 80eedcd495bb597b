// The PostgreSQL engine of the store: the same operations as the SQLite
// engine (store/store.h), for a book kept on a server that several desks
// share. The store's files call these when StoreOnServer() says the open book
// is on a server; nothing else in the program sees them.
//
// Texts: the program holds Windows-1252; the server holds UTF-8, so that any
// other tool reads real letters. The five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are stored as the control
// characters of the same number (U+0081 ...), so that every byte from 1 to
// 255 comes back as it was written.
#pragma once

#include "store/store.h"

struct pg_conn;

// The open connection, or null when the open book is not on a server.
pg_conn* ServerConnection(void);

// Windows-1252 text to UTF-8 into out (size bytes, terminator included; a
// text that does not fit is cut at a whole character). Gives the length.
int TextToServer(const char* text, char* out, int size);
// UTF-8 from the server to Windows-1252 into out (as above); a character
// that Windows-1252 has no byte for reads as '?'.
int TextFromServer(const char* text, char* out, int size);

// The store's operations on the server (store.h says what each does).
int PgOpenStore(const char* uri);
void PgCloseStore(void);
int PgExecStatement(const char* sql, RowCallback callback, void* arg, int* engineCode);
// BookChangedElsewhere on a server: 1 when another connection's commit sent
// a notification since the last call.
int PgBookChangedElsewhere(void);
// 1 while a transaction is open on the connection.
int PgInsideTransaction(void);

int PgFirstId(const char* table);
int PgNextId(const char* table, int id);
int PgReadIntField(const char* table, const char* column, int id);
int PgReadTextField(const char* table, const char* column, char* buf, int size, int id);
int PgWriteTextField(int reservationTable, const char* table, const char* column, int id,
                     const char* text);
int PgWriteIntField(int reservationTable, const char* table, const char* column, int id,
                    unsigned value);
int PgSetReservationDate(int id, unsigned year, unsigned month, unsigned day);
int PgTouchRecord(int reservationTable, const char* table, int id);
int PgDeleteRecord(int reservationTable, const char* table, int id);
int PgNewRecord(int reservationTable, const char* table);

// Cache loads (store/pg_caches.cpp): the rows of `sql` (id first, then
// integer columns) into fieldCount new arrays, as LoadIntRows does; and the
// whole reservation cache with its day index.
int PgLoadIntRows(const char* sql, int** arrays, int fieldCount);
int PgLoadReservationCache(void);
