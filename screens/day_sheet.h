// The day sheet: the selected day as plain text for the clipboard.
// Windows-1252, every line ended by CR LF, the last one included.
#pragma once

// Builds the sheet of ui.selDay/selMonth/selYear into a malloc'd, NUL-ended
// text owned by the caller; *length gets its length in bytes. With withTables,
// each reservation line is followed by a tab and the party's table text.
// Returns 0, or -1 when out of memory (*text is then null).
int BuildDaySheet(int withTables, char** text, int* length);
// Builds the sheet and puts it on the clipboard, under the wait cursor. 0,
// or -1 when it could not be built or put there.
int CopyDaySheet(void);
