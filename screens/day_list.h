// The selected day's list: caption, Copy button, one heading row per service
// with its free seats, one row per reservation with its tables; scrolls by drag.
#pragma once

void DrawDayList(int left, int top, int right, int bottom);

// A listed party's name as the list shows it: an ellipsis while another
// program's lock keeps it from being read (the row is drawn again at the
// next look). 0, or -1 when no live reservation has the id.
int ReadGuestName(char* guest, int id);

// The heading text of one service in the current language: the bare name when
// the service has no reservation that day, otherwise the name followed by its
// free percentage, or by the Full text when nobody could be seated, no seat is
// free, or the restaurant has no seat at all (no division is attempted then).
// seatingResult is what the seating gave for the service (0 all seated).
// When parties found no table (unseatedCovers above 0) the heading says how
// many covers, rather than the Full of a service that is exactly full.
void FormatServiceHeading(char* buf, int size, const char* name, int hasReservations,
                          int seatingResult, int totalSeats, int freeSeats, int unseatedCovers);
