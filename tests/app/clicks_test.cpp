// The click actions, end to end: the real window, clicks on what the last
// paint recorded, and their effect on the UI state and on the database file.
#include "tests/app/clicks_fixture.h"

#include "app/clicks.h"
#include "app/book_watch.h"
#include "app/finished_days.h"
#include "app/startup.h"
#include "screens/day_sheet.h"
#include "seating/occupancy.h"
#include "seating/seating.h"

#include <QClipboard>

#include <algorithm>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// The day every test here treats as today, in the date form ReservationSql takes; most tests below
// write it out in full, and the spinner and seating tests use this name.
const char kToday[] = "2024-03-14";

// ---------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------

TEST_F(ClicksTest, NextAndPreviousMonthWrapAroundTheYear)
{
    // Today becomes 10 December 2024, with arguments in day, month, year order as in ClickDay. The
    // view then opens on December, so a single Next has to cross into the next year.
    PlatformFixToday(10, 12, 2024);
    OpenWindow();
    ASSERT_EQ(ui.viewMonth, 12u);
    // Next from December has to change both month and year in one click: December 2024 becomes
    // January 2025.
    ClickZone(ui.navZones, kCmdNextMonth);
    EXPECT_EQ(ui.viewMonth, 1u);
    EXPECT_EQ(ui.viewYear, 2025u);
    // The occupancy grid is rebuilt for the newly shown months, not just freed.
    EXPECT_NE(ui.occupancy, nullptr);
    // Two Previous clicks step back from January 2025 to December and then November 2024, the same
    // wrap in reverse.
    ClickZone(ui.navZones, kCmdPreviousMonth);
    ClickZone(ui.navZones, kCmdPreviousMonth);
    EXPECT_EQ(ui.viewMonth, 11u);
    EXPECT_EQ(ui.viewYear, 2024u);
    // The selected date stays where it was.
    EXPECT_EQ(ui.selMonth, 12u);
}

// The grid gives each month 31 slots, whatever its length. After one Next the grid starts in
// April, so 2 May is month 1, day index 1: 1 * 31 + 1 = 32.
TEST_F(ClicksTest, MonthChangeRebuildsTheOccupancyOfTheNewMonths)
{
    // 2 May: slot 31 + 1 once April is the first month shown.
    const unsigned kSecondMonthSlot = 31 + 1;
    // Carla has 2 covers on service 1 (12pm) on 2 May, which is outside the first view (March and
    // April) until the Next below.
    OpenWindow(ReservationSql("Carla", 2, 1, "2024-05-02"));
    ClickZone(ui.navZones, kCmdNextMonth);
    ASSERT_NE(ui.occupancy, nullptr);
    const OccupancyGrid* g = ui.occupancy;
    // One entry per service per slot, from the four services of the test book.
    ASSERT_EQ(g->serviceCount, 4u);
    // Entries are slot-major: slot * serviceCount + service index. With 4 services, Carla's entry
    // is 32 * 4 + 0 = 128 and counts her; entry 129 (the second service) stays empty.
    EXPECT_EQ(g->entries[kSecondMonthSlot * g->serviceCount + 0].reservationCount, 1);
    EXPECT_EQ(g->entries[kSecondMonthSlot * g->serviceCount + 1].reservationCount, 0);
}

TEST_F(ClicksTest, ClickingAnotherDaySelectsItAndScrollsTheListBackToTheTop)
{
    // An empty book, so the day list is short. The scroll offset set below exists only to see it
    // reset.
    OpenWindow();
    ui.scrollOffset = 7;
    // Changing the day marks the reservation as edited even with no panel open. The Modify test
    // further down relies on the same flag to move an open reservation to the clicked day.
    ClickDay(20, 4, 2024); // the second month shown
    EXPECT_EQ(ui.selDay, 20u);
    EXPECT_EQ(ui.selMonth, 4u);
    EXPECT_EQ(ui.selYear, 2024u);
    EXPECT_EQ(ui.scrollOffset, 0);
    EXPECT_EQ(ui.reservationEdited, 1);
}

TEST_F(ClicksTest, ClickingTheSelectedDayAgainChangesNothing)
{
    // A day long enough for the list to be scrolled 7 pixels.
    std::string sql;
    // Thirty parties make the day list taller than its view, so scrollMax allows the offset of 7
    // set below.
    for (int i = 0; i < 30; i++)
        sql += ReservationSql("guest" + std::to_string(i), 2, 1, "2024-03-14");
    OpenWindow(sql);
    ASSERT_GE(ui.scrollMax, 7);
    ui.scrollOffset = 7;
    // The flag is cleared first, so a click that set it again would show here.
    ui.reservationEdited = 0;
    // This is the day already selected, so neither the scroll position nor the edited flag may
    // change.
    ClickDay(14, 3, 2024);
    EXPECT_EQ(ui.scrollOffset, 7);
    EXPECT_EQ(ui.reservationEdited, 0);
}

TEST_F(ClicksTest, GearOpensTheSettingsMenuAndBackReturns)
{
    OpenWindow();
    // The settings menu records no navigation zones, so the calendar arrows and the gear cannot be
    // clicked while it is shown.
    ClickZone(ui.navZones, kCmdSettings);
    EXPECT_EQ(ui.screen, Screen::SettingsMenu);
    EXPECT_EQ(ui.navZones.count, 0);
    // In the menu the Cancel button is Back to the book.
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_EQ(ui.screen, Screen::Book);
}

// ---------------------------------------------------------------------------
// Reservations
// ---------------------------------------------------------------------------

TEST_F(ClicksTest, HeadingRowOpensANewReservationForThatService)
{
    OpenWindow();
    // Leftover text in the name buffer proves that opening a new reservation empties it.
    strcpy(ui.nameText, "left over");
    // Negative row ids are the service headings, -n for service n; -3 is the 7pm service.
    ClickZone(ui.rowZones, -3);
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_EQ(ui.reservationServiceId, 3);
    EXPECT_STREQ(ui.serviceNameText, "7pm");
    EXPECT_STREQ(ui.nameText, "");
    // A new reservation starts at one cover.
    EXPECT_EQ(ui.people, 1);
    // Cancel only, until a name is typed or its editor is open.
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdCancel));
    EXPECT_FALSE(HasZone(ui.buttonZones, kCmdAdd));
}

