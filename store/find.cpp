// Finding a guest: the folded index of every live reservation and the search
// over it. See store/find.h for the rules of matching and ordering.
#include "store/find.h"

#include "store/store.h"

#include <stdlib.h>
#include <string.h>

FindIndexData FindIndex;
FindIndexData GuestIndex;

// ---------------------------------------------------------------------------
// Folding
// ---------------------------------------------------------------------------

// What each Windows-1252 byte folds to: at most two bytes. Letters lose their
// case and accent; ligatures and the sharp s become their two letters, as a
// French or German host would type them; every other byte stays itself.
static const char* FoldOf(unsigned char c, char* one)
{
    if (c >= 'A' && c <= 'Z') {
        one[0] = (char)(c - 'A' + 'a');
        return one;
    }
    switch (c) {
    case 0x83: return "f";                       // f with hook
    case 0x8A: case 0x9A: return "s";            // S, s caron
    case 0x8C: case 0x9C: return "oe";           // OE, oe ligature
    case 0x8E: case 0x9E: return "z";            // Z, z caron
    case 0x9F: case 0xDD: case 0xFD: case 0xFF: return "y";
    case 0xAA: return "a";                       // feminine ordinal
    case 0xBA: return "o";                       // masculine ordinal
    case 0xC6: case 0xE6: return "ae";
    case 0xC7: case 0xE7: return "c";
    case 0xD0: case 0xF0: return "d";            // eth
    case 0xD1: case 0xF1: return "n";
    case 0xD8: case 0xF8: return "o";
    case 0xDE: case 0xFE: return "th";           // thorn
    case 0xDF: return "ss";
    default: break;
    }
    if ((c >= 0xC0 && c <= 0xC5) || (c >= 0xE0 && c <= 0xE5))
        return "a";
    if ((c >= 0xC8 && c <= 0xCB) || (c >= 0xE8 && c <= 0xEB))
        return "e";
    if ((c >= 0xCC && c <= 0xCF) || (c >= 0xEC && c <= 0xEF))
        return "i";
    if ((c >= 0xD2 && c <= 0xD6) || (c >= 0xF2 && c <= 0xF6))
        return "o";
    if ((c >= 0xD9 && c <= 0xDC) || (c >= 0xF9 && c <= 0xFC))
        return "u";
    one[0] = (char)c;
    return one;
}

int FoldText(const char* text, char* out, int outSize)
{
    if (outSize <= 0)
        return 0;
    int n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        char one[2] = {0, 0};
        const char* folded = FoldOf(*p, one);
        int length = folded[1] ? 2 : 1;
        if (n + length > outSize - 1)
            break;
        for (int i = 0; i < length; i++)
            out[n++] = folded[i];
    }
    out[n] = 0;
    return n;
}

int PhoneDigits(const char* text, char* out, int outSize)
{
    if (outSize <= 0)
        return 0;
    int n = 0;
    for (const char* p = text; *p && n < outSize - 1; p++) {
        if (*p >= '0' && *p <= '9')
            out[n++] = *p;
    }
    out[n] = 0;
    return n;
}

// ---------------------------------------------------------------------------
// Matching
// ---------------------------------------------------------------------------

// The typed text, ready to be compared: folded for names, and its digits for
// phones when it is made of digits and the separators people type in numbers.
struct FindQuery {
    char folded[kFoldedCapacity];
    int foldedLength;   // 0: matches nothing
    char digits[256];
    int digitsLength;   // 0: the text is no phone number
};

static int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

static int IsPhoneSeparator(char c)
{
    return c == ' ' || c == '.' || c == '-' || c == '/' || c == '(' || c == ')' || c == '+';
}

static void PrepareQuery(const char* typed, FindQuery* q)
{
    char trimmed[256];
    while (IsBlank(*typed))
        typed++;
    int n = 0;
    for (const char* p = typed; *p && n < (int)sizeof trimmed - 1; p++)
        trimmed[n++] = *p;
    while (n > 0 && IsBlank(trimmed[n - 1]))
        n--;
    trimmed[n] = 0;

    q->foldedLength = FoldText(trimmed, q->folded, sizeof q->folded);
    q->digitsLength = 0;
    q->digits[0] = 0;
    int phoneLike = n > 0;
    for (int i = 0; i < n; i++) {
        char c = trimmed[i];
        if (!(c >= '0' && c <= '9') && !IsPhoneSeparator(c))
            phoneLike = 0;
    }
    if (phoneLike)
        q->digitsLength = PhoneDigits(trimmed, q->digits, sizeof q->digits);
}

