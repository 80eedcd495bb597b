// The keyboard on the real window: key sequences and the state and stored
// file they reach, the same as the clicks they stand for, in both
// orientations; the focus cursor only once a key is used; Enter and Escape
// never close the window.
#include "tests/app/clicks_fixture.h"

#include "app/find.h"
#include "app/keys.h"
#include "screens/book_tools.h"

#include <QClipboard>

#include <string>
#include <vector>

namespace {

// A key of a sequence: the Qt key and its modifiers.
struct Stroke {
    int key;
    Qt::KeyboardModifiers modifiers;
};

const Stroke kRight = {Qt::Key_Right, Qt::NoModifier};
const Stroke kLeft = {Qt::Key_Left, Qt::NoModifier};
const Stroke kUp = {Qt::Key_Up, Qt::NoModifier};
const Stroke kDown = {Qt::Key_Down, Qt::NoModifier};
const Stroke kPageUp = {Qt::Key_PageUp, Qt::NoModifier};
const Stroke kPageDown = {Qt::Key_PageDown, Qt::NoModifier};
const Stroke kHome = {Qt::Key_Home, Qt::NoModifier};
const Stroke kTab = {Qt::Key_Tab, Qt::NoModifier};
const Stroke kBacktab = {Qt::Key_Backtab, Qt::ShiftModifier};
const Stroke kEnter = {Qt::Key_Return, Qt::NoModifier};
const Stroke kEscape = {Qt::Key_Escape, Qt::NoModifier};
const Stroke kPlus = {Qt::Key_Plus, Qt::NoModifier};
const Stroke kMinus = {Qt::Key_Minus, Qt::NoModifier};

enum Orientation { kLandscape, kPortrait };
const Orientation kOrientations[] = {kLandscape, kPortrait};

const char* OrientationName(Orientation o)
{
    return o == kLandscape ? "landscape" : "portrait";
}

class KeysTest : public ClicksTest {
protected:
    void Orient(Orientation o)
    {
        if (o == kPortrait)
            Window()->resize(500, 700);
        else
            Window()->resize(800, 500);
        Paint();
    }

    // A key as the keyboard sends it: to the edit box while one is open (it
    // passes on what it does not use), otherwise to the window; then the
    // repaint that follows every key.
    void Press(const Stroke& s)
    {
        QWidget* target = EditBox() ? static_cast<QWidget*>(EditBox()) : Window();
        QString text = s.key == Qt::Key_Plus ? "+" : s.key == Qt::Key_Minus ? "-" : QString();
        Key(target, s.key, s.modifiers, text);
        Paint();
    }

    void Press(const std::vector<Stroke>& keys)
    {
        for (const Stroke& s : keys)
            Press(s);
    }

    void PressTimes(const Stroke& s, int n)
    {
        for (int i = 0; i < n; i++)
            Press(s);
    }

    // Tab until the focus is on that item; fails when a round of Tabs never
    // gets there.
    void TabTo(FocusKind kind, int payload)
    {
        for (int i = 0; i < 60; i++) {
            if (ui.focusKind == (int)kind && (kind == FocusKind::Calendar || ui.focusPayload == payload))
                return;
            Press(kTab);
        }
        ADD_FAILURE() << "Tab never reaches kind " << (int)kind << " payload " << payload;
    }

    std::string Clipboard()
    {
        std::vector<char> clip(65536);
        PlatformGetClipboardText(clip.data(), (int)clip.size());
        return clip.data();
    }