TEST_F(ClicksTest, AddStoresTheTypedReservationOnTheSelectedDay)
{
    // A day other than today, to prove the reservation is stored on the selected day.
    OpenWindow();
    ClickDay(15, 3, 2024);
    // The heading of service 2 opens a new reservation on that service.
    ClickZone(ui.rowZones, -2);
    ClickZone(ui.fieldZones, kFieldName);
    // The typed text is UTF-8. The value checked after the commit has one byte for the character
    // that took two here, since the store keeps one byte per character.
    Type("Zo\xc3\xa9 l'ami");
    ClickZone(ui.fieldZones, kFieldPhone);   // commits the name, opens the phone
    EXPECT_STREQ(ui.nameText, "Zo\xe9 l'ami");
    Type("0612");
    // Covers go from the starting 1 to 2.
    ClickPlus(kFieldPeople);                 // 2 covers
    ClickZone(ui.buttonZones, kCmdAdd);

    // A successful Add closes both the panel and the inline editor.
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    // Ids grow with each insert, so the largest one is the row just added.
    int id = FileInt("SELECT max(id) FROM RESERVATIONS");
    std::string where = " FROM RESERVATIONS WHERE id=" + std::to_string(id);
    EXPECT_EQ(FileText("SELECT name" + where), "Zo\xe9 l'ami");
    EXPECT_EQ(FileText("SELECT phone" + where), "0612");
    EXPECT_EQ(FileInt("SELECT people" + where), 2);
    EXPECT_EQ(FileInt("SELECT service" + where), 2);
    // The date is stored with a midnight time part.
    EXPECT_EQ(FileText("SELECT date" + where), "2024-03-15 00:00:00");
    // The new reservation is listed after the repaint.
    EXPECT_TRUE(HasZone(ui.rowZones, id));
}

TEST_F(ClicksTest, AReservationThatCannotBeCreatedStoresNothingAndKeepsThePanel)
{
    // The trigger aborts every insert into RESERVATIONS, so Add must fail in the store.
    OpenWindow("CREATE TRIGGER refuse BEFORE INSERT ON RESERVATIONS BEGIN SELECT RAISE(ABORT, 'full'); END;");
    int before = FileInt("SELECT count(*) FROM RESERVATIONS");
    ClickZone(ui.rowZones, -1);
    ClickZone(ui.fieldZones, kFieldName);
    Type("Nobody");
    ClickZone(ui.buttonZones, kCmdAdd);
    // On failure the panel stays open with what was typed, and the editor is closed, so the user
    // can try again or cancel.
    EXPECT_EQ(ui.panel, Panel::NewReservation);
    EXPECT_STREQ(ui.nameText, "Nobody");
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS"), before);
}

TEST_F(ClicksTest, ReservationRowOpensItInTheEditor)
{
    // Alice is id 3 and Bob id 4, from the order of the inserts.
    OpenWithTwoReservations();
    OpenReservationRow(3);
    EXPECT_EQ(ui.currentReservationId, 3);
    EXPECT_STREQ(ui.nameText, "Alice");
    EXPECT_STREQ(ui.phoneText, "0601");
    EXPECT_STREQ(ui.commentText, "window");
    EXPECT_EQ(ui.people, 2);
    EXPECT_EQ(ui.reservationServiceId, 1);
    EXPECT_STREQ(ui.serviceNameText, "12pm");
    // Opening a reservation is not an edit, so Delete is offered and Modify is not, until a field
    // is touched.
    EXPECT_EQ(ui.reservationEdited, 0);
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdDelete));
    EXPECT_FALSE(HasZone(ui.buttonZones, kCmdModify));
}

TEST_F(ClicksTest, ModifySavesTheFieldsAndTouchesTheRecord)
{
    // Both reservations get an old creation and modification time, so a touch on one shows as a
    // change and a touch on the other as a leak.
    const char kLongAgo[] = "2001-02-03 04:05:06";
    OpenWithTwoReservations(std::string("UPDATE RESERVATIONS SET creation='") + kLongAgo +
                            "', modification='" + kLongAgo + "' WHERE id IN (3, 4);");
    OpenReservationRow(4);
    ClickZone(ui.fieldZones, kFieldComment);
    Type("birthday");
    // Bob's 4 covers become 3.
    ClickMinus(kFieldPeople);
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(FileText("SELECT comment FROM RESERVATIONS WHERE id=4"), "birthday");
    EXPECT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE id=4"), 3);
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=4"), "Bob");
    // Touched: the modification time is now, as the file's clock reads it;
    // the creation and the other reservation keep theirs.
    EXPECT_EQ(FileInt("SELECT modification >= DATETIME('NOW', '-1 hour') AND modification <= DATETIME('NOW') "
                      "FROM RESERVATIONS WHERE id=4"), 1)
        << FileText("SELECT modification FROM RESERVATIONS WHERE id=4");
    // Only the modification time moves; the creation time and the other reservation stay as they
    // were.
    EXPECT_EQ(FileText("SELECT creation FROM RESERVATIONS WHERE id=4"), kLongAgo);
    EXPECT_EQ(FileText("SELECT modification FROM RESERVATIONS WHERE id=3"), kLongAgo);
}

TEST_F(ClicksTest, ModifyAfterClickingAnotherDayMovesTheReservationThere)
{
    OpenWithTwoReservations();
    OpenReservationRow(3);
    // A day clicked while a reservation is open keeps the panel. It counts as an edit, so Modify
    // appears and will store the new date.
    ClickDay(2, 4, 2024);
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdModify));
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(FileText("SELECT date FROM RESERVATIONS WHERE id=3"), "2024-04-02 00:00:00");
}

TEST_F(ClicksTest, CancelAfterClickingAnotherDayLeavesTheReservationWhereItWas)
{
    OpenWithTwoReservations();
    OpenReservationRow(3);
    ClickZone(ui.fieldZones, kFieldName);
    // Something is typed as well, so Cancel has a real change to throw away.
    Type("x");
    ClickDay(2, 4, 2024);
    // Cancel discards both the typed name and the day change in the file. The calendar keeps the
    // clicked day as its selection.
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_EQ(ui.selDay, 2u);
    EXPECT_EQ(FileText("SELECT date FROM RESERVATIONS WHERE id=3"), "2024-03-14 00:00:00");
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=3"), "Alice");
}

TEST_F(ClicksTest, DeleteAnsweredNoChangesNothing)
{
    OpenWithTwoReservations();
    OpenReservationRow(3);
    // The next question box answers No.
    PlatformQueueAnswer(0);
    ClickZone(ui.buttonZones, kCmdDelete);
    // 139 is the text id of the reservation Delete question, the same id the cases of
    // DeleteQuestionsNameWhatTheyDelete use.
    EXPECT_EQ(PlatformLastBoxText(), 139);
    // After a No the reservation stays open in its panel and is not deleted.
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_EQ(FileInt("SELECT deleted FROM RESERVATIONS WHERE id=3"), 0);
}

TEST_F(ClicksTest, DeleteAnsweredYesDeletesTheReservationAndReturnsToTheList)
{
    OpenWithTwoReservations();
    OpenReservationRow(3);
    // The next question box answers Yes.
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(ui.panel, Panel::DayList);
    // Deleting sets the deleted flag rather than removing the row. The list then drops Alice and
    // keeps Bob.
    EXPECT_EQ(FileInt("SELECT deleted FROM RESERVATIONS WHERE id=3"), 1);
    EXPECT_FALSE(HasZone(ui.rowZones, 3));
    EXPECT_TRUE(HasZone(ui.rowZones, 4));
}

