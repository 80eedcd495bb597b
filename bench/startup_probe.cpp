// The program's own start-up, ended at its first paint: what bench_figures
// times from process start. It runs the real application object's steps (the
// framework's application, the main window with its initialisation: language,
// store, today, occupancy) on the store file given as the argument, with
// today fixed to the benchmark's busy day, prints "painted" when the first
// paint of the canvas has been drawn and ends at once.
//
//   build/bench/bench_startup_probe STORE_FILE
#include "app/main_window.h"
#include "platform/platform.h"

#include <stdio.h>
#include <unistd.h>

static const char* storePath;

class ProbeDlg : public CtablorawinDlg {
public:
    explicit ProbeDlg(const char* path) : CtablorawinDlg(path) {}

protected:
    void OnDrawItem(void* painter, unsigned width, unsigned height) override
    {
        CtablorawinDlg::OnDrawItem(painter, width, height);
        printf("painted\n");
        fflush(stdout);
        _exit(0);
    }
};

class ProbeApp : public PlatformApp {
protected:
    int InitInstance(void) override
    {
        PlatformFixToday(14, 3, 2024);
        ProbeDlg dlg(storePath);
        dlg.DoModal();
        return 0;
    }
};

int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s STORE_FILE\n", argv[0]);
        return 2;
    }
    storePath = argv[1];
    ProbeApp app;
    return app.Run(argc, argv);
}
