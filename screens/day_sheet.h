// The day sheet: the selected day as plain text for the clipboard.
// Windows-1252, every line ended by CR LF, the last one included.
#pragma once

// Builds the sheet of ui.selDay/selMonth/selYear into a malloc'd, NUL-ended
// text owned by the caller; *length gets its length in bytes. With withTables,
// each reservation line is followed by a tab and the party's table text.
// Returns 0, or -1 when out of memory (*text is then null).
int BuildDaySheet(int withTables, char** text, int* length);
// The selected day for scripts and kitchen screens: a line per party the day
// list shows, in its order, with tab-separated fields service, time (empty
// when none), covers, name, state (booked, arrived, no-show, cancelled) and
// tables ("none" for a party that found no table, empty for one that will
// not sit); LF line ends, Windows-1252 like the sheet. A tab or line break
// inside a name or a service is written as a space. 0, or -1 when out of
// memory (*text is then null).
int BuildEveningText(char** text, int* length);
// A text that leaves the program as one line of a line-per-record output:
// a tab, a line break or any other control character inside it, which would
// forge fields or lines, becomes a space. Changes text in place.
void FlattenOutputText(char* text);
// A party's name, phone and remark as they leave the program (flattened as
// above), into buffers of kTextCapacity bytes. 0, or -1 when one cannot be
// read (the party is then left out).
int ReadPartyTexts(int id, char* name, char* phone, char* remark);
// Builds the sheet and puts it on the clipboard, under the wait cursor. 0,
// or -1 when it could not be built or put there.
int CopyDaySheet(void);
