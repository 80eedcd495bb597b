// The store's caches against the caches as first written (one statement per
// field and record, one linear scan per lookup), on made-up stores full of odd
// rows: every cache entry, every walk over a service's day, every covers
// lookup, every seating of a day and every entry of the occupancy grid must
// be the same.
#include "tests/reference/random_store.h"
#include "tests/reference/reference_caches.h"
#include "tests/store/store_queries.h"
#include "tests/test_support.h"

#include "seating/calendar.h"
#include "seating/occupancy.h"
#include "seating/seating.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <stdlib.h>
#include <unistd.h>
#include <string.h>
#include <string>
#include <vector>

// Runs the store's caches, day walks, covers lookups, seating and occupancy side by side with the
// reference versions on the same rows, and expects equal results for every input asked. The
// fixture opens a new file filled from a RandomStoreShape and loads the reference reservation
// cache. It then makes one lookup so that the store loads its own reservation cache from the same
// rows. The reference caches and occupancy live outside the fixture, so TearDown frees them. The
// last tests drop the store's cache after writes and check that it reloads equal to a fresh
// reference load.
class CachesReferenceTest : public StoreTest {
protected:
    void TearDown() override
    {
        // Frees what any test left loaded on the reference side, so the next test starts without
        // it; the base teardown runs last.
        ReferenceFreeOccupancy();
        ReferenceFreeAllCaches();
        StoreTest::TearDown();
    }

    // A new file filled from the shape, with both sets of caches loaded.
    void OpenRandomStore(const RandomStoreShape& shape)
    {
        // Clears what an earlier shape in a test's loop left loaded. Unlinking the path makes
        // OpenFreshStore create a new file rather than keep the last shape's rows.
        ResetGlobalState();
        ReferenceFreeAllCaches();
        unlink(path.c_str());
        ASSERT_EQ(OpenFreshStore(0), 0);
        ASSERT_EQ(FillRandomStore(&shape), 0);
        // The reference cache loads first. The lookup on a day in 2000 then makes the store load
        // its own reservation cache, and any result but -3 is accepted, so both caches read the
        // same rows.
        ASSERT_EQ(ReferenceLoadReservationCache(), 0);
        ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    }

    // Every service id a reservation may carry, and some no row has.
    std::vector<int> ServiceIdsToAsk()
    {
        // -1, 0 and 99 are asked beside the row ids, so both sides must also agree on walks for
        // ids no reservation is expected to carry.
        std::vector<int> ids = {-1, 0, 99};
        for (int id = 1; id <= ServiceRowCount(); id++)
            ids.push_back(id);
        return ids;
    }

    // count(*) has no condition on deleted, so the ids asked run up to the row count, deleted
    // services included; this takes service ids to run from 1 without gaps.
    int ServiceRowCount() { return QueryInt("SELECT count(*) FROM SERVICES"); }
};

// Shapes that differ only by data: a few hundred to a few thousand rows,
// deleted rows, several services and categories, odd rows.
static RandomStoreShape TestShape(unsigned seed, int live, int deleted, int services, int categories,
                                  int months, int oddRows, int damagedCategory)
{
    // memset zeroes every field not set below, so any other shape option stays at zero.
    RandomStoreShape shape;
    memset(&shape, 0, sizeof shape);
    shape.seed = seed;
    shape.liveReservations = live;
    shape.deletedReservations = deleted;
    shape.services = services;
    // Each shape keeps one deleted service and one deleted category, so both loads meet deleted
    // rows in those tables.
    shape.deletedServices = 1;
    shape.categories = categories;
    shape.deletedCategories = 1;
    // Shapes start in February 2024: months 1 covers February only, and months 2 covers February
    // and March.
    shape.firstYear = 2024;
    shape.firstMonth = 2;
    shape.months = months;
    shape.oddRows = oddRows;
    shape.damagedCategory = damagedCategory;
    return shape;
}

// Four seeds from 300 to 2500 live rows; only the last sets damagedCategory, and the first has the
// most odd rows for its size.
static const RandomStoreShape kShapes[] = {
    TestShape(1, 300, 40, 4, 3, 2, 150, 0),
    TestShape(7, 1200, 200, 3, 5, 1, 80, 0),
    TestShape(42, 2500, 300, 5, 6, 2, 40, 0),
    TestShape(99, 600, 100, 4, 4, 2, 100, 1),
};

