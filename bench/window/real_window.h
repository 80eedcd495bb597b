// The program's real main window on Qt's offscreen platform, driven for the
// benchmarks as a user drives it: its paints go through the window's paint
// event (the back buffer copied to the window included) and its clicks are
// pointer events given to the window. A plain interface, so that the
// benchmarks themselves include no Qt header; like the start-up yardstick,
// the Qt side lives in this folder of its own.
#pragma once

// Opens the main window on the store file (the window starts the data, as
// the program does) and waits until it is shown. 0, or -1.
int BenchOpenWindow(const char* storePath);
// Gives the window a canvas of width x height and paints it. 0 when the
// canvas has that size, -1 otherwise.
int BenchResizeWindow(unsigned width, unsigned height);
// Paints the window now through its paint event. 0 when a paint ran.
int BenchRepaintWindow(void);
// Presses and releases the left button at (x, y) of the canvas, then lets
// the event loop run until the paint that the click asked for has ended.
// 0 when it painted.
int BenchClickWindow(int x, int y);
// Closes the window, which shuts the data down as the program does.
void BenchCloseWindow(void);
