// Drawing primitives and widgets: every screen painter draws with these, on the
// back buffer of the current paint. They fix the whole look: one font rule that
// fits any text into any box, framed label/value fields, "+"/"-" spinner
// fields, bitmap buttons with centred labels, the yes/no question, and the
// in-place editor laid over a field while the user types.
#pragma once

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

// Colours, 0x00BBGGRR.
enum : unsigned {
    kBlack = 0x000000,
    kWhite = 0xFFFFFF,
    kDarkGrey = 0x404040,
    kNavy = 0x800000,
    kGrey = 0x808080,
    kTrackGrey = 0xF0F0F0,
    kThumbGrey = 0xC8C8C8,
    kRemarkOrange = 0x0080FF, // the day list's mark of a party with a remark
    kUnseatedRed = 0x0000C0,  // a party that found no table, and its service's heading
    kArrivedGreen = 0x008000, // the tables kept by a party that has arrived
};

// Bitmap ids.
enum {
    kBmpNextMonth = 131,
    kBmpPreviousMonth = 132,
    kBmpDeleteButton = 135,
    kBmpButton = 139,
    kBmpSmallButton = 140,
    kBmpSettings = 141,
};

void PresentBackBuffer(void);
void DrawLine(int x1, int y1, int x2, int y2);
void DrawFittedText(const char* text, int left, int top, int right, int bottom, unsigned colour, TextAlign align);
// The same, left-aligned, with letters as wide as the box lets this text have
// them, measured on the text itself rather than on its count of characters,
// and never wider than the fitting rule's: for a note that must stay readable
// in a narrow place. Recorded as DrawFittedText's texts are.
void DrawMeasuredText(const char* text, int left, int top, int right, int bottom, unsigned colour);
void DrawResourceText(int textId, int left, int top, int right, int bottom, unsigned colour);
void DrawLabeledButton(int textId, int bitmapId, int x, int y,
                       int* left = nullptr, int* top = nullptr, int* right = nullptr, int* bottom = nullptr);
void DrawBitmap(int bitmapId, int x, int y);
void DrawTextField(int labelId, int left, int top, int right, int bottom, const char* text);
void DrawSpinnerField(int labelId, int left, int top, int right, int bottom, const int* value);
void DrawServiceSpinnerField(int left, int top, int right, int bottom);
// Outlined rectangle without fill, pen penWidth pixels wide.
void DrawFrame(int left, int top, int right, int bottom, int penWidth, unsigned colour);
// Filled rectangle without outline.
void FillBox(int left, int top, int right, int bottom, unsigned colour);

// The geometry of the fields, owned here: the painters draw with it, and the
// in-place editor and the click actions ask it, so that what is drawn and what
// a click or the edit box meets stay the same.
enum class FieldKind { Text = 0, Spinner = 1 };
// The value box of a field drawn in (left, top, right, bottom) by the quarter
// rule: right of the label's quarter, half the field's height tall and centred,
// ending short of the "+" and "-" boxes on a spinner field.
struct FieldBox {
    int left, top, right, bottom;
};
FieldBox GetFieldValueBox(int left, int top, int right, int bottom, FieldKind kind);
// Which part of a spinner field whose right edge is `right` the column x lies
// in: by the distance d = right - x, d <= 50 the "-" box (the rightmost 51
// pixels), 51..100 the "+" box, beyond that the label and the value.
enum class SpinnerPart { Minus, Plus, Value };
SpinnerPart FindSpinnerPart(int right, int x);

// Tests: while recording is on, every text that DrawFittedText draws is also
// kept, in drawing order (the first kDrawnTextsCapacity of them, each cut to
// 255 characters), so that a test can read what a paint showed. Turning
// recording on forgets what was kept.
enum { kDrawnTextsCapacity = 200 };
void RecordDrawnTexts(int record);
int CountDrawnTexts(void);
const char* DrawnTextAt(int i); // null outside 0..CountDrawnTexts() - 1

// The font width that the fitting rule gives n characters in a w x h box.
int FittedFontWidth(int w, int h, unsigned n);

int ConfirmBox(int textId);  // 1 when the user answers Yes
// The same question in words of the caller's (a question naming what it
// deletes); textId names the question for the tests.
int ConfirmBoxText(int textId, const char* text);
void OpenInlineEditor(char* target, int maxLength, int left, int top, int right, int bottom);
void OpenPeopleEditor(int left, int top, int right, int bottom);
void CloseInlineEditor(void);
