// Start-up with a book on a server: the program's own path from --db to the
// open book, and what the user sees when the server cannot be reached.
#include "tests/pg/pg_server.h"
#include "tests/test_support.h"

#include "app/startup.h"
#include "platform/platform.h"
#include "store/store.h"
#include "store/store_engine.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <string>

TEST_F(StoreTest, AServerThatCannotBeReachedShowsItsUriWithoutThePassword)
{
    std::string uri = "postgresql://desk:s3cret@/book?host=/nonexistent-folder&connect_timeout=2";
    EXPECT_EQ(StartDataAt(uri.c_str()), 0);
    EXPECT_EQ(PlatformLastBoxText(), kTextNoServer);
    EXPECT_STREQ(PlatformLastBoxPath(), "postgresql://desk@/book?host=/nonexistent-folder&connect_timeout=2");
    EXPECT_FALSE((Store.engine == &ServerEngine));
}

TEST_F(StoreTest, StartingOnAServerBookOpensItAndLoadsTheCaches)
{
    std::string uri = NewTestDatabase();
    ASSERT_FALSE(uri.empty());
    ui.language = 1;
    ASSERT_EQ(StartDataAt(uri.c_str()), 1);
    EXPECT_TRUE((Store.engine == &ServerEngine));
    EXPECT_EQ(PlatformLastBoxText(), 0);
    EXPECT_EQ(LoadServiceCache(), 1);
    char name[kTextCapacity] = "";
    EXPECT_EQ(GetServiceName(name, 3), 0);
    EXPECT_STREQ(name, "19H");
    ShutDown();
    EXPECT_FALSE((Store.engine == &ServerEngine));
    DropTestDatabase(uri);
}
