// What assistive technology (a screen reader) learns of the canvas: the
// program describes each item its last paint drew, in plain records, and the
// platform turns them into the toolkit's accessibility interfaces. No toolkit
// type appears here.
#pragma once

enum PlatformAccessibleRole {
    kAccessibleDay = 0,       // a day of the calendar
    kAccessibleHeading = 1,   // a heading row of a list
    kAccessibleRow = 2,       // a row of a list
    kAccessibleButton = 3,    // a button or a hot spot
    kAccessibleTextField = 4, // a field that takes typed text
    kAccessibleSpinner = 5,   // a field stepped by "+" and "-"
    kAccessibleAlert = 6,     // a note that something went wrong, read first
    kAccessibleStaticText = 7, // a line that only informs, such as the guest's card
};

enum { kAccessibleTextSize = 256 };

struct PlatformAccessibleItem {
    int role;                       // PlatformAccessibleRole
    int left, top, right, bottom;   // canvas pixels, all four edges inside
    int focused;                    // the keyboard focus is on it
    int selected;                   // the selected day
    char name[kAccessibleTextSize]; // Windows-1252, in the user's language
    char value[kAccessibleTextSize];
};

// The program's description of its last paint: fills at most `capacity`
// items and gives how many it filled.
typedef int (*PlatformDescribeItems)(PlatformAccessibleItem* items, int capacity);

// Gives the platform the describer, which it calls when it is asked about
// the canvas and the paint has changed since its last answer.
void PlatformSetAccessibleDescriber(PlatformDescribeItems describe);
// A paint has drawn the canvas afresh: the next question gets a new
// description, and an assistive technology that listens is told of the
// change (and of a new focus).
void PlatformAccessibleItemsChanged(void);
