// Erasing a guest for good: see store/erase_guest.h.
#include "store/erase_guest.h"

#include "store/find.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

// Keys of GUESTS rows removed with one erase: the typed guest's and one per
// reservation erased (its phone's digits, or its folded name without a phone).
enum { kGuestKeysCapacity = 2 * kErasedTextsCapacity + 1 };

// The typed guest, ready to compare with each reservation.
struct GuestKey {
    int byPhone;                  // 1: digits below, else folded below
    char digits[kTextCapacity];
    char folded[kFoldedCapacity];
};

// What the scan of every reservation gathers.
struct EraseScan {
    const GuestKey* key;
    int* ids;        // the matching reservations, grown as they come
    int count;
    int room;
    int outOfMemory;
    ErasedGuest* erased;
};

static int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

static int IsPhoneSeparator(char c)
{
    return c == ' ' || c == '.' || c == '-' || c == '/' || c == '(' || c == ')' || c == '+';
}

// The text without its leading and trailing blanks: a name typed with a
// space too many is still the guest's.
static void TrimBlanks(const char* text, char* out, int size)
{
    while (IsBlank(*text))
        text++;
    int n = 0;
    for (const char* p = text; *p && n < size - 1; p++)
        out[n++] = *p;
    while (n > 0 && IsBlank(out[n - 1]))
        n--;
    out[n] = 0;
}

static void PrepareGuestKey(const char* typed, GuestKey* key)
{
    char trimmed[kTextCapacity];
    TrimBlanks(typed, trimmed, (int)sizeof trimmed);
    int digits = 0, others = 0;
    for (const char* p = trimmed; *p; p++) {
        if (*p >= '0' && *p <= '9')
            digits++;
        else if (!IsPhoneSeparator(*p))
            others++;
    }
    key->byPhone = digits > 0 && others == 0;
    PhoneDigits(trimmed, key->digits, (int)sizeof key->digits);
    FoldText(trimmed, key->folded, (int)sizeof key->folded);
}

static int ReservationMatches(const GuestKey* key, const char* name, const char* phone)
{
    if (key->byPhone) {
        char digits[kTextCapacity];
        PhoneDigits(phone, digits, (int)sizeof digits);
        return strcmp(digits, key->digits) == 0;
    }
    if (key->folded[0] == 0)
        return 0;
    char trimmed[kTextCapacity], folded[kFoldedCapacity];
    TrimBlanks(name, trimmed, (int)sizeof trimmed);
    FoldText(trimmed, folded, (int)sizeof folded);
    return strcmp(folded, key->folded) == 0;
}

// Keeps text once in texts (count of them in use); 1 when it had no room.
static int KeepDistinct(char (*texts)[kTextCapacity], int* count, int capacity, const char* text)
{
    if (text[0] == 0)
        return 0;
    for (int i = 0; i < *count; i++) {
        if (strcmp(texts[i], text) == 0)
            return 0;
    }
    if (*count >= capacity)
        return 1;
    snprintf(texts[*count], kTextCapacity, "%s", text);
    (*count)++;
    return 0;
}

// One row of "SELECT id,name,phone": kept when it is the guest's.
static int NoteGuestRow(void* arg, int columnCount, char** columnTexts, char** columnNames)
{
    (void)columnNames;
    EraseScan* scan = (EraseScan*)arg;
    if (columnCount < 3 || columnTexts[0] == nullptr)
        return 0;
    const char* name = columnTexts[1] ? columnTexts[1] : "";
    const char* phone = columnTexts[2] ? columnTexts[2] : "";
    if (!ReservationMatches(scan->key, name, phone))
        return 0;
    if (scan->count == scan->room) {
        int room = scan->room ? 2 * scan->room : 64;
        int* grown = (int*)realloc(scan->ids, (size_t)room * sizeof(int));
        if (grown == nullptr) {
            scan->outOfMemory = 1;
            return 1; // stops the statement: nothing is erased
        }
        scan->ids = grown;
        scan->room = room;
    }
    scan->ids[scan->count++] = ParseDecimal(columnTexts[0]);
    ErasedGuest* e = scan->erased;
    e->textsDropped |= KeepDistinct(e->names, &e->nameCount, kErasedTextsCapacity, name);
    e->textsDropped |= KeepDistinct(e->phones, &e->phoneCount, kErasedTextsCapacity, phone);
    return 0;
}

// Whether the book has a GUESTS table: 1, 0, or -1 when it cannot be told.
// Asked of the catalog rather than by trying the table, since a failed
// statement would spoil a server's transaction.
static int BookHasGuestsTable(void)
{
    const char* sql = Store.db != nullptr
                          ? "SELECT count(*) FROM sqlite_master WHERE type='table' AND lower(name)='guests'"
                          : "SELECT count(*) FROM information_schema.tables "
                            "WHERE lower(table_name)='guests' AND table_schema=current_schema()";
    int count = -1;
    if (ExecStatement(sql, ReadIntColumn, &count, nullptr) != 0)
        return -1;
    return count > 0;
}

