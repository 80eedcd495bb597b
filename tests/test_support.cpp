/*
 * Gives every store test the same starting point. SetUp and TearDown both call ResetGlobalState,
 * so a store left open, a filled cache or a queued answer from one test never reaches the next.
 * SetUp also makes the test's own temporary folder, and TearDown removes it afterwards.
 * OpenFreshStore opens the store file inside that folder, and Sql runs statements on the store
 * that OpenFreshStore opened, so Sql needs OpenFreshStore first.
 */
#include "tests/test_support.h"

#include "app/finished_days.h"

#include "platform/platform.h"
#include "screens/widgets.h"
#include "seating/occupancy.h"
#include "store/backup.h"
#include "store/find.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void ResetGlobalState(void)
{
    static int argc = 1;
    static char name[] = "tablora-tests";
    static char* argv[] = {name, nullptr};
    EnsurePlatformApp(&argc, argv);
    CloseStore();
    FreeOccupancy();
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
    FreeFindIndex();
    FreeGuestIndex();
    ForgetFinishedDays();
    ForgetBackupResult();
    ResetUiState();
    PlatformSetTextTable(0);
    PlatformResetBoxes();      // no answer queued by one test reaches the next
    PlatformRecordUrls(1);     // tests never open a browser
    PlatformFixToday(14, 3, 2024);
    RecordDrawnTexts(0);
}

void StoreTest::SetUp()
{
    ResetGlobalState();
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array and not a
    // string literal.
    char tmpl[] = "/tmp/tablora-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/tablora.sql";
}

void StoreTest::TearDown()
{
    ResetGlobalState();
    std::string cmd = "rm -rf '" + dir + "'";
    if (system(cmd.c_str()) != 0)
        ADD_FAILURE() << "could not remove " << dir;
}

int StoreTest::OpenFreshStore(int language)
{
    ui.language = language;
    Store.seedLanguage = language;
    return OpenStoreAt(path.c_str());
}

void StoreTest::Sql(const std::string& sql)
{
    char* err = nullptr;
    int rc = sqlite3_exec(Store.db, sql.c_str(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
    sqlite3_free(err);
}
