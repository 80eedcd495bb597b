// Not written yet.
#include "platform/platform.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

int PlatformUserLanguageIsFrench(void)
{ return -1; }

void PlatformSetTextTable(int french)
{}

int PlatformLoadText(int id, char* buf, int size)
{ return -1; }

int PlatformCp1252ToUtf8(const char* text, char* out, int outSize)
{ return -1; }

int PlatformUtf8ToCp1252(const char* text, char* out, int outSize)
{ return -1; }
