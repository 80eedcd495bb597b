// Two desks on one book, as two copies of the program: this test process is
// one desk, with its window on Qt's offscreen platform; the other desk is a
// second process (this same program started again, see DeskEnvironment) with
// a window of its own, which carries out the commands sent to it over a pipe
// and answers over another. The program holds one global state, so a second
// desk can only be a second process.
//
// Each case runs on a book on the tests' PostgreSQL server and on a SQLite
// file that both copies open: a reservation added at one desk shows at the
// other with nobody touching it; both desks adding at once both get their
// reservations, with distinct ids; both modifying one reservation at once,
// each Modify lands whole, or writes nothing and says so when the other
// desk's landed since the reservation was opened; and a reservation deleted
// at one desk while it is open at the other is not written into by the
// other's Modify, which says so.
#include "tests/pg/pg_server.h"
#include "tests/test_support.h"

#include "app/clicks.h"
#include "app/main_window.h"
#include "platform/platform.h"
#include "screens/widgets.h"
#include "store/store.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>
#include <sstream>
#include <string>

namespace {

enum {
    kWaitMs = 5000,         // bound of a wait for the other desk's commit to show (not a measure)
    kAnswerWaitMs = 120000, // bound of a wait for the other desk's answer
    kRepeats = 12,          // actions of each desk in the simultaneous cases
};

// ===========================================================================
// A desk: the program's window on a book, driven as a user drives it
// ===========================================================================

class Desk {
public:
    ~Desk() { delete dlg_; }

    // Opens the window on the book with today fixed to 14 March 2024, the day
    // every case works on; 1 when it is shown.
    int Open(const std::string& book)
    {
        book_ = book;
        ResetUiState();
        PlatformSetTextTable(0);
        PlatformFixToday(14, 3, 2024);
        PlatformRecordUrls(1);
        PlatformResetBoxes();
        dlg_ = new CtablorawinDlg(book_.c_str());
        if (dlg_->Create() != 1)
            return 0;
        for (int i = 0; i < 100 && !(Window()->windowHandle() && Window()->windowHandle()->isExposed()); i++)
            QApplication::processEvents();
        Paint();
        return 1;
    }

    void Close()
    {
        delete dlg_;
        dlg_ = nullptr;
    }

    QWidget* Window() { return static_cast<QWidget*>(dlg_->WindowHandle()); }
    QWidget* Canvas() { return static_cast<QWidget*>(dlg_->CanvasHandle()); }
    QLineEdit* EditBox() { return static_cast<QLineEdit*>(ui.inlineEditor.editWindow); }

    void Paint()
    {
        QApplication::processEvents();
        Canvas()->repaint();
    }

