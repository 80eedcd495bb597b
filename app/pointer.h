// Pointer input: tells a click (press and release) from a drag that scrolls
// the day list.
#pragma once

void OnPointerDown(void);
void OnPointerMove(void);
void OnPointerUp(void);
