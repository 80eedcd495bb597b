// The main window on Qt: a top-level widget whose whole client area is the
// canvas, a child widget that the program paints itself, and the in-place edit
// box laid over the canvas while the user types. Also the window-side members
// of PlatformDialog (building, showing, sizing and destroying the window) and
// the pointer and repaint services that the pointer handlers use.
//
// Sections:
//   [SECTION] Shared state
//   [SECTION] The edit box
//   [SECTION] The canvas
//   [SECTION] The top-level window
//   [SECTION] PlatformDialog, window side
//   [SECTION] Pointer and repaint services
#include "platform/framework.h"
#include "platform/platform.h"
#include "platform/qt_keys.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QEventLoop>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleHints>
#include <QTimerEvent>
#include <QValidator>
#include <QWidget>
#include <QWindow>


// The dialog's protected handlers, called from the widgets below.
struct DialogAccess {
    static void Paint(PlatformDialog* d, void* painter, unsigned w, unsigned h) { d->OnDrawItem(painter, w, h); }
    static void Size(PlatformDialog* d, int w, int h) { d->OnSize(w, h); }
    static void Close(PlatformDialog* d) { d->OnClose(); }
    static void Destroy(PlatformDialog* d) { d->OnDestroy(); }
    static void Down(PlatformDialog* d) { d->OnLButtonDown(); }
    static void Up(PlatformDialog* d) { d->OnLButtonUp(); }
    static void Move(PlatformDialog* d) { d->OnMouseMove(); }
    static void Ok(PlatformDialog* d) { d->OnOK(); }
    static void Cancel(PlatformDialog* d) { d->OnCancel(); }
    static int Key(PlatformDialog* d, int key, int modifiers) { return d->OnKeyDown(key, modifiers); }
    static int Init(PlatformDialog* d) { return d->OnInitDialog(); }
    static void Timer(PlatformDialog* d, int id) { d->OnTimer(id); }
    // The program's id of the timer the toolkit calls `token`, 0 when none.
    static int TimerOf(const PlatformDialog* d, int token)
    {
        for (int i = 0; i < PlatformDialog::kTimersCapacity; i++) {
            if (d->timerIds_[i] != 0 && d->timerTokens_[i] == token)
                return d->timerIds_[i];
        }
        return 0;
    }
};

// ===========================================================================
// [SECTION] Shared state
// ===========================================================================

// The one canvas of the running program (null while there is no window).
static QPointer<QWidget> gCanvas;
// The open edit box; guards against a box already taken down with the canvas.
static QPointer<QLineEdit> gEditBox;
// Position of the last pointer event, in canvas pixels.
static int gPointerX, gPointerY;
// Between PlatformCapturePointer and PlatformReleasePointer: moves reach the dialog.
static int gCaptured;

// Taps and keys that waited in the queue while the window was busy (a save
// waiting for another program's lock) were aimed at the screen as it was
// when they were made: they are dropped rather than acted on a screen that
// changed under them. A press or key whose handling took longer than
// kBusyInputMs sets the barrier at the end of that time, in the events' own
// clock; events stamped before it are stale. Events without a stamp (made
// by a program rather than a user) are never dropped.
enum { kBusyInputMs = 250 };
static unsigned long long gInputBarrier;

static int IsStaleInput(const QInputEvent* e)
{
    return e->timestamp() != 0 && e->timestamp() < gInputBarrier;
}

static void NoteInputHandled(const QInputEvent* e, const QElapsedTimer& handling)
{
    if (e->timestamp() != 0 && handling.elapsed() > kBusyInputMs)
        gInputBarrier = e->timestamp() + (unsigned long long)handling.elapsed();
}

// ===========================================================================
// [SECTION] The edit box
// ===========================================================================

// 1 when Windows-1252 has the character and it is one a text field may hold
// (no control characters: they would break the lines of the day sheet).
static int IsStorableChar(QChar c)
{
    ushort u = c.unicode();
    if (u < 0x20 || u == 0x7F)
        return 0;
    return PlatformCodePointToCp1252(u) >= 0;
}

// Drops, as they are typed or pasted, the characters that the stored text
// could not hold, so that the box always shows what will be stored.
class Cp1252Validator : public QValidator {
public:
    explicit Cp1252Validator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override
    {
        QString kept;
        kept.reserve(input.size());
        int newPos = pos;
        for (int i = 0; i < input.size(); i++) {
            if (IsStorableChar(input.at(i)))
                kept.append(input.at(i));
            else if (i < pos)
                newPos--;
        }
        if (kept.size() != input.size()) {
            input = kept;
            pos = newPos;
        }
        return Acceptable;
    }
};