// Each Delete question names what it deletes, as the book holds it, in the
// user's language; the answer No keeps it.
TEST_F(ClicksTest, DeleteQuestionsNameWhatTheyDelete)
{
    // One Delete question: the language, the screen, the row, and the text id and words the box
    // must show.
    struct Case {
        int language;
        int screen;    // 0 a reservation row, else the settings button
        int id;        // the row clicked
        int question;  // the box's text id
        const char* words;
    };
    // Language 0 is English and 1 French. Ids follow the insert order below, Alice 3 through Eve
    // 8, so id 6 is the party with no name, which gets the generic question. Service 1 counts 5
    // reservations from today on (Alice, Bob, Carol, the unnamed party and Eve), leaving out Dan
    // on the 13th. Categories 1 and 3 are the 5 duos and 3 octuors of the test book. One cover is
    // written in the singular.
    const Case cases[] = {
        {0, 0, 4, 139, "Delete Bob, 4 covers, 12pm?"},
        {0, 0, 5, 139, "Delete Carol, 1 cover, 12pm?"},
        {1, 0, 4, 139, "Supprimer Bob, 4 couverts, 12H ?"},
        {1, 0, 5, 139, "Supprimer Carol, 1 couvert, 12H ?"},
        {0, 0, 6, 139, "Delete this reservation?"},
        {0, kCmdServices, 1, 151, "Delete the service 12pm? Reservations on it from today on: 5"},
        {1, kCmdServices, 2, 151, "Supprimer le service 13H ? R\xE9servations sur ce service \xE0 partir "
                                  "d'aujourd'hui : 0"},
        {0, kCmdTables, 1, 152, "Delete the table category duo (5 tables of 2 seats)? Every day is then "
                                "seated without it."},
        {1, kCmdTables, 3, 152, "Supprimer la cat\xE9gorie de table octuor (3 tables de 8 places) ? Chaque "
                                "jour est alors plac\xE9 sans elle."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        // Each case starts from a new window and file. The fixture's TearDown also releases a held
        // file first.
        TearDown();
        SetUp();
        // Today is 14 March 2024: the party of the 13th is past, the one of
        // the 15th ahead.
        OpenWindow(ReservationSql("Alice", 2, 1, "2024-03-14") + ReservationSql("Bob", 4, 1, "2024-03-14") +
                       ReservationSql("Carol", 1, 1, "2024-03-14") + ReservationSql("", 3, 1, "2024-03-14") +
                       ReservationSql("Dan", 2, 1, "2024-03-13") + ReservationSql("Eve", 2, 1, "2024-03-15"),
                   c.language);
        // A reservation is opened from the day list. A service or table category is opened from
        // its settings list, by clicking its row after entering the screen.
        if (c.screen == 0)
            OpenReservationRow(c.id);
        else
            EnterSettings(c.screen);
        if (c.screen != 0)
            ClickZone(ui.rowZones, c.id);
        // No is answered, so every case can check below that nothing was deleted.
        PlatformQueueAnswer(0);
        ClickZone(ui.buttonZones, kCmdDelete);
        EXPECT_EQ(PlatformLastBoxText(), c.question);
        EXPECT_STREQ(PlatformLastBoxMessage(), c.words);
        // The table behind each screen, where the row must keep deleted=0.
        const char* table = c.screen == 0 ? "RESERVATIONS" : c.screen == kCmdServices ? "SERVICES" : "RESOURCES";
        EXPECT_EQ(FileInt(std::string("SELECT deleted FROM ") + table + " WHERE id=" + std::to_string(c.id)), 0);
    }
}

TEST_F(ClicksTest, CoversStayWithinTheirBoxesAndZeroIsStoredAsOne)
{
    OpenWithTwoReservations();
    // Alice starts at 2 covers. Minus may reach 0 but goes no further.
    OpenReservationRow(3); // 2 covers
    ClickMinus(kFieldPeople);
    ClickMinus(kFieldPeople);
    EXPECT_EQ(ui.people, 0);
    ClickMinus(kFieldPeople);
    EXPECT_EQ(ui.people, 0);
    // A zero is stored as one cover.
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(FileInt("SELECT people FROM RESERVATIONS WHERE id=3"), 1);

    // Modify went back to the day list, so the row can be opened again.
    OpenReservationRow(3);
    // Starting at 98, two Plus clicks stop at the upper bound of 99.
    ui.people = 98;
    ClickPlus(kFieldPeople);
    ClickPlus(kFieldPeople);
    EXPECT_EQ(ui.people, 99);
}

TEST_F(ClicksTest, CoversEditorKeepsTheNumberWithinOneToNinetyNine)
{
    // Text with no number becomes 1, values above 99 become 99, negatives become 1, leading spaces
    // and trailing junk are skipped (" 42x" gives 42), and a plain number is kept.
    struct Case { const char* typed; int stored; } cases[] = {
        {"abc", 1}, {"150", 99}, {"-5", 1}, {" 42x", 42}, {"7", 7},
    };
    OpenWithTwoReservations();
    OpenReservationRow(3);
    for (const Case& c : cases) {
        // Clicking the covers value opens an editor holding the current number, so it is cleared
        // before typing.
        ClickValue(kFieldPeople);
        ASSERT_NE(EditBox(), nullptr);
        EditBox()->clear();
        Type(c.typed);
        // Leaving for another field commits what was typed in the covers editor.
        ClickZone(ui.fieldZones, kFieldPhone); // commits the covers
        EXPECT_EQ(ui.people, c.stored) << c.typed;
    }
}

TEST_F(ClicksTest, ServiceSpinnerStepsOverDeletedServicesAndStopsAtTheEnds)
{
    // Service 2 is deleted. Dan is id 3 on service 1, the first live service.
    OpenWindow("UPDATE SERVICES SET deleted=1 WHERE id=2;" + ReservationSql("Dan", 2, 1, kToday));
    OpenReservationRow(3);
    ASSERT_EQ(ui.reservationServiceId, 1);
    // Minus at the first live service stays put.
    ClickMinus(kFieldService);
    EXPECT_EQ(ui.reservationServiceId, 1);
    // Plus steps over deleted service 2, straight to 3.
    ClickPlus(kFieldService);
    EXPECT_EQ(ui.reservationServiceId, 3);
    EXPECT_STREQ(ui.serviceNameText, "7pm");
    // Two Plus clicks reach service 4 and stop there, since it is the last one.
    ClickPlus(kFieldService);
    ClickPlus(kFieldService);
    EXPECT_EQ(ui.reservationServiceId, 4);
    EXPECT_STREQ(ui.serviceNameText, "9pm");
    // Two Minus clicks go 4, 3, 1, skipping 2 on the way back too.
    ClickMinus(kFieldService);
    ClickMinus(kFieldService);
    EXPECT_EQ(ui.reservationServiceId, 1);
    EXPECT_STREQ(ui.serviceNameText, "12pm");
    ClickPlus(kFieldService);
    ClickZone(ui.buttonZones, kCmdModify);
    // The spinner's final choice, service 3, is what Modify stores.
    EXPECT_EQ(FileInt("SELECT service FROM RESERVATIONS WHERE id=3"), 3);
}

TEST_F(ClicksTest, ServiceSpinnerLeavesADeletedServiceForTheNextLiveOne)
{
    // Eve is on service 2 and is id 3, the only reservation.
    OpenWindow(ReservationSql("Eve", 2, 2, kToday));
    OpenReservationRow(3);
    // The service is deleted while its reservation is open.
    ui.reservationServiceId = 2;
    DeleteService(2);
    // The service cache is dropped, so the spinner reads the service list with service 2 gone.
    FreeServiceCache();
    // From a deleted service, Minus goes to the previous live one (1) and Plus to the next live
    // one (3).
    ClickMinus(kFieldService);
    EXPECT_EQ(ui.reservationServiceId, 1);
    ui.reservationServiceId = 2;
    ClickPlus(kFieldService);
    EXPECT_EQ(ui.reservationServiceId, 3);
}

TEST_F(ClicksTest, AFieldClickMakesModifyAppear)
{
    OpenWithTwoReservations();
    OpenReservationRow(4);
    // Clicking the service value has no effect of its own, so the only change here is the edited
    // flag.
    ClickValue(kFieldService); // the value part of the service field does nothing else
    EXPECT_EQ(ui.reservationEdited, 1);
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdModify));
}

