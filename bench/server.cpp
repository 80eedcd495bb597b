// bench_server: the figures of a book shared by several desks on a
// PostgreSQL server on this machine. It starts a private server of its own
// (tests/pg/pg_server.sh: a cluster in a folder of /tmp, a Unix socket only,
// run as "nobody" when this program runs as root), puts the benchmarks' book
// in it (100,000 live reservations over four years plus 10,000 deleted, 4
// services, 6 table categories, a day of 80 reservations: the rows of
// bench_figures' store, made from the same seed in a SQLite file and copied
// over), and measures, each as the median of repeated runs:
//
//   load     the three caches loaded from the server as at start-up, against
//            the server sending the same rows to a plain client;
//   refresh  one desk's commit (an Add or a Delete on the busy day) to the end
//            of the other desk's repaint, median and 95th percentile (target:
//            under 1 s). The other desk is a second process, forked before
//            anything of Qt exists, that runs the program's own look at the
//            book every 250 ms (WatchBook: BookChangedElsewhere() and, on 1,
//            RefreshFromElsewhere()) and repaints (WatchBookOnce), with no
//            window, into the back buffer as the window's paint does. What
//            that tick itself takes is a line of its own;
//   paint    the book screen with the day of 80 reservations, 1920x1080,
//            through the real window (bench/window/), against the same paint
//            on the SQLite file of the same rows (target: under 8 ms);
//   clicks   Add, a pointer click to the end of the paint it asks for,
//            1280x800, through the real window (target: under 30 ms).
//
//   build/bench/bench_server [RUNS] [load|refresh|paint|clicks]
//
// RUNS (default 21) is the number of runs of each figure; the commit-to-
// repaint figure takes five times as many, for its 95th percentile. A second
// argument measures that figure alone. The load average is printed first.
#include "tests/reference/random_store.h"

#include "bench/bench_support.h"
#include "bench/window/busy_day.h"
#include "bench/window/real_window.h"

#include "app/book_watch.h"
#include "app/paint.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "seating/occupancy.h"
#include "store/pg/pg_engine.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <libpq-fe.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

enum {
    kWatchPeriodMs = 250,         // the other desk's idle watch, as the program's
    kOtherDeskWidth = 1280,       // the other desk's canvas
    kOtherDeskHeight = 800,
    kSeenTimeoutMs = 5000,        // a commit not seen by then counts as missed
    kReadyTimeoutMs = 120000,     // the other desk's start, caches loaded
};

static char serverFolder[128];    // the private server's folder, once started
static pid_t serverOwner;         // the process that started it (stops it)

// ===========================================================================
// The private server and the book on it
// ===========================================================================

static void StopServer(void)
{
    if (serverFolder[0] == 0 || getpid() != serverOwner)
        return;
    char command[400];
    snprintf(command, sizeof command, "%s stop '%s'", TABLORA_PG_SERVER_SCRIPT, serverFolder);
    if (system(command) != 0)
        printf("could not stop the server in %s\n", serverFolder);
    serverFolder[0] = 0;
}

// Starts the server; 0, or -1. It is stopped when this process exits.
static int StartServer(void)
{
    snprintf(serverFolder, sizeof serverFolder, "/tmp/tablora-bench-pg-%d", (int)getpid());
    serverOwner = getpid();
    char command[400];
    snprintf(command, sizeof command, "%s start '%s'", TABLORA_PG_SERVER_SCRIPT, serverFolder);
    if (system(command) != 0) {
        printf("cannot start a PostgreSQL server in %s\n", serverFolder);
        serverFolder[0] = 0;
        return -1;
    }
    atexit(StopServer);
    printf("private server in %s (if this program is interrupted: tests/pg/pg_server.sh stop %s)\n",
           serverFolder, serverFolder);
    return 0;
}

static std::string UriOf(const char* database)
{
    return std::string("postgresql:///") + database + "?host=" + serverFolder + "&user=tablora";
}

// Runs one statement on a connection; 0, or -1 after printing the server's message.
static int RunOnServer(PGconn* connection, const char* sql)
{
    PGresult* result = PQexec(connection, sql);
    ExecStatusType status = PQresultStatus(result);
    int ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok)
        printf("server: %s: %s", sql, PQresultErrorMessage(result));
    PQclear(result);
    return ok ? 0 : -1;
}

