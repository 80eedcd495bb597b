// tablora-sheet: the day sheet, or the occupancy of two months, printed on a
// terminal from the same store and code as the window program.
//
// FILE is a SQLite file or a PostgreSQL connection URI (postgresql://...).
// A URI is printed without its password, always; one that holds a password
// is warned of, and the password overwritten in the process's command line.
// A server that cannot be reached is told apart: the login refused, no
// server, TLS refused, no such database (OpenFailureText).
//
//   tablora-sheet [--db FILE] [--tables] [--month YYYY-MM] [YYYY-MM-DD]
//   tablora-sheet [--db FILE] --where
//   tablora-sheet [--db FILE] --backup COPY
//   tablora-sheet [--db FILE] --restore BACKUP
//   tablora-sheet [--db FILE] --pdf FILE [--service NAME] [YYYY-MM-DD]
//   tablora-sheet [--db FILE] --find TEXT
//   tablora-sheet [--db FILE] --copy-to TARGET
//   tablora-sheet [--db FILE] --evening [YYYY-MM-DD]
//   tablora-sheet [--db FILE] --erase-guest PHONE-OR-NAME
//
// The book is found and opened exactly as the program finds and opens it (a
// missing file is created and seeded, services named in the user's
// language). --where prints the book's path and touches nothing; --backup
// writes a checked copy of the book to COPY (for a scheduled job: the copy is
// a consistent snapshot even while the program writes) and never creates the
// book. --restore puts a sound backup in the book's place, the former book
// kept aside under a dated name with its journals (nothing is left for the
// next opening to replay over the backup). A damaged book, or an empty one
// beside its backups, is refused (status 1) with the newest sound backup
// named. --evening prints the day for scripts and kitchen screens, a line per
// party in the day list's order: service, time, covers, name, state, tables,
// separated by tabs, with LF line ends. --pdf writes the printed sheet of the day as a PDF file, with no
// display and no printer: the whole day, or the service NAME alone. --find prints the reservations that Find lists for
// TEXT, upcoming ones first, one a line: date, service, covers, name, phone,
// separated by tabs. --copy-to copies the whole book, deleted records
// included, into TARGET (a SQLite file or a PostgreSQL URI) in one
// transaction; it refuses a TARGET that holds a book already, never creates
// the book it copies, and leaves TARGET as it was when the copy fails.
// --erase-guest forgets a guest for good (store/erase_guest.h): the name,
// phone and remark of every reservation of theirs, deleted ones too, become
// empty, in the book and in each of the program's backups of it; a SQLite
// file is then checked to hold no copy of them. It asks nothing. The
// output is UTF-8; the sheet keeps its CR LF line ends. Exit status: 0 done
// (also when nothing matches), 1 the store cannot be opened or the copy, the
// book's copy or the PDF written, or a guest's erase not written or a copy of
// them left in a file, 2 a malformed command line.
#include "app/startup.h"
#include "platform/platform.h"
#include "screens/book_tools.h"
#include "screens/day_print.h"
#include "screens/day_sheet.h"
#include "seating/calendar.h"
#include "seating/occupancy.h"
#include "store/backup.h"
#include "store/book_repair.h"
#include "store/copy_book.h"
#include "store/erase_guest.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static const char kUsage[] =
    "usage: tablora-sheet [--db FILE] [--where | --backup COPY | --restore BACKUP | --copy-to TARGET | --find TEXT | "
    "--erase-guest PHONE-OR-NAME | [--tables | --evening | --pdf FILE [--service NAME]] [--month YYYY-MM] [YYYY-MM-DD]]\n";

struct SheetRequest {
    const char* dbPath;   // null: the book the program would open
    int where;            // print the book's path only
    const char* backupPath; // write a checked copy there, nothing else
    const char* restorePath; // put this backup in the book's place, nothing else
    const char* copyTarget; // --copy-to: copy the whole book there, nothing else
    int withTables;
    int evening;          // --evening: the day's parties for scripts
    int monthGiven;       // print the occupancy of month/year and the next month
    unsigned month, year;
    int dateGiven;        // otherwise today
    unsigned day, dayMonth, dayYear;
    const char* pdfPath;  // --pdf: write the printed sheet there
    const char* serviceName; // --service: that service alone (UTF-8)
    const char* findText; // --find: list the matches of this UTF-8 text
    const char* eraseGuest; // --erase-guest: forget this guest (UTF-8)
};

