// The interface's texts as the rest of the program sees them: loaded by id
// into Windows-1252 buffers, and the language digit read at start-up.
#include "app/texts.h"

#include "app/ui_state.h"
#include "platform/platform.h"

#include <stdlib.h>

int ParseLanguageDigit(const char* text)
{
    // The decimal value as a standard conversion reads it: leading blanks, a
    // sign, digits; no digits at all gives 0.
    return (int)strtol(text, nullptr, 10);
}

void InitLanguage(void)
{
    char text[kTextCapacity];
    LoadText(kTextLanguage, text, sizeof text);
    ui.language = ParseLanguageDigit(text);
}

void LoadText(int id, char* buf, int size)
{
    if (size <= 0)
        return;
    if (PlatformLoadText(id, buf, size) < 0)
        buf[0] = 0;
}
