// The operating system and the toolkit, as the rest of the program needs them.
// This is the only header of the program behind which Qt lives: it exposes no
// toolkit type. Texts cross it as Windows-1252 bytes; colours are 0x00BBGGRR.
// It knows nothing of the program above it: what a function needs comes as
// its arguments, and the handles it makes are given back for the caller to
// keep (the program keeps them in its state record).
#pragma once

// ---------------------------------------------------------------------------
// Application, texts and language
// ---------------------------------------------------------------------------

// Makes sure a toolkit application object exists (the GUI one when possible).
// Safe to call more than once; tools without a display get a core one.
void EnsurePlatformApp(int* argc, char** argv);
// 1 when the user's interface language is French, 0 otherwise.
int PlatformUserLanguageIsFrench(void);
// Forces the text table for tests: 0 English, 1 French, -1 the user's language.
void PlatformSetTextTable(int french);
// Copies text id of the chosen table into buf as Windows-1252; -1 (buf empty) when absent.
int PlatformLoadText(int id, char* buf, int size);
// Conversions, for what reaches the toolkit or a terminal.
int PlatformCp1252ToUtf8(const char* text, char* out, int outSize); // bytes written, -1 when cut
int PlatformUtf8ToCp1252(const char* text, char* out, int outSize); // -1 for a character 1252 lacks
// The second gives -1 also when the output is cut or the input is not UTF-8;
// a character that 1252 lacks is written as '?' and the conversion goes on.
// Either way `out` is NUL-ended.
// One character at a time: the Unicode code point of a 1252 byte (every byte
// has one, so all 256 survive a round trip), and the byte of a code point, -1
// when 1252 lacks it.
unsigned PlatformCp1252ToCodePoint(unsigned char byte);
int PlatformCodePointToCp1252(unsigned codePoint);
// Like EnsurePlatformApp, but always a core application without a display:
// for terminal tools, which must run where no display can be reached.
void EnsurePlatformCoreApp(int* argc, char** argv);
// 1 when the application object can show windows (a GUI application).
int PlatformHasGui(void);
// Makes the program's compiled-in resources (texts, bitmaps, icon) reachable.
// Every platform function that reads them calls it; safe to call again.
void PlatformEnsureResources(void);

// ---------------------------------------------------------------------------
// Location, clock, cursor, shell
// ---------------------------------------------------------------------------

// The directory of the running program, without a trailing separator.
int PlatformProgramDir(char* buf, int size);
// Joins the directory and the file name with the platform's separator.
int PlatformJoinPath(char* buf, int size, const char* dir, const char* name);
// Today's local date; a date fixed by a test replaces the clock.
void PlatformToday(unsigned* day, unsigned* month, unsigned* year);
void PlatformFixToday(unsigned day, unsigned month, unsigned year); // 0,0,0: the real clock again
void PlatformBeginWaitCursor(void);
void PlatformEndWaitCursor(void);
// Opens a web page in the default browser; 0 when it was handed over.
int PlatformOpenUrl(const char* url);
// Tests: record the addresses instead of opening them, and read the last one.
void PlatformRecordUrls(int record);
const char* PlatformLastUrl(void);
// The clipboard as plain text (Windows-1252 here, Unicode on the platform).
int PlatformSetClipboardText(const char* text);
int PlatformGetClipboardText(char* buf, int size);

// ---------------------------------------------------------------------------
// Message boxes, captioned with the program's file name, modal to the window
// ---------------------------------------------------------------------------

// Shows text (Windows-1252) in an error box modal to window (the handle of
// the main window; null: none). textId is only recorded, for
// PlatformLastBoxText.
void PlatformErrorBox(void* window, int textId, const char* text);
// Asks a yes/no question the same way; french 1 gives the buttons their
// French names (the toolkit's own are English). No is the default button
// and Escape's answer. 1 yes, 0 no.
int PlatformQuestionBox(void* window, int textId, const char* text, int french);
// Tests: the text of the last question asked (shown or answered from the
// queue), Windows-1252; empty when none since PlatformResetBoxes.
const char* PlatformLastBoxMessage(void);
// Tests: 1 when a question would be shown with Yes as its default button, 0
// when with No; -1 without a GUI.
int PlatformQuestionDefaultIsYes(int french);
// Tests: the next question is answered with `yes` without showing a box.
void PlatformQueueAnswer(int yes);
// Asks the user to choose one of count labels (at most 12): a box with the
// text above one button a line, as large as the questions' buttons, and
// Cancel (French: Annuler) last; Escape cancels. The index chosen, or -1.
int PlatformChoiceBox(void* window, int textId, const char* text, const char* const* labels, int count,
                      int french);