// Reads exactly `digits` decimal digits from text; -1 when they are not there.
static long ReadDigits(const char* text, int digits)
{
    long value = 0;
    for (int i = 0; i < digits; i++) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// "YYYY-MM": 1 when well formed with a month of 1..12.
static int ParseMonth(const char* text, unsigned* month, unsigned* year)
{
    if (strlen(text) != 7 || text[4] != '-')
        return 0;
    long y = ReadDigits(text, 4), m = ReadDigits(text + 5, 2);
    if (y < 1 || m < 1 || m > 12)
        return 0;
    *month = (unsigned)m;
    *year = (unsigned)y;
    return 1;
}

// "YYYY-MM-DD": 1 when well formed and the day exists in that month.
static int ParseDate(const char* text, unsigned* day, unsigned* month, unsigned* year)
{
    if (strlen(text) != 10 || text[4] != '-' || text[7] != '-')
        return 0;
    long y = ReadDigits(text, 4), m = ReadDigits(text + 5, 2), d = ReadDigits(text + 8, 2);
    if (y < 1 || m < 1 || m > 12 || d < 1 || d > DaysInMonth((unsigned)m, (unsigned)y))
        return 0;
    *day = (unsigned)d;
    *month = (unsigned)m;
    *year = (unsigned)y;
    return 1;
}

// The book and the copy's target as given, kept here so that the command
// line's own bytes can lose their password (HideBookPassword).
static char givenAddresses[2][kBookPathCapacity];

// A copy of a --db or --copy-to argument (which: 0 or 1), the argument's
// password then hidden from the process list.
static const char* KeepAddress(char* argument, int which)
{
    // One too long for the copy is left as it is (and refused, as any book
    // name that does not fit).
    if (strlen(argument) >= sizeof givenAddresses[which])
        return argument;
    snprintf(givenAddresses[which], sizeof givenAddresses[which], "%s", argument);
    HideBookPassword(argument);
    return givenAddresses[which];
}

// 1 when the command line is understood.
static int ParseArguments(int argc, char** argv, SheetRequest* request)
{
    memset(request, 0, sizeof *request);
    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (strcmp(arg, "--db") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return 0;
            request->dbPath = KeepAddress(argv[++i], 0);
        } else if (strcmp(arg, "--where") == 0) {
            request->where = 1;
        } else if (strcmp(arg, "--backup") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return 0;
            request->backupPath = argv[++i];
        } else if (strcmp(arg, "--restore") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return 0;
            request->restorePath = argv[++i];
        } else if (strcmp(arg, "--copy-to") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return 0;
            request->copyTarget = KeepAddress(argv[++i], 1);
        } else if (strcmp(arg, "--pdf") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return 0;
            request->pdfPath = argv[++i];
        } else if (strcmp(arg, "--service") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return 0;
            request->serviceName = argv[++i];
        } else if (strcmp(arg, "--find") == 0) {
            if (i + 1 >= argc)
                return 0;
            request->findText = argv[++i];
        } else if (strcmp(arg, "--erase-guest") == 0) {
            if (i + 1 >= argc || argv[i + 1][0] == 0)
                return 0;
            request->eraseGuest = argv[++i];
        } else if (strcmp(arg, "--tables") == 0) {
            request->withTables = 1;
        } else if (strcmp(arg, "--evening") == 0) {
            request->evening = 1;
        } else if (strcmp(arg, "--month") == 0) {
            if (i + 1 >= argc || !ParseMonth(argv[i + 1], &request->month, &request->year))
                return 0;
            request->monthGiven = 1;
            i++;
        } else if (arg[0] == '-' || request->dateGiven) {
            return 0;
        } else {
            if (!ParseDate(arg, &request->day, &request->dayMonth, &request->dayYear))
                return 0;
            request->dateGiven = 1;
        }
    }
    // --where, --backup, --restore, --copy-to and --erase-guest stand alone, beside --db.
    if ((request->where || request->backupPath || request->copyTarget || request->restorePath ||
         request->eraseGuest) &&
        (request->withTables || request->evening || request->monthGiven || request->dateGiven ||
         (request->where && request->backupPath)))
        return 0;
    // One kind of output at a time; --find takes no date, --pdf no tables.
    int kinds = (request->where ? 1 : 0) + (request->backupPath ? 1 : 0) + (request->monthGiven ? 1 : 0) +
                (request->pdfPath ? 1 : 0) + (request->findText ? 1 : 0) + (request->copyTarget ? 1 : 0) +
                (request->evening ? 1 : 0) + (request->restorePath ? 1 : 0) + (request->eraseGuest ? 1 : 0);
    if (kinds > 1 || (request->findText && (request->dateGiven || request->withTables)) ||
        ((request->pdfPath || request->evening) && request->withTables) ||
        (request->serviceName && !request->pdfPath))
        return 0;
    return 1;
}

