// The reservation editor panels: field rows proportional to the panel, the
// button column and which buttons show, in both orientations.
#include "tests/screens/screens_fixture.h"

#include "screens/reservation_panels.h"

#include <string.h>

namespace {

class PanelsTest : public MidJanuaryTest {
protected:
    void SetUp() override
    {
        MidJanuaryTest::SetUp();
        ui.people = 2;
        ui.reservationServiceId = 1;
        strcpy(ui.serviceNameText, "12pm");
    }

    void TearDown() override
    {
        ui.inlineEditor.editWindow = nullptr;  // only ever a marker here
        ScreenTest::TearDown();
    }

    void ExpectFieldRows(int left, int y0, int right, int rowH)
    {
        const int ids[5] = {140, 141, 142, 143, 144};
        // Then the time (and a stored party's state), where the panel has room.
        ASSERT_GE(ui.fieldZones.count, 5);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(ZoneAt(ui.fieldZones, i),
                      (ZoneRect{left + 10, y0 + i * rowH, right - 10, y0 + (i + 1) * rowH, ids[i]}))
                << "row " << i;
    }

    // Pixels of a strong red, as the Delete button's frame is drawn.
    static int CountRed(int l, int t, int r, int b)
    {
        int n = 0;
        for (int y = t; y < b; y++)
            for (int x = l; x < r; x++) {
                unsigned c = PlatformFramePixel(x, y);
                if ((c & 0xFF) > 200 && ((c >> 8) & 0xFF) < 80 && ((c >> 16) & 0xFF) < 80)
                    n++;
            }
        return n;
    }
};

// 800 x 500: the panel is (538, 5, 795, 495); h19 465, cap 28, rowH 46,
// first row at 48, buttons at x 597.
TEST_F(PanelsTest, NewPanelWithEmptyNameOffersOnlyCancel)
{
    ui.panel = Panel::NewReservation;
    Paint(800, 500);
    ExpectFieldRows(538, 48, 795, 46);
    ASSERT_EQ(ui.buttonZones.count, 1);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{597, 395, 735, 445, 135}));
    EXPECT_EQ(CountInk(597, 445, 735, 487), 0);
}

TEST_F(PanelsTest, NewPanelOffersAddOnceANameIsThereOrBeingTyped)
{
    ui.panel = Panel::NewReservation;
    strcpy(ui.nameText, "marivel");
    Paint(800, 500);
    ASSERT_EQ(ui.buttonZones.count, 2);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{597, 445, 735, 495, 136}));
    EXPECT_EQ(ZoneAt(ui.buttonZones, 1), (ZoneRect{597, 395, 735, 445, 135}));
    EXPECT_GT(CountInk(597, 445, 735, 487), 0);

    ui.nameText[0] = 0;
    ui.inlineEditor.editWindow = &ui;  // an editor open over the name, nothing typed yet
    Paint(800, 500);
    ASSERT_EQ(ui.buttonZones.count, 2);
    EXPECT_EQ(ui.buttonZones.zones[0].payload, 136);
}

TEST_F(PanelsTest, EditPanelOffersModifyOnlyOnceEdited)
{
    ui.panel = Panel::EditReservation;
    Paint(800, 500);
    ExpectFieldRows(538, 48, 795, 46);
    ASSERT_EQ(ui.buttonZones.count, 2);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{597, 395, 735, 445, 135}));
    EXPECT_EQ(ZoneAt(ui.buttonZones, 1), (ZoneRect{597, 345, 735, 395, 138}));
    EXPECT_GT(CountRed(597, 345, 735, 387), 0);  // Delete has the red frame

    ui.reservationEdited = 1;
    Paint(800, 500);
    ASSERT_EQ(ui.buttonZones.count, 3);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{597, 445, 735, 495, 137}));
    EXPECT_EQ(ui.buttonZones.zones[1].payload, 135);
    EXPECT_EQ(ui.buttonZones.zones[2].payload, 138);
}

TEST_F(PanelsTest, PanelIsFramedAndCaptioned)
{
    ui.panel = Panel::EditReservation;
    Paint(800, 500);
    // The caption "15 January 2024" above the line at cap + 10 = 38.
    EXPECT_GT(CountPixels(548, 15, 785, 38, 0x800000), 0);
    EXPECT_EQ(PlatformFramePixel(650, 38), 0x000000u);
    EXPECT_EQ(PlatformFramePixel(538, 300), 0x000000u);
    EXPECT_EQ(PlatformFramePixel(794, 300), 0x000000u);
}

