// Not written yet.
#include "platform/platform.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void* PlatformOpenEditBox(const char* text, int maxLength, int x, int y, int w, int h, int fontHeight, int fontWidth)
{ return nullptr; }

void PlatformEditBoxText(void* box, char* buf, int size)
{}

void PlatformDestroyEditBox(void* box)
{}

void PlatformCursorPos(int* x, int* y)
{}

void PlatformCapturePointer(void)
{}

void PlatformReleasePointer(void)
{}

void PlatformRequestRepaint(void)
{}