TEST_F(ClicksTest, RowsDoNotReactWhileAReservationPanelIsOpen)
{
    OpenWithTwoReservations();
    // Bob's row zone is taken before the panel opens, because opening the panel repaints and
    // replaces the zones.
    HitZone bob = Zone(ui.rowZones, 4);
    OpenReservationRow(3);
    // The day list's rows stay in the table; a click there reaches a field or nothing.
    Click(bob.left + 2, (bob.top + bob.bottom) / 2);
    EXPECT_EQ(ui.currentReservationId, 3);
}

// ---------------------------------------------------------------------------
// Typing
// ---------------------------------------------------------------------------

TEST_F(ClicksTest, NameOfTwoHundredFiftyFiveCharactersIsStoredWhole)
{
    OpenWindow();
    ClickZone(ui.rowZones, -1);
    ClickZone(ui.fieldZones, kFieldName);
    // 300 characters are typed, more than the box accepts.
    std::string longName(300, 'n');
    Type(longName.c_str());
    // The box's maximum length cuts the text at 255.
    EXPECT_EQ(EditBox()->text().size(), 255);
    ClickZone(ui.buttonZones, kCmdAdd);
    // All 255 characters reach both the UI buffer and the file.
    EXPECT_EQ(strlen(ui.nameText), 255u);
    int id = FileInt("SELECT max(id) FROM RESERVATIONS");
    EXPECT_EQ(FileText("SELECT name FROM RESERVATIONS WHERE id=" + std::to_string(id)),
              std::string(255, 'n'));
}

TEST_F(ClicksTest, CharactersThatTheStoreCannotHoldAreRefusedAsTyped)
{
    OpenWindow();
    ClickZone(ui.rowZones, -1);
    ClickZone(ui.fieldZones, kFieldName);
    // Of the characters typed, the two the store has no one-byte form for are dropped as they are
    // typed. The rest, the euro sign included, stay.
    Type("Zo\xc3\xab \xe2\x82\xac\xe2\x98\xba\xce\xa9!");  // Zoë €☺Ω!
    EXPECT_EQ(EditBox()->text(), QString::fromUtf8("Zo\xc3\xab \xe2\x82\xac!"));
    ClickZone(ui.buttonZones, kCmdAdd);
    // What was kept is stored as one byte per character.
    EXPECT_STREQ(ui.nameText, "Zo\xeb \x80!");
}

TEST_F(ClicksTest, PastedTextKeepsOnlyWhatTheStoreCanHold)
{
    OpenWindow();
    ClickZone(ui.rowZones, -1);
    ClickZone(ui.fieldZones, kFieldComment);
    Type("ab");
    // The caret goes between "a" and "b", so the paste lands in the middle.
    EditBox()->setCursorPosition(1);
    // The clipboard holds characters the store cannot keep and a line break around the word.
    QApplication::clipboard()->setText(QString::fromUtf8("\xe2\x98\xba" "caf\xc3\xa9\n\xe2\x98\xba"));
    Key(EditBox(), Qt::Key_V, Qt::ControlModifier);
    // Only the storable part of the paste is inserted, without the line break.
    EXPECT_EQ(EditBox()->text(), QString::fromUtf8("acaf\xc3\xa9" "b"));
    // The caret ends after the pasted text: 1 + 4 = 5.
    EXPECT_EQ(EditBox()->cursorPosition(), 5);
}

TEST_F(ClicksTest, TheEditBoxOpensOverTheValueWithTheCaretAfterTheText)
{
    OpenWithTwoReservations();
    OpenReservationRow(3);
    // The zone is read before the click, which opens the editor over it.
    HitZone z = Zone(ui.fieldZones, kFieldName);
    ClickZone(ui.fieldZones, kFieldName);
    QLineEdit* box = EditBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->parentWidget(), Canvas());
    EXPECT_FALSE(box->hasFrame());
    EXPECT_EQ(box->maxLength(), 255);
    EXPECT_EQ(box->text(), QString("Alice"));
    // The caret starts after "Alice", at position 5, with nothing selected, so typing appends.
    EXPECT_EQ(box->cursorPosition(), 5);
    EXPECT_FALSE(box->hasSelectedText());
    // For a zone 400 wide and 40 tall, qw = 100 and qh = 10. The box is then placed at left + 105
    // and top + 10, 290 wide and 22 tall, with a 20-pixel font.
    int w = z.right - z.left, h = z.bottom - z.top;
    int qw = w / 4, qh = h / 4;
    EXPECT_EQ(box->geometry(), QRect(z.left + qw + 5, z.top + qh, w - qw - 10, h - 2 * qh + 2));
    EXPECT_EQ(box->font().pixelSize(), h - 2 * qh);
    // Selecting and deleting work as in any text box.
    box->selectAll();
    Key(box, Qt::Key_Delete);
    Type("Alicia");
    // Home, then Delete, removes the first character: "Alicia" becomes "licia".
    Key(box, Qt::Key_Home);
    Key(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), QString("licia"));
}

