// Pointer input: a press and a release are a click at the release point; a
// press inside the day list's drag region followed by any move is a drag that
// scrolls the list, and no click follows it.
#include "app/pointer.h"

#include "app/clicks.h"
#include "app/find.h"
#include "platform/platform.h"
#include "ui/ui_state.h"

static int IsInDragRegion(const RectLTRB* r, int x, int y)
{
    return r->left <= x && x <= r->right && r->top <= y && y <= r->bottom;
}

void OnPointerDown(void)
{
    int x = 0, y = 0;
    PlatformCursorPos(&x, &y);
    PressPointerAt(x, y);
}

void OnPointerMove(void)
{
    int x = 0, y = 0;
    PlatformCursorPos(&x, &y);
    MovePointerTo(x, y);
}

void OnPointerUp(void)
{
    int x = 0, y = 0;
    PlatformCursorPos(&x, &y);
    ReleasePointerAt(x, y);
}

void PressPointerAt(int x, int y)
{
    ui.pressPoint.x = x;
    ui.pressPoint.y = y;
    ui.dragging = 0;
    ui.pointerHeld = 1;
    PlatformCapturePointer();
}

void MovePointerTo(int x, int y)
{
    // There is no distance threshold: the first move of a press that began in
    // the drag region starts the drag. The region is that of the last day list
    // painted, whatever is shown there now.
    // While Find is shown its results scroll instead of the day list.
    const RectLTRB* region = FindScreenShown() ? &ui.findDragRegion : &ui.dragRegion;
    int* offset = FindScreenShown() ? &ui.findScroll : &ui.scrollOffset;
    int maxOffset = FindScreenShown() ? ui.findScrollMax : ui.scrollMax;
    if (!ui.dragging && !IsInDragRegion(region, ui.pressPoint.x, ui.pressPoint.y))
        return;
    ui.dragging = 1;
    // The content follows the finger: moving up scrolls the list up.
    *offset += ui.pressPoint.y - y;
    ui.pressPoint.x = x;
    ui.pressPoint.y = y;
    if (*offset < 0)
        *offset = 0;
    if (*offset > maxOffset)
        *offset = maxOffset;
    PlatformRequestRepaint();
}

void ReleasePointerAt(int x, int y)
{
    PlatformReleasePointer();
    ui.pointerHeld = 0;
    // A drag has repainted at each step and clicks nothing.
    if (ui.dragging)
        return;
    HandleClick(x, y);
    PlatformRequestRepaint();
}
