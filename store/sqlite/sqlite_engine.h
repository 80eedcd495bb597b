// The SQLite engine of the store: a book kept in one file, the default for a
// single desk. Its files fill SqliteEngine (store_engine.h) with these
// functions; nothing outside store/sqlite/ calls them but through the table.
//
//   sqlite_book.cpp     opening (creating and seeding a new file), closing,
//                       statements, write transactions, the data version
//   sqlite_records.cpp  the record operations' statements
//   sqlite_caches.cpp   the caches' rows, read from the file
//   sqlite_backup.cpp   checked copies of the file for the backups
#pragma once

#include "store/store_engine.h"

// Runs one SQL text on Store.db, as ExecStatement says.
int SqliteExec(const char* sql, RowCallback callback, void* arg, int* engineCode);

int SqliteFirstId(int table);
int SqliteNextId(int table, int id);
int SqliteReadNumber(int table, int column, int id);
int SqliteReadText(int table, int column, char* buf, int size, int id);
int SqliteIsLive(int table, int id);
int SqliteWriteNumber(int table, int column, int id, unsigned value);
int SqliteWriteText(int table, int column, int id, const char* text);
int SqliteWriteDate(int id, unsigned year, unsigned month, unsigned day);
int SqliteTouch(int table, int id);
int SqliteMarkDeleted(int table, int id);
int SqliteInsertPlaceholder(int table, int* id);
// Finalizes the statements the text reads keep prepared; closing calls it
// first, since a connection with live statements stays open.
void FinalizeKeptStatements(void);

int SqliteLoadNumberRows(const char* sql, int** arrays, int fieldCount, int* complete);
int SqliteLoadReservations(int* complete);
int SqliteReadMark(BookMark* mark);
long long SqliteChangesMade(void);

// CopyBookChecked on a SQLite book (sqlite_backup.cpp).
int SqliteCopyBookChecked(const char* bookPath, const char* copyPath);
