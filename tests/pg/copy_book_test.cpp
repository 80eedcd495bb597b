// Moving a book between a SQLite file and a server with
// `tablora-sheet --copy-to`: every row of every table arrives as it was
// (deleted ones, NULLs and texts of every byte included), both books show the
// same day sheets and month grids, new records take fresh ids, a target
// holding a book is refused untouched, and a copy that fails part-way leaves
// the target as it was.
#include "tests/app/tool_fixture.h"
#include "tests/pg/pg_server.h"

#include "seating/occupancy.h"
#include "store/copy_book.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <signal.h>
#include <string.h>

#include <string>
#include <vector>

// A book's name as messages show it (a server's address rebuilt by libpq's
// reading, without its password).
static std::string Shown(const std::string& book)
{
    char shown[1024];
    ShownBookName(book.c_str(), shown, (int)sizeof shown);
    return shown;
}

// The tables and columns of a book, as the store makes them.
static const char* const kBookTables[3][2] = {
    {"SERVICES", "id,name,creation,modification,deleted"},
    {"RESOURCES", "id,name,capacity,number,creation,modification,deleted"},
    {"RESERVATIONS", "id,name,people,phone,comment,service,date,creation,modification,deleted"},
};

// Each value as its length and bytes (a NULL as "N"), one row a line.
static int AppendRow(void* arg, int columnCount, char** columnTexts, char**)
{
    std::string* dump = (std::string*)arg;
    for (int c = 0; c < columnCount; c++) {
        if (columnTexts[c] == nullptr)
            *dump += "N;";
        else
            *dump += std::to_string(strlen(columnTexts[c])) + ":" + columnTexts[c] + ";";
    }
    *dump += "\n";
    return 0;
}

// Every row of every table, deleted ones too, read through the store.
static std::string DumpBook(const std::string& book)
{
    CloseStore();
    std::string dump;
    EXPECT_EQ(OpenStoreAt(book.c_str()), 0) << book;
    for (const auto& table : kBookTables) {
        dump += std::string(table[0]) + "\n";
        std::string sql = std::string("SELECT ") + table[1] + " FROM " + table[0] + " ORDER BY id";
        EXPECT_EQ(ExecStatement(sql.c_str(), AppendRow, &dump, nullptr), 0) << book << " " << table[0];
    }
    CloseStore();
    return dump;
}

// The tables of the public schema on a server, by name.
static std::string ServerTables(const std::string& uri)
{
    return QueryTestDatabase(uri, "SELECT count(*)||':'||coalesce(string_agg(tablename,',' ORDER BY tablename),'') "
                                  "FROM pg_tables WHERE schemaname='public'");
}

// Every entry of the month grids the calendar paints (each month shown with
// the next), the services' ids in grid order leading.
static std::string MonthGrids(const std::string& book, const std::vector<std::pair<unsigned, unsigned>>& months)
{
    CloseStore();
    FreeServiceCache();
    FreeTableCategoryCache();
    DiscardReservationCache();
    std::string grids;
    EXPECT_EQ(OpenStoreAt(book.c_str()), 0) << book;
    for (const auto& month : months) {
        ui.viewMonth = month.first;
        ui.viewYear = month.second;
        RebuildOccupancy();
        const OccupancyGrid* grid = ui.occupancy;
        EXPECT_TRUE(grid != nullptr && grid->serviceCount > 0) << book;
        if (grid == nullptr)
            continue;
        for (unsigned s = 0; s < grid->serviceCount; s++)
            grids += std::to_string(ServiceCache.ids[s]) + ",";
        for (unsigned e = 0; e < kDaySlots * grid->serviceCount; e++)
            grids += std::to_string(grid->entries[e].reservationCount) + "/" +
                     std::to_string(grid->entries[e].freePercent) + " ";
        grids += "\n";
    }
    FreeOccupancy();
    CloseStore();
    FreeServiceCache();
    FreeTableCategoryCache();
    DiscardReservationCache();
    return grids;
}

