// Start-up and shutdown of the data. The window's initialisation runs
// StartData before the window is first shown; its destruction runs ShutDown.
//
// Where the book lives: a copy of the program run from a folder (the build
// folder, an unpacked folder) keeps it beside itself, as every earlier
// version did; an installed program, whose folder the user cannot or should
// not write, keeps it in the user's data folder. The help pages are found the
// same way, relative to the program, never through a path of the machine
// that built it.
#include "app/startup.h"

#include "app/book_watch.h"
#include "app/finished_days.h"
#include "platform/platform.h"
#include "seating/occupancy.h"
#include "store/backup.h"
#include "store/book_repair.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const char kBookName[] = "tablora.sql";
static const char kWebHelpSite[] = "https://tablora.example.org";

static const char* gGivenBook;                   // --db FILE, or null
static char gBookPath[kBookPathCapacity];        // the book opened or tried last
static int gBackupsOn;                           // the window program's backups
static int gBackupLookedOn;                      // local date (YYYYMMDD) of the last look for one; 0 before
static long long gWritesAtOpen;                  // CountStoreWrites right after opening

// ---------------------------------------------------------------------------
// Where the book is
// ---------------------------------------------------------------------------

// An installed program finds its shared files in ../share/tablora.
static int IsInstalledProgramDir(const char* programDir)
{
    char share[kBookPathCapacity];
    int n = snprintf(share, sizeof share, "%s/../share/tablora", programDir);
    return n > 0 && n < (int)sizeof share && PlatformFolderExists(share);
}

int LocateBookIn(const char* given, const char* programDir, char* path, int size)
{
    if (size <= 0)
        return -1;
    path[0] = 0;
    if (given) {
        if (snprintf(path, (size_t)size, "%s", given) >= size)
            return -1;
        return kBookGiven;
    }
    if (programDir && programDir[0]) {
        if (PlatformJoinPath(path, size, programDir, kBookName) == 0 &&
            (PlatformFileExists(path) ||
             (PlatformFolderWritable(programDir) && !IsInstalledProgramDir(programDir))))
            return kBookBesideProgram;
    }
    char dataHome[kBookPathCapacity];
    if (PlatformDataHome(dataHome, (int)sizeof dataHome) != 0)
        return -1;
    int n = snprintf(path, (size_t)size, "%s/tablora/%s", dataHome, kBookName);
    if (n < 0 || n >= size) {
        path[0] = 0;
        return -1;
    }
    return kBookPerUser;
}

int LocateBook(const char* given, char* path, int size)
{
    char dir[kBookPathCapacity];
    if (PlatformProgramDir(dir, (int)sizeof dir) < 0)
        dir[0] = 0;
    return LocateBookIn(given, dir, path, size);
}

void SetGivenBook(const char* path)
{
    gGivenBook = path;
}

const char* CurrentBookPath(void)
{
    return gBookPath;
}

int PrepareBookFolder(const char* bookPath)
{
    char dir[kBookPathCapacity];
    snprintf(dir, sizeof dir, "%s", bookPath);
    char* slash = strrchr(dir, '/');
    if (!slash || slash == dir)
        return 0;
    *slash = 0;
    return PlatformMakePrivateFolders(dir);
}

// ---------------------------------------------------------------------------
// Start-up and shutdown
// ---------------------------------------------------------------------------

int StartData(void)
{
    return StartDataAt(nullptr);
}

int DescribeDamagedBook(const char* bookPath, char* message, int size, char* backup, int backupSize)
{
    char shown[kBookPathCapacity], book[kBookPathCapacity];
    ShownBookName(bookPath, shown, (int)sizeof shown);
    // Paths are file-system bytes (UTF-8); the texts are Windows-1252.
    if (PlatformUtf8ToCp1252(shown, book, (int)sizeof book) < 0)
        snprintf(book, sizeof book, "%s", shown);
    int found = FindNewestSoundBackup(bookPath, backup, backupSize) == 0;
    const char* slash = strrchr(backup, '/');
    FillText(found ? kTextBookDamaged : kTextBookDamagedNoBackup, message, size, book, slash ? slash + 1 : backup,
             nullptr);
    return found;
}

int BookFoundDamaged(int opened)
{
    if (opened == kOpenDamaged || opened == kOpenNotABook)
        return 1;
    if (opened != 0)
        return 0;
    LoadReservationCache();
    if (!Store.damaged)
        return 0;
    CloseStore();
    FreeReservationCache();
    return 1;
}

