// The settings menu and the two list-and-editor screens (table categories, services).
#pragma once

void DrawSettingsMenu(int right, int bottom);
void DrawTableCategoryList(int right, int bottom);
void DrawServiceList(int right, int bottom);
void DrawTableCategoryEditor(int left, int top, int right, int bottom);
void DrawServiceEditor(int left, int top, int right, int bottom);
