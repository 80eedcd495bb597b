// Paint composition: every repaint draws the whole canvas into a back buffer,
// with the painters of the current screen and panel laid out for the window's
// orientation, then shows it in one copy.
#pragma once

// Paint notification of the canvas: records its size and target, then paints.
void OnDrawCanvas(void* canvas, unsigned width, unsigned height);
void PaintCanvas(void);
// The same layout for a canvas of width x height with no back buffer: every
// painter runs and records its zones, and no pixel is drawn. For what needs
// the zones of a paint and not its picture (the dispatch fuzz's quick paints).
void RecordCanvasZones(unsigned width, unsigned height);