TEST_F(ClicksTest, TheCoversEditorStopsShortOfThePlusAndMinusBoxes)
{
    OpenWithTwoReservations();
    OpenReservationRow(3);
    // The covers zone includes the plus and minus boxes at its right.
    HitZone z = Zone(ui.fieldZones, kFieldPeople);
    ClickValue(kFieldPeople);
    ASSERT_NE(EditBox(), nullptr);
    int w = z.right - z.left, qw = w / 4;
    // The covers editor is 100 pixels narrower than a text editor (w - qw - 10), which leaves room
    // for the plus and minus boxes.
    EXPECT_EQ(EditBox()->geometry().width(), w - qw - 110);
    // Fifteen characters are enough for the junk and the numbers the covers parser handles.
    EXPECT_EQ(EditBox()->maxLength(), 15);
    EXPECT_EQ(EditBox()->text(), QString("2"));
}

// ---------------------------------------------------------------------------
// Day sheet and help
// ---------------------------------------------------------------------------

TEST_F(ClicksTest, CopyPutsTheDaySheetOnTheClipboard)
{
    OpenWithTwoReservations();
    // The clipboard gets a known text first, so a Copy that did nothing cannot pass.
    PlatformSetClipboardText("before");
    ClickZone(ui.buttonZones, kCmdCopy);
    char* sheet = nullptr;
    int length = 0;
    // The sheet is built separately for comparison. BuildDaySheet returns 0 on success and hands
    // back a malloc'd text, freed below.
    ASSERT_EQ(BuildDaySheet(0, &sheet, &length), 0);
    // Sixteen spare bytes leave room for the terminator beyond the sheet's length.
    std::vector<char> clip(length + 16);
    PlatformGetClipboardText(clip.data(), (int)clip.size());
    EXPECT_STREQ(clip.data(), sheet);
    // Each party line is covers:name phone comment, and lines end in CR LF.
    EXPECT_NE(strstr(clip.data(), "2:Alice 0601 window\r\n"), nullptr);
    // 50 seats; Alice takes a duo and Bob a quatuor: 44 free, 88 %.
    EXPECT_STREQ(clip.data(), "14 March 2024\r\n"
                              "*** 12pm- Free 88%\r\n"
                              "2:Alice 0601 window\r\n"
                              "4:Bob  \r\n"
                              "**1pm\r\n"
                              "**7pm\r\n"
                              "**9pm\r\n");
    // The sheet returned by BuildDaySheet is released with free.
    free(sheet);
}

// Copy says that it copied: its label reads "Copied" for the timer's next
// eight ticks (two seconds), then "Copy" again; in French "Copi\xE9".
TEST_F(ClicksTest, CopySaysCopiedForAMoment)
{
    // Paints once while recording, and reports whether any drawn text equals the label exactly.
    auto labelPainted = [&](const char* label) {
        RecordDrawnTexts(1);
        Paint();
        int found = 0;
        for (int i = 0; i < CountDrawnTexts(); i++)
            found |= strcmp(DrawnTextAt(i), label) == 0;
        RecordDrawnTexts(0);
        return found;
    };
    // The same check runs in English and in French, each in a fresh window.
    for (int language : {0, 1}) {
        TearDown();
        SetUp();
        OpenWindow(ReservationSql("Alice", 2, 1, "2024-03-14"), language);
        const char* copy = language ? "Copier" : "Copy";
        const char* copied = language ? "Copi\xE9" : "Copied";
        // Before the click the button reads Copy, as a baseline.
        ASSERT_TRUE(labelPainted(copy));
        ClickZone(ui.buttonZones, kCmdCopy);
        EXPECT_TRUE(labelPainted(copied));
        EXPECT_FALSE(labelPainted(copy));
        // Ticks 1 to 7 return 0: the note is still showing and no repaint is asked for.
        for (int tick = 1; tick < 8; tick++)
            EXPECT_EQ(TickCopiedNote(), 0) << tick;
        EXPECT_TRUE(labelPainted(copied));
        // The eighth tick ends the note and returns 1 to ask for the repaint that brings back
        // Copy.
        EXPECT_EQ(TickCopiedNote(), 1); // the eighth: back to Copy, a repaint asked for
        EXPECT_TRUE(labelPainted(copy));
        EXPECT_FALSE(labelPainted(copied));
        // After that, ticks have nothing left to do and return 0.
        EXPECT_EQ(TickCopiedNote(), 0);
    }
}

TEST_F(ClicksTest, HelpOpensThePageOfTheInterfaceLanguage)
{
    // The help page path depends on the interface language: help for English, aide for French.
    struct Case { int language; const char* path; } cases[] = {
        {0, "/tablora/help"}, {1, "/tablora/aide"},
    };
    for (const Case& c : cases) {
        OpenWindow("", c.language);
        EnterSettings(kCmdHelp);
        EXPECT_EQ(ui.screen, Screen::SettingsMenu);
        std::string url = PlatformLastUrl() ? PlatformLastUrl() : "";
        // Every address starts with the help site, and only the page differs by language.
        EXPECT_EQ(url.rfind(HelpSite(), 0), 0u) << url;
        EXPECT_NE(url.find(c.path), std::string::npos) << url;
        // The window is closed and the global state reset by hand, without removing the file,
        // before the next language. URL recording is then turned on for the next case's window.
        delete dlg;
        dlg = nullptr;
        ResetGlobalState();
        PlatformRecordUrls(1);
    }
}

TEST_F(ClicksTest, TheHelpAddressOfAFreshBuildIsThePageInTheSourceTree)
{
    OpenWindow();
    EnterSettings(kCmdHelp);
    std::string url = PlatformLastUrl();
    ASSERT_EQ(url.rfind("file://", 0), 0u) << url;
    std::string file = url.substr(7);
    // The last 24 characters are the page's place in the source tree.
    EXPECT_EQ(file.substr(file.size() - 24), "/tablora/help/index.html");
    // The page must exist and be readable, not just be named.
    EXPECT_EQ(access(file.c_str(), R_OK), 0) << file;
}

// ---------------------------------------------------------------------------
// Table categories
// ---------------------------------------------------------------------------

TEST_F(ClicksTest, TableCategoryRowLoadsItsValues)
{
    OpenWindow();
    EnterSettings(kCmdTables);
    ASSERT_EQ(ui.screen, Screen::Tables);
    // Category 2 in the test book is the quatuor: 4 seats, 4 tables.
    ClickZone(ui.rowZones, 2);
    EXPECT_EQ(ui.editTableId, 2);
    EXPECT_STREQ(ui.tableNameText, "quatuor");
    EXPECT_EQ(ui.tableCapacity, 4);
    EXPECT_EQ(ui.tableNumber, 4);
    // Opening a category is not an edit, so Delete is offered and Modify is not.
    EXPECT_EQ(ui.tableEdited, 0);
    EXPECT_TRUE(HasZone(ui.buttonZones, kCmdDelete));
    EXPECT_FALSE(HasZone(ui.buttonZones, kCmdModify));
}