static int EntryMatches(const FindQuery* q, const char* folded, const char* digits)
{
    if (q->foldedLength == 0)
        return 0;
    if (strstr(folded, q->folded) != nullptr)
        return 1;
    return q->digitsLength > 0 && strstr(digits, q->digits) != nullptr;
}

int TextMatches(const char* typed, const char* name, const char* phone)
{
    FindQuery q;
    PrepareQuery(typed, &q);
    char folded[kFoldedCapacity], digits[256];
    FoldText(name, folded, sizeof folded);
    PhoneDigits(phone, digits, sizeof digits);
    return EntryMatches(&q, folded, digits);
}

int MakeDateKey(unsigned day, unsigned month, unsigned year)
{
    return (int)(year * 10000u + month * 100u + day);
}

// ---------------------------------------------------------------------------
// The index
// ---------------------------------------------------------------------------

// The index while it is being read from the store.
// A growing block of NUL-ended texts.
struct TextBlock {
    char* bytes;
    size_t length, room;
};

struct IndexBuilder {
    FindEntry* entries;
    int count, room;
    TextBlock texts;   // names and phones as stored
    TextBlock keys;    // folded names and phone digits, apart so that a search reads only them
    int failed;        // memory ran out
};

// Appends a NUL-ended text to a block; its offset, or -1.
static int AppendText(TextBlock* block, const char* text, size_t length)
{
    if (block->length + length + 1 > block->room) {
        size_t room = block->room ? block->room * 2 : 1 << 16;
        while (room < block->length + length + 1)
            room *= 2;
        char* grown = (char*)realloc(block->bytes, room);
        if (!grown)
            return -1;
        block->bytes = grown;
        block->room = room;
    }
    // Offsets are ints: a block past 2 GB cannot be indexed.
    if (block->length + length + 1 > 0x7FFFFFFF)
        return -1;
    int at = (int)block->length;
    memcpy(block->bytes + at, text, length);
    block->bytes[at + length] = 0;
    block->length += length + 1;
    return at;
}

// The date part of "YYYY-MM-DD ...", read as the caches read it: each number
// from its position up to the next non-digit.
static int DateKeyOfText(const char* text)
{
    size_t length = strlen(text);
    if (length < 9)
        return 0;
    int year = ParseDecimal(text);
    int month = ParseDecimal(text + 5);
    int day = ParseDecimal(text + 8);
    if (year < 0 || month < 0 || day < 0 || year > 99999)
        return 0;
    return MakeDateKey((unsigned)day, (unsigned)month, (unsigned)year);
}

// FNV-1a over `length` bytes: the hashes of the guest keys.
static unsigned HashGuestKey(const char* text, int length)
{
    unsigned h = 2166136261u;
    for (int i = 0; i < length; i++) {
        h ^= (unsigned char)text[i];
        h *= 16777619u;
    }
    return h;
}

// The folded name without the blanks around it: where it starts, its length.
static int TrimFoldedName(const char* folded, int length, const char** start)
{
    while (length > 0 && IsBlank(*folded)) {
        folded++;
        length--;
    }
    while (length > 0 && IsBlank(folded[length - 1]))
        length--;
    *start = folded;
    return length;
}

