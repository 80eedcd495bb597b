// A real store file prepared for seating: the seed reservations (dated the
// real day of the test run) are deleted, and the tests lay out their own table
// categories and reservations with plain SQL.
#pragma once

#include "seating/seating.h"
#include "store/store.h"
#include "tests/test_support.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

// A text as an SQL literal, quotes doubled.
inline std::string SqlText(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

struct Seating {
    int result;
    int totalSeats;
    int freeSeats;
    int reservationCount;
    std::vector<std::string> tables; // one text per party; empty when no block came back
};

class SeatingStoreTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_EQ(OpenFreshStore(language), 0);
        Sql("UPDATE RESERVATIONS SET deleted=1");
        FreeReservationCache();
    }

    int language = 0; // the language the store is seeded in

    // Replaces the live table categories by (capacity, number) pairs, in id order.
    void UseCategories(const std::vector<std::pair<int, int>>& categories)
    {
        Sql("UPDATE RESOURCES SET deleted=1");
        int n = 0;
        for (const auto& c : categories)
            Sql("INSERT INTO RESOURCES(name,capacity,number,creation,modification,deleted) values('c" +
                std::to_string(++n) + "'," + std::to_string(c.first) + "," + std::to_string(c.second) +
                ",DATETIME('NOW'),DATETIME('NOW'),0)");
        FreeTableCategoryCache();
    }

    // Stores a reservation on "YYYY-MM-DD" and returns its id.
    int AddReservation(int serviceId, int people, const std::string& date, const std::string& name = "guest",
                       const std::string& phone = "", const std::string& comment = "")
    {
        Sql("INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,modification,deleted) values(" +
            SqlText(name) + "," + std::to_string(people) + "," + SqlText(phone) + "," + SqlText(comment) + "," +
            std::to_string(serviceId) + ",'" + date + " 00:00:00',DATETIME('NOW'),DATETIME('NOW'),0)");
        FreeReservationCache();
        return (int)sqlite3_last_insert_rowid(Store.db);
    }

    // Seats a day asking for every output.
    Seating Seat(int serviceId, unsigned day, unsigned month, unsigned year)
    {
        Seating s = {-9, -9, -9, -9, {}};
        char* texts = nullptr;
        s.result = ComputeSeating(serviceId, day, month, year, &s.totalSeats, &s.freeSeats, &s.reservationCount,
                                  &texts);
        if (texts && s.result >= 0)
            for (int i = 0; i < s.reservationCount; i++)
                s.tables.push_back(std::string(texts + (size_t)i * kTableTextSize));
        free(texts);
        return s;
    }
};