// The days asked about: every day of the shape's months, the month on either
// side, and a few days that no date reads as.
struct AskedDay {
    // Any of the three may be zero, negative or out of range; the lookups get them as they stand.
    int day, month, year;
};

static std::vector<AskedDay> DaysToAsk(const RandomStoreShape& shape)
{
    std::vector<AskedDay> days;
    // m is a month index counted from January of firstYear, starting zero-based. For firstMonth 2
    // and months 2, m runs 0 to 3: January, February, March and April, one month on either side of
    // the shape's own.
    for (int m = shape.firstMonth - 2; m < shape.firstMonth - 1 + shape.months + 1; m++) {
        // m below zero is handled apart because integer division truncates toward zero: -1/12 is
        // 0, yet m=-1 is December of the year before.
        int year = shape.firstYear + (m < 0 ? -1 : m / 12);
        int month = (m + 12) % 12 + 1;
        // Day 31 is asked in every month, February and April included, so both sides must agree on
        // dates that no calendar has.
        for (int day = 1; day <= 31; day++)
            days.push_back({day, month, year});
    }
    // Zero, negative and out-of-range fields; month 20245 with year 0 has no valid reading.
    days.push_back({0, 0, 0});
    days.push_back({-1, -1, -1});
    days.push_back({5, 3, 2024});
    days.push_back({1, 20245, 0});
    return days;
}

static std::vector<int> WalkDay(int (*first)(int, int, int, int), int (*next)(int, int, int, int, int),
                                int serviceId, const AskedDay& d)
{
    // Any negative result ends the walk, not only -1, and the ids are kept in the order the pair
    // yields them, so the comparison also checks order.
    std::vector<int> ids;
    for (int id = first(serviceId, d.day, d.month, d.year); id >= 0;
         id = next(id, serviceId, d.day, d.month, d.year))
        ids.push_back(id);
    return ids;
}

// A date field read roughly: enough to ask about the day a reservation is on.
static int FieldAt(const char* text, size_t position)
{
    // atoi stops at the first '-', so on "2024-03-05" position 0 gives 2024, 5 gives 3 and 8 gives
    // 5. A text no longer than the position gives -1.
    return strlen(text) > position ? atoi(text + position) : -1;
}

// ===========================================================================
// Cache contents
// ===========================================================================

TEST_F(CachesReferenceTest, EveryCacheEntryEqualsTheOneFieldReads)
{
    for (const RandomStoreShape& shape : kShapes) {
        // A failure then names the seed of the shape it came from.
        SCOPED_TRACE("seed " + std::to_string(shape.seed));
        OpenRandomStore(shape);

        // The load results must agree as well as the contents.
        EXPECT_EQ(LoadServiceCache(), ReferenceLoadServiceCache());
        // ASSERT leaves the whole test, so a count mismatch skips the remaining shapes rather than
        // reading past the shorter arrays.
        ASSERT_EQ(ServiceCache.count, ReferenceServiceCache.count);
        for (int i = 0; i < ServiceCache.count; i++)
            EXPECT_EQ(ServiceCache.ids[i], ReferenceServiceCache.ids[i]) << i;

        EXPECT_EQ(LoadTableCategoryCache(), ReferenceLoadTableCategoryCache());
        const TableCategoryCacheData& c = TableCategoryCache;
        const TableCategoryCacheData& rc = ReferenceTableCategoryCache;
        ASSERT_EQ(c.count, rc.count);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(c.ids[i], rc.ids[i]) << i;
            EXPECT_EQ(c.capacities[i], rc.capacities[i]) << i;
            EXPECT_EQ(c.numbers[i], rc.numbers[i]) << i;
        }

        const ReservationCacheData& r = ReservationCache;
        const ReservationCacheData& rr = ReferenceReservationCache;
        EXPECT_EQ(r.loaded, 1);
        ASSERT_EQ(r.count, rr.count);
        // Two more than the shape's live rows: a freshly opened store already holds two live
        // reservations, as the last test counts.
        EXPECT_EQ(r.count, shape.liveReservations + 2);
        for (int i = 0; i < r.count; i++) {
            EXPECT_EQ(r.ids[i], rr.ids[i]) << i;
            EXPECT_EQ(r.serviceIds[i], rr.serviceIds[i]) << i;
            EXPECT_EQ(r.covers[i], rr.covers[i]) << i;
            // memcmp covers all kDateTextSize bytes, the ones after the terminator too, so both
            // loads must fill each slot alike.
            EXPECT_EQ(memcmp(r.dateTexts[i], rr.dateTexts[i], kDateTextSize), 0)
                << i << ": " << r.dateTexts[i] << " / " << rr.dateTexts[i];
        }
    }
}

