// Not written yet.
#include "platform/platform.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void PlatformCreateBackBuffer(void)
{}

void PlatformPresentBackBuffer(void)
{}

void PlatformRectangle(int left, int top, int right, int bottom, int penWidth, unsigned penColour, int filled, unsigned fillColour)
{}

void PlatformLine(int x1, int y1, int x2, int y2, unsigned colour)
{}

void PlatformText(const char* text, int left, int top, int right, int bottom, unsigned colour, int align, int fontHeight, int fontWidth)
{}

int PlatformBitmap(int id, int x, int y, int* width, int* height)
{ return -1; }

void PlatformSetClip(int left, int top, int right, int bottom)
{}

void PlatformClearClip(void)
{}

unsigned PlatformFramePixel(int x, int y)
{ return -1; }

int PlatformSaveFrame(const char* pngPath)
{ return -1; }

int PlatformFontAverageWidth(int fontHeight, int fontWidth)
{ return -1; }
