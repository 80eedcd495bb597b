// The application object's entry and the dialog's default handlers. The
// window-side members of PlatformDialog live with the window in window.cpp.
#include "platform/framework.h"
#include "platform/platform.h"

#include <QApplication>

#include <string.h>

// ---------------------------------------------------------------------------
// PlatformApp
// ---------------------------------------------------------------------------

PlatformApp::PlatformApp() {}

PlatformApp::~PlatformApp() {}

int PlatformApp::Run(int argc, char** argv)
{
    // The toolkit keeps references to both for its whole life.
    static int savedArgc;
    static char** savedArgv;
    savedArgc = argc;
    savedArgv = argv;
    EnsurePlatformApp(&savedArgc, savedArgv);
    // Without a display there is no window to run.
    if (!PlatformHasGui())
        return 1;
    // The modal run of the main window is the program's only loop: closing a
    // message box must not end anything.
    if (QGuiApplication* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        gui->setQuitOnLastWindowClosed(false);
    InitInstance();
    return 0;
}

// ---------------------------------------------------------------------------
// PlatformDialog: construction and default handlers
// ---------------------------------------------------------------------------

PlatformDialog::PlatformDialog(const char* caption)
    : window_(nullptr), canvas_(nullptr), ending_(0), result_(kDialogCancel), shown_(0),
      running_(0), loop_(nullptr)
{
    caption_[0] = 0;
    for (int i = 0; i < kTimersCapacity; i++) {
        timerIds_[i] = 0;
        timerTokens_[i] = 0;
    }
    if (caption) {
        strncpy(caption_, caption, sizeof caption_ - 1);
        caption_[sizeof caption_ - 1] = 0;
    }
}

PlatformDialog::~PlatformDialog()
{
    DestroyWindow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

int PlatformDialog::OnInitDialog(void)
{
    return 1;
}

void PlatformDialog::OnDrawItem(void*, unsigned, unsigned) {}

void PlatformDialog::OnSize(int width, int height)
{
    PlaceCanvas(width, height);
}

void PlatformDialog::OnClose(void)
{
    DestroyWindow();
}

void PlatformDialog::OnDestroy(void) {}

void PlatformDialog::OnLButtonDown(void) {}

void PlatformDialog::OnLButtonUp(void) {}

void PlatformDialog::OnMouseMove(void) {}

void PlatformDialog::OnOK(void)
{
    EndDialog(kDialogOk);
}

void PlatformDialog::OnCancel(void)
{
    EndDialog(kDialogCancel);
}

void PlatformDialog::OnTimer(int) {}

int PlatformDialog::OnKeyDown(int key, int modifiers)
{
    (void)modifiers;
    if (key == kKeyEnter)
        OnOK();
    else if (key == kKeyEscape)
        OnCancel();
    else
        return 0;
    return 1;
}
