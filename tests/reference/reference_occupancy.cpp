// The program's own occupancy rebuild, compiled a second time over the
// reference caches and the reference seating (see reference_seating.cpp),
// and put into ui.occupancy as the program's rebuild puts its grid.
#define BuildOccupancyGrid ReferenceBuildOccupancyGrid
#define ReleaseOccupancyGrid ReferenceReleaseOccupancyGrid
#define ComputeSeating ReferenceComputeSeating
#define LoadServiceCache ReferenceLoadServiceCache
#define ServiceCache ReferenceServiceCache
#include "seating/occupancy.cpp"

#include "tests/reference/reference_caches.h"
#include "ui/ui_state.h"

void ReferenceRebuildOccupancy(void)
{
    ReferenceFreeOccupancy();
    ui.occupancy = ReferenceBuildOccupancyGrid(ui.viewMonth, ui.viewYear);
}

void ReferenceFreeOccupancy(void)
{
    ReferenceReleaseOccupancyGrid(ui.occupancy);
    ui.occupancy = nullptr;
}
