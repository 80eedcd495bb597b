// Not written yet.
#include "app/pointer.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void OnPointerDown(void)
{}

void OnPointerMove(void)
{}

void OnPointerUp(void)
{}
