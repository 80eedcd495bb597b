// Table assignment on a real store: the worked day of the seed categories,
// the preference rules, the edge categories and the table texts.
#include "tests/seating/alloc_failure.h"
#include "tests/seating/seating_fixture.h"

#include <string.h>

using SeatingTest = SeatingStoreTest;

static const std::vector<std::pair<int, int>> kSeedCategories = {{2, 5}, {4, 4}, {8, 3}};

TEST_F(SeatingTest, WorkedDaySeatsFourPartiesAndLeavesTwentySixSeats)
{
    AddReservation(1, 5, "2024-03-14");
    AddReservation(1, 3, "2024-03-14");
    AddReservation(1, 12, "2024-03-14");
    AddReservation(1, 1, "2024-03-14");

    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.reservationCount, 4);
    EXPECT_EQ(s.totalSeats, 50);
    EXPECT_EQ(s.freeSeats, 26);
    EXPECT_EQ(s.tables, (std::vector<std::string>{"4,2", "4", "8,4", "2"}));
}

TEST_F(SeatingTest, PartyThatRunsOutKeepsWhatItTookAndLaterPartiesFindNothing)
{
    AddReservation(1, 5, "2024-03-14");
    AddReservation(1, 3, "2024-03-14");
    AddReservation(1, 12, "2024-03-14");
    AddReservation(1, 1, "2024-03-14");
    AddReservation(1, 30, "2024-03-14");
    AddReservation(1, 2, "2024-03-14");

    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.reservationCount, 6);
    EXPECT_EQ(s.totalSeats, 50);
    EXPECT_EQ(s.freeSeats, 0);
    EXPECT_EQ(s.tables, (std::vector<std::string>{"4,2", "4", "8,4", "2", "8,8,4,2,2,2", ""}));
}

TEST_F(SeatingTest, OnePartyGetsTheSmallestSlackPreferringOneTable)
{
    struct Case {
        std::vector<std::pair<int, int>> categories;
        int party;
        const char* tables;
        int result;
        int freeSeats;
    };
    const Case cases[] = {
        {{{2, 5}, {4, 4}}, 3, "4", 0, 22},            // exact fit at k=1 before two 2-seat tables
        {kSeedCategories, 6, "4,2", 0, 44},           // combination at k=0 before an 8 at k=2
        {kSeedCategories, 7, "8", 0, 42},
        {kSeedCategories, 9, "8,2", 0, 40},           // found at k=1
        {kSeedCategories, 12, "8,4", 0, 38},
        {kSeedCategories, 8, "8", 0, 42},
        {{{10, 2}}, 1, "10", 0, 10},                  // seated at k=9
        {{{10, 2}}, 21, "10,10", 1, 0},               // no room: result 1, tables stay listed
        {{{2, 1}, {8, 1}}, 9, "8,2", 0, 0},
        {{{3, 4}}, 2, "3", 0, 9},
        {{{100, 1}}, 100, "100", 0, 0},               // a capacity above 99 is written whole
    };
    for (const Case& c : cases) {
        UseCategories(c.categories);
        Sql("UPDATE RESERVATIONS SET deleted=1");
        AddReservation(2, c.party, "2024-03-14");
        Seating s = Seat(2, 14, 3, 2024);
        EXPECT_EQ(s.result, c.result) << "party " << c.party;
        EXPECT_EQ(s.freeSeats, c.freeSeats) << "party " << c.party;
        ASSERT_EQ(s.tables.size(), 1u) << "party " << c.party;
        EXPECT_EQ(s.tables[0], c.tables) << "party " << c.party;
    }
}

