// Faults while writing: the program is killed while a driver adds, modifies
// and deletes reservations through the real window, as a user would with
// clicks. After every kill the store must pass SQLite's integrity check, hold
// every action that had finished, and hold no reservation that is
// half-written: each live row carries the name, phone, comment, covers,
// service and day of one and the same action.
//
// Two ways of choosing the moment of the kill:
// - between statements: the store's write hook kills the driver right after
//   the Nth write of one action, for every N from 1 until the action finishes,
//   so every moment between two writes of an Add, a Modify and a Delete is
//   tried on every run, whatever the machine's speed;
// - at random moments from a fixed seed (TABLORA_KILL_SEED), for what lies
//   between the writes (the commit, the engine's own steps).
//
// The test runs its own binary again as the driver: with TABLORA_KILL_STORE
// and TABLORA_KILL_JOURNAL set, the test environment below runs the driver
// instead of any test. The driver notes in the journal, synced to disk, what
// it is about to do ("begin ...") and what it has done ("done ..."); at most
// one action is under way when the kill comes.
//
// TABLORA_KILL_ROUNDS sets the number of random kills (a few by default, so
// that the suite stays quick); tests/hardening/kill_loop.sh runs it at length.
#include "tests/hardening/hardening_support.h"
#include "tests/test_support.h"

#include "app/main_window.h"
#include "platform/platform.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <map>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <time.h>
#include <vector>

// ===========================================================================
// What one action writes: every field derives from one key
// ===========================================================================

struct Expected {
    std::string name, phone, comment, date;
    int people, service;
};

static Expected FieldsOf(long key)
{
    Expected e;
    e.name = "N" + std::to_string(key);
    e.phone = "P" + std::to_string(key) + " 06 12 34 56 78";
    e.comment = "C" + std::to_string(key) + " l'ami \"%s\" " + std::to_string(key * 7919 % 100003);
    e.people = 1 + (int)(key % 20);
    e.service = 1 + (int)(key % 4);
    e.date = "2024-03-14 00:00:00";
    return e;
}

// ===========================================================================
// The driver, in the child process
// ===========================================================================

namespace {

// The driver's stop between statements: the store calls this after each of
// its writes once the action's click is about to be made.
static int writesBeforeKill;

static void KillAfterWrites(void)
{
    if (--writesBeforeKill == 0)
        kill(getpid(), SIGKILL);
}

class Driver {
public:
    Driver(const char* store, const char* journal, long firstKey)
        : store_(store), key_(firstKey)
    {
        journal_ = open(journal, O_WRONLY | O_APPEND | O_CREAT, 0644);
    }

    int Run()
    {
        static int argc = 1;
        static char name[] = "tablora-kill-driver";
        static char* argv[] = {name, nullptr};
        EnsurePlatformApp(&argc, argv);
        PlatformSetTextTable(0);
        PlatformFixToday(14, 3, 2024);
        PlatformRecordUrls(1);
        ResetUiState();
        dlg_ = new CtablorawinDlg(store_);
        if (journal_ < 0 || dlg_->Create() != 1)
            return 3;
        for (int i = 0; i < 100 && !(Window()->windowHandle() && Window()->windowHandle()->isExposed()); i++)
            QApplication::processEvents();
        Paint();
        Note("ready");
        srand((unsigned)key_);
        const char* action = getenv("TABLORA_KILL_ACTION");
        if (action != nullptr)
            return RunOneAction(action);
        for (int action = 0; action < 100000; action++) {
            int live = LiveCount();
            int choice = rand() % 3;
            if (live < 4)
                choice = 0;
            else if (live > 14)
                choice = 2;
            if (choice == 0)
                Add();
            else if (choice == 1)
                Modify();
            else
                Delete();
            key_++;
        }
        return 0;
    }

private:
    // One action of the kind named ("add", "mod" or "del"), with the kill
    // armed to come after its TABLORA_KILL_AFTER_WRITES-th write. A row to
    // modify or delete is added first when the day has none.
    int RunOneAction(const char* action)
    {
        const char* after = getenv("TABLORA_KILL_AFTER_WRITES");
        killAfter_ = after ? atoi(after) : 0;
        if (strcmp(action, "add") != 0 && LiveCount() == 0) {
            int armed = killAfter_;
            killAfter_ = 0;
            Add();
            killAfter_ = armed;
            key_++;
        }
        if (strcmp(action, "add") == 0)
            Add();
        else if (strcmp(action, "mod") == 0)
            Modify();
        else if (strcmp(action, "del") == 0)
            Delete();
        return 0;
    }

