// The program's entry: reads the command line, then the one application
// object runs the main window.
//
//   tablora [--db FILE] [--paint-once] | --help | --version
//
// --db FILE opens that book instead of the one the program finds by itself
// (see LocateBook); a server's address that holds a password is copied and
// the password overwritten in argv, so that the process list shows it no
// longer, and the start warns of it (WarnOfPasswordInBook). --paint-once
// starts as usual, paints the window once, prints where it found its book (a
// server's address without its password) and its help pages and closes as
// the close box does: how the packaging is checked without anyone at the
// screen.
#include "app/main_window.h"
#include "app/startup.h"
#include "platform/platform.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdio.h>
#include <string.h>

// The reverse-DNS id of the desktop entry, the AppStream metainfo and the
// icon (see packaging/).
static const char kApplicationId[] = "org.example.tablora.Tablora";
static const char kTabloraVersion[] = "1.0.0"; // as the man pages and the metainfo say

static int gPaintOnce;   // --paint-once
// The --db argument, copied before its password is hidden from the process list.
static char gGivenBook[kBookPathCapacity];

class TabloraDlg : public CtablorawinDlg {
public:
    TabloraDlg() : painted_(0) {}

protected:
    void OnDrawItem(void* painter, unsigned width, unsigned height) override
    {
        CtablorawinDlg::OnDrawItem(painter, width, height);
        if (painted_)
            return;
        painted_ = 1;
        // The day's backup once the window is up, so that it never delays it.
        StartDueBackup();
        if (gPaintOnce) {
            // A server's address without its password.
            char book[kBookPathCapacity];
            ShownBookName(CurrentBookPath(), book, (int)sizeof book);
            printf("id\t%s\nbook\t%s\nhelp\t%s\nlanguage\t%d\ntranslated\t%d\n", kApplicationId, book,
                   HelpSite(), ui.language, PlatformToolkitTranslated());
            fflush(stdout);
            // Not from inside the paint: once it has returned.
            PlatformCallSoon(CloseWindow, this);
        }
    }

private:
    static void CloseWindow(void* dlg)
    {
        ((TabloraDlg*)dlg)->OnClose();
    }
    int painted_;
};

class TabloraApp : public PlatformApp {
protected:
    int InitInstance(void) override
    {
        TabloraDlg dlg;
        dlg.DoModal();
        return 0;
    }
};

static TabloraApp theApp;

static const char kUsage[] =
    "usage: tablora [--db FILE] [--paint-once]\n"
    "\n"
    "A reservation book for a restaurant's front desk.\n"
    "\n"
    "  --db FILE      open the book FILE (a SQLite file, made when missing), or a\n"
    "                 book on a PostgreSQL server named by a postgresql:// address\n"
    "  --paint-once   paint the window once, print where the book and the help\n"
    "                 pages were found, and close\n"
    "  --help         print this help and exit\n"
    "  --version      print the version and exit\n"
    "\n"
    "Without --db the book is tablora.sql beside the program when it may be\n"
    "written there, else ~/.local/share/tablora/tablora.sql. See tablora(1).\n";

// Said on standard error, in the user's language, when there is no display
// to show the window on.
static void SayNoDisplay(void)
{
    char text[kTextCapacity], message[3 * kTextCapacity];
    LoadText(kTextNoDisplay, text, (int)sizeof text);
    if (text[0] == 0)
        snprintf(text, sizeof text, "No display: the window cannot be shown (DISPLAY is not set)");
    if (PlatformCp1252ToUtf8(text, message, (int)sizeof message) < 0)
        snprintf(message, sizeof message, "%s", text);
    fprintf(stderr, "tablora: %s\n", message);
}

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            fputs(kUsage, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("tablora %s\n", kTabloraVersion);
            return 0;
        }
    }
    for (int i = 1; i < argc; i++) {
        if (strcmp(argv[i], "--db") == 0 && i + 1 < argc && argv[i + 1][0]) {
            // One too long for the copy is left as it is (and refused, as
            // any book name that does not fit).
            i++;
            if (strlen(argv[i]) < sizeof gGivenBook) {
                snprintf(gGivenBook, sizeof gGivenBook, "%s", argv[i]);
                SetGivenBook(gGivenBook);
                HideBookPassword(argv[i]);
            } else {
                SetGivenBook(argv[i]);
            }
        } else if (strcmp(argv[i], "--paint-once") == 0) {
            gPaintOnce = 1;
        } else if (strcmp(argv[i], "--db") == 0) {
            fputs("usage: tablora [--db FILE] [--paint-once]\n", stderr);
            return 2;
        }
        // Anything else is the toolkit's (-platform, -display ...).
    }
    PlatformSetApplicationId(kApplicationId);
    EnableAutomaticBackups(1);
    int result = theApp.Run(argc, argv);
    if (result != 0 && !PlatformHasGui())
        SayNoDisplay();
    return result;
}