TEST_F(ClicksTest, TableCategoryIsRenamedAndResizedWithModify)
{
    OpenWindow();
    EnterSettings(kCmdTables);
    // Category 3 is the octuor: 8 seats, 3 tables.
    ClickZone(ui.rowZones, 3);
    ClickZone(ui.fieldZones, kFieldName);
    EditBox()->clear();
    Type("grande");
    // Clicking another field commits the typed name and closes its editor. The capacity goes from
    // 8 to 9.
    ClickPlus(kFieldCapacity);   // commits the name
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    // In the table editor the people field holds the number of tables, which goes from 3 to 2.
    ClickMinus(kFieldPeople);    // the number of tables
    ClickZone(ui.buttonZones, kCmdModify);
    // A stored Modify closes the editor: -1 means no category is open.
    EXPECT_EQ(ui.editTableId, -1);
    EXPECT_EQ(FileText("SELECT name FROM RESOURCES WHERE id=3"), "grande");
    EXPECT_EQ(FileInt("SELECT capacity FROM RESOURCES WHERE id=3"), 9);
    EXPECT_EQ(FileInt("SELECT number FROM RESOURCES WHERE id=3"), 2);
}

// The list and the seating follow a Modify at once: 5 duos, 4 quatuors and
// now 2 tables of 9 make 44 seats (50 before), and a party of 2 leaves 42.
TEST_F(ClicksTest, TableCategoryModifyShowsInTheListAndTheSeating)
{
    // Alice has 2 covers today on service 1.
    OpenWindow(ReservationSql("Alice", 2, 1, kToday));
    int total = 0, freeSeats = 0;
    // ComputeSeating(service, day, month, year, ...) returns 0 on success. Before the change: 5 *
    // 2 + 4 * 4 + 3 * 8 = 50 seats.
    ASSERT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &freeSeats, nullptr, nullptr), 0);
    ASSERT_EQ(total, 50);
    EnterSettings(kCmdTables);
    // Category rows read tables:name (seats).
    EXPECT_TRUE(Shows("3:octuor (8)"));
    ClickZone(ui.rowZones, 3);
    ClickZone(ui.fieldZones, kFieldName);
    EditBox()->clear();
    Type("grande");
    ClickPlus(kFieldCapacity);
    ClickMinus(kFieldPeople);
    ClickZone(ui.buttonZones, kCmdModify);

    EXPECT_TRUE(Shows("2:grande (9)"));
    EXPECT_FALSE(Shows("3:octuor (8)"));
    EXPECT_TRUE(Shows("5:duo (2)"));
    EXPECT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &freeSeats, nullptr, nullptr), 0);
    // After the change: 10 + 16 + 2 * 9 = 44 seats. Alice's party of 2 leaves 42 free.
    EXPECT_EQ(total, 44);
    EXPECT_EQ(freeSeats, 42);
    ClickZone(ui.buttonZones, kCmdCancel); // Back to the book
    ASSERT_EQ(ui.screen, Screen::Book);
    // The heading shows the free share, 42 of 44, which is 95 percent when cut down to a whole
    // number.
    EXPECT_TRUE(Shows("12pm- Free 95%"));  // 42 of 44
}

TEST_F(ClicksTest, TableCapacityAndNumberStayWithinOneToNinetyNine)
{
    OpenWindow();
    EnterSettings(kCmdTables);
    // The duo's capacity of 2 takes two Minus clicks, which stop at the lower bound of 1.
    ClickZone(ui.rowZones, 1); // duo: 2 seats, 5 tables
    ClickMinus(kFieldCapacity);
    ClickMinus(kFieldCapacity);
    EXPECT_EQ(ui.tableCapacity, 1);
    // The number of tables starts at 98, so two Plus clicks stop at 99.
    ui.tableNumber = 98;
    ClickPlus(kFieldPeople);
    ClickPlus(kFieldPeople);
    EXPECT_EQ(ui.tableNumber, 99);
    // Clicking a value here opens no editor but still marks the category as edited.
    ClickValue(kFieldPeople); // no editor on these fields
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_EQ(ui.tableEdited, 1);
}

TEST_F(ClicksTest, PlusThenAddStoresANewTableCategory)
{
    OpenWindow();
    EnterSettings(kCmdTables);
    ClickZone(ui.buttonZones, kCmdAdd); // the list's "+"
    // -2 marks a new category being written, as -1 marks none open. A new one starts at 1 seat and
    // 1 table, and offers no Delete.
    EXPECT_EQ(ui.editTableId, -2);
    EXPECT_EQ(ui.tableCapacity, 1);
    EXPECT_EQ(ui.tableNumber, 1);
    EXPECT_FALSE(HasZone(ui.buttonZones, kCmdDelete));
    ClickZone(ui.fieldZones, kFieldName);
    Type("terrasse");
    ClickPlus(kFieldCapacity);
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.editTableId, -1);
    // The three categories of the test book take ids 1 to 3, so the new one gets id 4. Its
    // capacity went from 1 to 2 with the single Plus.
    EXPECT_EQ(FileText("SELECT name FROM RESOURCES WHERE id=4"), "terrasse");
    EXPECT_EQ(FileInt("SELECT capacity FROM RESOURCES WHERE id=4"), 2);
    EXPECT_EQ(FileInt("SELECT number FROM RESOURCES WHERE id=4"), 1);
    EXPECT_TRUE(HasZone(ui.rowZones, 4));
}

TEST_F(ClicksTest, TableCategoryDeleteAsksFirst)
{
    OpenWindow();
    EnterSettings(kCmdTables);
    ClickZone(ui.rowZones, 1);
    // A No leaves the category's editor open on it.
    PlatformQueueAnswer(0);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(PlatformLastBoxText(), 152);
    EXPECT_EQ(ui.editTableId, 1);
    // The Yes sets the deleted flag, closes the editor and drops the row from the list.
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    EXPECT_EQ(ui.editTableId, -1);
    EXPECT_EQ(FileInt("SELECT deleted FROM RESOURCES WHERE id=1"), 1);
    EXPECT_FALSE(HasZone(ui.rowZones, 1));
}

TEST_F(ClicksTest, CancelClosesTheTableEditorWithoutStoring)
{
    OpenWindow();
    EnterSettings(kCmdTables);
    ClickZone(ui.rowZones, 1);
    ClickZone(ui.fieldZones, kFieldName);
    Type("zz");
    // The first Cancel only closes the category editor and discards the typed text. The screen
    // stays on the tables.
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_EQ(ui.editTableId, -1);
    EXPECT_EQ(ui.screen, Screen::Tables);
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_EQ(FileText("SELECT name FROM RESOURCES WHERE id=1"), "duo");
    ClickZone(ui.buttonZones, kCmdCancel); // now Back
    EXPECT_EQ(ui.screen, Screen::Book);
}

TEST_F(ClicksTest, RowsDoNotReactWhileACategoryIsEdited)
{
    OpenWindow();
    EnterSettings(kCmdTables);
    HitZone quatuor = Zone(ui.rowZones, 2);
    ClickZone(ui.rowZones, 1);
    // The click falls on the quatuor's old row while the duo is open, and must not switch
    // categories.
    Click(quatuor.left + 5, (quatuor.top + quatuor.bottom) / 2);
    EXPECT_EQ(ui.editTableId, 1);
}