// The damaged book at gBookPath: says so and, when a sound backup is there
// and the user agrees, puts it in the book's place. 0 when it took its
// place (the book can be opened), -1 otherwise (the program ends).
static int PutSoundBackupInPlace(void)
{
    char message[2048], backup[kBackupPathCapacity];
    int found = DescribeDamagedBook(gBookPath, message, (int)sizeof message, backup, (int)sizeof backup);
    if (!found) {
        PlatformErrorBox(ui.mainWindow, kTextBookDamagedNoBackup, message);
        return -1;
    }
    char question[kTextCapacity];
    LoadText(kTextOpenBackupInstead, question, sizeof question);
    snprintf(message + strlen(message), sizeof message - strlen(message), "\n\n%s", question);
    if (PlatformQuestionBox(ui.mainWindow, kTextOpenBackupInstead, message, ui.language == 1) != 1)
        return -1;
    BackupStamp stamp;
    StampNow(&stamp);
    char aside[kBackupPathCapacity + 64];
    if (RestoreBackupOver(backup, gBookPath, "damaged", &stamp, aside, (int)sizeof aside) != 0) {
        ShowErrorBoxWithPath(kTextRestoreFailed, gBookPath);
        return -1;
    }
    return 0;
}

void TellDamageFoundLater(void)
{
    static int told;  // for the book open now
    if (!Store.damaged) {
        told = 0;
        return;
    }
    if (told)
        return;
    told = 1;
    char shown[kBookPathCapacity];
    ShownBookName(gBookPath, shown, (int)sizeof shown);
    ShowErrorBoxWithPath(kTextDamagedWhileRead, shown);
}

int OpenFailureText(int opened)
{
    switch (opened) {
    case kOpenBadLogin:
        return kTextBadLogin;
    case kOpenNoServer:
        return kTextNoServer;
    case kOpenTlsRefused:
        return kTextTlsRefused;
    case kOpenNoDatabase:
        return kTextNoDatabase;
    default:
        return kTextCannotConnect;
    }
}

void WarnOfPasswordInBook(const char* book)
{
    if (!BookNameHoldsPassword(book))
        return;
    char text[kTextCapacity * 2], message[kTextCapacity * 6], shown[kBookPathCapacity];
    LoadText(kTextPasswordInAddress, text, (int)sizeof text);
    if (PlatformCp1252ToUtf8(text, message, (int)sizeof message) < 0)
        snprintf(message, sizeof message, "%s", text);
    ShownBookName(book, shown, (int)sizeof shown);
    fprintf(stderr, "%s: %s\n", message, shown);
}

int StartDataAt(const char* path)
{
    int place = kBookGiven;
    if (path)
        snprintf(gBookPath, sizeof gBookPath, "%s", path);
    else
        place = LocateBook(gGivenBook, gBookPath, (int)sizeof gBookPath);
    // The toolkit's buttons in the program's language, the error box's too.
    PlatformLoadToolkitTranslations(ui.language == 1);
    if (place == kBookPerUser)
        PrepareBookFolder(gBookPath);   // a failure shows when the store cannot be opened
    // A new book's services are named in the user's language.
    Store.seedLanguage = ui.language;
    WarnOfPasswordInBook(gBookPath);
    int rc = place < 0 ? -1 : OpenStoreAt(gBookPath);
    if (place >= 0 && BookFoundDamaged(rc)) {
        if (PutSoundBackupInPlace() != 0)
            return 0;
        rc = OpenStoreAt(gBookPath);
        if (BookFoundDamaged(rc))
            rc = -1;
    }
    if (rc < 0) {
        // A file's failures read the same to the user, with the file it
        // tried, so that someone can look at it; a server's say which of
        // the login, the server, its TLS or the database is at fault. A
        // server's URI is shown without its password.
        char shown[kBookPathCapacity];
        ShownBookName(gBookPath, shown, (int)sizeof shown);
        if (shown[0])
            ShowErrorBoxWithPath(OpenFailureText(rc), shown);
        else
            ShowErrorBox(OpenFailureText(rc));
        return 0;
    }
    ui.db = Store.db;
    gWritesAtOpen = CountStoreWrites();
    StartBookWatch();
    ForgetFinishedDays();
    InitToday();
    return 1;
}

void InitToday(void)
{
    unsigned day = 0, month = 0, year = 0;
    PlatformToday(&day, &month, &year);
    ui.selDay = day;
    ui.selMonth = month;
    ui.selYear = year;
    ui.viewMonth = month;
    ui.viewYear = year;
    ui.todayDay = day;
    ui.todayMonth = month;
    ui.todayYear = year;
    RebuildOccupancy();
}

