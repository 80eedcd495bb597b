// The platform layer: application object, location, clock, browser, clipboard,
// message boxes, and drawing on the back buffer checked pixel by pixel.
#include "tests/test_support.h"

#include "platform/platform.h"
#include "screens/day_sheet.h"
#include "screens/widgets.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>

#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

namespace {

// Each test starts and ends with global state, queued box answers, the last box text and URL
// recording all reset, so no answer or recorded URL leaks from one test into the next.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetGlobalState();
        PlatformResetBoxes();
        PlatformRecordUrls(0);
    }
    void TearDown() override
    {
        PlatformResetBoxes();
        PlatformRecordUrls(0);
        ResetGlobalState();
    }
};

// ---------------------------------------------------------------------------
// Application object, location, clock
// ---------------------------------------------------------------------------

TEST_F(PlatformTest, TestsRunWithAGuiApplication)
{
    // The test binary itself is expected to have made a GUI application, which the drawing and
    // clipboard tests below rely on.
    EXPECT_EQ(PlatformHasGui(), 1);
}

// Without any display the application object is a core one, and the parts
// that need a display do nothing instead of failing.
int CoreAppInFreshProcess(void)
{
    // Removing every display variable makes the platform layer find no display, so
    // EnsurePlatformApp has to fall back to a core application.
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Static because the application object keeps references to argc and argv for its whole
    // lifetime, which outlives this function.
    static int argc = 1;
    static char name[] = "platform_test";
    static char* argv[] = {name, nullptr};
    EnsurePlatformApp(&argc, argv);
    // Each failing step returns its own code, so the child's exit status tells which step went
    // wrong; 0 means every step behaved.
    if (PlatformHasGui())
        return 1;
    PlatformBeginWaitCursor();
    PlatformEndWaitCursor();
    // Without a display the clipboard reports -1 instead of failing the process.
    if (PlatformSetClipboardText("x") != -1)
        return 2;
    // The queued 1 answers the first question; the second finds the queue empty and, with no
    // screen to show a box on, gets No.
    PlatformQueueAnswer(1);
    if (PlatformQuestionBox(nullptr, kTextDeleteReservation, "?", 0) != 1)
        return 3;
    if (PlatformQuestionBox(nullptr, kTextDeleteReservation, "?", 0) != 0)
        return 4;
    char dir[1024];
    // Even without a display the program's folder is found, as an absolute path.
    if (PlatformProgramDir(dir, sizeof dir) != 0 || dir[0] != '/')
        return 5;
    return 0;
}

TEST(PlatformApp, WithoutADisplayACoreApplicationServes)
{
    // The threadsafe style re-runs the test binary for the child, so the child starts with no
    // application object made by the other tests and with the display variables still unset in its
    // own process only.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with the function's result; ExitedWithCode(0) passes only when every step
    // behaved, and the empty pattern accepts any error output.
    EXPECT_EXIT(exit(CoreAppInFreshProcess()), ::testing::ExitedWithCode(0), "");
}

TEST_F(PlatformTest, ProgramDirIsTheFolderOfTheRunningProgram)
{
    char dir[1024];
    ASSERT_EQ(PlatformProgramDir(dir, sizeof dir), 0);
    ASSERT_GT(strlen(dir), 1u);
    // The folder comes back without a trailing separator.
    EXPECT_NE(dir[strlen(dir) - 1], '/');
    char self[1100];
    // Joining with the binary's own name must give an executable file, which shows the folder is
    // the running program's.
    ASSERT_EQ(PlatformJoinPath(self, sizeof self, dir, "platform_test"), 0);
    EXPECT_EQ(access(self, X_OK), 0) << self;
}

TEST_F(PlatformTest, JoinPathPutsOneSeparatorAndRefusesASmallBuffer)
{
    char buf[16];
    EXPECT_EQ(PlatformJoinPath(buf, sizeof buf, "/a/b", "c.sql"), 0);
    EXPECT_STREQ(buf, "/a/b/c.sql");
    // A trailing separator on the folder is not doubled.
    EXPECT_EQ(PlatformJoinPath(buf, sizeof buf, "/a/b/", "c.sql"), 0);
    EXPECT_STREQ(buf, "/a/b/c.sql");
    // "/a/very/long/dir/c.sql" needs 22 characters plus the terminator, more than the 16 bytes
    // given, so the join fails with -1 and leaves an empty string rather than a cut path.
    EXPECT_EQ(PlatformJoinPath(buf, sizeof buf, "/a/very/long/dir", "c.sql"), -1);
    EXPECT_STREQ(buf, "");
}

