// A desk whose server stops and starts again in the middle of a session: the
// book stays shown, saves are refused while the server is away with nothing
// lost that was reported saved, and once it is back the desk finds it by
// itself and sees what another desk wrote meanwhile.
//
// The server is the test's own (the shared one serves other tests at the same
// time), in a temporary folder, stopped and started again on its cluster.
#include "tests/pg/fault_proxy.h"
#include "tests/pg/pg_server.h"
#include "tests/test_support.h"

#include "app/book_watch.h"

#include "screens/day_sheet.h"
#include "store/pg/pg_engine.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <libpq-fe.h>
#include <stdlib.h>
#include <time.h>
#include <signal.h>
#include <unistd.h>
#include <algorithm>
#include <functional>
#include <string>

class ServerRestartTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        char name[64];
        snprintf(name, sizeof name, "/tmp/tablora-pg-restart-%d", (int)getpid());
        folder = name;
        ASSERT_EQ(RunPrivateServer("start", folder), 0);
        started = 1;
        uri = NewPrivateDatabase(folder);
        ASSERT_FALSE(uri.empty());
    }
    void TearDown() override
    {
        ResetGlobalState();
        if (started)
            RunPrivateServer("stop", folder);
        StoreTest::TearDown();
    }
    std::string folder;
    std::string uri;
    int started = 0;
};

// Saves one reservation's name and covers as an action does; the commit's
// result.
static int SaveReservation(int id, const char* name, int people)
{
    if (BeginStoreWrite() != 0)
        return -1;
    SetReservationName(id, name);
    SetReservationPeople(id, people);
    return CommitStoreWrite();
}

static double SecondsSince(const struct timespec* start)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)(now.tv_sec - start->tv_sec) + (double)(now.tv_nsec - start->tv_nsec) / 1e9;
}

TEST_F(ServerRestartTest, TheDeskKeepsTheBookWhileTheServerIsAwayAndFindsItAgain)
{
    ui.language = 0;
    ASSERT_EQ(OpenStoreAt(uri.c_str()), 0);
    ui.selYear = 2024;
    ui.selMonth = 3;
    ui.selDay = 5;
    ui.reservationServiceId = 1;
    ASSERT_EQ(BeginStoreWrite(), 0);
    int id = NewReservation();
    ASSERT_EQ(SetReservationService(id, ui.reservationServiceId), 0);
    ASSERT_EQ(SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear), 0);
    ASSERT_EQ(CommitStoreWrite(), 0);
    ASSERT_EQ(SaveReservation(id, "before", 4), 0);
    FreeReservationCache();
    std::string sheet = CurrentDaySheet();
    ASSERT_NE(sheet.find("4:before"), std::string::npos) << sheet;

    ASSERT_EQ(RunPrivateServer("halt", folder), 0);
    // Away: asking for news neither waits nor says anything changed; the
    // book is shown as it was; saves are refused and nothing of them lands.
    for (int tries = 0; tries < 3; tries++) {
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        EXPECT_EQ(BookChangedElsewhere(), 0);
        EXPECT_LT(SecondsSince(&start), 1.0);
        EXPECT_EQ(RefreshFromElsewhere(), -1);
        EXPECT_EQ(CurrentDaySheet(), sheet);
        EXPECT_EQ(SaveReservation(id, "while away", 6), -1);
    }
    EXPECT_EQ(CachedPeople(id), 4);

    ASSERT_EQ(RunPrivateServer("resume", folder), 0);
    // Another desk writes before this one has found the server again.
    ASSERT_EQ(RunOnTestDatabase(uri, "UPDATE reservations SET comment='from the bar' WHERE id=" + std::to_string(id)), "");

    // Found again by itself, within a few tries two seconds apart.
    int changed = 0;
    for (int tries = 0; tries < 1000 && changed != 1; tries++) {
        changed = BookChangedElsewhere();
        if (changed != 1)
            usleep(10000);
    }
    ASSERT_EQ(changed, 1);
    EXPECT_EQ(RefreshFromElsewhere(), 0);
    std::string after = CurrentDaySheet();
    EXPECT_NE(after.find("4:before  from the bar"), std::string::npos) << after;
    EXPECT_EQ(after.find("while away"), std::string::npos) << after;

    // Saves land again, and the other desks hear of them.
    PGconn* other = PQconnectdb(uri.c_str());
    PQclear(PQexec(other, "LISTEN tablora_book"));
    ASSERT_EQ(SaveReservation(id, "after", 5), 0);
    std::string heard;
    for (int tries = 0; tries < 200 && heard.empty(); tries++) {
        PQconsumeInput(other);
        PGnotify* notice = PQnotifies(other);
        if (notice != nullptr) {
            heard = notice->extra;
            PQfreemem(notice);
        }
        usleep(10000);
    }
    PQfinish(other);
    EXPECT_EQ(heard, std::to_string(id));
    CloseStore();
    ASSERT_EQ(OpenStoreAt(uri.c_str()), 0);
    char name[kTextCapacity] = "";
    ASSERT_EQ(GetReservationName(name, id), 0);
    EXPECT_STREQ(name, "after");
    EXPECT_EQ(GetReservationPeople(id), 5);
}

