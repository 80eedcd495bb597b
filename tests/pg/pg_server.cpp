// The tests' private PostgreSQL server: see pg_server.h.
#include "tests/pg/pg_server.h"

#include "screens/day_sheet.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

static std::string serverFolder;   // where the socket is, once known
static int startedHere;            // 1 when this process started the server

// True only when the server's socket file exists in the folder; an empty folder is never looked
// in.
static int SocketIn(const std::string& folder)
{
    struct stat info;
    return !folder.empty() && stat((folder + "/.s.PGSQL.5432").c_str(), &info) == 0;
}

// Registered with atexit, it stops only a server this process started itself, and only once.
static void StopOwnServer(void)
{
    if (!startedHere)
        return;
    std::string cmd = std::string(TABLORA_PG_SERVER_SCRIPT) + " stop '" + serverFolder + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "could not stop the test server in %s\n", serverFolder.c_str());
    startedHere = 0;
}

// The folder is cached after the first success; a failed start is not cached, so each later call
// tries again and adds its own test failure. The order is the environment variable, then the
// fixture folder, then a server of this process's own in a folder named after its pid.
std::string TestServerFolder(void)
{
    if (!serverFolder.empty())
        return serverFolder;
    // The fixture's server, or one named in the environment.
    const char* given = getenv("TABLORA_TEST_PG_DIR");
    if (given == nullptr)
        given = TABLORA_PG_FIXTURE_DIR;
    if (SocketIn(given)) {
        serverFolder = given;
        return serverFolder;
    }
    char folder[64];
    snprintf(folder, sizeof folder, "/tmp/tablora-pg-own-%d", (int)getpid());
    std::string cmd = std::string(TABLORA_PG_SERVER_SCRIPT) + " start '" + folder + "'";
    if (system(cmd.c_str()) != 0 || !SocketIn(folder)) {
        ADD_FAILURE() << "could not start a PostgreSQL server in " << folder;
        return "";
    }
    serverFolder = folder;
    startedHere = 1;
    atexit(StopOwnServer);
    return serverFolder;
}

// The URI has no host part; libpq takes the socket folder from the host parameter.
static std::string UriIn(const std::string& folder, const std::string& database)
{
    return "postgresql:///" + database + "?host=" + folder + "&user=tablora";
}

static std::string UriOf(const std::string& database)
{
    return UriIn(TestServerFolder(), database);
}

// Runs one statement on a database; "" on success, else the server's message.
static std::string RunOn(const std::string& uri, const std::string& sql, std::string* value)
{
    // Each call opens and closes its own connection; value gets only the first column of the first
    // row and stays untouched when the result has no rows.
    PGconn* c = PQconnectdb(uri.c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, sql.c_str());
        ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
            error = PQresultErrorMessage(r);
        else if (value != nullptr && s == PGRES_TUPLES_OK && PQntuples(r) > 0)
            *value = PQgetvalue(r, 0, 0);
        PQclear(r);
    }
    PQfinish(c);
    return error.empty() ? "" : error;
}

std::string RunOnTestDatabase(const std::string& uri, const std::string& sql)
{
    return RunOn(uri, sql, nullptr);
}

std::string CurrentDaySheet(void)
{
    char* text = nullptr;
    int length = 0;
    EXPECT_EQ(BuildDaySheet(0, &text, &length), 0);
    // The length is used rather than a terminator, so the sheet keeps every byte BuildDaySheet
    // reports.
    std::string sheet = text != nullptr ? std::string(text, (size_t)length) : "";
    free(text);
    return sheet;
}

std::string NewTestDatabase(void)
{
    if (TestServerFolder().empty())
        return "";
    // The counter makes names unique within the process: the second database of pid 4321 is
    // book_4321_2. It is created while connected to the postgres database, since the new one does
    // not exist yet.
    static int made;
    char name[64];
    snprintf(name, sizeof name, "book_%d_%d", (int)getpid(), ++made);
    std::string error = RunOn(UriOf("postgres"),
                              std::string("CREATE DATABASE ") + name + " TEMPLATE template0 ENCODING 'UTF8'",
                              nullptr);
    if (!error.empty()) {
        ADD_FAILURE() << "could not create a test database: " << error;
        return "";
    }
    return UriOf(name);
}

void DropTestDatabase(const std::string& uri)
{
    size_t start = uri.find(":///");
    size_t end = uri.find('?');
    // A URI without ":///" or '?' is skipped without a failure; FORCE ends sessions still
    // connected, which would otherwise make the drop fail.
    if (start == std::string::npos || end == std::string::npos)
        return;
    std::string name = uri.substr(start + 4, end - start - 4);
    std::string error = RunOn(UriOf("postgres"), "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)", nullptr);
    if (!error.empty())
        ADD_FAILURE() << "could not drop " << name << ": " << error;
}

std::string QueryTestDatabase(const std::string& uri, const std::string& sql)
{
    std::string value;
    std::string error = RunOn(uri, sql, &value);
    // A failure comes back as text in the value, so a test comparing values sees the server's
    // message.
    return error.empty() ? value : "<error: " + error + ">";
}

int RunPrivateServer(const char* command, const std::string& folder)
{
    std::string cmd = std::string(TABLORA_PG_SERVER_SCRIPT) + " " + command + " '" + folder + "'";
    // Any non-zero exit of the script, or a failed system call, gives -1.
    return system(cmd.c_str()) == 0 ? 0 : -1;
}

std::string NewPrivateDatabase(const std::string& folder)
{
    // The private server's database is always named book, so a second call on the same folder
    // fails while the first still exists.
    std::string error = RunOn(UriIn(folder, "postgres"), "CREATE DATABASE book TEMPLATE template0 ENCODING 'UTF8'",
                              nullptr);
    if (!error.empty()) {
        ADD_FAILURE() << "could not create a database on the private server: " << error;
        return "";
    }
    return UriIn(folder, "book");
}
