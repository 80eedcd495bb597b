// The application object and the main window: start-up order, and what
// resizing, closing and destruction do. Painting goes to the paint composer,
// the pointer to the pointer handlers.
#include "app/main_window.h"

#include "app/book_watch.h"
#include "app/finished_days.h"
#include "app/clicks.h"
#include "app/keys.h"
#include "app/paint.h"
#include "app/pointer.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "screens/widgets.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

const char kMainCaption[] = "RozirevUda 1.009";

int CtablorawinApp::InitInstance(void)
{
    CtablorawinDlg dlg;
    dlg.DoModal();
    // No message loop follows the main window: the process ends.
    return 0;
}

CtablorawinDlg::CtablorawinDlg(const char* storePath)
    : PlatformDialog(kMainCaption), storePath_(storePath)
{}

CtablorawinDlg::~CtablorawinDlg()
{
    // While this class still exists, so that destruction runs its handler.
    DestroyWindow();
}

int CtablorawinDlg::OnInitDialog(void)
{
    PlatformDialog::OnInitDialog();
    InitLanguage();
    ui.mainWindow = WindowHandle();
    SetIcon(kIconMain);
    MoveWindowOuter(0, 0, kStartWidth, kStartHeight);
    if (!StartDataAt(storePath_)) {
        // The error box has been shown; the window never will be.
        EndDialog(kDialogCancel);
        return 1;
    }
    // Other desks' and programs' commits show without a click.
    SetTimer(kBookWatchTimer, kBookWatchIntervalMs);
    return 1;
}

void CtablorawinDlg::OnDrawItem(void* painter, unsigned width, unsigned height)
{
    OnDrawCanvas(painter, width, height);
}

void AdjustToCanvasSize(void)
{
    CloseInlineEditor();
    ui.scrollOffset = 0;
}

void CtablorawinDlg::OnSize(int width, int height)
{
    AdjustToCanvasSize();
    PlaceCanvas(width, height);
}

void CtablorawinDlg::OnClose(void)
{
    // An edit not yet saved with the editor's buttons is not stored.
    CloseInlineEditor();
    DestroyWindow();
}

void CtablorawinDlg::OnDestroy(void)
{
    PlatformDialog::OnDestroy();
    ui.mainWindow = nullptr;
    ShutDown();
}

void CtablorawinDlg::OnLButtonDown(void)
{
    OnPointerDown();
}

void CtablorawinDlg::OnLButtonUp(void)
{
    OnPointerUp();
}

void CtablorawinDlg::OnMouseMove(void)
{
    OnPointerMove();
}

void CtablorawinDlg::OnOK(void) {}

void CtablorawinDlg::OnCancel(void) {}

void CtablorawinDlg::OnTimer(int id)
{
    if (id == kBookWatchTimer) {
        WatchBook();
        TellDamageFoundLater();
        StartDailyBackup();
        // The backup thread never reaches the window: its outcome is read here.
        if (NoteBackupOutcome())
            PlatformRequestRepaint();
        // While nobody is touching the window, finished days keep their tables.
        if (!ui.pointerHeld && !ui.inlineEditor.editWindow)
            KeepFinishedDays();
        if (TickCopiedNote())
            PlatformRequestRepaint();
    }
}

int CtablorawinDlg::OnKeyDown(int key, int modifiers)
{
    int used = HandleKey(key, modifiers);
    PlatformRequestRepaint();
    return used || key == kKeyEnter || key == kKeyEscape;
}
