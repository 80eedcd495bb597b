// Finding a guest: every live reservation whose name holds the typed text, or
// whose phone holds its digits, in the order a host wants them: upcoming ones
// first (from today on, earliest first), then past ones (most recent first).
//
// Matching ignores case and accents over the letters of Windows-1252 ("lefevre"
// finds "Lef\xE8vre", "LEF\xC8VRE" and "Lefevre"; "coeur" finds "C\x9Cur"), and
// the digits of a phone match whatever stands between them ("0612" finds
// "06 12 34"). A typed text is taken for a phone number when it holds only
// digits and the separators people type in numbers: spaces, dots, dashes,
// slashes, parentheses and plus signs ("(06) 12" and "06/12" find
// "06 12 34", "+33 6" finds "+33 6 12").
//
// The index holds every live reservation once, folded and sorted by day, so
// that each keystroke is one pass over memory with no statement run. It is
// built from the store when a search begins and freed when it ends: nothing is
// written while it lives. Results are positions in the index, in the index's
// own heap block sized for every reservation, so no result is ever dropped.
#pragma once

enum {
    kFoldedCapacity = 2 * 256,  // a folded text: a letter may become two ("\xC6" -> "ae")
};

struct FindEntry {
    int id;          // reservation id
    int dateKey;     // its day: year * 10000 + month * 100 + day
    int serviceId;
    int covers;
    int nameAt;      // offset in texts of the name as stored (Windows-1252, NUL-ended)
    int phoneAt;     // offset in texts of the phone as stored
    int foldedAt;    // offset in keys of the folded name
    int digitsAt;    // offset in keys of the phone's digits alone
    // Hashes of the phone's digits and of the folded name without the blanks
    // around it, so that the guest card's pass over every entry reads the
    // entries alone and looks at the keys only when a hash agrees.
    unsigned digitsHash;
    unsigned nameHash;
};

struct FindIndexData {
    int loaded;          // 1 once built (even with no entry); 0 after FreeFindIndex
    int count;           // entries, sorted by dateKey, then service id, then id
    FindEntry* entries;
    char* texts;         // names and phones as stored, NUL-ended, one after another
    char* keys;          // folded names and phone digits, NUL-ended, one after another
    int* results;        // positions in entries of the last search's matches, in the order shown
    int resultCount;     // entries of results in use
};

extern FindIndexData FindIndex;

// Builds the index from every live reservation of the open book,
// replacing one built before. 0, or -1 when the store cannot be read or memory
// runs out (the index is then empty and not loaded).
int BuildFindIndex(void);
// Releases the index and its results.
void FreeFindIndex(void);

// Folds a Windows-1252 text for matching: letters lose case and accent
// ("\xC9" -> "e", "\xDF" -> "ss", "\x9C" -> "oe"), everything else is kept.
// out gets at most outSize - 1 bytes and its terminator; returns its length.
int FoldText(const char* text, char* out, int outSize);
// Keeps only the digits 0..9 of a text; returns the length written.
int PhoneDigits(const char* text, char* out, int outSize);

// 1 when the reservation's name and phone match the typed text by the rules
// above. Leading and trailing blanks of the text do not count; an empty text
// matches nothing. Used by the search and by the tests of its rules.
int TextMatches(const char* typed, const char* name, const char* phone);

// Searches the index (built first when needed) for the typed text, with today
// as year * 10000 + month * 100 + day. Fills FindIndex.results; returns the
// number of matches, or -1 when the index cannot be built.
int FindReservations(const char* typed, int todayKey);

// year * 10000 + month * 100 + day.
int MakeDateKey(unsigned day, unsigned month, unsigned year);

// ---------------------------------------------------------------------------
// A guest's history, for the editor's card line
// ---------------------------------------------------------------------------

// A guest is known by the digits of their phone when it holds at least this
// many (fewer say too little: an extension, a typo), else by the whole name
// folded as Find folds it.
enum { kGuestPhoneDigits = 6 };

struct GuestHistory {
    int visits;        // earlier reservations kept (booked or arrived)
    int lastVisitKey;  // the latest of their days, year * 10000 + month * 100 + day; 0 when none
    int noShows;       // earlier reservations marked no-show
    int cancellations; // and cancelled
};

// The editor's own index, built as Find's is but apart from it, so that
// Find's index keeps its life (read when its screen opens, freed when it
// closes) whatever the editor does.
extern FindIndexData GuestIndex;
// 0, or -1 (the index is then empty and not loaded), as BuildFindIndex.
int BuildGuestIndex(void);
void FreeGuestIndex(void);

// The guest's reservations dated before `dayKey` among GuestIndex's entries,
// the reservation `ownId` left out (0 for a party not stored yet), each
// with the status the reservation cache holds for it (booked when it holds
// none). Reads memory only. 1 when the guest has such a reservation, 0 when
// none or when the name and phone identify no one, -1 when the index is not
// loaded.
int ReadGuestHistory(const char* name, const char* phone, int dayKey, int ownId, GuestHistory* out);