// ---------------------------------------------------------------------------
// Services
// ---------------------------------------------------------------------------

TEST_F(ClicksTest, ServiceIsAddedRenamedAndDeleted)
{
    OpenWindow();
    EnterSettings(kCmdServices);
    ASSERT_EQ(ui.screen, Screen::Services);
    ClickZone(ui.buttonZones, kCmdAdd);
    // -2 marks a new service, as it does for categories.
    EXPECT_EQ(ui.editServiceId, -2);
    ClickZone(ui.fieldZones, kFieldName);
    Type("brunch");
    ClickZone(ui.buttonZones, kCmdAdd);
    // The test book has four services, so the new one is id 5.
    EXPECT_EQ(FileText("SELECT name FROM SERVICES WHERE id=5"), "brunch");

    ClickZone(ui.rowZones, 5);
    EXPECT_STREQ(ui.serviceNameEditText, "brunch");
    ClickZone(ui.fieldZones, kFieldName);
    // The editor opens with "brunch" and the caret after it, so the typed text is appended.
    Type("!");
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(FileText("SELECT name FROM SERVICES WHERE id=5"), "brunch!");

    ClickZone(ui.rowZones, 5);
    PlatformQueueAnswer(1);
    ClickZone(ui.buttonZones, kCmdDelete);
    // 151 is the text id of the service Delete question.
    EXPECT_EQ(PlatformLastBoxText(), 151);
    EXPECT_EQ(FileInt("SELECT deleted FROM SERVICES WHERE id=5"), 1);
    EXPECT_FALSE(HasZone(ui.rowZones, 5));
}

// The store refuses the new rows: the editor stays open with what was typed,
// as a refused reservation does, and says why.
TEST_F(ClicksTest, RecordsThatCannotBeCreatedStoreNothingAndKeepTheEditor)
{
    // Both triggers abort every insert, into SERVICES and into RESOURCES.
    OpenWindow("CREATE TRIGGER refuse_s BEFORE INSERT ON SERVICES BEGIN SELECT RAISE(ABORT, 'no'); END;"
               "CREATE TRIGGER refuse_t BEFORE INSERT ON RESOURCES BEGIN SELECT RAISE(ABORT, 'no'); END;");
    EnterSettings(kCmdServices);
    ClickZone(ui.buttonZones, kCmdAdd);
    ClickZone(ui.fieldZones, kFieldName);
    Type("late");
    ClickZone(ui.buttonZones, kCmdAdd);
    // The refused service stays in its editor (-2) with the typed name. The box shows why, and the
    // inline editor is closed.
    EXPECT_EQ(ui.editServiceId, -2);
    EXPECT_STREQ(ui.serviceNameEditText, "late");
    EXPECT_EQ(PlatformLastBoxText(), kTextSaveRefused);
    EXPECT_EQ(ui.inlineEditor.editWindow, nullptr);
    EXPECT_EQ(FileInt("SELECT count(*) FROM SERVICES"), 4);
    // The first Cancel closes the refused editor; the Cancel after it is Back to the menu.
    ClickZone(ui.buttonZones, kCmdCancel); // Cancel of the editor
    EXPECT_EQ(ui.editServiceId, -1);

    ClickZone(ui.buttonZones, kCmdCancel);
    EnterSettings(kCmdTables);
    ClickZone(ui.buttonZones, kCmdAdd);
    // A new category opened and cancelled at once must return to no editor (-1).
    ClickZone(ui.buttonZones, kCmdCancel); // Cancel of the editor
    EXPECT_EQ(ui.editTableId, -1);
    ClickZone(ui.buttonZones, kCmdAdd);
    ClickPlus(kFieldCapacity);
    // The boxes are reset so the text checked below can only come from this Add.
    PlatformResetBoxes();
    ClickZone(ui.buttonZones, kCmdAdd);
    EXPECT_EQ(ui.editTableId, -2);
    // The refused category keeps its editor and the capacity raised to 2.
    EXPECT_EQ(ui.tableCapacity, 2);
    EXPECT_EQ(PlatformLastBoxText(), kTextSaveRefused);
    // Nothing was added to either table: still 4 services and 3 categories.
    EXPECT_EQ(FileInt("SELECT count(*) FROM RESOURCES"), 3);
}

TEST_F(ClicksTest, SettingsRowsReactAfterEnteringFromAnOpenReservation)
{
    OpenWithTwoReservations();
    OpenReservationRow(3);
    // Settings are entered while Alice's panel is open in the book.
    EnterSettings(kCmdServices);
    ClickZone(ui.rowZones, 2);
    EXPECT_EQ(ui.editServiceId, 2);
    ClickZone(ui.buttonZones, kCmdCancel);
    // The first Cancel closes the service editor, and the second is Back from the services screen
    // to the book.
    ClickZone(ui.buttonZones, kCmdCancel);
    // The book screen keeps the panel that was open.
    EXPECT_EQ(ui.screen, Screen::Book);
    // The book comes back with the reservation panel that was open before.
    EXPECT_EQ(ui.panel, Panel::EditReservation);

    EnterSettings(kCmdTables);
    ClickZone(ui.rowZones, 3);
    EXPECT_EQ(ui.editTableId, 3);
}

TEST_F(ClicksTest, AClickInTheSettingsMenuWhereARowWasDrawnDoesNothing)
{
    OpenWindow();
    EnterSettings(kCmdServices);
    // Row 4 of the services list is noted, then the user returns to the settings menu.
    HitZone row = Zone(ui.rowZones, 4);
    ClickZone(ui.buttonZones, kCmdCancel);
    ClickZone(ui.navZones, kCmdSettings);
    // A point of the old row where the menu has no button.
    int x = row.right;
    for (int i = 0; i < ui.buttonZones.count; i++) {
        if (IsInsideZone(&ui.buttonZones.zones[i], x, row.bottom - 1))
            x = ui.buttonZones.zones[i].left - 1;
    }
    // The point must still lie within the old row for the test to mean anything.
    ASSERT_GE(x, row.left);
    Click(x, row.bottom - 1);
    // The menu ignores row zones from the screen it replaced, so no service opens.
    EXPECT_EQ(ui.screen, Screen::SettingsMenu);
    EXPECT_EQ(ui.editServiceId, -1);
}

} // namespace

// ===========================================================================
// The evening: time, state, the room for a party
// ===========================================================================