TEST_F(CachesReferenceTest, OddColumnValuesConvertAsTheOneFieldReadsDo)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // Texts, reals, blobs, NULLs, numbers beyond an int and long texts: the
    // one-field reads see them through a 32-byte text buffer.
    Sql("INSERT INTO RESERVATIONS(name,people,service,date,deleted) values"
        "('a','12 covers',' 3',x'323032342d30332d3035',0),"
        "('b',2.9,'2x',NULL,0),"
        "('c',99999999999,-99999999999,1234,0),"
        "('d','                                        7',NULL,'2024-03-05 00:00:00',0),"
        "('e',x'34',x'00',"
        "'2024-03-05 00:00:00 and a long tail that no slot of sixty-four bytes can hold',0)");
    Sql("INSERT INTO RESOURCES(name,capacity,number,deleted) values('t','4 seats',2.5,0),('u',NULL,'',0)");
    ASSERT_EQ(ReferenceLoadReservationCache(), 0);
    // The lookup on 5 March 2024 makes the store load its cache after the odd rows are in.
    ASSERT_NE(FirstReservationOn(1, 5, 3, 2024), -3);
    ASSERT_EQ(ReservationCache.count, ReferenceReservationCache.count);
    // The five inserted rows plus the two the fresh store already holds.
    ASSERT_EQ(ReservationCache.count, 7);
    // Ids are left out here; only the converted service, covers and date fields are compared.
    for (int i = 0; i < ReservationCache.count; i++) {
        EXPECT_EQ(ReservationCache.serviceIds[i], ReferenceReservationCache.serviceIds[i]) << i;
        EXPECT_EQ(ReservationCache.covers[i], ReferenceReservationCache.covers[i]) << i;
        EXPECT_EQ(memcmp(ReservationCache.dateTexts[i], ReferenceReservationCache.dateTexts[i],
                         kDateTextSize),
                  0)
            << i;
    }
    EXPECT_EQ(LoadTableCategoryCache(), ReferenceLoadTableCategoryCache());
    // The fresh store's own rows together with the two inserted ones.
    ASSERT_EQ(TableCategoryCache.count, 5);
    for (int i = 0; i < TableCategoryCache.count; i++) {
        EXPECT_EQ(TableCategoryCache.capacities[i], ReferenceTableCategoryCache.capacities[i]) << i;
        EXPECT_EQ(TableCategoryCache.numbers[i], ReferenceTableCategoryCache.numbers[i]) << i;
    }
}

TEST_F(CachesReferenceTest, ALiveRowWithANegativeIdEndsTheListsAsItEndsTheEnumeration)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // Id -4 is live in both tables, and a negative id is also what ends a day walk. Only agreement
    // is asked, whatever each side does with the row.
    Sql("INSERT INTO SERVICES(id,name,deleted) values(-4,'odd',0)");
    Sql("INSERT INTO RESERVATIONS(id,people,service,date,deleted) values(-4,2,1,'2024-03-05',0)");
    EXPECT_EQ(LoadServiceCache(), ReferenceLoadServiceCache());
    EXPECT_EQ(ServiceCache.count, ReferenceServiceCache.count);
    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), ReferenceFirstReservationOn(1, 5, 3, 2024));
    EXPECT_EQ(ReservationCache.count, ReferenceReservationCache.count);
    // The negative id must not leave the store's cache marked unloaded.
    EXPECT_EQ(ReservationCache.loaded, 1);
}

// ===========================================================================
// Lookups
// ===========================================================================