// Adds the text form of a column to a COPY line: \N for NULL, texts
// converted to the server's UTF-8 as the store writes them, with COPY's
// escapes for the backslash and the separators.
static void AppendCopyField(std::string* line, sqlite3_stmt* row, int column, int isText)
{
    if (column > 0)
        line->push_back('\t');
    if (sqlite3_column_type(row, column) == SQLITE_NULL) {
        line->append("\\N");
        return;
    }
    const char* value = (const char*)sqlite3_column_text(row, column);
    char converted[1024];
    if (isText) {
        TextToServer(value ? value : "", converted, sizeof converted);
        value = converted;
    }
    for (const char* c = value; c && *c; c++) {
        if (*c == '\\')
            line->append("\\\\");
        else if (*c == '\t')
            line->append("\\t");
        else if (*c == '\n')
            line->append("\\n");
        else if (*c == '\r')
            line->append("\\r");
        else
            line->push_back(*c);
    }
}

// The columns of one table and which of them are texts.
struct CopiedTable {
    const char* name;
    const char* columns;
    const char* textColumns; // one letter a column: 't' for a text, 'i' for a number
};

static const CopiedTable kCopiedTables[3] = {
    {"RESERVATIONS", "id,name,people,phone,comment,service,date,creation,modification,deleted", "itittittti"},
    {"RESOURCES", "id,name,capacity,number,creation,modification,deleted", "itiitti"},
    {"SERVICES", "id,name,creation,modification,deleted", "ittti"},
};

// Copies every row of one table of the SQLite file into the server's
// (emptied) table of the same name, ids included. 0, or -1.
static int CopyTable(sqlite3* file, PGconn* server, const CopiedTable* table)
{
    char sql[300];
    snprintf(sql, sizeof sql, "DELETE FROM %s", table->name);
    if (RunOnServer(server, sql) != 0)
        return -1;
    snprintf(sql, sizeof sql, "COPY %s(%s) FROM STDIN", table->name, table->columns);
    PGresult* result = PQexec(server, sql);
    int copying = PQresultStatus(result) == PGRES_COPY_IN;
    PQclear(result);
    if (!copying) {
        printf("server: %s refused\n", sql);
        return -1;
    }
    snprintf(sql, sizeof sql, "SELECT %s FROM %s ORDER BY id", table->columns, table->name);
    sqlite3_stmt* rows = nullptr;
    int failed = sqlite3_prepare_v2(file, sql, -1, &rows, nullptr) != SQLITE_OK;
    std::string lines;
    int columnCount = rows ? sqlite3_column_count(rows) : 0;
    while (!failed && sqlite3_step(rows) == SQLITE_ROW) {
        for (int c = 0; c < columnCount; c++)
            AppendCopyField(&lines, rows, c, table->textColumns[c] == 't');
        lines.push_back('\n');
        if (lines.size() > (1u << 20)) {
            failed = PQputCopyData(server, lines.data(), (int)lines.size()) != 1;
            lines.clear();
        }
    }
    sqlite3_finalize(rows);
    if (!failed && !lines.empty())
        failed = PQputCopyData(server, lines.data(), (int)lines.size()) != 1;
    if (PQputCopyEnd(server, failed ? "the file could not be read" : nullptr) != 1)
        failed = 1;
    while ((result = PQgetResult(server)) != nullptr) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK) {
            printf("server: copy of %s: %s", table->name, PQresultErrorMessage(result));
            failed = 1;
        }
        PQclear(result);
    }
    if (failed)
        return -1;
    // New rows continue after the copied ids, as they would in the file.
    snprintf(sql, sizeof sql,
             "SELECT setval(pg_get_serial_sequence('%s','id'),(SELECT max(id) FROM %s))", table->name,
             table->name);
    return RunOnServer(server, sql);
}

