// The performance figures of the front desk with years of reservations, each
// measured next to its yardstick in the same run: a store of 100,000 live
// reservations over four years (plus 10,000 deleted), 4 services and 6 table
// categories, made from a fixed seed in a temporary folder.
//
//   build/bench/bench_figures [runs] [load|rebuild|memory|paint|clicks|startup]
//
// A second argument measures that figure alone (for profiling).
// Every figure is the median of repeated runs, so that a machine busy with
// other work skews it little; each line states its number of runs: `runs`
// (default 21) for the figures and the quick yardsticks, at most 11 for the
// start-up (a process each), at most 3 for the linear-scan rebuild and one
// for the load as first written (seconds each). Ratios compare medians of the
// same run. The load average is printed first, with a warning above 1: the
// figures are meant for a quiet machine. The paint and click figures go
// through the real window on Qt's offscreen platform (bench/window/). The
// start-up figure starts build/bench/bench_startup_probe and
// build/bench/bench_empty_window, which must sit beside this program.
#include "tests/reference/random_store.h"
#include "tests/reference/reference_caches.h"

#include "bench/bench_support.h"
#include "bench/window/busy_day.h"
#include "bench/window/real_window.h"

#include "app/clicks.h"
#include "app/paint.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "seating/occupancy.h"
#include "seating/seating.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <malloc.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

// ===========================================================================
// Cache load against stepping the same rows
// ===========================================================================

// Closes the store and opens it again, as the program's start finds it:
// with the store closed, freeing the caches releases the reservation arrays
// kept for the next load as well, and the engine's page cache of the new
// connection is empty. 0, or -1 when the store does not open.
static int ReopenStore(const char* storePath)
{
    CloseStore();
    FreeAllCaches();
    return OpenStoreAt(storePath) == 0 ? 0 : -1;
}

// A load as at the program's start: nothing of an earlier load kept.
static void LoadCachesAtStart(const char* storePath, Runs* runs)
{
    if (ReopenStore(storePath) != 0) {
        printf("  cannot open the store again\n");
        exit(1);
    }
    LoadCaches(runs);
}

// A reload with the store open, as after another program wrote to the file:
// the reservation cache's arrays of the previous load are kept and filled
// again whole (the writes it would otherwise read alone are forgotten).
static void ReloadCachesWhole(Runs* runs)
{
    FreeAllCaches();
    ForgetStoreWrites();
    LoadCaches(runs);
}

// What SQLite itself takes to hand over the live reservations: one prepared
// SELECT of the four cached columns, each row's values read once.
static void StepRowsOnce(Runs* runs)
{
    Stopwatch watch = StartStopwatch();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(Store.db, "SELECT id,service,people,date FROM RESERVATIONS WHERE deleted=0 ORDER BY id",
                       -1, &statement, nullptr);
    long long sum = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        sum += sqlite3_column_int(statement, 0) + sqlite3_column_int(statement, 1) +
               sqlite3_column_int(statement, 2);
        const unsigned char* date = sqlite3_column_text(statement, 3);
        sum += date ? date[0] : 0;
    }
    sqlite3_finalize(statement);
    StopStopwatch(watch, runs);
    if (sum == 42)
        printf(" ");
}

static void MeasureCacheLoad(const char* storePath, int runs)
{
    Runs load, step;
    LoadCachesAtStart(storePath, nullptr); // warms the system's file cache for both
    for (int i = 0; i < runs; i++) {
        // Alternated, so that both see the same load of the machine; each on
        // a connection just opened, as at the start.
        LoadCachesAtStart(storePath, &load);
        if (ReopenStore(storePath) != 0)
            return;
        StepRowsOnce(&step);
    }
    double ratio = Median(load.wall) / Median(step.wall);
    AddFigure("load of the three caches at start-up", load, "SQLite stepping the rows", step,
              "<= 1.5x", ratio <= 1.5);
    printf("    ratio %.2f (cpu %.2f)\n", ratio, Median(load.cpu) / Median(step.cpu));

    // The reload with the store open, against the same stepping on the
    // connection the reload reads from.
    Runs reload, stepOpen;
    LoadCachesAtStart(storePath, nullptr);
    for (int i = 0; i < runs; i++) {
        ReloadCachesWhole(&reload);
        StepRowsOnce(&stepOpen);
    }
    AddFigure("reload of the three caches, store open", reload, "SQLite stepping the rows", stepOpen,
              "(none)", 1);
    printf("    ratio %.2f (cpu %.2f)\n", Median(reload.wall) / Median(stepOpen.wall),
           Median(reload.cpu) / Median(stepOpen.cpu));

    ReferenceFreeAllCaches();
    double start = NowMs();
    ReferenceLoadServiceCache();
    ReferenceLoadTableCategoryCache();
    ReferenceLoadReservationCache();
    double described = NowMs() - start;
    ReferenceFreeAllCaches();
    printf("    for comparison, one load as first written (a statement per field; 1 run): %.0f ms\n",
           described);
}