// Tests: the next choice box is answered with index (-1: cancelled) without
// showing a box.
void PlatformQueueChoice(int index);
// The text id of the last box asked for (shown or answered from the queue), 0
// when none since PlatformResetBoxes.
int PlatformLastBoxText(void);
// Empties the queue of answers and forgets the last box.
void PlatformResetBoxes(void);
// Boxes are never shown where nobody can see or answer them (the "offscreen"
// and "minimal" platforms, or no GUI application): an error box is only
// recorded, and a question without a queued answer is answered No.

// ---------------------------------------------------------------------------
// Drawing on a back buffer
// ---------------------------------------------------------------------------
// Every drawing call takes `dc`, the painter of a back buffer; with a null dc
// it draws nothing (PlatformBitmap still gives the bitmap's size).

// Makes a back buffer of width x height canvas pixels (each taken as 1 to
// 16384) with a painter on it: *dc for the drawing calls, *bitmap the image.
// Its content is undefined until painted.
void PlatformCreateBackBuffer(unsigned width, unsigned height, void** dc, void** bitmap);
// Ends the painter, copies the image onto screenDc (when not null: the
// QPainter* of the canvas widget's paint event, drawing at the widget's
// (0, 0)), keeps it as the last frame, and releases both handles.
void PlatformPresentBackBuffer(void* screenDc, void* dc, void* bitmap);
// Releases a back buffer that is not to be presented.
void PlatformFreeBackBuffer(void* dc, void* bitmap);
// Rectangle (l, t, r, b) covering pixels l..r-1, t..b-1, outline on its border.
// penWidth 0: no outline. filled 0: no fill.
void PlatformRectangle(void* dc, int left, int top, int right, int bottom,
                       int penWidth, unsigned penColour, int filled, unsigned fillColour);
// A 1-pixel line; the end point is not drawn.
void PlatformLine(void* dc, int x1, int y1, int x2, int y2, unsigned colour);
// Draws text top-aligned in the box with face "arial", character (em) height
// fontHeight and average character width fontWidth (0: natural width),
// antialiased, transparent background, never clipped to the box.
// align: 0 left, 1 centre, 2 right. A height of 0 or less draws nothing.
void PlatformText(void* dc, const char* text, int left, int top, int right, int bottom,
                  unsigned colour, int align, int fontHeight, int fontWidth);
// AND-copies bitmap id at (x, y) at its own size; gives its size. 0, or -1 when unknown.
int PlatformBitmap(void* dc, int id, int x, int y, int* width, int* height);
void PlatformSetClip(void* dc, int left, int top, int right, int bottom);
void PlatformClearClip(void* dc);

// The last presented frame, for tests and tools.
unsigned PlatformFramePixel(int x, int y);   // 0x00BBGGRR; 0xFFFFFFFF outside the frame
int PlatformSaveFrame(const char* pngPath);  // 0 on success
// Measures the font that PlatformText makes: its average character width.
int PlatformFontAverageWidth(int fontHeight, int fontWidth);
// The size of the last presented frame, in canvas pixels (0 x 0 before any).
void PlatformFrameSize(int* width, int* height);
// Screen pixels per canvas pixel (2 on a high-density screen). The window
// sets it before a paint from its own ratio; the back buffer then has the
// screen's resolution, the painters keep drawing in canvas pixels, and the
// last frame is read in them.
void PlatformSetDevicePixelRatio(double ratio);
// The font of PlatformText as an object for the toolkit's own controls (the
// in-place edit box): a QFont*, its width given by stretching. Released with
// PlatformDestroyFont; null without a GUI application.
void* PlatformCreateFont(int fontHeight, int fontWidth);
void PlatformDestroyFont(void* font);
// The window icon in all its sizes: a QIcon*, released with PlatformFreeIcon;
// null without a GUI application.
void* PlatformLoadIcon(void);
void PlatformFreeIcon(void* icon);

// ---------------------------------------------------------------------------
// The in-place edit box, a child of the main window's canvas
// ---------------------------------------------------------------------------

// Opens a frameless single-line box at (x, y, w, h) with the text, the length
// limit and the font, gives it the focus and puts the caret after the last
// character. Returns its handle. With no window the box is made all the same
// and never shown (the dispatcher runs so in tests and the dispatch fuzz);
// null without a widget application.
void* PlatformOpenEditBox(const char* text, int maxLength, int x, int y, int w, int h,
                          int fontHeight, int fontWidth);
void PlatformEditBoxText(void* box, char* buf, int size);
void PlatformDestroyEditBox(void* box);

// ---------------------------------------------------------------------------
// The main window's pointer and repaint
// ---------------------------------------------------------------------------

void PlatformCursorPos(int* x, int* y); // canvas coordinates
void PlatformCapturePointer(void);
void PlatformReleasePointer(void);
void PlatformRequestRepaint(void);

