// The connection to a server's book: the bounds it is made within, how its
// failures are told apart, and that a password in its address never shows,
// whatever prints the address (the store's shown name, tablora-sheet's
// --where and errors, the program's error box, the process list).
#include "tests/app/tool_fixture.h"
#include "tests/pg/pg_server.h"

#include "app/startup.h"
#include "platform/platform.h"
#include "store/pg/pg_engine.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

static double SecondsSince(const struct timespec& start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start.tv_sec) + (double)(now.tv_nsec - start.tv_nsec) / 1e9;
}

static struct timespec Now(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now;
}

// A loopback TCP socket bound to a port of the system's choice; listening
// (the kernel then completes every connection, and nobody ever answers) or
// not (closed at once: nothing listens on the port). The port, or -1.
static int LoopbackPort(int keepListening, int* socketOut)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    struct sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(s, (struct sockaddr*)&address, sizeof address) != 0 ||
        getsockname(s, (struct sockaddr*)&address, &length) != 0 || (keepListening && listen(s, 16) != 0)) {
        close(s);
        return -1;
    }
    if (keepListening)
        *socketOut = s;
    else
        close(s);
    return ntohs(address.sin_port);
}

// ===========================================================================
// A password is never shown
// ===========================================================================

struct PasswordForm {
    const char* address;
    const char* secret; // must not show, in any output
    const char* shown;  // the shown address
};

// Every spelling of a password in an address; each address names a socket
// folder with no server in it, so that a failed opening is immediate.
static const PasswordForm kPasswordForms[] = {
    {"postgresql://desk:s3cret@/book?host=/nonexistent-tablora", "s3cret",
     "postgresql://desk@/book?host=/nonexistent-tablora"},
    {"postgres://desk:s3cret@/book?host=/nonexistent-tablora", "s3cret",
     "postgres://desk@/book?host=/nonexistent-tablora"},
    {"postgresql://desk:pa/ss@/book?host=/nonexistent-tablora", "pa/ss",
     "postgresql://desk@/book?host=/nonexistent-tablora"},
    {"postgresql://desk:pa@ss@/book?host=/nonexistent-tablora", "pa@ss",
     "postgresql://desk@/book?host=/nonexistent-tablora"},
    {"postgresql://desk:s3%63ret@/book?host=/nonexistent-tablora", "s3%63ret",
     "postgresql://desk@/book?host=/nonexistent-tablora"},
    {"postgresql://:s3cret@/book?host=/nonexistent-tablora", "s3cret", "postgresql:///book?host=/nonexistent-tablora"},
    {"postgresql:///book?password=s3cret&host=/nonexistent-tablora", "s3cret",
     "postgresql:///book?host=/nonexistent-tablora"},
    {"postgresql:///book?host=/nonexistent-tablora&password=s3cret", "s3cret",
     "postgresql:///book?host=/nonexistent-tablora"},
    {"postgresql:///book?host=/nonexistent-tablora&password=s3cret&sslmode=disable", "s3cret",
     "postgresql:///book?host=/nonexistent-tablora&sslmode=disable"},
    {"postgresql:///book?pass%77ord=s3cret&host=/nonexistent-tablora", "s3cret",
     "postgresql:///book?host=/nonexistent-tablora"},
    {"postgresql:///book?%70assword=s3%63ret&host=/nonexistent-tablora", "s3%63ret",
     "postgresql:///book?host=/nonexistent-tablora"},
    {"postgresql:///book?host=/nonexistent-tablora&sslpassword=keyphrase", "keyphrase",
     "postgresql:///book?host=/nonexistent-tablora"},
    // Not read by libpq (no such keyword): the query is never shown.
    {"postgresql://desk:s3cret@/book?host=/nonexistent-tablora&pasword=s3cret", "s3cret", "postgresql:///book"},
};

// What the secret must not show as: as written, and as libpq reads it.
static std::vector<std::string> SecretSpellings(const char* secret)
{
    std::vector<std::string> spellings = {secret};
    if (std::string(secret) == "s3%63ret")
        spellings.push_back("s3cret");
    return spellings;
}

