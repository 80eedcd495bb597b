// The settings screens: the menu reached from the calendar's gear, and the two
// list-and-editor screens for table categories and services. On a
// list-and-editor screen the buttons belong to the list while nothing is
// edited and to the editor while something is; the editor then draws nothing.
#include "screens/settings_screens.h"

#include "screens/widgets.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>

enum {
    kButtonWidth = 138,
    kMenuZoneHeight = 50,
};

// ---------------------------------------------------------------------------
// Settings menu
// ---------------------------------------------------------------------------

static void DrawMenuButton(int textId, int zoneId, int x, int y)
{
    DrawLabeledButton(textId, kBmpButton, x, y);
    AddHitZone(&ui.buttonZones, x, y, x + kButtonWidth, y + kMenuZoneHeight, zoneId);
}

void DrawSettingsMenu(int right, int bottom)
{
    int x = (right - 143) / 2 + 5;
    ui.buttonZones.count = 0;
    DrawMenuButton(kTextTables, kCmdTables, x, 55);
    DrawMenuButton(kTextServices, kCmdServices, x, 155);
    DrawMenuButton(kTextHelp, kCmdHelp, x, 255);
    // Back acts as Cancel.
    DrawMenuButton(kTextBack, kCmdCancel, x, bottom - 100);
}

// ---------------------------------------------------------------------------
// Lists
// ---------------------------------------------------------------------------

// A button recorded with the rectangle of its bitmap.
static void DrawBitmapButton(int textId, int bitmapId, int x, int y, int zoneId)
{
    int l = 0, t = 0, r = 0, b = 0;
    DrawLabeledButton(textId, bitmapId, x, y, &l, &t, &r, &b);
    AddHitZone(&ui.buttonZones, l, t, r, b, zoneId);
}

// Frame, title and the two rules of a list; gives the row height.
static unsigned DrawListFrame(int titleId, int right, int bottom)
{
    DrawFrame(5, 5, right, bottom, 1, kBlack);
    ui.rowZones.count = 0;
    DrawResourceText(titleId, 10, 10, right + 5, (bottom - 5) / 10 + 5, kNavy);
    DrawLine(5, 60, right, 60);
    DrawLine(5, bottom - 55, right, bottom - 55);
    return (unsigned)(bottom - 5) / 15u;
}

// One list row; every record gets its zone, drawn on the canvas or not (the
// table drops what it has no room for).
// y and the row height are unsigned, as the row height is: rows of a box
// turned upside down wrap around rather than overflow.
static void DrawListRow(const char* text, unsigned y, unsigned rowH, int right, int id)
{
    int top = (int)y;
    int bottom = (int)(y + rowH);
    DrawFittedText(text, 10, top, right - 5, bottom, kBlack, TextAlign::Left);
    AddHitZone(&ui.rowZones, 5, top, right, bottom, id);
}

// Back and "+" of a list, which act as Cancel and Add.
static void DrawListButtons(int right, int bottom)
{
    ui.buttonZones.count = 0;
    DrawBitmapButton(kTextBack, kBmpButton, 10, bottom - 50, kCmdCancel);
    DrawBitmapButton(kTextPlus, kBmpSmallButton, right - 55, 10, kCmdAdd);
}

// Index of id in a cache's id list, or -1.
static int FindCachedId(const int* ids, int count, int id)
{
    for (int i = 0; i < count; i++)
        if (ids[i] == id)
            return i;
    return -1;
}

void DrawTableCategoryList(int right, int bottom)
{
    unsigned rowH = DrawListFrame(kTextTables, right, bottom);
    unsigned y = 60;
    int id = LoadTableCategoryCache();
    while (id >= 0) {
        int i = FindCachedId(TableCategoryCache.ids, TableCategoryCache.count, id);
        if (i < 0)
            break;
        char name[kTextCapacity];
        name[0] = 0;
        GetTableCategoryName(name, id);
        char text[2 * kTextCapacity];
        snprintf(text, sizeof text, "%u:%s (%u)", (unsigned)TableCategoryCache.numbers[i], name,
                 (unsigned)TableCategoryCache.capacities[i]);
        DrawListRow(text, y, rowH, right, id);
        y += rowH;
        id = i + 1 < TableCategoryCache.count ? TableCategoryCache.ids[i + 1] : -1;
    }
    if (ui.editTableId == kNothingEdited)
        DrawListButtons(right, bottom);
}

void DrawServiceList(int right, int bottom)
{
    unsigned rowH = DrawListFrame(kTextServices, right, bottom);
    unsigned y = 60;
    int id = LoadServiceCache();
    while (id >= 0) {
        int i = FindCachedId(ServiceCache.ids, ServiceCache.count, id);
        if (i < 0)
            break;
        char name[kTextCapacity];
        name[0] = 0;
        GetServiceName(name, id);
        DrawListRow(name, y, rowH, right, id);
        y += rowH;
        id = i + 1 < ServiceCache.count ? ServiceCache.ids[i + 1] : -1;
    }
    if (ui.editServiceId == kNothingEdited)
        DrawListButtons(right, bottom);
}

// ---------------------------------------------------------------------------
// Editors
// ---------------------------------------------------------------------------

// Frame, buttons and name row shared by both editors.
static void DrawEditorCommon(int editId, int edited, char* nameText, int left, int top, int right,
                             int bottom)
{
    DrawFrame(left, top, right, bottom, 1, kBlack);
    ui.buttonZones.count = 0;
    ui.fieldZones.count = 0;
    DrawBitmapButton(kTextCancel, kBmpButton, left + 5, bottom - 50, kCmdCancel);
    if (edited) {
        int textId = editId == kNewRecord ? kTextAdd : kTextModify;
        DrawBitmapButton(textId, kBmpButton, left + 5, bottom - 100, textId);
    }
    if (editId != kNewRecord)
        DrawBitmapButton(kTextDelete, kBmpDeleteButton, left + 200, bottom - 50, kCmdDelete);

    DrawTextField(kTextName, left + 10, top + 5, right - 10, top + 55, nameText);
    // While the name is being typed the box lies over the row: it takes the clicks.
    if (ui.inlineEditor.editWindow == nullptr)
        AddHitZone(&ui.fieldZones, left + 10, top + 5, right - 10, top + 55, kFieldName);
}

void DrawTableCategoryEditor(int left, int top, int right, int bottom)
{
    if (ui.editTableId == kNothingEdited)
        return;
    DrawEditorCommon(ui.editTableId, ui.tableEdited, ui.tableNameText, left, top, right, bottom);
    DrawSpinnerField(kTextCapacityLabel, left + 10, top + 55, right - 10, top + 110, &ui.tableCapacity);
    AddHitZone(&ui.fieldZones, left + 10, top + 55, right - 10, top + 110, kFieldCapacity);
    DrawSpinnerField(kTextNumber, left + 10, top + 110, right - 10, top + 165, &ui.tableNumber);
    AddHitZone(&ui.fieldZones, left + 10, top + 110, right - 10, top + 165, kFieldPeople);
}

void DrawServiceEditor(int left, int top, int right, int bottom)
{
    if (ui.editServiceId == kNothingEdited)
        return;
    DrawEditorCommon(ui.editServiceId, ui.serviceEdited, ui.serviceNameEditText, left, top, right,
                     bottom);
}