TEST_F(CachesReferenceTest, EveryDayWalkEqualsTheLinearScan)
{
    for (const RandomStoreShape& shape : kShapes) {
        SCOPED_TRACE("seed " + std::to_string(shape.seed));
        OpenRandomStore(shape);
        // Counts ids across every service and day, each reservation once, since each service id is
        // asked once.
        int walked = 0;
        for (int serviceId : ServiceIdsToAsk()) {
            for (const AskedDay& d : DaysToAsk(shape)) {
                std::vector<int> fast = WalkDay(FirstReservationOn, NextReservationOn, serviceId, d);
                std::vector<int> reference =
                    WalkDay(ReferenceFirstReservationOn, ReferenceNextReservationOn, serviceId, d);
                EXPECT_EQ(fast, reference) << "service " << serviceId << " on " << d.year << "-"
                                           << d.month << "-" << d.day;
                walked += (int)fast.size();
            }
        }
        // The odd rows aside, every live reservation lies on an asked day.
        EXPECT_GT(walked, shape.liveReservations * 8 / 10);
    }
}

TEST_F(CachesReferenceTest, NextAfterAnyIdOfAnyDayEqualsTheLinearScan)
{
    // The 1200-row shape with one month, so each day holds many rows to step between.
    const RandomStoreShape& shape = kShapes[1];
    OpenRandomStore(shape);
    const ReservationCacheData& r = ReferenceReservationCache;
    // Every cached id, the ids of deleted rows, and ids no row has.
    std::vector<int> previousIds = {-1, 0, r.ids[r.count - 1], r.ids[r.count - 1] + 1, 1 << 30};
    for (int id = 1; id <= r.ids[r.count - 1]; id++)
        previousIds.push_back(id);
    unsigned random = 5;
    for (int previousId : previousIds) {
        // The day of the previous reservation itself, and a day drawn at random.
        int position = -1;
        // A linear scan. Position stays -1 for ids the cache lacks, and then only the random day
        // is asked.
        for (int i = 0; i < r.count; i++)
            if (r.ids[i] == previousId)
                position = i;
        std::vector<AskedDay> days;
        std::vector<int> services;
        if (position >= 0) {
            const char* text = r.dateTexts[position];
            // The row's own day and service: "2024-02-05 ..." gives day 5, month 2 and year 2024,
            // so Next is asked right after a real member of that day's walk.
            days.push_back({FieldAt(text, 8), FieldAt(text, 5), FieldAt(text, 0)});
            services.push_back(r.serviceIds[position]);
        }
        // A fixed seed gives the same days and services on every run, so a failure repeats.
        random = random * 1103515245u + 12345u;
        // Days 1 to 28 of February to April 2024, and services 1 to 3, all of which this shape
        // has.
        days.push_back({1 + (int)(random >> 8) % 28, shape.firstMonth + (int)(random >> 20) % 3,
                        shape.firstYear});
        services.push_back(1 + (int)(random >> 4) % 3);
        for (size_t k = 0; k < days.size(); k++) {
            const AskedDay& d = days[k];
            EXPECT_EQ(NextReservationOn(previousId, services[k], d.day, d.month, d.year),
                      ReferenceNextReservationOn(previousId, services[k], d.day, d.month, d.year))
                << previousId << " service " << services[k] << " on " << d.year << "-" << d.month
                << "-" << d.day;
        }
    }
}

TEST_F(CachesReferenceTest, CachedPeopleOfAnyIdEqualsTheLinearScan)
{
    const RandomStoreShape& shape = kShapes[0];
    ASSERT_EQ(OpenFreshStore(0), 0);
    // The file is filled without OpenRandomStore, so neither reservation cache is loaded yet.
    ASSERT_EQ(FillRandomStore(&shape), 0);
    // Neither cache is loaded yet: both give -1 without loading.
    EXPECT_EQ(CachedPeople(1), -1);
    EXPECT_EQ(ReferenceCachedPeople(1), -1);
    EXPECT_EQ(ReservationCache.loaded, 0);

    ASSERT_EQ(ReferenceLoadReservationCache(), 0);
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    // Takes the last cached id as the largest, so the cache is read as ascending. The range -2 to
    // largest+2 asks about deleted ids, gaps and ids past the end.
    int largest = ReferenceReservationCache.ids[ReferenceReservationCache.count - 1];
    for (int id = -2; id <= largest + 2; id++)
        EXPECT_EQ(CachedPeople(id), ReferenceCachedPeople(id)) << id;
}

