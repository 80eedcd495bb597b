// The mark of a failed backup on the book screen: while the last backup of
// the book failed (ui.backupFailure), a red note says so and why, so that the
// staff learn it before they need a backup; a desk on a server that cannot
// be reached says that in the same place. It goes where the calendar
// leaves the canvas white, below the fifth week row of the lower month and
// right of its second column (a sixth row only ever holds the first two
// weekdays), left of the next-month arrow; beside Find or Print when the book
// tools put them there, or above them when that lets its letters be wider:
// every zone and pixel of the other painters stays as it was. Its lines are
// as tall as the day list's rows where the strip allows: two (what failed,
// then why) when it has room for them, else one.
#pragma once

// Texts: the note's first line, then why, by BackupResult (store/backup.h)
// from -1 down; then the note said in full to a screen reader ("%1" why).
enum {
    kTextBackupMarkFailed = 420,     // "Backup failed:"
    kTextBackupMarkUnreadable = 421, // -1 the book cannot be read
    kTextBackupMarkUnwritten = 422,  // -2 the copy cannot be written
    kTextBackupMarkCheck = 423,      // -3 the copy failed its check
    kTextBackupMarkFolder = 424,     // -4 the backups folder refuses it
    kTextBackupMarkDiskFull = 425,   // -5 the disk is full
    kTextBackupMarkSpoken = 426,     // "The last backup failed: %1. It is tried again..."
    kTextServerAwayMark = 430,       // "No server:"
    kTextServerAwayWhy = 431,        // "changes refused"
    kTextServerAwaySpoken = 432,     // the same said in full
};

// The why of a failure (a negative BackupResult) into text, in the user's
// language; the one of an unknown failure is the copy's.
void LoadBackupFailureReason(int failure, char* text, int size);
// Draws the note when ui.backupFailure is set (or, in its place, that the
// book's server cannot be reached when ui.serverAway is), and keeps its box in
// ui.backupMarkBox (empty when nothing is drawn). calendarRight and
// calendarBottom are DrawCalendar's box, months the months it shows (2 in
// landscape, 1 in portrait); rowHeight the day list's row height. Called
// after DrawBookTools, whose zones in the strip it stays left of.
void DrawBackupMark(int calendarRight, int calendarBottom, int months, int rowHeight);