// ===========================================================================
// Occupancy rebuild against the rebuild over linear scans
// ===========================================================================

static void MeasureRebuild(int runs)
{
    ui.viewMonth = kBusyMonth;
    ui.viewYear = kBusyYear;
    LoadCaches(nullptr);
    Runs fast, reference;
    for (int i = 0; i < runs; i++) {
        Stopwatch watch = StartStopwatch();
        RebuildOccupancy();
        StopStopwatch(watch, &fast);
    }
    ReferenceLoadServiceCache();
    ReferenceLoadTableCategoryCache();
    ReferenceLoadReservationCache();
    int referenceRuns = runs < 3 ? runs : 3;
    for (int i = 0; i < referenceRuns; i++) {
        Stopwatch watch = StartStopwatch();
        ReferenceRebuildOccupancy();
        StopStopwatch(watch, &reference);
        ReferenceFreeOccupancy();
    }
    ReferenceFreeAllCaches();
    RebuildOccupancy();
    double f = Median(fast.wall), r = Median(reference.wall);
    AddFigure("RebuildOccupancy, caches loaded", fast, "linear scans", reference, ">= 100x, < 5 ms",
              r >= 100 * f && f < 5);
    printf("    %.0fx faster (cpu %.0fx)\n", r / f, Median(reference.cpu) / Median(fast.cpu));
}

// ===========================================================================
// The editor's answer to "room for this party?", at each change of the covers
// ===========================================================================

static void MeasureRoomForParty(int runs)
{
    LoadCaches(nullptr);
    // The busiest service of the busiest day.
    int busiest = -1, most = -1;
    for (int s = 0; s < ServiceCache.count; s++) {
        int total = 0, freeSeats = 0, count = 0;
        if (ComputeSeating(ServiceCache.ids[s], kBusyDay, kBusyMonth, kBusyYear, &total, &freeSeats, &count,
                           nullptr) >= 0 && count > most) {
            most = count;
            busiest = ServiceCache.ids[s];
        }
    }
    Runs answer, seating;
    for (int i = 0; i < runs; i++) {
        // A keystroke changes the covers: 1 to 12 in turn.
        SeatingCandidate candidate = {kNewParty, 1 + i % 12};
        SeatingOutcome out;
        Stopwatch watch = StartStopwatch();
        SeatService(busiest, kBusyDay, kBusyMonth, kBusyYear, &candidate, 0, &out);
        StopStopwatch(watch, &answer);
        int total = 0, freeSeats = 0;
        watch = StartStopwatch();
        ComputeSeating(busiest, kBusyDay, kBusyMonth, kBusyYear, &total, &freeSeats, nullptr, nullptr);
        StopStopwatch(watch, &seating);
    }
    printf("    the busiest service holds %d parties that day\n", most);
    AddFigure("Room for a party, per keystroke", answer, "the service's own seating", seating, "< 5 ms",
              Median(answer.wall) < 5);
}

// ===========================================================================
// The check of the book at its opening
// ===========================================================================

// One PRAGMA on a connection of its own, just opened, as at start-up.
static void TimePragma(const char* path, const char* pragma, Runs* runs)
{
    sqlite3* db = nullptr;
    Stopwatch watch = StartStopwatch();
    sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(db, pragma, nullptr, nullptr, nullptr);
    sqlite3_close(db);
    StopStopwatch(watch, runs);
}

static void MeasureOpeningCheck(const char* path, int runs)
{
    CloseStore();
    Runs opening, quick, integrity;
    for (int i = 0; i < runs; i++) {
        Stopwatch watch = StartStopwatch();
        OpenStoreAt(path);
        CloseStore();
        StopStopwatch(watch, &opening);
        TimePragma(path, "PRAGMA quick_check", &quick);
        TimePragma(path, "PRAGMA integrity_check", &integrity);
    }
    AddFigure("opening the book, its check included", opening, "quick_check alone", quick, "", 1);
    AddFigure("integrity_check alone", integrity, "quick_check alone", quick, "", 1);
}

// ===========================================================================
// Memory of the caches
// ===========================================================================

static double HeapInUse(void)
{
    struct mallinfo2 info = mallinfo2();
    return (double)(info.uordblks + info.hblkhd);
}

