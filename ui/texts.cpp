// The interface's texts as the rest of the program sees them: loaded by id
// into Windows-1252 buffers, and the language digit read at start-up.
#include "ui/texts.h"

#include "platform/platform.h"
#include "store/store.h"
#include "ui/ui_state.h"

int ParseLanguageDigit(const char* text)
{
    return ParseDecimal(text);
}

void InitLanguage(void)
{
    char text[kTextCapacity];
    // The language is read from the text table itself, so it always follows whichever table the
    // platform loads.
    LoadText(kTextLanguage, text, sizeof text);
    ui.language = ParseLanguageDigit(text);
}

void LoadText(int id, char* buf, int size)
{
    if (size <= 0)
        return;
    // A failed load leaves buf empty, so callers always get a terminated string.
    if (PlatformLoadText(id, buf, size) < 0)
        buf[0] = 0;
}

void FillText(int id, char* buf, int size, const char* first, const char* second, const char* third)
{
    if (size <= 0)
        return;
    char pattern[kTextCapacity];
    LoadText(id, pattern, sizeof pattern);
    const char* const values[3] = {first, second, third};
    int n = 0;
    // Each "%1" to "%3" is replaced by first to third, and a null value by nothing. Any other '%'
    // is copied as it is, and output stops at size - 1 bytes. For example, "Table %1 of %2" with
    // "4" and "12" gives "Table 4 of 12".
    for (const char* p = pattern; *p && n < size - 1; p++) {
        if (p[0] == '%' && p[1] >= '1' && p[1] <= '3') {
            const char* value = values[p[1] - '1'];
            for (const char* v = value ? value : ""; *v && n < size - 1; v++)
                buf[n++] = *v;
            // Steps over the digit, so it is not copied after the value.
            p++;
            continue;
        }
        buf[n++] = *p;
    }
    buf[n] = 0;
}

void ShowErrorBox(int textId)
{
    char text[kTextCapacity];
    LoadText(textId, text, sizeof text);
    PlatformErrorBox(ui.mainWindow, textId, text);
}

void ShowErrorBoxWithPath(int textId, const char* path)
{
    char text[kTextCapacity];
    LoadText(textId, text, sizeof text);
    PlatformErrorBoxWithPath(ui.mainWindow, textId, text, path);
}