// The time typed in the editor is stored as HH:MM and orders the list; the
// state is one tap in the open reservation, stored at once.
TEST_F(ClicksTest, TimeAndStateAreSetFromTheEditorAndShownInTheList)
{
    OpenWithTwoReservations();
    OpenReservationRow(4);
    ClickZone(ui.fieldZones, kFieldTime);
    // The time is typed in a free form; Modify stores it as HH:MM.
    Type("19h05");
    ClickZone(ui.buttonZones, kCmdModify);
    ASSERT_EQ(ui.panel, Panel::DayList);
    EXPECT_EQ(FileText("SELECT time FROM RESERVATIONS WHERE id=4"), "19:05");
    // Bob now comes first, with his time; Alice after him, as before.
    std::vector<std::string> texts = PaintedTexts();
    // A party with a time is listed with it in front of the covers and name.
    auto bob = std::find(texts.begin(), texts.end(), "19:05 4:Bob");
    auto alice = std::find(texts.begin(), texts.end(), "2:Alice");
    ASSERT_NE(bob, texts.end());
    ASSERT_NE(alice, texts.end());
    // Bob, now timed, is painted before Alice.
    EXPECT_LT(bob - texts.begin(), alice - texts.begin());

    OpenReservationRow(3);
    ClickZone(ui.fieldZones, kFieldState);
    // One tap on the state field stores Arrived at once, with no Modify. Alice's tables are
    // recorded as the seats of the tables she got, here one duo of 2.
    EXPECT_EQ(FileInt("SELECT status FROM RESERVATIONS WHERE id=3"), kStatusArrived);
    EXPECT_EQ(FileText("SELECT tables FROM RESERVATIONS WHERE id=3"), "2");
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    // The state change does not count as an edit, so Modify stays hidden.
    EXPECT_EQ(ui.reservationEdited, 0); // nothing else was changed
    EXPECT_TRUE(Shows("Arrived"));
    // A second tap moves the state on to No-show, also stored at once.
    ClickZone(ui.fieldZones, kFieldState);
    EXPECT_EQ(FileInt("SELECT status FROM RESERVATIONS WHERE id=3"), kStatusNoShow);
    ClickZone(ui.buttonZones, kCmdCancel);
    EXPECT_TRUE(Shows("No-show"));
}

TEST_F(ClicksTest, ATimeThatIsNotOneIsRefusedAndWhatWasTypedIsKept)
{
    OpenWithTwoReservations();
    OpenReservationRow(4);
    ClickZone(ui.fieldZones, kFieldTime);
    // 25:00 is not a time of day, so Modify must refuse it.
    Type("25:00");
    ClickZone(ui.fieldZones, kFieldName);
    // The name is changed too, to show that nothing at all is stored when the time is refused.
    Type("y");
    ClickZone(ui.buttonZones, kCmdModify);
    EXPECT_EQ(PlatformLastBoxText(), kTextBadTime);
    // After the refusal the panel stays open and keeps the typed time.
    EXPECT_EQ(ui.panel, Panel::EditReservation);
    EXPECT_STREQ(ui.timeText, "25:00");
    // The file still has the old name and a NULL time, shown as '-' by COALESCE.
    EXPECT_EQ(FileText("SELECT name||COALESCE(time,'-') FROM RESERVATIONS WHERE id=4"), "Bob-");
}

// A party that finds no table is added only when the host says so; the
// question says how many covers it lacks and No is its default.
TEST_F(ClicksTest, AddingAPartyThatFindsNoTableAsksFirst)
{
    // With one table per category there are 2 + 4 + 8 = 14 seats. Alice takes the duo and Bob the
    // quatuor, so only the 8-seat table is left.
    OpenWithTwoReservations("UPDATE RESOURCES SET number=1;"); // 2 + 4 + 8 seats, 6 taken
    // The first round adds with no answer queued, so the box's default answers. The second round
    // answers Yes.
    for (int yes = 0; yes < 2; yes++) {
        SCOPED_TRACE(yes);
        // Each round starts with no recorded boxes, so the checks below see only this round's
        // question.
        PlatformResetBoxes();
        ClickZone(ui.rowZones, -1);
        ClickZone(ui.fieldZones, kFieldName);
        Type("Crowd");
        // Nine Plus clicks take the party from 1 to 10 covers, 2 more than the 8 seats left.
        for (int i = 0; i < 9; i++)
            ClickPlus(kFieldPeople); // 10 covers, 8 seats left
        // The panel warns of the shortfall before Add is clicked.
        EXPECT_TRUE(Shows("No table: 2 covers short"));
        if (yes)
            PlatformQueueAnswer(1);
        ClickZone(ui.buttonZones, kCmdAdd);
        EXPECT_EQ(PlatformLastBoxText(), kTextAddUnseated);
        EXPECT_STREQ(PlatformLastBoxMessage(), "No table for this party: 2 covers short. Add it anyway?");
        // No party is stored after the default answer; one is stored after the Yes.
        EXPECT_EQ(FileInt("SELECT count(*) FROM RESERVATIONS WHERE name='Crowd' AND deleted=0"), yes);
        // After the No the panel is still open, so it is cancelled before the next round.
        if (!yes)
            ClickZone(ui.buttonZones, kCmdCancel);
    }
    // The list says who found no table, and the heading how many covers.
    EXPECT_TRUE(Shows("no table"));
    EXPECT_TRUE(Shows("12pm- No table for 10 covers"));
    // The question's default button is No.
    EXPECT_EQ(PlatformQuestionDefaultIsYes(0) == 1, false);
}

// A finished day keeps the tables its parties had: a table category changed
// afterwards no longer rewrites what that day shows, while today's parties
// (not finished) are seated afresh.
TEST_F(ClicksTest, AFinishedDayKeepsItsTablesWhenACategoryChanges)
{
    // 14 March 2024 is today here; the 13th is over.
    OpenWindow(ReservationSql("Past", 6, 1, "2024-03-13") + ReservationSql("Today", 6, 1, "2024-03-14"));
    // KeepFinishedDays returns a positive count while days remain to be settled. The loop is
    // capped at 100 rounds so a count that never reaches zero cannot hang the test.
    int rounds = 0;
    while (KeepFinishedDays() > 0 && rounds < 100)
        rounds++;
    // The past party of 6 keeps its tables, recorded as seat counts: a quatuor and a duo.
    EXPECT_EQ(FileText("SELECT tables FROM RESERVATIONS WHERE name='Past'"), "4,2");
    // Today is not finished, so its party has no stored tables.
    EXPECT_EQ(FileText("SELECT COALESCE(tables,'NULL') FROM RESERVATIONS WHERE name='Today'"), "NULL");
    EXPECT_EQ(KeepFinishedDays(), 0); // nothing left

    // The 2-seat tables go.
    SqlOnTheFile("UPDATE RESOURCES SET number=0 WHERE id=1");
    // The change came from another connection. WatchBook returns 1 when it notices the file
    // changed.
    ASSERT_EQ(WatchBook(), 1);

    ClickDay(13, 3, 2024);
    // The 13th still shows the tables it kept, even with the duos gone.
    EXPECT_TRUE(Shows("4,2"));
    ClickDay(14, 3, 2024);
    EXPECT_FALSE(Shows("4,2"));
    // Today is seated afresh without duos, and its party of 6 goes on an octuor.
    EXPECT_TRUE(Shows("8"));
}