// The heap that loading the three caches takes, index included. The store is
// closed and opened again first, so that no array of an earlier load is kept
// for reuse, and its rows are read once, so that the engine's own page cache
// is already full and does not count.
static void MeasureMemory(const char* storePath)
{
    CloseStore();
    FreeAllCaches();
    if (OpenStoreAt(storePath) != 0) {
        printf("  memory: cannot open the store again\n");
        return;
    }
    Runs unused;
    StepRowsOnce(&unused);
    double before = HeapInUse();
    LoadServiceCache();
    LoadTableCategoryCache();
    FirstReservationOn(1, kBusyDay, kBusyMonth, kBusyYear);
    double after = HeapInUse();
    double mb = (after - before) / (1024.0 * 1024.0);
    Figure f = {"heap of the three caches", mb, 0, "limit", 10, 0, "< 10 MB", mb < 10};
    figures.push_back(f);
    printf("  %-42s %8.2f MB   limit 10 MB: %s\n", f.what, mb, f.met ? "met" : "NOT MET");
    printf("    %d reservations cached; their four arrays alone take %.2f MB\n", ReservationCache.count,
           ReservationCache.count * (3.0 * sizeof(int) + kDateTextSize) / (1024.0 * 1024.0));
    RebuildOccupancy();
}

// ===========================================================================
// Clicks and paints
// ===========================================================================

// A repaint of the window's canvas: the paint event, the composition into
// the back buffer and its copy to the window.
static void MeasureBookPaint(int runs)
{
    if (BenchResizeWindow(1920, 1080) != 0 || ShowBusyDay() != 0) {
        printf("  paint: the window did not take 1920x1080 or did not paint\n");
        return;
    }
    int shown = ReservationsOnBusyDay();
    Runs paint;
    for (int i = 0; i < runs; i++) {
        Stopwatch watch = StartStopwatch();
        int painted = BenchRepaintWindow();
        StopStopwatch(watch, &paint);
        if (painted != 0) {
            printf("  paint: the window did not paint\n");
            return;
        }
    }
    static char what[80];
    snprintf(what, sizeof what, "paint, book screen, day of %d, 1920x1080", shown);
    AddLimitFigure(what, paint, 8, "< 8 ms");
}

static void MeasureClicks(int runs)
{
    if (BenchResizeWindow(1280, 800) != 0) {
        printf("  clicks: the window did not take 1280x800\n");
        return;
    }
    Runs add, modify, remove;
    int x, y;
    int before = ReservationsOnBusyDay();
    TimeAddClicks(runs, &add);
    int added = ReservationsOnBusyDay() - before;
    for (int i = 0; i < runs; i++) {
        ShowBusyDay();
        if (!FindZone(&ui.rowZones, IsReservationRow, &x, &y) || BenchClickWindow(x, y) != 0)
            break;
        snprintf(ui.commentText, sizeof ui.commentText, "changed %d", i);
        ui.reservationEdited = 1;
        BenchRepaintWindow();
        if (!FindZone(&ui.buttonZones, IsModify, &x, &y) || TimeClick(x, y, &modify) != 0)
            break;
    }
    TimeDeleteClicks(runs, &remove);
    int deleted = before + added - ReservationsOnBusyDay();
    // A click that did nothing would be quick: the figures count only when
    // every Add and Delete landed.
    if (added != (int)add.wall.size() || deleted != (int)remove.wall.size())
        printf("  WARNING: %d of %zu adds and %d of %zu deletes landed\n", added, add.wall.size(), deleted,
               remove.wall.size());
    if ((int)add.wall.size() < runs || (int)modify.wall.size() < runs || (int)remove.wall.size() < runs)
        printf("  (some clicks found no button or did not paint: %zu adds, %zu modifies, %zu deletes)\n",
               add.wall.size(), modify.wall.size(), remove.wall.size());
    AddLimitFigure("Add, click to painted, 1280x800", add, 30, "< 30 ms");
    AddLimitFigure("Modify, click to painted, 1280x800", modify, 30, "< 30 ms");
    AddLimitFigure("Delete (yes), click to painted, 1280x800", remove, 30, "< 30 ms");
}

// ===========================================================================
// Start-up against an empty Qt window
// ===========================================================================

