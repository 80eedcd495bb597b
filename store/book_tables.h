// The statements that make a new book's three tables on each engine, and the
// lock a desk holds on a server while it makes them. Opening a new book and
// copying one both use them, so that a copied book is made as a new one is.
#pragma once

// The SQLite engine's (store/sqlite/sqlite_book.cpp).
extern const char kCreateReservations[];
extern const char kCreateResources[];
extern const char kCreateServices[];
// The server engine's (store/pg/pg_book.cpp).
extern const char kServerCreateReservations[];
extern const char kServerCreateResources[];
extern const char kServerCreateServices[];
extern const char kServerOpeningLock[];
