// Not written yet.
#include "app/startup.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int StartData(void)
{ return -1; }

void InitToday(void)
{}

void ShutDown(void)
{}