TEST_F(PlatformTest, TodayIsTheFixedDateUntilTheClockIsGivenBack)
{
    unsigned d, m, y;
    // The fixed date is handed back exactly as given, here a leap day.
    PlatformFixToday(29, 2, 2028);
    PlatformToday(&d, &m, &y);
    EXPECT_EQ(d, 29u);
    EXPECT_EQ(m, 2u);
    EXPECT_EQ(y, 2028u);
    // Zeros give the real clock back; its date cannot be predicted, so only the ranges are
    // checked.
    PlatformFixToday(0, 0, 0);
    PlatformToday(&d, &m, &y);
    EXPECT_GE(d, 1u);
    EXPECT_LE(d, 31u);
    EXPECT_GE(m, 1u);
    EXPECT_LE(m, 12u);
    EXPECT_GE(y, 2024u);
}

// The cursor shown over the window: the shape of the application's override
// cursor, or -1 when there is none.
static int OverrideCursorShape(void)
{
    // The override cursor is the top of the application's cursor stack, or null when the stack is
    // empty.
    QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? (int)cursor->shape() : -1;
}

// An end too many takes away nothing it did not put up: a cursor set by
// someone else before stays.
TEST_F(PlatformTest, WaitCursorCallsBalanceEvenWhenEndedTooOften)
{
    ASSERT_EQ(OverrideCursorShape(), -1);
    // A cursor pushed by someone else before the wait cursor, which must survive every end call
    // below.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    PlatformBeginWaitCursor();
    EXPECT_EQ(OverrideCursorShape(), (int)Qt::WaitCursor);
    // A nested begin and end keep the wait cursor up: ends are counted against begins.
    PlatformBeginWaitCursor();
    PlatformEndWaitCursor();
    EXPECT_EQ(OverrideCursorShape(), (int)Qt::WaitCursor);
    // The last matching end pops only the wait cursor, showing the cross again.
    PlatformEndWaitCursor();
    EXPECT_EQ(OverrideCursorShape(), (int)Qt::CrossCursor);
    PlatformEndWaitCursor();   // one too many: ignored
    EXPECT_EQ(OverrideCursorShape(), (int)Qt::CrossCursor);
    // The test pops its own cross, leaving the stack empty as it found it.
    QGuiApplication::restoreOverrideCursor();
    EXPECT_EQ(OverrideCursorShape(), -1);
}

// A store fixture, because CopyDaySheet reads the day's reservations from an open store.
class WaitCursorTest : public StoreTest {};

// Copy shows the wait cursor while it builds the sheet and hands it over,
// and nothing after: the cursor is looked at the moment the clipboard
// receives the sheet.
TEST_F(WaitCursorTest, CopyShowsTheWaitCursorWhileItWorksAndTakesItAwayAfter)
{
    ASSERT_EQ(OpenFreshStore(), 0);
    ui.selDay = 14;
    ui.selMonth = 3;
    ui.selYear = 2024;
    ASSERT_EQ(OverrideCursorShape(), -1);
    int changes = 0;
    // Starts at -2, apart from -1 (no cursor), so a signal that never fires cannot pass as a
    // cursor having been taken away.
    int shapeDuringCopy = -2;
    // The handler records the cursor at the very moment the clipboard receives the sheet, which is
    // what shows the cursor is up during the copy.
    QMetaObject::Connection watch =
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, [&] {
            changes++;
            shapeDuringCopy = OverrideCursorShape();
        });
    CopyDaySheet();
    // Disconnected before returning, since the handler captures locals of this test by reference.
    QObject::disconnect(watch);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(shapeDuringCopy, (int)Qt::WaitCursor);
    EXPECT_EQ(OverrideCursorShape(), -1);
    char clipboard[256] = "";
    ASSERT_GE(PlatformGetClipboardText(clipboard, sizeof clipboard), 0);
    // The sheet starts with the selected date in English and a CR LF; "14 March 2024\r\n" is 15
    // characters, hence the 15.
    EXPECT_EQ(strncmp(clipboard, "14 March 2024\r\n", 15), 0) << clipboard;
}

// ---------------------------------------------------------------------------
// Browser, clipboard, boxes
// ---------------------------------------------------------------------------