// Starts a program and waits for the line it prints at the end of its first
// paint: the milliseconds from the start into runs (wall-clock, and the
// processor time of the process); 0, or -1 when it did not paint.
static int TimeToFirstPaint(const char* program, const char* argument, Runs* runs)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    char* argv[] = {(char*)program, (char*)argument, nullptr};
    pid_t pid = 0;
    double start = NowMs();
    int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    int result = -1;
    if (rc == 0) {
        char line[64];
        ssize_t got = read(pipeEnds[0], line, sizeof line - 1);
        double elapsed = NowMs() - start;
        // The program ends itself right after the line; what it used until
        // then is its processor time.
        struct rusage usage;
        memset(&usage, 0, sizeof usage);
        if (wait4(pid, nullptr, 0, &usage) < 0)
            kill(pid, SIGKILL);
        if (got > 0 && strncmp(line, "painted", 7) == 0) {
            runs->wall.push_back(elapsed);
            runs->cpu.push_back(usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
                                usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0);
            result = 0;
        }
    }
    close(pipeEnds[0]);
    return result;
}

static void MeasureStartup(const char* benchDir, const char* storePath, int runs)
{
    char probe[1100], empty[1100];
    snprintf(probe, sizeof probe, "%s/bench_startup_probe", benchDir);
    snprintf(empty, sizeof empty, "%s/bench_empty_window", benchDir);
    Runs program, bare;
    for (int i = 0; i < runs; i++) {
        if (TimeToFirstPaint(probe, storePath, &program) != 0 ||
            TimeToFirstPaint(empty, storePath, &bare) != 0) {
            printf("  start-up: %s or %s did not paint\n", probe, empty);
            return;
        }
    }
    double more = Median(program.wall) - Median(bare.wall);
    AddFigure("start-up to the end of the first paint", program, "empty Qt window", bare,
              "< 150 ms more", more < 150);
    printf("    %.0f ms more (cpu %.0f ms more)\n", more, Median(program.cpu) - Median(bare.cpu));
}

// ===========================================================================
// Main
// ===========================================================================

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 21;
    if (runs < 1)
        runs = 1;
    PrintLoadAverage();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsurePlatformApp(&argc, argv);
    PlatformSetTextTable(0);
    PlatformRecordUrls(1);

    char dir[] = "/tmp/tablora-bench-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    char path[512];
    snprintf(path, sizeof path, "%s/tablora.sql", dir);
    char benchDir[1024];
    ProgramFolder(argv[0], benchDir, sizeof benchDir);

    printf("Making the store (fixed seed) in %s ...\n", path);
    ResetUiState();
    ui.language = 0;
    RandomStoreShape shape = BenchmarkStoreShape();
    // A fourth argument makes the book that many times larger (10: a
    // million reservations).
    int scale = argc > 3 ? atoi(argv[3]) : 1;
    if (scale > 1) {
        shape.liveReservations *= scale;
        shape.deletedReservations *= scale;
    }
    if (OpenStoreAt(path) != 0 || FillRandomStore(&shape) != 0) {
        printf("cannot make the store\n");
        return 1;
    }
    CloseStore();
    PlatformFixToday(kBusyDay, kBusyMonth, kBusyYear);
    if (!StartDataAt(path)) {
        printf("cannot open the store\n");
        return 1;
    }
    LoadCaches(nullptr);
    printf("%d live reservations, %d services, %d table categories; %d runs a figure unless stated\n\n",
           ReservationCache.count, ServiceCache.count, TableCategoryCache.count, runs);

    const char* only = argc > 2 ? argv[2] : "";
    if (!*only || strcmp(only, "load") == 0)
        MeasureCacheLoad(path, runs);
    if (!*only || strcmp(only, "rebuild") == 0)
        MeasureRebuild(runs);
    if (!*only || strcmp(only, "room") == 0)
        MeasureRoomForParty(runs);
    if (!*only || strcmp(only, "memory") == 0)
        MeasureMemory(path);
    if (!*only || strcmp(only, "check") == 0)
        MeasureOpeningCheck(path, runs);
    ShutDown();
    if (!*only || strcmp(only, "paint") == 0 || strcmp(only, "clicks") == 0) {
        // The window starts the data itself, as the program does.
        if (BenchOpenWindow(path) != 0) {
            printf("cannot open the window\n");
            return 1;
        }
        if (!*only || strcmp(only, "paint") == 0)
            MeasureBookPaint(runs);
        if (!*only || strcmp(only, "clicks") == 0)
            MeasureClicks(runs);
        BenchCloseWindow();
    }
    if (!*only || strcmp(only, "startup") == 0)
        MeasureStartup(benchDir, path, runs < 11 ? runs : 11);

    int allMet = AllFiguresMet();
    printf("\n%s\n", allMet ? "All targets met." : "Some targets NOT met.");
    if (RemoveFolder(dir) != 0)
        printf("could not remove %s\n", dir);
    return allMet ? 0 : 2;
}