    // Canvas pixels of the last frame in the focus cursor's colour.
    int CursorPixels()
    {
        int w = 0, h = 0, n = 0;
        PlatformFrameSize(&w, &h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                n += PlatformFramePixel(x, y) == 0xC02090u;
        return n;
    }
};

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

struct CalendarCase {
    const char* what;
    std::vector<Stroke> keys;
    DayDate selected;
    unsigned viewMonth[2], viewYear[2]; // landscape, portrait
};

// Today is Thursday 14 March 2024.
const CalendarCase kCalendarCases[] = {
    {"a day on", {kRight}, {15, 3, 2024}, {3, 3}, {2024, 2024}},
    {"a day back", {kLeft}, {13, 3, 2024}, {3, 3}, {2024, 2024}},
    {"a week back", {kUp}, {7, 3, 2024}, {3, 3}, {2024, 2024}},
    {"three weeks on, into April", {kDown, kDown, kDown}, {4, 4, 2024}, {3, 4}, {2024, 2024}},
    {"back over the month's start", {kUp, kUp}, {29, 2, 2024}, {2, 2}, {2024, 2024}},
    {"a month on", {kPageDown}, {14, 4, 2024}, {3, 4}, {2024, 2024}},
    {"two months on", {kPageDown, kPageDown}, {14, 5, 2024}, {4, 5}, {2024, 2024}},
    {"a month back", {kPageUp}, {14, 2, 2024}, {2, 2}, {2024, 2024}},
    {"back over the year's start", {kPageUp, kPageUp, kPageUp}, {14, 12, 2023}, {12, 12}, {2023, 2023}},
    {"the 31st into a short month", {kPageUp, kPageUp, kRight, kRight, kRight, kRight, kRight, kRight,
                                     kRight, kRight, kRight, kRight, kRight, kRight, kRight, kRight,
                                     kRight, kRight, kRight, kPageDown},
     {29, 2, 2024}, {1, 2}, {2024, 2024}},
    {"away and home to today", {kPageDown, kPageDown, kPageDown, kDown, kHome}, {14, 3, 2024}, {3, 3}, {2024, 2024}},
    // Three months back, today's month is more than a month past those shown:
    // in landscape it comes second, after February.
    {"three months back and home to today", {kPageUp, kPageUp, kPageUp, kHome}, {14, 3, 2024}, {2, 3},
     {2024, 2024}},
};

TEST_F(KeysTest, ArrowsPageKeysAndHomeMoveTheSelectedDayAndTheMonthsFollow)
{
    for (Orientation o : kOrientations) {
        for (const CalendarCase& c : kCalendarCases) {
            SCOPED_TRACE(std::string(OrientationName(o)) + ": " + c.what);
            OpenWithTwoReservations();
            Orient(o);
            Press(c.keys);
            EXPECT_EQ(ui.selDay, c.selected.day);
            EXPECT_EQ(ui.selMonth, c.selected.month);
            EXPECT_EQ(ui.selYear, c.selected.year);
            EXPECT_EQ(ui.viewMonth, c.viewMonth[o]);
            EXPECT_EQ(ui.viewYear, c.viewYear[o]);
            EXPECT_EQ(ui.focusKind, (int)FocusKind::Calendar);
            // The selected day is on the screen, and the day list shows it.
            const HitZone* cell = FindFocusedZone();
            ASSERT_NE(cell, nullptr);
            EXPECT_EQ(cell->date.day, c.selected.day);
            EXPECT_EQ(cell->date.month, c.selected.month);
            EXPECT_EQ(ui.scrollOffset, 0);
            StartAgain();
        }
    }
}

// A key moves the day exactly as a click on that day does: the list follows,
// and an open reservation now offers Modify, which stores it on the new day.
TEST_F(KeysTest, AnArrowWithAReservationOpenMovesItAsAClickOnTheDayDoes)
{
    for (Orientation o : kOrientations) {
        SCOPED_TRACE(OrientationName(o));
        OpenWithTwoReservations();
        Orient(o);
        Press({kTab, kDown, kEnter}); // Alice
        ASSERT_EQ(ui.panel, Panel::EditReservation);
        ASSERT_EQ(ui.currentReservationId, 3);
        TabTo(FocusKind::Calendar, 0);
        Press({kRight, kRight});
        EXPECT_EQ(ui.reservationEdited, 1);
        TabTo(FocusKind::Button, kCmdModify);
        Press(kEnter);
        EXPECT_EQ(ui.panel, Panel::DayList);
        EXPECT_EQ(FileText("SELECT date FROM RESERVATIONS WHERE id=3"), "2024-03-16 00:00:00");
        StartAgain();
    }
}

// ---------------------------------------------------------------------------
// Day list
// ---------------------------------------------------------------------------

struct RowCase {
    const char* what;
    std::vector<Stroke> keys;
    Panel panel;
    int reservationId;  // currentReservationId after, for an opened reservation
    int serviceId;      // reservationServiceId after
    const char* name;   // nameText after
};

const RowCase kRowCases[] = {
    {"Enter on the heading starts a reservation", {kTab, kEnter}, Panel::NewReservation, 0, 1, ""},
    {"the first reservation", {kTab, kDown, kEnter}, Panel::EditReservation, 3, 1, "Alice"},
    {"the second reservation", {kTab, kDown, kDown, kEnter}, Panel::EditReservation, 4, 1, "Bob"},
    {"down and back up", {kTab, kDown, kDown, kUp, kEnter}, Panel::EditReservation, 3, 1, "Alice"},
    {"the next service's heading", {kTab, kDown, kDown, kDown, kEnter}, Panel::NewReservation, 0, 2, ""},
    {"Enter on the calendar goes into the list", {kEnter, kDown, kEnter}, Panel::EditReservation, 3, 1, "Alice"},
};

TEST_F(KeysTest, TabEntersTheDayListArrowsMoveAndEnterOpensTheRow)
{
    for (Orientation o : kOrientations) {
        for (const RowCase& c : kRowCases) {
            SCOPED_TRACE(std::string(OrientationName(o)) + ": " + c.what);
            OpenWithTwoReservations();
            Orient(o);
            Press(c.keys);
            EXPECT_EQ(ui.panel, c.panel);
            EXPECT_EQ(ui.currentReservationId, c.reservationId);
            EXPECT_EQ(ui.reservationServiceId, c.serviceId);
            EXPECT_STREQ(ui.nameText, c.name);
            // The opened editor has the focus on its first field.
            EXPECT_EQ(ui.focusKind, (int)FocusKind::Field);
            EXPECT_EQ(ui.focusPayload, (int)kFieldName);
            StartAgain();
        }
    }
}

// With more rows than the list shows, the arrows scroll so that the focused
// row is always whole on the screen, down to the last and back to the top.
TEST_F(KeysTest, ArrowsScrollTheDayListToKeepTheFocusedRowInView)
{
    for (Orientation o : kOrientations) {
        SCOPED_TRACE(OrientationName(o));
        std::string sql;
        for (int i = 0; i < 30; i++)
            sql += ReservationSql("Guest" + std::to_string(i), 1, 1 + i % 4, "2024-03-14");
        OpenWindow(sql);
        Orient(o);
        ASSERT_GT(ui.scrollMax, 0);
        Press(kTab);
        int rows = 30 + 4;
        for (int i = 1; i < rows; i++) {
            Press(kDown);
            const HitZone* row = FindFocusedZone();
            ASSERT_NE(row, nullptr) << "row " << i;
            EXPECT_GE(row->top, ui.dragRegion.top) << "row " << i;
            EXPECT_LE(row->bottom, ui.dragRegion.bottom) << "row " << i;
        }
        EXPECT_GT(ui.scrollOffset, 0);
        EXPECT_LE(ui.scrollOffset, ui.scrollMax);
        // The last row is the last reservation of the last service.
        EXPECT_EQ(ui.focusPayload, ui.rowZones.zones[ui.rowZones.count - 1].payload);
        PressTimes(kUp, rows);
        EXPECT_EQ(ui.scrollOffset, 0);
        EXPECT_EQ(ui.focusPayload, -1);
        StartAgain();
    }
}

// ---------------------------------------------------------------------------
// Panels and settings editors
// ---------------------------------------------------------------------------

// A new reservation typed entirely from the keyboard: the heading, the name's
// edit box opened by Enter, Tab to the covers (committing the name), Up twice,
// Tab through the phone (its box opens on arrival), the service stepped with
// "+", then Add.
TEST_F(KeysTest, ANewReservationFromTheKeyboardIsStoredAsByClicks)
{
    for (Orientation o : kOrientations) {
        SCOPED_TRACE(OrientationName(o));
        OpenWithTwoReservations();
        Orient(o);
        Press({kTab, kEnter, kEnter});
        ASSERT_NE(EditBox(), nullptr);
        Type("Carol");
        TabTo(FocusKind::Field, kFieldPeople);
        EXPECT_EQ(EditBox(), nullptr);
        EXPECT_STREQ(ui.nameText, "Carol");
        Press({kUp, kUp});
        EXPECT_EQ(ui.people, 3);
        TabTo(FocusKind::Field, kFieldPhone);
        ASSERT_NE(EditBox(), nullptr);
        Type("0612");
        TabTo(FocusKind::Field, kFieldService);
        EXPECT_STREQ(ui.phoneText, "0612");
        Press(kPlus);
        EXPECT_EQ(ui.reservationServiceId, 2);
        TabTo(FocusKind::Button, kCmdAdd);
        Press(kEnter);
        EXPECT_EQ(ui.panel, Panel::DayList);
        EXPECT_EQ(FileText("SELECT people||','||phone||','||service||','||date FROM RESERVATIONS "
                           "WHERE name='Carol' AND deleted=0"),
                  "3,0612,2,2024-03-14 00:00:00");
        StartAgain();
    }
}

struct SpinnerCase {
    const char* what;
    std::vector<Stroke> keys;
    int people;
};

const SpinnerCase kSpinnerCases[] = {
    {"Up steps up", {kUp}, 3},
    {"plus steps up", {kPlus, kPlus}, 4},
    {"Down steps down", {kDown}, 1},
    {"minus steps down", {kMinus}, 1},
    {"and back", {kUp, kMinus, kMinus}, 1},
};

// Alice has 2 covers; the stepped value is what Modify stores.
TEST_F(KeysTest, UpDownPlusAndMinusStepTheCoversAndModifyStoresThem)
{
    for (const SpinnerCase& c : kSpinnerCases) {
        SCOPED_TRACE(c.what);
        OpenWithTwoReservations();
        Press({kTab, kDown, kEnter});
        TabTo(FocusKind::Field, kFieldPeople);
        Press(c.keys);
        EXPECT_EQ(ui.people, c.people);
        TabTo(FocusKind::Button, kCmdModify);
        Press(kEnter);
        EXPECT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE id=3"), c.people);
        StartAgain();
    }
}

struct ButtonCase {
    const char* what;
    int button;
    Stroke press;
    int answer;         // queued answer to a question: 1 yes, 0 no, -1 none asked
    Panel panel;        // after
    int aliceDeleted;   // in the file after
};

const ButtonCase kButtonCases[] = {
    {"Delete, answered yes", kCmdDelete, kEnter, 1, Panel::DayList, 1},
    {"Delete, answered no", kCmdDelete, kEnter, 0, Panel::EditReservation, 0},
    {"Cancel", kCmdCancel, kEnter, -1, Panel::DayList, 0},
    {"Cancel by Space", kCmdCancel, {Qt::Key_Space, Qt::NoModifier}, -1, Panel::DayList, 0},
};

TEST_F(KeysTest, EnterOrSpaceOnAButtonPressesIt)
{
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.what);
        OpenWithTwoReservations();
        Press({kTab, kDown, kEnter});
        TabTo(FocusKind::Button, c.button);
        if (c.answer >= 0)
            PlatformQueueAnswer(c.answer);
        Press(c.press);
        EXPECT_EQ(PlatformLastBoxText(), c.answer >= 0 ? (int)kTextDeleteReservation : 0);
        EXPECT_EQ(ui.panel, c.panel);
        EXPECT_EQ(FileInt("SELECT deleted FROM RESERVATIONS WHERE id=3"), c.aliceDeleted);
        PlatformResetBoxes();
        StartAgain();
    }
}