    // Arms the kill just before an action's button is clicked.
    void ArmKill()
    {
        if (killAfter_ <= 0)
            return;
        writesBeforeKill = killAfter_;
        storeWriteHook = KillAfterWrites;
    }

    QWidget* Window() { return static_cast<QWidget*>(dlg_->WindowHandle()); }
    QWidget* Canvas() { return static_cast<QWidget*>(dlg_->CanvasHandle()); }

    void Note(const std::string& line)
    {
        std::string text = line + "\n";
        if (write(journal_, text.data(), text.size()) != (ssize_t)text.size() || fsync(journal_) != 0)
            _exit(4);
    }

    void Paint()
    {
        QApplication::processEvents();
        Canvas()->repaint();
    }

    void Send(QEvent::Type type, int x, int y)
    {
        QPointF local(x, y);
        Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, local, local, Canvas()->mapToGlobal(local), button, buttons,
                      Qt::NoModifier, Qt::MouseEventNotSynthesized);
        QApplication::sendEvent(Canvas(), &e);
    }

    int ClickZone(const HitTable& table, int payload)
    {
        for (int i = 0; i < table.count; i++) {
            const HitZone& z = table.zones[i];
            if (z.payload == payload) {
                int x = (z.left + z.right) / 2, y = (z.top + z.bottom) / 2;
                Send(QEvent::MouseButtonPress, x, y);
                Send(QEvent::MouseButtonRelease, x, y);
                Paint();
                return 1;
            }
        }
        return 0;
    }

    // Opens the field's edit box and types the text into it.
    void TypeInto(int field, const std::string& text)
    {
        if (!ClickZone(ui.fieldZones, field))
            _exit(5);
        QLineEdit* box = static_cast<QLineEdit*>(ui.inlineEditor.editWindow);
        if (box == nullptr)
            _exit(6);
        box->setText(QString::fromLatin1(text.c_str()));
    }

    void FillPanel(long key)
    {
        Expected e = FieldsOf(key);
        TypeInto(kFieldName, e.name);
        TypeInto(kFieldPhone, e.phone);
        TypeInto(kFieldComment, e.comment);
        ui.people = e.people;
        ui.reservationServiceId = e.service;
        Paint();
    }

    // The id of the row that an action with that key wrote, or -1.
    int IdOfKey(long key)
    {
        int id = -1;
        std::string sql = "SELECT id FROM RESERVATIONS WHERE name='" + FieldsOf(key).name + "'";
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(Store.db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            id = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
        return id;
    }

    int LiveCount()
    {
        int count = 0;
        for (int i = 0; i < ui.rowZones.count; i++)
            count += ui.rowZones.zones[i].payload > 0;
        return count;
    }

    int PickRow()
    {
        std::vector<int> rows;
        for (int i = 0; i < ui.rowZones.count; i++)
            if (ui.rowZones.zones[i].payload > 0)
                rows.push_back(ui.rowZones.zones[i].payload);
        return rows.empty() ? -1 : rows[(size_t)rand() % rows.size()];
    }

    void Add()
    {
        Expected e = FieldsOf(key_);
        if (!ClickZone(ui.rowZones, -e.service))
            return;
        Note("begin add " + std::to_string(key_));
        FillPanel(key_);
        // A party that finds no table is added only after a question.
        PlatformQueueAnswer(1);
        ArmKill();
        ClickZone(ui.buttonZones, kCmdAdd);
        PlatformResetBoxes();
        Note("done add " + std::to_string(key_) + " " + std::to_string(IdOfKey(key_)));
    }

    void Modify()
    {
        int id = PickRow();
        if (id < 0 || !ClickZone(ui.rowZones, id))
            return;
        Note("begin mod " + std::to_string(id) + " " + std::to_string(key_));
        FillPanel(key_);
        ArmKill();
        ClickZone(ui.buttonZones, kCmdModify);
        Note("done mod " + std::to_string(id) + " " + std::to_string(key_));
    }

    void Delete()
    {
        int id = PickRow();
        if (id < 0 || !ClickZone(ui.rowZones, id))
            return;
        Note("begin del " + std::to_string(id));
        PlatformQueueAnswer(1);
        ArmKill();
        ClickZone(ui.buttonZones, kCmdDelete);
        Note("done del " + std::to_string(id));
    }

    const char* store_;
    long key_;
    int killAfter_ = 0; // 0: no kill armed
    int journal_ = -1;
    CtablorawinDlg* dlg_ = nullptr;
};

// Runs the driver instead of the tests when the environment asks for it.
class DriverEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* store = getenv("TABLORA_KILL_STORE");
        const char* journal = getenv("TABLORA_KILL_JOURNAL");
        const char* key = getenv("TABLORA_KILL_KEY");
        if (store == nullptr || journal == nullptr || key == nullptr)
            return;
        Driver driver(store, journal, atol(key));
        _exit(driver.Run());
    }
};

