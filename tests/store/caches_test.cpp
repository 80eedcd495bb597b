// The three record caches: their contents, order and counts, the walk over a
// service's reservations of one day, and dropping and rebuilding after writes.
#include "tests/store/store_queries.h"
#include "tests/test_support.h"

#include "store/store.h"
#include "ui/ui_state.h"

#include <string>
#include <vector>

// Copies the first count values of one cache column into a vector, so a whole column can be
// compared and printed at once; a count of 0 gives an empty vector.
static std::vector<int> CachedIds(const int* ids, int count)
{
    return std::vector<int>(ids, ids + count);
}

// Every reservation id of that service on that day, as a caller walks them.
static std::vector<int> ReservationsOn(int serviceId, int day, int month, int year)
{
    std::vector<int> ids;
    // The walk ends at the first negative result. FirstReservationOn loads the cache when it is
    // not loaded, and NextReservationOn only continues from the id it is given.
    for (int id = FirstReservationOn(serviceId, day, month, year); id >= 0;
         id = NextReservationOn(id, serviceId, day, month, year))
        ids.push_back(id);
    return ids;
}

// ===========================================================================
// Services and table categories
// ===========================================================================

TEST_F(StoreTest, ServiceCacheHoldsLiveServicesInIdOrder)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // Service 1 is marked deleted straight in the file before any load, so the first load leaves
    // it out and ids 2 to 4 remain.
    Sql("UPDATE SERVICES SET deleted=1 WHERE id=1");
    // The result is the first cached id: 2 here, -1 for an empty cache, and 1 for the single late
    // service below.
    EXPECT_EQ(LoadServiceCache(), 2);
    EXPECT_EQ(ServiceCache.loaded, 1);
    EXPECT_EQ(ServiceCache.count, 3);
    EXPECT_EQ(CachedIds(ServiceCache.ids, ServiceCache.count), (std::vector<int>{2, 3, 4}));
}

TEST_F(StoreTest, ServiceCacheWithoutServicesIsLoadedEmptyAndNotReread)
{
    // With argument 2 the fresh store holds no service, so the load finds nothing and still marks
    // the cache loaded.
    ASSERT_EQ(OpenFreshStore(2), 0);
    EXPECT_EQ(LoadServiceCache(), -1);
    EXPECT_EQ(ServiceCache.loaded, 1);
    EXPECT_EQ(ServiceCache.count, 0);

    // Loaded means no statement runs again until the cache is dropped.
    Sql("INSERT INTO SERVICES(name,deleted) values('late',0)");
    // Still -1 although a row was inserted: the cache is loaded and empty, so no statement runs
    // again.
    EXPECT_EQ(LoadServiceCache(), -1);
    FreeServiceCache();
    EXPECT_EQ(ServiceCache.loaded, 0);
    // After the drop, the reload reads the row inserted by plain SQL and returns its id, 1.
    EXPECT_EQ(LoadServiceCache(), 1);
    EXPECT_EQ(ServiceCache.count, 1);
}

TEST_F(StoreTest, TableCategoryCacheHoldsSeatsAndNumbersInIdOrder)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    // The result is the first category id, 1.
    EXPECT_EQ(LoadTableCategoryCache(), 1);
    ASSERT_EQ(TableCategoryCache.count, 3);
    const TableCategoryCacheData& c = TableCategoryCache;
    EXPECT_EQ(CachedIds(c.ids, c.count), (std::vector<int>{1, 2, 3}));
    // Capacities and numbers run parallel to ids: index i of each column belongs to the same
    // category, so category 3 has 8 seats and number 3.
    EXPECT_EQ(CachedIds(c.capacities, c.count), (std::vector<int>{2, 4, 8}));
    EXPECT_EQ(CachedIds(c.numbers, c.count), (std::vector<int>{5, 4, 3}));
}

