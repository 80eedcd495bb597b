// The dialog's timers: OnTimer ticks with its id until the timer is killed or
// the window destroyed; a tick that falls while a modal box is up is skipped;
// SetTimer refuses what it cannot run.
#include "tests/test_support.h"

#include "platform/framework.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace {

class TickingDialog : public PlatformDialog {
public:
    TickingDialog() : PlatformDialog("ticks") {}
    ~TickingDialog() override { DestroyWindow(); }
    int ticks[8] = {0};      // ticks per timer id 0..7
    int otherTicks = 0;      // ticks of any other id

protected:
    void OnTimer(int id) override
    {
        if (id >= 0 && id < 8)
            ticks[id]++;
        else
            otherTicks++;
    }
};

class DialogTimerTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override
    {
        delete dlg;
        dlg = nullptr;
        ResetGlobalState();
    }

    // Runs the event loop until `done` holds; 0 when it still does not after
    // five seconds (a bound for a loaded machine, not a measure).
    static int RunLoopUntil(const std::function<int()>& done)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
            if (done())
                return 1;
        }
        return 0;
    }

    // Runs the event loop for about that long.
    static void RunLoopFor(int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }

    TickingDialog* dlg = nullptr;
};

TEST_F(DialogTimerTest, TicksCarryTheirIdUntilTheTimerIsKilled)
{
    dlg = new TickingDialog;
    ASSERT_EQ(dlg->Create(), 1);
    ASSERT_EQ(dlg->SetTimer(3, 5), 1);
    ASSERT_EQ(dlg->SetTimer(5, 5), 1);
    EXPECT_TRUE(RunLoopUntil([&] { return dlg->ticks[3] >= 3 && dlg->ticks[5] >= 3; }));
    dlg->KillTimer(3);
    int killed = dlg->ticks[3];
    int running = dlg->ticks[5];
    EXPECT_TRUE(RunLoopUntil([&] { return dlg->ticks[5] >= running + 3; }));
    EXPECT_EQ(dlg->ticks[3], killed);
    EXPECT_EQ(dlg->otherTicks, 0);
}

TEST_F(DialogTimerTest, NoTickWhileAModalBoxIsUp)
{
    dlg = new TickingDialog;
    ASSERT_EQ(dlg->Create(), 1);
    ASSERT_EQ(dlg->SetTimer(1, 5), 1);
    ASSERT_TRUE(RunLoopUntil([&] { return dlg->ticks[1] > 0; }));
    // As a message box runs its own loop, which runs the timers too.
    QDialog box(static_cast<QWidget*>(dlg->WindowHandle()));
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    ASSERT_NE(QApplication::activeModalWidget(), nullptr);
    int before = dlg->ticks[1];
    RunLoopFor(100);
    EXPECT_EQ(dlg->ticks[1], before);
    box.hide();
    EXPECT_TRUE(RunLoopUntil([&] { return dlg->ticks[1] > before; }));
}

TEST_F(DialogTimerTest, DestroyingTheWindowStopsItsTimers)
{
    dlg = new TickingDialog;
    ASSERT_EQ(dlg->Create(), 1);
    ASSERT_EQ(dlg->SetTimer(2, 5), 1);
    ASSERT_TRUE(RunLoopUntil([&] { return dlg->ticks[2] > 0; }));
    dlg->DestroyWindow();
    int before = dlg->ticks[2];
    RunLoopFor(60);
    EXPECT_EQ(dlg->ticks[2], before);
}

TEST_F(DialogTimerTest, SetTimerRefusesWhatItCannotRun)
{
    dlg = new TickingDialog;
    // No window yet.
    EXPECT_EQ(dlg->SetTimer(1, 10), 0);
    ASSERT_EQ(dlg->Create(), 1);
    EXPECT_EQ(dlg->SetTimer(0, 10), 0);
    // Setting a running id again takes no second place.
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(dlg->SetTimer(1, 10), 1);
    EXPECT_EQ(dlg->SetTimer(2, 10), 1);
    EXPECT_EQ(dlg->SetTimer(3, 10), 1);
    EXPECT_EQ(dlg->SetTimer(4, 10), 1);
    EXPECT_EQ(dlg->SetTimer(5, 10), 0);
    // A killed one leaves its place free.
    dlg->KillTimer(2);
    EXPECT_EQ(dlg->SetTimer(5, 10), 1);
}

} // namespace