// Writes Windows-1252 text to a stream as UTF-8 (at most 3 bytes a character).
static void WriteUtf8(FILE* stream, const char* text, size_t length)
{
    size_t size = length * 3 + 1;
    char* converted = (char*)malloc(size);
    if (!converted)
        return;
    int written = PlatformCp1252ToUtf8(text, converted, (int)size);
    if (written > 0)
        fwrite(converted, 1, (size_t)written, stream);
    free(converted);
}

static void SelectRequestedDay(const SheetRequest* request)
{
    if (request->dateGiven) {
        ui.selDay = request->day;
        ui.selMonth = request->dayMonth;
        ui.selYear = request->dayYear;
    } else {
        PlatformToday(&ui.selDay, &ui.selMonth, &ui.selYear);
    }
}

static void PrintFailure(int textId, const char* path);

// The id of the live service named name (UTF-8), or -1.
static int FindServiceNamed(const char* name)
{
    char wanted[kTextCapacity];
    if (PlatformUtf8ToCp1252(name, wanted, sizeof wanted) < 0)
        return -1;
    LoadServiceCache();
    for (int s = 0; s < ServiceCache.count; s++) {
        char stored[kTextCapacity] = "";
        GetServiceName(stored, ServiceCache.ids[s]);
        if (strcmp(stored, wanted) == 0)
            return ServiceCache.ids[s];
    }
    return -1;
}

static int WriteDayPdf(const SheetRequest* request)
{
    SelectRequestedDay(request);
    int serviceId = 0;
    if (request->serviceName) {
        serviceId = FindServiceNamed(request->serviceName);
        if (serviceId < 0) {
            char message[kTextCapacity];
            LoadText(kTextNoSuchService, message, sizeof message);
            WriteUtf8(stderr, message, strlen(message));
            fprintf(stderr, ": %s\n", request->serviceName);
            return 1;
        }
    }
    if (PrintDaySheet(serviceId, request->pdfPath, nullptr) == 0)
        return 0;
    PrintFailure(kTextPrintFailed, request->pdfPath);
    return 1;
}

// The matches in Find's order: date, service, covers, name, phone.
static int PrintMatches(const SheetRequest* request)
{
    char typed[kTextCapacity];
    // A text that Windows-1252 cannot hold, or longer than a field, matches
    // no stored name or phone.
    if (PlatformUtf8ToCp1252(request->findText, typed, sizeof typed) < 0)
        return 0;
    unsigned day = 0, month = 0, year = 0;
    PlatformToday(&day, &month, &year);
    int count = FindReservations(typed, MakeDateKey(day, month, year));
    if (count < 0)
        return 1;
    for (int k = 0; k < count; k++) {
        const FindEntry* e = &FindIndex.entries[FindIndex.results[k]];
        char service[kTextCapacity] = "", name[kTextCapacity], phone[kTextCapacity];
        GetServiceName(service, e->serviceId);
        snprintf(name, sizeof name, "%s", FindIndex.texts + e->nameAt);
        snprintf(phone, sizeof phone, "%s", FindIndex.texts + e->phoneAt);
        FlattenOutputText(service);
        FlattenOutputText(name);
        FlattenOutputText(phone);
        char line[4 * kTextCapacity];
        snprintf(line, sizeof line, "%04d-%02d-%02d\t%s\t%d\t%s\t%s\n", e->dateKey / 10000,
                 (e->dateKey / 100) % 100, e->dateKey % 100, service, e->covers, name, phone);
        WriteUtf8(stdout, line, strlen(line));
    }
    FreeFindIndex();
    return 0;
}

