// Not written yet.
#include "screens/widgets.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void PresentBackBuffer(void)
{}

void DrawLine(int x1, int y1, int x2, int y2)
{}

void DrawFittedText(const char* text, int left, int top, int right, int bottom, unsigned colour, TextAlign align)
{}

void DrawResourceText(int textId, int left, int top, int right, int bottom, unsigned colour)
{}

void DrawLabeledButton(int textId, int bitmapId, int x, int y, int* left, int* top, int* right, int* bottom)
{}

void DrawBitmap(int bitmapId, int x, int y)
{}

void DrawTextField(int labelId, int left, int top, int right, int bottom, const char* text)
{}

void DrawSpinnerField(int labelId, int left, int top, int right, int bottom, const int* value)
{}

void DrawServiceSpinnerField(int left, int top, int right, int bottom)
{}

void DrawFrame(int left, int top, int right, int bottom, int penWidth, unsigned colour)
{}

void FillBox(int left, int top, int right, int bottom, unsigned colour)
{}

int FittedFontWidth(int w, int h, unsigned n)
{ return -1; }