TEST_F(PlatformTest, RecordedUrlIsNotOpenedButRemembered)
{
    PlatformRecordUrls(1);
    // Returns 0 as if opened, though nothing is opened while recording.
    EXPECT_EQ(PlatformOpenUrl("https://help.example/tablora/aide"), 0);
    EXPECT_STREQ(PlatformLastUrl(), "https://help.example/tablora/aide");
    // Turning recording on again forgets the remembered URL.
    PlatformRecordUrls(1);
    EXPECT_STREQ(PlatformLastUrl(), "");
}

TEST_F(PlatformTest, ClipboardKeepsCp1252TextAndLineEnds)
{
    // The text holds two bytes above 0x7F and CR LF line ends, which must come back from the
    // clipboard byte for byte.
    const char* sheet = "14 mars 2024\r\n12H- 40% libre\r\n2:Andr\xE9 \x80\r\n";
    ASSERT_EQ(PlatformSetClipboardText(sheet), 0);
    char back[256];
    // The return value is the length of the text read, without its terminator.
    EXPECT_EQ(PlatformGetClipboardText(back, sizeof back), (int)strlen(sheet));
    EXPECT_STREQ(back, sheet);
}

TEST_F(PlatformTest, QueuedAnswersAreTakenInOrderWithoutABox)
{
    PlatformQueueAnswer(1);
    PlatformQueueAnswer(0);
    PlatformQueueAnswer(1);
    // Each box takes the next queued answer, in the order queued, and shows nothing.
    EXPECT_EQ(PlatformQuestionBox(nullptr, kTextDeleteReservation, "?", 0), 1);
    EXPECT_EQ(PlatformQuestionBox(nullptr, kTextDeleteService, "?", 0), 0);
    // The last box text is the text id of the latest box, here the second question.
    EXPECT_EQ(PlatformLastBoxText(), kTextDeleteService);
    EXPECT_EQ(PlatformQuestionBox(nullptr, kTextDeleteTableCategory, "?", 0), 1);
    // Nobody can answer on a screen nobody sees: No.
    EXPECT_EQ(PlatformQuestionBox(nullptr, kTextDeleteReservation, "?", 0), 0);
}

TEST_F(PlatformTest, ResetForgetsQueuedAnswersAndTheLastBox)
{
    PlatformQueueAnswer(1);
    PlatformErrorBox(nullptr, kTextCannotConnect, "?");
    EXPECT_EQ(PlatformLastBoxText(), kTextCannotConnect);
    // Reset forgets the last box and drops the 1 still queued, so the next question finds no
    // answer and gets No.
    PlatformResetBoxes();
    EXPECT_EQ(PlatformLastBoxText(), 0);
    EXPECT_EQ(PlatformQuestionBox(nullptr, kTextDeleteReservation, "?", 0), 0);
}

// ---------------------------------------------------------------------------
// Drawing, checked on the last presented frame
// ---------------------------------------------------------------------------

const unsigned kWhiteBgr = 0xFFFFFF;
const unsigned kBlackBgr = 0x000000;
// Colours are laid out 0xBBGGRR, so red is the low byte and blue the high byte.
const unsigned kRedBgr = 0x0000FF;
const unsigned kGreenBgr = 0x00FF00;

// Makes a new back buffer of the given size with no screen to draw to, then fills it whole with a
// pen of width 0 so no outline is drawn.
void BeginCanvas(unsigned w, unsigned h, unsigned background = kWhiteBgr)
{
    ui.canvasWidth = w;
    ui.canvasHeight = h;
    ui.screenDc = nullptr;
    PlatformCreateBackBuffer(w, h, &ui.backDc, &ui.backBitmap);
    PlatformRectangle(ui.backDc, 0, 0, (int)w, (int)h, 0, 0, 1, background);
}

void EndCanvas(void)
{
    // Presenting takes the back buffer away: afterwards backDc and backBitmap are null, which is
    // why every test draws with a fresh BeginCanvas.
    PresentBackBuffer();
}

// The bounding box (edges inclusive) of the pixels in [l, r) x [t, b) that
// stand clearly apart from the background; count 0 when none do.
struct Ink {
    // left and top start at 1 << 30 and right and bottom at -1, so the first ink pixel sets all
    // four; with count 0 they stay so and mean nothing.
    int left, top, right, bottom, count;
};