// Puts the benchmarks' book in a new database of the server: the SQLite file
// at filePath, made from the fixed seed, copied into the tables that the
// store's own opening creates, in one transaction. 0, or -1.
static int MakeServerBook(const char* filePath, const char* uri)
{
    ResetUiState();
    ui.language = 0;
    RandomStoreShape shape = BenchmarkStoreShape();
    if (OpenStoreAt(filePath) != 0 || FillRandomStore(&shape) != 0) {
        printf("cannot make the SQLite book %s\n", filePath);
        return -1;
    }
    CloseStore();

    PGconn* admin = PQconnectdb(UriOf("postgres").c_str());
    int made = PQstatus(admin) == CONNECTION_OK && RunOnServer(admin, "CREATE DATABASE bench") == 0;
    PQfinish(admin);
    if (!made || OpenStoreAt(uri) != 0) {
        printf("cannot make the database on the server\n");
        return -1;
    }
    CloseStore();

    sqlite3* file = nullptr;
    PGconn* server = PQconnectdb(uri);
    int failed = sqlite3_open_v2(filePath, &file, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
                 PQstatus(server) != CONNECTION_OK || RunOnServer(server, "BEGIN") != 0;
    for (int t = 0; t < 3 && !failed; t++)
        failed = CopyTable(file, server, &kCopiedTables[t]) != 0;
    if (!failed)
        failed = RunOnServer(server, "COMMIT") != 0 || RunOnServer(server, "ANALYZE") != 0;
    sqlite3_close(file);
    PQfinish(server);
    if (failed)
        printf("cannot copy the book to the server\n");
    return failed ? -1 : 0;
}

// ===========================================================================
// What the benchmarks share with bench_figures
// ===========================================================================

// ===========================================================================
// Cache load
// ===========================================================================

// The yardstick: one SELECT of the four cached columns of the live
// reservations on a connection just opened, every value read once.
static void ServerSendsRows(const char* uri, Runs* runs)
{
    PGconn* connection = PQconnectdb(uri);
    if (PQstatus(connection) != CONNECTION_OK) {
        PQfinish(connection);
        return;
    }
    Stopwatch watch = StartStopwatch();
    PGresult* result = PQexec(connection,
                              "SELECT id,service,people,date FROM RESERVATIONS WHERE deleted=0 ORDER BY id");
    long long sum = 0;
    int rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : 0;
    for (int r = 0; r < rows; r++)
        sum += atoi(PQgetvalue(result, r, 0)) + atoi(PQgetvalue(result, r, 1)) +
               atoi(PQgetvalue(result, r, 2)) + PQgetvalue(result, r, 3)[0];
    PQclear(result);
    StopStopwatch(watch, runs);
    PQfinish(connection);
    if (sum == 42)
        printf(" ");
}

// Opens a book with nothing of an earlier load kept, the opening timed into
// `open` when given; 0, or -1.
static int ReopenBook(const char* book, Runs* open)
{
    CloseStore();
    FreeAllCaches();
    Stopwatch watch = StartStopwatch();
    if (OpenStoreAt(book) != 0)
        return -1;
    if (open)
        StopStopwatch(watch, open);
    return 0;
}

static void MeasureCacheLoad(const char* uri, const char* filePath, int runs)
{
    Runs open, load, send, fileLoad;
    if (ReopenBook(uri, nullptr) != 0) {
        printf("  load: cannot open the book on the server\n");
        return;
    }
    LoadCaches(nullptr); // warms the server's buffers
    for (int i = 0; i < runs; i++) {
        // Alternated, so that all three see the same load of the machine.
        if (ReopenBook(uri, &open) != 0)
            return;
        LoadCaches(&load);
        ServerSendsRows(uri, &send);
        if (ReopenBook(filePath, nullptr) != 0)
            return;
        LoadCaches(&fileLoad);
    }
    AddFigure("load of the three caches from the server", load, "server sending the rows", send, "(none)", 1);
    printf("    ratio %.2f (cpu %.2f); the same load from the SQLite file of the same rows: %.2f ms (cpu %.2f)\n",
           Median(load.wall) / Median(send.wall), Median(load.cpu) / Median(send.cpu), Median(fileLoad.wall),
           Median(fileLoad.cpu));
    AddPlainFigure("opening the book on the server (connect)", open);

    // The reload with the book open, as after RefreshFromElsewhere dropped them.
    Runs reload;
    if (ReopenBook(uri, nullptr) != 0)
        return;
    LoadCaches(nullptr);
    for (int i = 0; i < runs; i++) {
        FreeAllCaches();
        ForgetStoreWrites();
        LoadCaches(&reload);
    }
    AddPlainFigure("reload of the three caches, book open", reload);
    CloseStore();
    FreeAllCaches();
}

// ===========================================================================
// The other desk: a second process watching the book
// ===========================================================================

// One tick of the other desk's idle watch, as the program runs it: the
// program's own look at the book (WatchBook), then the paint the window makes
// for the repaint it asked for. 1 when another desk's commit was taken in and
// painted, 0 when nothing changed, -1 when the book could not be read.
static int WatchBookOnce(void)
{
    int seen = WatchBook();
    if (seen == 1)
        OnDrawCanvas(nullptr, kOtherDeskWidth, kOtherDeskHeight);
    return seen;
}

static void WriteLine(int fd, const char* line)
{
    size_t length = strlen(line);
    if (write(fd, line, length) != (ssize_t)length)
        _exit(3);
}

// The other desk's life: opens the book, paints the busy day, then runs the
// watch every 250 ms until the stop pipe closes. After each repaint it
// writes "seen COUNT END WALL CPU": the reservations of the busy day it now
// shows, the monotonic time at the end of its paint, and what the tick took.
static int RunOtherDesk(int argc, char** argv, const char* uri, int reportFd, int stopFd)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    EnsurePlatformApp(&argc, argv);
    PlatformSetTextTable(0);
    PlatformFixToday(kBusyDay, kBusyMonth, kBusyYear);
    ResetUiState();
    ui.language = 0;
    if (!StartDataAt(uri)) {
        WriteLine(reportFd, "failed to open\n");
        return 1;
    }
    ShowBusyDayState();
    OnDrawCanvas(nullptr, kOtherDeskWidth, kOtherDeskHeight);
    BookChangedElsewhere(); // the first call after opening says 0 and starts the watch
    char line[160];
    snprintf(line, sizeof line, "ready %d\n", ReservationsOnBusyDay());
    WriteLine(reportFd, line);

    double nextTick = NowMs() + kWatchPeriodMs;
    for (;;) {
        struct pollfd stop = {stopFd, POLLIN, 0};
        double wait = nextTick - NowMs();
        int ready = poll(&stop, 1, wait > 0 ? (int)wait + 1 : 0);
        if (ready > 0)
            break; // the stop pipe closed
        if (NowMs() < nextTick)
            continue;
        Stopwatch watch = StartStopwatch();
        int seen = WatchBookOnce();
        double end = NowMs();
        double cpu = CpuMs() - watch.cpu;
        if (seen != 0) {
            snprintf(line, sizeof line, "seen %d %.3f %.3f %.3f\n", seen > 0 ? ReservationsOnBusyDay() : -1,
                     end, end - watch.wall, cpu);
            WriteLine(reportFd, line);
        }
        // Ticks that a long one overran are skipped, as a timer skips them.
        while (nextTick <= NowMs())
            nextTick += kWatchPeriodMs;
    }
    ShutDown();
    return 0;
}

