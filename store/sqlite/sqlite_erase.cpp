// A SQLite book after a guest was erased: the bytes of the file (and of its
// journals) looked through for what was erased, the file rebuilt when some
// copy is left, and the same erase on the program's backups of the book.
#include "store/sqlite/sqlite_engine.h"

#include "store/erase_guest.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { kShortestCheckedText = 4 }; // bytes

// Occurrences of a text in bytes, each start counted (overlapping ones too).
static long CountOccurrences(const char* bytes, size_t size, const char* text)
{
    size_t length = strlen(text);
    long count = 0;
    if (length == 0)
        return 0;
    const char* at = bytes;
    const char* end = bytes + size;
    while (at < end) {
        const char* found = (const char*)memmem(at, (size_t)(end - at), text, length);
        if (found == nullptr)
            break;
        count++;
        at = found + 1;
    }
    return count;
}

// How often each text of the list is found inside what the book still
// holds for good: another guest's name may contain the erased one
// ("Lef\xE8vre-Dupont" holds "Lef\xE8vre"), and so may the schema. Only copies
// beyond these are left-overs.
struct LiveOccurrences {
    const LingerList* list;
    long counts[2 * kErasedTextsCapacity];
    char tables[64][kTextCapacity];
    int tableCount;
};

static int CountInRow(void* arg, int columnCount, char** columnTexts, char** columnNames)
{
    (void)columnNames;
    LiveOccurrences* live = (LiveOccurrences*)arg;
    for (int c = 0; c < columnCount; c++) {
        if (columnTexts[c] == nullptr)
            continue;
        size_t size = strlen(columnTexts[c]);
        for (int i = 0; i < live->list->count; i++)
            live->counts[i] += CountOccurrences(columnTexts[c], size, live->list->texts[i]);
    }
    return 0;
}

static int NoteTable(void* arg, int columnCount, char** columnTexts, char** columnNames)
{
    (void)columnNames;
    LiveOccurrences* live = (LiveOccurrences*)arg;
    if (columnCount < 1 || columnTexts[0] == nullptr || live->tableCount >= 64)
        return 0;
    snprintf(live->tables[live->tableCount++], kTextCapacity, "%s", columnTexts[0]);
    return 0;
}

// Fills live->counts from every row of every table of the open book. 0, or -1.
static int CountLiveOccurrences(LiveOccurrences* live)
{
    memset(live->counts, 0, sizeof live->counts);
    live->tableCount = 0;
    if (SqliteExec("SELECT * FROM sqlite_master", CountInRow, live, nullptr) != 0 ||
        SqliteExec("SELECT name FROM sqlite_master WHERE type='table'", NoteTable, live, nullptr) != 0)
        return -1;
    for (int t = 0; t < live->tableCount; t++) {
        char sql[2 * kTextCapacity + 32], quoted[2 * kTextCapacity];
        int n = 0;
        for (const char* p = live->tables[t]; *p && n < (int)sizeof quoted - 2; p++) {
            quoted[n++] = *p;
            if (*p == '"')
                quoted[n++] = '"';
        }
        quoted[n] = 0;
        snprintf(sql, sizeof sql, "SELECT * FROM \"%s\"", quoted);
        if (SqliteExec(sql, CountInRow, live, nullptr) != 0)
            return -1;
    }
    return 0;
}

// 1 when a text of the list is in the file more often than the live rows
// account for, 0 when not or the file is missing, -1 when it exists but
// cannot be read. Read whole: a book is a few megabytes at most.
static int FileHoldsTexts(const char* path, const LiveOccurrences* live)
{
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return 0;
    int result = -1;
    char* bytes = nullptr;
    long size = -1;
    if (fseek(file, 0, SEEK_END) == 0)
        size = ftell(file);
    if (size >= 0 && fseek(file, 0, SEEK_SET) == 0)
        bytes = (char*)malloc((size_t)size + 1);
    if (bytes != nullptr && fread(bytes, 1, (size_t)size, file) == (size_t)size) {
        result = 0;
        for (int i = 0; i < live->list->count && result == 0; i++) {
            // A text of a few bytes ("Li", "12") is found in the numbers and
            // headers of any file: its copies cannot be told from them.
            if (strlen(live->list->texts[i]) < kShortestCheckedText)
                continue;
            if (CountOccurrences(bytes, (size_t)size, live->list->texts[i]) > live->counts[i])
                result = 1;
        }
    }
    free(bytes);
    fclose(file);
    return result;
}

int BookFileHoldsTexts(const char* path, const LingerList* list)
{
    static LiveOccurrences live;
    live.list = list;
    if (Store.db == nullptr || CountLiveOccurrences(&live) != 0)
        return -1;
    const char* suffixes[3] = {"", "-journal", "-wal"};
    int holds = 0;
    for (int i = 0; i < 3 && holds == 0; i++) {
        char name[4096];
        if (snprintf(name, sizeof name, "%s%s", path, suffixes[i]) >= (int)sizeof name)
            return -1;
        holds = FileHoldsTexts(name, &live);
    }
    // A text that could not be kept on the list cannot be told gone.
    if (holds == 0 && list->textsDropped)
        return 1;
    return holds;
}

// A book in write-ahead-log mode keeps its old pages in the file, and the
// new ones in the log, until a checkpoint writes them over and empties the
// log. Nothing is done in the other modes.
static void CheckpointLog(void)
{
    SqliteExec("PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
}

int ScrubBookFile(const char* path, const LingerList* list)
{
    CheckpointLog();
    int holds = BookFileHoldsTexts(path, list);
    if (holds <= 0)
        return holds;
    // Some copy is left in a free page or a page's free space written before
    // secure_delete was on: a rebuilt file holds only the live rows.
    if (SqliteExec("VACUUM", nullptr, nullptr, nullptr) != 0)
        return -1;
    CheckpointLog();
    holds = BookFileHoldsTexts(path, list);
    return holds == 0 ? 0 : holds < 0 ? -1 : -2;
}

// 1 when the file starts as every SQLite database does: anything else is no
// backup the program could open without making a new book of it.
static int LooksLikeSqliteFile(const char* path)
{
    static const char kHeader[16] = "SQLite format 3";
    char head[16];
    FILE* file = fopen(path, "rb");
    if (file == nullptr)
        return 0;
    size_t read = fread(head, 1, sizeof head, file);
    fclose(file);
    return read == sizeof head && memcmp(head, kHeader, sizeof head) == 0;
}

int EraseGuestInBackup(const char* backupPath, const char* typed, ErasedGuest* erased, LingerList* list)
{
    memset(erased, 0, sizeof *erased);
    CloseStore();
    if (!LooksLikeSqliteFile(backupPath) || OpenStoreAt(backupPath) != 0 || Store.db == nullptr) {
        CloseStore();
        return -1;
    }
    int result = EraseGuest(typed, erased);
    if (result == 0) {
        AddErasedTexts(list, erased);
        result = ScrubBookFile(backupPath, list);
    }
    CloseStore();
    return result;
}