TEST(ServerAddressShown, NoSpellingOfAPasswordShows)
{
    for (const PasswordForm& form : kPasswordForms) {
        char shown[512];
        ShownBookName(form.address, shown, (int)sizeof shown);
        EXPECT_STREQ(shown, form.shown) << form.address;
        for (const std::string& secret : SecretSpellings(form.secret))
            EXPECT_EQ(std::string(shown).find(secret), std::string::npos) << form.address;
        EXPECT_EQ(BookNameHoldsPassword(form.address), 1) << form.address;
    }
}

TEST(ServerAddressShown, AddressesAreRebuiltFromWhatLibpqReads)
{
    struct Case {
        const char* address;
        const char* shown;
        int holdsPassword;
    };
    const Case cases[] = {
        {"postgresql://desk:s3cret@db.example:5432/book", "postgresql://desk@db.example:5432/book", 1},
        {"postgresql://desk@db.example/book?password=s3cret", "postgresql://desk@db.example/book", 1},
        {"postgresql://desk@db.example/book?sslmode=verify-full&sslrootcert=/etc/tablora/ca.pem",
         "postgresql://desk@db.example/book?sslmode=verify-full&sslrootcert=/etc/tablora/ca.pem", 0},
        {"postgresql:///book?service=tablora", "postgresql:///book?service=tablora", 0},
        {"postgresql://[::1]:5433,db.example/book", "postgresql:///book?host=::1,db.example&port=5433,", 0},
        {"host=/run/postgresql dbname='my book' password='s3 cret'", "dbname='my book' host=/run/postgresql", 1},
        {"host=/run/postgresql dbname=book password=s3cret user=desk", "user=desk dbname=book host=/run/postgresql", 1},
        {"dbname=book", "dbname=book", 0},
    };
    for (const Case& c : cases) {
        char shown[512];
        PgShownAddress(c.address, shown, (int)sizeof shown);
        EXPECT_STREQ(shown, c.shown) << c.address;
        EXPECT_EQ(PgAddressHoldsPassword(c.address), c.holdsPassword) << c.address;
    }
    // A file is shown as it is, ':' and '@' and all.
    char shown[64];
    ShownBookName("/home/desk/my:file@x.sql", shown, (int)sizeof shown);
    EXPECT_STREQ(shown, "/home/desk/my:file@x.sql");
    EXPECT_EQ(BookNameHoldsPassword("/home/desk/my:file@x.sql"), 0);
    char tiny[8];
    ShownBookName("postgresql://a:b@c/d", tiny, (int)sizeof tiny);
    EXPECT_EQ(strlen(tiny), 7u);
}

class ConnectionToolTest : public ToolTest {};

TEST_F(ConnectionToolTest, TheToolNeverPrintsAPasswordAndWarnsOfIt)
{
    for (const PasswordForm& form : kPasswordForms) {
        for (const char* locale : {"C.UTF-8", "fr_FR.UTF-8"}) {
            ToolRun where = Run({"--db", form.address, "--where"}, locale);
            EXPECT_EQ(where.status, 0) << form.address;
            EXPECT_EQ(where.out, std::string(form.shown) + "\n") << form.address;
            ToolRun opened = Run({"--db", form.address}, locale);
            EXPECT_EQ(opened.status, 1) << form.address;
            for (const std::string& secret : SecretSpellings(form.secret)) {
                for (const std::string& output : {where.out, where.err, opened.out, opened.err})
                    EXPECT_EQ(output.find(secret), std::string::npos) << form.address << " " << locale;
            }
            // The warning, in the user's language, before anything else.
            const char* warning = strcmp(locale, "C.UTF-8") == 0
                                      ? "Warning: the book's address holds a password"
                                      : "Attention : l'adresse du carnet contient un mot de passe";
            EXPECT_EQ(where.err.rfind(warning, 0), 0u) << where.err;
            EXPECT_NE(where.err.find(std::string(": ") + form.shown + "\n"), std::string::npos) << where.err;
            EXPECT_NE(where.err.find("~/.pgpass"), std::string::npos);
            EXPECT_NE(where.err.find("pg_service.conf"), std::string::npos);
        }
    }
    // No warning for an address without a password, nor for a file.
    ToolRun plain = Run({"--db", "postgresql://desk@/book?host=/nonexistent-tablora", "--where"});
    EXPECT_EQ(plain.err, "");
    ToolRun file = Run({"--db", path, "--where"});
    EXPECT_EQ(file.err, "");
}