// The largest difference among the three colour bytes; for 0x303030 against white each byte
// differs by 0xCF, so the distance is 207.
int ChannelDistance(unsigned a, unsigned b)
{
    int most = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF));
        if (d > most)
            most = d;
    }
    return most;
}

Ink FindInk(int l, int t, int r, int b, unsigned background = kWhiteBgr)
{
    // Bounds start beyond any pixel so that the first ink pixel sets every edge.
    Ink ink = {1 << 30, 1 << 30, -1, -1, 0};
    for (int y = t; y < b; y++)
        for (int x = l; x < r; x++) {
            // Pixels within 100 of the background in every byte are skipped, so faint anti-aliased
            // edges do not widen the box; 0xC0C0C0 on white is only 63 away and is not ink.
            if (ChannelDistance(PlatformFramePixel(x, y), background) < 100)
                continue;
            ink.count++;
            ink.left = x < ink.left ? x : ink.left;
            ink.right = x > ink.right ? x : ink.right;
            ink.top = y < ink.top ? y : ink.top;
            ink.bottom = y > ink.bottom ? y : ink.bottom;
        }
    return ink;
}

TEST_F(PlatformTest, PresentedFrameHasTheCanvasSize)
{
    BeginCanvas(123, 45);
    EndCanvas();
    int w = 0, h = 0;
    PlatformFrameSize(&w, &h);
    EXPECT_EQ(w, 123);
    EXPECT_EQ(h, 45);
    EXPECT_EQ(ui.backDc, nullptr);
    EXPECT_EQ(ui.backBitmap, nullptr);
    // A pixel outside the frame reads as 0xFFFFFFFF, which no BGR colour can equal because the top
    // byte is set.
    EXPECT_EQ(PlatformFramePixel(123, 0), 0xFFFFFFFFu);
}

TEST_F(PlatformTest, ColoursAreBlueGreenRed)
{
    BeginCanvas(10, 10, kRedBgr);
    // The fill colour is stored exactly as given, with no swapping of its bytes.
    PlatformRectangle(ui.backDc, 5, 0, 10, 10, 0, 0, 1, 0x123456);
    EndCanvas();
    EXPECT_EQ(PlatformFramePixel(0, 0), kRedBgr);
    EXPECT_EQ(PlatformFramePixel(5, 0), 0x123456u);
}

TEST_F(PlatformTest, RectangleOutlineLiesInsideItsAreaForEveryPenWidth)
{
    for (int pen = 1; pen <= 3; pen++) {
        BeginCanvas(60, 40);
        // The pen lies inside the area: with pen 3, x 10 to 12 are black, 13 to 36 red, 37 to 39
        // black and 40 white, since right and bottom are exclusive.
        PlatformRectangle(ui.backDc, 10, 10, 40, 30, pen, kBlackBgr, 1, kRedBgr);
        EndCanvas();
        for (int x = 8; x <= 41; x++) {
            unsigned expected = x < 10 || x >= 40 ? kWhiteBgr
                              : x < 10 + pen || x >= 40 - pen ? kBlackBgr : kRedBgr;
            EXPECT_EQ(PlatformFramePixel(x, 20), expected) << "pen " << pen << " x " << x;
        }
        for (int y = 8; y <= 31; y++) {
            unsigned expected = y < 10 || y >= 30 ? kWhiteBgr
                              : y < 10 + pen || y >= 30 - pen ? kBlackBgr : kRedBgr;
            EXPECT_EQ(PlatformFramePixel(25, y), expected) << "pen " << pen << " y " << y;
        }
        EXPECT_EQ(PlatformFramePixel(10, 10), kBlackBgr);
        EXPECT_EQ(PlatformFramePixel(39, 29), kBlackBgr);
        EXPECT_EQ(PlatformFramePixel(40, 30), kWhiteBgr);
    }
}

TEST_F(PlatformTest, FillWithoutPenCoversExactlyTheArea)
{
    BeginCanvas(60, 40);
    // A pen width of 0 draws no outline even with a pen colour given, so the fill alone covers 10
    // to 39 by 10 to 29.
    PlatformRectangle(ui.backDc, 10, 10, 40, 30, 0, kBlackBgr, 1, kRedBgr);
    EndCanvas();
    EXPECT_EQ(PlatformFramePixel(10, 10), kRedBgr);
    EXPECT_EQ(PlatformFramePixel(39, 29), kRedBgr);
    EXPECT_EQ(PlatformFramePixel(9, 10), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(10, 9), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(40, 29), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(39, 30), kWhiteBgr);
}