TEST_F(CachesReferenceTest, LookupsOfAnEmptyCacheEqualTheLinearScan)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // Marks the fresh store's two rows deleted, so the load finds no live row.
    Sql("UPDATE RESERVATIONS SET deleted=1");
    EXPECT_EQ(FirstReservationOn(1, 5, 3, 2024), -1);
    EXPECT_EQ(ReferenceFirstReservationOn(1, 5, 3, 2024), -1);
    // An empty result still marks the cache loaded: loaded and count are kept apart.
    EXPECT_EQ(ReservationCache.loaded, 1);
    EXPECT_EQ(ReservationCache.count, 0);
    EXPECT_EQ(NextReservationOn(1, 1, 5, 3, 2024), -1);
    EXPECT_EQ(CachedPeople(1), -1);
}

// ===========================================================================
// Seating and occupancy
// ===========================================================================

TEST_F(CachesReferenceTest, EverySeatingOfADayEqualsTheOneOverTheLinearScan)
{
    int unseated = 0;
    for (const RandomStoreShape& shape : kShapes) {
        SCOPED_TRACE("seed " + std::to_string(shape.seed));
        OpenRandomStore(shape);
        for (int serviceId : ServiceIdsToAsk()) {
            for (const AskedDay& d : DaysToAsk(shape)) {
                // -7 is a value neither side is expected to write, so an output one side leaves
                // unset shows up whenever the other side sets it.
                int total = -7, freeSeats = -7, count = -7, refTotal = -7, refFree = -7, refCount = -7;
                char* texts = nullptr;
                char* refTexts = nullptr;
                // The casts turn -1 and 0 into unsigned values, so out-of-range days reach both
                // functions alike.
                int result = ComputeSeating(serviceId, (unsigned)d.day, (unsigned)d.month,
                                            (unsigned)d.year, &total, &freeSeats, &count, &texts);
                int refResult = ReferenceComputeSeating(serviceId, (unsigned)d.day, (unsigned)d.month,
                                                        (unsigned)d.year, &refTotal, &refFree,
                                                        &refCount, &refTexts);
                std::string where = "service " + std::to_string(serviceId) + " on " +
                                    std::to_string(d.year) + "-" + std::to_string(d.month) + "-" +
                                    std::to_string(d.day);
                // Result and total are compared for every call; the other outputs only when the
                // result is not negative.
                ASSERT_EQ(result, refResult) << where;
                EXPECT_EQ(total, refTotal) << where;
                if (result >= 0) {
                    EXPECT_EQ(freeSeats, refFree) << where;
                    EXPECT_EQ(count, refCount) << where;
                    ASSERT_EQ(texts == nullptr, refTexts == nullptr) << where;
                    if (texts != nullptr) {
                        // count entries of kTableTextSize bytes each are compared, padding
                        // included.
                        EXPECT_EQ(memcmp(texts, refTexts, (size_t)count * kTableTextSize), 0) << where;
                    }
                }
                // Result 1 counts as unseated; the check after the loops makes sure some shape
                // reaches that case.
                unseated += result == 1;
                // Both buffers are freed on every call; free of a null pointer does nothing.
                free(texts);
                free(refTexts);
            }
        }
    }
    EXPECT_GT(unseated, 0) << "the shapes are meant to overbook some days";
}

TEST_F(CachesReferenceTest, EveryOccupancyGridEntryEqualsTheRebuildOverTheLinearScan)
{
    for (const RandomStoreShape& shape : kShapes) {
        SCOPED_TRACE("seed " + std::to_string(shape.seed));
        OpenRandomStore(shape);
        // Unlike DaysToAsk there is no month after the shape's last: for firstMonth 2 and months
        // 2, m runs 0 to 2, January to March.
        for (int m = shape.firstMonth - 2; m < shape.firstMonth - 1 + shape.months; m++) {
            ui.viewYear = (unsigned)(shape.firstYear + (m < 0 ? -1 : m / 12));
            ui.viewMonth = (unsigned)((m + 12) % 12 + 1);
            RebuildOccupancy();
            ASSERT_NE(ui.occupancy, nullptr);
            unsigned serviceCount = ui.occupancy->serviceCount;
            // The entries are copied out before FreeOccupancy, since the reference rebuild puts
            // its own grid in ui.occupancy.
            std::vector<OccupancyEntry> fast(ui.occupancy->entries,
                                             ui.occupancy->entries + serviceCount * kDaySlots);
            FreeOccupancy();
            ReferenceRebuildOccupancy();
            ASSERT_NE(ui.occupancy, nullptr);
            ASSERT_EQ(serviceCount, ui.occupancy->serviceCount);
            for (unsigned e = 0; e < serviceCount * kDaySlots; e++) {
                EXPECT_EQ(fast[e].reservationCount, ui.occupancy->entries[e].reservationCount)
                    << ui.viewYear << "-" << ui.viewMonth << " entry " << e;
                EXPECT_EQ(fast[e].freePercent, ui.occupancy->entries[e].freePercent)
                    << ui.viewYear << "-" << ui.viewMonth << " entry " << e;
            }
            ReferenceFreeOccupancy();
        }
    }
}