// Row callback of the index statement: id, name, phone, service, people, date.
static int AddIndexRow(void* arg, int columnCount, char** columns, char**)
{
    IndexBuilder* b = (IndexBuilder*)arg;
    if (b->failed || columnCount < 6)
        return 0;
    if (b->count == b->room) {
        int room = b->room ? b->room * 2 : 1024;
        FindEntry* grown = (FindEntry*)realloc(b->entries, (size_t)room * sizeof *grown);
        if (!grown) {
            b->failed = 1;
            return 0;
        }
        b->entries = grown;
        b->room = room;
    }
    // Texts longer than a text buffer are read as the program reads them: cut to 255.
    char name[kTextCapacity], phone[kTextCapacity];
    TextSink nameSink = {name, sizeof name};
    TextSink phoneSink = {phone, sizeof phone};
    CopyTextColumn(&nameSink, 1, &columns[1], nullptr);
    CopyTextColumn(&phoneSink, 1, &columns[2], nullptr);
    char folded[kFoldedCapacity], digits[kTextCapacity];
    int foldedLength = FoldText(name, folded, sizeof folded);
    int digitsLength = PhoneDigits(phone, digits, sizeof digits);

    FindEntry* e = &b->entries[b->count];
    e->id = ParseDecimal(columns[0] ? columns[0] : "");
    e->serviceId = ParseDecimal(columns[3] ? columns[3] : "");
    e->covers = ParseDecimal(columns[4] ? columns[4] : "");
    e->dateKey = DateKeyOfText(columns[5] ? columns[5] : "");
    e->nameAt = AppendText(&b->texts, name, strlen(name));
    e->phoneAt = AppendText(&b->texts, phone, strlen(phone));
    e->foldedAt = AppendText(&b->keys, folded, (size_t)foldedLength);
    e->digitsAt = AppendText(&b->keys, digits, (size_t)digitsLength);
    const char* trimmed = folded;
    int trimmedLength = TrimFoldedName(folded, foldedLength, &trimmed);
    e->digitsHash = HashGuestKey(digits, digitsLength);
    e->nameHash = HashGuestKey(trimmed, trimmedLength);
    if (e->nameAt < 0 || e->phoneAt < 0 || e->foldedAt < 0 || e->digitsAt < 0) {
        b->failed = 1;
        return 0;
    }
    b->count++;
    return 0;
}

static int CompareEntries(const void* a, const void* b)
{
    const FindEntry* x = (const FindEntry*)a;
    const FindEntry* y = (const FindEntry*)b;
    if (x->dateKey != y->dateKey)
        return x->dateKey < y->dateKey ? -1 : 1;
    if (x->serviceId != y->serviceId)
        return x->serviceId < y->serviceId ? -1 : 1;
    if (x->id != y->id)
        return x->id < y->id ? -1 : 1;
    return 0;
}

static void FreeIndex(FindIndexData* index)
{
    free(index->entries);
    free(index->texts);
    free(index->keys);
    free(index->results);
    memset(index, 0, sizeof *index);
}

static int BuildIndex(FindIndexData* index)
{
    FreeIndex(index);
    IndexBuilder b;
    memset(&b, 0, sizeof b);
    int rc = ExecStatement("SELECT id,name,phone,service,people,date FROM RESERVATIONS WHERE deleted=0",
                           AddIndexRow, &b, nullptr);
    int* results = b.failed || rc != 0 ? nullptr : (int*)malloc((size_t)(b.count > 0 ? b.count : 1) * sizeof(int));
    if (rc != 0 || b.failed || !results) {
        free(b.entries);
        free(b.texts.bytes);
        free(b.keys.bytes);
        free(results);
        return -1;
    }
    // An empty store gives no block at all, which qsort must not be handed.
    if (b.count > 1)
        qsort(b.entries, (size_t)b.count, sizeof *b.entries, CompareEntries);
    index->entries = b.entries;
    index->count = b.count;
    index->texts = b.texts.bytes;
    index->keys = b.keys.bytes;
    index->results = results;
    index->resultCount = 0;
    index->loaded = 1;
    return 0;
}

void FreeFindIndex(void)
{
    FreeIndex(&FindIndex);
}

int BuildFindIndex(void)
{
    return BuildIndex(&FindIndex);
}

void FreeGuestIndex(void)
{
    FreeIndex(&GuestIndex);
}

int BuildGuestIndex(void)
{
    return BuildIndex(&GuestIndex);
}

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------

static void AddResultIfMatching(const FindQuery* q, int position)
{
    const FindEntry* e = &FindIndex.entries[position];
    if (!EntryMatches(q, FindIndex.keys + e->foldedAt, FindIndex.keys + e->digitsAt))
        return;
    // results has room for every entry, and each entry is visited once.
    if (FindIndex.resultCount < FindIndex.count)
        FindIndex.results[FindIndex.resultCount++] = position;
}

