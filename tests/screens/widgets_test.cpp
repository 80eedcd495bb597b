// The drawing widgets, checked on the pixels of the presented frame: the font
// fitting rule, the quarter rule of the fields, the spinner boxes, the bitmap
// buttons.
#include "tests/test_support.h"

#include "platform/platform.h"
#include "screens/widgets.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdlib.h>
#include <string.h>
#include <vector>

namespace {

const unsigned kCanvasGrey = 0xC0C0C0;   // a background that is neither white nor black

class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }

    void Begin(unsigned w, unsigned h, unsigned background = kWhite)
    {
        ui.canvasWidth = w;
        ui.canvasHeight = h;
        PlatformCreateBackBuffer(w, h, &ui.backDc, &ui.backBitmap);
        FillBox(0, 0, (int)w, (int)h, background);
    }
    // Presents the frame and returns its pixels, row by row.
    std::vector<unsigned> End(void)
    {
        PresentBackBuffer();
        std::vector<unsigned> pixels;
        for (unsigned y = 0; y < ui.canvasHeight; y++)
            for (unsigned x = 0; x < ui.canvasWidth; x++)
                pixels.push_back(PlatformFramePixel((int)x, (int)y));
        return pixels;
    }
};

unsigned Pixel(int x, int y)
{
    return PlatformFramePixel(x, y);
}

struct Ink {
    int left, top, right, bottom, count; // edges inclusive
    unsigned darkest;
};

// The pixels of [l, r) x [t, b) that differ clearly from the background.
Ink FindInk(int l, int t, int r, int b, unsigned background = kWhite)
{
    Ink ink = {1 << 30, 1 << 30, -1, -1, 0, 0xFFFFFF};
    for (int y = t; y < b; y++)
        for (int x = l; x < r; x++) {
            unsigned p = Pixel(x, y);
            int diff = 0;
            for (int s = 0; s <= 16; s += 8) {
                int d = abs((int)((p >> s) & 0xFF) - (int)((background >> s) & 0xFF));
                diff = d > diff ? d : diff;
            }
            if (diff < 100)
                continue;
            ink.count++;
            ink.left = x < ink.left ? x : ink.left;
            ink.right = x > ink.right ? x : ink.right;
            ink.top = y < ink.top ? y : ink.top;
            ink.bottom = y > ink.bottom ? y : ink.bottom;
            if ((p & 0xFF) < (ink.darkest & 0xFF))
                ink.darkest = p;
        }
    return ink;
}

// ---------------------------------------------------------------------------
// Font fitting
// ---------------------------------------------------------------------------

TEST(FittedFontWidth, FollowsTwoThirdsOfTheShareCappedAtHalfTheHeight)
{
    struct {
        int w, h;
        unsigned n;
        int width;
    } cases[] = {
        {300, 40, 10, 20},  // per 30, two thirds 20, 40 fits the height exactly
        {300, 30, 10, 15},  // 2 x 20 > 30: half the height
        {100, 40, 3, 20},   // per 33, cand 22, 44 > 40
        {130, 30, 26, 3},   // per 5, cand 3: narrow characters for a long text
        {400, 40, 2, 20},   // a short text in a wide box: half the height
        {10, 40, 20, 0},    // per 0: the face's natural width
        {0, 20, 5, 0},      // a zero-width box: natural width
        {29, 22, 2, 9},     // per 14, cand 9, 18 <= 22
        {14, 14, 1, 7},     // per 14, cand 9, 18 > 14: 7
    };
    for (auto& c : cases)
        EXPECT_EQ(FittedFontWidth(c.w, c.h, c.n), c.width) << c.w << "x" << c.h << " n " << c.n;
}

TEST(FittedFontWidth, BoxGivenRightToLeftGetsHalfTheHeightNotAHugeWidth)
{
    EXPECT_EQ(FittedFontWidth(-10, 40, 1), 20);
    EXPECT_EQ(FittedFontWidth(-300, 26, 3), 13);
}