// ===========================================================================
// Bringing a dropped cache up to date
// ===========================================================================

// The whole reservation cache against a fresh load as first written, and the
// walks of the given days.
static void ExpectCacheEqualsAFreshReferenceLoad(const std::vector<AskedDay>& days, int serviceCount)
{
    // Reloads the reference side so it reads the rows as they are now, not as they were at the
    // last load.
    ReferenceFreeReservationCache();
    ASSERT_EQ(ReferenceLoadReservationCache(), 0);
    // The caller has dropped the store's cache, so this lookup reloads it from the same rows.
    ASSERT_NE(FirstReservationOn(1, 1, 1, 2000), -3);
    const ReservationCacheData& r = ReservationCache;
    const ReservationCacheData& rr = ReferenceReservationCache;
    ASSERT_EQ(r.count, rr.count);
    for (int i = 0; i < r.count; i++) {
        // ASSERT here, since after one differing id the remaining entries would be compared
        // against the wrong rows.
        ASSERT_EQ(r.ids[i], rr.ids[i]) << i;
        EXPECT_EQ(r.serviceIds[i], rr.serviceIds[i]) << i;
        EXPECT_EQ(r.covers[i], rr.covers[i]) << i;
        EXPECT_EQ(memcmp(r.dateTexts[i], rr.dateTexts[i], kDateTextSize), 0) << i;
    }
    // Service ids 0 to serviceCount+1 include one below and one above the shape's range.
    for (const AskedDay& d : days)
        for (int s = 0; s <= serviceCount + 1; s++)
            EXPECT_EQ(WalkDay(FirstReservationOn, NextReservationOn, s, d),
                      WalkDay(ReferenceFirstReservationOn, ReferenceNextReservationOn, s, d));
}

TEST_F(CachesReferenceTest, CacheReloadedAfterTheStoresOwnWritesEqualsAFreshLoad)
{
    const RandomStoreShape& shape = kShapes[1];
    OpenRandomStore(shape);
    unsigned random = 11;
    // Returns 0 to limit-1 from its own fixed sequence; limit must be positive.
    auto next = [&random](int limit) {
        random = random * 1103515245u + 12345u;
        return (int)((random >> 8) % (unsigned)limit);
    };
    // Every day the writes can move a reservation to or from.
    std::vector<AskedDay> days;
    for (int day = 1; day <= 31; day++)
        days.push_back({day, shape.firstMonth, shape.firstYear});
    for (int step = 0; step < 40; step++) {
        // Writes of one or a few actions, as the click actions make them, now
        // and then inside a transaction that is kept or rolled back.
        int transaction = next(3);
        if (transaction) {
            ASSERT_EQ(BeginStoreWrite(), 0);
        }
        int actions = 1 + next(3);
        for (int a = 0; a < actions; a++) {
            // Takes the last cached id as the largest, or 1 for an empty cache. Ids up to
            // largest+2 then include ones no row has.
            int largest = ReservationCache.count > 0 ? ReservationCache.ids[ReservationCache.count - 1] : 1;
            int id = 1 + next(largest + 2);
            ui.selDay = (unsigned)(1 + next(28));
            ui.selMonth = (unsigned)shape.firstMonth;
            ui.selYear = (unsigned)shape.firstYear;
            ui.reservationServiceId = 1 + next(shape.services);
            switch (next(4)) {
            case 0:
                // The fallthrough below gives the new id every field write of case 1.
                id = NewReservation();
                [[fallthrough]]; // a new record gets every field
            case 1:
                SetReservationName(id, "step");
                SetReservationPeople(id, next(12));
                SetReservationService(id, ui.reservationServiceId);
                SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear);
                break;
            case 2:
                ui.currentReservationId = id;
                // Deletes and then touches the same id, so a write reaches a row that is already
                // deleted.
                DeleteReservation(ui.currentReservationId);
                TouchReservation(ui.currentReservationId);
                break;
            default:
                // Writes to the other tables come between, as the settings do.
                ui.tableNumber = 1 + next(5);
                SetTableNumber(1, ui.tableNumber);
                SetServiceName(2, "renamed");
                break;
            }
        }
        if (transaction == 1)
            EXPECT_EQ(CommitStoreWrite(), 0);
        else if (transaction == 2)
            RollbackStoreWrite();
        // Drops the store's cache so the next lookup reloads it from the current rows.
        FreeReservationCache();
        ExpectCacheEqualsAFreshReferenceLoad(days, shape.services);
        // ASSERT in the helper only returns from the helper, so the step loop is stopped here.
        if (HasFatalFailure())
            return;
    }
}

