// Direct looks into the open store file, for tests of the store itself: they
// read what the file holds without going through the operations under test.
#pragma once

#include "app/ui_state.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>

// The first column of the first row as text; "<none>" when there is no row.
inline std::string QueryText(const std::string& sql)
{
    std::string result = "<none>";
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(ui.db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sql;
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