    // A press and a release at the middle of the zone with that payload; 0
    // when the last paint drew none.
    int ClickZone(const HitTable& table, int payload)
    {
        for (int i = 0; i < table.count; i++) {
            const HitZone& z = table.zones[i];
            if (z.payload != payload)
                continue;
            QPointF at((z.left + z.right) / 2, (z.top + z.bottom) / 2);
            QPointF global = Canvas()->mapToGlobal(at);
            QMouseEvent press(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, at, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(Canvas(), &press);
            QApplication::sendEvent(Canvas(), &release);
            Paint();
            return 1;
        }
        return 0;
    }

    // Opens the field's edit box and puts the text in it, as typing does.
    int TypeInto(int field, const std::string& text)
    {
        if (!ClickZone(ui.fieldZones, field) || EditBox() == nullptr)
            return 0;
        EditBox()->setText(QString::fromLatin1(text.c_str()));
        return 1;
    }

    // The actions below give the text id of the last box they showed, 0 for
    // none, or -1 when the window did not offer what they click.

    // A new reservation of the first service on the day shown, named `name`.
    int Add(const std::string& name)
    {
        PlatformResetBoxes();
        if (!ClickZone(ui.rowZones, -FirstServiceId()) || !TypeInto(kFieldName, name))
            return -1;
        // Once the service is full, Add asks first; the host adds anyway.
        PlatformQueueAnswer(1);
        if (!ClickZone(ui.buttonZones, kCmdAdd))
            return -1;
        int box = PlatformLastBoxText();
        return box == kTextAddUnseated ? 0 : box;
    }

    // Opens the reservation in the edit panel, as a tap on its row does
    // (the row may be scrolled out of sight).
    void ShowReservation(int id)
    {
        OpenReservation(id);
        Paint();
    }

    // Modify of reservation id with `text` as its name, phone and comment
    // and `people` covers.
    int Modify(int id, const std::string& text, int people)
    {
        PlatformResetBoxes();
        ShowReservation(id);
        if (!TypeInto(kFieldName, text) || !TypeInto(kFieldPhone, text) || !TypeInto(kFieldComment, text))
            return -1;
        ui.people = people;
        if (!ClickZone(ui.buttonZones, kCmdModify))
            return -1;
        return PlatformLastBoxText();
    }

    // Whether a Modify's outcome is one it may have at two busy desks: stored
    // (no box), or refused whole because the other desk's Modify landed
    // since the reservation was opened here.
    static int ModifyTold(int box) { return box == 0 || box == kTextChangedElsewhere; }

    // Delete of reservation id, the question answered Yes.
    int Delete(int id)
    {
        PlatformResetBoxes();
        ShowReservation(id);
        PlatformQueueAnswer(1);
        if (!ClickZone(ui.buttonZones, kCmdDelete))
            return -1;
        return PlatformLastBoxText() == kTextDeleteReservation ? 0 : PlatformLastBoxText();
    }

    // Runs the window's event loop, as the program's own loop does, with
    // nobody touching the window, until a paint draws a text holding
    // `text`. 1 when one did within kWaitMs.
    int WaitForText(const std::string& text)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kWaitMs) {
            RecordDrawnTexts(1);
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            for (int i = 0; i < CountDrawnTexts(); i++) {
                if (strstr(DrawnTextAt(i), text.c_str()) != nullptr) {
                    RecordDrawnTexts(0);
                    return 1;
                }
            }
        }
        RecordDrawnTexts(0);
        return 0;
    }

    // Runs the event loop for about that long.
    static void RunLoopFor(int milliseconds)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < milliseconds)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    }

private:
    std::string book_;
    CtablorawinDlg* dlg_ = nullptr;
};

// ===========================================================================
// The other desk, in its own process
// ===========================================================================

// Reads one line from fd (without its end); 0 at the end of the input.
int ReadLine(int fd, std::string* line, int timeoutMs)
{
    line->clear();
    char c;
    for (;;) {
        struct pollfd p = {fd, POLLIN, 0};
        if (timeoutMs >= 0 && poll(&p, 1, timeoutMs) <= 0)
            return 0;
        if (read(fd, &c, 1) != 1)
            return 0;
        if (c == '\n')
            return 1;
        line->push_back(c);
    }
}

void WriteLine(int fd, const std::string& line)
{
    std::string text = line + "\n";
    const char* p = text.c_str();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n <= 0)
            return;
        p += n;
        left -= (size_t)n;
    }
}

