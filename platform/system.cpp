// Not written yet.
#include "platform/platform.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void EnsurePlatformApp(int* argc, char** argv)
{}

int PlatformProgramDir(char* buf, int size)
{ return -1; }

int PlatformJoinPath(char* buf, int size, const char* dir, const char* name)
{ return -1; }

void PlatformToday(unsigned* day, unsigned* month, unsigned* year)
{}

void PlatformFixToday(unsigned day, unsigned month, unsigned year)
{}

void PlatformBeginWaitCursor(void)
{}

void PlatformEndWaitCursor(void)
{}

int PlatformOpenUrl(const char* url)
{ return -1; }

void PlatformRecordUrls(int record)
{}

const char* PlatformLastUrl(void)
{ return nullptr; }

int PlatformSetClipboardText(const char* text)
{ return -1; }

int PlatformGetClipboardText(char* buf, int size)
{ return -1; }

void PlatformErrorBox(int textId)
{}

int PlatformQuestionBox(int textId)
{ return -1; }

void PlatformQueueAnswer(int yes)
{}
