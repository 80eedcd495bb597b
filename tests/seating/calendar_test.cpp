// Calendar arithmetic and names: weekdays, month lengths, names in both
// languages as Windows-1252 bytes, and the date caption.
#include "seating/calendar.h"
#include "tests/test_support.h"
#include "ui/date_names.h"
#include "ui/ui_state.h"

#include <string.h>
#include <string>

// Global state is reset around each test because the tests change ui.language.
class CalendarTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

// Weekday (0 Monday) of the first of a month by counting days from a known
// Monday, 1 January 1900, with the full Gregorian leap rule.
static int CountedWeekday(unsigned month, unsigned year)
{
    // Counts the days since 1 January 1900, a Monday, so days % 7 is the weekday with 0 as Monday.
    // For example, 1 January 1901 is 365 days on, and 365 % 7 = 1 gives Tuesday.
    long days = 0;
    for (unsigned y = 1900; y < year; y++)
        days += ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0) ? 366 : 365;
    static const int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    for (unsigned m = 1; m < month; m++)
        days += lengths[m - 1] + (m == 2 && leap ? 1 : 0);
    return (int)(days % 7);
}

TEST_F(CalendarTest, DayOfWeekIsTheTrueWeekdayOfEveryMonthFrom1921To2099)
{
    // Between 1921 and 2099 the only century year is 2000, which is leap under both the full rule
    // and the every-fourth-year rule, so the reference is exact across this range. ASSERT stops at
    // the first wrong month.
    for (unsigned year = 1921; year <= 2099; year++)
        for (unsigned month = 1; month <= 12; month++)
            ASSERT_EQ(DayOfWeek(month, year), CountedWeekday(month, year)) << month << "/" << year;
}

TEST_F(CalendarTest, DayOfWeekGivesTheWorkedValues)
{
    struct Case { unsigned month, year; int weekday; };
    const Case cases[] = {
        {1, 2011, 5}, {2, 2011, 1}, {2, 2012, 2}, {3, 2012, 3}, {1, 2000, 5},
        {1, 1921, 5}, {12, 2099, 1},
        {1, 111, 5},  // a year up to 1900 counts from 1900
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayOfWeek(c.month, c.year), c.weekday) << c.month << "/" << c.year;
}

TEST_F(CalendarTest, DayOfWeekStaysAWeekdayOutsideItsRange)
{
    // For out-of-range months and years, including month 0, month 13 and year 65535, only the
    // result range is checked, not a particular weekday.
    const unsigned years[] = {0, 1, 20, 1900, 1920, 2100, 2400, 65535};
    for (unsigned year : years)
        for (unsigned month = 0; month <= 13; month++) {
            int weekday = DayOfWeek(month, year);
            EXPECT_GE(weekday, 0) << month << "/" << year;
            EXPECT_LE(weekday, 6) << month << "/" << year;
        }
}