// The commands, one line each, each answered by one line:
//   add NAME                 -> the box shown (0 for none)
//   addmany PREFIX N         -> the number of boxes shown by N adds named PREFIX-0 ...
//   modifymany ID PREFIX N   -> the same for N Modify of ID, the k-th writing PREFIX-k
//                               and k + 1 covers, not counting the boxes that say
//                               the other desk changed it meanwhile
//   delete ID                -> the box shown
//   wait TEXT                -> 1 when a paint drew TEXT with nobody touching the window
//   quit                     -> the desk closes; no answer
int RunOtherDesk(const char* book, int in, int out)
{
    static int argc = 1;
    static char name[] = "tablora-other-desk";
    static char* argv[] = {name, nullptr};
    EnsurePlatformApp(&argc, argv);
    Desk desk;
    if (!desk.Open(book))
        return 3;
    WriteLine(out, "ready");
    std::string line;
    while (ReadLine(in, &line, -1)) {
        std::istringstream words(line);
        std::string command, text;
        int id = 0, count = 0, boxes = 0;
        words >> command;
        if (command == "add") {
            words >> text;
            WriteLine(out, std::to_string(desk.Add(text)));
        } else if (command == "addmany") {
            words >> text >> count;
            for (int k = 0; k < count; k++)
                boxes += desk.Add(text + "-" + std::to_string(k)) != 0;
            WriteLine(out, std::to_string(boxes));
        } else if (command == "modifymany") {
            words >> id >> text >> count;
            for (int k = 0; k < count; k++)
                boxes += !Desk::ModifyTold(desk.Modify(id, text + "-" + std::to_string(k), k + 1));
            WriteLine(out, std::to_string(boxes));
        } else if (command == "delete") {
            words >> id;
            WriteLine(out, std::to_string(desk.Delete(id)));
        } else if (command == "wait") {
            words >> text;
            WriteLine(out, std::to_string(desk.WaitForText(text)));
        } else {
            break;
        }
    }
    // Closing the window shuts the data down, as the program's does.
    desk.Close();
    return 0;
}

// Runs the other desk instead of the tests when the environment names its
// book and pipes.
class DeskEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* book = getenv("TABLORA_DESK_BOOK");
        const char* in = getenv("TABLORA_DESK_IN");
        const char* out = getenv("TABLORA_DESK_OUT");
        if (book == nullptr || in == nullptr || out == nullptr)
            return;
        _exit(RunOtherDesk(book, atoi(in), atoi(out)));
    }
};

const ::testing::Environment* const kDeskEnvironment =
    ::testing::AddGlobalTestEnvironment(new DeskEnvironment);

// ===========================================================================
// The cases, at this desk
// ===========================================================================

struct BookKind {
    const char* name;
    int onServer;
};