TEST_F(PanelsTest, PortraitNewPanelStartsFivePixelsHigher)
{
    // 500 x 800: new panel (5, 266, 495, 795): h19 502, cap 291, rowH 50.
    ui.panel = Panel::NewReservation;
    Paint(500, 800);
    ExpectFieldRows(5, 311, 495, 50);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{181, 695, 319, 745, 135}));

    // Edit panel (5, 271, 495, 795): h19 497, cap 295, rowH 49.
    ui.panel = Panel::EditReservation;
    Paint(500, 800);
    ExpectFieldRows(5, 315, 495, 49);
}

TEST_F(PanelsTest, SquareCanvasPutsThePanelInTheRightThird)
{
    // 600 x 600: (405, 5, 595, 595): h19 560, cap 33, rowH 56, bx 431.
    ui.panel = Panel::EditReservation;
    Paint(600, 600);
    ExpectFieldRows(405, 53, 595, 56);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 0), (ZoneRect{431, 495, 569, 545, 135}));
}

TEST_F(PanelsTest, LowPanelFieldsCoverTheUpperButtons)
{
    // 300 x 450 portrait: edit panel (5, 155, 295, 445), rows 27 high from 188;
    // Delete at y 295 lies under the fifth row (296..323).
    ui.panel = Panel::EditReservation;
    Paint(300, 450);
    ExpectFieldRows(5, 188, 295, 27);
    ASSERT_EQ(ui.buttonZones.count, 2);
    EXPECT_EQ(ZoneAt(ui.buttonZones, 1), (ZoneRect{81, 295, 219, 345, 138}));
    EXPECT_EQ(CountRed(81, 298, 219, 322), 0);
    EXPECT_GT(CountRed(81, 325, 219, 337), 0);
}

TEST_F(PanelsTest, CoversOfZeroShowAsOne)
{
    ui.panel = Panel::EditReservation;
    ui.people = 0;
    Paint(800, 500);
    int inkZero = CountInk(610, 100, 680, 134);
    ui.people = 1;
    Paint(800, 500);
    EXPECT_EQ(CountInk(610, 100, 680, 134), inkZero);
    EXPECT_GT(inkZero, 0);
}

// A remark too long to read at the fitted width is cut at the field's edge
// with an ellipsis, at a readable width; a short one is drawn as it is.
TEST_F(PanelsTest, ALongRemarkIsCutReadablyInsideItsField)
{
    ui.panel = Panel::EditReservation;
    std::string longRemark;
    while (longRemark.size() < 250)
        longRemark += "nuts shellfish ";
    const struct { std::string remark; bool cut; } cases[] = {
        {"nut allergy", false},
        {longRemark.substr(0, 250), true},
    };
    int edgeInk = -1;  // the frame's own ink, right of the field
    for (const auto& c : cases) {
        snprintf(ui.commentText, sizeof ui.commentText, "%s", c.remark.c_str());
        EXPECT_EQ(PaintShows(800, 500, c.remark), !c.cut);
        RecordDrawnTexts(1);
        Paint(800, 500);
        bool ellipsis = false;
        for (int i = 0; i < CountDrawnTexts(); i++) {
            std::string drawn = DrawnTextAt(i);
            if (drawn.size() > 1 && drawn.back() == '\x85') {
                ellipsis = true;
                EXPECT_EQ(c.remark.compare(0, drawn.size() - 1, drawn, 0, drawn.size() - 1), 0) << drawn;
                EXPECT_GT(drawn.size(), 12u) << "too few letters to read";
            }
        }
        RecordDrawnTexts(0);
        EXPECT_EQ(ellipsis, c.cut);
        // Nothing of the remark beyond the field's right edge (785).
        if (edgeInk < 0)
            edgeInk = CountInk(787, 236, 800, 274);
        EXPECT_EQ(CountInk(787, 236, 800, 274), edgeInk);
    }
}

TEST_F(PanelsTest, PanelsLeaveTheDayListRowsAlone)
{
    Book(1, 15, 1, 2024, 2);
    Refresh();
    Paint(800, 500);
    int rows = ui.rowZones.count;
    ASSERT_GT(rows, 0);
    ui.panel = Panel::NewReservation;
    Paint(800, 500);
    EXPECT_EQ(ui.rowZones.count, rows);
}

}  // namespace