const ::testing::Environment* const kDriverEnvironment =
    ::testing::AddGlobalTestEnvironment(new DriverEnvironment);

} // namespace

// ===========================================================================
// The checks, in the test process
// ===========================================================================

struct StoredRow {
    std::string name, phone, comment, date;
    int people = 0, service = 0, deleted = 0;
};

static std::map<int, StoredRow> ReadRows(const std::string& path, std::string* integrity)
{
    std::map<int, StoredRow> rows;
    sqlite3* db = nullptr;
    *integrity = "<cannot open>";
    // Read-write, as the program opens it: a journal left by the kill is
    // rolled back by this open, as by the program's next start.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        *integrity = (const char*)sqlite3_column_text(st, 0);
    sqlite3_finalize(st);
    const char* sql = "SELECT id,name,phone,comment,people,service,date,deleted FROM RESERVATIONS";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            StoredRow row;
            auto text = [&](int column) {
                const unsigned char* t = sqlite3_column_text(st, column);
                return t ? std::string((const char*)t) : std::string("<null>");
            };
            row.name = text(1);
            row.phone = text(2);
            row.comment = text(3);
            row.people = sqlite3_column_int(st, 4);
            row.service = sqlite3_column_int(st, 5);
            row.date = text(6);
            row.deleted = sqlite3_column_int(st, 7);
            rows[sqlite3_column_int(st, 0)] = row;
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// The key whose action wrote this row, or -1 when the row is not whole.
static long KeyOfWholeRow(const StoredRow& row)
{
    if (row.name.size() < 2 || row.name[0] != 'N')
        return -1;
    long key = atol(row.name.c_str() + 1);
    Expected e = FieldsOf(key);
    bool whole = row.name == e.name && row.phone == e.phone && row.comment == e.comment &&
                 row.people == e.people && row.service == e.service && row.date == e.date;
    return whole ? key : -1;
}

// The journal replayed: what every finished action left, and the actions
// that were begun but not noted as finished when a kill came (at most one per
// driver run), which may or may not have landed.
struct Journal {
    std::map<int, long> keyOf;        // live rows the finished actions left: id -> key
    std::map<int, int> deleted;       // rows a finished delete removed
    std::map<int, int> mayDiffer;     // ids an unfinished modify or delete names
    std::map<long, int> mayExistKey;  // keys an unfinished add or modify may have written
    int finished = 0;
    int ready = 0;                    // driver start-ups
};

static Journal ReadJournal(const std::string& path)
{
    Journal j;
    std::string text = ReadFileBytes(path);
    std::string open; // the action begun and not yet noted as finished
    auto giveUp = [&](void) {
        if (open.empty())
            return;
        char kind[8] = "";
        long a = -1, b = -1;
        sscanf(open.c_str(), "%7s %ld %ld", kind, &a, &b);
        if (strcmp(kind, "add") == 0) {
            j.mayExistKey[a] = 1;
        } else {
            j.mayDiffer[(int)a] = 1;
            if (strcmp(kind, "mod") == 0)
                j.mayExistKey[b] = 1;
        }
        open.clear();
    };
    size_t start = 0;
    // Only whole lines count: the kill may cut the last one short.
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "ready") {
            giveUp();
            j.ready++;
            continue;
        }
        if (line.rfind("begin ", 0) == 0) {
            open = line.substr(6);
            continue;
        }
        char kind[8] = "";
        long a = -1, b = -1;
        if (sscanf(line.c_str(), "done %7s %ld %ld", kind, &a, &b) < 2)
            continue;
        open.clear();
        j.finished++;
        if (strcmp(kind, "add") == 0) {
            j.keyOf[(int)b] = a;
        } else if (strcmp(kind, "mod") == 0) {
            j.keyOf[(int)a] = b;
        } else if (strcmp(kind, "del") == 0) {
            j.keyOf.erase((int)a);
            j.deleted[(int)a] = 1;
        }
    }
    giveUp();
    return j;
}