TEST_F(CachesReferenceTest, WritesThatTheStoreDidNotMakeAreSeenAfterTheDrop)
{
    OpenRandomStore(kShapes[0]);
    std::vector<AskedDay> days = {{5, 2, 2024}, {6, 2, 2024}};
    // Live reservations to write to.
    std::vector<int> live(ReservationCache.ids + 2, ReservationCache.ids + 12);
    // Writes through Sql directly, around the store's own write functions.
    auto set = [this](const char* what, int id) {
        Sql(std::string("UPDATE RESERVATIONS SET ") + what + " WHERE id=" + std::to_string(id));
    };

    // A statement run directly on the connection, between two store writes.
    SetReservationName(live[0], "store");
    set("people=41, date='2024-02-05 00:00:00'", live[1]);
    SetReservationName(live[2], "store");
    FreeReservationCache();
    // 4 is the service count of kShapes[0].
    ExpectCacheEqualsAFreshReferenceLoad(days, 4);
    EXPECT_EQ(CachedPeople(live[1]), 41);

    // One after the last store write.
    SetReservationPeople(live[3], 3);
    set("deleted=1", live[4]);
    FreeReservationCache();
    ExpectCacheEqualsAFreshReferenceLoad(days, 4);
    // A row deleted outside the store is no longer cached after the reload, so its covers lookup
    // gives -1.
    EXPECT_EQ(CachedPeople(live[4]), -1);

    // A trigger that writes another reservation with a store write.
    Sql("CREATE TRIGGER also AFTER UPDATE OF name ON RESERVATIONS BEGIN "
        "UPDATE RESERVATIONS SET people=42 WHERE id=" + std::to_string(live[5]) + "; END");
    // The name write fires the trigger, which sets people to 42 on live[5], a row the store did
    // not write to.
    SetReservationName(live[6], "store");
    FreeReservationCache();
    ExpectCacheEqualsAFreshReferenceLoad(days, 4);
    EXPECT_EQ(CachedPeople(live[5]), 42);
    Sql("DROP TRIGGER also");

    // Another program's commit.
    SetReservationPeople(live[7], 2);
    sqlite3* other = nullptr;
    // A second connection to the same file commits its update and closes before the cache is
    // dropped.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    std::string update = "UPDATE RESERVATIONS SET people=43 WHERE id=" + std::to_string(live[8]);
    ASSERT_EQ(sqlite3_exec(other, update.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    FreeReservationCache();
    ExpectCacheEqualsAFreshReferenceLoad(days, 4);
    EXPECT_EQ(CachedPeople(live[8]), 43);
}

TEST_F(CachesReferenceTest, ACacheDroppedWithTheStoreClosedIsLoadedWholeFromTheNextStore)
{
    OpenRandomStore(kShapes[0]);
    SetReservationPeople(3, 5);
    // Closes the store before the drop, so the cache is freed with no store open.
    CloseStore();
    FreeReservationCache();
    EXPECT_EQ(ReservationCache.loaded, 0);
    // Another file entirely: nothing of the first may remain.
    unlink(path.c_str());
    ASSERT_EQ(OpenFreshStore(0), 0);
    // No days to walk: only the contents are compared, and they must come from the new file alone.
    ExpectCacheEqualsAFreshReferenceLoad({}, 4);
    // Only the fresh store's own two rows.
    EXPECT_EQ(ReservationCache.count, 2);
}
