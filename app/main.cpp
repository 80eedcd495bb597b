// The program's entry: the one application object runs the main window.
#include "app/main_window.h"

static CtablorawinApp theApp;

int main(int argc, char** argv)
{
    return theApp.Run(argc, argv);
}