// ---------------------------------------------------------------------------
// Faults between the desk and its server, through the tests' fault proxy
// ---------------------------------------------------------------------------

class ServerFaultTest : public ServerRestartTest {
protected:
    void SetUp() override
    {
        ServerRestartTest::SetUp();
        int port = StartFaultProxy(folder);
        ASSERT_GT(port, 0);
        proxied = ProxiedUri(uri, port);
        ui.language = 0;
        ASSERT_EQ(OpenStoreAt(proxied.c_str()), 0);
        ui.selYear = 2024;
        ui.selMonth = 3;
        ui.selDay = 5;
        StartBookWatch();
    }
    void TearDown() override
    {
        CloseStore();
        StopFaultProxy();
        ServerRestartTest::TearDown();
    }
    // Adds a reservation as the Add button does; the commit's result.
    int AddReservation(const char* name, int people)
    {
        if (BeginStoreWrite() != 0)
            return -1;
        int id = NewReservation();
        SetReservationService(id, 1);
        SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear);
        SetReservationName(id, name);
        SetReservationPeople(id, people);
        return CommitStoreWrite();
    }
    // Looks as the window's timer does until `done` holds, at most `seconds`;
    // the slowest look in milliseconds through *slowestMs.
    int WatchUntil(const std::function<int()>& done, double seconds, double* slowestMs)
    {
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (SecondsSince(&start) < seconds) {
            struct timespec look;
            clock_gettime(CLOCK_MONOTONIC, &look);
            WatchBook();
            *slowestMs = std::max(*slowestMs, 1000 * SecondsSince(&look));
            if (done())
                return 1;
            usleep(50000);
        }
        return 0;
    }
    int Count(const char* name)
    {
        return std::stoi(QueryTestDatabase(uri, std::string("SELECT count(*) FROM reservations WHERE name='") +
                                                    name + "' AND deleted=0"));
    }
    std::string proxied;
};

// Another desk commits, this desk hears it, and its connection is lost before
// it could read the change (the traffic held past the bound): the looks that
// follow make the connection again and take the change in, a few seconds
// after the traffic flows again, whatever the look was waiting for.
TEST_F(ServerFaultTest, AConnectionLostWhileAChangeWaitsIsMadeAgainAndTheChangeTakenIn)
{
    FreeReservationCache();
    ASSERT_EQ(CurrentDaySheet().find("from the bar"), std::string::npos);
    ASSERT_EQ(RunOnTestDatabase(uri, "INSERT INTO reservations(name,people,phone,comment,service,date,creation,"
                                     "modification,deleted) VALUES('from the bar',3,'','',1,'2024-03-05 00:00:00',"
                                     "'2024-03-01 10:00:00','2024-03-01 10:00:00',0); NOTIFY tablora_book"),
              "");
    usleep(300000); // the notification is through the proxy
    SetProxyFault(ProxyFault::Hold);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    EXPECT_EQ(WatchBook(), -1); // heard, then the reading of it outlived its bound
    double held = SecondsSince(&start);
    EXPECT_LT(held, 6.0);
    EXPECT_EQ(StoreServerAway(), 1);
    EXPECT_EQ(ui.serverAway, 1);
    SetProxyFault(ProxyFault::None);
    double slowest = 0;
    EXPECT_TRUE(WatchUntil([] { return CurrentDaySheet().find("3:from the bar") != std::string::npos; }, 10.0,
                           &slowest));
    EXPECT_EQ(ui.serverAway, 0);
    EXPECT_LT(slowest, 1000.0) << "ms for the slowest look once the traffic flows";
    printf("held read given up after %.2f s; slowest look after: %.0f ms\n", held, slowest);
}

// The traffic held during an Add: the Add is refused within the bound, the
// looks meanwhile answer at once, nothing of it lands, and once the traffic
// flows the desk finds its server and saves again.
TEST_F(ServerFaultTest, AnAddWhileTheServerDoesNotAnswerIsRefusedWithinTheBound)
{
    SetProxyFault(ProxyFault::Hold);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    EXPECT_EQ(AddReservation("held", 2), -1);
    double refused = SecondsSince(&start);
    EXPECT_LT(refused, 10.0);
    double slowest = 0;
    for (int i = 0; i < 5; i++) {
        struct timespec look;
        clock_gettime(CLOCK_MONOTONIC, &look);
        WatchBook();
        slowest = std::max(slowest, 1000 * SecondsSince(&look));
    }
    EXPECT_LT(slowest, 100.0) << "ms for the slowest look while held";
    EXPECT_EQ(ui.serverAway, 1);
    EXPECT_EQ(AddReservation("while away", 2), -1);
    SetProxyFault(ProxyFault::None);
    EXPECT_TRUE(WatchUntil([] { return StoreServerAway() == 0; }, 10.0, &slowest));
    EXPECT_EQ(AddReservation("after", 4), 0);
    EXPECT_EQ(Count("held"), 0);
    EXPECT_EQ(Count("while away"), 0);
    EXPECT_EQ(Count("after"), 1);
    printf("Add refused after %.2f s; slowest look while held: %.1f ms\n", refused, slowest);
}

