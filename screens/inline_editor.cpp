// The yes/no question and the in-place editor: one real single-line edit box
// laid over a field's value area while the user types, committed into the
// field's buffer (or, for the covers, into `ui.people`) when it closes.
#include "platform/platform.h"
#include "screens/widgets.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum {
    kNumericTextLimit = 15, // characters of the covers editor
    kFittingMinChars = 10,  // the font is fitted as if for at least this many
};

int ConfirmBox(int textId)
{
    char text[kTextCapacity];
    LoadText(textId, text, sizeof text);
    return ConfirmBoxText(textId, text);
}

int ConfirmBoxText(int textId, const char* text)
{
    return PlatformQuestionBox(ui.mainWindow, textId, text, ui.language == 1) == 1;
}

void OpenInlineEditor(char* target, int maxLength, int left, int top, int right, int bottom)
{
    InlineEditor* ed = &ui.inlineEditor;
    if (ed->editWindow)
        CloseInlineEditor();

    // The box covers the value box of the field, as the widgets lay it out,
    // 2 pixels taller; for the covers it stops short of the "+" and "-" boxes.
    FieldKind kind = ed->numericTarget ? FieldKind::Spinner : FieldKind::Text;
    FieldBox value = GetFieldValueBox(left, top, right, bottom, kind);
    int boxWidth = value.right - value.left;
    int boxHeight = (value.bottom - value.top) + 2;

    // The font follows the fitting rule for the text field's value box, with
    // room for at least ten characters so that a short text is not huge.
    FieldBox textValue = GetFieldValueBox(left, top, right, bottom, FieldKind::Text);
    int fontHeight = value.bottom - value.top;
    unsigned n = (unsigned)strlen(target);
    if (n < kFittingMinChars)
        n = kFittingMinChars;
    int fontWidth = FittedFontWidth(textValue.right - textValue.left, fontHeight, n);

    ed->editWindow = PlatformOpenEditBox(target, maxLength, value.left, value.top, boxWidth, boxHeight,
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
    ed->numericMin = kCoversMin;
    ed->numericMax = kCoversMax;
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
