// Pointer input: a press and a release are a click at the release point; a
// press inside the day list's drag region followed by any move is a drag that
// scrolls the list, and no click follows it.
#include "app/pointer.h"

#include "app/clicks.h"
#include "app/ui_state.h"
#include "platform/platform.h"

static int IsInDragRegion(int x, int y)
{
    const RectLTRB* r = &ui.dragRegion;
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
    PlatformCapturePointer();
}

void MovePointerTo(int x, int y)
{
    // There is no distance threshold: the first move of a press that began in
    // the drag region starts the drag. The region is that of the last day list
    // painted, whatever is shown there now.
    if (!ui.dragging && !IsInDragRegion(ui.pressPoint.x, ui.pressPoint.y))
        return;
    ui.dragging = 1;
    // The content follows the finger: moving up scrolls the list up.
    ui.scrollOffset += ui.pressPoint.y - y;
    ui.pressPoint.x = x;
    ui.pressPoint.y = y;
    if (ui.scrollOffset < 0)
        ui.scrollOffset = 0;
    if (ui.scrollOffset > ui.scrollMax)
        ui.scrollOffset = ui.scrollMax;
    PlatformRequestRepaint();
}

void ReleasePointerAt(int x, int y)
{
    PlatformReleasePointer();
    // A drag has repainted at each step and clicks nothing.
    if (ui.dragging)
        return;
    HandleClick(x, y);
    PlatformRequestRepaint();
}
