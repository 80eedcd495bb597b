// The new-reservation and existing-reservation editor panels.
#pragma once

void DrawNewReservationPanel(int left, int top, int right, int bottom);
void DrawEditReservationPanel(int left, int top, int right, int bottom);
