// What every benchmark program shares: see bench_support.h.
#include "bench/bench_support.h"

#include <algorithm>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

// Each Add*Figure call appends here and AllFiguresMet reads it for the verdict. A Figure keeps the
// caller's what, against and target pointers rather than copies, so those strings must live until
// the report is done; the paint figure's name is a static buffer for this reason.
std::vector<Figure> figures;

// Seconds and nanoseconds are folded into milliseconds: 2 s and 500,000 ns give 2000.5.
static double ClockMs(clockid_t clock)
{
    struct timespec t;
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double NowMs(void)
{
    return ClockMs(CLOCK_MONOTONIC);
}

double CpuMs(void)
{
    return ClockMs(CLOCK_THREAD_CPUTIME_ID);
}

double ProcessCpuMs(void)
{
    return ClockMs(CLOCK_PROCESS_CPUTIME_ID);
}

Stopwatch StartStopwatch(void)
{
    Stopwatch watch = {NowMs(), CpuMs()};
    return watch;
}

void StopStopwatch(const Stopwatch& watch, Runs* runs)
{
    // The processor time is read before either push_back, so the vector growth is not counted in
    // it.
    double cpu = CpuMs() - watch.cpu;
    runs->wall.push_back(NowMs() - watch.wall);
    runs->cpu.push_back(cpu);
}

// The values arrive by copy, so sorting leaves the caller's runs untouched. For example, {5, 1, 3,
// 2} sorts to {1, 2, 3, 5}; n is 4, so the result is (2 + 3) / 2 = 2.5.
double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile(std::vector<double> values, double percent)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank with ten values: 95 gives ceil(9.5) = 10 and index 9, the largest. 0 gives rank
    // 0 and index 0, the fastest. Anything above 100 is clamped to the last value.
    double rank = ceil(percent / 100.0 * (double)values.size());
    size_t index = rank < 1 ? 0 : (size_t)rank - 1;
    if (index >= values.size())
        index = values.size() - 1;
    return values[index];
}

void AddFigure(const char* what, const Runs& runs, const char* against, const Runs& reference,
               const char* target, int met)
{
    Figure f = {what, Median(runs.wall), Median(runs.cpu), against, Median(reference.wall),
                Median(reference.cpu), target, met};
    figures.push_back(f);
    printf("  %-42s %8.2f ms (cpu %7.2f)   %s %8.2f ms (cpu %7.2f)   %s: %s\n", what, f.wall, f.cpu,
           against, f.refWall, f.refCpu, target, met ? "met" : "NOT MET");
    printf("    medians of %zu runs; yardstick %zu runs\n", runs.wall.size(), reference.wall.size());
    fflush(stdout);
}

void AddLimitFigure(const char* what, const Runs& runs, double limit, const char* target)
{
    // The figure is met only when the wall-clock median is strictly under the limit. A processor
    // time under the limit is only remarked on in the printout and never changes met.
    Figure f = {what, Median(runs.wall), Median(runs.cpu), "limit", limit, limit, target,
                Median(runs.wall) < limit};
    figures.push_back(f);
    printf("  %-42s %8.2f ms (cpu %7.2f)   limit %.0f ms: %s%s\n", what, f.wall, f.cpu, limit,
           f.met ? "met" : "NOT MET", !f.met && f.cpu < limit ? " (met in cpu time)" : "");
    printf("    median of %zu runs\n", runs.wall.size());
    fflush(stdout);
}

void AddLimitFigureWithP95(const char* what, const Runs& runs, double limit, const char* target)
{
    double p95 = Percentile(runs.wall, 95);
    // Both the median and the 95th percentile must be under the limit.
    Figure f = {what, Median(runs.wall), Median(runs.cpu), "limit", limit, limit, target,
                Median(runs.wall) < limit && p95 < limit};
    figures.push_back(f);
    printf("  %-42s %8.2f ms, 95th percentile %8.2f ms   limit %.0f ms: %s\n", what, f.wall, p95, limit,
           f.met ? "met" : "NOT MET");
    printf("    median and 95th percentile of %zu runs; fastest %.2f ms, slowest %.2f ms\n",
           runs.wall.size(), Percentile(runs.wall, 0), Percentile(runs.wall, 100));
    fflush(stdout);
}

void AddPlainFigure(const char* what, const Runs& runs)
{
    // Figures with no target count as met, so they never fail AllFiguresMet.
    Figure f = {what, Median(runs.wall), Median(runs.cpu), "", 0, 0, "(none)", 1};
    figures.push_back(f);
    printf("  %-42s %8.2f ms (cpu %7.2f)\n", what, f.wall, f.cpu);
    printf("    median of %zu runs\n", runs.wall.size());
    fflush(stdout);
}

int AllFiguresMet(void)
{
    // An empty list of figures gives 1.
    int allMet = 1;
    for (const Figure& f : figures)
        allMet = allMet && f.met;
    return allMet;
}

void PrintLoadAverage(void)
{
    double one = -1, five = -1, fifteen = -1;
    FILE* file = fopen("/proc/loadavg", "r");
    // The -1 defaults are never printed, because the averages appear only when all three are read.
    if (file == nullptr || fscanf(file, "%lf %lf %lf", &one, &five, &fifteen) != 3) {
        printf("load average: unknown\n");
    } else {
        printf("load average: %.2f %.2f %.2f (1, 5, 15 minutes)\n", one, five, fifteen);
        if (one > 1.0)
            printf("WARNING: load average above 1: the machine is busy, the figures will be high\n");
    }
    if (file)
        fclose(file);
    fflush(stdout);
}

void ProgramFolder(const char* argv0, char* folder, int size)
{
    // The result may be truncated to size. "build/bench/bench_x" gives "build/bench" and "bench_x"
    // gives ".". "/prog" gives an empty string, since the last slash is the first character.
    snprintf(folder, (size_t)size, "%s", argv0);
    char* slash = strrchr(folder, '/');
    if (slash)
        *slash = 0;
    else
        snprintf(folder, (size_t)size, ".");
}

int RemoveFolder(const char* folder)
{
    char command[1200];
    // The folder is handed to the shell inside single quotes. Any nonzero status from system gives
    // -1.
    snprintf(command, sizeof command, "rm -rf '%s'", folder);
    return system(command) == 0 ? 0 : -1;
}
