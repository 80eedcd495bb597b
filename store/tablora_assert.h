// Checks of what must hold, live in every build.
//
// The program is built RelWithDebInfo, and CMake defines NDEBUG there, which
// turns the standard assert() into nothing: the program, the tests, the fuzz
// targets and the benchmarks would never run one. TABLORA_ASSERT stays on
// whatever the build. It is meant for what only a fault of this program can
// break (an index out of step with its arrays, ids out of order), never for
// what a file or a user can bring about, which is handled as a failure. A
// broken invariant stops the program with its reason on stderr rather than
// letting the front desk work from a book that lies; every write is committed
// whole or not at all, so nothing stored is lost by the stop.
//
// The condition carries its reason: TABLORA_ASSERT(x >= 0 && "why it holds").
// Each check is a comparison or two; none sits in a loop that a check would
// slow noticeably.
#pragma once

#include <stdio.h>
#include <stdlib.h>

// Prints where and what failed, then aborts (so that a fuzz target or a
// debugger stops on it).
[[noreturn]] inline void FailTabloraAssert(const char* condition, const char* file, int line)
{
    fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    fflush(stderr);
    abort();
}

#define TABLORA_ASSERT(condition)                                                        \
    (__builtin_expect(!!(condition), 1) ? (void)0                                        \
                                        : FailTabloraAssert(#condition, __FILE__, __LINE__))
