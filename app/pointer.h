// Pointer input: tells a click (press and release) from a drag that scrolls
// the day list.
//
// The window's handlers read the position from the platform; the ...At forms
// take it as arguments, so that the dispatcher runs with no window at all
// (tests, benchmarks and the dispatch fuzz call them with the coordinates).
#pragma once

void OnPointerDown(void);
void OnPointerMove(void);
void OnPointerUp(void);
// The same steps at canvas point (x, y).
void PressPointerAt(int x, int y);
void MovePointerTo(int x, int y);
void ReleasePointerAt(int x, int y);
