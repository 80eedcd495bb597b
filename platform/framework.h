// The little application framework that the program's two classes stand on:
// an application object whose start-up entry runs once, and a dialog-like main
// window whose whole client area is one self-painted canvas.
//
// What a derived window gets: a modal run (DoModal) that builds the window,
// calls the initialisation hook before the window is ever shown, shows it and
// returns once it has been destroyed; EndDialog, which, called from the
// initialisation hook, ends the run without the window ever being shown; and
// the message handlers below, each called on the user-interface thread; and
// timers that call OnTimer while the window lives. No toolkit type appears
// here: windows are opaque handles.
#pragma once

class PlatformApp {
public:
    PlatformApp();
    virtual ~PlatformApp();
    // The program's entry: makes the toolkit application, calls InitInstance
    // once and gives the process's exit code (0 whatever InitInstance says,
    // since a false result only means that no further message loop runs; 1
    // when no display can be reached).
    int Run(int argc, char** argv);

protected:
    // The start-up entry. Returning 0 ends the process, as a framework does
    // when the main window's modal run is all there is.
    virtual int InitInstance(void) = 0;
};

enum { kDialogOk = 1, kDialogCancel = 2 };

// Keys as the window reports them to the program, whatever the toolkit calls
// them; kKeyShift and kKeyControl are the modifiers held.
enum PlatformKey {
    kKeyNone = 0,
    kKeyLeft, kKeyRight, kKeyUp, kKeyDown,
    kKeyPageUp, kKeyPageDown, kKeyHome, kKeyEnd,
    kKeyTab, kKeyBacktab, kKeyEnter, kKeyEscape, kKeySpace,
    kKeyPlus, kKeyMinus,
    kKeyC, kKeyF, kKeyP,
    kKeyA, kKeyB, kKeyN, kKeyX, // a party's state, on the day list
};
enum { kKeyShift = 1, kKeyControl = 2 };

class PlatformDialog {
public:
    // caption: the window's title, ASCII.
    explicit PlatformDialog(const char* caption);
    virtual ~PlatformDialog();

    // Builds the window and its canvas, runs OnInitDialog, and shows the window
    // unless EndDialog was called meanwhile. 1 when the window is shown, 0 when
    // the run ended before (the window is then already destroyed). Tests use
    // this to drive the real window without a modal loop.
    int Create(void);
    // Create, then the modal run until the window is destroyed. Gives the
    // result handed to EndDialog, or kDialogCancel when the window was closed.
    int DoModal(void);
    // Ends the run. From the initialisation hook: the window is destroyed
    // without being shown.
    void EndDialog(int result);
    // Destroys the window (OnDestroy runs) and ends the modal run.
    void DestroyWindow(void);

    // The window and the canvas as opaque toolkit handles (QWidget* on Qt),
    // null before Create and after destruction.
    void* WindowHandle(void) const;
    void* CanvasHandle(void) const;
    // 1 once the window has been shown at least once.
    int WasShown(void) const;

    // Timers, as a dialog has them: after SetTimer, OnTimer(id) is called
    // every `milliseconds` on the user-interface thread until KillTimer(id)
    // or the window's destruction. Setting an id that runs already restarts
    // it with the new period. id: any number but 0. 1 when the timer runs; 0
    // without a window, for id 0, or when kTimersCapacity timers run already.
    // While a modal box is up (a message box, the print dialog) its own loop
    // runs and the ticks that fall then are skipped, not queued: the program
    // under the box is in the middle of an action.
    int SetTimer(int id, unsigned milliseconds);
    void KillTimer(int id);

protected:
    // The framework's part of the initialisation; returns 1.
    virtual int OnInitDialog(void);
    // The canvas asks to be drawn: painter is the toolkit's painter of the
    // canvas (QPainter*), width x height its size in canvas pixels.
    virtual void OnDrawItem(void* painter, unsigned width, unsigned height);
    // The client area has a new size (also before the window is shown).
    virtual void OnSize(int width, int height);
    // The close box or the system menu: the default destroys the window.
    virtual void OnClose(void);
    // The window is being destroyed; the default does nothing.
    virtual void OnDestroy(void);
    // Primary button pressed and released on the canvas, and pointer moves
    // between the two while the pointer is captured. The position is read with
    // PlatformCursorPos.
    virtual void OnLButtonDown(void);
    virtual void OnLButtonUp(void);
    virtual void OnMouseMove(void);
    // Enter and Escape: the default ends the run, as a dialog does.
    virtual void OnOK(void);
    virtual void OnCancel(void);
    // A key pressed in the window or in the edit box, which let it through
    // (kKey..., with the modifiers held). 1 when it was used. The default
    // sends Enter to OnOK and Escape to OnCancel.
    virtual int OnKeyDown(int key, int modifiers);
    // A tick of timer id (SetTimer); the default does nothing.
    virtual void OnTimer(int id);

    // Window operations for the derived class.
    // The window and taskbar icon of that resource id, in all its sizes (the
    // resources hold one icon).
    void SetIcon(int iconId);
    // Moves and sizes the window by its outer rectangle (frame and caption
    // included) without changing its stacking.
    void MoveWindowOuter(int x, int y, int width, int height);
    // Places the canvas over the client area at (0, 0) with that size.
    void PlaceCanvas(int width, int height);

private:
    friend struct DialogAccess;
    enum { kTimersCapacity = 4 };
    // Stops every timer; the window's destruction does it.
    void KillTimers(void);
    char caption_[128];
    void* window_;     // the top-level window, or null
    void* canvas_;     // its one child, the canvas
    int ending_;       // EndDialog was called
    int result_;       // what DoModal gives back
    int shown_;        // the window has been shown
    int running_;      // the modal loop runs
    void* loop_;       // the modal loop while it runs
    int timerIds_[kTimersCapacity];    // the program's id of each running timer, 0 for a free slot
    int timerTokens_[kTimersCapacity]; // the toolkit's id of the same timer
};
