// Start-up and shutdown of the data. The window's initialisation runs
// StartData before the window is first shown; its destruction runs ShutDown.
#include "app/startup.h"

#include "app/texts.h"
#include "app/ui_state.h"
#include "platform/platform.h"
#include "seating/occupancy.h"
#include "store/store.h"

int StartData(void)
{
    return StartDataAt(nullptr);
}

int StartDataAt(const char* path)
{
    int rc = path ? OpenStoreAt(path) : OpenStore();
    if (rc < 0) {
        // Every failure of the store reads the same to the user.
        ShowErrorBox(kTextCannotConnect);
        return 0;
    }
    InitToday();
    return 1;
}

void InitToday(void)
{
    unsigned day = 0, month = 0, year = 0;
    PlatformToday(&day, &month, &year);
    ui.selDay = day;
    ui.selMonth = month;
    ui.selYear = year;
    ui.viewMonth = month;
    ui.viewYear = year;
    ui.todayDay = day;
    ui.todayMonth = month;
    ui.todayYear = year;
    RebuildOccupancy();
}

void ShutDown(void)
{
    CloseStore();
    FreeOccupancy();
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
}
