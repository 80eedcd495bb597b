// The drawing widgets every screen painter uses: fitted text, framed
// label/value fields, spinner fields with their "+" and "-" boxes, bitmap
// buttons with a centred label, lines, frames and filled boxes, and the copy
// of the back buffer that ends each paint.
//
// One font rule fits any text into any box: the font is as tall as the box,
// and each character gets two thirds of its share of the box's width, but
// never more than half the box's height. The fields share the quarter rule:
// the label takes the left quarter, label and value are half the field's
// height tall and centred in it.
//
// The in-place editor and the yes/no question live in inline_editor.cpp.
#include "screens/widgets.h"

#include "platform/platform.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <string.h>

// The "+" and "-" boxes at a spinner field's right end, each this wide. The
// one place that knows it: the editor and the clicks ask GetFieldValueBox and
// FindSpinnerPart.
enum { kSpinnerBoxWidth = 50 };

// The calendar's hot spots carry the id of the bitmap drawn on them.
static_assert((int)kCmdNextMonth == (int)kBmpNextMonth &&
                  (int)kCmdPreviousMonth == (int)kBmpPreviousMonth &&
                  (int)kCmdSettings == (int)kBmpSettings,
              "a navigation command id differs from its bitmap's id");

void PresentBackBuffer(void)
{
    PlatformPresentBackBuffer(ui.screenDc, ui.backDc, ui.backBitmap);
    ui.backDc = nullptr;
    ui.backBitmap = nullptr;
}

void DrawLine(int x1, int y1, int x2, int y2)
{
    PlatformLine(ui.backDc, x1, y1, x2, y2, kBlack);
}

void DrawFrame(int left, int top, int right, int bottom, int penWidth, unsigned colour)
{
    PlatformRectangle(ui.backDc, left, top, right, bottom, penWidth, colour, 0, 0);
}

void FillBox(int left, int top, int right, int bottom, unsigned colour)
{
    PlatformRectangle(ui.backDc, left, top, right, bottom, 0, 0, 1, colour);
}

// A white box with a 1-pixel black outline.
static void WhiteBox(int left, int top, int right, int bottom)
{
    PlatformRectangle(ui.backDc, left, top, right, bottom, 1, kBlack, 1, kWhite);
}

int FittedFontWidth(int w, int h, unsigned n)
{
    if (n == 0)
        return 0;
    unsigned per = (unsigned)w / n;
    unsigned cand = (2u * per) / 3u;
    // Compared without overflow: a box given right to left makes `per` huge,
    // and its double must not wrap round into a small or negative width.
    long long twice = 2LL * (long long)cand;
    return twice <= (long long)h ? (int)cand : h / 2;
}

// The texts drawn while tests record them.
static int recordingDrawnTexts;
static int drawnTextCount;
static char drawnTexts[kDrawnTextsCapacity][kTextCapacity];

void RecordDrawnTexts(int record)
{
    recordingDrawnTexts = record;
    drawnTextCount = 0;
}

int CountDrawnTexts(void)
{
    return drawnTextCount;
}

const char* DrawnTextAt(int i)
{
    if (i < 0 || i >= drawnTextCount)
        return nullptr;
    return drawnTexts[i];
}

static void RecordDrawnText(const char* text)
{
    if (recordingDrawnTexts && drawnTextCount < kDrawnTextsCapacity)
        snprintf(drawnTexts[drawnTextCount++], kTextCapacity, "%s", text);
}

void DrawFittedText(const char* text, int left, int top, int right, int bottom, unsigned colour, TextAlign align)
{
    if (!text || !text[0])
        return;
    RecordDrawnText(text);
    int w = right - left;
    int h = bottom - top;
    int width = FittedFontWidth(w, h, (unsigned)strlen(text));
    PlatformText(ui.backDc, text, left, top, right, bottom, colour, (int)align, h, width);
}

void DrawMeasuredText(const char* text, int left, int top, int right, int bottom, unsigned colour)
{
    if (!text || !text[0])
        return;
    RecordDrawnText(text);
    int h = bottom - top;
    int width = h / 2;
    // Without fonts nothing is measured (-1) and nothing is drawn.
    while (width > 1 && PlatformTextWidth(text, h, width) > right - left)
        width--;
    PlatformText(ui.backDc, text, left, top, right, bottom, colour, (int)TextAlign::Left, h, width);
}

void DrawResourceText(int textId, int left, int top, int right, int bottom, unsigned colour)
{
    char text[kTextCapacity];
    LoadText(textId, text, sizeof text);
    DrawFittedText(text, left, top, right, bottom, colour, TextAlign::Left);
}

void DrawBitmap(int bitmapId, int x, int y)
{
    PlatformBitmap(ui.backDc, bitmapId, x, y, nullptr, nullptr);
}

void DrawLabeledButton(int textId, int bitmapId, int x, int y, int* left, int* top, int* right, int* bottom)
{
    int bw = 0, bh = 0;
    PlatformBitmap(ui.backDc, bitmapId, x, y, &bw, &bh);
    char text[kTextCapacity];
    LoadText(textId, text, sizeof text);
    // The label sits in the middle third of the bitmap.
    DrawFittedText(text, x, y + bh / 3, x + bw, y + bh - bh / 3, kBlack, TextAlign::Center);
    if (left)
        *left = x;
    if (top)
        *top = y;
    if (right)
        *right = x + bw;
    if (bottom)
        *bottom = y + bh;
}

