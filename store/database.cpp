// Not written yet.
#include "store/store.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int OpenStore(void)
{ return -1; }

int OpenStoreAt(const char* path)
{ return -1; }

void CloseStore(void)
{}

// Reports failure with -1 without running sql or calling callback, so EraseGuest, BuildFindIndex
// and FindReservations all return -1 through it.
int ExecStatement(const char* sql, RowCallback callback, void* arg, int* engineCode)
{ return -1; }

// Leaves the int at arg untouched, so a count the caller set beforehand stays as it was.
int ReadIntColumn(void* arg, int columnCount, char** columnTexts, char** columnNames)
{ return -1; }

int CopyTextColumn(void* arg, int columnCount, char** columnTexts, char** columnNames)
{ return -1; }