// ---------------------------------------------------------------------------
// The installed program: folders, application id, toolkit translations
// (platform/install.cpp). Paths are the file system's bytes, not 1252 texts.
// ---------------------------------------------------------------------------

// The per-user data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; without a trailing separator. -1 when neither is set.
int PlatformDataHome(char* buf, int size);
int PlatformFileExists(const char* path);     // 1 for a regular file
int PlatformFolderExists(const char* path);   // 1 for a folder
// 1 when the folder exists and this user may create files in it.
int PlatformFolderWritable(const char* path);
// Makes the folder and any missing one above it, each readable by its owner
// alone (0700); folders that exist keep their mode. 0, or -1.
int PlatformMakePrivateFolders(const char* path);
// The reverse-DNS id naming the desktop entry and the icon; before the
// application object is made.
void PlatformSetApplicationId(const char* id);
// Installs the toolkit's own French texts (its dialogs' buttons) when french
// is 1. 1 when they are installed, 0 when not (not French, or the file is
// missing: the boxes then name their buttons themselves).
int PlatformLoadToolkitTranslations(int french);
int PlatformToolkitTranslated(void);
// Calls function(arg) from the event loop once the current event is done.
void PlatformCallSoon(void (*function)(void* arg), void* arg);

// The message boxes are made for a finger: the text at least this many
// pixels high (the painters of the day list give the height of its rows)
// and buttons of at least 44 x 44.
void PlatformSetBoxTextHeight(int pixels);
// The error box of PlatformErrorBox with, on a line of its own, a file's path
// (in the file system's encoding).
void PlatformErrorBoxWithPath(void* window, int textId, const char* text, const char* path);
// Tests: the path of the last error box (empty when it had none).
const char* PlatformLastBoxPath(void);
// Tests: the box of text (question 1, error 0; french as for
// PlatformQuestionBox) as it would be shown, laid out without being shown.
// Gives the first button's text (UTF-8), the smallest button's size and the
// text's pixel height. 0, or -1 without a GUI.
int PlatformInspectBox(int question, const char* text, int french, char* firstButton, int size,
                       int* buttonWidth, int* buttonHeight, int* textPixels);
// Tests: removes the toolkit's French texts again.
void PlatformUnloadToolkitTranslations(void);

// ---------------------------------------------------------------------------
// Find and print (platform/typing.cpp, platform/print.cpp)
// ---------------------------------------------------------------------------

// Calls `changed` each time the user changes the text of the open edit box
// (typing, deleting, pasting), while the box lives. The box is the handle
// PlatformOpenEditBox gave; nothing happens for any other.
void PlatformWatchEditBox(void* box, void (*changed)(void));
// The width in canvas pixels that PlatformText gives the text on one line
// with that font; 0 for an empty text, -1 when no font can be measured.
int PlatformTextWidth(const char* text, int fontHeight, int fontWidth);

// A printed document: pages of A4 laid out in points (1/72 inch), drawn with
// the face of the screens. Either the system's print dialog chooses the
// printer (pdfPath null) or the pages go to a PDF file with no printer at all.
// owner: the window the dialog belongs to (the main window's handle), or null.
// Results: 0 started, 1 the user cancelled the dialog, -1 failed (no printer
// or file could be opened). Only one document is open at a time.
int PlatformBeginPrint(const char* pdfPath, const char* title, void* owner);
// The printable page in points (the paper less the margins the printer needs).
void PlatformPrintPageSize(int* width, int* height);
// Starts the next page; 0, or -1 when the printer refused it.
int PlatformNewPrintPage(void);
// Text on one line, top-aligned at y, in points; align 0 left, 1 centre,
// 2 right of the box (left, right). bold 1 for headings.
void PlatformPrintText(const char* text, int left, int right, int y, int pointSize, int bold,
                       int align, unsigned colour);
// Width in points of the text in that font; works only between begin and end.
int PlatformPrintTextWidth(const char* text, int pointSize, int bold);
// Height of one line of that font, in points.
int PlatformPrintLineHeight(int pointSize, int bold);
void PlatformPrintLine(int x1, int y1, int x2, int y2, unsigned colour);
// Finishes the document; 0 when it was written or handed to the printer.
int PlatformEndPrint(void);
// Tests and tools: the next print dialog is answered with "print to this PDF
// file" without being shown (null: answered Cancel). Without a queued answer,
// a dialog that nobody could see (offscreen platform) is answered Cancel.
void PlatformQueuePrintAnswer(const char* pdfPath, int print);
// Tools without a display: makes an application that can lay out and draw
// text for a PDF (no window ever shown). Safe to call more than once.
void EnsurePlatformPrintApp(int* argc, char** argv);