TEST_F(ConnectionToolTest, TheProcessListLosesThePasswordOnceTheToolHasStarted)
{
    // A server that never answers keeps the tool connecting for the bound:
    // meanwhile its command line is read as ps reads it.
    int listener = -1;
    int port = LoopbackPort(1, &listener);
    ASSERT_GT(port, 0);
    const std::string address = "postgresql://desk:s3cret@127.0.0.1:" + std::to_string(port) + "/book";
    CloseStore();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::string tool = ToolPath();
        execl(tool.c_str(), tool.c_str(), "--db", address.c_str(), (char*)nullptr);
        _exit(127);
    }
    usleep(1500 * 1000);
    std::string cmdline = ReadWholeFile("/proc/" + std::to_string(child) + "/cmdline");
    int status = 0;
    waitpid(child, &status, 0);
    close(listener);
    EXPECT_NE(cmdline.find("--db"), std::string::npos) << cmdline;
    EXPECT_NE(cmdline.find("127.0.0.1"), std::string::npos) << cmdline;
    EXPECT_EQ(cmdline.find("s3cret"), std::string::npos) << cmdline;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
}

TEST_F(ConnectionToolTest, ThePaintedOnceProgramPrintsItsBookWithoutThePassword)
{
    // The tests' server trusts its user: the password is there to be hidden.
    const std::string uri = NewTestDatabase();
    ASSERT_FALSE(uri.empty());
    const std::string withPassword = uri + "&password=s3cret";
    char shown[kBookPathCapacity];
    ShownBookName(withPassword.c_str(), shown, (int)sizeof shown);
    std::string program = ToolPath();
    program = program.substr(0, program.rfind('/')) + "/tablora";
    ASSERT_TRUE(FileExists(program)) << program;
    std::string command = "env HOME=" + ShellQuote(dir) + " LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen " +
                          ShellQuote(program) + " --paint-once --db " + ShellQuote(withPassword) + " >" +
                          ShellQuote(dir + "/out") + " 2>" + ShellQuote(dir + "/err");
    CloseStore();
    int raw = system(command.c_str());
    std::string out = ReadWholeFile(dir + "/out"), err = ReadWholeFile(dir + "/err");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << err;
    EXPECT_NE(out.find(std::string("\nbook\t") + shown + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("s3cret"), std::string::npos) << out;
    EXPECT_EQ(err.find("s3cret"), std::string::npos) << err;
    EXPECT_NE(err.find("Warning: the book's address holds a password"), std::string::npos) << err;
    DropTestDatabase(uri);
}

// ===========================================================================
// The bounds of a connection
// ===========================================================================

// The options the open connection was made with, as libpq holds them.
static std::string ConnectionOption(const char* keyword)
{
    std::string value = "<none>";
    PQconninfoOption* options = PQconninfo(ServerConnection());
    for (PQconninfoOption* o = options; o != nullptr && o->keyword != nullptr; o++) {
        if (strcmp(o->keyword, keyword) == 0 && o->val != nullptr)
            value = o->val;
    }
    PQconninfoFree(options);
    return value;
}

TEST_F(StoreTest, AConnectionGetsTheBoundsItsAddressDoesNotSet)
{
    const std::string uri = NewTestDatabase();
    ASSERT_FALSE(uri.empty());
    struct Case {
        std::string address;
        const char* expected[6]; // connect_timeout, keepalives, idle, interval, count, tcp_user_timeout
    };
    const Case cases[] = {
        {uri, {"5", "1", "5", "2", "3", "5000"}},
        {uri + "&connect_timeout=3&keepalives_idle=30", {"3", "1", "30", "2", "3", "5000"}},
        {uri + "&keepalives=0&tcp_user_timeout=0&keepalives_count=9", {"5", "0", "5", "2", "9", "0"}},
    };
    const char* keywords[6] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                               "keepalives_count", "tcp_user_timeout"};
    for (const Case& c : cases) {
        ASSERT_EQ(OpenStoreAt(c.address.c_str()), 0) << c.address;
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(ConnectionOption(keywords[k]), c.expected[k]) << c.address << " " << keywords[k];
        CloseStore();
    }
    // A key=value address is read as well as a URI.
    std::string folder = TestServerFolder();
    std::string database = uri.substr(uri.find(":///") + 4, uri.find('?') - uri.find(":///") - 4);
    pg_conn* connection = nullptr;
    std::string keyValue = "host=" + folder + " user=tablora dbname=" + database + " application_name='a desk'";
    ASSERT_EQ(PgOpenConnection(keyValue.c_str(), &connection), 0);
    EXPECT_EQ(PQstatus(connection), CONNECTION_OK);
    PQfinish(connection);
    DropTestDatabase(uri);
}