TEST_F(StoreTest, TableCategoryCacheReflectsAWriteOnlyOnceDropped)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    ASSERT_EQ(LoadTableCategoryCache(), 1);
    // The delete and the capacity change reach the file, but the loaded cache keeps its three old
    // entries until it is dropped.
    ASSERT_EQ(DeleteTableCategory(1), 0);
    ui.tableCapacity = 6;
    ASSERT_EQ(SetTableCapacity(3, ui.tableCapacity), 0);
    EXPECT_EQ(LoadTableCategoryCache(), 1);
    EXPECT_EQ(TableCategoryCache.count, 3);

    FreeTableCategoryCache();
    // The reload now starts at id 2, because category 1 is gone, and category 3 shows the new
    // capacity of 6.
    EXPECT_EQ(LoadTableCategoryCache(), 2);
    const TableCategoryCacheData& c = TableCategoryCache;
    EXPECT_EQ(CachedIds(c.ids, c.count), (std::vector<int>{2, 3}));
    EXPECT_EQ(CachedIds(c.capacities, c.count), (std::vector<int>{4, 6}));
}

TEST_F(StoreTest, DroppingOneCacheLeavesTheOthersLoaded)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    LoadServiceCache();
    LoadTableCategoryCache();
    // Loads the reservation cache as a side effect; the id it returns is not needed here.
    FirstReservationOn(1, 1, 1, 2024);
    // Freeing resets only the service cache, to unloaded with null ids; the other two stay loaded.
    FreeServiceCache();
    EXPECT_EQ(ServiceCache.loaded, 0);
    EXPECT_EQ(ServiceCache.ids, nullptr);
    EXPECT_EQ(TableCategoryCache.loaded, 1);
    EXPECT_EQ(ReservationCache.loaded, 1);
    // Dropping an unloaded cache does nothing.
    FreeServiceCache();
    EXPECT_EQ(ServiceCache.count, 0);
}

TEST_F(StoreTest, CachesOfAClosedStoreAreEmpty)
{
    // The fixture leaves the store closed, so every load reports -1 and the reservation cache
    // stays at 0 rows.
    EXPECT_EQ(LoadServiceCache(), -1);
    EXPECT_EQ(LoadTableCategoryCache(), -1);
    EXPECT_EQ(FirstReservationOn(1, 14, 3, 2024), -1);
    EXPECT_EQ(ReservationCache.count, 0);
}

// ===========================================================================
// Reservations of one service on one day
// ===========================================================================

TEST_F(StoreTest, SeedReservationsAreFoundOnTheFirstServiceOfToday)
{
    // The seeds are dated on the day the store first starts, so dates read before and after
    // opening bound it even across midnight.
    std::string before = LocalDateText();
    ASSERT_EQ(OpenFreshStore(0), 0);
    std::string after = LocalDateText();
    // The day the seeds carry: the day of the first start, on either side of midnight.
    std::string today = QueryText("SELECT substr(date,1,10) FROM RESERVATIONS WHERE id=1");
    ASSERT_TRUE(IsLocalDateBetween(today, before, after));
    // The stored date text begins with year, month and day at fixed positions: characters 0 to 3,
    // 5 and 6, then 8 and 9.
    int year = std::stoi(today.substr(0, 4));
    int month = std::stoi(today.substr(5, 2));
    int day = std::stoi(today.substr(8, 2));
    EXPECT_EQ(ReservationsOn(1, day, month, year), (std::vector<int>{1, 2}));
    // Service 2 has no seed reservation, so its walk is empty.
    EXPECT_EQ(ReservationsOn(2, day, month, year), (std::vector<int>{}));
}