TEST_F(PlatformTest, OutlineWithoutFillLeavesTheInsideAsItWas)
{
    BeginCanvas(60, 40, kGreenBgr);
    // A fill flag of 0 draws no fill; a pen of 2 covers only 10 and 11 from the edge, so (12, 12)
    // keeps the green.
    PlatformRectangle(ui.backDc, 10, 10, 40, 30, 2, kBlackBgr, 0, 0);
    EndCanvas();
    EXPECT_EQ(PlatformFramePixel(11, 11), kBlackBgr);
    EXPECT_EQ(PlatformFramePixel(12, 12), kGreenBgr);
    EXPECT_EQ(PlatformFramePixel(25, 20), kGreenBgr);
}

TEST_F(PlatformTest, LinesLeaveOutTheirEndPoint)
{
    struct {
        int x1, y1, x2, y2;
        int lastX, lastY;  // the last pixel drawn
    } cases[] = {
        {5, 5, 15, 5, 14, 5},    // rightwards
        {15, 8, 5, 8, 6, 8},     // leftwards
        {20, 5, 20, 15, 20, 14}, // downwards
        {25, 15, 25, 5, 25, 6},  // upwards
        {30, 5, 35, 10, 34, 9},  // diagonal
    };
    for (auto& c : cases) {
        BeginCanvas(40, 20);
        PlatformLine(ui.backDc, c.x1, c.y1, c.x2, c.y2, kBlackBgr);
        EndCanvas();
        EXPECT_EQ(PlatformFramePixel(c.x1, c.y1), kBlackBgr) << c.x1 << "," << c.y1;
        EXPECT_EQ(PlatformFramePixel(c.lastX, c.lastY), kBlackBgr) << c.x1 << "," << c.y1;
        EXPECT_EQ(PlatformFramePixel(c.x2, c.y2), kWhiteBgr) << c.x1 << "," << c.y1;
        Ink ink = FindInk(0, 0, 40, 20);
        // The number of pixels drawn equals the longer axis, for example 10 for the first case and
        // 5 for the diagonal.
        int length = abs(c.x2 - c.x1) > abs(c.y2 - c.y1) ? abs(c.x2 - c.x1) : abs(c.y2 - c.y1);
        EXPECT_EQ(ink.count, length) << c.x1 << "," << c.y1;
    }
}

TEST_F(PlatformTest, ClipLimitsDrawingUntilRemoved)
{
    BeginCanvas(40, 40);
    // The clip spans 10 to 19 in both directions, right and bottom being exclusive.
    PlatformSetClip(ui.backDc, 10, 10, 20, 20);
    PlatformRectangle(ui.backDc, 0, 0, 40, 40, 0, 0, 1, kBlackBgr);
    PlatformClearClip(ui.backDc);
    // Drawn after the clip is cleared, so it lands at (0, 0) outside the old clip.
    PlatformRectangle(ui.backDc, 0, 0, 5, 5, 0, 0, 1, kRedBgr);
    EndCanvas();
    EXPECT_EQ(PlatformFramePixel(9, 15), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(10, 10), kBlackBgr);
    EXPECT_EQ(PlatformFramePixel(19, 19), kBlackBgr);
    EXPECT_EQ(PlatformFramePixel(20, 19), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(19, 20), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(0, 0), kRedBgr);
}

