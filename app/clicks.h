// The click dispatcher: tests a canvas point against the hit tables of the last
// paint in a fixed order and carries out the action of what was hit.
#pragma once

void HandleClick(int x, int y);
// Opens reservation id in the edit panel, as a tap on its day-list row does.
void OpenReservation(int id);
