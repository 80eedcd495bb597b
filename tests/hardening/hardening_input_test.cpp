// Hostile and extreme input: 255-character texts with quotes, percent signs,
// backslashes and every Windows-1252 byte in every field, empty texts, covers
// and table counts at their bounds, canvases from 0 x 0 to 4000 x 3000,
// hundreds of services and table categories, a day of 500 reservations, and
// every month from 1921 to 2099. The store gives every text back unchanged,
// every paint stays within the hit tables, and nothing crashes.
#include "tests/hardening/hardening_support.h"
#include "tests/store/store_queries.h"
#include "tests/test_support.h"

#include "app/paint.h"
#include "screens/day_sheet.h"
#include "seating/calendar.h"
#include "seating/occupancy.h"
#include "seating/seating.h"
#include "store/store.h"
#include "ui/ui_state.h"

#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

// Every byte from 1 to 255 once: exactly 255 characters.
static std::string EveryByte(void)
{
    // The zero byte is left out because every text reaches the store and the ui buffers as a C
    // string (c_str(), strcpy), where a zero would end it early.
    std::string text;
    for (int byte = 1; byte <= 255; byte++)
        text += (char)byte;
    return text;
}

// 255 characters of what breaks hand-built SQL and printf formats.
static std::string QuotesAndFormats(void)
{
    // One piece mixes a single quote, printf conversions including %n, backslashes, a statement
    // end with a comment marker and high bytes; it is repeated until it passes 255 characters and
    // then cut, so the last copy is partial.
    const std::string piece = "l'ami \"%s%n%%\\' \\0 ''; DROP TABLE SERVICES;-- \x80\x9f\xe9\xff";
    std::string text;
    while (text.size() < 255)
        text += piece;
    return text.substr(0, 255);
}

// Each test starts from a fresh store opened in SetUp, with the selected and shown day set to 14
// March 2024; AddReservation dates its rows from that selection, so seating and sheet calls for
// 14/3/2024 see them.
class HostileInputTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // An ASSERT in SetUp ends the test before its body when the fresh store cannot be opened.
        ASSERT_EQ(OpenFreshStore(), 0);
        ui.selDay = 14;
        ui.selMonth = 3;
        ui.selYear = 2024;
        ui.viewMonth = 3;
        ui.viewYear = 2024;
    }

    // Paints the canvas and checks what every paint must keep: no hit table
    // past its capacity, and a scroll range that the pointer can keep to.
    void Paint(unsigned width, unsigned height)
    {
        // The paint fills the hit tables as it goes; they are read only after it, and tables[i] is
        // paired with capacities[i], so both arrays and the loop bound of 5 must stay in step.
        OnDrawCanvas(nullptr, width, height);
        const HitTable* tables[] = {&ui.navZones, &ui.dayCells, &ui.buttonZones, &ui.fieldZones,
                                    &ui.rowZones};
        const int capacities[] = {kNavZonesCapacity, kDayCellsCapacity, kButtonZonesCapacity,
                                  kFieldZonesCapacity, kRowZonesCapacity};
        for (int i = 0; i < 5; i++) {
            EXPECT_GE(tables[i]->count, 0) << "table " << i << " at " << width << "x" << height;
            EXPECT_LE(tables[i]->count, capacities[i]) << "table " << i << " at " << width << "x" << height;
        }
        EXPECT_GE(ui.scrollMax, 0) << width << "x" << height;
    }

    // Every screen, and on the Book screen every panel, with the settings
    // editors both closed and open.
    void PaintEverything(unsigned width, unsigned height)
    {
        // Twelve paints in all: three Book panels, then three settings screens each with three
        // edit states.
        const Panel panels[] = {Panel::DayList, Panel::NewReservation, Panel::EditReservation};
        ui.screen = Screen::Book;
        for (Panel panel : panels) {
            ui.panel = panel;
            Paint(width, height);
        }
        ui.panel = Panel::DayList;
        const Screen settings[] = {Screen::SettingsMenu, Screen::Tables, Screen::Services};
        for (Screen screen : settings) {
            ui.screen = screen;
            // -1 leaves the edited flags false; -2 and 1 set them true, so each settings screen is
            // painted once with its editor closed and twice open with two different ids.
            for (int edited : {-1, -2, 1}) {
                ui.editTableId = edited;
                ui.editServiceId = edited;
                ui.tableEdited = ui.serviceEdited = edited != -1;
                Paint(width, height);
            }
        }
        // Restores closed editors and the Book screen so that a later paint in the same test does
        // not start inside a settings editor.
        ui.editTableId = ui.editServiceId = -1;
        ui.screen = Screen::Book;
    }

    // A live reservation on the selected day with the given texts and covers.
    int AddReservation(const std::string& name, const std::string& phone,
                       const std::string& comment, int people, int service = 1)
    {
        // Goes through the same setters the screens call, and each must report 0; the service is
        // passed through ui.reservationServiceId, the field those setters are fed from.
        int id = NewReservation();
        EXPECT_GE(id, 0);
        EXPECT_EQ(SetReservationName(id, name.c_str()), 0);
        EXPECT_EQ(SetReservationPhone(id, phone.c_str()), 0);
        EXPECT_EQ(SetReservationComment(id, comment.c_str()), 0);
        EXPECT_EQ(SetReservationPeople(id, people), 0);
        ui.reservationServiceId = service;
        EXPECT_EQ(SetReservationService(id, ui.reservationServiceId), 0);
        EXPECT_EQ(SetReservationDate(id, ui.selDay, ui.selMonth, ui.selYear), 0);
        return id;
    }

    std::string DaySheet(void)
    {
        char* text = nullptr;
        int length = 0;
        EXPECT_EQ(BuildDaySheet(0, &text, &length), 0);
        // The sheet is copied by its length rather than up to a zero, so any byte written into it
        // is kept; a null result gives an empty string.
        std::string sheet = text ? std::string(text, (size_t)length) : std::string();
        free(text);
        return sheet;
    }
};

