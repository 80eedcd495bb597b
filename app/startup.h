// Start-up and shutdown of the data: the store, today's date, the occupancy grid.
#pragma once

// Opens the store; on failure shows text 133 and returns 0 (the program ends).
// Otherwise sets today and returns 1.
int StartData(void);
// The same with the store at path; null means tablora.sql beside the program.
int StartDataAt(const char* path);
// Makes today's local date the selected date and the first displayed month,
// and rebuilds the occupancy grid.
void InitToday(void);
// Closes the store, releases the grid, the three caches and Find's index.
// Safe to run after a failed start-up and more than once.
void ShutDown(void);