static int PrintDayText(const SheetRequest* request)
{
    SelectRequestedDay(request);
    char* text = nullptr;
    int length = 0;
    int built = request->evening ? BuildEveningText(&text, &length) : BuildDaySheet(request->withTables, &text, &length);
    if (built != 0)
        return 1;
    WriteUtf8(stdout, text, (size_t)length);
    free(text);
    return 0;
}

// One line per day and service with at least one reservation, month by month.
static void PrintOccupancyMonth(unsigned firstSlot, unsigned month, unsigned year)
{
    const OccupancyGrid* grid = ui.occupancy;
    int days = DaysInMonth(month, year);
    for (int day = 1; day <= days; day++) {
        for (unsigned s = 0; s < grid->serviceCount; s++) {
            const OccupancyEntry* entry = &grid->entries[(firstSlot + (unsigned)day - 1) * grid->serviceCount + s];
            if (entry->reservationCount < 1)
                continue;
            char name[kTextCapacity] = "";
            GetServiceName(name, ServiceCache.ids[s]);
            FlattenOutputText(name);
            char line[kTextCapacity + 64];
            int length = snprintf(line, sizeof line, "%04u-%02u-%02d\t%s\t%d\t%d\n", year, month, day,
                                  name, entry->reservationCount, entry->freePercent);
            if (length > 0)
                WriteUtf8(stdout, line, strlen(line));
        }
    }
}

static void PrintOccupancy(const SheetRequest* request)
{
    ui.viewMonth = request->month;
    ui.viewYear = request->year;
    RebuildOccupancy();
    if (!ui.occupancy || ui.occupancy->serviceCount == 0)
        return;
    unsigned month = request->month, year = request->year;
    PrintOccupancyMonth(0, month, year);
    if (month == 12) {
        month = 1;
        year++;
    } else {
        month++;
    }
    PrintOccupancyMonth(31, month, year);
}

// A failure on standard error: the text, then the file or database it
// concerns (a server's URI without its password).
static void PrintFailure(int textId, const char* path)
{
    char message[kTextCapacity];
    LoadText(textId, message, sizeof message);
    WriteUtf8(stderr, message, strlen(message));
    char shown[kBookPathCapacity];
    ShownBookName(path, shown, (int)sizeof shown);
    if (shown[0])
        fprintf(stderr, ": %s", shown);
    fputc('\n', stderr);
}

// --restore: the backup in the book's place, and what came of it.
static int RestoreBook(const char* book, const char* backup)
{
    if (IsServerBook(book)) {
        PrintFailure(kTextRestoreFailed, book);
        return 1;
    }
    BackupStamp stamp;
    StampNow(&stamp);
    char aside[kBackupPathCapacity + 64];
    int restored = RestoreBackupOver(backup, book, "before-restore", &stamp, aside, (int)sizeof aside);
    if (restored == -1)
        PrintFailure(kTextBackupNotSound, backup);
    else if (restored != 0)
        PrintFailure(kTextRestoreFailed, book);
    if (restored != 0)
        return 1;
    char message[kTextCapacity];
    LoadText(kTextRestored, message, sizeof message);
    WriteUtf8(stdout, message, strlen(message));
    printf(": %s\n", book);
    if (aside[0]) {
        LoadText(kTextFormerBookAside, message, sizeof message);
        WriteUtf8(stdout, message, strlen(message));
        printf(": %s\n", aside);
    }
    return 0;
}

