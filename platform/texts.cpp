// The interface's text tables and the Windows-1252 code page.
//
// The two tables (English, French) travel inside the program as UTF-8
// resources, one "id<TAB>text" line each. They are read once, converted to
// the Windows-1252 bytes that the rest of the program keeps in its 256-byte
// buffers, and looked up by id. Which table answers is decided by the user's
// interface language as the toolkit reports it, unless a test forces one.
#include "platform/platform.h"
#include "platform/qt_text.h"

#include <QByteArray>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <string.h>

// The resource initialiser lives in a static library: it is linked in only
// when something names it.
static void InitResources(void)
{
    static int done = 0;
    if (!done) {
        Q_INIT_RESOURCE(resources);
        done = 1;
    }
}

void PlatformEnsureResources(void)
{
    InitResources();
}

// ---------------------------------------------------------------------------
// Windows-1252
// ---------------------------------------------------------------------------

// 0x80..0x9F: the bytes where Windows-1252 parts from Latin-1. The five bytes
// the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1
// controls of the same value, so that every byte survives a round trip.
static const unsigned short kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

unsigned PlatformCp1252ToCodePoint(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80];
    return byte;
}

int PlatformCodePointToCp1252(unsigned codePoint)
{
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
        return (int)codePoint;
    for (int i = 0; i < 32; i++)
        if (kHighControls[i] == codePoint)
            return 0x80 + i;
    return -1;
}

QString QStringFromCp1252(const char* text)
{
    QString s;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++)
        s.append(QChar((char16_t)PlatformCp1252ToCodePoint(*p)));
    return s;
}

int QStringToCp1252(const QString& s, char* buf, int size)
{
    if (size <= 0)
        return -1;
    int n = 0;
    int result = 0;
    for (QChar c : s) {
        if (c.isLowSurrogate())
            continue;   // the high half already stood for the whole character
        int byte = PlatformCodePointToCp1252(c.unicode());
        if (byte <= 0) {
            byte = '?';
            result = -1;
        }
        if (n + 1 >= size) {
            buf[n] = 0;
            return -1;
        }
        buf[n++] = (char)byte;
    }
    buf[n] = 0;
    return result < 0 ? -1 : n;
}

// Appends the UTF-8 form of one code point; the number of bytes (1..4).
static int EncodeUtf8(unsigned cp, char* out)
{
    if (cp < 0x80) {
        out[0] = (char)cp;
        return 1;
    }
    if (cp < 0x800) {
        out[0] = (char)(0xC0 | (cp >> 6));
        out[1] = (char)(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = (char)(0xE0 | (cp >> 12));
        out[1] = (char)(0x80 | ((cp >> 6) & 0x3F));
        out[2] = (char)(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = (char)(0xF0 | (cp >> 18));
    out[1] = (char)(0x80 | ((cp >> 12) & 0x3F));
    out[2] = (char)(0x80 | ((cp >> 6) & 0x3F));
    out[3] = (char)(0x80 | (cp & 0x3F));
    return 4;
}

// Reads one code point at *p and advances; -1 for a malformed sequence (one
// byte is then skipped).
static long DecodeUtf8(const unsigned char** p)
{
    const unsigned char* s = *p;
    unsigned c = s[0];
    int extra;
    unsigned cp;
    if (c < 0x80) {
        *p = s + 1;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        cp = c & 0x07;
    } else {
        *p = s + 1;
        return -1;
    }
    for (int i = 1; i <= extra; i++) {
        if ((s[i] & 0xC0) != 0x80) {
            *p = s + 1;
            return -1;
        }
        cp = (cp << 6) | (s[i] & 0x3F);
    }
    *p = s + 1 + extra;
    return cp;
}

int PlatformCp1252ToUtf8(const char* text, char* out, int outSize)
{
    if (outSize <= 0)
        return -1;
    int n = 0;
    for (const unsigned char* p = (const unsigned char*)text; *p; p++) {
        char seq[4];
        int len = EncodeUtf8(PlatformCp1252ToCodePoint(*p), seq);
        if (n + len >= outSize) {
            out[n] = 0;
            return -1;
        }
        memcpy(out + n, seq, len);
        n += len;
    }
    out[n] = 0;
    return n;
}

int PlatformUtf8ToCp1252(const char* text, char* out, int outSize)
{
    if (outSize <= 0)
        return -1;
    int n = 0;
    int lacking = 0;
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        long cp = DecodeUtf8(&p);
        int byte = cp < 0 ? -1 : PlatformCodePointToCp1252((unsigned)cp);
        if (byte < 0) {
            lacking = 1;
            byte = '?';
        }
        if (n + 1 >= outSize) {
            out[n] = 0;
            return -1;
        }
        out[n++] = (char)byte;
    }
    out[n] = 0;
    return lacking ? -1 : n;
}

// ---------------------------------------------------------------------------
// Text tables
// ---------------------------------------------------------------------------

enum {
    kTextIdLimit = 1000, // ids run from 0 to kTextIdLimit - 1
    kTextBytes = 256,
};

struct TextTable {
    int loaded;
    char present[kTextIdLimit];
    char text[kTextIdLimit][kTextBytes]; // Windows-1252, NUL-ended
};

static TextTable gTables[2];   // 0 English, 1 French
static int gForcedTable = -1;  // -1: the user's language decides

// Fills a table from its resource. Lines starting with '#' and lines without
// a numeric id are notes; a text too long for a buffer is cut.
static void LoadTable(TextTable* table, const char* resourceName)
{
    InitResources();
    table->loaded = 1;
    memset(table->present, 0, sizeof table->present);
    QFile file(QString::fromLatin1(resourceName));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        int tab = line.indexOf('\t');
        if (tab <= 0)
            continue;
        bool ok = false;
        int id = line.left(tab).trimmed().toInt(&ok);
        if (!ok || id < 0 || id >= kTextIdLimit)
            continue;
        QByteArray utf8 = line.mid(tab + 1);
        PlatformUtf8ToCp1252(utf8.constData(), table->text[id], kTextBytes);
        table->present[id] = 1;
    }
}

int PlatformUserLanguageIsFrench(void)
{
    QLocale locale = QLocale::system();
    QStringList languages = locale.uiLanguages();
    if (!languages.isEmpty()) {
        QString first = languages.first().toLower();
        return first == QLatin1String("fr") || first.startsWith(QLatin1String("fr-")) ||
               first.startsWith(QLatin1String("fr_"));
    }
    return locale.language() == QLocale::French;
}

void PlatformSetTextTable(int french)
{
    gForcedTable = french < 0 ? -1 : (french ? 1 : 0);
}

int PlatformLoadText(int id, char* buf, int size)
{
    if (size <= 0)
        return -1;
    buf[0] = 0;
    int which = gForcedTable >= 0 ? gForcedTable : PlatformUserLanguageIsFrench();
    TextTable* table = &gTables[which];
    if (!table->loaded)
        LoadTable(table, which ? ":/texts_fr.tsv" : ":/texts_en.tsv");
    if (id < 0 || id >= kTextIdLimit || !table->present[id])
        return -1;
    strncpy(buf, table->text[id], size - 1);
    buf[size - 1] = 0;
    return 0;
}
