// bench_backup: what the automatic backups cost on the benchmarks' book of
// 100,000 live reservations (and 10,000 deleted ones), as medians of RUNS:
//
//   - a dated backup itself (copy, check, rename, pruning), on its own;
//   - the part of the start-up backup that runs on the user-interface thread
//     (is one due? start the thread);
//   - the real program's start-up to the end of its first paint with a
//     backup due against none due: the delay the start-up backup adds
//     (target: under 50 ms);
//   - one write committed while a backup runs, against one without.
//
//   build/bench/bench_backup [RUNS]
#include "bench/bench_support.h"

#include "app/startup.h"
#include "platform/platform.h"
#include "store/backup.h"
#include "store/store.h"
#include "tests/reference/random_store.h"
#include "ui/ui_state.h"

#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

static void RemoveBackups(const char* dir)
{
    char backups[1100];
    snprintf(backups, sizeof backups, "%s/backups", dir);
    if (RemoveFolder(backups) != 0)
        printf("cannot remove %s\n", backups);
}

// Starts the program on the book, painting once, and gives the milliseconds
// until it has printed its first line (the end of its first paint, the
// start-up backup started); then waits for it to end. -1 when it did not paint.
static double TimeToFirstPaint(const char* program, const char* book)
{
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    char* argv[] = {(char*)program, (char*)"--db", (char*)book, (char*)"--paint-once", nullptr};
    pid_t pid = 0;
    double start = NowMs();
    int rc = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    double elapsed = -1;
    if (rc == 0) {
        char line[256];
        ssize_t got = read(ends[0], line, sizeof line - 1);
        if (got > 0)
            elapsed = NowMs() - start;
        if (waitpid(pid, nullptr, 0) < 0)
            kill(pid, SIGKILL);
    }
    close(ends[0]);
    return elapsed;
}

int main(int argc, char** argv)
{
    int runs = argc > 1 ? atoi(argv[1]) : 11;
    if (runs < 1)
        runs = 1;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    EnsurePlatformApp(&argc, argv);
    PlatformSetTextTable(0);

    char dir[] = "/tmp/tablora-bench-backup-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        return 1;
    char path[512];
    snprintf(path, sizeof path, "%s/tablora.sql", dir);
    // The program beside the bench folder: build/tablora.
    char benchDir[1024], program[1100];
    ProgramFolder(argv[0], benchDir, sizeof benchDir);
    snprintf(program, sizeof program, "%s/../tablora", benchDir);

    printf("Making the store (fixed seed) in %s ...\n", path);
    ResetUiState();
    RandomStoreShape shape = BenchmarkStoreShape();
    if (OpenStoreAt(path) != 0 || FillRandomStore(&shape) != 0) {
        printf("cannot make the store\n");
        return 1;
    }
    CloseStore();
    struct stat info;
    stat(path, &info);
    printf("book of %.1f MB; medians of %d runs\n\n", info.st_size / 1e6, runs);

    // The backup itself, on this thread.
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; i++) {
        BackupStamp stamp = {2024, 3, 14, 12, 0, i % 60};
        double w = NowMs(), c = CpuMs();
        int rc = TakeDatedBackup(path, &stamp);
        wall.push_back(NowMs() - w);
        cpu.push_back(CpuMs() - c);
        if (rc != 0)
            printf("  backup failed: %d\n", rc);
    }
    printf("a dated backup (copy, quick_check, rename, pruning): %.1f ms (cpu %.1f ms)\n", Median(wall),
           Median(cpu));

    // The user-interface thread's part of the start-up backup.
    RemoveBackups(dir);
    wall.clear();
    for (int i = 0; i < runs; i++) {
        BackupStamp today;
        StampNow(&today);
        double w = NowMs();
        if (BackupDueAtStart(path, &today))
            StartBackupThread(path, "backup failed:");
        wall.push_back(NowMs() - w);
        FinishBackupThread();
        RemoveBackups(dir);
    }
    printf("start-up backup, the user-interface thread's part: %.3f ms\n", Median(wall));

    // One write while a backup runs.
    std::vector<double> alone, during;
    EnableAutomaticBackups(0);
    if (!StartDataAt(path)) {
        printf("cannot open the store\n");
        return 1;
    }
    int firstId = FirstReservationId();
    for (int i = 0; i < runs; i++) {
        for (int withBackup = 0; withBackup < 2; withBackup++) {
            if (withBackup)
                StartBackupThread(path, "backup failed:");
            double w = NowMs();
            int stored = BeginStoreWrite() == 0 && SetReservationPeople(firstId, 2 + (2 * i + withBackup) % 7) == 0 &&
                         CommitStoreWrite() == 0;
            (withBackup ? during : alone).push_back(NowMs() - w);
            if (!stored)
                printf("  a write %s a backup was not stored\n", withBackup ? "during" : "without");
            FinishBackupThread();
        }
    }
    ShutDown();
    printf("one write committed: %.1f ms alone, %.1f ms while a backup runs\n", Median(alone), Median(during));

    // The real program: first paint with a backup due against none due.
    std::vector<double> due, notDue;
    for (int i = 0; i < runs; i++) {
        RemoveBackups(dir);
        double d = TimeToFirstPaint(program, path);   // due: no backups at all
        double n = TimeToFirstPaint(program, path);   // not due: today's taken by the run before
        if (d < 0 || n < 0) {
            printf("%s did not paint\n", program);
            return 1;
        }
        due.push_back(d);
        notDue.push_back(n);
    }
    double delay = Median(due) - Median(notDue);
    printf("start-up to the first paint: %.1f ms with a backup due, %.1f ms without: %.1f ms more "
           "(target < 50 ms): %s\n",
           Median(due), Median(notDue), delay, delay < 50 ? "met" : "NOT MET");

    if (RemoveFolder(dir) != 0)
        printf("cannot remove %s\n", dir);
    return delay < 50 ? 0 : 1;
}