void* PlatformOpenEditBox(const char* text, int maxLength, int x, int y, int w, int h,
                          int fontHeight, int fontWidth)
{
    // With no window (the dispatcher run by tests and the dispatch fuzz) the
    // box is the same one, never shown, so that the editors work as they do
    // in the window. Without a widget application there is no box at all.
    if (!gCanvas && !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return nullptr;
    QLineEdit* box = new QLineEdit(gCanvas);
    box->setFrame(false);
    box->setMaxLength(maxLength > 0 ? maxLength : 1);
    box->setValidator(new Cp1252Validator(box));
    // The same face, height and width as the painted texts.
    if (QFont* font = static_cast<QFont*>(PlatformCreateFont(fontHeight, fontWidth))) {
        box->setFont(*font);
        PlatformDestroyFont(font);
    }
    box->setText(QStringFromCp1252(text ? text : ""));
    box->setGeometry(x, y, w > 0 ? w : 1, h > 0 ? h : 1);
    if (gCanvas)
        box->show();
    box->setFocus(Qt::OtherFocusReason);
    box->end(false);
    gEditBox = box;
    return box;
}

void PlatformEditBoxText(void* box, char* buf, int size)
{
    if (size <= 0)
        return;
    buf[0] = 0;
    if (!box || box != gEditBox.data())
        return;
    // The validator let in only characters Windows-1252 has.
    QStringToCp1252(gEditBox->text(), buf, size);
}

void PlatformDestroyEditBox(void* box)
{
    if (box && box == gEditBox.data()) {
        QLineEdit* dying = gEditBox.data();
        gEditBox = nullptr;
        dying->hide();
        delete dying;
    }
}

// ===========================================================================
// [SECTION] The canvas
// ===========================================================================

// Covers the whole client area. It is painted entirely by the program on every
// paint, so Qt erases nothing first. It never takes the focus, so a click on
// it leaves the focus in an open edit box, as clicks on the canvas go to the
// window rather than to the canvas itself.
class CanvasWidget : public QWidget {
public:
    CanvasWidget(QWidget* parent, PlatformDialog* dialog) : QWidget(parent), dialog_(dialog)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setObjectName(QString::fromLatin1(kCanvasObjectName));
        InstallCanvasAccessibility();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // A canvas pixel is a logical pixel; the back buffer takes the
        // screen's resolution so that it is drawn sharp.
        PlatformSetDevicePixelRatio(devicePixelRatioF());
        QPainter painter(this);
        DialogAccess::Paint(dialog_, &painter, (unsigned)width(), (unsigned)height());
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        // Its release goes with it.
        pressDropped_ = IsStaleInput(e);
        if (pressDropped_)
            return;
        Remember(e);
        pressX_ = gPointerX;
        pressY_ = gPointerY;
        // A finger never holds perfectly still: as on the platform where this
        // program began, a tap that moves less than the drag distance stays a
        // tap. The mouse gets no such allowance.
        touchPress_ = e->source() != Qt::MouseEventNotSynthesized;
        touchLeftSpot_ = 0;
        QElapsedTimer handling;
        handling.start();
        DialogAccess::Down(dialog_);
        NoteInputHandled(e, handling);
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!gCaptured || pressDropped_)
            return;
        if (touchPress_ && !touchLeftSpot_) {
            QPoint p = e->position().toPoint();
            int far = QPoint(p.x() - pressX_, p.y() - pressY_).manhattanLength();
            if (far < QGuiApplication::styleHints()->startDragDistance())
                return;
            touchLeftSpot_ = 1;
        }
        Remember(e);
        DialogAccess::Move(dialog_);
    }

    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        if (pressDropped_ || IsStaleInput(e)) {
            pressDropped_ = 0;
            return;
        }
        Remember(e);
        QElapsedTimer handling;
        handling.start();
        DialogAccess::Up(dialog_);
        NoteInputHandled(e, handling);
    }

private:
    static void Remember(QMouseEvent* e)
    {
        QPoint p = e->position().toPoint();
        gPointerX = p.x();
        gPointerY = p.y();
    }

    PlatformDialog* dialog_;
    int pressX_ = 0, pressY_ = 0;
    int touchPress_ = 0;    // the press came from a finger
    int touchLeftSpot_ = 0; // that finger has moved beyond the drag distance
    int pressDropped_ = 0;  // the last press was stale: so is its drag and release
};

