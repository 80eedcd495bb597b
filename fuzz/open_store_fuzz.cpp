// Fuzzes the opening of the store on arbitrary file contents: whatever lies
// in tablora.sql when the program starts.
//
// Properties checked on every input:
// - OpenStoreAt never crashes and always ends;
// - a result of 0 leaves a file in which the three tables can be read;
// - a file that is written to (a table was missing) is sound afterwards;
// - a negative result leaves the file byte for byte as it was, and no journal
//   beside it.
// The first input byte picks the language of the seed services; the rest is
// the file.
#include "fuzz/fuzz_support.h"

#include "store/store.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char storePath[512];

static void RemoveStoreFiles(void)
{
    static const char* const kSuffixes[] = {"", "-journal", "-wal", "-shm"};
    for (const char* suffix : kSuffixes) {
        char path[600];
        snprintf(path, sizeof path, "%s%s", storePath, suffix);
        unlink(path);
    }
}

static int Exists(const char* suffix)
{
    char path[600];
    snprintf(path, sizeof path, "%s%s", storePath, suffix);
    return access(path, F_OK) == 0;
}

// Reads the whole file into a heap block; its size in *size.
static unsigned char* ReadWholeFile(const char* path, size_t* size)
{
    FILE* file = fopen(path, "rb");
    if (!file)
        return nullptr;
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    unsigned char* bytes = (unsigned char*)malloc(length > 0 ? (size_t)length : 1);
    size_t got = fread(bytes, 1, (size_t)length, file);
    fclose(file);
    *size = got;
    return bytes;
}

// The store's own probes on a connection of its own, read only. (A complete
// file whose rows are damaged further in still opens: nothing is written to
// it, and the reads that meet the damage fail quietly.)
static int TablesReadable(void)
{
    sqlite3* db = nullptr;
    int ok = sqlite3_open_v2(storePath, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
    static const char* const kProbes[] = {"SELECT * FROM RESERVATIONS LIMIT 1",
                                          "SELECT * FROM RESOURCES LIMIT 1",
                                          "SELECT * FROM SERVICES LIMIT 1"};
    for (const char* probe : kProbes)
        if (ok && sqlite3_exec(db, probe, nullptr, nullptr, nullptr) != SQLITE_OK)
            ok = 0;
    sqlite3_close(db);
    return ok;
}

// The engine's quick check of the whole file, on a connection of its own.
static int FileSound(void)
{
    sqlite3* db = nullptr;
    int ok = 0;
    if (sqlite3_open_v2(storePath, &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* verdict = sqlite3_column_text(statement, 0);
            ok = verdict && strcmp((const char*)verdict, "ok") == 0;
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return ok;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (storePath[0] == 0) {
        ResetUiState();
        snprintf(storePath, sizeof storePath, "%s/tablora.sql", ScratchDir());
    }
    RemoveStoreFiles();
    if (size < 1)
        return 0;
    ui.language = data[0] % 3;
    Store.seedLanguage = ui.language;
    FILE* file = fopen(storePath, "wb");
    CHECK(file != nullptr);
    CHECK(fwrite(data + 1, 1, size - 1, file) == size - 1);
    fclose(file);

    int result = OpenStoreAt(storePath);
    CloseStore();

    if (result == 0) {
        CHECK(TablesReadable());
        size_t length = 0;
        unsigned char* bytes = ReadWholeFile(storePath, &length);
        CHECK(bytes != nullptr);
        if (length != size - 1 || memcmp(bytes, data + 1, length) != 0)
            CHECK(FileSound());
        free(bytes);
    } else {
        if (result >= 0)
            fprintf(stderr, "OpenStoreAt gave %d\n", result);
        CHECK(result < 0);
        size_t length = 0;
        unsigned char* bytes = ReadWholeFile(storePath, &length);
        CHECK(bytes != nullptr);
        CHECK(length == size - 1);
        CHECK(memcmp(bytes, data + 1, length) == 0);
        free(bytes);
        CHECK(!Exists("-journal"));
        CHECK(!Exists("-wal"));
    }
    RemoveStoreFiles();
    return 0;
}