int FindReservations(const char* typed, int todayKey)
{
    if (!FindIndex.loaded && BuildFindIndex() != 0)
        return -1;
    FindIndex.resultCount = 0;
    FindQuery q;
    PrepareQuery(typed, &q);
    if (q.foldedLength == 0)
        return 0;

    // The first entry of today or later: the index is sorted by day.
    int lo = 0, hi = FindIndex.count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (FindIndex.entries[mid].dateKey < todayKey)
            lo = mid + 1;
        else
            hi = mid;
    }
    int split = lo;

    // Upcoming: from today on, earliest first.
    for (int p = split; p < FindIndex.count; p++)
        AddResultIfMatching(&q, p);
    // Past: the most recent day first; within a day, services in their order.
    int dayEnd = split;
    while (dayEnd > 0) {
        int dayStart = dayEnd - 1;
        int key = FindIndex.entries[dayStart].dateKey;
        while (dayStart > 0 && FindIndex.entries[dayStart - 1].dateKey == key)
            dayStart--;
        for (int p = dayStart; p < dayEnd; p++)
            AddResultIfMatching(&q, p);
        dayEnd = dayStart;
    }
    return FindIndex.resultCount;
}

// ---------------------------------------------------------------------------
// A guest's history
// ---------------------------------------------------------------------------

// Whether a folded name equals the folded key, blanks around either ignored:
// "Dupont " typed is the Dupont stored.
static int SameFoldedName(const char* stored, const char* key, int keyLength)
{
    while (IsBlank(*stored))
        stored++;
    if (strncmp(stored, key, (size_t)keyLength) != 0)
        return 0;
    for (const char* p = stored + keyLength; *p; p++) {
        if (!IsBlank(*p))
            return 0;
    }
    return 1;
}

int ReadGuestHistory(const char* name, const char* phone, int dayKey, int ownId, GuestHistory* out)
{
    memset(out, 0, sizeof *out);
    if (!GuestIndex.loaded)
        return -1;
    char digits[kTextCapacity];
    int digitsLength = PhoneDigits(phone, digits, sizeof digits);
    char folded[kFoldedCapacity];
    int foldedLength = 0;
    unsigned hash = 0;
    if (digitsLength < kGuestPhoneDigits) {
        digitsLength = 0;
        const char* start = name;
        while (IsBlank(*start))
            start++;
        foldedLength = FoldText(start, folded, sizeof folded);
        while (foldedLength > 0 && IsBlank(folded[foldedLength - 1]))
            folded[--foldedLength] = 0;
        if (foldedLength == 0)
            return 0;
        hash = HashGuestKey(folded, foldedLength);
    } else {
        hash = HashGuestKey(digits, digitsLength);
    }

    // The index is sorted by day: the guest's past is its first entries.
    int lo = 0, hi = GuestIndex.count;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        if (GuestIndex.entries[mid].dateKey < dayKey)
            lo = mid + 1;
        else
            hi = mid;
    }
    int found = 0;
    for (int p = 0; p < lo; p++) {
        const FindEntry* e = &GuestIndex.entries[p];
        // A damaged date is no day of the guest's past.
        if (e->dateKey <= 0 || e->id == ownId)
            continue;
        if (digitsLength > 0) {
            if (e->digitsHash != hash || strcmp(GuestIndex.keys + e->digitsAt, digits) != 0)
                continue;
        } else if (e->nameHash != hash || !SameFoldedName(GuestIndex.keys + e->foldedAt, folded, foldedLength)) {
            continue;
        }
        found = 1;
        const ReservationEvening* evening = CachedEvening(e->id);
        int status = evening != nullptr ? (int)evening->status : (int)kStatusBooked;
        if (status == kStatusNoShow) {
            out->noShows++;
        } else if (status == kStatusCancelled) {
            out->cancellations++;
        } else {
            out->visits++;
            // Ascending days: the last one kept is the latest.
            out->lastVisitKey = e->dateKey;
        }
    }
    return found;
}
