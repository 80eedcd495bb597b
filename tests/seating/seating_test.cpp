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

// A party that finds no room gives back what its failed walks took: the
// couple booked after it is seated on a table the big party would have held.
TEST_F(SeatingTest, PartyThatFindsNoRoomHoldsNoTableAndLaterPartiesAreSeated)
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
    EXPECT_EQ(s.tables, (std::vector<std::string>{"4,2", "4", "8,4", "2", "", "2"}));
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
        {{{10, 2}}, 21, "", 1, 0},                    // no room: result 1, no table held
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

    EXPECT_EQ(split.tables, (std::vector<std::string>{"4", "4,2", ""}));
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
    ArmCallocFailure(3, kTableTextSize + 1); // each party's text and its unseated mark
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

// ===========================================================================
// The evening: statuses, kept tables, the room for one more party
// ===========================================================================

static void SetEvening(SeatingStoreTest* t, int id, int status, const char* tables)
{
    (void)t;
    char sql[160];
    snprintf(sql, sizeof sql, "UPDATE RESERVATIONS SET status=%d,tables=%s%s%s WHERE id=%d", status,
             tables ? "'" : "", tables ? tables : "NULL", tables ? "'" : "", id);
    ASSERT_EQ(ExecStatement(sql, nullptr, nullptr, nullptr), 0);
    FreeReservationCache();
}

TEST_F(SeatingTest, NoShowsAndCancelledTakeNoTableAndKeptTablesComeFirst)
{
    int a = AddReservation(1, 4, "2024-03-14");
    int b = AddReservation(1, 2, "2024-03-14");
    int c = AddReservation(1, 2, "2024-03-14");
    int d = AddReservation(1, 6, "2024-03-14");
    (void)b;
    SetEvening(this, a, kStatusArrived, "8"); // sat at an 8-seat table when it came
    SetEvening(this, c, kStatusNoShow, nullptr);
    SetEvening(this, d, kStatusCancelled, nullptr);
    Seating s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.result, 0);
    EXPECT_EQ(s.reservationCount, 4);
    EXPECT_EQ(s.tables, (std::vector<std::string>{"8", "2", "", ""}));
    EXPECT_EQ(s.freeSeats, 40);

    // A kept table that no longer exists is still shown (it is what the party
    // had) but frees no seat the restaurant has not.
    UseCategories({{2, 5}, {4, 4}});
    s = Seat(1, 14, 3, 2024);
    EXPECT_EQ(s.tables, (std::vector<std::string>{"8", "2", "", ""}));
    EXPECT_EQ(s.freeSeats, 26 - 2);
}

// The host's complaint: cancelling one couple moved three other parties.
// Once they have arrived, their tables are kept and nothing moves.
TEST_F(SeatingTest, ArrivedPartiesKeepTheirTablesWhenAnEarlierBookingIsCancelled)
{
    UseCategories({{2, 3}, {4, 1}, {8, 1}});
    int couple = AddReservation(1, 2, "2024-03-14");
    int ids[2] = {AddReservation(1, 3, "2024-03-14"), AddReservation(1, 6, "2024-03-14")};
    Seating before = Seat(1, 14, 3, 2024);
    ASSERT_EQ(before.tables, (std::vector<std::string>{"2", "4", "8"}));
    for (int i = 0; i < 2; i++)
        SetEvening(this, ids[i], kStatusArrived, before.tables[(size_t)i + 1].c_str());

    SetEvening(this, couple, kStatusCancelled, nullptr);
    EXPECT_EQ(Seat(1, 14, 3, 2024).tables, (std::vector<std::string>{"", "4", "8"}));

    // Without kept tables the same cancel reseats the party of 6 afresh.
    for (int i = 0; i < 2; i++)
        SetEvening(this, ids[i], kStatusBooked, nullptr);
    EXPECT_EQ(Seat(1, 14, 3, 2024).tables, (std::vector<std::string>{"", "4", "2,2,2"}));
}

TEST_F(SeatingTest, RoomForOneMorePartyIsToldWithItsTablesOrWhatItLacks)
{
    // The worked day: 5, 3, 12 and 1 covers leave 2 x 3, 4 x 1 and 8 x 2.
    int first = AddReservation(1, 5, "2024-03-14");
    AddReservation(1, 3, "2024-03-14");
    AddReservation(1, 12, "2024-03-14");
    AddReservation(1, 1, "2024-03-14");
    struct Case {
        const char* what;
        int id;
        int covers;
        int seated;
        const char* tables;
        int shortBy;
    };
    const Case cases[] = {
        {"fits", kNewParty, 6, 1, "4,2", 0},
        {"fits on a combination", kNewParty, 18, 1, "8,8,2", 0},
        {"exact fit of every seat left", kNewParty, 26, 1, "8,8,4,2,2,2", 0},
        {"short by a few covers", kNewParty, 30, 0, "", 4},
        {"bigger than the restaurant", kNewParty, 99, 0, "", 73},
        {"the first party grown from 5 to 9", first, 9, 1, "8,2", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeatingCandidate candidate = {c.id, c.covers};
        SeatingOutcome out;
        ASSERT_GE(SeatService(1, 14, 3, 2024, &candidate, 1, &out), 0);
        EXPECT_EQ(out.candidateSeated, c.seated);
        EXPECT_STREQ(out.candidateTables, c.tables);
        EXPECT_EQ(out.candidateShort, c.shortBy);
        EXPECT_EQ(out.reservationCount, 4);
        free(out.tableTexts);
    }
}

TEST_F(SeatingTest, AnUnseatedPartyIsMarkedAndCounted)
{
    UseCategories({{2, 2}, {8, 1}});
    AddReservation(1, 8, "2024-03-14");
    AddReservation(1, 6, "2024-03-14");
    AddReservation(1, 2, "2024-03-14");
    SeatingOutcome out;
    ASSERT_EQ(SeatService(1, 14, 3, 2024, nullptr, 1, &out), 1);
    ASSERT_NE(out.tableTexts, nullptr);
    EXPECT_EQ(out.unseatedParties, 1);
    EXPECT_EQ(out.unseatedCovers, 6);
    EXPECT_EQ(out.unseated[0], 0);
    EXPECT_EQ(out.unseated[1], 1);
    EXPECT_EQ(out.unseated[2], 0);
    EXPECT_STREQ(out.tableTexts + kTableTextSize, "");
    EXPECT_STREQ(out.tableTexts + 2 * kTableTextSize, "2");
    EXPECT_EQ(out.freeSeats, 0);
    free(out.tableTexts);
}
