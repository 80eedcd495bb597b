// The yes/no question and the in-place editor: one real single-line edit box
// laid over a field's value area while the user types, committed into the
// field's buffer (or, for the covers, into `ui.people`) when it closes.
#include "app/texts.h"
#include "app/ui_state.h"
#include "platform/platform.h"
#include "screens/widgets.h"
#include "store/store.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    kNumericTextLimit = 15, // characters of the covers editor
    kFittingMinChars = 10,  // the font is fitted as if for at least this many
    kSpinnerBoxesWidth = 100,
};

int ConfirmBox(int textId)
{
    char text[kTextCapacity];
    LoadText(textId, text, sizeof text);
    return PlatformQuestionBox(ui.mainWindow, textId, text, ui.language == 1) == 1;
}

void OpenInlineEditor(char* target, int maxLength, int left, int top, int right, int bottom)
{
    InlineEditor* ed = &ui.inlineEditor;
    if (ed->editWindow)
        CloseInlineEditor();

    // The box covers the value area of the field's quarter rule, 2 pixels
    // taller; for the covers it stops short of the "+" and "-" boxes.
    int w = right - left;
    int h = bottom - top;
    int qw = (int)((unsigned)w / 4);
    int qh = (int)((unsigned)h / 4);
    int x = left + qw + 5;
    int y = top + qh;
    int boxWidth = ed->numericTarget ? w - qw - 10 - kSpinnerBoxesWidth : w - qw - 10;
    int boxHeight = (h - 2 * qh) + 2;

    // The font follows the fitting rule for the text field's value box, with
    // room for at least ten characters so that a short text is not huge.
    int fontHeight = h - 2 * qh;
    unsigned n = (unsigned)strlen(target);
    if (n < kFittingMinChars)
        n = kFittingMinChars;
    int fontWidth = FittedFontWidth(w - qw - 10, fontHeight, n);

    ed->editWindow = PlatformOpenEditBox(target, maxLength, x, y, boxWidth, boxHeight,
                                         fontHeight, fontWidth);
    // On this platform the font belongs to the box and goes with it.
    ed->editFont = nullptr;
    if (!ed->editWindow) {
        ed->numericTarget = nullptr;
        return;
    }
    ed->editTarget = target;
    ed->editMaxLength = maxLength;
}

void OpenPeopleEditor(int left, int top, int right, int bottom)
{
    InlineEditor* ed = &ui.inlineEditor;
    if (ed->editWindow)
        CloseInlineEditor();
    snprintf(ed->numericText, sizeof ed->numericText, "%d", ui.people);
    ed->numericTarget = &ui.people;
    ed->numericMin = 1;
    ed->numericMax = 99;
    OpenInlineEditor(ed->numericText, kNumericTextLimit, left, top, right, bottom);
}

void CloseInlineEditor(void)
{
    InlineEditor* ed = &ui.inlineEditor;
    if (!ed->editWindow)
        return;
    // Everything the box accepted is kept: it holds at most editMaxLength
    // characters and every target has room for them and the terminator.
    PlatformEditBoxText(ed->editWindow, ed->editTarget, ed->editMaxLength + 1);
    if (ed->numericTarget) {
        int v = ParseDecimal(ed->editTarget);
        if (v < ed->numericMin)
            v = ed->numericMin;
        else if (v > ed->numericMax)
            v = ed->numericMax;
        *ed->numericTarget = v;
        ed->numericTarget = nullptr;
    }
    PlatformDestroyEditBox(ed->editWindow);
    ed->editWindow = nullptr;
    ed->editFont = nullptr;
}