TEST_F(KeysTest, ShiftTabGoesBackAndTheOrderWrapsRound)
{
    OpenWithTwoReservations();
    Press(kTab);
    EXPECT_EQ(ui.focusKind, (int)FocusKind::Row);
    Press(kBacktab);
    EXPECT_EQ(ui.focusKind, (int)FocusKind::Calendar);
    Press(kBacktab);
    // Round to the end: the calendar's last hot spot.
    EXPECT_EQ(ui.focusKind, (int)FocusKind::Navigation);
    EXPECT_EQ(ui.focusPayload, ui.navZones.zones[ui.navZones.count - 1].payload);
    Press(kTab);
    EXPECT_EQ(ui.focusKind, (int)FocusKind::Calendar);
}

// Escape closes the edit box with its text, as a click elsewhere does; then
// neither Escape nor Enter closes the window.
TEST_F(KeysTest, EscapeClosesTheEditBoxKeepingItsTextAndNeverTheWindow)
{
    OpenWithTwoReservations();
    Press({kTab, kDown, kEnter, kEnter});
    ASSERT_NE(EditBox(), nullptr);
    Type("-Marie");
    Press(kEscape);
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_STREQ(ui.nameText, "Alice-Marie");
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    Press({kEscape, kEscape});
    TabTo(FocusKind::Calendar, 0);
    Press({kEnter, kEscape});
    QApplication::processEvents();
    EXPECT_NE(dlg->WindowHandle(), nullptr);
    EXPECT_TRUE(Window()->isVisible());
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_STREQ(ui.nameText, "Alice-Marie");
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
}