// Reservations of several services and days, the seeds deleted. Ids 3 on.
class ReservationCacheTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(OpenFreshStore(0), 0);
        // Seeds 1 and 2 are deleted first, so only the rows added below are live. Each Add takes
        // the next id from NewReservation, which gives the ids noted on each line.
        Sql("UPDATE RESERVATIONS SET deleted=1");
        Add(1, "2024-03-05 19:30:00", 4); // 3
        Add(2, "2024-03-05 00:00:00", 2); // 4: same day, other service
        Add(1, "2024-04-05 00:00:00", 3); // 5: same day number, other month
        Add(1, "2023-03-05 00:00:00", 6); // 6: same day and month, other year
        Add(1, "", 2);                    // 7: no date
        Add(1, "2024-03-05 08:00:00", 8); // 8: same day, earlier in the day, larger id
        Add(1, "2024-03-15 00:00:00", 1); // 9: other day of the same month
        Add(1, "2024-03-05 00:00:00", 5); // 10: deleted below
        // Id 10 would match service 1 on 5 March 2024; deleting it checks that deleted rows are
        // kept out of the cache.
        Sql("UPDATE RESERVATIONS SET deleted=1 WHERE id=10");
    }
    // People and service go through the store's own setters. The date text is written raw with
    // SQL, so a case can hold an empty text or any time of day.
    static void Add(int service, const char* date, int covers)
    {
        int id = NewReservation();
        ASSERT_GE(id, 0);
        ASSERT_EQ(SetReservationPeople(id, covers), 0);
        ui.reservationServiceId = service;
        ASSERT_EQ(SetReservationService(id, ui.reservationServiceId), 0);
        Sql(std::string("UPDATE RESERVATIONS SET date='") + date + "' WHERE id=" + std::to_string(id));
    }
    // The failing statement is printed with the assertion. The error text is freed whether or not
    // one was set.
    static void Sql(const std::string& sql)
    {
        char* err = nullptr;
        ASSERT_EQ(sqlite3_exec(Store.db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql;
        sqlite3_free(err);
    }
};

TEST_F(ReservationCacheTest, CacheHoldsEveryLiveReservationInIdOrder)
{
    // The first walk loads the cache; its first match on 5 March 2024 for service 1 is id 3.
    ASSERT_EQ(FirstReservationOn(1, 5, 3, 2024), 3);
    const ReservationCacheData& c = ReservationCache;
    // Seven rows: ids 3 to 9. The seeds and id 10 are deleted.
    EXPECT_EQ(c.count, 7);
    EXPECT_EQ(CachedIds(c.ids, c.count), (std::vector<int>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(CachedIds(c.serviceIds, c.count), (std::vector<int>{1, 2, 1, 1, 1, 1, 1}));
    EXPECT_EQ(CachedIds(c.covers, c.count), (std::vector<int>{4, 2, 3, 6, 2, 8, 1}));
    // Date texts are kept as stored; index 4 is id 7, whose date is empty.
    EXPECT_STREQ(c.dateTexts[0], "2024-03-05 19:30:00");
    EXPECT_STREQ(c.dateTexts[4], "");
}

// One walk: service and date, then the ids it must give, in order.
struct DayCase {
    int service, day, month, year;
    std::vector<int> ids;
};

// Names each parameter in test output by its service and date rather than by its raw bytes.
static void PrintTo(const DayCase& c, std::ostream* out)
{
    *out << "service " << c.service << " on " << c.day << "/" << c.month << "/" << c.year;
}

class ReservationDayTest : public ReservationCacheTest,
                           public ::testing::WithParamInterface<DayCase> {};

TEST_P(ReservationDayTest, WalkGivesThatServiceAndDayInIdOrder)
{
    const DayCase& c = GetParam();
    EXPECT_EQ(ReservationsOn(c.service, c.day, c.month, c.year), c.ids);
}

INSTANTIATE_TEST_SUITE_P(
    Days, ReservationDayTest,
    ::testing::Values(
        // Ascending ids whatever the time of day; other service, month, year, day and the
        // deleted reservation skipped.
        DayCase{1, 5, 3, 2024, {3, 8}},
        DayCase{2, 5, 3, 2024, {4}},
        DayCase{1, 5, 4, 2024, {5}},
        DayCase{1, 5, 3, 2023, {6}},
        DayCase{1, 15, 3, 2024, {9}},
        DayCase{3, 5, 3, 2024, {}},
        DayCase{1, 6, 3, 2024, {}},
        // An empty date text matches no day at all, not even the day of zeros.
        DayCase{1, 0, 0, 0, {}}));

TEST_F(ReservationCacheTest, NextReservationOnEndsAtTheLastPositionOrAnUnknownId)
{
    // Loads the cache before the calls to NextReservationOn below, which never load it themselves.
    ASSERT_EQ(FirstReservationOn(1, 5, 3, 2024), 3);
    EXPECT_EQ(NextReservationOn(9, 1, 15, 3, 2024), -1); // 9 is the last cached id
    EXPECT_EQ(NextReservationOn(10, 1, 5, 3, 2024), -1); // deleted, so not cached
    // Id 1 is a deleted seed, absent from the cache, so the walk ends instead of restarting.
    EXPECT_EQ(NextReservationOn(1, 1, 5, 3, 2024), -1);
    // From 3 the walk passes over ids 4 to 7 (other service, month, year, and no date) and lands
    // on 8.
    EXPECT_EQ(NextReservationOn(3, 1, 5, 3, 2024), 8);
}

TEST_F(ReservationCacheTest, NextReservationOnNeverLoadsTheCache)
{
    // Without an earlier FirstReservationOn the cache is unloaded and the call gives -1, so a walk
    // must start with FirstReservationOn.
    EXPECT_EQ(NextReservationOn(3, 1, 5, 3, 2024), -1);
    EXPECT_EQ(ReservationCache.loaded, 0);
}

TEST_F(ReservationCacheTest, CachedPeopleGivesTheCoversOfACachedReservation)
{
    // CachedPeople reads only a loaded cache and never loads it.
    EXPECT_EQ(CachedPeople(3), -1); // unloaded, and not loaded by the call
    EXPECT_EQ(ReservationCache.loaded, 0);
    FirstReservationOn(1, 5, 3, 2024);
    EXPECT_EQ(CachedPeople(3), 4);
    EXPECT_EQ(CachedPeople(8), 8);
    EXPECT_EQ(CachedPeople(9), 1);
    // Id 10 is deleted and id 99 never existed; both give -1.
    EXPECT_EQ(CachedPeople(10), -1);
    EXPECT_EQ(CachedPeople(99), -1);
}

TEST_F(ReservationCacheTest, AddedReservationIsFoundOnceTheCacheIsDropped)
{
    // This walk loads the cache before the new reservation exists.
    ASSERT_EQ(ReservationsOn(2, 5, 3, 2024), (std::vector<int>{4}));
    int id = NewReservation();
    // Id 11, not 10: the deleted row 10 still holds its id.
    ASSERT_EQ(id, 11);
    SetReservationPeople(id, 7);
    ui.reservationServiceId = 2;
    SetReservationService(id, ui.reservationServiceId);
    ui.selDay = 5;
    ui.selMonth = 3;
    ui.selYear = 2024;
    SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear);
    // The new reservation matches service 2 on 5 March, but the loaded cache does not see it yet.
    EXPECT_EQ(ReservationsOn(2, 5, 3, 2024), (std::vector<int>{4}));

    FreeReservationCache();
    EXPECT_EQ(ReservationCache.loaded, 0);
    // After the drop the walk reloads and finds it after 4, in id order.
    EXPECT_EQ(ReservationsOn(2, 5, 3, 2024), (std::vector<int>{4, 11}));
    EXPECT_EQ(CachedPeople(11), 7);
}

TEST_F(ReservationCacheTest, MovedAndDeletedReservationsFollowAfterTheDrop)
{
    ui.currentReservationId = 3;
    // Deletes 3 and moves 8 to the 15th, with no cache loaded. The walks below load after the drop
    // and see both changes.
    ASSERT_EQ(DeleteReservation(ui.currentReservationId), 0);
    ui.selDay = 15;
    ui.selMonth = 3;
    ui.selYear = 2024;
    ASSERT_EQ(SetReservationDate(8, ui.selDay, ui.selMonth, ui.selYear), 0);
    FreeReservationCache();
    EXPECT_EQ(ReservationsOn(1, 5, 3, 2024), (std::vector<int>{}));
    // Id 8 now joins 9 on the 15th, still in id order.
    EXPECT_EQ(ReservationsOn(1, 15, 3, 2024), (std::vector<int>{8, 9}));
}

TEST_F(StoreTest, NoLiveReservationMatchesNoDay)
{
    ASSERT_EQ(OpenFreshStore(0), 0);
    Sql("UPDATE RESERVATIONS SET deleted=1");
    // With no live row, no day of March matches.
    for (int day = 1; day <= 31; day++)
        EXPECT_EQ(FirstReservationOn(1, day, 3, 2024), -1) << day;
    // A load that finds no rows still marks the cache loaded, with 0 rows.
    EXPECT_EQ(ReservationCache.loaded, 1);
    EXPECT_EQ(ReservationCache.count, 0);
    EXPECT_EQ(CachedPeople(1), -1);
}