// Text 220 as UTF-8, for standard error.
static void LoadBackupFailureMessage(char* message, int size)
{
    char text[kTextCapacity];
    LoadText(kTextBackupFailed, text, sizeof text);
    if (PlatformCp1252ToUtf8(text, message, size) < 0)
        snprintf(message, (size_t)size, "backup failed:");
}

void ShutDown(void)
{
    // A server's book is not backed up here (-1): its server's backups keep it.
    int written = CountStoreWrites() > gWritesAtOpen;
    FinishBackupThread();
    gBackupLookedOn = 0;
    CloseStore();
    ui.db = nullptr;
    FreeOccupancy();
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
    FreeFindIndex();
    FreeGuestIndex();
    if (gBackupsOn && written && gBookPath[0]) {
        // The program is closing: a moment's wait here costs nobody anything.
        BackupStamp stamp;
        StampNow(&stamp);
        if (TakeDatedBackup(gBookPath, &stamp) != 0) {
            char message[1024];
            LoadBackupFailureMessage(message, (int)sizeof message);
            fprintf(stderr, "%s %s\n", message, gBookPath);
        }
    }
}

// ---------------------------------------------------------------------------
// Backups
// ---------------------------------------------------------------------------

void EnableAutomaticBackups(int on)
{
    gBackupsOn = on;
}

static int DateNumber(const BackupStamp* stamp)
{
    return stamp->year * 10000 + stamp->month * 100 + stamp->day;
}

void StartDueBackup(void)
{
    if (!gBackupsOn || CountStoreWrites() < 0 || !gBookPath[0])
        return;
    BackupStamp today;
    StampNow(&today);
    gBackupLookedOn = DateNumber(&today);
    if (!BackupDueAtStart(gBookPath, &today))
        return;
    char message[1024];
    LoadBackupFailureMessage(message, (int)sizeof message);
    StartBackupThread(gBookPath, message);
}

void StartDailyBackup(void)
{
    if (!gBackupsOn || gBackupLookedOn == 0)
        return;
    BackupStamp now;
    StampNow(&now);
    if (DateNumber(&now) != gBackupLookedOn)
        StartDueBackup();
}

int NoteBackupOutcome(void)
{
    int finished = CountFinishedBackups();
    if (finished == ui.backupOutcomesSeen)
        return 0;
    ui.backupOutcomesSeen = finished;
    int failure = LastBackupResult();
    if (failure == ui.backupFailure)
        return 0;
    ui.backupFailure = failure;
    return 1;
}

// ---------------------------------------------------------------------------
// Help pages
// ---------------------------------------------------------------------------

// Appends path to out as the path of a file:// address: bytes other than
// letters, digits and -._~/ are percent-encoded. 0, or -1 when it does not fit.
static int AppendAddressPath(char* out, int size, const char* path)
{
    static const char kHex[] = "0123456789ABCDEF";
    int n = (int)strlen(out);
    for (const unsigned char* p = (const unsigned char*)path; *p; p++) {
        int plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                    strchr("-._~/", *p) != nullptr;
        if (n + (plain ? 1 : 3) >= size)
            return -1;
        if (plain) {
            out[n++] = (char)*p;
        } else {
            out[n++] = '%';
            out[n++] = kHex[*p >> 4];
            out[n++] = kHex[*p & 15];
        }
    }
    out[n] = 0;
    return 0;
}

void LocateHelpSiteIn(const char* programDir, char* address, int size)
{
    snprintf(address, (size_t)size, "%s", kWebHelpSite);
    if (!programDir || !programDir[0])
        return;
    // The installed layout first, then the source tree seen from build/ and
    // from build/tests/.
    static const char* const kCandidates[] = {"/../share/tablora/help", "/../help", "/../../help"};
    for (const char* candidate : kCandidates) {
        char dir[kHelpSiteCapacity], page[kHelpSiteCapacity + 32];
        snprintf(dir, sizeof dir, "%s%s", programDir, candidate);
        snprintf(page, sizeof page, "%s/tablora/help/index.html", dir);
        if (!PlatformFileExists(page))
            continue;
        char* resolved = realpath(dir, nullptr);
        if (!resolved)
            continue;
        snprintf(address, (size_t)size, "file://");
        int fits = AppendAddressPath(address, size, resolved) == 0;
        free(resolved);
        if (fits)
            return;
    }
    snprintf(address, (size_t)size, "%s", kWebHelpSite);
}

const char* HelpSite(void)
{
    static char address[kHelpSiteCapacity];
    if (!address[0]) {
        char dir[kBookPathCapacity];
        if (PlatformProgramDir(dir, (int)sizeof dir) < 0)
            dir[0] = 0;
        LocateHelpSiteIn(dir, address, (int)sizeof address);
    }
    return address;
}
