// The program's own occupancy rebuild, compiled a second time over the
// reference caches and the reference seating (see reference_seating.cpp).
#define RebuildOccupancy ReferenceRebuildOccupancy
#define FreeOccupancy ReferenceFreeOccupancy
#define ComputeSeating ReferenceComputeSeating
#define LoadServiceCache ReferenceLoadServiceCache
#define ServiceCache ReferenceServiceCache
#include "seating/occupancy.cpp"