// ===========================================================================
// [SECTION] The top-level window
// ===========================================================================

class MainWindowWidget : public QWidget {
public:
    MainWindowWidget(PlatformDialog* dialog, const char* caption)
        : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
          dialog_(dialog)
    {
        setWindowTitle(QString::fromLatin1(caption));
        setAttribute(Qt::WA_DeleteOnClose, false);
        canvas = new CanvasWidget(this, dialog);
    }

    // Outer size wanted by MoveWindowOuter; the frame is known only once the
    // window manager has framed the window, so the client size is corrected
    // then, once.
    void WantOuterSize(int w, int h)
    {
        outerW_ = w;
        outerH_ = h;
        clientSet_ = size();
        frameFixed_ = 0;
        FitOuterSize();
    }

    CanvasWidget* canvas;

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        DialogAccess::Size(dialog_, width(), height());
        FitOuterSize();
    }

    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        FitOuterSize();
    }

    void showEvent(QShowEvent* e) override
    {
        QWidget::showEvent(e);
        FitOuterSize();
    }

    // A minimised window has a client area of 0 x 0, yet Qt sends no resize
    // event when it is minimised nor when it is restored: the window follows
    // its state and tells the dialog of both as sizes, so that they take the
    // steps any resize takes.
    void changeEvent(QEvent* e) override
    {
        QWidget::changeEvent(e);
        if (e->type() != QEvent::WindowStateChange)
            return;
        int minimised = (windowState() & Qt::WindowMinimized) != 0;
        if (minimised == minimised_)
            return;
        minimised_ = minimised;
        if (minimised)
            DialogAccess::Size(dialog_, 0, 0);
        else
            DialogAccess::Size(dialog_, width(), height());
    }

    void closeEvent(QCloseEvent* e) override
    {
        // The dialog decides; the default handler destroys the window.
        e->ignore();
        DialogAccess::Close(dialog_);
    }

    // Keys reach the program as its own codes, those the edit box let
    // through included; Tab is one of them, not a move of Qt's focus.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (IsStaleInput(e))
            return;
        int modifiers = 0;
        int key = PlatformKeyFromQt(e->key(), (unsigned)e->modifiers(), &modifiers);
        if (key != kKeyNone && gEditBox && gEditBox->hasFocus()) {
            // A key the edit box passed on may close the box: it is acted on
            // once the box's own event is over.
            QPointer<MainWindowWidget> self(this);
            QMetaObject::invokeMethod(this, [self, key, modifiers]() {
                if (self)
                    DialogAccess::Key(self->dialog_, key, modifiers);
            }, Qt::QueuedConnection);
            return;
        }
        QElapsedTimer handling;
        handling.start();
        int used = key != kKeyNone && DialogAccess::Key(dialog_, key, modifiers);
        NoteInputHandled(e, handling);
        if (used)
            return;
        QWidget::keyPressEvent(e);
    }

    bool focusNextPrevChild(bool) override { return false; }

    void timerEvent(QTimerEvent* e) override
    {
        int id = DialogAccess::TimerOf(dialog_, e->timerId());
        if (id == 0) {
            QWidget::timerEvent(e);
            return;
        }
        // A modal box's loop runs the timers too, while the action that
        // opened the box waits for its answer: that tick is skipped.
        if (QApplication::activeModalWidget() != nullptr)
            return;
        DialogAccess::Timer(dialog_, id);
    }

private:
    void FitOuterSize(void)
    {
        if (frameFixed_ || outerW_ <= 0 || !isVisible() || !windowHandle())
            return;
        QMargins m = windowHandle()->frameMargins();
        if (m.isNull())
            return;
        frameFixed_ = 1;
        // Once the user has sized the window, the wish is outdated.
        if (size() != clientSet_)
            return;
        resize(outerW_ - m.left() - m.right(), outerH_ - m.top() - m.bottom());
    }

    PlatformDialog* dialog_;
    int outerW_ = 0, outerH_ = 0; // outer size asked for
    QSize clientSet_;             // the client size set for it, frame unknown
    int frameFixed_ = 0;          // the frame was known and taken off, or too late
    int minimised_ = 0;           // the dialog was last told of a minimised window
};

// ===========================================================================
// [SECTION] PlatformDialog, window side
// ===========================================================================

static MainWindowWidget* WindowOf(const PlatformDialog* d)
{
    return static_cast<MainWindowWidget*>(d->WindowHandle());
}

