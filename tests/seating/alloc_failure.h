// Allocation failures on purpose, for the tests of code that must survive a
// calloc that gives null. Include in exactly one source of a test program: it
// replaces calloc for the whole program and forwards to the C library's own
// allocator unless a failure is armed for one exact (count, size) request.
//
// Under AddressSanitizer the sanitizer owns the allocator, so nothing is
// replaced there and the tests that need a failure skip themselves.
#pragma once

#include <stddef.h>
#include <stdlib.h>

#if defined(__SANITIZE_ADDRESS__)
#define TABLORA_CAN_FAIL_ALLOCATIONS 0
#else
#define TABLORA_CAN_FAIL_ALLOCATIONS 1
#endif

// The request that fails while armed; 0, 0 when nothing is armed.
static size_t failingCallocCount = 0;
static size_t failingCallocSize = 0;

// Every calloc(count, size) fails until DisarmCallocFailure.
static inline void ArmCallocFailure(size_t count, size_t size)
{
    failingCallocCount = count;
    failingCallocSize = size;
}

static inline void DisarmCallocFailure(void)
{
    failingCallocCount = 0;
    failingCallocSize = 0;
}

#if TABLORA_CAN_FAIL_ALLOCATIONS
extern "C" void* __libc_calloc(size_t count, size_t size) noexcept;

extern "C" void* calloc(size_t count, size_t size) noexcept
{
    if (failingCallocSize != 0 && count == failingCallocCount && size == failingCallocSize)
        return nullptr;
    return __libc_calloc(count, size);
}
#endif

#define SKIP_WITHOUT_ALLOCATION_FAILURES()                                     \
    do {                                                                       \
        if (!TABLORA_CAN_FAIL_ALLOCATIONS)                                     \
            GTEST_SKIP() << "allocation failures cannot be injected here";     \
    } while (0)
