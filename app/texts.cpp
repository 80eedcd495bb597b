// Not written yet.
#include "app/texts.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void InitLanguage(void)
{}

void LoadText(int id, char* buf, int size)
{}