TEST_F(SeatingTest, CategoriesOfEqualCapacitySeatLikeOneCategoryOfAllTheirTables)
{
    // 4-seat tables split over two categories (lower id and higher id) with
    // the 2-seat category between them in id order.
    UseCategories({{4, 1}, {2, 2}, {4, 1}});
    AddReservation(1, 4, "2024-03-14");   // exact fit
    AddReservation(1, 6, "2024-03-14");   // combination from the other 4-seat category
    AddReservation(1, 4, "2024-03-14");   // only 2-seat tables remain
    Seating split = Seat(1, 14, 3, 2024);

    Sql("UPDATE RESERVATIONS SET deleted=1");
    UseCategories({{4, 2}, {2, 2}});
    AddReservation(1, 4, "2024-03-14");
    AddReservation(1, 6, "2024-03-14");
    AddReservation(1, 4, "2024-03-14");
    Seating merged = Seat(1, 14, 3, 2024);

    EXPECT_EQ(split.tables, (std::vector<std::string>{"4", "4,2", "2"}));
    EXPECT_EQ(split.result, 1);
    EXPECT_EQ(split.tables, merged.tables);
    EXPECT_EQ(split.result, merged.result);
    EXPECT_EQ(split.totalSeats, merged.totalSeats);
}

TEST_F(SeatingTest, CategoryOfNoSeatIsPassedOverAndTheWalksEnd)
{
    UseCategories({{0, 3}, {2, 2}});
    AddReservation(1, 3, "2024-03-14");
    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.totalSeats, 4);
    EXPECT_EQ(s.freeSeats, 0);
    EXPECT_EQ(s.tables, (std::vector<std::string>{"2,2"}));

    UseCategories({{0, 5}});
    Sql("UPDATE RESERVATIONS SET deleted=1");
    AddReservation(1, 1, "2024-03-14");
    s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.totalSeats, 0);
    EXPECT_EQ(s.freeSeats, 0);
    EXPECT_EQ(s.tables, (std::vector<std::string>{""}));
}

TEST_F(SeatingTest, CategoriesBeyondTheHundredAndTwentyEighthAreIgnored)
{
    // 128 one-seat tables in 128 categories, then two 50-seat categories that
    // do not fit in the list: the party of 50 is seated on one-seat tables.
    std::vector<std::pair<int, int>> categories(kMaxCategories, std::make_pair(1, 1));
    categories.push_back({50, 1});
    categories.push_back({50, 1});
    UseCategories(categories);
    AddReservation(1, 50, "2024-03-14");

    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.totalSeats, 128);
    EXPECT_EQ(s.freeSeats, 78);
    std::string fifty = "1";
    for (int i = 1; i < 50; i++)
        fifty += ",1";
    EXPECT_EQ(s.tables, (std::vector<std::string>{fifty}));
}

TEST_F(SeatingTest, TableTextIsCutAtTwoHundredFiftyFiveCharacters)
{
    UseCategories({{1, 300}});
    AddReservation(1, 200, "2024-03-14");
    AddReservation(1, 1, "2024-03-14");

    char* texts = nullptr;
    int total = 0, free = 0, count = 0;
    ASSERT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts), 0);
    ASSERT_NE(texts, nullptr);
    EXPECT_EQ(free, 99);
    EXPECT_EQ(strnlen(texts, kTableTextSize), 255u);
    EXPECT_EQ(texts[254], '1');
    EXPECT_STREQ(texts + kTableTextSize, "1");
    ::free(texts);
}

TEST_F(SeatingTest, TableTextNeverEndsInANumberCutShort)
{
    // 90 tables of 14 seats for a party of 1250: "14" and 83 more ",14" make
    // 254 characters; the 85th table would not fit whole and is left out.
    UseCategories({{14, 90}});
    AddReservation(1, 1250, "2024-03-14");
    char* texts = nullptr;
    int total = 0, free = 0, count = 0;
    ASSERT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts), 0);
    ASSERT_NE(texts, nullptr);
    std::string text(texts);
    EXPECT_EQ(text.size(), 254u);
    EXPECT_EQ(text.substr(text.size() - 3), ",14");
    ::free(texts);
}