// DrawFittedText is the platform text with the box's height and the fitted width.
TEST_F(WidgetsTest, FittedTextIsDrawnAtTheBoxHeightAndTheFittedWidth)
{
    struct {
        const char* text;
        int l, t, r, b;
        TextAlign align;
    } cases[] = {
        {"12 March 2011", 10, 10, 390, 50, TextAlign::Left},
        {"abcdefghijklmnopqrstuvwxyz", 10, 10, 140, 40, TextAlign::Left},
        {"ab", 10, 10, 390, 50, TextAlign::Center},
        {"2,4", 300, 10, 300, 30, TextAlign::Right},
    };
    for (auto& c : cases) {
        Begin(400, 60);
        DrawFittedText(c.text, c.l, c.t, c.r, c.b, kNavy, c.align);
        std::vector<unsigned> fitted = End();
        Begin(400, 60);
        int h = c.b - c.t;
        PlatformText(ui.backDc, c.text, c.l, c.t, c.r, c.b, kNavy, (int)c.align, h,
                     FittedFontWidth(c.r - c.l, h, (unsigned)strlen(c.text)));
        std::vector<unsigned> direct = End();
        EXPECT_TRUE(fitted == direct) << c.text;
        EXPECT_GT(FindInk(0, 0, 400, 60).count, 0) << c.text;
    }
}

TEST_F(WidgetsTest, LongTextInANarrowBoxStaysNarrow)
{
    Begin(300, 60);
    DrawFittedText("abcdefghijklmnopqrstuvwxyz", 10, 10, 140, 40, kBlack, TextAlign::Left);
    End();
    Ink ink = FindInk(0, 0, 300, 60);
    EXPECT_GE(ink.left, 10);
    EXPECT_LT(ink.right, 140);
}

TEST_F(WidgetsTest, ZeroWidthRightAlignedTextEndsAtItsXAndRunsLeft)
{
    Begin(300, 40);
    DrawFittedText("2,2,4", 200, 10, 200, 30, kGrey, TextAlign::Right);
    End();
    Ink ink = FindInk(0, 0, 300, 40);
    EXPECT_LE(ink.right, 199);
    EXPECT_GE(ink.right, 195);
    EXPECT_LT(ink.left, 180);
}

TEST_F(WidgetsTest, EmptyTextDrawsNothing)
{
    Begin(100, 40);
    DrawFittedText("", 10, 10, 90, 30, kBlack, TextAlign::Center);
    End();
    EXPECT_EQ(FindInk(0, 0, 100, 40).count, 0);
}

TEST_F(WidgetsTest, ResourceTextIsTheTextOfTheCurrentLanguageAlignedLeft)
{
    PlatformSetTextTable(1);
    Begin(200, 40);
    DrawResourceText(kTextCapacityLabel, 10, 5, 190, 35, kNavy);
    std::vector<unsigned> viaId = End();
    Begin(200, 40);
    DrawFittedText("Capacit\xE9", 10, 5, 190, 35, kNavy, TextAlign::Left);
    std::vector<unsigned> direct = End();
    EXPECT_TRUE(viaId == direct);
}

// ---------------------------------------------------------------------------
// Lines, frames, boxes, bitmaps
// ---------------------------------------------------------------------------

TEST_F(WidgetsTest, LineIsBlackWithoutItsEndPoint)
{
    Begin(30, 10, kCanvasGrey);
    DrawLine(5, 5, 15, 5);
    End();
    EXPECT_EQ(Pixel(5, 5), (unsigned)kBlack);
    EXPECT_EQ(Pixel(14, 5), (unsigned)kBlack);
    EXPECT_EQ(Pixel(15, 5), kCanvasGrey);
}

TEST_F(WidgetsTest, FrameIsOnlyAnOutlineAndFillBoxOnlyAFill)
{
    Begin(60, 30, kCanvasGrey);
    DrawFrame(5, 5, 25, 25, 2, kBlack);
    FillBox(30, 5, 50, 25, kThumbGrey);
    End();
    EXPECT_EQ(Pixel(6, 6), (unsigned)kBlack);
    EXPECT_EQ(Pixel(7, 7), kCanvasGrey);
    EXPECT_EQ(Pixel(24, 24), (unsigned)kBlack);
    EXPECT_EQ(Pixel(25, 24), kCanvasGrey);
    EXPECT_EQ(Pixel(30, 5), (unsigned)kThumbGrey);
    EXPECT_EQ(Pixel(49, 24), (unsigned)kThumbGrey);
    EXPECT_EQ(Pixel(50, 24), kCanvasGrey);
}

TEST_F(WidgetsTest, BitmapIsDrawnAtItsPlaceAndSize)
{
    Begin(100, 50);
    DrawBitmap(kBmpSettings, 20, 10);
    End();
    EXPECT_EQ(Pixel(20 + 3, 10 + 13), 0xA07E67u);   // the blue-grey plate
    Ink ink = FindInk(0, 0, 100, 50);
    EXPECT_GE(ink.left, 20);
    EXPECT_GE(ink.top, 10);
    EXPECT_LE(ink.right, 20 + 40);
    EXPECT_LE(ink.bottom, 10 + 26);
}