// The days and months both books are compared on.
static const char* const kComparedDays[] = {"2024-03-14", "2024-03-15", "2024-04-02", "2024-12-31",
                                            "2025-01-01", "2025-01-06"};
static const char* const kComparedMonths[] = {"2024-03", "2024-04", "2024-12", "2025-01"};

class CopyBookTest : public ToolTest {
protected:
    void TearDown() override
    {
        copyRowHook = nullptr;
        for (const std::string& uri : databases)
            DropTestDatabase(uri);
        ToolTest::TearDown();
    }

    std::vector<std::string> databases; // dropped at the end

    std::string NewDatabase()
    {
        std::string uri = NewTestDatabase();
        EXPECT_FALSE(uri.empty());
        databases.push_back(uri);
        return uri;
    }

    // The book copied: services and table categories renamed and deleted,
    // reservations over several months (some deleted, one with NULLs), and
    // texts holding every byte from 1 to 255.
    void FillBook()
    {
        std::string low, high;
        for (int b = 1; b < 128; b++)
            low += (char)b;
        for (int b = 128; b < 256; b++)
            high += (char)b;
        std::string every = low + high;
        Sql("UPDATE SERVICES SET name='d\xEEner \"l''\xE9t\xE9\" \x80\x81\x8D\x8F\x90\x9D' WHERE id=3");
        Sql("UPDATE SERVICES SET deleted=1 WHERE id=4");
        Sql("INSERT INTO SERVICES(name,creation,modification,deleted) values('brunch " + high.substr(0, 40) +
            "','2023-01-02 03:04:05','2023-06-07 08:09:10',0)");
        UseCategories({{2, 5}, {4, 3}, {6, 2}});
        Sql("UPDATE RESOURCES SET name=" + SqlText(high) + " WHERE id=5");
        AddReservation(1, 2, "2024-03-14", every, "06 12 34", high);
        AddReservation(1, 4, "2024-03-14", "Lef\xE8vre", "0612", "caf\xE9 \x80 5");
        AddReservation(3, 6, "2024-03-14", "C\x9C" "ur", low, "tab\there\r\nnew line");
        int gone = AddReservation(3, 3, "2024-03-15", "cancelled");
        Sql("UPDATE RESERVATIONS SET deleted=1 WHERE id=" + std::to_string(gone));
        AddReservation(2, 12, "2024-03-15", "O'Brien", "+33 (0)1", "\\ % ' \"");
        AddReservation(5, 8, "2024-04-02", "brunch party");
        AddReservation(4, 2, "2024-04-02", "on a deleted service");
        AddReservation(1, 40, "2024-12-31", "new year");
        AddReservation(3, 5, "2025-01-01", high.substr(64));
        int empty = AddReservation(1, 1, "2025-01-06", "nulls");
        Sql("UPDATE RESERVATIONS SET phone=NULL,comment=NULL WHERE id=" + std::to_string(empty));
        Sql("UPDATE RESERVATIONS SET creation='2024-01-01 10:11:12',modification='2024-02-03 04:05:06'");
        CloseStore();
    }

    // What the tool prints of a book: the day sheets with tables, the month
    // grids and a search.
    std::string Screens(const std::string& book)
    {
        std::string printed;
        for (const char* day : kComparedDays) {
            ToolRun run = Run({"--db", book, "--tables", day});
            EXPECT_EQ(run.status, 0) << book << " " << day << " " << run.err;
            printed += run.out;
        }
        for (const char* month : kComparedMonths) {
            ToolRun run = Run({"--db", book, "--month", month});
            EXPECT_EQ(run.status, 0) << book << " " << month << " " << run.err;
            printed += run.out;
        }
        ToolRun run = Run({"--db", book, "--find", "e"});
        EXPECT_EQ(run.status, 0) << book << " " << run.err;
        return printed + run.out;
    }
};

