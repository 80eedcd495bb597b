// Inside platform/ only: the window's keys turned into the program's own key
// codes (PlatformKey of platform/framework.h), and the canvas widget's hook
// into the accessibility interfaces.
#pragma once

// The PlatformKey of a Qt key code (Qt::Key) with its Qt modifiers
// (Qt::KeyboardModifiers); kKeyNone for a key the program does not use.
// *modifiers receives kKeyShift and kKeyControl as held.
int PlatformKeyFromQt(int qtKey, unsigned qtModifiers, int* modifiers);

// The Qt object name of the canvas widget.
extern const char kCanvasObjectName[];
// Makes the canvas widgets made from now on describe their painted items to
// assistive technology (platform/accessibility.cpp). Called as each canvas
// is made, before anything can ask about it.
void InstallCanvasAccessibility(void);