TEST_F(WidgetsTest, LabeledButtonReportsItsBitmapAndCentresTheLabelInTheMiddleThird)
{
    int l = 0, t = 0, r = 0, b = 0;
    Begin(200, 80);
    DrawLabeledButton(kTextCancel, kBmpButton, 20, 20, &l, &t, &r, &b);
    End();
    EXPECT_EQ(l, 20);
    EXPECT_EQ(t, 20);
    EXPECT_EQ(r, 158);
    EXPECT_EQ(b, 62);
    Ink label = FindInk(25, 25, 153, 57);   // inside the frame
    ASSERT_GT(label.count, 0);
    EXPECT_GE(label.top, 20 + 14);
    EXPECT_LE(label.bottom, 20 + 28);
    EXPECT_NEAR((label.left + label.right + 1) / 2.0, 20 + 69, 2.0);
    EXPECT_LE(label.darkest & 0xFF, 0x10u);   // black, give or take the antialiasing of thin stems
}

TEST_F(WidgetsTest, LabeledButtonLetsTheBackgroundShowThroughItsFace)
{
    const unsigned dark = 0x505050;
    Begin(200, 80, dark);
    DrawLabeledButton(kTextAdd, kBmpSmallButton, 20, 20);   // no out-parameters asked
    End();
    EXPECT_EQ(Pixel(20 + 8, 20 + 21), dark);
    EXPECT_EQ(Pixel(20 + 26, 20 + 1), (unsigned)kBlack);
}

// ---------------------------------------------------------------------------
// Fields
// ---------------------------------------------------------------------------

TEST_F(WidgetsTest, TextFieldFollowsTheQuarterRule)
{
    // Box (10, 10, 210, 60): a quarter of the width is 50, of the height 12.
    Begin(230, 80, kCanvasGrey);
    DrawTextField(kTextName, 10, 10, 210, 60, "Dupont");
    End();
    EXPECT_EQ(Pixel(10, 10), (unsigned)kBlack);
    EXPECT_EQ(Pixel(209, 59), (unsigned)kBlack);
    EXPECT_EQ(Pixel(210, 30), kCanvasGrey);
    EXPECT_EQ(Pixel(11, 11), (unsigned)kWhite);
    for (int y : {10, 11, 30, 58, 59})
        EXPECT_EQ(Pixel(60, y), (unsigned)kBlack) << y;   // separator at left + 50
    EXPECT_EQ(Pixel(59, 15), (unsigned)kWhite);
    EXPECT_EQ(Pixel(61, 15), (unsigned)kWhite);

    Ink label = FindInk(11, 11, 60, 59);
    ASSERT_GT(label.count, 0);
    EXPECT_GE(label.left, 15);
    EXPECT_LE(label.right, 55);
    EXPECT_GE(label.top, 22);
    EXPECT_LE(label.bottom, 48);
    EXPECT_EQ(label.darkest, (unsigned)kDarkGrey);

    Ink value = FindInk(61, 11, 209, 59);
    ASSERT_GT(value.count, 0);
    EXPECT_GE(value.left, 65);
    EXPECT_LE(value.left, 68);
    EXPECT_LE(value.right, 205);
    EXPECT_GE(value.top, 22);
    EXPECT_EQ(value.darkest, (unsigned)kDarkGrey);
}

TEST_F(WidgetsTest, EmptyValueLeavesTheValueAreaBlank)
{
    Begin(230, 80);
    DrawTextField(kTextPhone, 10, 10, 210, 60, "");
    End();
    EXPECT_EQ(FindInk(61, 11, 209, 59).count, 0);
    EXPECT_GT(FindInk(11, 11, 60, 59).count, 0);
}

TEST_F(WidgetsTest, SpinnerFieldHasItsPlusAndMinusBoxesAtTheRight)
{
    // Box (10, 10, 310, 60): the field part ends at 210, "+" is 210..260 and
    // "-" is 260..310; the separator is a quarter of the whole width in, at 85.
    int people = 4;
    Begin(330, 80, kCanvasGrey);
    DrawSpinnerField(kTextPeople, 10, 10, 310, 60, &people);
    End();
    for (int x : {10, 85, 209, 210, 259, 260, 309})
        EXPECT_EQ(Pixel(x, 30), (unsigned)kBlack) << x;
    EXPECT_EQ(Pixel(310, 30), kCanvasGrey);
    EXPECT_EQ(Pixel(208, 30), (unsigned)kWhite);

    Ink value = FindInk(86, 11, 209, 59);
    ASSERT_GT(value.count, 0);
    EXPECT_GE(value.left, 90);
    EXPECT_LE(value.right, 205);

    Ink plus = FindInk(211, 11, 259, 59);
    Ink minus = FindInk(261, 11, 309, 59);
    ASSERT_GT(plus.count, 0);
    ASSERT_GT(minus.count, 0);
    EXPECT_NEAR((plus.left + plus.right + 1) / 2.0, 235, 2.0);
    EXPECT_NEAR((minus.left + minus.right + 1) / 2.0, 285, 2.0);
    EXPECT_EQ(plus.darkest, (unsigned)kDarkGrey);
    EXPECT_GT(plus.bottom - plus.top, 15);   // the sign is as tall as the field allows
}

