// Drives the real main window for bench_figures; see real_window.h.
#include "bench/window/real_window.h"

#include "app/main_window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

// The program's window, counting the paints it finishes.
class CountingDlg : public CtablorawinDlg {
public:
    explicit CountingDlg(const char* path) : CtablorawinDlg(path) {}
    int paints = 0;

protected:
    void OnDrawItem(void* painter, unsigned width, unsigned height) override
    {
        CtablorawinDlg::OnDrawItem(painter, width, height);
        paints++;
    }
};

CountingDlg* dlg;

QWidget* Window() { return static_cast<QWidget*>(dlg->WindowHandle()); }
QWidget* Canvas() { return static_cast<QWidget*>(dlg->CanvasHandle()); }

// A button event given to the top-level window, which hands it to the
// widget under the pointer as it does with the window system's events.
void SendButton(QEvent::Type type, int x, int y)
{
    QWindow* window = Window()->windowHandle();
    QPointF local = QPointF(Canvas()->mapTo(Window(), QPoint(x, y)));
    QPointF global = QPointF(Window()->mapToGlobal(local.toPoint()));
    Qt::MouseButtons buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
    QMouseEvent e(type, local, local, global, Qt::LeftButton, buttons, Qt::NoModifier,
                  Qt::MouseEventNotSynthesized);
    QApplication::sendEvent(window, &e);
}

} // namespace

int BenchOpenWindow(const char* storePath)
{
    dlg = new CountingDlg(storePath);
    if (dlg->Create() != 1)
        return -1;
    for (int i = 0; i < 1000 && !(Window()->windowHandle() && Window()->windowHandle()->isExposed()); i++)
        QApplication::processEvents();
    return Window()->windowHandle() && Window()->windowHandle()->isExposed() ? 0 : -1;
}

int BenchResizeWindow(unsigned width, unsigned height)
{
    Window()->resize((int)width, (int)height);
    for (int i = 0; i < 10; i++)
        QApplication::processEvents();
    if (BenchRepaintWindow() != 0)
        return -1;
    return Canvas()->width() == (int)width && Canvas()->height() == (int)height ? 0 : -1;
}

int BenchRepaintWindow(void)
{
    int before = dlg->paints;
    Canvas()->repaint();
    return dlg->paints > before ? 0 : -1;
}

int BenchClickWindow(int x, int y)
{
    int before = dlg->paints;
    SendButton(QEvent::MouseButtonPress, x, y);
    SendButton(QEvent::MouseButtonRelease, x, y);
    // The click asked for a repaint; the event loop runs it, and the copy to
    // the screen with it, at its next turn.
    for (int i = 0; i < 100000 && dlg->paints == before; i++)
        QApplication::processEvents(QEventLoop::AllEvents);
    return dlg->paints > before ? 0 : -1;
}

void BenchCloseWindow(void)
{
    delete dlg;
    dlg = nullptr;
}
