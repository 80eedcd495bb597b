// The editor's guest card line: what the book holds of a guest before the
// panel's day, the guest known by the phone's digits (six or more) or else
// by the whole name folded, drawn under the table answer and spoken.
// Today is Thursday 14 March 2024 in every window test.
#include "tests/app/clicks_fixture.h"

#include "app/accessible.h"
#include "screens/reservation_panels.h"
#include "store/find.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

// Martin's past under one phone written three ways: two visits, a no-show
// and a cancellation, a visit to come (after today) that does not count yet,
// and tonight's booking, written with dots, under another spelling of his name.
std::string MartinsBook()
{
    return ReservationSql("Martin", 2, 1, "2024-01-10", "06 12 34 56 78") +
           ReservationSql("Martin", 2, 1, "2024-02-01", "06-12-34-56-78") +
           ReservationSql("Martin", 2, 2, "2024-02-05", "0612345678") +
           ReservationSql("Martin", 2, 1, "2024-02-20", "+06 (12) 34 56 78") +
           ReservationSql("Martin", 2, 1, "2024-04-02", "06 12 34 56 78") +
           ReservationSql("Paul Martin", 3, 1, "2024-03-14", "06.12.34.56.78") +
           "UPDATE RESERVATIONS SET status=2 WHERE date LIKE '2024-02-01%';"
           "UPDATE RESERVATIONS SET status=3 WHERE date LIKE '2024-02-05%';"
           "UPDATE RESERVATIONS SET status=1 WHERE date LIKE '2024-02-20%';";
}

class GuestCardTest : public ClicksTest {
protected:
    int IdOf(const std::string& where)
    {
        return FileInt("SELECT id FROM RESERVATIONS WHERE deleted=0 AND " + where);
    }

    // The card in full, as the last repaint computed it and a screen reader
    // reads it; the lines drawn hold its first parts at least.
    std::string Card()
    {
        Paint();
        return ui.guestCardText;
    }

    // Whether a repaint draws a line of the card that starts with `start`.
    bool DrawsCardLine(const std::string& start)
    {
        for (const std::string& t : PaintedTexts()) {
            if (t.compare(0, start.size(), start) == 0)
                return ui.guestCardBox.right > ui.guestCardBox.left;
        }
        return false;
    }

    // The texts of a repaint that look like a card line.
    std::vector<std::string> CardTexts(const char* word)
    {
        std::vector<std::string> found;
        for (const std::string& t : PaintedTexts()) {
            if (t.find(word) != std::string::npos)
                found.push_back(t);
        }
        return found;
    }
};

TEST_F(GuestCardTest, AGuestKnownByThePhoneDigitsSeesTheirPast)
{
    OpenWindow(MartinsBook());
    OpenReservationRow(IdOf("name='Paul Martin'"));
    EXPECT_EQ(Card(), "3rd visit \xB7 last 20 Feb 2024 \xB7 1 no-show \xB7 1 cancelled");
    // The edit panel's Delete follows the table answer: the card shares its line.
    EXPECT_TRUE(DrawsCardLine("3rd visit"));
}

TEST_F(GuestCardTest, TheCardSpeaksFrench)
{
    OpenWindow(MartinsBook(), 1);
    OpenReservationRow(IdOf("name='Paul Martin'"));
    EXPECT_EQ(Card(), "3e visite \xB7 derni\xE8re le 20 f\xE9vr. 2024 \xB7 1 absence \xB7 1 annulation");
    EXPECT_TRUE(DrawsCardLine("3e visite"));
}

TEST_F(GuestCardTest, TypingAPhoneWithOtherSeparatorsFindsTheGuest)
{
    OpenWindow(MartinsBook() + "UPDATE RESERVATIONS SET status=2 WHERE date LIKE '2024-01-10%';");
    ClickZone(ui.rowZones, -1);
    ASSERT_EQ(ui.panel, Panel::NewReservation);
    ClickZone(ui.fieldZones, kFieldName);
    Type("Someone");
    ClickZone(ui.fieldZones, kFieldPhone);
    Type("06/12/34");
    // Six digits already, but no one's whole number.
    EXPECT_TRUE(CardTexts("visit").empty());
    Type("/56/78");
    // Shown while the box is still open, before any other click.
    ASSERT_NE(EditBox(), nullptr);
    EXPECT_EQ(Card(), "2nd visit \xB7 last 20 Feb 2024 \xB7 2 no-shows \xB7 1 cancelled");
    // The new panel has room under the answer: the card's first line.
    EXPECT_TRUE(DrawsCardLine("2nd visit \xB7 last 20 Feb 2024"));
}

