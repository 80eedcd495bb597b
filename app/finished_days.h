// Finished days keep their tables: once a day is over, each party that sat
// keeps with it the tables the seating gave it, so that a table category
// changed afterwards never rewrites what a past day shows. Done a few days at
// a time while the window is idle, from the start of the program on.
#pragma once

// Keeps the tables of up to 16 finished days (before today) whose parties
// have none kept yet, in one write. The number of parties given tables (at
// least 1 when days were looked at); 0 when nothing is left to keep, or the
// book cannot be written (it is then not tried again until the next start).
int KeepFinishedDays(void);
// Starts over from the first reservation (a new book opened, tests).
void ForgetFinishedDays(void);
