// The store's cases that run on both engines: a SQLite file in a temporary
// folder and a database on the tests' own PostgreSQL server. A case written
// with TEST_P on EngineTest (or a class derived from it) runs on each engine
// given to INSTANTIATE_TEST_SUITE_P, named by EngineName.
#pragma once

#include "tests/pg/pg_server.h"
#include "tests/test_support.h"

#include "store/store.h"
#include "ui/ui_state.h"

#include <string>

enum { kSqliteBook = 0, kServerBook = 1 };

class EngineTest : public StoreTest, public ::testing::WithParamInterface<int> {
protected:
    void TearDown() override
    {
        ResetGlobalState();
        if (!uri.empty())
            DropTestDatabase(uri);
        StoreTest::TearDown();
    }
    // Opens a new book on the engine under test; the result of OpenStoreAt.
    int OpenBook(int language = 0)
    {
        ui.language = language;
        Store.seedLanguage = language;
        if (GetParam() == kSqliteBook)
            return OpenStoreAt(path.c_str());
        if (uri.empty())
            uri = NewTestDatabase();
        if (uri.empty())
            return -999;
        return OpenStoreAt(uri.c_str());
    }
    // The first column of the first row through the store's own statement
    // runner (either engine); "<none>" when there is no row.
    static std::string Text(const std::string& sql)
    {
        char buf[kTextCapacity] = "<none>";
        TextSink sink = {buf, (int)sizeof buf};
        EXPECT_EQ(ExecStatement(sql.c_str(), CopyTextColumn, &sink, nullptr), 0) << sql;
        return buf;
    }
    static int Int(const std::string& sql)
    {
        int value = -12345;
        EXPECT_EQ(ExecStatement(sql.c_str(), ReadIntColumn, &value, nullptr), 0) << sql;
        return value;
    }
    std::string uri; // the server's database, once made
};

inline std::string EngineName(const testing::TestParamInfo<int>& info)
{
    return info.param == kSqliteBook ? "Sqlite" : "Postgresql";
}