// Reads one line from fd within timeoutMs; 0, or -1 on a timeout or the end.
static int ReadLine(int fd, char* line, int size, double timeoutMs)
{
    int n = 0;
    double end = NowMs() + timeoutMs;
    while (n < size - 1) {
        double left = end - NowMs();
        struct pollfd in = {fd, POLLIN, 0};
        if (left <= 0 || poll(&in, 1, (int)left + 1) <= 0)
            return -1;
        char c;
        if (read(fd, &c, 1) != 1)
            return -1;
        if (c == '\n')
            break;
        line[n++] = c;
    }
    line[n] = 0;
    return 0;
}

// One commit of the writing desk: an Add of a reservation on the busy day
// with every field an Add writes, or the Delete of the one added before.
// The id added, 0 after a delete, -1 when the commit failed.
static int CommitAtWritingDesk(int deleteId)
{
    if (BeginStoreWrite() != 0)
        return -1;
    int id = 0;
    if (deleteId > 0) {
        ui.currentReservationId = deleteId;
        DeleteReservation(ui.currentReservationId);
    } else {
        id = NewReservation();
        if (id >= 0) {
            SetReservationName(id, "other desk");
            SetReservationPhone(id, "0600000000");
            SetReservationComment(id, "");
            SetReservationPeople(id, 2);
            ui.reservationServiceId = 1;
            SetReservationService(id, ui.reservationServiceId);
            ui.selDay = kBusyDay;
            ui.selMonth = kBusyMonth;
            ui.selYear = kBusyYear;
            SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear);
        }
    }
    return CommitStoreWrite() == 0 ? id : -1;
}

// xorshift32, for waits between commits that fall at every point of the
// other desk's 250 ms, the same in every run.
static unsigned NextRandom(unsigned* state)
{
    unsigned x = *state;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    *state = x;
    return x;
}