TEST_F(CalendarTest, DaysInMonthCountsEveryFourthYearAsLeapWithoutCenturyRule)
{
    struct Case { unsigned month, year; int days; };
    // 1900 and 2100 count as leap here, and month 0 or month 13 gives 0 days.
    const Case cases[] = {
        {2, 2000, 29}, {2, 2011, 28}, {2, 2012, 29}, {2, 2100, 29}, {2, 1900, 29},
        {1, 2011, 31}, {3, 2011, 31}, {4, 2011, 30}, {5, 2011, 31}, {6, 2011, 30},
        {7, 2011, 31}, {8, 2011, 31}, {9, 2011, 30}, {10, 2011, 31}, {11, 2011, 30},
        {12, 2011, 31}, {13, 2011, 0}, {0, 2011, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
}

TEST_F(CalendarTest, MonthNamesAreWindows1252InBothLanguages)
{
    const char* english[] = {"January", "February", "March", "April", "May", "June", "July",
                             "August", "September", "October", "November", "December"};
    // The escape "\xE9" is closed with a string break before "cembre" because c is a hex digit and
    // would otherwise become part of the escape.
    const char* french[] = {"Janvier", "F\xE9vrier", "Mars", "Avril", "Mai", "Juin", "Juillet",
                            "Ao\xFBt", "Septembre", "Octobre", "Novembre", "D\xE9" "cembre"};
    char buf[16];
    for (unsigned m = 1; m <= 12; m++) {
        ui.language = 0;
        // MonthName fills buf and returns it, so the returned pointer is compared directly.
        EXPECT_STREQ(MonthName(m, buf), english[m - 1]);
        ui.language = 1;
        EXPECT_STREQ(MonthName(m, buf), french[m - 1]);
    }
    ui.language = 1;
    MonthName(8, buf);
    const unsigned char aout[] = {0x41, 0x6F, 0xFB, 0x74, 0x00};
    // Compares buf's first five bytes, terminator included, as raw bytes against the table.
    EXPECT_EQ(std::string(buf, 5), std::string((const char*)aout, 5));
}

TEST_F(CalendarTest, WeekdayAbbreviationsAreThreeLowerCaseLetters)
{
    const char* english[] = {"mon", "tue", "wen", "thu", "fri", "sat", "sun"};
    const char* french[] = {"lun", "mar", "mer", "jeu", "ven", "sam", "dim"};
    // Four bytes hold three letters and the terminator.
    char buf[4];
    for (unsigned i = 0; i < 7; i++) {
        ui.language = 0;
        EXPECT_STREQ(WeekdayAbbrev(i, buf), english[i]);
        ui.language = 1;
        EXPECT_STREQ(WeekdayAbbrev(i, buf), french[i]);
    }
}

TEST_F(CalendarTest, NamesAreEmptyForAnOutOfRangeIndexOrLanguage)
{
    char buf[16];
    for (int language = 0; language <= 1; language++) {
        ui.language = language;
        // Setting "x" first shows that an empty result was written, not left over from an earlier
        // call.
        strcpy(buf, "x");
        EXPECT_STREQ(MonthName(0, buf), "");
        strcpy(buf, "x");
        EXPECT_STREQ(MonthName(13, buf), "");
        strcpy(buf, "x");
        EXPECT_STREQ(WeekdayAbbrev(7, buf), "");
    }
    // For languages other than 0 and 1, every index gives an empty name.
    const int otherLanguages[] = {2, -1};
    for (int language : otherLanguages) {
        ui.language = language;
        for (unsigned m = 1; m <= 12; m++) {
            strcpy(buf, "x");
            EXPECT_STREQ(MonthName(m, buf), "") << language << " " << m;
        }
        for (unsigned i = 0; i < 7; i++) {
            strcpy(buf, "x");
            EXPECT_STREQ(WeekdayAbbrev(i, buf), "") << language << " " << i;
        }
    }
}

TEST_F(CalendarTest, DateCaptionIsDayMonthNameYearWithoutPadding)
{
    char buf[64];
    ui.language = 0;
    // The day is printed without a leading zero, so 5 appears as "5", not "05".
    FormatDateCaption(buf, sizeof buf, 5, 8, 2011);
    EXPECT_STREQ(buf, "5 August 2011");
    ui.language = 1;
    FormatDateCaption(buf, sizeof buf, 5, 8, 2011);
    EXPECT_STREQ(buf, "5 Ao\xFBt 2011");
    FormatDateCaption(buf, sizeof buf, 31, 12, 2099);
    EXPECT_STREQ(buf, "31 D\xE9" "cembre 2099");
}

TEST_F(CalendarTest, DateCaptionIsCutToItsBuffer)
{
    char buf[8];
    memset(buf, 'x', sizeof buf);
    ui.language = 0;
    // The size passed is 6, not sizeof buf. That leaves five characters plus the terminator, and
    // buf[6] keeping its 'x' shows nothing was written beyond the size given.
    FormatDateCaption(buf, 6, 14, 3, 2024);
    EXPECT_STREQ(buf, "14 Ma");
    EXPECT_EQ(buf[6], 'x');
}
