// The canvas as a screen reader learns it: one description per item that the
// last paint drew and recorded in its hit zones (the days of the calendar,
// the list's headings and rows, the fields with their values, the buttons and
// hot spots), named in the user's language, with the keyboard focus marked.
// The platform turns the descriptions into its accessibility interfaces
// (platform/accessibility.h) and asks for them when it needs them.
#pragma once

#include "platform/accessibility.h"

// Words that only a screen reader says.
enum AccessibleTextId {
    kTextMonday = 270,       // .. kTextMonday + 6 Sunday
    kTextPercentFree = 277,  // "12pm 36 percent free"
    kTextFull = 278,         // "7pm full"
    kTextCovers = 279,       // "5 covers"
    kTextTablesWord = 280,   // "tables 4,2"
    kTextNextMonth = 281,
    kTextPreviousMonth = 282,
    kTextSettings = 283,
    kTextRemarkWord = 284,   // "remark nut allergy", after a party's tables
};

// Fills items with what the last paint drew, in focus order, at most capacity
// of them; the number filled.
int DescribePaintedItems(PlatformAccessibleItem* items, int capacity);

// The paint's part: the description has changed.
void PublishPaintedItems(void);
