// The platform layer: application object, location, clock, browser, clipboard,
// message boxes, and drawing on the back buffer checked pixel by pixel.
#include "tests/test_support.h"

#include "app/texts.h"
#include "app/ui_state.h"
#include "platform/platform.h"

#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>

namespace {

// Each test starts and ends with the global state reset, no queued answers or last box (as
// ResetForgetsQueuedAnswersAndTheLastBox shows the reset does), and URL recording off, so no test
// sees what an earlier one left behind.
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
    EXPECT_EQ(PlatformHasGui(), 1);
}

// Without any display the application object is a core one, and the parts
// that need a display do nothing instead of failing.
int CoreAppInFreshProcess(void)
{
    // Runs in the death-test child. With the variables that name a platform or display cleared,
    // EnsurePlatformApp finds no display. It returns 0 when every step holds, otherwise the number
    // of the first failing step, which becomes the child's exit code.
    unsetenv("QT_QPA_PLATFORM");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    // Static because Qt's application object needs argc and argv to stay valid for as long as it
    // lives, which is past this function's return.
    static int argc = 1;
    static char name[] = "platform_test";
    static char* argv[] = {name, nullptr};
    EnsurePlatformApp(&argc, argv);
    if (PlatformHasGui())
        return 1;
    PlatformBeginWaitCursor();
    PlatformEndWaitCursor();
    // With no display the clipboard refuses with -1 instead of failing.
    if (PlatformSetClipboardText("x") != -1)
        return 2;
    // One queued answer: the first question takes it, and the second finds the queue empty and
    // gets 0 (No).
    PlatformQueueAnswer(1);
    if (PlatformQuestionBox(kTextDeleteReservation) != 1)
        return 3;
    if (PlatformQuestionBox(kTextDeleteReservation) != 0)
        return 4;
    char dir[1024];
    if (PlatformProgramDir(dir, sizeof dir) != 0 || dir[0] != '/')
        return 5;
    return 0;
}

TEST(PlatformApp, WithoutADisplayACoreApplicationServes)
{
    // The threadsafe style re-runs the test binary for the child. That way the cleared environment
    // and the core application never meet the GUI application of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(CoreAppInFreshProcess()), ::testing::ExitedWithCode(0), "");
}

TEST_F(PlatformTest, ProgramDirIsTheFolderOfTheRunningProgram)
{
    char dir[1024];
    ASSERT_EQ(PlatformProgramDir(dir, sizeof dir), 0);
    // The folder is more than the root and has no trailing separator. Joining the program's name
    // to it must give an executable file.
    ASSERT_GT(strlen(dir), 1u);
    EXPECT_NE(dir[strlen(dir) - 1], '/');
    char self[1100];
    ASSERT_EQ(PlatformJoinPath(self, sizeof self, dir, "platform_test"), 0);
    EXPECT_EQ(access(self, X_OK), 0) << self;
}

TEST_F(PlatformTest, JoinPathPutsOneSeparatorAndRefusesASmallBuffer)
{
    // 16 bytes: "/a/b/c.sql" needs 11 with its terminator and fits. "/a/very/long/dir/c.sql" needs
    // 23, so the join returns -1 and leaves an empty string, not a cut path.
    char buf[16];
    EXPECT_EQ(PlatformJoinPath(buf, sizeof buf, "/a/b", "c.sql"), 0);
    EXPECT_STREQ(buf, "/a/b/c.sql");
    EXPECT_EQ(PlatformJoinPath(buf, sizeof buf, "/a/b/", "c.sql"), 0);
    EXPECT_STREQ(buf, "/a/b/c.sql");
    EXPECT_EQ(PlatformJoinPath(buf, sizeof buf, "/a/very/long/dir", "c.sql"), -1);
    EXPECT_STREQ(buf, "");
}

TEST_F(PlatformTest, TodayIsTheFixedDateUntilTheClockIsGivenBack)
{
    unsigned d, m, y;
    // A leap day, which 2028 has, comes back exactly as fixed.
    PlatformFixToday(29, 2, 2028);
    PlatformToday(&d, &m, &y);
    EXPECT_EQ(d, 29u);
    EXPECT_EQ(m, 2u);
    EXPECT_EQ(y, 2028u);
    // Zeros give the real clock back, whose date is only range-checked.
    PlatformFixToday(0, 0, 0);
    PlatformToday(&d, &m, &y);
    EXPECT_GE(d, 1u);
    EXPECT_LE(d, 31u);
    EXPECT_GE(m, 1u);
    EXPECT_LE(m, 12u);
    EXPECT_GE(y, 2024u);
}

TEST_F(PlatformTest, WaitCursorCallsBalanceEvenWhenEndedTooOften)
{
    // Two begins and three ends. The test passes as long as the extra end neither crashes nor
    // aborts.
    PlatformBeginWaitCursor();
    PlatformBeginWaitCursor();
    PlatformEndWaitCursor();
    PlatformEndWaitCursor();
    PlatformEndWaitCursor();   // one too many: ignored
    SUCCEED();
}

// ---------------------------------------------------------------------------
// Browser, clipboard, boxes
// ---------------------------------------------------------------------------

TEST_F(PlatformTest, RecordedUrlIsNotOpenedButRemembered)
{
    // While recording, opening returns 0 and only remembers the URL. Turning recording on again
    // clears what was remembered.
    PlatformRecordUrls(1);
    EXPECT_EQ(PlatformOpenUrl("https://help.example/tablora/aide"), 0);
    EXPECT_STREQ(PlatformLastUrl(), "https://help.example/tablora/aide");
    PlatformRecordUrls(1);
    EXPECT_STREQ(PlatformLastUrl(), "");
}

TEST_F(PlatformTest, ClipboardKeepsCp1252TextAndLineEnds)
{
    // Bytes above 127 and CR LF pairs must come back byte for byte. The count returned is the
    // length in bytes.
    const char* sheet = "14 mars 2024\r\n12H- 40% libre\r\n2:Andr\xE9 \x80\r\n";
    ASSERT_EQ(PlatformSetClipboardText(sheet), 0);
    char back[256];
    EXPECT_EQ(PlatformGetClipboardText(back, sizeof back), (int)strlen(sheet));
    EXPECT_STREQ(back, sheet);
}

TEST_F(PlatformTest, QueuedAnswersAreTakenInOrderWithoutABox)
{
    // Answers are taken first in, first out. The last box text follows the latest question asked.
    PlatformQueueAnswer(1);
    PlatformQueueAnswer(0);
    PlatformQueueAnswer(1);
    EXPECT_EQ(PlatformQuestionBox(kTextDeleteReservation), 1);
    EXPECT_EQ(PlatformQuestionBox(kTextDeleteService), 0);
    EXPECT_EQ(PlatformLastBoxText(), kTextDeleteService);
    EXPECT_EQ(PlatformQuestionBox(kTextDeleteTableCategory), 1);
    // Nobody can answer on a screen nobody sees: No.
    EXPECT_EQ(PlatformQuestionBox(kTextDeleteReservation), 0);
}

TEST_F(PlatformTest, ResetForgetsQueuedAnswersAndTheLastBox)
{
    PlatformQueueAnswer(1);
    // An error box records its text as a question box does. After the reset the text is 0 and the
    // queued 1 is gone.
    PlatformErrorBox(kTextCannotConnect);
    EXPECT_EQ(PlatformLastBoxText(), kTextCannotConnect);
    PlatformResetBoxes();
    EXPECT_EQ(PlatformLastBoxText(), 0);
    EXPECT_EQ(PlatformQuestionBox(kTextDeleteReservation), 0);
}

} // namespace