int PlatformDialog::Create(void)
{
    if (window_)
        return shown_;
    MainWindowWidget* window = new MainWindowWidget(this, caption_);
    window_ = window;
    canvas_ = window->canvas;
    gCanvas = window->canvas;
    ending_ = 0;
    result_ = kDialogCancel;
    DialogAccess::Init(this);
    if (ending_ || !window_) {
        DestroyWindow();
        return 0;
    }
    window->show();
    shown_ = 1;
    return 1;
}

int PlatformDialog::DoModal(void)
{
    if (!Create())
        return result_;
    QEventLoop loop;
    loop_ = &loop;
    running_ = 1;
    if (window_)
        loop.exec();
    running_ = 0;
    loop_ = nullptr;
    // The window asked to be deleted from inside its own handlers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result_;
}

void PlatformDialog::EndDialog(int result)
{
    result_ = result;
    ending_ = 1;
    // Once running, ending the dialog is the same as destroying it.
    if (shown_)
        DestroyWindow();
}

void PlatformDialog::DestroyWindow(void)
{
    MainWindowWidget* window = WindowOf(this);
    if (!window)
        return;
    window->hide();
    KillTimers();
    DialogAccess::Destroy(this);
    if (gCanvas == window->canvas) {
        gCanvas = nullptr;
        gCaptured = 0;
    }
    window_ = nullptr;
    canvas_ = nullptr;
    // This may run inside one of the window's own event handlers.
    window->deleteLater();
    if (running_ && loop_)
        static_cast<QEventLoop*>(loop_)->quit();
}

int PlatformDialog::SetTimer(int id, unsigned milliseconds)
{
    MainWindowWidget* window = WindowOf(this);
    if (!window || id == 0)
        return 0;
    KillTimer(id);
    for (int i = 0; i < kTimersCapacity; i++) {
        if (timerIds_[i] != 0)
            continue;
        int token = window->startTimer((int)(milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFFu : milliseconds));
        if (token == 0)
            return 0;
        timerIds_[i] = id;
        timerTokens_[i] = token;
        return 1;
    }
    return 0;
}

void PlatformDialog::KillTimer(int id)
{
    MainWindowWidget* window = WindowOf(this);
    for (int i = 0; i < kTimersCapacity; i++) {
        if (id == 0 || timerIds_[i] != id)
            continue;
        if (window)
            window->killTimer(timerTokens_[i]);
        timerIds_[i] = 0;
        timerTokens_[i] = 0;
    }
}

void PlatformDialog::KillTimers(void)
{
    for (int i = 0; i < kTimersCapacity; i++)
        KillTimer(timerIds_[i]);
}

void* PlatformDialog::WindowHandle(void) const
{
    return window_;
}

void* PlatformDialog::CanvasHandle(void) const
{
    return canvas_;
}

int PlatformDialog::WasShown(void) const
{
    return shown_;
}

void PlatformDialog::SetIcon(int iconId)
{
    MainWindowWidget* window = WindowOf(this);
    if (!window)
        return;
    // The program has one icon, in all its sizes.
    (void)iconId;
    QIcon* icon = static_cast<QIcon*>(PlatformLoadIcon());
    if (!icon)
        return;
    window->setWindowIcon(*icon);
    PlatformFreeIcon(icon);
}

void PlatformDialog::MoveWindowOuter(int x, int y, int width, int height)
{
    MainWindowWidget* window = WindowOf(this);
    if (!window)
        return;
    // A top-level widget's position is that of its frame; its size is that of
    // the client area.
    window->move(x, y);
    QMargins m = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    window->resize(width - m.left() - m.right(), height - m.top() - m.bottom());
    window->WantOuterSize(width, height);
}

void PlatformDialog::PlaceCanvas(int width, int height)
{
    MainWindowWidget* window = WindowOf(this);
    if (window && window->canvas)
        window->canvas->setGeometry(0, 0, width, height);
}

// ===========================================================================
// [SECTION] Pointer and repaint services
// ===========================================================================

void PlatformCursorPos(int* x, int* y)
{
    *x = gPointerX;
    *y = gPointerY;
}

// The canvas keeps the pointer from the press to the release anyway (Qt
// grabs it implicitly); capturing decides whether moves reach the dialog.
void PlatformCapturePointer(void)
{
    gCaptured = 1;
}

void PlatformReleasePointer(void)
{
    gCaptured = 0;
}

void PlatformRequestRepaint(void)
{
    if (gCanvas)
        gCanvas->update();
}