static int Rounds(void)
{
    const char* text = getenv("TABLORA_KILL_ROUNDS");
    int rounds = text ? atoi(text) : 6;
    return rounds > 0 ? rounds : 6;
}

static void SleepMilliseconds(long ms)
{
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// The last whole line of the journal.
static std::string LastJournalLine(const std::string& path)
{
    std::string text = ReadFileBytes(path);
    size_t end = text.rfind('\n');
    if (end == std::string::npos)
        return "";
    size_t start = text.rfind('\n', end - 1);
    start = (start == std::string::npos || end == 0) ? 0 : start + 1;
    return text.substr(start, end - start);
}

// Starts the driver on the store; extra names the environment of one run
// (name, value pairs).
static pid_t StartDriver(const std::string& path, const std::string& journal, long key,
                         const std::vector<std::pair<std::string, std::string>>& extra)
{
    pid_t child = fork();
    if (child != 0)
        return child;
    setenv("TABLORA_KILL_STORE", path.c_str(), 1);
    setenv("TABLORA_KILL_JOURNAL", journal.c_str(), 1);
    setenv("TABLORA_KILL_KEY", std::to_string(key).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    for (const auto& entry : extra)
        setenv(entry.first.c_str(), entry.second.c_str(), 1);
    int quiet = open("/dev/null", O_WRONLY);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execl("/proc/self/exe", "tablora-kill-driver", "--gtest_filter=KillLoopTest.*", (char*)nullptr);
    _exit(127);
}

// What every kill must leave: a sound file, every finished action whole, no
// reservation half-written, and nothing that no action wrote.
static void CheckStoreAfterKill(const std::string& path, const std::string& journal,
                                const std::string& where)
{
    std::string integrity;
    std::map<int, StoredRow> rows = ReadRows(path, &integrity);
    ASSERT_EQ(integrity, "ok") << where;
    Journal j = ReadJournal(journal);

    // Every reservation is whole: no placeholder of an add cut short, and
    // every live row written by one action alone.
    for (const auto& entry : rows) {
        const StoredRow& row = entry.second;
        EXPECT_NE(row.name, "(NEW)") << "placeholder row " << entry.first << ", " << where;
        if (row.deleted)
            continue;
        long key = KeyOfWholeRow(row);
        EXPECT_GE(key, 0) << "half-written reservation " << entry.first << ", " << where
                          << ": " << row.name << " | " << row.phone << " | " << row.comment
                          << " | " << row.people << " | " << row.service << " | " << row.date;
        // A live row that no finished action left comes from an unfinished one.
        if (!j.keyOf.count(entry.first) && !j.mayDiffer.count(entry.first)) {
            EXPECT_TRUE(j.mayExistKey.count(key))
                << "reservation " << entry.first << " (key " << key << ") was written by no action, "
                << where;
        }
    }
    // Every finished action is there, unless an unfinished one touched its row since.
    for (const auto& entry : j.keyOf) {
        int id = entry.first;
        if (j.mayDiffer.count(id))
            continue;
        ASSERT_TRUE(rows.count(id)) << "reservation " << id << " is gone, " << where;
        EXPECT_EQ(rows[id].deleted, 0) << "reservation " << id << ", " << where;
        EXPECT_EQ(KeyOfWholeRow(rows[id]), entry.second) << "reservation " << id << ", " << where;
    }
    for (const auto& entry : j.deleted) {
        if (!j.keyOf.count(entry.first) && rows.count(entry.first)) {
            EXPECT_EQ(rows[entry.first].deleted, 1) << "deleted reservation " << entry.first << ", "
                                                     << where;
        }
    }
}

class KillLoopTest : public StoreTest {};

// Every moment between two writes of each action: the Nth run of an action
// is killed right after its Nth write, until a run finishes the action
// before the kill comes. An action that does not write in one transaction
// leaves a half-written row at one of these moments on every run.
TEST_F(KillLoopTest, AnActionKilledBetweenAnyTwoOfItsWritesLeavesItWholeOrAbsent)
{
    ASSERT_EQ(OpenFreshStore(), 0);
    Sql("UPDATE RESERVATIONS SET deleted=1"); // every live row belongs to the driver
    CloseStore();
    std::string journal = dir + "/journal.txt";
    long key = 1;

    for (const char* action : {"add", "mod", "del"}) {
        int finished = 0;
        int stop = 1;
        for (; stop <= 40 && !finished; stop++) {
            std::string where = std::string(action) + " killed after write " + std::to_string(stop);
            pid_t child = StartDriver(path, journal, 1000000L * key++,
                                      {{"TABLORA_KILL_ACTION", action},
                                       {"TABLORA_KILL_AFTER_WRITES", std::to_string(stop)}});
            ASSERT_GE(child, 0);
            int status = 0;
            int waited = 0;
            while (waitpid(child, &status, WNOHANG) != child && waited < 60000) {
                SleepMilliseconds(5);
                waited += 5;
            }
            if (waited >= 60000) {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
                FAIL() << "the driver did not end, " << where;
            }
            std::string last = LastJournalLine(journal);
            if (WIFEXITED(status)) {
                // The action wrote fewer times than this: it finished whole.
                ASSERT_EQ(WEXITSTATUS(status), 0) << where;
                ASSERT_EQ(last.rfind(std::string("done ") + action, 0), 0u) << where << ": " << last;
                finished = 1;
            } else {
                ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << where;
                // The kill came inside the action, not before or after it.
                ASSERT_EQ(last.rfind(std::string("begin ") + action, 0), 0u) << where << ": " << last;
            }
            CheckStoreAfterKill(path, journal, where);
            if (HasFailure())
                return;
        }
        EXPECT_TRUE(finished) << action << " did not finish within 40 writes";
        // An action of a single write has no moment between two writes.
        if (strcmp(action, "del") != 0) {
            EXPECT_GT(stop, 3) << action << " ended after " << stop - 2 << " writes";
        }
        printf("kills between writes: %s killed after each of its %d writes\n", action, stop - 2);
    }
}

TEST_F(KillLoopTest, FinishedActionsSurviveKillsAndNoReservationIsHalfWritten)
{
    ASSERT_EQ(OpenFreshStore(), 0);
    Sql("UPDATE RESERVATIONS SET deleted=1"); // every live row belongs to the driver
    CloseStore();
    std::string journal = dir + "/journal.txt";
    const char* seedText = getenv("TABLORA_KILL_SEED");
    unsigned seed = seedText ? (unsigned)strtoul(seedText, nullptr, 10) : 20240314u;
    const unsigned firstSeed = seed;
    int rounds = Rounds();
    int kills = 0;

    for (int round = 0; round < rounds; round++) {
        pid_t child = StartDriver(path, journal, 1000000L * (round + 1), {});
        ASSERT_GE(child, 0);
        // Waits for the driver's window to be up, then lets it work for a
        // while drawn from the seed before the kill.
        int waited = 0;
        while (ReadJournal(journal).ready < round + 1 && waited < 60000) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child)
                FAIL() << "the driver ended before it was killed, status " << status;
            SleepMilliseconds(5);
            waited += 5;
        }
        ASSERT_LT(waited, 60000) << "the driver did not start";
        SleepMilliseconds(20 + (long)(rand_r(&seed) % 600));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        kills += WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;

        CheckStoreAfterKill(path, journal,
                            "round " + std::to_string(round) + " of seed " + std::to_string(firstSeed));
        if (HasFailure())
            break;
    }
    Journal j = ReadJournal(journal);
    EXPECT_EQ(kills, rounds);
    RecordProperty("finished_actions", j.finished);
    printf("kill loop: %d kills, %d actions finished, seed %u\n", kills, j.finished, firstSeed);
}