TEST_F(GuestCardTest, WithoutAPhoneTheWholeNameFoldedKnowsTheGuest)
{
    OpenWindow(ReservationSql("Lef\xE8vre", 2, 1, "2024-03-01") + ReservationSql("LEFEVRE", 2, 2, "2023-11-12") +
               ReservationSql("Lefevre Jean", 2, 1, "2024-03-02") + ReservationSql("Alice", 2, 1, "2024-03-14"));
    ClickZone(ui.rowZones, -1);
    ClickZone(ui.fieldZones, kFieldName);
    Type("lef\xC3\xA8vre ");
    // A phone too short to tell anyone apart leaves the name to do it.
    ClickZone(ui.fieldZones, kFieldPhone);
    Type("12");
    EXPECT_EQ(Card(), "3rd visit \xB7 last 1 Mar 2024");
    EXPECT_TRUE(Shows("3rd visit \xB7 last 1 Mar 2024"));
}

TEST_F(GuestCardTest, ANewGuestGetsNoLine)
{
    OpenWindow(MartinsBook() + ReservationSql("Dupont", 2, 1, "2024-03-01", "0601") +
               ReservationSql("Durand", 2, 1, "2024-03-14", "0601"));
    // Same short phone as Dupont, another name: a stranger.
    OpenReservationRow(IdOf("name='Durand'"));
    EXPECT_TRUE(CardTexts("visit").empty());
    EXPECT_EQ(ui.guestCardText[0], 0);
    ClickZone(ui.buttonZones, kCmdCancel);
    // Martin's one booking to come is no history for today's new guest.
    ClickZone(ui.rowZones, -1);
    ClickZone(ui.fieldZones, kFieldName);
    Type("Martin");
    ClickZone(ui.fieldZones, kFieldPhone);
    Type("07 00 00 00 00");
    ClickZone(ui.fieldZones, kFieldComment);
    EXPECT_TRUE(CardTexts("visit").empty());
}

TEST_F(GuestCardTest, AStateTappedInThePanelCountsAtOnce)
{
    OpenWindow(MartinsBook() + ReservationSql("Martin", 2, 1, "2024-03-15", "0612345678"));
    // Tomorrow's booking: tonight's becomes part of its past.
    int tomorrow = IdOf("date LIKE '2024-03-15%'");
    ClickDay(15, 3, 2024);
    OpenReservationRow(tomorrow);
    EXPECT_EQ(Card(), "4th visit \xB7 last 14 Mar 2024 \xB7 1 no-show \xB7 1 cancelled");
    ClickZone(ui.buttonZones, kCmdCancel);
    ClickDay(14, 3, 2024);
    OpenReservationRow(IdOf("name='Paul Martin'"));
    ClickZone(ui.fieldZones, kFieldState); // arrived
    ClickZone(ui.fieldZones, kFieldState); // no-show
    ClickZone(ui.buttonZones, kCmdCancel);
    ClickDay(15, 3, 2024);
    OpenReservationRow(tomorrow);
    EXPECT_EQ(Card(), "3rd visit \xB7 last 20 Feb 2024 \xB7 2 no-shows \xB7 1 cancelled");
}

TEST_F(GuestCardTest, TheLineIsSpokenAsDrawn)
{
    OpenWindow(MartinsBook());
    OpenReservationRow(IdOf("name='Paul Martin'"));
    Paint();
    static PlatformAccessibleItem items[400];
    int n = DescribePaintedItems(items, 400);
    int spoken = 0;
    for (int i = 0; i < n; i++) {
        if (items[i].role == kAccessibleStaticText &&
            strcmp(items[i].name, "3rd visit \xB7 last 20 Feb 2024 \xB7 1 no-show \xB7 1 cancelled") == 0) {
            spoken++;
            EXPECT_EQ(items[i].left, ui.guestCardBox.left);
            EXPECT_EQ(items[i].top, ui.guestCardBox.top);
        }
    }
    EXPECT_EQ(spoken, 1);
}

} // namespace
