// What every benchmark program shares: the clocks, the medians and
// percentiles of repeated runs, the report of a figure against its yardstick
// or its limit, the machine's load average, and where the program lies.
#pragma once

#include <vector>

// Milliseconds on the monotonic clock: the same clock in every process of
// the machine, so that two processes' times can be subtracted.
double NowMs(void);
// Processor time of the calling thread: what a run costs whatever else the
// machine is doing, next to the wall-clock time that the user waits.
double CpuMs(void);
// Processor time of the whole process (every thread).
double ProcessCpuMs(void);

// Wall-clock and processor times of the runs of one measurement.
struct Runs {
    std::vector<double> wall;
    std::vector<double> cpu;
};

struct Stopwatch {
    double wall, cpu;
};

Stopwatch StartStopwatch(void);
// Adds the time since the start to runs (wall-clock and thread processor).
void StopStopwatch(const Stopwatch& watch, Runs* runs);

// The middle value (the mean of the two middle ones for an even count); 0
// for none.
double Median(std::vector<double> values);
// The value below which `percent` of the values lie (nearest rank: the
// smallest value with at least that share at or below it); 0 for none.
double Percentile(std::vector<double> values, double percent);

// One line of the report, printed as it is added and kept for the verdict.
struct Figure {
    const char* what;
    double wall, cpu;       // medians of the measured runs, ms (or MB: wall only)
    const char* against;    // what they are held against
    double refWall, refCpu; // the yardstick's medians, or the limit
    const char* target;
    int met;                // judged on the wall-clock medians
};

extern std::vector<Figure> figures;

// A figure held against a yardstick measured in the same run; `met` says
// whether the target is met.
void AddFigure(const char* what, const Runs& runs, const char* against, const Runs& reference,
               const char* target, int met);
// A figure held against a fixed limit on its median.
void AddLimitFigure(const char* what, const Runs& runs, double limit, const char* target);
// A figure whose median and 95th percentile are both held against a fixed
// limit (a wait that must stay short nearly every time, not only half of it).
void AddLimitFigureWithP95(const char* what, const Runs& runs, double limit, const char* target);
// A figure with no target, for information.
void AddPlainFigure(const char* what, const Runs& runs);
// 1 when every figure added met its target.
int AllFiguresMet(void);

// Prints the machine's load average, with a warning above 1: the figures are
// meant for a quiet machine, and a busy one stretches the wall-clock times.
void PrintLoadAverage(void);
// The folder of the program from its argv[0] ("." when it has none), into
// folder (size bytes).
void ProgramFolder(const char* argv0, char* folder, int size);
// Removes a folder the benchmark made and everything in it; 0, or -1.
int RemoveFolder(const char* folder);
