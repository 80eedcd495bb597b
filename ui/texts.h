// The interface's texts: the table of the user's language, loaded by id, and
// the language digit (text 146) that the rest of the code reads as ui.language.
#pragma once

enum TextId {
    kTextCannotConnect = 133,
    kTextCancel = 135,
    kTextAdd = 136,
    kTextModify = 137,
    kTextDelete = 138,
    kTextDeleteReservation = 139,
    kTextName = 140,
    kTextPeople = 141,
    kTextPhone = 142,
    kTextServ = 143,
    kTextRem = 144,
    kTextCopy = 145,
    kTextCopied = 247,        // Copy's label for a moment after the day went to the clipboard
    kTextLanguage = 146,
    kTextServices = 147,
    kTextTables = 148,
    kTextPlus = 149,
    kTextBack = 150,
    kTextDeleteService = 151,
    kTextDeleteTableCategory = 152,
    kTextNumber = 153,
    kTextCapacityLabel = 154, // "Capacity"; not kTextCapacity, the size of a text buffer
    kTextHelp = 158,
    kTextSaveUnconfirmed = 433, // a commit's reply lost, its outcome unknown
    kTextNoDisplay = 434,       // on standard error: no display to show the window on
    kTextSaveRefused = 200,   // the book refused an Add or a Modify; what was typed is kept
    kTextDeleteRefused = 201, // the book refused a Delete; the record is still there
    kTextBackupFailed = 220,  // on standard error, before the book's path
    kTextCannotWriteCopy = 221, // tablora-sheet --backup, before the copy's path
    kTextDeletedElsewhere = 300, // Modify of a reservation deleted at another desk; what was typed is kept
    kTextServiceDeletedElsewhere = 301,       // the same for a service
    kTextTableCategoryDeletedElsewhere = 302, // and for a table category
    kTextChangedElsewhere = 460, // Modify of a reservation another desk changed since it was opened; nothing saved, typing kept
    kTextServiceChangedElsewhere = 461,       // the same for a service
    kTextTableCategoryChangedElsewhere = 462, // and for a table category
    kTextServiceGoneForAdd = 463, // Add of a reservation whose service another desk deleted; typing kept
    kTextBookCopied = 320,      // tablora-sheet --copy-to: done, before the target
    kTextCopyTargetHoldsBook = 321, // refused, before the target
    kTextCopyNoSource = 322,    // no book to copy, before the source
    kTextCopyFailed = 323,      // failed part-way, the target left as it was, before the target
    kTextCopiedReservations = 324, // the counts of a copy, each after its number
    kTextCopiedServices = 325,
    kTextCopiedTableCategories = 326,
    kTextDeleteNamedReservation = 340, // "Delete %1, %2 covers, %3?": name, covers, service
    kTextDeleteNamedService = 341,     // "%1" the service, "%2" its reservations from today on
    kTextDeleteNamedTableCategory = 342, // "%1" the category, "%2" its tables, "%3" their seats
    kTextDeleteNamedReservationOne = 343, // as 340 for a party of one
    kTextTime = 350,            // the editor's time within the service
    kTextState = 351,           // the editor's status field
    kTextBooked = 352,          // the four statuses, in ReservationStatus order
    kTextNoTableHeading = 356,  // "%1- No table for %2 covers": a service where parties found no table
    kTextNoTable = 357,         // the day list's word for a party that found no table
    kTextTablesFound = 358,     // "Tables: %1": what the party in the editor would get
    kTextTablesShort = 359,     // "%1" covers it lacks
    kTextAddUnseated = 360,     // the question before adding a party that finds no table
    kTextBadTime = 361,         // a time that does not read HH:MM
    kTextPrintWhich = 362,      // Print's question when the day has several services
    kTextWholeDay = 363,        // its first answer
    kTextPrintTotal = 364,      // a printed service's covers, parties and arrived covers
    kTextNoSuchService = 365,   // tablora-sheet --service: no service has that name, before the name
    kTextBookDamaged = 400,     // "%1" the book, "%2" its newest sound backup
    kTextBookDamagedNoBackup = 401, // "%1" the book, when no backup beside it is sound
    kTextOpenBackupInstead = 402,   // the question after 400
    kTextRestoreFailed = 403,   // the backup could not be put in place
    kTextRestored = 404,        // tablora-sheet --restore: done, before the book
    kTextBackupNotSound = 405,  // tablora-sheet --restore: refused, before the backup
    kTextDamagedWhileRead = 406, // a later load found the book damaged
    kTextFormerBookAside = 407, // tablora-sheet --restore: before the former book's new name
    kTextHotJournalReadOnly = 408, // tablora-sheet --backup: a killed save's journal on a read-only book
    kTextBadLogin = 440,        // a server's book: user or password refused, before the address
    kTextNoServer = 441,        // no server answers at the address, before it
    kTextTlsRefused = 442,      // the server refused TLS, or its certificate failed, before the address
    kTextNoDatabase = 443,      // the server has no database of that name, before the address
    kTextPasswordInAddress = 444, // on standard error: the address holds a password, before the address
    kTextErasedReservations = 480, // tablora-sheet --erase-guest: before the count of reservations emptied
    kTextErasedName = 481,      // before a name as it was stored, one line each
    kTextErasedGuestNotes = 482, // before the count of guest notes removed
    kTextEraseNoMatch = 483,    // nothing matched, before the name or phone typed
    kTextErasedBackup = 484,    // before a backup that got the same erase
    kTextBackupRemoved = 485,   // before a backup that could not be changed, removed
    kTextEraseLingers = 486,    // a copy of the erased texts is still in the file, before it
    kTextEraseFailed = 487,     // the erase could not be written, before the book
    kTextBackupNotRemoved = 488, // a backup could neither be changed nor removed, before it
    kTextEraseOnServer = 489,   // a server's book: no file nor backups of the program to scrub
    kTextGuestVisitFirst = 500, // the editor's guest card: "%1" the visit this one is, when it is the first
    kTextGuestVisitSt = 501,    // 21st, 31st...: English ordinals follow the last digit
    kTextGuestVisitNd = 502,
    kTextGuestVisitRd = 503,
    kTextGuestVisitTh = 504,
    kTextGuestLastVisit = 505,  // "%1" the day of the latest earlier visit
    kTextGuestNoShow = 506,     // "%1" earlier no-shows: one, then more
    kTextGuestNoShows = 507,
    kTextGuestCancelled = 508,  // "%1" earlier cancellations: one, then more
    kTextGuestCancelledMany = 509,
    kTextGuestJoin = 510,       // "%1 · %2": two parts of the card
    kTextShortMonths = 511,     // the twelve months' short names, separated by spaces
};

// Sets ui.language from text 146: its decimal value, 0 when it is not a number.
void InitLanguage(void);
// The decimal value of a language digit text (leading blanks and a sign
// allowed, reading stops at the first other character); 0 without digits.
// The store's ParseDecimal reads it, as it reads every decimal text.
int ParseLanguageDigit(const char* text);
// Copies text id into buf (size bytes, Windows-1252, NUL-ended); empty when absent.
void LoadText(int id, char* buf, int size);
// Loads text id and puts the given texts where it says %1, %2 and %3 (a
// missing one reads as empty); every other byte is copied as it stands, so a
// guest's name never acts as a format. Cut to size - 1 bytes.
void FillText(int id, char* buf, int size, const char* first, const char* second, const char* third);
// Shows text id in an error box over the main window (on a terminal tool's
// standard error); the yes/no question is ConfirmBox (screens/widgets.h).
void ShowErrorBox(int textId);
// The same with, on a line of its own, the path of the file concerned.
void ShowErrorBoxWithPath(int textId, const char* path);
