// Not written yet.
#include "store/store.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int FirstReservationId(void)
{ return -1; }

int NextReservationId(int id)
{ return -1; }

int GetReservationService(int id)
{ return -1; }

int GetCurrentReservationService(void)
{ return -1; }

int GetReservationPeople(int id)
{ return -1; }

int GetReservationDate(char* buf, int id)
{ return -1; }

int GetReservationName(char* buf, int id)
{ return -1; }

int GetReservationPhone(char* buf, int id)
{ return -1; }

int GetReservationComment(char* buf, int id)
{ return -1; }

int SetReservationName(int id, const char* text)
{ return -1; }

int SetReservationPhone(int id, const char* text)
{ return -1; }

int SetReservationComment(int id, const char* text)
{ return -1; }

int SetReservationPeople(int id, int people)
{ return -1; }

int SetReservationService(int id)
{ return -1; }

int SetReservationDate(int id)
{ return -1; }

int TouchReservation(void)
{ return -1; }

int DeleteReservation(void)
{ return -1; }

int NewReservation(void)
{ return -1; }

int FirstServiceId(void)
{ return -1; }

int NextServiceId(int id)
{ return -1; }

int GetServiceName(char* buf, int id)
{ return -1; }

int SetServiceName(int id, const char* text)
{ return -1; }

int TouchService(int id)
{ return -1; }

int DeleteService(int id)
{ return -1; }

int NewService(void)
{ return -1; }

int FirstTableCategoryId(void)
{ return -1; }

int NextTableCategoryId(int id)
{ return -1; }

int GetTableCapacity(int id)
{ return -1; }

int GetTableNumber(int id)
{ return -1; }

int GetTableCategoryName(char* buf, int id)
{ return -1; }

int SetTableCategoryName(int id, const char* text)
{ return -1; }

int SetTableCapacity(int id)
{ return -1; }

int SetTableNumber(int id)
{ return -1; }

int TouchTableCategory(int id)
{ return -1; }

int DeleteTableCategory(int id)
{ return -1; }

int NewTableCategory(void)
{ return -1; }
