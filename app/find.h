// The Find actions: opening the Find screen from the book screen, following
// the typing, showing a found reservation in its day, and going back.
#pragma once

// 1 while the Find screen is shown (over the book screen).
int FindScreenShown(void);
// Shows the Find screen with an empty field, its edit box open and the index
// of every live reservation built.
void OpenFindScreen(void);
// Back to the book screen as it was, nothing chosen.
void CloseFindScreen(void);
// The platform's word that the field's text changed: searches again and
// repaints.
void OnFindTextChanged(void);
// A tapped result: the calendar moves to its month, its day is selected and
// the reservation opens in the edit panel. Nothing happens for an id that is
// not among the results.
void ShowFoundReservation(int reservationId);
// A click while the Find screen is shown, against its zones of the last paint.
void HandleFindClick(int x, int y);
// Find and Print on the book screen (ui.toolZones).
void DoBookTool(int id);
// Today as FindReservations takes it, from the replaceable clock.
int TodayKey(void);
// Reads the guest index (Find's index, built apart) of every live
// reservation again for the editor's guest card, which searches it at each paint: once per opening of a panel, so
// that the card counts the book as it stands then, the panel's own writes
// and others' included.
void ReadyGuestIndex(void);
