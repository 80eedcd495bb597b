// What every test starts from: a fresh global state, a temporary folder for a
// real store file, English texts and a fixed "today".
#pragma once

#include <gtest/gtest.h>
#include <string>

// Puts the UI record back to its start values, closes the store, releases the
// occupancy grid and the three caches.
void ResetGlobalState(void);

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens (creating and seeding) a store file in the test's folder; the
    // result of OpenStoreAt.
    int OpenFreshStore(int language = 0);
    // Runs SQL directly on the open store; fails the test when it fails.
    void Sql(const std::string& sql);
    std::string dir;   // the test's own temporary folder
    std::string path;  // dir + "/tablora.sql"
};
