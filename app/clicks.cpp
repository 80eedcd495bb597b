// Not written yet.
#include "app/clicks.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

void HandleClick(int x, int y)
{}
const char kHelpSite[] = "https://tablora.example.org";
