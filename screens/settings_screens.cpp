// Not written yet.
#include "screens/settings_screens.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void DrawSettingsMenu(int right, int bottom)
{}

void DrawTableCategoryList(int right, int bottom)
{}

void DrawServiceList(int right, int bottom)
{}

void DrawTableCategoryEditor(int left, int top, int right, int bottom)
{}

void DrawServiceEditor(int left, int top, int right, int bottom)
{}
