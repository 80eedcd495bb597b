// A thin file layer under the engine that counts disk syncs, for tests that
// check how often an action makes the disk wait. Registered as the engine's
// default while a test runs, so that the store opens its file through it.
#pragma once

#include <sqlite3.h>

// Every file the engine opens is wrapped: each method goes to the real file,
// and xSync also counts. Registered as the default while a test runs, so that
// the store opens its file through it.
struct CountingFile {
    sqlite3_file base;  // what the engine sees
    sqlite3_file* real; // the real file, right behind this struct
};

inline sqlite3_vfs* realVfs;
inline sqlite3_vfs countingVfs;
inline int syncCount; // syncs since the layer was registered or the count reset

static sqlite3_file* Real(sqlite3_file* file)
{
    return ((CountingFile*)file)->real;
}

static int CountingClose(sqlite3_file* f) { return Real(f)->pMethods->xClose(Real(f)); }
static int CountingRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xRead(Real(f), b, n, o); }
static int CountingWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) { return Real(f)->pMethods->xWrite(Real(f), b, n, o); }
static int CountingTruncate(sqlite3_file* f, sqlite3_int64 s) { return Real(f)->pMethods->xTruncate(Real(f), s); }
static int CountingSync(sqlite3_file* f, int flags)
{
    syncCount++;
    return Real(f)->pMethods->xSync(Real(f), flags);
}
static int CountingFileSize(sqlite3_file* f, sqlite3_int64* s) { return Real(f)->pMethods->xFileSize(Real(f), s); }
static int CountingLock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
static int CountingUnlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
static int CountingCheckReservedLock(sqlite3_file* f, int* r) { return Real(f)->pMethods->xCheckReservedLock(Real(f), r); }
static int CountingFileControl(sqlite3_file* f, int op, void* a) { return Real(f)->pMethods->xFileControl(Real(f), op, a); }
static int CountingSectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
static int CountingDeviceCharacteristics(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

// Version 1 methods: no shared memory, so the store stays in its rollback
// journal mode, as the program runs it.
static const sqlite3_io_methods kCountingMethods = {
    1, CountingClose, CountingRead, CountingWrite, CountingTruncate, CountingSync, CountingFileSize,
    CountingLock, CountingUnlock, CountingCheckReservedLock, CountingFileControl, CountingSectorSize,
    CountingDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

static int CountingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    CountingFile* counting = (CountingFile*)file;
    counting->real = (sqlite3_file*)(counting + 1);
    counting->base.pMethods = nullptr;
    int rc = realVfs->xOpen(realVfs, name, counting->real, flags, outFlags);
    if (counting->real->pMethods != nullptr)
        counting->base.pMethods = &kCountingMethods;
    return rc;
}

inline void RegisterCountingVfs(void)
{
    realVfs = sqlite3_vfs_find(nullptr);
    countingVfs = *realVfs;
    countingVfs.zName = "counting";
    countingVfs.szOsFile = (int)sizeof(CountingFile) + realVfs->szOsFile;
    countingVfs.xOpen = CountingOpen;
    countingVfs.pNext = nullptr;
    sqlite3_vfs_register(&countingVfs, 1);
    syncCount = 0;
}

// Gives the engine its own file layer back.
inline void UnregisterCountingVfs(void)
{
    sqlite3_vfs_register(realVfs, 1);
    sqlite3_vfs_unregister(&countingVfs);
}