// ===========================================================================
// Texts
// ===========================================================================

TEST_F(HostileInputTest, HostileTextsComeBackUnchangedFromEveryField)
{
    const std::string texts[] = {EveryByte(), QuotesAndFormats(), "", "'", "%", "\\", "\xff"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        ExpectTextSurvivesEveryField(text);
    }
    // The statements that a quoted text might have broken did nothing else.
    EXPECT_EQ(QueryInt("SELECT count(*) FROM SERVICES"), 4);
    EXPECT_EQ(QueryInt("SELECT count(*) FROM RESERVATIONS"), 2);
}

TEST_F(HostileInputTest, HostileTextsAreShownAndExportedWhole)
{
    const std::string every = EveryByte(), quotes = QuotesAndFormats();
    AddReservation(every, quotes, every, 4);
    AddReservation(quotes, "", "", 2);
    AddReservation("", "", "", 1);
    ASSERT_EQ(SetServiceName(1, quotes.c_str()), 0);
    ASSERT_EQ(SetTableCategoryName(1, every.c_str()), 0);
    // Emptying the caches makes the next reads come from the store, so the paints and sheet show
    // what was stored, not what was held in memory.
    FreeReservationCache();
    FreeServiceCache();
    RebuildOccupancy();

    // Each 255-character text plus its ending zero needs 256 bytes, which these ui buffers must
    // hold.
    strcpy(ui.nameText, every.c_str());
    strcpy(ui.phoneText, quotes.c_str());
    strcpy(ui.commentText, every.c_str());
    strcpy(ui.serviceNameText, quotes.c_str());
    strcpy(ui.tableNameText, every.c_str());
    strcpy(ui.serviceNameEditText, quotes.c_str());
    PaintEverything(800, 500);
    PaintEverything(500, 800);

    // Every byte but the control characters, which would forge lines and
    // fields of the sheet and are written as spaces.
    std::string flat = every;
    // Bytes 1 to 31 become spaces in the expected text, matching how the sheet writes control
    // characters.
    for (char& c : flat)
        if ((unsigned char)c < 0x20)
            c = ' ';
    std::string sheet = DaySheet();
    // A reservation line is covers, a colon, then name, phone and comment joined by single spaces;
    // with all three empty that gives "1:" followed by two spaces, as the next lines check.
    EXPECT_NE(sheet.find("4:" + flat + " " + quotes + " " + flat + "\r\n"), std::string::npos);
    EXPECT_NE(sheet.find("2:" + quotes + "  \r\n"), std::string::npos);
    EXPECT_NE(sheet.find("\r\n1:  \r\n"), std::string::npos);
    EXPECT_NE(sheet.find("*** " + quotes + "- Free "), std::string::npos);
}

