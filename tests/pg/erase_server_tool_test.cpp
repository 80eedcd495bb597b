// tablora-sheet --erase-guest on a book on the tests' PostgreSQL server: the
// built binary, the rows the server holds afterwards, the lines printed.
#include "tests/app/tool_fixture.h"
#include "tests/pg/pg_server.h"

// Runs the built tool as its own process on a database made fresh on the tests' server for each
// test; TearDown drops that database only when a test got as far as creating it, since uri stays
// empty otherwise.
class EraseServerToolTest : public StoreTest {
protected:
    void TearDown() override
    {
        ResetGlobalState();
        if (!uri.empty())
            DropTestDatabase(uri);
        StoreTest::TearDown();
    }

    ToolRun RunTool(const std::vector<std::string>& args)
    {
        // Closes this process's store first, so no connection of the test's own is open on the
        // book while the tool works on it.
        CloseStore();
        return RunCommandLine(ToolCommand(args), dir);
    }

    std::string uri;
};

TEST_F(EraseServerToolTest, ErasesTheGuestOnTheServer)
{
    uri = NewTestDatabase();
    ASSERT_FALSE(uri.empty());
    ASSERT_EQ(OpenStoreAt(uri.c_str()), 0);
    // Columns are name, phone, comment and the deleted flag; the second row is lower case and
    // already deleted, and the third carries the first name with a suffix and must survive.
    const char* rows[][4] = {
        {"Lef\xE8vre", "06 11 22 33 44", "nuts", "0"},
        {"lefevre", "", "old", "1"},
        {"Lef\xE8vre-Dupont", "06 11 22 33 45", "cake", "0"},
    };
    for (auto& r : rows) {
        std::string sql = std::string("INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,creation,"
                                      "modification,deleted) VALUES('") +
                          r[0] + "',3,'" + r[1] + "','" + r[2] + "',1,'2030-01-01 00:00:00','2029-01-01 00:00:00',"
                          "'2029-01-01 00:00:00'," + r[3] + ")";
        ASSERT_EQ(ExecStatement(sql.c_str(), nullptr, nullptr, nullptr), 0);
    }
    ASSERT_EQ(ExecStatement("CREATE TABLE GUESTS(id INTEGER PRIMARY KEY, guest TEXT, note TEXT)", nullptr, nullptr,
                            nullptr), 0);
    ASSERT_EQ(ExecStatement("INSERT INTO GUESTS VALUES(1,'lefevre','window'),(2,'0611223345','other')", nullptr,
                            nullptr, nullptr), 0);
    CloseStore();

    // The name is given in upper case, yet both the live and the deleted row match while the
    // suffixed row does not, as the expected lines show.
    ToolRun run = RunTool({"--db", uri, "--erase-guest", "LEFEVRE"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Reservations erased: 2\nName erased: Lef\xC3\xA8vre\nName erased: lefevre\n"
                       "Guest notes removed: 1\n"
                       "The book is on a server: its own backups are kept by the server and still hold the "
                       "guest\n");
    // Erased rows keep their people count and deleted flag but lose name, phone and comment, so
    // the first two rows read as empty text fields.
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT string_agg(name||'|'||phone||'|'||comment||'|'||people||'|'||deleted, "
                                     "';' ORDER BY id) FROM RESERVATIONS WHERE id>2"),
              "|||3|0;|||3|1;Lef\xC3\xA8vre-Dupont|06 11 22 33 45|cake|3|0");
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT string_agg(guest, ',') FROM GUESTS"), "0611223345");

    // A second run finds nothing, because the first one blanked every matching name.
    run = RunTool({"--db", uri, "--erase-guest", "lefevre"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "No reservation matches this guest: lefevre\n");
}