// The widgets answer where a point lies on the field they drew, by the same
// boxes: the field (10, 10, 310, 60) above, "+" drawn at 210..260 and "-" at
// 260..310, with both edges of the "-" box's zone counted in it.
TEST(FieldGeometry, SpinnerPartsAreTheBoxesTheWidgetDraws)
{
    struct Case { int x; SpinnerPart part; } cases[] = {
        {310, SpinnerPart::Minus}, {285, SpinnerPart::Minus}, {260, SpinnerPart::Minus},
        {259, SpinnerPart::Plus},  {235, SpinnerPart::Plus},  {210, SpinnerPart::Plus},
        {209, SpinnerPart::Value}, {85, SpinnerPart::Value},  {10, SpinnerPart::Value},
    };
    for (const Case& c : cases)
        EXPECT_EQ((int)FindSpinnerPart(310, c.x), (int)c.part) << c.x;
}

// The value box of the quarter rule: right of the label's quarter, half the
// field's height, and short of the "+" and "-" boxes on a spinner field.
TEST(FieldGeometry, ValueBoxFollowsTheQuarterRule)
{
    FieldBox text = GetFieldValueBox(10, 10, 310, 60, FieldKind::Text);
    EXPECT_EQ(text.left, 90);     // 10 + 300 / 4 + 5
    EXPECT_EQ(text.top, 22);      // 10 + 50 / 4
    EXPECT_EQ(text.right, 305);
    EXPECT_EQ(text.bottom, 48);
    FieldBox spinner = GetFieldValueBox(10, 10, 310, 60, FieldKind::Spinner);
    EXPECT_EQ(spinner.left, 90);
    EXPECT_EQ(spinner.top, 22);
    EXPECT_EQ(spinner.right, 205);
    EXPECT_EQ(spinner.bottom, 48);
}

TEST_F(WidgetsTest, SpinnerShowsItsValueWithinOneTo255)
{
    struct {
        int value, shownAs;
    } cases[] = {{0, 1}, {-7, 1}, {300, 255}, {256, 255}};
    for (auto& c : cases) {
        int value = c.value;
        Begin(330, 70);
        DrawSpinnerField(kTextPeople, 10, 10, 310, 60, &value);
        std::vector<unsigned> shown = End();
        EXPECT_EQ(value, c.value);   // only the display is limited
        int expected = c.shownAs;
        Begin(330, 70);
        DrawSpinnerField(kTextPeople, 10, 10, 310, 60, &expected);
        EXPECT_TRUE(shown == End()) << c.value;
    }
    int one = 1, two = 2;
    Begin(330, 70);
    DrawSpinnerField(kTextPeople, 10, 10, 310, 60, &one);
    std::vector<unsigned> first = End();
    Begin(330, 70);
    DrawSpinnerField(kTextPeople, 10, 10, 310, 60, &two);
    EXPECT_FALSE(first == End());
}

TEST_F(WidgetsTest, ServiceSpinnerShowsTheServiceNameUnderTheServLabel)
{
    strcpy(ui.serviceNameText, "");
    Begin(330, 70);
    DrawServiceSpinnerField(10, 10, 310, 60);
    std::vector<unsigned> unnamed = End();
    EXPECT_EQ(FindInk(86, 11, 209, 59).count, 0);
    EXPECT_GT(FindInk(11, 11, 85, 59).count, 0);

    // The same field as a number spinner labelled 143, less its value.
    int any = 1;
    Begin(330, 70);
    DrawSpinnerField(kTextServ, 10, 10, 310, 60, &any);
    End();
    for (int y = 11; y < 59; y++)
        for (int x = 11; x < 85; x++)
            ASSERT_EQ(unnamed[y * 330 + x], Pixel(x, y)) << x << "," << y;

    strcpy(ui.serviceNameText, "12H");
    Begin(330, 70);
    DrawServiceSpinnerField(10, 10, 310, 60);
    End();
    Ink value = FindInk(86, 11, 209, 59);
    EXPECT_GT(value.count, 0);
    EXPECT_GE(value.left, 90);
}

} // namespace