TEST_F(PlatformTest, BitmapsHaveTheirSizes)
{
    struct {
        int id, w, h;
    } cases[] = {{131, 44, 44}, {132, 44, 44}, {135, 138, 42},
                 {139, 138, 42}, {140, 53, 42}, {141, 41, 27}};
    for (auto& c : cases) {
        int w = -1, h = -1;
        // Drawing at (0, 0) with both size pointers reports each bitmap's size; the colours it
        // draws are not checked here.
        EXPECT_EQ(PlatformBitmap(ui.backDc, c.id, 0, 0, &w, &h), 0) << c.id;
        EXPECT_EQ(w, c.w) << c.id;
        EXPECT_EQ(h, c.h) << c.id;
    }
    int w = -1, h = -1;
    // This id gives -1 and zero sizes rather than leaving the outputs untouched.
    EXPECT_EQ(PlatformBitmap(ui.backDc, 136, 0, 0, &w, &h), -1);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(PlatformTest, BitmapCopyKeepsADarkBackgroundVisibleThroughItsWhite)
{
    const unsigned dark = 0x303030;
    BeginCanvas(200, 70, dark);
    PlatformBitmap(ui.backDc, 139, 10, 10, nullptr, nullptr);
    EndCanvas();
    // A point inside the bitmap's white face still shows the dark background, while its black
    // frame is drawn over it.
    EXPECT_EQ(PlatformFramePixel(10 + 69, 10 + 21), dark);   // the white face
    EXPECT_EQ(PlatformFramePixel(10 + 69, 10 + 1), kBlackBgr); // the frame
    EXPECT_EQ(PlatformFramePixel(5, 5), dark);               // outside the bitmap
}

TEST_F(PlatformTest, ArtworkHasTheLooksOfItsButtons)
{
    BeginCanvas(400, 60);
    // The three bitmaps are drawn side by side, each checked at a point within its own area.
    PlatformBitmap(ui.backDc, 135, 0, 0, nullptr, nullptr);
    PlatformBitmap(ui.backDc, 131, 150, 0, nullptr, nullptr);
    PlatformBitmap(ui.backDc, 141, 200, 0, nullptr, nullptr);
    EndCanvas();
    EXPECT_EQ(PlatformFramePixel(69, 1), 0x0000F5u);         // red frame, RGB 245, 0, 0
    EXPECT_EQ(PlatformFramePixel(69, 21), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(150 + 22, 150 - 150 + 38), 0xE8E8E8u); // the disc, 232
    EXPECT_EQ(PlatformFramePixel(150 + 22, 20), 0x747474u);  // the triangle, 116
    EXPECT_EQ(PlatformFramePixel(150, 0), kWhiteBgr);         // the corner outside the disc
    EXPECT_EQ(PlatformFramePixel(200 + 3, 13), 0xA07E67u);   // the plate, RGB 103, 126, 160
}

TEST_F(PlatformTest, HighDensityBufferIsReadInCanvasPixels)
{
    // At a ratio of 2 the buffer is denser, but the frame is read back in canvas pixels; the ratio
    // is restored before the checks so later tests draw at 1.
    PlatformSetDevicePixelRatio(2.0);
    BeginCanvas(20, 10);
    PlatformRectangle(ui.backDc, 5, 5, 10, 10, 0, 0, 1, kBlackBgr);
    EndCanvas();
    PlatformSetDevicePixelRatio(1.0);
    int w = 0, h = 0;
    PlatformFrameSize(&w, &h);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    EXPECT_EQ(PlatformFramePixel(5, 5), kBlackBgr);
    EXPECT_EQ(PlatformFramePixel(4, 5), kWhiteBgr);
    EXPECT_EQ(PlatformFramePixel(9, 9), kBlackBgr);
}

TEST_F(PlatformTest, LastFrameIsSavedAsPng)
{
    BeginCanvas(30, 20, kRedBgr);
    EndCanvas();
    // mkstemp reserves a unique name; the PNG is written beside it, and both files are removed at
    // the end.
    char path[] = "/tmp/tablora-frame-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string png = std::string(path) + ".png";
    EXPECT_EQ(PlatformSaveFrame(png.c_str()), 0);
    FILE* f = fopen(png.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char magic[4] = {0};
    EXPECT_EQ(fread(magic, 1, 4, f), 4u);
    fclose(f);
    // Bytes 1 to 3 of any PNG file spell "PNG"; byte 0 is not checked.
    EXPECT_EQ(magic[1], 'P');
    EXPECT_EQ(magic[2], 'N');
    EXPECT_EQ(magic[3], 'G');
    unlink(png.c_str());
    unlink(path);
}

// ---------------------------------------------------------------------------
// Fonts and text
// ---------------------------------------------------------------------------

TEST_F(PlatformTest, FontTakesTheAskedAverageWidthAndItsOwnWhenZero)
{
    for (int h : {10, 14, 20, 42, 80}) {
        // A width of 0 asks for the font's own average width, which lies between 40% and 70% of
        // the height: for a height of 20, above 8 and below 14.
        int natural = PlatformFontAverageWidth(h, 0);
        EXPECT_GT(natural, (4 * h) / 10) << h;
        EXPECT_LT(natural, (7 * h) / 10) << h;
        // Any asked width is taken exactly, from 3 up to the full height.
        for (int w : {3, 7, h / 2, h})
            EXPECT_EQ(PlatformFontAverageWidth(h, w), w) << h << " " << w;
    }
}

// The em height, seen through the capitals: twice the height gives twice the
// capital's ink, and the capital takes most of the em.
TEST_F(PlatformTest, FontHeightIsTheEmHeight)
{
    int capitals[3];
    int heights[3] = {20, 40, 80};
    for (int i = 0; i < 3; i++) {
        BeginCanvas(200, 120);
        // Arguments after the text are the box, colour, alignment, height and width, the width 0
        // meaning the font's own.
        PlatformText(ui.backDc, "H", 10, 10, 190, 110, kBlackBgr, 0, heights[i], 0);
        EndCanvas();
        Ink ink = FindInk(0, 0, 200, 120);
        ASSERT_GT(ink.count, 0);
        capitals[i] = ink.bottom - ink.top + 1;
        // The capital's ink lies between 64% and 76% of the asked height: at 40, between 25.6 and
        // 30.4 pixels.
        EXPECT_GE(capitals[i] * 100, 64 * heights[i]) << heights[i];
        EXPECT_LE(capitals[i] * 100, 76 * heights[i]) << heights[i];
    }
    // Doubling the height doubles the capital within 2 pixels, so the height scales the whole em
    // rather than adding a fixed margin.
    EXPECT_NEAR(capitals[1], 2 * capitals[0], 2);
    EXPECT_NEAR(capitals[2], 2 * capitals[1], 2);
}

// The ink of a row of letters narrows in proportion to the asked width.
TEST_F(PlatformTest, AskedWidthStretchesTheDrawnText)
{
    const int h = 40;
    const char* row = "xxxxxxxxxxxxxxxxxxxx";
    int natural = PlatformFontAverageWidth(h, 0);
    BeginCanvas(1200, 60);
    // The box has no width; text is not clipped to its box, so the row still draws to the right.
    PlatformText(ui.backDc, row, 10, 5, 10, 55, kBlackBgr, 0, h, 0);
    EndCanvas();
    Ink wide = FindInk(0, 0, 1200, 60);
    for (int w : {8, 12, 30}) {
        BeginCanvas(1200, 60);
        PlatformText(ui.backDc, row, 10, 5, 10, 55, kBlackBgr, 0, h, w);
        EndCanvas();
        Ink ink = FindInk(0, 0, 1200, 60);
        // The ink width scales by w over the natural width: if the natural width were 20, asking
        // for 10 would halve it. The tolerance is 3% plus 2 pixels.
        double expected = (wide.right - wide.left + 1) * (double)w / natural;
        EXPECT_NEAR(ink.right - ink.left + 1, expected, expected * 0.03 + 2) << w;
        EXPECT_NEAR(ink.bottom - ink.top, wide.bottom - wide.top, 1) << w;   // height unchanged
    }
}

TEST_F(PlatformTest, TextStartsAtTheTopWhateverTheBoxHeight)
{
    BeginCanvas(200, 200);
    // Boxes 30 and 180 pixels tall give the same top, so text is never centred vertically; the top
    // falls within the first third of the height, between 11 and 20.
    PlatformText(ui.backDc, "H", 10, 10, 100, 40, kBlackBgr, 0, 30, 0);
    PlatformText(ui.backDc, "H", 110, 10, 200, 190, kBlackBgr, 0, 30, 0);
    EndCanvas();
    Ink low = FindInk(0, 0, 100, 200);
    Ink tall = FindInk(100, 0, 200, 200);
    EXPECT_EQ(low.top, tall.top);
    EXPECT_GT(low.top, 10);
    EXPECT_LE(low.top, 10 + 30 / 3);
}

TEST_F(PlatformTest, TextAlignsLeftCentreAndRightInItsBox)
{
    const int left = 50, right = 350;
    // Alignment 0 is left, 1 centre and 2 right.
    for (int align = 0; align <= 2; align++) {
        BeginCanvas(400, 40);
        PlatformText(ui.backDc, "Tablora", left, 5, right, 35, kBlackBgr, align, 24, 0);
        EndCanvas();
        Ink ink = FindInk(0, 0, 400, 40);
        ASSERT_GT(ink.count, 0);
        if (align == 0) {
            EXPECT_GE(ink.left, left);
            EXPECT_LE(ink.left, left + 3);
        } else if (align == 2) {
            EXPECT_LE(ink.right, right - 1);
            EXPECT_GE(ink.right, right - 4);
        } else {
            // The ink's centre lies within 2 pixels of the box's centre at 200.
            EXPECT_NEAR((ink.left + ink.right + 1) / 2.0, (left + right) / 2.0, 2.0);
        }
    }
}

TEST_F(PlatformTest, RightAlignedTextInAZeroWidthBoxEndsThereAndExtendsLeft)
{
    BeginCanvas(300, 40);
    // A right-aligned box of zero width at x 250 still ends its text just before 250 and runs more
    // than 30 pixels to the left.
    PlatformText(ui.backDc, "2,4,4", 250, 5, 250, 35, kBlackBgr, 2, 24, 0);
    EndCanvas();
    Ink ink = FindInk(0, 0, 300, 40);
    EXPECT_LE(ink.right, 249);
    EXPECT_GE(ink.right, 245);
    EXPECT_LT(ink.left, 250 - 30);
}

TEST_F(PlatformTest, TextIsNeverClippedToItsBox)
{
    BeginCanvas(300, 60);
    // The box is 10 by 5 pixels, yet the text runs well past its right and bottom edges.
    PlatformText(ui.backDc, "Reservations", 10, 10, 20, 15, kBlackBgr, 0, 30, 0);
    EndCanvas();
    Ink ink = FindInk(0, 0, 300, 60);
    EXPECT_GT(ink.right, 100);
    EXPECT_GT(ink.bottom, 15);
}

TEST_F(PlatformTest, TextHasNoBackgroundAndItsOwnColour)
{
    // The colour is written as 0xBBGGRR like every other here.
    const unsigned navy = 0x800000;
    BeginCanvas(200, 60, kGreenBgr);
    PlatformText(ui.backDc, "M", 10, 5, 190, 55, navy, 0, 50, 0);
    EndCanvas();
    Ink ink = FindInk(0, 0, 200, 60, kGreenBgr);
    ASSERT_GT(ink.count, 0);
    // A point to the right of the letter keeps the green, so text fills no background behind
    // itself.
    EXPECT_EQ(PlatformFramePixel(150, 30), kGreenBgr);
    int exact = 0;
    for (int y = ink.top; y <= ink.bottom; y++)
        for (int x = ink.left; x <= ink.right; x++)
            exact += PlatformFramePixel(x, y) == navy;
    // More than 50 pixels carry the exact colour, so the letter has a solid core and not only
    // blended edges.
    EXPECT_GT(exact, 50);
}

TEST_F(PlatformTest, LineBreakInsideTheTextStartsANewLine)
{
    BeginCanvas(200, 120);
    PlatformText(ui.backDc, "A", 10, 5, 100, 30, kBlackBgr, 0, 20, 0);
    // Both texts start at the same top; the CR LF puts a second line below, so the two-line ink is
    // over twice as tall and exactly as wide as one line.
    PlatformText(ui.backDc, "A\r\nA", 110, 5, 200, 30, kBlackBgr, 0, 20, 0);
    EndCanvas();
    Ink one = FindInk(0, 0, 100, 120);
    Ink two = FindInk(100, 0, 200, 120);
    EXPECT_EQ(two.top, one.top);
    EXPECT_GT(two.bottom - two.top, 2 * (one.bottom - one.top));
    EXPECT_EQ(two.right - two.left, one.right - one.left);
}

TEST_F(PlatformTest, EmptyTextOrNoHeightDrawsNothing)
{
    BeginCanvas(100, 40);
    PlatformText(ui.backDc, "", 10, 5, 90, 35, kBlackBgr, 0, 20, 0);
    // An empty string and a zero height each draw nothing, even with a box of no height.
    PlatformText(ui.backDc, "Name", 10, 5, 90, 5, kBlackBgr, 0, 0, 0);
    EndCanvas();
    EXPECT_EQ(FindInk(0, 0, 100, 40).count, 0);
}

TEST_F(PlatformTest, EditBoxFontAndWindowIconAreMadeAndReleased)
{
    // Both an asked width and the natural width give a font; each font and the icon made here is
    // handed back to its matching release call.
    void* font = PlatformCreateFont(20, 7);
    EXPECT_NE(font, nullptr);
    PlatformDestroyFont(font);
    void* natural = PlatformCreateFont(20, 0);
    EXPECT_NE(natural, nullptr);
    PlatformDestroyFont(natural);
    void* icon = PlatformLoadIcon();
    EXPECT_NE(icon, nullptr);
    PlatformFreeIcon(icon);
}

} // namespace