void PrintTo(const BookKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class TwoDesksTest : public ::testing::TestWithParam<BookKind> {
protected:
    void SetUp() override
    {
        ResetGlobalState();
        if (GetParam().onServer) {
            book = NewTestDatabase();
            ASSERT_FALSE(book.empty());
        } else {
            char tmpl[] = "/tmp/tablora-desks-XXXXXX";
            ASSERT_NE(mkdtemp(tmpl), nullptr);
            dir = tmpl;
            book = dir + "/tablora.sql";
        }
        // This desk makes the book; the other opens it once it is there.
        ASSERT_EQ(here.Open(book), 1);
        StartOtherDesk();
    }

    void TearDown() override
    {
        if (other > 0) {
            WriteLine(toOther, "quit");
            int status = 0;
            // A desk that does not close is stopped.
            for (int i = 0; i < 200 && waitpid(other, &status, WNOHANG) == 0; i++)
                usleep(50000);
            if (waitpid(other, &status, WNOHANG) == 0) {
                kill(other, SIGKILL);
                waitpid(other, &status, 0);
            }
            close(toOther);
            close(fromOther);
        }
        here.Close();
        ResetGlobalState();
        if (GetParam().onServer)
            DropTestDatabase(book);
        else if (system(("rm -rf '" + dir + "'").c_str()) != 0)
            ADD_FAILURE() << "could not remove " << dir;
    }

    void StartOtherDesk()
    {
        int commands[2], answers[2];
        ASSERT_EQ(pipe(commands), 0);
        ASSERT_EQ(pipe(answers), 0);
        other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            close(commands[1]);
            close(answers[0]);
            setenv("TABLORA_DESK_BOOK", book.c_str(), 1);
            setenv("TABLORA_DESK_IN", std::to_string(commands[0]).c_str(), 1);
            setenv("TABLORA_DESK_OUT", std::to_string(answers[1]).c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            execl("/proc/self/exe", "tablora-other-desk", "--gtest_filter=*TwoDesksTest.*", (char*)nullptr);
            _exit(127);
        }
        close(commands[0]);
        close(answers[1]);
        toOther = commands[1];
        fromOther = answers[0];
        ASSERT_EQ(Answer(), "ready");
    }

    // Sends a command to the other desk and goes on without its answer.
    void Send(const std::string& command) { WriteLine(toOther, command); }

    // The other desk's answer to the last command sent.
    std::string Answer()
    {
        std::string line;
        if (!ReadLine(fromOther, &line, kAnswerWaitMs))
            return "<no answer>";
        return line;
    }

    std::string Ask(const std::string& command)
    {
        Send(command);
        return Answer();
    }

    // One value of the book, read as another tool would.
    std::string Query(const std::string& sql)
    {
        if (GetParam().onServer)
            return QueryTestDatabase(book, sql);
        sqlite3* db = nullptr;
        std::string result = "<none>";
        if (sqlite3_open_v2(book.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW) {
                const unsigned char* t = sqlite3_column_text(st, 0);
                result = t ? (const char*)t : "";
            } else {
                result = std::string("<error: ") + sqlite3_errmsg(db) + ">";
            }
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return result;
    }

    int QueryInt(const std::string& sql) { return atoi(Query(sql).c_str()); }

    // The id of the live reservation of that name, 0 when none.
    int IdOf(const std::string& name)
    {
        return QueryInt("SELECT COALESCE(MAX(id), 0) FROM RESERVATIONS WHERE deleted=0 AND name='" + name + "'");
    }

    Desk here;
    std::string book;
    std::string dir;
    pid_t other = -1;
    int toOther = -1;
    int fromOther = -1;
};

TEST_P(TwoDesksTest, AReservationAddedAtOneDeskShowsAtTheOtherWithNobodyTouchingIt)
{
    // Here, then there.
    ASSERT_EQ(here.Add("Lambert"), 0);
    EXPECT_GT(IdOf("Lambert"), 0);
    EXPECT_EQ(Ask("wait Lambert"), "1");
    // There, then here.
    ASSERT_EQ(Ask("add Moreau"), "0");
    EXPECT_GT(IdOf("Moreau"), 0);
    EXPECT_TRUE(here.WaitForText("Moreau"));
}

// A party's time and state from the editor, stored as other programs read
// them and shown at the other desk.
TEST_P(TwoDesksTest, TimeAndStateAreStoredAndSeenAtTheOtherDesk)
{
    ASSERT_EQ(here.Add("Vidal"), 0);
    int id = IdOf("Vidal");
    ASSERT_GT(id, 0);
    here.ShowReservation(id);
    ASSERT_TRUE(here.TypeInto(kFieldTime, "20:30"));
    ASSERT_TRUE(here.ClickZone(ui.buttonZones, kCmdModify));
    here.ShowReservation(id);
    ASSERT_TRUE(here.ClickZone(ui.fieldZones, kFieldState));
    EXPECT_EQ(Query("SELECT time FROM RESERVATIONS WHERE id=" + std::to_string(id)), "20:30");
    EXPECT_EQ(QueryInt("SELECT status FROM RESERVATIONS WHERE id=" + std::to_string(id)), kStatusArrived);
    EXPECT_NE(Query("SELECT tables FROM RESERVATIONS WHERE id=" + std::to_string(id)), "");
    EXPECT_EQ(Ask("wait 20:30"), "1");
}

TEST_P(TwoDesksTest, DesksAddingAtOnceBothGetTheirReservationsWithDistinctIds)
{
    Send("addmany there " + std::to_string(kRepeats));
    int refused = 0;
    for (int k = 0; k < kRepeats; k++)
        refused += here.Add("here-" + std::to_string(k)) != 0;
    EXPECT_EQ(Answer(), "0");
    EXPECT_EQ(refused, 0);
    std::set<int> ids;
    for (const char* desk : {"here", "there"}) {
        for (int k = 0; k < kRepeats; k++) {
            int id = IdOf(std::string(desk) + "-" + std::to_string(k));
            EXPECT_GT(id, 0) << desk << " " << k;
            ids.insert(id);
        }
    }
    EXPECT_EQ((int)ids.size(), 2 * kRepeats);
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM RESERVATIONS WHERE deleted=0 AND date='2024-03-14 00:00:00'"),
              2 * kRepeats);
}

// No Modify overwrites the other desk's unseen: one that finds the other's
// landed since it opened the reservation writes nothing and says so. What
// the book holds at the end is one desk's last stored Modify, whole.
TEST_P(TwoDesksTest, DesksModifyingOneReservationAtOnceEachLandWholeOrAreTold)
{
    ASSERT_EQ(here.Add("Shared"), 0);
    int id = IdOf("Shared");
    ASSERT_GT(id, 0);
    Send("modifymany " + std::to_string(id) + " there " + std::to_string(kRepeats));
    int unexpected = 0, lastStoredHere = -1;
    for (int k = 0; k < kRepeats; k++) {
        int box = here.Modify(id, "here-" + std::to_string(k), k + 1);
        unexpected += !Desk::ModifyTold(box);
        if (box == 0)
            lastStoredHere = k;
    }
    EXPECT_EQ(Answer(), "0");
    EXPECT_EQ(unexpected, 0);
    // One desk's stored Modify, whole: its name, phone, comment and covers.
    std::string row = Query("SELECT name || '|' || phone || '|' || comment || '|' || people || '|' || deleted "
                            "FROM RESERVATIONS WHERE id=" + std::to_string(id));
    int found = 0;
    for (const char* desk : {"here", "there"}) {
        for (int k = 0; k < kRepeats; k++) {
            std::string text = std::string(desk) + "-" + std::to_string(k);
            if (row != text + "|" + text + "|" + text + "|" + std::to_string(k + 1) + "|0")
                continue;
            found = 1;
            // This desk's, then its last stored one: a later one stored would have replaced it.
            if (std::string(desk) == "here") {
                EXPECT_EQ(k, lastStoredHere);
            }
        }
    }
    EXPECT_TRUE(found) << row;
    // Nothing else was written.
    EXPECT_EQ(QueryInt("SELECT COUNT(*) FROM RESERVATIONS WHERE name LIKE 'here-%' OR name LIKE 'there-%' "
                       "OR phone LIKE 'here-%' OR phone LIKE 'there-%'"),
              1);
}

TEST_P(TwoDesksTest, AReservationDeletedAtOneDeskIsNotWrittenIntoByTheOthersModify)
{
    ASSERT_EQ(here.Add("Renard"), 0);
    int id = IdOf("Renard");
    ASSERT_GT(id, 0);
    here.ShowReservation(id);
    ASSERT_TRUE(here.TypeInto(kFieldName, "Renard Paul"));
    QLineEdit* box = here.EditBox();
    ASSERT_EQ(Ask("delete " + std::to_string(id)), "0");
    // The deletion reaches this desk while the name is being typed: the box
    // and the typing stay.
    Desk::RunLoopFor(600);
    EXPECT_EQ(here.EditBox(), box);
    EXPECT_EQ(here.EditBox()->text().toStdString(), "Renard Paul");
    EXPECT_EQ(ui.panel, Panel::EditReservation);

    PlatformResetBoxes();
    ASSERT_TRUE(here.ClickZone(ui.buttonZones, kCmdModify));
    EXPECT_EQ(PlatformLastBoxText(), kTextDeletedElsewhere);
    EXPECT_EQ(Query("SELECT name || '|' || deleted FROM RESERVATIONS WHERE id=" + std::to_string(id)),
              "Renard|1");
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Renard Paul");
    // Add puts it back as a new reservation, which the other desk then shows.
    ASSERT_TRUE(here.ClickZone(ui.buttonZones, kCmdAdd));
    EXPECT_GT(IdOf("Renard Paul"), id);
    EXPECT_EQ(Ask("wait Renard"), "1");
}

INSTANTIATE_TEST_SUITE_P(Books, TwoDesksTest,
                         ::testing::Values(BookKind{"server", 1}, BookKind{"file", 0}),
                         [](const ::testing::TestParamInfo<BookKind>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