// A click that opens an edit box takes the keyboard focus there, so that Tab
// goes on from the field being typed in.
TEST_F(KeysTest, AClickedEditBoxHasTheFocus)
{
    OpenWithTwoReservations();
    Press({kTab, kDown, kEnter});
    EXPECT_EQ(ui.focusPayload, (int)kFieldName);
    ClickZone(ui.fieldZones, kFieldComment);
    EXPECT_EQ(ui.focusKind, (int)FocusKind::Field);
    EXPECT_EQ(ui.focusPayload, (int)kFieldComment);
    Type(" seat");
    Press(kBacktab);
    EXPECT_STREQ(ui.commentText, "window seat");
    EXPECT_EQ(ui.focusPayload, (int)kFieldService);
}

// Enter in an open edit box keeps what was typed too, and the focus stays.
TEST_F(KeysTest, EnterInTheEditBoxKeepsItsText)
{
    OpenWithTwoReservations();
    Press({kTab, kEnter, kEnter});
    Type("Dan");
    Press(kEnter);
    EXPECT_EQ(EditBox(), nullptr);
    EXPECT_STREQ(ui.nameText, "Dan");
    EXPECT_EQ(ui.focusPayload, (int)kFieldName);
    EXPECT_NE(dlg->WindowHandle(), nullptr);
}