TEST_F(StoreTest, AServerThatNeverAnswersIsGivenUpWithinTheBound)
{
    int listener = -1;
    int port = LoopbackPort(1, &listener);
    ASSERT_GT(port, 0);
    const std::string host = "postgresql://tablora@127.0.0.1:" + std::to_string(port) + "/book";
    struct Case {
        std::string address;
        double least, most; // seconds
    };
    const Case cases[] = {
        {host, 4.5, 7.0},
        {host + "?connect_timeout=2", 1.5, 3.5},
        {host + "?sslmode=disable", 4.5, 7.0},
    };
    for (const Case& c : cases) {
        struct timespec start = Now();
        int opened = OpenStoreAt(c.address.c_str());
        double seconds = SecondsSince(start);
        EXPECT_EQ(opened, kOpenNoServer) << c.address;
        EXPECT_GE(seconds, c.least) << c.address;
        EXPECT_LT(seconds, c.most) << c.address;
        printf("[ measured ] %s given up after %.2f s\n", c.address.c_str(), seconds);
    }
    close(listener);
}

// ===========================================================================
// Failures told apart
// ===========================================================================

// A private server on a loopback port as well as its socket, with a user who
// logs in with a password (scram-sha-256) beside the tests' trusted one.
class ConnectionFailureTest : public ToolTest {
protected:
    static std::string folder;
    static int port;
    static int ready;

    static void SetUpTestSuite()
    {
        // No password file of the machine's may answer for the tests' user.
        setenv("PGPASSFILE", "/nonexistent-tablora/pgpass", 1);
        folder = "/tmp/tablora-pg-conn-" + std::to_string((int)getpid());
        port = LoopbackPort(0, nullptr);
        if (port <= 0 || RunPrivateServer("start", folder) != 0)
            return;
        std::string data = folder + "/data";
        std::string conf = "echo \"listen_addresses = '127.0.0.1'\" >>" + data + "/postgresql.conf && echo 'port = " +
                           std::to_string(port) + "' >>" + data + "/postgresql.conf";
        // The password user's lines come first: the trust lines below them
        // serve everyone else.
        std::string hba = "{ echo 'local all pwuser scram-sha-256'; echo 'host all pwuser 127.0.0.1/32 scram-sha-256';"
                          " cat " + data + "/pg_hba.conf; } >" + data + "/hba.new && cat " + data + "/hba.new >" +
                          data + "/pg_hba.conf";
        if (system(conf.c_str()) != 0 || system(hba.c_str()) != 0 || RunPrivateServer("halt", folder) != 0 ||
            RunPrivateServer("resume", folder) != 0)
            return;
        std::string admin = SocketAddress("tablora", "", "postgres");
        if (RunOnTestDatabase(admin, "CREATE ROLE pwuser LOGIN PASSWORD 'right-horse'") != "" ||
            RunOnTestDatabase(admin, "CREATE DATABASE pwbook OWNER pwuser TEMPLATE template0 ENCODING 'UTF8'") != "")
            return;
        ready = 1;
    }

    static void TearDownTestSuite()
    {
        RunPrivateServer("stop", folder);
    }

    static std::string SocketAddress(const std::string& user, const std::string& password, const std::string& db)
    {
        return "postgresql://" + user + (password.empty() ? "" : ":" + password) + "@/" + db + "?host=" + folder +
               "&port=" + std::to_string(port);
    }

    static std::string TcpAddress(const std::string& user, const std::string& password, const std::string& db)
    {
        return "postgresql://" + user + (password.empty() ? "" : ":" + password) + "@127.0.0.1:" +
               std::to_string(port) + "/" + db;
    }
};
std::string ConnectionFailureTest::folder;
int ConnectionFailureTest::port;
int ConnectionFailureTest::ready;

