// The application object and the main window: a sizable window whose whole
// client area is the canvas. Initialisation starts the data before the window
// is first shown; resizing, closing and destruction keep the in-place editor,
// the day list's scroll position and the store in order.
#pragma once

#include "platform/framework.h"

class CtablorawinApp : public PlatformApp {
protected:
    // Runs the main window modally; when it returns the process ends.
    int InitInstance(void) override;
};

class CtablorawinDlg : public PlatformDialog {
public:
    // storePath: the database file to open; null for the book LocateBook
    // finds (app/startup.h), as the program itself does (tests give their own).
    explicit CtablorawinDlg(const char* storePath = nullptr);
    ~CtablorawinDlg() override;

protected:
    int OnInitDialog(void) override;
    void OnDrawItem(void* painter, unsigned width, unsigned height) override;
    void OnSize(int width, int height) override;
    void OnClose(void) override;
    void OnDestroy(void) override;
    void OnLButtonDown(void) override;
    void OnLButtonUp(void) override;
    void OnMouseMove(void) override;
    // Enter and Escape do nothing: the window closes only by its close box.
    void OnOK(void) override;
    void OnCancel(void) override;
    // Every key goes to the key actions; Enter and Escape never end the run.
    int OnKeyDown(int key, int modifiers) override;
    // The look at the book for other desks' commits (app/book_watch.h).
    void OnTimer(int id) override;

private:
    const char* storePath_;
};

enum {
    kIconMain = 136,          // window and taskbar icon
    kStartWidth = 800,        // outer size at start, frame included
    kStartHeight = 500,
};

// What every new canvas size does, the window's minimising and restoring
// included: the open edit box is committed and closed (it lay over a field of
// the old layout) and the day list goes back to its top.
void AdjustToCanvasSize(void);

// The window's caption.
extern const char kMainCaption[];
