// Fuzzes every text write and read of the store with arbitrary texts.
//
// Properties checked on every input:
// - any text of 0 to 255 bytes from 1 to 255 (quotes, percent signs,
//   backslashes, every Windows-1252 byte), written with any of the five text
//   writes, reads back byte for byte with the matching read, whose 256-byte
//   buffer is never written past (the buffers are heap blocks of exactly 256
//   bytes, so AddressSanitizer sees any overrun);
// - a longer text put in the file by other means reads back as its first 255
//   bytes, terminated;
// - reading a record that is not live succeeds and leaves the buffer untouched;
// - the other records keep their texts.
#include "fuzz/fuzz_support.h"

#include "store/store.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef int (*TextWrite)(int id, const char* text);
typedef int (*TextRead)(char* buf, int id);

struct TextField {
    TextWrite write;
    TextRead read;
    const char* table;  // for the long texts written directly
    const char* column;
    int firstId;        // live rows of a new store carry ids firstId..lastId
    int lastId;
};

static const TextField kFields[] = {
    {SetReservationName, GetReservationName, "RESERVATIONS", "name", 1, 2},
    {SetReservationPhone, GetReservationPhone, "RESERVATIONS", "phone", 1, 2},
    {SetReservationComment, GetReservationComment, "RESERVATIONS", "comment", 1, 2},
    {SetServiceName, GetServiceName, "SERVICES", "name", 1, 4},
    {SetTableCategoryName, GetTableCategoryName, "RESOURCES", "name", 1, 3},
};
enum { kFieldCount = sizeof kFields / sizeof kFields[0] };

// Writes a text longer than any buffer straight into the file, bound as a
// parameter so that the harness itself cannot mangle it.
static void WriteLongText(const TextField* field, int id, const char* text, int length)
{
    char sql[128];
    snprintf(sql, sizeof sql, "UPDATE %s SET %s=?1 WHERE id=%d", field->table, field->column, id);
    sqlite3_stmt* statement = nullptr;
    CHECK(sqlite3_prepare_v2(Store.db, sql, -1, &statement, nullptr) == SQLITE_OK);
    CHECK(sqlite3_bind_text(statement, 1, text, length, SQLITE_TRANSIENT) == SQLITE_OK);
    CHECK(sqlite3_step(statement) == SQLITE_DONE);
    sqlite3_finalize(statement);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OpenScratchStore();
    InputReader in = {data, size, 0};
    char* buffer = (char*)malloc(kTextCapacity);
    CHECK(buffer != nullptr);

    for (int round = 0; round < 4 && in.pos < in.size; round++) {
        uint8_t what = ReadByte(&in);
        const TextField* field = &kFields[what % kFieldCount];
        int id = field->firstId + (ReadByte(&in) % (field->lastId - field->firstId + 1));
        char text[kTextCapacity];
        int length = ReadText(&in, text, kTextCapacity - 1);

        // A neighbour row whose text must survive the write.
        int neighbour = id == field->firstId ? field->lastId : field->firstId;
        char before[kTextCapacity];
        memset(before, 0, sizeof before);
        CHECK(field->read(before, neighbour) == 0);

        if (what & 0x80) {
            // A text longer than the buffers, as a damaged or foreign file holds it.
            char longText[3 * kTextCapacity];
            int longLength = 0;
            while (longLength < (int)sizeof longText - 1) {
                longText[longLength] = length ? text[longLength % length] : 'x';
                longLength++;
            }
            longText[longLength] = 0;
            WriteLongText(field, id, longText, longLength);
            memset(buffer, 0x55, kTextCapacity);
            CHECK(field->read(buffer, id) == 0);
            CHECK(buffer[kTextCapacity - 1] == 0);
            CHECK(memcmp(buffer, longText, kTextCapacity - 1) == 0);
        } else {
            CHECK(field->write(id, text) == 0);
            memset(buffer, 0x55, kTextCapacity);
            CHECK(field->read(buffer, id) == 0);
            CHECK((int)strlen(buffer) == length);
            CHECK(memcmp(buffer, text, (size_t)length + 1) == 0);
        }

        char after[kTextCapacity];
        memset(after, 0, sizeof after);
        CHECK(field->read(after, neighbour) == 0);
        CHECK(neighbour == id || strcmp(before, after) == 0);

        // A record that is not live: the read succeeds and leaves the buffer as it was.
        memset(buffer, 0x5A, kTextCapacity);
        CHECK(field->read(buffer, 1000 + (what & 0x3F)) == 0);
        for (int i = 0; i < kTextCapacity; i++)
            CHECK(buffer[i] == 0x5A);
    }
    free(buffer);
    return 0;
}