TEST_F(ConnectionFailureTest, EachFailureSaysWhichAndNeverShowsThePassword)
{
    ASSERT_TRUE(ready) << "the private server with a password user could not be set up in " << folder;
    const int closedPort = LoopbackPort(0, nullptr);
    ASSERT_GT(closedPort, 0);
    struct Case {
        std::string address;
        int opened;      // OpenStoreAt's result
        int text;        // the error box's text
        const char* en;  // tablora-sheet's message, in English
        const char* fr;  // and in French
    };
    const char* kBadLoginEn = "Cannot connect to the database: the server refused the user name or the password";
    const char* kBadLoginFr = "Impossible de se connecter à la base de données : le serveur a refusé le nom "
                              "d'utilisateur ou le mot de passe";
    const char* kNoServerEn = "Cannot connect to the database: no server answers at this address";
    const char* kNoServerFr =
        "Impossible de se connecter à la base de données : aucun serveur ne répond à cette adresse";
    const Case cases[] = {
        {TcpAddress("pwuser", "wrong-horse", "pwbook"), kOpenBadLogin, kTextBadLogin, kBadLoginEn, kBadLoginFr},
        {SocketAddress("pwuser", "wrong-horse", "pwbook"), kOpenBadLogin, kTextBadLogin, kBadLoginEn, kBadLoginFr},
        {TcpAddress("pwuser", "", "pwbook"), kOpenBadLogin, kTextBadLogin, kBadLoginEn, kBadLoginFr},
        {TcpAddress("nobodyhere", "wrong-horse", "pwbook"), kOpenBadLogin, kTextBadLogin, kBadLoginEn, kBadLoginFr},
        {TcpAddress("tablora", "wrong-horse", "nosuchbook"), kOpenNoDatabase, kTextNoDatabase,
         "Cannot connect to the database: the server has no database of that name",
         "Impossible de se connecter à la base de données : le serveur n'a pas de base de données de ce nom"},
        {"postgresql://pwuser:wrong-horse@127.0.0.1:" + std::to_string(closedPort) + "/pwbook", kOpenNoServer,
         kTextNoServer, kNoServerEn, kNoServerFr},
        {"postgresql://pwuser:wrong-horse@/pwbook?host=/nonexistent-tablora", kOpenNoServer, kTextNoServer,
         kNoServerEn, kNoServerFr},
        {TcpAddress("tablora", "wrong-horse", "pwbook") + "?sslmode=require", kOpenTlsRefused, kTextTlsRefused,
         "Cannot connect to the database: the server refused the encrypted connection (TLS) or its certificate "
         "failed the check",
         "Impossible de se connecter à la base de données : le serveur a refusé la connexion chiffrée (TLS) ou son "
         "certificat n'a pas passé la vérification"},
    };
    for (const Case& c : cases) {
        char shown[kBookPathCapacity];
        ShownBookName(c.address.c_str(), shown, (int)sizeof shown);
        EXPECT_EQ(OpenStoreAt(c.address.c_str()), c.opened) << c.address;
        CloseStore();
        // The program's error box: the text and the shown address.
        EXPECT_EQ(StartDataAt(c.address.c_str()), 0) << c.address;
        EXPECT_EQ(PlatformLastBoxText(), c.text) << c.address;
        EXPECT_STREQ(PlatformLastBoxPath(), shown) << c.address;
        EXPECT_EQ(std::string(PlatformLastBoxPath()).find("horse"), std::string::npos);
        // tablora-sheet's error, in both languages.
        ToolRun en = Run({"--db", c.address});
        EXPECT_EQ(en.status, 1);
        EXPECT_NE(en.err.find(std::string(c.en) + ": " + shown + "\n"), std::string::npos) << en.err;
        ToolRun fr = Run({"--db", c.address}, "fr_FR.UTF-8");
        EXPECT_NE(fr.err.find(std::string(c.fr) + ": " + shown + "\n"), std::string::npos) << fr.err;
        for (const std::string& output : {en.out, en.err, fr.out, fr.err})
            EXPECT_EQ(output.find("horse"), std::string::npos) << output;
    }
    // The right password opens the book (seeding it).
    ASSERT_EQ(OpenStoreAt(TcpAddress("pwuser", "right-horse", "pwbook").c_str()), 0);
    EXPECT_EQ(LoadServiceCache(), 1);
    CloseStore();
    ASSERT_EQ(OpenStoreAt(SocketAddress("pwuser", "right-horse", "pwbook").c_str()), 0);
    CloseStore();
}