static void MeasureCommitToRepaint(int argc, char** argv, const char* uri, int runs)
{
    int report[2], stop[2];
    if (pipe(report) != 0 || pipe(stop) != 0)
        return;
    fflush(stdout);
    pid_t child = fork();
    if (child < 0) {
        printf("  refresh: cannot start the other desk\n");
        return;
    }
    if (child == 0) {
        close(report[0]);
        close(stop[1]);
        _exit(RunOtherDesk(argc, argv, uri, report[1], stop[0]));
    }
    close(report[1]);
    close(stop[0]);

    char line[160];
    int shown = -1;
    if (ReadLine(report[0], line, sizeof line, kReadyTimeoutMs) != 0 || sscanf(line, "ready %d", &shown) != 1) {
        printf("  refresh: the other desk did not start\n");
    } else if (OpenStoreAt(uri) != 0) {
        printf("  refresh: the writing desk cannot open the book\n");
    } else {
        Runs latency, adds, deletes, work;
        unsigned random = 20240314u;
        int added = 0, missed = 0, wrong = 0;
        for (int i = 0; i < runs; i++) {
            usleep((useconds_t)(NextRandom(&random) % kWatchPeriodMs) * 1000u);
            int result = CommitAtWritingDesk(added);
            double committed = NowMs();
            if (result < 0) {
                printf("  refresh: a commit failed\n");
                break;
            }
            int expected = result > 0 ? shown + 1 : shown;
            added = result;
            int count = -1;
            double end = 0, wall = 0, cpu = 0;
            if (ReadLine(report[0], line, sizeof line, kSeenTimeoutMs) != 0 ||
                sscanf(line, "seen %d %lf %lf %lf", &count, &end, &wall, &cpu) != 4) {
                missed++;
                continue;
            }
            if (count != expected)
                wrong++;
            latency.wall.push_back(end - committed);
            latency.cpu.push_back(cpu);
            (result > 0 ? adds : deletes).wall.push_back(end - committed);
            work.wall.push_back(wall);
            work.cpu.push_back(cpu);
        }
        if (added > 0)
            CommitAtWritingDesk(added);
        CloseStore();
        FreeAllCaches();
        if (missed || wrong)
            printf("  WARNING: %d commits not seen within %d ms, %d seen with the wrong count of the day\n",
                   missed, kSeenTimeoutMs, wrong);
        AddLimitFigureWithP95("commit to the other desk's repaint", latency, 1000, "< 1 s");
        printf("    after an Add %.1f ms (p95 %.1f), after a Delete %.1f ms (p95 %.1f); the watch asks every "
               "%d ms\n",
               Median(adds.wall), Percentile(adds.wall, 95), Median(deletes.wall), Percentile(deletes.wall, 95),
               kWatchPeriodMs);
        AddPlainFigure("the other desk's refresh and repaint", work);
        printf("    95th percentile %.2f ms; the watch's tick from BookChangedElsewhere to the end of the paint\n",
               Percentile(work.wall, 95));
    }
    // The other desk ends at the closed stop pipe; what it still reports is
    // read to the end, so that it never writes into a closed pipe.
    close(stop[1]);
    while (ReadLine(report[0], line, sizeof line, kSeenTimeoutMs) == 0) {
    }
    close(report[0]);
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 100 && ended == 0; i++) {
        ended = waitpid(child, &status, WNOHANG);
        if (ended == 0)
            usleep(50000);
    }
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (ended <= 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        printf("  the other desk did not end cleanly\n");
}

// ===========================================================================
// Paint and clicks through the real window
// ===========================================================================

// The paint of the busy day on one book, through its window; 0, or -1.
static int TimeBookPaint(const char* book, int runs, Runs* paint, int* shown)
{
    if (BenchOpenWindow(book) != 0) {
        printf("  paint: cannot open the window on the book\n");
        return -1;
    }
    int failed = BenchResizeWindow(1920, 1080) != 0 || ShowBusyDay() != 0;
    *shown = ReservationsOnBusyDay();
    for (int i = 0; i < runs && !failed; i++) {
        Stopwatch watch = StartStopwatch();
        failed = BenchRepaintWindow() != 0;
        StopStopwatch(watch, paint);
    }
    BenchCloseWindow();
    if (failed)
        printf("  paint: the window did not paint\n");
    return failed ? -1 : 0;
}