TEST_F(SeatingTest, SeatingGoesOnWithoutTextsWhenTheirBlockCannotBeAllocated)
{
    SKIP_WITHOUT_ALLOCATION_FAILURES();
    AddReservation(1, 5, "2024-03-14");
    AddReservation(1, 3, "2024-03-14");
    AddReservation(1, 12, "2024-03-14");
    FirstReservationOn(1, 14, 3, 2024); // the caches load before the failure is armed
    LoadTableCategoryCache();

    char* texts = nullptr;
    int total = 0, free = 0, count = 0;
    ArmCallocFailure(3, kTableTextSize);
    int result = ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts);
    DisarmCallocFailure();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(texts, nullptr);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(total, 50);
    EXPECT_EQ(free, 28);
}

TEST_F(SeatingTest, RestaurantWithoutCategoriesSeatsNobody)
{
    UseCategories({});
    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.totalSeats, 0);
    EXPECT_EQ(s.freeSeats, 0);
    EXPECT_EQ(s.reservationCount, 0);

    AddReservation(1, 1, "2024-03-14");
    s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 1);
    EXPECT_EQ(s.totalSeats, 0);
    EXPECT_EQ(s.freeSeats, 0);
    EXPECT_EQ(s.reservationCount, 1);
}

TEST_F(SeatingTest, DayWithoutReservationsLeavesEverySeatFreeAndAllocatesNoTexts)
{
    // Reservations of another service, another day, another month and year.
    AddReservation(2, 4, "2024-03-14");
    AddReservation(1, 4, "2024-03-15");
    AddReservation(1, 4, "2024-04-14");
    AddReservation(1, 4, "2023-03-14");

    char sentinel = 0;
    char* texts = &sentinel;
    int total = 0, free = 0, count = -1;
    EXPECT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts), 0);
    EXPECT_EQ(texts, &sentinel);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(total, 50);
    EXPECT_EQ(free, 50);
}

TEST_F(SeatingTest, PartyWithoutCoversIsCountedButTakesNoTable)
{
    AddReservation(1, 0, "2024-03-14");
    AddReservation(1, 7, "2024-03-14");
    AddReservation(1, -3, "2024-03-14");
    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.reservationCount, 3);
    EXPECT_EQ(s.freeSeats, 42);
    EXPECT_EQ(s.tables, (std::vector<std::string>{"", "8", ""}));
}

TEST_F(SeatingTest, OptionalOutputsMayBeLeftOut)
{
    AddReservation(1, 5, "2024-03-14");
    int total = 0, free = 0;
    EXPECT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, nullptr, nullptr), 0);
    EXPECT_EQ(total, 50);
    EXPECT_EQ(free, 44);
}

TEST_F(SeatingTest, UnreadableCategoryDataFailsWithoutWritingTheOutputs)
{
    AddReservation(1, 5, "2024-03-14");
    const char* damages[] = {"capacity=-1", "number=-2"};
    for (const char* damage : damages) {
        UseCategories({{2, 5}, {4, 4}});
        Sql(std::string("UPDATE RESOURCES SET ") + damage + " WHERE deleted=0 AND capacity=4");
        FreeTableCategoryCache();
        char sentinel = 0;
        char* texts = &sentinel;
        int total = 0, free = -7, count = -7;
        EXPECT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts), -1) << damage;
        EXPECT_EQ(free, -7) << damage;
        EXPECT_EQ(count, -7) << damage;
        EXPECT_EQ(texts, &sentinel) << damage;
    }
}

TEST_F(SeatingTest, ResultDoesNotDependOnTheTimeOfDayOrOnDeletedRecords)
{
    Sql("INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) "
        "values('late',12,'','',1,'2024-03-14 21:30:00',DATETIME('NOW'),DATETIME('NOW'),0)");
    AddReservation(1, 8, "2024-03-14");
    int gone = AddReservation(1, 20, "2024-03-14");
    Sql("UPDATE RESERVATIONS SET deleted=1 WHERE id=" + std::to_string(gone));
    Sql("UPDATE RESOURCES SET deleted=1 WHERE name='duo'");
    FreeReservationCache();
    FreeTableCategoryCache();

    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.reservationCount, 2);
    EXPECT_EQ(s.totalSeats, 40);
    EXPECT_EQ(s.freeSeats, 20);
    EXPECT_EQ(s.tables, (std::vector<std::string>{"8,4", "8"}));
}