// ===========================================================================
// Numbers at their bounds
// ===========================================================================

TEST_F(HostileInputTest, CoversAndTableCountsAtTheirBoundsSeatAndShow)
{
    // Only two categories stay live: 99 single seats and one table of 99, for a total of 198 seats
    // against parties of 99, 99 and 0.
    Sql("UPDATE RESOURCES SET deleted=1");
    Sql("INSERT INTO RESOURCES(name,capacity,number,deleted) values('singles',1,99,0)");
    Sql("INSERT INTO RESOURCES(name,capacity,number,deleted) values('banquet',99,1,0)");
    Sql("UPDATE RESERVATIONS SET deleted=1");
    int banquet = AddReservation("banquet", "", "", 99);
    int crowd = AddReservation("crowd", "", "", 99);
    int none = AddReservation("nobody", "", "", 0);
    FreeReservationCache();
    FreeTableCategoryCache();

    int total = 0, free = 0, count = 0;
    char* texts = nullptr;
    ASSERT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts), 0);
    EXPECT_EQ(total, 99 + 99);
    EXPECT_EQ(free, 0);
    EXPECT_EQ(count, 3);
    ASSERT_NE(texts, nullptr);
    EXPECT_STREQ(texts, "99");
    // One party of 99 takes the banquet ("99"), the other takes all 99 singles: 99 ones and 98
    // commas make 197 characters; the party of 0 gets an empty text.
    std::string ones;
    for (int i = 0; i < 99; i++)
        ones += i ? ",1" : "1";
    EXPECT_EQ(ones.size(), 197u); // the longest text the editors can cause
    // texts holds one zero-ended slot per reservation, kTableTextSize bytes apart, in the order
    // the reservations were added.
    EXPECT_EQ(std::string(texts + kTableTextSize), ones);
    EXPECT_STREQ(texts + 2 * kTableTextSize, "");
    ::free(texts);
    (void)banquet, (void)crowd, (void)none;

    RebuildOccupancy();
    ui.people = 99;
    ui.tableCapacity = 99;
    ui.tableNumber = 99;
    PaintEverything(800, 500);
    // Repaints with the lowest covers and capacity and a negative table number in the editors.
    ui.people = 0;
    ui.tableCapacity = 0;
    ui.tableNumber = -5;
    PaintEverything(800, 500);
}

// ===========================================================================
// Canvas sizes
// ===========================================================================

TEST_F(HostileInputTest, EveryScreenPaintsFromNoPixelToAVeryLargeCanvas)
{
    for (int i = 0; i < 30; i++)
        AddReservation("guest " + std::to_string(i), "06", "", 1 + i % 8, 1 + i % 4);
    FreeReservationCache();
    RebuildOccupancy();
    // Covers empty and one-pixel canvases, one-pixel strips 4000 long in either direction, and
    // very large canvases.
    const unsigned sizes[][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 4000}, {4000, 1},
                                 {11, 11}, {4000, 3000}, {3000, 4000}};
    for (const auto& size : sizes)
        PaintEverything(size[0], size[1]);
}

// ===========================================================================
// Many records
// ===========================================================================

TEST_F(HostileInputTest, HundredsOfServicesAndTableCategoriesStayWithinTheTables)
{
    // One transaction around the 600 inserts keeps them from being written one by one; afterwards
    // there are 4 + 300 = 304 services, which the reservations' 1 + i*17%304 spreads across.
    Sql("BEGIN");
    for (int i = 0; i < 300; i++) {
        Sql("INSERT INTO SERVICES(name,deleted) values('service " + std::to_string(i) + "',0)");
        Sql("INSERT INTO RESOURCES(name,capacity,number,deleted) values('tables " +
            std::to_string(i) + "'," + std::to_string(1 + i % 99) + ",2,0)");
    }
    Sql("COMMIT");
    for (int i = 0; i < 20; i++)
        AddReservation("guest", "", "", 1 + i * 5 % 99, 1 + i * 17 % 304);
    FreeServiceCache();
    FreeTableCategoryCache();
    FreeReservationCache();
    RebuildOccupancy();
    ASSERT_NE(ui.occupancy, nullptr);
    EXPECT_EQ(ui.occupancy->serviceCount, 304u);

    // The seating takes the first categories it has room for, and adds up
    // exactly the seats of those.
    int total = 0, free = 0;
    ASSERT_GE(ComputeSeating(1, 14, 3, 2024, &total, &free, nullptr, nullptr), 0);
    // 10 + 16 + 24 are the seats of the fresh store's three categories; each added category i
    // brings number 2 times capacity 1 + i%99, so the first adds 2 and the second 4, and only the
    // first kMaxCategories are counted.
    long long expected = 10 + 16 + 24;
    for (int i = 0; i < kMaxCategories - 3; i++)
        expected += 2LL * (1 + i % 99);
    EXPECT_EQ(total, expected);

    PaintEverything(800, 500);
    PaintEverything(4000, 3000);
    std::string sheet = DaySheet();
    // The last service's heading must be in the sheet, so the export does not stop at a limit on
    // services.
    EXPECT_NE(sheet.find("**service 299\r\n"), std::string::npos);
}

