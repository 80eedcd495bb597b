// The main window: its caption, icon, place and size, the canvas that covers
// it, keys that do nothing, and what resizing and closing do to an edit in
// progress.
#include "tests/platform/window_fixture.h"

#include "seating/occupancy.h"

#include <QIcon>

namespace {

class MainWindowTest : public WindowTest {
protected:
    void OpenAlice()
    {
        OpenWindow(ReservationSql("Alice", 2, 1, "2024-03-14"));
        ClickZone(ui.rowZones, 3);
        ASSERT_EQ(ui.panel, Panel::EditReservation);
    }
};

TEST_F(MainWindowTest, WindowHasItsCaptionIconPlaceAndSize)
{
    OpenWindow();
    QWidget* w = Window();
    EXPECT_EQ(w->windowTitle(), QString("RozirevUda 1.009"));
    EXPECT_EQ(w->frameGeometry(), QRect(0, 0, 800, 500));
    QList<QSize> sizes = w->windowIcon().availableSizes();
    for (int side : {16, 24, 32, 48, 256})
        EXPECT_TRUE(sizes.contains(QSize(side, side))) << side;
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_LT(w->minimumWidth(), w->maximumWidth());
    EXPECT_EQ(ui.mainWindow, (void*)w);
}

TEST_F(MainWindowTest, TheCanvasCoversTheClientAreaAndIsPaintedWithoutErasing)
{
    OpenWindow();
    EXPECT_EQ(Canvas()->parentWidget(), Window());
    EXPECT_EQ(Canvas()->geometry(), Window()->rect());
    EXPECT_TRUE(Canvas()->testAttribute(Qt::WA_OpaquePaintEvent));
    EXPECT_TRUE(Canvas()->testAttribute(Qt::WA_NoSystemBackground));
    // The last paint covered the canvas: its corner, beyond every frame, is white.
    int w = Canvas()->width(), h = Canvas()->height();
    EXPECT_EQ(ui.canvasWidth, (unsigned)w);
    EXPECT_EQ(ui.canvasHeight, (unsigned)h);
    EXPECT_EQ(PlatformFramePixel(w - 1, h - 1), 0xFFFFFFu);
}

// Enter and Escape never close the window. In the edit box they close the
// box and keep what it holds, as a click elsewhere does (the keyboard's way
// out of a field); nothing is stored and the panel stays.
TEST_F(MainWindowTest, EnterAndEscapeNeverCloseTheWindow)
{
    OpenAlice();
    ClickZone(ui.fieldZones, kFieldName);
    ASSERT_NE(EditBox(), nullptr);
    Type("-Marie");
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        if (EditBox())
            Key(EditBox(), key);
        QApplication::processEvents();
        Key(Window(), key);
    }
    QApplication::processEvents();
    EXPECT_NE(dlg->WindowHandle(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_STREQ(ui.nameText, "Alice-Marie");
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
    EXPECT_EQ(ui.panel, Panel::EditReservation);
}

TEST_F(MainWindowTest, ResizingCommitsTheEditorAndScrollsTheListBack)
{
    OpenAlice();
    ClickZone(ui.fieldZones, kFieldName);
    Type("-Marie");
    ui.scrollOffset = 25;
    Window()->resize(500, 700);
    QApplication::processEvents();
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_STREQ(ui.nameText, "Alice-Marie");
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_EQ(Canvas()->size(), QSize(500, 700));
}

// Qt sends no resize event when a window is minimised or restored; the
// window follows its state so that both take the steps of a resize: a
// minimised window is a canvas of 0 x 0.
TEST_F(MainWindowTest, MinimisingAndRestoringTakeTheStepsOfAResize)
{
    OpenAlice();
    ClickZone(ui.fieldZones, kFieldName);
    Type("-Marie");
    ui.scrollOffset = 25;
    QSize client = Window()->size();
    Window()->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(Window()->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_STREQ(ui.nameText, "Alice-Marie");
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_EQ(Canvas()->size(), QSize(0, 0));

    // Restored: the list goes back to its top as after a resize, and the
    // canvas covers the client area again and is painted at its size.
    ui.scrollOffset = 25;
    Window()->showNormal();
    QApplication::processEvents();
    EXPECT_FALSE(Window()->windowState() & Qt::WindowMinimized);
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_EQ(Window()->size(), client);
    EXPECT_EQ(Canvas()->geometry(), Window()->rect());
    Paint();
    EXPECT_EQ(ui.canvasWidth, (unsigned)client.width());
    EXPECT_EQ(ui.canvasHeight, (unsigned)client.height());
    EXPECT_EQ(ui.panel, Panel::EditReservation);
}

TEST_F(MainWindowTest, APortraitWindowGetsThePortraitLayoutAndBack)
{
    OpenWindow();
    Window()->resize(500, 700);
    Paint();
    EXPECT_EQ(ui.canvasWidth, 500u);
    EXPECT_EQ(ui.canvasHeight, 700u);
    // One month above, the day list below from a third of the height.
    EXPECT_LE(ui.dayCells.count, 31);
    EXPECT_EQ(ui.dragRegion.left, 5);
    EXPECT_GT(ui.dragRegion.top, 700 / 3);
    Window()->resize(800, 500);
    Paint();
    EXPECT_GT(ui.dayCells.count, 31);
    EXPECT_EQ(ui.dragRegion.left, (2 * 800) / 3 + 5);
}

TEST_F(MainWindowTest, ClosingWithAnUnsavedEditKeepsTheStoredValuesAndShutsDown)
{
    OpenAlice();
    ClickZone(ui.fieldZones, kFieldName);
    Type("-Marie");
    Window()->close();
    QApplication::processEvents();
    EXPECT_EQ(dlg->WindowHandle(), nullptr);
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_EQ(ui.db, nullptr);
    EXPECT_EQ(ui.occupancy, nullptr);
    EXPECT_EQ(ui.mainWindow, nullptr);
    EXPECT_EQ(ServiceCache.loaded, 0);
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
}

TEST_F(MainWindowTest, TheModalRunEndsWhenTheWindowIsClosed)
{
    OpenWindow();
    delete dlg;
    dlg = new CtablorawinDlg(path.c_str());
    // Closed from inside the run, as the close box would.
    QMetaObject::invokeMethod(QApplication::instance(), [this]() {
        static_cast<QWidget*>(dlg->WindowHandle())->close();
    }, Qt::QueuedConnection);
    EXPECT_EQ(dlg->DoModal(), kDialogCancel);
    EXPECT_EQ(dlg->WindowHandle(), nullptr);
    EXPECT_EQ(ui.db, nullptr);
}

} // namespace