// The settings from the keyboard: the gear, Tables, a category, its capacity
// stepped, Modify; then Back twice to the book.
TEST_F(KeysTest, ATableCategoryIsModifiedFromTheKeyboard)
{
    for (Orientation o : kOrientations) {
        SCOPED_TRACE(OrientationName(o));
        OpenWithTwoReservations();
        Orient(o);
        int before = FileInt("SELECT capacity FROM RESOURCES WHERE id=1");
        TabTo(FocusKind::Navigation, kCmdSettings);
        Press(kEnter);
        ASSERT_EQ(ui.screen, Screen::SettingsMenu);
        TabTo(FocusKind::Button, kCmdTables);
        Press(kEnter);
        ASSERT_EQ(ui.screen, Screen::Tables);
        TabTo(FocusKind::Row, 1);
        Press(kEnter);
        ASSERT_EQ(ui.editTableId, 1);
        TabTo(FocusKind::Field, kFieldCapacity);
        Press(kUp);
        EXPECT_EQ(ui.tableCapacity, before + 1);
        EXPECT_EQ(ui.tableEdited, 1);
        TabTo(FocusKind::Button, kCmdModify);
        Press(kEnter);
        EXPECT_EQ(ui.editTableId, kNothingEdited);
        EXPECT_EQ(FileInt("SELECT capacity FROM RESOURCES WHERE id=1"), before + 1);
        TabTo(FocusKind::Button, kCmdCancel);
        Press(kEnter);
        EXPECT_EQ(ui.screen, Screen::Book);
        StartAgain();
    }
}

TEST_F(KeysTest, ANewServiceIsAddedFromTheKeyboard)
{
    OpenWithTwoReservations();
    TabTo(FocusKind::Navigation, kCmdSettings);
    Press(kEnter);
    TabTo(FocusKind::Button, kCmdServices);
    Press(kEnter);
    ASSERT_EQ(ui.screen, Screen::Services);
    TabTo(FocusKind::Button, kCmdAdd);
    Press(kEnter);
    ASSERT_EQ(ui.editServiceId, kNewRecord);
    // The new editor has the focus on its name; Enter opens its box.
    EXPECT_EQ(ui.focusKind, (int)FocusKind::Field);
    EXPECT_EQ(ui.focusPayload, (int)kFieldName);
    Press(kEnter);
    ASSERT_NE(EditBox(), nullptr);
    Type("10pm");
    TabTo(FocusKind::Button, kCmdAdd);
    Press(kEnter);
    EXPECT_EQ(ui.editServiceId, kNothingEdited);
    EXPECT_EQ(Rows("SERVICES WHERE name='10pm' AND deleted=0"), 1);
}

// ---------------------------------------------------------------------------
// Shortcuts and the cursor
// ---------------------------------------------------------------------------

TEST_F(KeysTest, CtrlCCopiesTheDaySheetAsTheCopyButtonDoes)
{
    OpenWithTwoReservations();
    ClickZone(ui.buttonZones, kCmdCopy);
    std::string byClick = Clipboard();
    ASSERT_NE(byClick.find("Alice"), std::string::npos);
    PlatformSetClipboardText("before");
    Press({Qt::Key_C, Qt::ControlModifier});
    EXPECT_EQ(Clipboard(), byClick);
}

