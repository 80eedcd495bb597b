// Direct looks into the open store file, for tests of the store itself: they
// read what the file holds without going through the operations under test.
#pragma once

#include "store/store.h"
#include "ui/ui_state.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string.h>
#include <string>

// The first column of the first row as text; "<none>" when there is no row.
inline std::string QueryText(const std::string& sql)
{
    std::string result = "<none>";
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(Store.db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
    if (statement != nullptr && sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(statement, 0);
        int length = sqlite3_column_bytes(statement, 0);
        result = text ? std::string((const char*)text, (size_t)length) : std::string();
    }
    sqlite3_finalize(statement);
    return result;
}

inline int QueryInt(const std::string& sql)
{
    return std::stoi(QueryText(sql));
}

// The local calendar date of now as "YYYY-MM-DD".
inline std::string LocalDateText(void)
{
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

// Whether a date the engine took from its own clock ("YYYY-MM-DD") is the
// local date read before the step that wrote it or the one read after: a
// test that runs across midnight sees either, never another.
inline ::testing::AssertionResult IsLocalDateBetween(const std::string& date, const std::string& before,
                                                     const std::string& after)
{
    if (date == before || date == after)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << date << " is neither " << before << " nor " << after;
}

// Writes `text` into the five text fields of a seeded store (reservation 1's
// name, phone and comment, service 2, table category 3) through the store's
// operations, and checks that each reads back byte for byte.
inline void ExpectTextSurvivesEveryField(const std::string& text)
{
    ASSERT_EQ(SetReservationName(1, text.c_str()), 0);
    ASSERT_EQ(SetReservationPhone(1, text.c_str()), 0);
    ASSERT_EQ(SetReservationComment(1, text.c_str()), 0);
    ASSERT_EQ(SetServiceName(2, text.c_str()), 0);
    ASSERT_EQ(SetTableCategoryName(3, text.c_str()), 0);
    struct Read { int (*read)(char*, int); int id; };
    const Read reads[] = {{GetReservationName, 1}, {GetReservationPhone, 1},
                          {GetReservationComment, 1}, {GetServiceName, 2},
                          {GetTableCategoryName, 3}};
    for (const Read& r : reads) {
        char buf[kTextCapacity];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(r.read(buf, r.id), 0);
        EXPECT_EQ(std::string(buf), text);
    }
}
