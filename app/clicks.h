// The click dispatcher: tests a canvas point against the hit tables of the last
// paint in a fixed order and carries out the action of what was hit.
#pragma once

#include "ui/ui_state.h"

void HandleClick(int x, int y);
// Opens reservation id in the edit panel, as a tap on its day-list row does.
void OpenReservation(int id);

// The actions of what a click hits, for the keys (app/keys.h), which reach
// the same actions without a point: a navigation hot spot's or a button's
// command id; a day cell's date; a row's record id (RowsReact: whether the
// current screen's rows react now); a field zone, with the column x that a
// click would have had (which box of a spinner field it falls in).
void DoNavigation(int id);
void DoButton(int id);
// One tick of the window's timer for the Copy button's "Copied": 1 when it
// has just gone back to "Copy" and the canvas must be painted again.
int TickCopiedNote(void);
void SelectDay(DayDate date);
int RowsReact(void);
void DoRow(int r);
void DoField(const HitZone* zone, int x);

// Stores a party's status at once (ReservationStatus), keeping the tables it
// sits at when it arrives and letting them go otherwise; the grid and the
// list follow. 0, or -1 after the error box when the book refused it.
int SetPartyStatus(int id, int status);
// Keeps with an arrived party the tables the seating gives it now.
void KeepArrivedTables(int id);
// Whether the edit panel is open on reservation id and holds it as read,
// with the evening's fields (ui.reservationAsRead).
int PanelHoldsStored(int id);
// Takes this desk's own committed write of a reservation's state and kept
// tables into what the open panel read of it (`written`: the record read
// back inside that write's transaction), so that the panel's Modify does
// not take it for another desk's change.
void TakeOwnEveningWrite(const StoredFields* written);