// A text as an SQL literal's inside: quotes doubled. 0, or -1 when it does not fit.
static int QuoteText(const char* text, char* out, int size)
{
    int n = 0;
    for (const char* p = text; *p; p++) {
        int length = *p == '\'' ? 2 : 1;
        if (n + length > size - 1)
            return -1;
        out[n++] = *p;
        if (*p == '\'')
            out[n++] = '\'';
    }
    out[n] = 0;
    return 0;
}

// Removes the GUESTS rows of each key, counting them. 0, or -1.
static int RemoveGuestRows(char (*keys)[kFoldedCapacity], int keyCount, int* removed)
{
    for (int k = 0; k < keyCount; k++) {
        char quoted[2 * kFoldedCapacity + 1];
        if (QuoteText(keys[k], quoted, (int)sizeof quoted) != 0)
            return -1;
        char sql[2 * kFoldedCapacity + 96];
        int count = 0;
        snprintf(sql, sizeof sql, "SELECT count(*) FROM GUESTS WHERE guest='%s'", quoted);
        if (ExecStatement(sql, ReadIntColumn, &count, nullptr) != 0)
            return -1;
        if (count == 0)
            continue;
        snprintf(sql, sizeof sql, "DELETE FROM GUESTS WHERE guest='%s'", quoted);
        if (ExecStatement(sql, nullptr, nullptr, nullptr) != 0)
            return -1;
        *removed += count;
    }
    return 0;
}

static void KeepKey(char (*keys)[kFoldedCapacity], int* count, const char* key)
{
    if (key[0] == 0 || *count >= kGuestKeysCapacity)
        return;
    for (int i = 0; i < *count; i++) {
        if (strcmp(keys[i], key) == 0)
            return;
    }
    snprintf(keys[*count], kFoldedCapacity, "%s", key);
    (*count)++;
}

// The GUESTS keys of the guest: what was typed, and what each of their
// reservations would have been filed under.
static int GatherGuestKeys(const GuestKey* key, const ErasedGuest* erased, char (*keys)[kFoldedCapacity])
{
    int count = 0;
    KeepKey(keys, &count, key->byPhone ? key->digits : key->folded);
    for (int i = 0; i < erased->phoneCount; i++) {
        char digits[kTextCapacity];
        PhoneDigits(erased->phones[i], digits, (int)sizeof digits);
        KeepKey(keys, &count, digits);
    }
    // A name typed is every matched name once folded, which the typed key
    // already is: the reservations' phones are the other keys.
    return count;
}

int EraseGuest(const char* typed, ErasedGuest* erased)
{
    memset(erased, 0, sizeof *erased);
    if (Store.engine == nullptr || typed == nullptr)
        return -1;
    GuestKey key;
    PrepareGuestKey(typed, &key);

    EraseScan scan;
    memset(&scan, 0, sizeof scan);
    scan.key = &key;
    scan.erased = erased;
    int hasGuests = BookHasGuestsTable();
    if (hasGuests < 0 ||
        ExecStatement("SELECT id,name,phone FROM RESERVATIONS ORDER BY id", NoteGuestRow, &scan, nullptr) != 0) {
        free(scan.ids);
        memset(erased, 0, sizeof *erased);
        return -1;
    }

    // Freed space in the file's pages is zeroed from now on, so that the
    // old texts do not stay behind the new empty ones.
    if (Store.db != nullptr && ExecStatement("PRAGMA secure_delete=ON", nullptr, nullptr, nullptr) != 0) {
        free(scan.ids);
        memset(erased, 0, sizeof *erased);
        return -1;
    }

    static char keys[kGuestKeysCapacity][kFoldedCapacity];
    int keyCount = hasGuests ? GatherGuestKeys(&key, erased, keys) : 0;
    if (scan.count == 0 && keyCount == 0) {
        free(scan.ids);
        return 0;
    }
    if (BeginStoreWrite() != 0) {
        free(scan.ids);
        memset(erased, 0, sizeof *erased);
        return -1;
    }
    int failed = 0;
    for (int i = 0; i < scan.count && !failed; i++) {
        int id = scan.ids[i];
        failed = SetReservationName(id, "") != 0 || SetReservationPhone(id, "") != 0 ||
                 SetReservationComment(id, "") != 0;
    }
    int removed = 0;
    if (!failed && keyCount > 0)
        failed = RemoveGuestRows(keys, keyCount, &removed) != 0;
    free(scan.ids);
    if (failed) {
        RollbackStoreWrite();
        memset(erased, 0, sizeof *erased);
        return -1;
    }
    if (CommitStoreWrite() != 0) {
        memset(erased, 0, sizeof *erased);
        return -1;
    }
    erased->reservations = scan.count;
    erased->guestNotes = removed;
    return 0;
}

void AddErasedTexts(LingerList* list, const ErasedGuest* erased)
{
    list->textsDropped |= erased->textsDropped;
    for (int i = 0; i < erased->nameCount; i++)
        list->textsDropped |= KeepDistinct(list->texts, &list->count, 2 * kErasedTextsCapacity, erased->names[i]);
    for (int i = 0; i < erased->phoneCount; i++)
        list->textsDropped |= KeepDistinct(list->texts, &list->count, 2 * kErasedTextsCapacity, erased->phones[i]);
}