// --copy-to: the book into the target, and what came of it.
static int CopyWholeBook(const char* book, const char* target)
{
    CopyBookCounts counts;
    int copied = CopyBook(book, target, &counts);
    if (copied == kCopyNoSource)
        PrintFailure(kTextCopyNoSource, book);
    else if (copied == kCopyTargetHoldsBook)
        PrintFailure(kTextCopyTargetHoldsBook, target);
    else if (copied == kCopyTargetUnreachable)
        PrintFailure(kTextCannotConnect, target);
    else if (copied != kCopyDone)
        PrintFailure(kTextCopyFailed, target);
    if (copied != kCopyDone)
        return 1;
    char message[kTextCapacity];
    LoadText(kTextBookCopied, message, sizeof message);
    WriteUtf8(stdout, message, strlen(message));
    char shown[kBookPathCapacity];
    ShownBookName(target, shown, (int)sizeof shown);
    printf(": %s\n", shown);
    // "12 reservations, 4 services, 3 table categories"
    const int numbers[3] = {counts.reservations, counts.services, counts.tableCategories};
    const int names[3] = {kTextCopiedReservations, kTextCopiedServices, kTextCopiedTableCategories};
    for (int i = 0; i < 3; i++) {
        printf(i == 0 ? "%d " : ", %d ", numbers[i]);
        LoadText(names[i], message, sizeof message);
        WriteUtf8(stdout, message, strlen(message));
    }
    printf("\n");
    return 0;
}

// "text: value" on standard output, the value in Windows-1252 on one line.
static void PrintTextWithValue(int textId, const char* value)
{
    char message[kTextCapacity], flat[kTextCapacity];
    LoadText(textId, message, sizeof message);
    snprintf(flat, sizeof flat, "%s", value);
    FlattenOutputText(flat);
    char line[2 * kTextCapacity + 8];
    snprintf(line, sizeof line, "%s: %s\n", message, flat);
    WriteUtf8(stdout, line, strlen(line));
}

static void PrintTextWithCount(int textId, int count)
{
    char number[32];
    snprintf(number, sizeof number, "%d", count);
    PrintTextWithValue(textId, number);
}

enum { kBackupsListed = 4096 }; // dated backups a folder may hold that the erase reaches

// The same erase on every backup of the book; what became of each on
// standard output, those that could be neither changed nor removed on
// standard error. Adds to *anything what was erased. 0, or 1 when a backup
// still holds the guest.
static int EraseGuestInBackups(const char* book, const char* typed, LingerList* list, int* anything)
{
    static char names[kBackupsListed][kDatedNameSize];
    char dir[kBackupPathCapacity];
    int count = ListDatedBackups(book, dir, (int)sizeof dir, names, kBackupsListed);
    int status = 0;
    // Oldest first, as their dates go.
    for (int i = count - 1; i >= 0; i--) {
        char path[kBackupPathCapacity];
        if (snprintf(path, sizeof path, "%s/%s", dir, names[i]) >= (int)sizeof path)
            continue;
        static ErasedGuest erased;
        int result = EraseGuestInBackup(path, typed, &erased, list);
        if (result == 0) {
            if (erased.reservations + erased.guestNotes > 0) {
                PrintTextWithValue(kTextErasedBackup, path);
                *anything = 1;
            }
            continue;
        }
        // A backup that cannot be changed, or that still holds a copy of
        // the guest after the erase, must not keep them: it goes.
        char journal[kBackupPathCapacity + 16];
        snprintf(journal, sizeof journal, "%s-journal", path);
        unlink(journal);
        if (unlink(path) == 0) {
            PrintTextWithValue(kTextBackupRemoved, path);
            *anything = 1;
        } else {
            PrintFailure(kTextBackupNotRemoved, path);
            status = 1;
        }
    }
    return status;
}

// Nothing matched: the guest as typed (UTF-8) after the text.
static void PrintNoMatch(const char* argument)
{
    char message[kTextCapacity];
    LoadText(kTextEraseNoMatch, message, sizeof message);
    WriteUtf8(stdout, message, strlen(message));
    printf(": %s\n", argument);
}

