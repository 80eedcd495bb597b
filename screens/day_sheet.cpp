// Not written yet.
#include "screens/day_sheet.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int BuildDaySheet(int withTables, char** text, int* length)
{ return -1; }

void CopyDaySheet(void)
{}
