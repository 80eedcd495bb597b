// Shared set-up of the fuzz targets: one scratch store per process and an
// input reader. Every target aborts (which libFuzzer reports with the input)
// as soon as a property fails.
#include "fuzz/fuzz_support.h"

#include "seating/occupancy.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char gScratchDir[256];

// Leaves no scratch folder behind: the targets keep nothing in it between
// executions but the empty file that opening the store in memory makes.
static void RemoveScratchDir(void)
{
    char path[300];
    snprintf(path, sizeof path, "%s/:memory:", gScratchDir);
    unlink(path);
    rmdir(gScratchDir);
}

const char* ScratchDir(void)
{
    if (gScratchDir[0] == 0) {
        // A memory file system makes the engine's syncs cheap.
        const char* base = getenv("TMPDIR");
        if (base == nullptr)
            base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        snprintf(gScratchDir, sizeof gScratchDir, "%s/tablora-fuzz-XXXXXX", base);
        if (mkdtemp(gScratchDir) == nullptr) {
            perror("mkdtemp");
            abort();
        }
        atexit(RemoveScratchDir);
    }
    return gScratchDir;
}

void MustSql(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(Store.db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        fprintf(stderr, "harness statement failed: %s: %s\n", sql, message ? message : "");
        abort();
    }
    sqlite3_free(message);
}

void OpenScratchStore(void)
{
    if (Store.db != nullptr)
        return;
    ResetUiState();
    // The engine keeps a store named ":memory:" in memory alone, which makes
    // an execution many times quicker than a file; OpenStoreAt still runs all
    // its steps, and the empty file it makes first lands in the scratch folder.
    // The working directory is given back at once: libFuzzer reads its corpus
    // by relative paths.
    char cwd[1024];
    if (getcwd(cwd, sizeof cwd) == nullptr || chdir(ScratchDir()) != 0) {
        perror("chdir");
        abort();
    }
    ui.language = 0;
    int opened = OpenStoreAt(":memory:");
    if (chdir(cwd) != 0 || opened != 0) {
        fprintf(stderr, "cannot open the scratch store\n");
        abort();
    }
}

void DropCaches(void)
{
    FreeOccupancy();
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
    FreeFindIndex();
}

uint8_t ReadByte(InputReader* in)
{
    if (in->pos >= in->size)
        return 0;
    return in->data[in->pos++];
}

int ReadText(InputReader* in, char* out, int maxLength)
{
    int length = ReadByte(in);
    if (length > maxLength)
        length = maxLength;
    int i = 0;
    for (; i < length && in->pos < in->size; i++) {
        uint8_t byte = ReadByte(in);
        out[i] = (char)(byte ? byte : 1);
    }
    out[i] = 0;
    return i;
}

void FillClickStore(void)
{
    MustSql("BEGIN");
    for (int i = 0; i < 30; i++) {
        char sql[300];
        snprintf(sql, sizeof sql,
                 "INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                 "modification,deleted) values('guest %d',%d,'06 %d','',%d,'2024-03-%02d 00:00:00',"
                 "'','',0)", i, 1 + i % 12, i, 1 + i % 4, i < 20 ? 14 : 1 + i % 28);
        MustSql(sql);
    }
    MustSql("COMMIT");
}

static void CopyStore(sqlite3* to, sqlite3* from)
{
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE) {
        fprintf(stderr, "cannot copy the store: %s\n", sqlite3_errmsg(to));
        abort();
    }
    sqlite3_backup_finish(backup);
}

void SaveStoreCopy(sqlite3** copy)
{
    if (sqlite3_open(":memory:", copy) != SQLITE_OK)
        abort();
    CopyStore(*copy, Store.db);
}

void RestoreStoreCopy(sqlite3* copy)
{
    CopyStore(Store.db, copy);
}

void CheckUiProperties(void)
{
    const HitTable* tables[] = {&ui.navZones, &ui.dayCells, &ui.buttonZones, &ui.fieldZones,
                                &ui.rowZones, &ui.toolZones};
    const int capacities[] = {kNavZonesCapacity, kDayCellsCapacity, kButtonZonesCapacity,
                              kFieldZonesCapacity, kRowZonesCapacity, kToolZonesCapacity};
    for (int i = 0; i < 6; i++) {
        CHECK(tables[i]->count >= 0);
        CHECK(tables[i]->count <= capacities[i]);
        CHECK(tables[i]->capacity == capacities[i]);
    }
    CHECK(ui.scrollOffset >= 0);
    CHECK(ui.scrollOffset <= ui.scrollMax);
    CHECK(ui.findScroll >= 0);
    CHECK(!ui.findShown || ui.findScroll <= ui.findScrollMax);
    CHECK(!ui.findShown || ui.screen == Screen::Book);
    CHECK((int)ui.screen >= 0 && (int)ui.screen <= 3);
    CHECK((int)ui.panel >= 0 && (int)ui.panel <= 2);
    CHECK(ui.editTableId == -1 || ui.editTableId == -2 || ui.editTableId >= 1);
    CHECK(ui.editServiceId == -1 || ui.editServiceId == -2 || ui.editServiceId >= 1);
    CHECK(Store.db != nullptr && sqlite3_get_autocommit(Store.db));
}