static void MeasureBookPaint(const char* uri, const char* filePath, int runs)
{
    Runs onServer, onFile;
    int shown = 0, shownOnFile = 0;
    if (TimeBookPaint(uri, runs, &onServer, &shown) != 0 ||
        TimeBookPaint(filePath, runs, &onFile, &shownOnFile) != 0)
        return;
    static char what[80];
    snprintf(what, sizeof what, "paint, day of %d, 1920x1080, server", shown);
    AddFigure(what, onServer, "the same on SQLite", onFile, "< 8 ms", Median(onServer.wall) < 8);
    if (shown != shownOnFile)
        printf("  WARNING: the SQLite book shows %d reservations that day\n", shownOnFile);
}

// Adds through the window, timed; then deletes as many, untimed, so that the
// day is as it was.
static void MeasureAddClick(const char* uri, int runs)
{
    if (BenchOpenWindow(uri) != 0 || BenchResizeWindow(1280, 800) != 0) {
        printf("  clicks: cannot open the window on the server's book at 1280x800\n");
        return;
    }
    Runs add, remove;
    int before = ReservationsOnBusyDay();
    TimeAddClicks(runs, &add);
    int added = ReservationsOnBusyDay() - before;
    TimeDeleteClicks(added, &remove);
    int left = ReservationsOnBusyDay() - before;
    BenchCloseWindow();
    // A click that did nothing would be quick: the figure counts only when
    // every Add landed.
    if (added != (int)add.wall.size() || (int)add.wall.size() < runs)
        printf("  WARNING: %d of %zu adds landed (%d runs asked)\n", added, add.wall.size(), runs);
    if (left != 0)
        printf("  WARNING: %d added reservations were not deleted again\n", left);
    AddLimitFigure("Add, click to painted, 1280x800, server", add, 30, "< 30 ms");
    printf("    95th percentile %.2f ms; Delete (yes) afterwards: %.2f ms (p95 %.2f), %zu runs\n",
           Percentile(add.wall, 95), Median(remove.wall), Percentile(remove.wall, 95), remove.wall.size());
}

// ===========================================================================
// Main
// ===========================================================================

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 21;
    if (runs < 1)
        runs = 1;
    const char* only = argc > 2 ? argv[2] : "";
    PrintLoadAverage();

    char dir[] = "/tmp/tablora-bench-server-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    char filePath[512];
    snprintf(filePath, sizeof filePath, "%s/tablora.sql", dir);
    if (StartServer() != 0)
        return 1;
    std::string uri = UriOf("bench");
    printf("Making the book (fixed seed) in %s and copying it to %s ...\n", filePath, uri.c_str());
    double made = NowMs();
    if (MakeServerBook(filePath, uri.c_str()) != 0)
        return 1;
    if (OpenStoreAt(uri.c_str()) != 0) {
        printf("cannot open the book on the server\n");
        return 1;
    }
    LoadCaches(nullptr);
    printf("%d live reservations, %d services, %d table categories, %d on the busy day (made in %.0f s); "
           "%d runs a figure unless stated\n\n",
           ReservationCache.count, ServiceCache.count, TableCategoryCache.count, ReservationsOnBusyDay(),
           (NowMs() - made) / 1000, runs);
    CloseStore();
    FreeAllCaches();

    // The other desk is forked before this process makes anything of Qt.
    if (!*only || strcmp(only, "refresh") == 0)
        MeasureCommitToRepaint(argc, argv, uri.c_str(), 5 * runs);
    if (!*only || strcmp(only, "load") == 0)
        MeasureCacheLoad(uri.c_str(), filePath, runs);
    if (!*only || strcmp(only, "paint") == 0 || strcmp(only, "clicks") == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        EnsurePlatformApp(&argc, argv);
        PlatformSetTextTable(0);
        PlatformRecordUrls(1);
        PlatformFixToday(kBusyDay, kBusyMonth, kBusyYear);
        if (!*only || strcmp(only, "paint") == 0)
            MeasureBookPaint(uri.c_str(), filePath, runs);
        if (!*only || strcmp(only, "clicks") == 0)
            MeasureAddClick(uri.c_str(), runs);
    }

    int allMet = AllFiguresMet();
    printf("\n%s\n", allMet ? "All targets met." : "Some targets NOT met.");
    if (RemoveFolder(dir) != 0)
        printf("could not remove %s\n", dir);
    StopServer();
    return allMet ? 0 : 2;
}
