// Watching the book for what other desks and programs commit, so that every
// desk shows the others' reservations within a second with nobody touching it.
//
// The main window's timer looks a few times a second. A look is one cheap
// question to the store (BookChangedElsewhere: the file's data version, or the
// notifications of the server). Only when another desk has committed are the
// caches read again, the occupancy grid rebuilt, Find's results searched again
// and a repaint asked for, whatever screen is shown. Nothing the user is doing
// is disturbed: the open edit box and what is typed in it, the panels' fields
// (typed or not), the screen, the selected day and the scroll position all
// stay as they were.
#pragma once

enum {
    kBookWatchTimer = 1,         // the main window's timer that looks
    kBookWatchIntervalMs = 250,  // between two looks
};

// Takes the book as it is now as the point from which changes are looked
// for. Called once the book is open, before the caches are first read, so
// that no commit falls between what they hold and the first look.
void StartBookWatch(void);
// One look. 1 when another desk's commit was taken in and a repaint asked
// for; 0 when nothing changed, or when the look is put off to the next tick:
// inside an action's write transaction, inside another look, or while the
// pointer is held on the canvas (the click of its release goes to what the
// press saw painted). -1 when the store could not be asked or read again;
// a change already seen is then taken in by a later look.
int WatchBook(void);
