// The new-reservation and existing-reservation editor panels.
#pragma once

void DrawNewReservationPanel(int left, int top, int right, int bottom);
void DrawEditReservationPanel(int left, int top, int right, int bottom);

// The editor's guest card: "3rd visit · last 12 Nov 2026 · 1 no-show", what
// the book holds of the guest before the panel's day, known by the phone's
// digits or else by the name (store/find.h), while the name or phone is
// typed as the box holds it. Empty when the guest has no
// earlier reservation, or when the guest index is not loaded. Gives the length.
int FormatGuestCard(char* buf, int size);