TEST_F(HostileInputTest, DayOfFiveHundredReservationsIsListedScrolledAndExported)
{
    Sql("UPDATE RESERVATIONS SET deleted=1");
    Sql("BEGIN");
    for (int i = 0; i < 500; i++)
        Sql("INSERT INTO RESERVATIONS(name,people,phone,comment,service,date,deleted) values("
            "'guest " + std::to_string(i) + "'," + std::to_string(1 + i % 12) +
            ",'06','',1,'2024-03-14 00:00:00',0)");
    Sql("COMMIT");
    FreeReservationCache();
    RebuildOccupancy();

    int total = 0, free = 0, count = 0;
    char* texts = nullptr;
    // Covers of 1 to 12 across 500 parties outrun every seat, so the service reports 1 with no
    // seats free, as a full service does in the other tests.
    EXPECT_EQ(ComputeSeating(1, 14, 3, 2024, &total, &free, &count, &texts), 1);
    EXPECT_EQ(count, 500);
    EXPECT_EQ(free, 0);
    ::free(texts);

    ui.screen = Screen::Book;
    ui.panel = Panel::DayList;
    // The first paint sets scrollMax from the list height; scrolling to the bottom and painting
    // again must still lay out rows.
    Paint(800, 500);
    EXPECT_GT(ui.scrollMax, 0);
    ui.scrollOffset = ui.scrollMax;
    Paint(800, 500);
    EXPECT_GT(ui.rowZones.count, 0);
    PaintEverything(4000, 3000);

    std::string sheet = DaySheet();
    size_t lines = 0;
    // The search resumes two bytes after each match so that the "\r\n" just found is not counted
    // again.
    for (size_t at = sheet.find("\r\n"); at != std::string::npos; at = sheet.find("\r\n", at + 2))
        lines++;
    EXPECT_EQ(lines, 1u + 4u + 500u); // the date, four service lines, one per reservation
    // More covers than seats: the heading counts those without a table.
    EXPECT_NE(sheet.find("*** 12pm- No table for "), std::string::npos);
}

// ===========================================================================
// Dates
// ===========================================================================

TEST_F(HostileInputTest, EveryMonthFrom1921To2099IsPaintedWithItsDays)
{
    ui.screen = Screen::Book;
    ui.panel = Panel::DayList;
    // 179 years of 12 months; each paint shows the viewed month and the next, December wrapping to
    // January of the next year, so February 2024 gives 29 + 31 = 60 day cells, the first being the
    // 1st of the viewed month.
    for (unsigned year = 1921; year <= 2099; year++) {
        for (unsigned month = 1; month <= 12; month++) {
            ui.viewMonth = month;
            ui.viewYear = year;
            RebuildOccupancy();
            OnDrawCanvas(nullptr, 300, 200);
            unsigned nextMonth = month == 12 ? 1 : month + 1;
            unsigned nextYear = month == 12 ? year + 1 : year;
            int days = DaysInMonth(month, year) + DaysInMonth(nextMonth, nextYear);
            ASSERT_EQ(ui.dayCells.count, days) << month << "/" << year;
            const HitZone& first = ui.dayCells.zones[0];
            ASSERT_EQ(first.date.day, 1u);
            ASSERT_EQ(first.date.month, month);
            ASSERT_EQ(first.date.year, year);
        }
    }
}