// The server's reply to a COMMIT is lost (the connection cut after it): the
// desk makes the connection again at once and settles the outcome from the
// book, so an Add, a Modify or a Delete that landed is reported saved, the
// Add's row is there once, and the next action works as usual.
TEST_F(ServerFaultTest, ACommitWhoseReplyIsLostIsSettledFromTheBook)
{
    ASSERT_EQ(AddReservation("Okafor", 2), 0);
    int id = std::stoi(QueryTestDatabase(uri, "SELECT max(id) FROM reservations"));
    struct Case {
        const char* what;
        std::function<int()> act;
        const char* stored; // what the book holds after it, as SELECT name||people||deleted
    } cases[] = {
        {"Add", [&] { return AddReservation("Martin", 6); }, nullptr},
        {"Modify", [&] { return SaveReservation(id, "Okafor-Ba", 3); }, "Okafor-Ba30"},
        {"Delete",
         [&] {
             if (BeginStoreWrite() != 0)
                 return -1;
             DeleteReservation(id);
             return CommitStoreWrite();
         },
         "Okafor-Ba31"},
    };
    for (const Case& c : cases) {
        int lost = LostCommitReplies();
        SetProxyFault(ProxyFault::LoseCommitReply);
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        EXPECT_EQ(c.act(), 0) << c.what;
        EXPECT_EQ(LostCommitReplies(), lost + 1) << c.what;
        EXPECT_LT(SecondsSince(&start), 10.0) << c.what;
        EXPECT_EQ(StoreServerAway(), 0) << c.what;
        if (c.stored != nullptr) {
            EXPECT_EQ(QueryTestDatabase(uri, "SELECT name||people||deleted FROM reservations WHERE id=" +
                                                 std::to_string(id)),
                      c.stored)
                << c.what;
        }
    }
    EXPECT_EQ(Count("Martin"), 1);
    EXPECT_EQ(AddReservation("after", 4), 0);
    EXPECT_EQ(Count("after"), 1);
}

// A COMMIT that never reaches the server, its connection left hanging: the
// desk gives up within the bound, makes a new connection, ends the old
// backend and finds the save not stored: refused, for certain, and nothing of
// it lands later. With the old backend paused as well, it cannot be ended,
// and the save is told unconfirmed. Either way within 10 seconds, and the
// desk saves again as usual at once.
TEST_F(ServerFaultTest, ACommitThatNeverArrivesIsSettledOrToldUnconfirmedWithinTenSeconds)
{
    for (int paused = 0; paused < 2; paused++) {
        const char* name = paused ? "Paused" : "Swallowed";
        ASSERT_EQ(BeginStoreWrite(), 0);
        int id = NewReservation();
        SetReservationService(id, 1);
        SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear);
        SetReservationName(id, name);
        int backend = PQbackendPID(ServerConnection());
        SetProxyFault(ProxyFault::SwallowCommit, paused ? backend : 0);
        struct timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        EXPECT_EQ(CommitStoreWrite(), -1) << name;
        double told = SecondsSince(&start);
        EXPECT_EQ(Store.commitUnconfirmed, paused) << name;
        EXPECT_LT(told, 10.0) << name;
        if (paused)
            kill(backend, SIGCONT);
        EXPECT_EQ(StoreServerAway(), 0) << name;
        EXPECT_EQ(AddReservation("after", 4), 0) << name;
        EXPECT_EQ(Store.commitUnconfirmed, 0);
        usleep(300000);
        EXPECT_EQ(Count(name), 0) << name;
        printf("%s: told after %.2f s\n", name, told);
    }
    EXPECT_EQ(Count("after"), 2);
}

// A save that landed but could not be confirmed (its reply lost, and the
// server out of reach for the question): the panel's Add tried again once
// the server is back writes that same row again, never a second one.
TEST_F(ServerFaultTest, AnAddTriedAgainAfterAnUnconfirmedSaveMakesNoSecondRow)
{
    ChooseNewReservationToken(); // the new-reservation panel opens
    SetProxyFault(ProxyFault::LoseCommitReplyThenHold);
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    EXPECT_EQ(AddReservation("Twice", 2), -1);
    double told = SecondsSince(&start);
    EXPECT_EQ(Store.commitUnconfirmed, 1);
    EXPECT_LT(told, 10.0);
    EXPECT_EQ(Count("Twice"), 1); // it did land
    SetProxyFault(ProxyFault::None);
    double slowest = 0;
    EXPECT_TRUE(WatchUntil([] { return StoreServerAway() == 0; }, 10.0, &slowest));
    EXPECT_EQ(AddReservation("Twice", 3), 0);
    EXPECT_EQ(Count("Twice"), 1);
    EXPECT_EQ(QueryTestDatabase(uri, "SELECT people FROM reservations WHERE name='Twice'"), "3");
    printf("unconfirmed after %.2f s\n", told);
}