// --erase-guest: the guest forgotten in the open book and in its backups.
// 0 when done (also when nothing matched), 1 when the book could not be
// written or a copy of the guest is left somewhere.
static int EraseGuestEverywhere(const char* book, const char* argument)
{
    char typed[kTextCapacity];
    static ErasedGuest erased;
    static LingerList list;
    memset(&list, 0, sizeof list);
    // A text Windows-1252 cannot hold is in no reservation.
    if (PlatformUtf8ToCp1252(argument, typed, sizeof typed) < 0) {
        PrintNoMatch(argument);
        return 0;
    }
    if (EraseGuest(typed, &erased) != 0) {
        PrintFailure(kTextEraseFailed, book);
        return 1;
    }
    int anything = erased.reservations + erased.guestNotes > 0;
    if (erased.reservations > 0)
        PrintTextWithCount(kTextErasedReservations, erased.reservations);
    for (int i = 0; i < erased.nameCount; i++)
        PrintTextWithValue(kTextErasedName, erased.names[i]);
    if (erased.guestNotes > 0)
        PrintTextWithCount(kTextErasedGuestNotes, erased.guestNotes);
    int status = 0;
    if (IsServerBook(book)) {
        if (anything) {
            char message[kTextCapacity];
            LoadText(kTextEraseOnServer, message, sizeof message);
            WriteUtf8(stdout, message, strlen(message));
            fputc('\n', stdout);
        }
    } else {
        AddErasedTexts(&list, &erased);
        if (ScrubBookFile(book, &list) != 0) {
            PrintFailure(kTextEraseLingers, book);
            status = 1;
        }
        status |= EraseGuestInBackups(book, typed, &list, &anything);
    }
    if (!anything)
        PrintNoMatch(argument);
    return status;
}

int main(int argc, char** argv)
{
    SheetRequest request;
    if (!ParseArguments(argc, argv, &request)) {
        fputs(kUsage, stderr);
        return 2;
    }

    // A terminal tool must run where no display can be reached, so it never
    // makes a GUI application; the texts and the language are the same. The
    // PDF needs fonts, which an application without windows also gives.
    if (request.pdfPath)
        EnsurePlatformPrintApp(&argc, argv);
    else
        EnsurePlatformCoreApp(&argc, argv);
    InitLanguage();

    char book[kBookPathCapacity];
    int place = LocateBook(request.dbPath, book, (int)sizeof book);
    WarnOfPasswordInBook(book);
    if (request.copyTarget)
        WarnOfPasswordInBook(request.copyTarget);
    if (request.where) {
        if (place < 0)
            return 1;
        char shown[kBookPathCapacity];
        ShownBookName(book, shown, (int)sizeof shown);
        printf("%s\n", shown);
        return 0;
    }
    if (request.backupPath) {
        // A scheduled copy of a book that is not there must not make one.
        int copied = place >= 0 && PlatformFileExists(book) ? CopyBookChecked(book, request.backupPath) : -1;
        if (copied == -1)
            PrintFailure(kTextCannotConnect, book);
        else if (copied == kBackupHotJournal)
            PrintFailure(kTextHotJournalReadOnly, book);
        else if (copied != 0)
            PrintFailure(kTextCannotWriteCopy, request.backupPath);
        return copied == 0 ? 0 : 1;
    }

    if (request.restorePath)
        return place >= 0 ? RestoreBook(book, request.restorePath) : 1;

    if (request.copyTarget) {
        if (place >= 0)
            return CopyWholeBook(book, request.copyTarget);
        PrintFailure(kTextCopyNoSource, request.dbPath);
        return 1;
    }

    // A guest cannot be erased from a book that is not there: none is made.
    if (request.eraseGuest && place >= 0 && !IsServerBook(book) && !PlatformFileExists(book)) {
        PrintFailure(kTextCannotConnect, book);
        return 1;
    }
    if (place == kBookPerUser)
        PrepareBookFolder(book);
    // A new book's services are named in the user's language.
    Store.seedLanguage = ui.language;
    int opened = place < 0 ? -1 : OpenStoreAt(book);
    if (place >= 0 && BookFoundDamaged(opened)) {
        char message[2048], backup[kBackupPathCapacity];
        DescribeDamagedBook(book, message, (int)sizeof message, backup, (int)sizeof backup);
        WriteUtf8(stderr, message, strlen(message));
        fputc('\n', stderr);
        return 1;
    }
    if (opened < 0) {
        PrintFailure(OpenFailureText(opened), book);
        CloseStore();
        return 1;
    }

    int status = 0;
    if (request.monthGiven)
        PrintOccupancy(&request);
    else if (request.pdfPath)
        status = WriteDayPdf(&request);
    else if (request.findText)
        status = PrintMatches(&request);
    else if (request.eraseGuest)
        status = EraseGuestEverywhere(book, request.eraseGuest);
    else
        status = PrintDayText(&request);
    fflush(stdout);

    CloseStore();
    FreeOccupancy();
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
    return status;
}