TEST_F(CopyBookTest, AFileBookGoesToAServerAndBackWithEveryRowAndTheSameSheets)
{
    FillBook();
    const std::string source = DumpBook(path);
    const std::string screens = Screens(path);
    // What is compared is there to compare.
    ASSERT_NE(screens.find("14 March 2024\r\n"), std::string::npos);
    ASSERT_NE(screens.find("2:  "), std::string::npos);  // bytes 1 and 2, written as spaces
    ASSERT_NE(screens.find("2024-04-02\tbrunch"), std::string::npos);
    ASSERT_NE(source.find(";9:cancelled;"), std::string::npos);
    ASSERT_NE(source.find("N;N;"), std::string::npos);

    const std::string server = NewDatabase();
    ToolRun run = Run({"--db", path, "--copy-to", server});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "The reservation book was copied to: " + Shown(server) +
                           "\n12 reservations, 5 services, 6 table categories\n");
    EXPECT_EQ(DumpBook(server), source);
    EXPECT_EQ(Screens(server), screens);
    const std::vector<std::pair<unsigned, unsigned>> months = {{2, 2024}, {3, 2024}, {11, 2024}, {12, 2024}};
    const std::string grids = MonthGrids(path, months);
    ASSERT_NE(grids.find(" 2/"), std::string::npos);
    EXPECT_EQ(MonthGrids(server, months), grids);
    // The source is only read.
    EXPECT_EQ(DumpBook(path), source);

    const std::string back = dir + "/back.sql";
    run = Run({"--db", server, "--copy-to", back});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(DumpBook(back), source);
    EXPECT_EQ(Screens(back), screens);
    EXPECT_EQ(MonthGrids(back, months), grids);
    struct stat info;
    ASSERT_EQ(stat(back.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Between two servers, and between two files, the same.
    const std::string second = NewDatabase();
    EXPECT_EQ(Run({"--db", server, "--copy-to", second}).status, 0);
    EXPECT_EQ(DumpBook(second), source);
    EXPECT_EQ(Run({"--db", back, "--copy-to", dir + "/again.sql"}).status, 0);
    EXPECT_EQ(DumpBook(dir + "/again.sql"), source);
}

TEST_F(CopyBookTest, NewRecordsOnTheTargetTakeIdsAboveEveryCopiedOne)
{
    FillBook();
    const std::string targets[] = {NewDatabase(), dir + "/copy.sql"};
    for (const std::string& target : targets) {
        ASSERT_EQ(CopyBook(path.c_str(), target.c_str(), nullptr), kCopyDone) << target;
        ASSERT_EQ(OpenStoreAt(target.c_str()), 0) << target;
        ASSERT_EQ(BeginStoreWrite(), 0) << target;
        int reservation = NewReservation();
        int service = NewService();
        int category = NewTableCategory();
        EXPECT_EQ(CommitStoreWrite(), 0) << target;
        // 2 seeds and 10 reservations, 5 services, 3 seeds and 3 categories.
        EXPECT_EQ(reservation, 13) << target;
        EXPECT_EQ(service, 6) << target;
        EXPECT_EQ(category, 7) << target;
        CloseStore();
    }
}

TEST_F(CopyBookTest, TheCopysTablesAreTheOnesEachEngineMakesForANewBook)
{
    CloseStore();
    // A file: the same table statements as a new file's.
    const std::string copied = dir + "/copied.sql", fresh = dir + "/fresh.sql";
    ASSERT_EQ(CopyBook(path.c_str(), copied.c_str(), nullptr), kCopyDone);
    ASSERT_EQ(OpenStoreAt(fresh.c_str()), 0);
    CloseStore();
    for (const auto& table : kBookTables) {
        std::string schema[2];
        const std::string files[2] = {copied, fresh};
        for (int i = 0; i < 2; i++) {
            ASSERT_EQ(OpenStoreAt(files[i].c_str()), 0);
            char sql[kTextCapacity];
            TextSink sink = {sql, (int)sizeof sql};
            std::string query = std::string("SELECT sql FROM sqlite_master WHERE name='") + table[0] + "'";
            ASSERT_EQ(ExecStatement(query.c_str(), CopyTextColumn, &sink, nullptr), 0);
            schema[i] = sql;
            CloseStore();
        }
        EXPECT_FALSE(schema[0].empty());
        EXPECT_EQ(schema[0], schema[1]) << table[0];
    }

    // A server: the same columns, types and id sequences as a new database's.
    const std::string server = NewDatabase(), seeded = NewDatabase();
    ASSERT_EQ(CopyBook(path.c_str(), server.c_str(), nullptr), kCopyDone);
    ASSERT_EQ(OpenStoreAt(seeded.c_str()), 0);
    CloseStore();
    const std::string columns =
        "SELECT string_agg(table_name||'.'||column_name||' '||data_type||' '||coalesce(column_default,'')"
        "||' '||is_nullable,',' ORDER BY table_name,ordinal_position) FROM information_schema.columns "
        "WHERE table_schema='public'";
    EXPECT_NE(QueryTestDatabase(server, columns).find("reservations.id integer nextval"), std::string::npos);
    EXPECT_EQ(QueryTestDatabase(server, columns), QueryTestDatabase(seeded, columns));
    EXPECT_EQ(ServerTables(server), ServerTables(seeded));
}

TEST_F(CopyBookTest, ATargetHoldingABookIsRefusedAndLeftAsItWas)
{
    FillBook();
    // A file with a book, one with a single table of one, a server's database
    // with a book (named with a password, which is never printed), one with a
    // single empty table of one.
    const std::string file = dir + "/other.sql";
    ASSERT_EQ(OpenStoreAt(file.c_str()), 0);
    CloseStore();
    const std::string partial = dir + "/partial.sql";
    ASSERT_EQ(OpenStoreAt(partial.c_str()), 0);
    ASSERT_EQ(ExecStatement("DROP TABLE RESERVATIONS", nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(ExecStatement("DROP TABLE resources", nullptr, nullptr, nullptr), 0);
    CloseStore();
    const std::string server = NewDatabase();
    ASSERT_EQ(OpenStoreAt(server.c_str()), 0);
    CloseStore();
    const std::string withPassword = server + "&password=s3cret";
    const std::string oneTable = NewDatabase();
    ASSERT_EQ(QueryTestDatabase(oneTable, "CREATE TABLE services(id int)"), "");

    struct Case {
        std::string target;
        std::string shown;
    };
    const Case cases[] = {
        {file, file}, {partial, partial}, {withPassword, Shown(server)}, {oneTable, Shown(oneTable)}};
    for (const Case& c : cases) {
        std::string bytes = IsServerBook(c.target.c_str()) ? "" : ReadWholeFile(c.target);
        std::string before = IsServerBook(c.target.c_str()) ? ServerTables(c.target) : "";
        std::string dump = c.target == oneTable || c.target == partial ? "" : DumpBook(c.target);
        ToolRun run = Run({"--db", path, "--copy-to", c.target});
        EXPECT_EQ(run.status, 1) << c.target;
        EXPECT_EQ(run.out, "");
        // After the warning that the target's address holds a password.
        std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
        EXPECT_EQ(c.target == withPassword ? last : run.err,
                  "Nothing was copied: there is already a reservation book in: " + c.shown + "\n");
        EXPECT_EQ(run.err.find("s3cret"), std::string::npos);
        if (IsServerBook(c.target.c_str())) {
            EXPECT_EQ(ServerTables(c.target), before) << c.target;
        } else {
            EXPECT_EQ(ReadWholeFile(c.target), bytes) << c.target;
        }
        if (!dump.empty()) {
            EXPECT_EQ(DumpBook(c.target), dump) << c.target;
        }
    }
    EXPECT_EQ(QueryTestDatabase(oneTable, "SELECT count(*) FROM services"), "0");

    // In French too.
    ToolRun run = Run({"--db", path, "--copy-to", file}, "fr_FR.UTF-8");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Rien n'a \xC3\xA9t\xC3\xA9 copi\xC3\xA9 : il y a d\xC3\xA9j\xC3\xA0 un carnet de "
                       "r\xC3\xA9servations dans: " + file + "\n");
}

TEST_F(CopyBookTest, AnEmptyFileOrDatabaseIsATargetAsANewOneIs)
{
    FillBook();
    const std::string source = DumpBook(path);
    const std::string empty = dir + "/empty.sql";
    {
        std::ofstream touch(empty);
    }
    ASSERT_EQ(ReadWholeFile(empty), "");
    const std::string server = NewDatabase();
    ASSERT_EQ(QueryTestDatabase(server, "CREATE TABLE notes(id int)"), "");
    for (const std::string& target : {empty, server}) {
        ToolRun run = Run({"--db", path, "--copy-to", target});
        EXPECT_EQ(run.status, 0) << target << run.err;
        EXPECT_EQ(DumpBook(target), source) << target;
    }
}

TEST_F(CopyBookTest, ACopyThatFailsPartWayLeavesTheTargetAsItWas)
{
    FillBook();
    // A number column of a file holding a text, which a server cannot store:
    // the services and table categories are sent before the reservations
    // fail, and all of it is undone.
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    Sql("UPDATE RESERVATIONS SET people='many' WHERE name='O''Brien'");
    CloseStore();
    const std::string server = NewDatabase();
    ToolRun run = Run({"--db", path, "--copy-to", server});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "The copy failed; nothing was written into: " + Shown(server) + "\n");
    EXPECT_EQ(ServerTables(server), "0:");
    // Mended, the same database takes the book.
    ASSERT_EQ(OpenStoreAt(path.c_str()), 0);
    Sql("UPDATE RESERVATIONS SET people=12 WHERE name='O''Brien'");
    CloseStore();
    EXPECT_EQ(Run({"--db", path, "--copy-to", server}).status, 0);
    EXPECT_EQ(DumpBook(server), DumpBook(path));
}

// Stops a copy after its 14th row: past the services and table categories,
// among the reservations.
static int BreakAtRow14(int rowsCopied)
{
    return rowsCopied == 14;
}

TEST_F(CopyBookTest, ACopyBrokenAmongTheReservationsLeavesNothingOnAnyTarget)
{
    FillBook();
    const std::string missing = dir + "/new.sql";
    const std::string empty = dir + "/empty.sql";
    {
        std::ofstream touch(empty);
    }
    const std::string server = NewDatabase();
    copyRowHook = BreakAtRow14;
    CopyBookCounts counts = {-1, -1, -1};
    EXPECT_EQ(CopyBook(path.c_str(), missing.c_str(), &counts), kCopyFailed);
    EXPECT_FALSE(FileExists(missing));
    EXPECT_FALSE(FileExists(missing + "-journal"));
    EXPECT_EQ(CopyBook(path.c_str(), empty.c_str(), &counts), kCopyFailed);
    EXPECT_EQ(ReadWholeFile(empty), "");
    EXPECT_EQ(CopyBook(path.c_str(), server.c_str(), &counts), kCopyFailed);
    EXPECT_EQ(ServerTables(server), "0:");
    EXPECT_EQ(counts.reservations, -1);
    // Without the break each of them takes the whole book.
    copyRowHook = nullptr;
    for (const std::string& target : {missing, empty, server}) {
        EXPECT_EQ(CopyBook(path.c_str(), target.c_str(), &counts), kCopyDone) << target;
        EXPECT_EQ(counts.services, 5);
        EXPECT_EQ(counts.tableCategories, 6);
        EXPECT_EQ(counts.reservations, 12);
    }
}

static int KillAtRow14(int rowsCopied)
{
    if (rowsCopied == 14)
        raise(SIGKILL);
    return 0;
}

// A copy killed part-way into a new file leaves nothing at the file's name
// that an opening could take for a book (and seed); the next copy there
// takes the whole book.
TEST_F(CopyBookTest, ACopyKilledPartWayLeavesNoBookBehind)
{
    FillBook();
    CloseStore();
    const std::string target = dir + "/new.sql";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        copyRowHook = KillAtRow14;
        CopyBookCounts counts;
        CopyBook(path.c_str(), target.c_str(), &counts);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(FileExists(target));
    EXPECT_FALSE(FileExists(target + "-journal"));
    CopyBookCounts counts = {-1, -1, -1};
    EXPECT_EQ(CopyBook(path.c_str(), target.c_str(), &counts), kCopyDone);
    EXPECT_EQ(counts.reservations, 12);
    EXPECT_FALSE(FileExists(target + ".part"));
    EXPECT_EQ(DumpBook(target), DumpBook(path));
}

TEST_F(CopyBookTest, NoBookToCopyMakesNothingOnEitherSide)
{
    CloseStore();
    const std::string missing = dir + "/missing.sql";
    const std::string target = dir + "/target.sql";
    ToolRun run = Run({"--db", missing, "--copy-to", target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Nothing was copied: no reservation book could be read from: " + missing + "\n");
    EXPECT_FALSE(FileExists(missing));
    EXPECT_FALSE(FileExists(target));

    // A server's database without a book is not given one by being copied.
    const std::string bare = NewDatabase();
    run = Run({"--db", bare, "--copy-to", target});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Nothing was copied: no reservation book could be read from: " + Shown(bare) + "\n");
    EXPECT_EQ(ServerTables(bare), "0:");
    EXPECT_FALSE(FileExists(target));

    // A server that cannot be reached is named without its password, after
    // the warning that the command line showed it.
    run = Run({"--db", path, "--copy-to", "postgresql://desk:s3cret@/book?host=/nonexistent-folder"});
    EXPECT_EQ(run.status, 1);
    const std::string shown = "postgresql://desk@/book?host=/nonexistent-folder";
    EXPECT_EQ(run.err.rfind("Warning: the book's address holds a password", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(": " + shown + "\nCannot connect to database: " + shown + "\n"), std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos);
}

TEST_F(CopyBookTest, CopyToStandsAloneOnTheCommandLine)
{
    const std::vector<std::string> malformed[] = {
        {"--db", path, "--copy-to"},
        {"--db", path, "--copy-to", ""},
        {"--db", path, "--copy-to", dir + "/x.sql", "2024-03-14"},
        {"--db", path, "--copy-to", dir + "/x.sql", "--tables"},
        {"--db", path, "--copy-to", dir + "/x.sql", "--month", "2024-03"},
        {"--db", path, "--copy-to", dir + "/x.sql", "--backup", dir + "/y.sql"},
        {"--db", path, "--copy-to", dir + "/x.sql", "--where"},
    };
    for (const auto& args : malformed) {
        ToolRun run = Run(args);
        EXPECT_EQ(run.status, 2) << args.size();
        EXPECT_NE(run.err.find("--copy-to TARGET"), std::string::npos);
        EXPECT_FALSE(FileExists(dir + "/x.sql"));
    }
}

// A desk saving a reservation in the middle of a copy, once: the book it
// writes to and what came of the save.
static std::string savingBook;
static int savedWhileCopying = -9;

static int SaveAtRow14(int rowsCopied)
{
    if (rowsCopied != 14)
        return 0;
    savedWhileCopying = -1;
    if (OpenStoreAt(savingBook.c_str()) == 0 && BeginStoreWrite() == 0) {
        SetReservationName(1, "renamed meanwhile");
        savedWhileCopying = CommitStoreWrite();
    }
    CloseStore();
    return 0;
}

TEST_F(CopyBookTest, DesksGoOnSavingWhileTheirBookIsCopiedAndTheCopyIsTheBookAsItWas)
{
    FillBook();
    const std::string server = NewDatabase();
    ASSERT_EQ(CopyBook(path.c_str(), server.c_str(), nullptr), kCopyDone);
    const std::string sources[] = {path, server};
    int n = 0;
    for (const std::string& source : sources) {
        const std::string before = DumpBook(source);
        const std::string target = dir + "/copy" + std::to_string(++n) + ".sql";
        savingBook = source;
        savedWhileCopying = -9;
        copyRowHook = SaveAtRow14;
        EXPECT_EQ(CopyBook(source.c_str(), target.c_str(), nullptr), kCopyDone) << source;
        copyRowHook = nullptr;
        EXPECT_EQ(savedWhileCopying, 0) << source;
        EXPECT_EQ(DumpBook(target), before) << source;
        EXPECT_NE(DumpBook(source).find("renamed meanwhile"), std::string::npos) << source;
    }
}

TEST_F(CopyBookTest, ABookLeftWithAnUnfinishedSaveIsCopiedAsItsLastSave)
{
    FillBook();
    const std::string saved = DumpBook(path);
    // A program killed in the middle of a long save: its changes partly in
    // the file, the file's former pages in the journal beside it.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
            sqlite3_exec(db, "PRAGMA cache_size=2;BEGIN;"
                             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
                             "INSERT INTO RESERVATIONS(name,people,deleted) SELECT printf('%0200d',i),2,0 FROM n;"
                             "UPDATE RESERVATIONS SET name='half saved'",
                             nullptr, nullptr, nullptr) != SQLITE_OK)
            _exit(1);
        _exit(0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(FileExists(path + "-journal"));

    const std::string target = dir + "/copy.sql";
    EXPECT_EQ(CopyBook(path.c_str(), target.c_str(), nullptr), kCopyDone);
    EXPECT_EQ(DumpBook(target), saved);
    EXPECT_EQ(DumpBook(path), saved);
}

// A desk starting on the target database in the middle of a copy, once: the
// tool printing a day of it, started in the background, and whether it was
// seen waiting for the copy.
static std::string startingCommand;
static pid_t startingDesk = -1;
static std::string waitingQuestionUri;
static int deskSeenWaiting = 0;

static int StartDeskAtRow14(int rowsCopied)
{
    if (rowsCopied != 14)
        return 0;
    startingDesk = fork();
    if (startingDesk == 0) {
        execl("/bin/sh", "sh", "-c", startingCommand.c_str(), (char*)nullptr);
        _exit(127);
    }
    // Until its opening waits on the copy's lock (at most about 20 s).
    for (int tries = 0; tries < 400 && !deskSeenWaiting; tries++) {
        deskSeenWaiting = QueryTestDatabase(waitingQuestionUri, "SELECT count(*) FROM pg_locks WHERE "
                                                                "locktype='advisory' AND NOT granted") == "1";
        if (!deskSeenWaiting)
            usleep(50 * 1000);
    }
    return 0;
}

TEST_F(CopyBookTest, ADeskStartingOnTheTargetDuringTheCopyWaitsAndFindsTheCopiedBook)
{
    FillBook();
    const std::string sheet = Run({"--db", path, "--tables", "2024-03-14"}).out;
    ASSERT_NE(sheet.find("Lef"), std::string::npos);
    const std::string server = NewDatabase();
    startingCommand = "env -u LANGUAGE LC_ALL=C.UTF-8 LANG=C.UTF-8 " + ShellQuote(ToolPath()) + " --db " +
                      ShellQuote(server) + " --tables 2024-03-14 >" + ShellQuote(dir + "/desk") + " 2>&1";
    waitingQuestionUri = server;
    deskSeenWaiting = 0;
    startingDesk = -1;
    copyRowHook = StartDeskAtRow14;
    EXPECT_EQ(CopyBook(path.c_str(), server.c_str(), nullptr), kCopyDone);
    copyRowHook = nullptr;
    ASSERT_GT(startingDesk, 0);
    int status = -1;
    ASSERT_EQ(waitpid(startingDesk, &status, 0), startingDesk);
    EXPECT_TRUE(deskSeenWaiting);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadWholeFile(dir + "/desk"), sheet);
    // No seed rows came on top of the copied ones.
    EXPECT_EQ(QueryTestDatabase(server, "SELECT count(*) FROM reservations"), "12");
    EXPECT_EQ(QueryTestDatabase(server, "SELECT count(*) FROM services"), "5");
}
