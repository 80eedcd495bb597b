// Paint composition: every repaint draws the whole canvas into a back buffer,
// with the painters of the current screen and panel laid out for the window's
// orientation, then shows it in one copy.
#pragma once

// Paint notification of the canvas: records its size and target, then paints.
void OnDrawCanvas(void* canvas, unsigned width, unsigned height);
void PaintCanvas(void);