// The quarter rule: where the label ends and the value begins, and the value's
// vertical band. The quarters are of the differences taken as unsigned.
struct FieldLayout {
    int qh;   // quarter of the field's height
    int sep;  // x of the separator line: left + a quarter of the width
};

static FieldLayout LayOutField(int left, int top, int right, int bottom)
{
    FieldLayout f;
    f.qh = (int)((unsigned)(bottom - top) / 4u);
    f.sep = (int)((unsigned)left + (unsigned)(right - left) / 4u);
    return f;
}

FieldBox GetFieldValueBox(int left, int top, int right, int bottom, FieldKind kind)
{
    FieldLayout f = LayOutField(left, top, right, bottom);
    int end = kind == FieldKind::Spinner ? right - 2 * kSpinnerBoxWidth : right;
    return FieldBox{f.sep + 5, top + f.qh, end - 5, bottom - f.qh};
}

SpinnerPart FindSpinnerPart(int right, int x)
{
    int d = right - x;
    if (d <= kSpinnerBoxWidth)
        return SpinnerPart::Minus;
    if (d <= 2 * kSpinnerBoxWidth)
        return SpinnerPart::Plus;
    return SpinnerPart::Value;
}

// The label, in dark grey in the left quarter, and the separator line.
static void DrawFieldLabel(int labelId, int left, int top, int right, int bottom)
{
    FieldLayout f = LayOutField(left, top, right, bottom);
    DrawResourceText(labelId, left + 5, top + f.qh, f.sep - 5, bottom - f.qh, kDarkGrey);
    DrawLine(f.sep, top, f.sep, bottom);
}

// A text too long for its field would be squeezed past reading (or, when
// the fit gives up, run over the field's edge): it is drawn at a readable
// width instead, cut where it leaves the field and ended by an ellipsis. The
// whole text is in the field's edit box, one tap away, and in its accessible
// value.
static void DrawCutText(const char* text, int left, int top, int right, int bottom)
{
    int h = bottom - top;
    int readable = h / 3;
    if (FittedFontWidth(right - left, h, (unsigned)strlen(text)) >= readable)
        return DrawFittedText(text, left, top, right, bottom, kDarkGrey, TextAlign::Left);
    char cut[kTextCapacity];
    size_t fits = 0, tooMany = strlen(text) + 1;
    while (fits + 1 < tooMany) {  // the longest start that fits with its ellipsis
        size_t n = (fits + tooMany) / 2;
        snprintf(cut, sizeof cut, "%.*s\x85", (int)n, text);
        if (PlatformTextWidth(cut, h, readable) <= right - left)
            fits = n;
        else
            tooMany = n;
    }
    snprintf(cut, sizeof cut, "%.*s\x85", (int)fits, text);
    RecordDrawnText(cut);
    PlatformText(ui.backDc, cut, left, top, right, bottom, kDarkGrey, (int)TextAlign::Left, h, readable);
}

void DrawTextField(int labelId, int left, int top, int right, int bottom, const char* text)
{
    WhiteBox(left, top, right, bottom);
    DrawFieldLabel(labelId, left, top, right, bottom);
    FieldBox v = GetFieldValueBox(left, top, right, bottom, FieldKind::Text);
    if (text && text[0])
        DrawCutText(text, v.left, v.top, v.right, v.bottom);
}

// The field part with its label, the value text, and the "+" and "-" boxes.
static void DrawSpinner(int labelId, int left, int top, int right, int bottom, const char* value)
{
    int plusLeft = right - 2 * kSpinnerBoxWidth;
    int minusLeft = right - kSpinnerBoxWidth;
    WhiteBox(left, top, plusLeft, bottom);
    DrawFieldLabel(labelId, left, top, right, bottom);
    FieldBox v = GetFieldValueBox(left, top, right, bottom, FieldKind::Spinner);
    DrawFittedText(value, v.left, v.top, v.right, v.bottom, kDarkGrey, TextAlign::Left);
    WhiteBox(plusLeft, top, minusLeft, bottom);
    DrawFittedText("+", plusLeft, top, minusLeft, bottom, kDarkGrey, TextAlign::Center);
    WhiteBox(minusLeft, top, right, bottom);
    DrawFittedText("-", minusLeft, top, right, bottom, kDarkGrey, TextAlign::Center);
}

void DrawSpinnerField(int labelId, int left, int top, int right, int bottom, const int* value)
{
    // Shown within 1..255; the value itself is left as it is.
    int shown = *value;
    if (shown < 1)
        shown = 1;
    else if (shown > 255)
        shown = 255;
    char text[16];
    snprintf(text, sizeof text, "%d", shown);
    DrawSpinner(labelId, left, top, right, bottom, text);
}

void DrawServiceSpinnerField(int left, int top, int right, int bottom)
{
    DrawSpinner(kTextServ, left, top, right, bottom, ui.serviceNameText);
}
