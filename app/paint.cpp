// Not written yet.
#include "app/paint.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void OnDrawCanvas(void* canvas, unsigned width, unsigned height)
{}

void PaintCanvas(void)
{}
