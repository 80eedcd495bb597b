// What the fuzz targets share: a store kept open for the whole run, held in
// memory since a run executes millions of inputs, a scratch folder, and a
// small reader of the input bytes.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

struct sqlite3;

// Checks a property of the input under test; a failure names the line and
// aborts, which libFuzzer reports with the input that did it.
#define CHECK(cond)                                                          \
    do {                                                                     \
        if (!(cond)) {                                                       \
            fprintf(stderr, "property failed at line %d: %s\n", __LINE__, #cond); \
            abort();                                                         \
        }                                                                    \
    } while (0)

// Opens (once per process) a fresh store in memory through OpenStoreAt, with
// the three tables and the seed rows (English services), and aborts when that
// fails.
void OpenScratchStore(void);
// The scratch folder of this process (no trailing separator).
const char* ScratchDir(void);
// Runs SQL on Store.db and aborts the run when it fails: the harness's own
// statements must never fail.
void MustSql(const char* sql);
// Drops the three caches and the occupancy grid, so the next use reloads.
void DropCaches(void);

// Reads the fuzz input front to back; past its end every read gives 0.
struct InputReader {
    const uint8_t* data;
    size_t size;
    size_t pos;
};
uint8_t ReadByte(InputReader* in);
// Up to maxLength bytes of text with no NUL (NUL bytes become 1), terminated.
// Its length comes from the input too.
int ReadText(InputReader* in, char* out, int maxLength);

// The two click targets (through the window and without one) share their
// store, the copy it is put back from, and their properties.

// Adds the reservations the click targets start from: 30 on the first
// services of March 2024, 20 of them on the 14th (more than a list shows).
void FillClickStore(void);
// Copies the store of Store.db into a new store in memory (`*copy`), or the
// copy back into Store.db; aborts when the engine refuses.
void SaveStoreCopy(sqlite3** copy);
void RestoreStoreCopy(sqlite3* copy);
// What must hold after every event the click targets send: no hit table past
// its capacity, 0 <= scrollOffset <= scrollMax, screen, panel and the settings
// editors' ids with values they can have, the store open and no transaction
// left open.
void CheckUiProperties(void);