// Find from the keyboard: Ctrl+F (or Enter on its button) opens it with its
// box open, the typing searches, Tab goes to the results, Enter opens one as
// a tap does; Escape leaves Find as its Back does.
TEST_F(KeysTest, FindIsReachedSearchedAndLeftFromTheKeyboard)
{
    for (Orientation o : kOrientations) {
        SCOPED_TRACE(OrientationName(o));
        OpenWithTwoReservations(ReservationSql("Bobby", 3, 2, "2024-04-02"));
        Orient(o);
        Press({Qt::Key_F, Qt::ControlModifier});
        ASSERT_TRUE(FindScreenShown());
        ASSERT_NE(EditBox(), nullptr);
        EXPECT_EQ(ui.focusKind, (int)FocusKind::Field);
        EXPECT_EQ(ui.focusPayload, (int)kCmdFind);
        Type("bob");
        Paint();
        Press(kTab);
        EXPECT_EQ(EditBox(), nullptr);
        EXPECT_STREQ(ui.findText, "bob");
        EXPECT_EQ(ui.focusKind, (int)FocusKind::Row);
        // Upcoming first: Bob today, then Bobby in April.
        Press(kDown);
        Press(kEnter);
        EXPECT_FALSE(FindScreenShown());
        EXPECT_EQ(ui.panel, Panel::EditReservation);
        EXPECT_EQ(ui.currentReservationId, 5);
        EXPECT_EQ(ui.selMonth, 4u);
        EXPECT_EQ(ui.selDay, 2u);
        // Back to the day list, then Find by its button and out by Escape.
        TabTo(FocusKind::Button, kCmdCancel);
        Press(kEnter);
        ASSERT_EQ(ui.panel, Panel::DayList);
        TabTo(FocusKind::Tool, kCmdFind);
        Press(kEnter);
        ASSERT_TRUE(FindScreenShown());
        Press({kEscape, kEscape});
        EXPECT_FALSE(FindScreenShown());
        EXPECT_EQ(ui.screen, Screen::Book);
        StartAgain();
    }
}

// Pointer users see exactly the screens they saw: no cursor until a key.
TEST_F(KeysTest, TheFocusCursorIsDrawnOnlyOnceAKeyIsUsed)
{
    for (Orientation o : kOrientations) {
        SCOPED_TRACE(OrientationName(o));
        OpenWithTwoReservations();
        Orient(o);
        ClickDay(15, 3, 2024);
        ClickDay(14, 3, 2024);
        ClickZone(ui.rowZones, 3);
        ClickZone(ui.buttonZones, kCmdCancel);
        EXPECT_EQ(CursorPixels(), 0);
        EXPECT_EQ(ui.focusVisible, 0);
        Press(kRight);
        EXPECT_GT(CursorPixels(), 0);
        // Around the selected day, just outside its cell.
        const HitZone* cell = FindFocusedZone();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(PlatformFramePixel(cell->left - 3, (cell->top + cell->bottom) / 2), 0xC02090u);
        Press(kTab);
        const HitZone* row = FindFocusedZone();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(PlatformFramePixel((row->left + row->right) / 2, row->top + 3), 0xC02090u);
        StartAgain();
    }
}

} // namespace

// A party's state in one key from its focused row, stored at once: an
// arrival keeps the tables the party sits at, the other states let them go.
TEST_F(KeysTest, OneKeyOnAFocusedRowSetsThePartysState)
{
    OpenWithTwoReservations();
    Orient(kLandscape);
    Press({kTab, kDown, kDown}); // Bob, 4 covers
    ASSERT_EQ(ui.focusPayload, 4);
    struct Case {
        int key;
        int status;
        const char* tables; // RESERVATIONS.tables, "NULL" when none
    };
    const Case cases[] = {{Qt::Key_A, kStatusArrived, "4"}, {Qt::Key_N, kStatusNoShow, "NULL"},
                          {Qt::Key_X, kStatusCancelled, "NULL"}, {Qt::Key_B, kStatusBooked, "NULL"},
                          {Qt::Key_A, kStatusArrived, "4"}};
    for (const Case& c : cases) {
        Press(Stroke{c.key, Qt::NoModifier});
        EXPECT_EQ(FileInt("SELECT status FROM RESERVATIONS WHERE id=4"), c.status);
        EXPECT_EQ(FileText("SELECT COALESCE(tables,'NULL') FROM RESERVATIONS WHERE id=4"), c.tables);
        EXPECT_EQ(ui.panel, Panel::DayList);
        EXPECT_EQ(ui.focusPayload, 4);
    }
    EXPECT_EQ(FileText("SELECT COALESCE(status,'NULL') FROM RESERVATIONS WHERE id=3"), "NULL");
}
