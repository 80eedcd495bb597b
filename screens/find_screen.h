// The Find screen: the field that takes the typed text, a Back button, and the
// matching reservations below, upcoming ones first, two lines each (the day
// and service, then the covers, name and phone). The list scrolls by dragging
// as the day list does and records a row zone only for the rows in view.
#pragma once

struct FindLayout {
    int fieldLeft, fieldTop, fieldRight, fieldBottom;  // the text field with label "Find"
    int backX, backY;                                  // Back's bitmap
    int listTop;                                       // the line above the results
    int rowH;                                          // height of one result
};

// The layout for a canvas whose frame ends at (right, bottom).
FindLayout ComputeFindLayout(int right, int bottom);
// Paints the screen in the frame (5, 5, right, bottom) from ui.findText and
// FindIndex's results. Records Back (id 135) in buttonZones, the field (id 240)
// in fieldZones and the rows in view in rowZones (payload the reservation id),
// and sets ui.findScrollMax and ui.findDragRegion.
void DrawFindScreen(int right, int bottom);
// "thu 14 March 2024": the weekday, the day, the month's name and the year of
// a date key (year * 10000 + month * 100 + day), in the current language.
void FormatFoundDate(char* buf, int size, int dateKey);
