// Writes a picture of every screen and panel, in both languages, landscape
// and portrait, to build/pictures/, so that the look of the whole program can
// be checked by eye in one folder. Each picture is read back from its file
// and must show the paint: the canvas's size, the painted frame pixel for
// pixel, something drawn in every zone the paint recorded, and on the book
// screen today's number in blue and the selected day outlined in cyan.
#include "tests/screens/screens_fixture.h"

#include <QImage>

#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// build/pictures, beside the folder of the test programs.
std::string PicturesDir()
{
    char exe[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return "pictures";
    exe[n] = 0;
    std::string dir = exe;
    dir = dir.substr(0, dir.rfind('/'));  // build/tests
    dir = dir.substr(0, dir.rfind('/'));  // build
    return dir + "/pictures";
}

enum { kWhite = 0xFFFFFF, kBlue = 0xFF0000, kCyan = 0xFFFF00 };

// A pixel of a picture read from its file, as the frame gives it (0x00BBGGRR).
unsigned PicturePixel(const QImage& image, int x, int y)
{
    QRgb rgb = image.pixel(x, y);
    return ((unsigned)qBlue(rgb) << 16) | ((unsigned)qGreen(rgb) << 8) | (unsigned)qRed(rgb);
}

// Pixels of the picture in the zone other than white, or of exactly `colour`.
int CountInZone(const QImage& image, const HitZone& z, unsigned colour, bool other)
{
    int n = 0;
    for (int y = z.top; y < z.bottom && y < image.height(); y++)
        for (int x = z.left; x < z.right && x < image.width(); x++)
            n += (PicturePixel(image, x, y) == colour) != other;
    return n;
}

// The zone of a day of the first month shown, or null.
const HitZone* DayCellOf(unsigned day, unsigned month, unsigned year)
{
    for (int i = 0; i < ui.dayCells.count; i++) {
        const HitZone& z = ui.dayCells.zones[i];
        if (z.date.day == day && z.date.month == month && z.date.year == year)
            return &z;
    }
    return nullptr;
}

// Checks that the picture in `file` shows the last paint of a w x h canvas.
void ExpectPictureShowsThePaint(const std::string& file, int w, int h)
{
    QImage image(QString::fromLocal8Bit(file.c_str()));
    ASSERT_FALSE(image.isNull()) << file;
    ASSERT_EQ(image.width(), w) << file;
    ASSERT_EQ(image.height(), h) << file;
    int differing = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            differing += PicturePixel(image, x, y) != PlatformFramePixel(x, y);
    EXPECT_EQ(differing, 0) << file;

    const HitTable* tables[] = {&ui.navZones, &ui.buttonZones, &ui.fieldZones, &ui.rowZones};
    int zones = 0;
    for (const HitTable* table : tables) {
        for (int i = 0; i < table->count; i++, zones++)
            EXPECT_GT(CountInZone(image, table->zones[i], kWhite, true), 0)
                << file << ": nothing drawn in the zone " << ZoneAt(*table, i);
    }
    EXPECT_GT(zones, 0) << file;

    if (ui.screen == Screen::Book) {
        const HitZone* today = DayCellOf(ui.todayDay, ui.todayMonth, ui.todayYear);
        const HitZone* selected = DayCellOf(ui.selDay, ui.selMonth, ui.selYear);
        ASSERT_NE(today, nullptr) << file;
        ASSERT_NE(selected, nullptr) << file;
        EXPECT_GT(CountInZone(image, *today, kBlue, false), 10) << file << ": today is not blue";
        EXPECT_GT(CountInZone(image, *selected, kCyan, false), 20) << file << ": no outline";
        if (ui.panel == Panel::DayList) {
            EXPECT_GT(ui.rowZones.count, 0) << file;
        }
    }
}

struct Scene {
    const char* name;
    void (*setUp)(void);
};

void ShowDayList() { ui.screen = Screen::Book; ui.panel = Panel::DayList; ui.scrollOffset = 0; }
void ShowLongDayList() { ShowDayList(); ui.selDay = 16; ui.scrollOffset = 120; }
void ShowNewReservation()
{
    ui.screen = Screen::Book;
    ui.panel = Panel::NewReservation;
    strcpy(ui.nameText, "Dupont");
    strcpy(ui.phoneText, "0612345678");
    ui.commentText[0] = 0;
    ui.people = 4;
    ui.reservationServiceId = 3;
    ui.serviceNameText[0] = 0;
    GetServiceName(ui.serviceNameText, 3);
}
void ShowEditReservation()
{
    ShowNewReservation();
    ui.panel = Panel::EditReservation;
    strcpy(ui.commentText, "window table, birthday");
    ui.reservationEdited = 1;
}
void ShowSettingsMenu() { ui.screen = Screen::SettingsMenu; }
void ShowTableList() { ui.screen = Screen::Tables; ui.editTableId = -1; }
void ShowTableEditor()
{
    ui.screen = Screen::Tables;
    ui.editTableId = 2;
    ui.tableNameText[0] = 0;
    GetTableCategoryName(ui.tableNameText, 2);
    ui.tableCapacity = 4;
    ui.tableNumber = 4;
    ui.tableEdited = 1;
}
void ShowServiceList() { ui.screen = Screen::Services; ui.editServiceId = -1; }
void ShowNewService()
{
    ui.screen = Screen::Services;
    ui.editServiceId = -2;
    strcpy(ui.serviceNameEditText, "brunch");
    ui.serviceEdited = 1;
}

const Scene kScenes[] = {
    {"book_daylist", ShowDayList},
    {"book_daylist_scrolled", ShowLongDayList},
    {"book_new_reservation", ShowNewReservation},
    {"book_edit_reservation", ShowEditReservation},
    {"settings_menu", ShowSettingsMenu},
    {"tables_list", ShowTableList},
    {"tables_editor", ShowTableEditor},
    {"services_list", ShowServiceList},
    {"services_new", ShowNewService},
};

class PicturesTest : public ScreenTest {
protected:
    // A month with bars of every colour and a selected day with a full list.
    void BookTheMonth(int language)
    {
        OpenBook(language);
        SetToday(12, 1, 2024);
        Select(15, 1, 2024);
        const char* names[] = {"Martin", "Bernard", "Dubois", "Laurent", "Lefebvre", "Moreau",
                               "Garcia", "Roux"};
        const int covers[] = {5, 3, 12, 1, 4, 2, 6, 2};
        for (int i = 0; i < 8; i++)
            Book(i < 4 ? 1 : 3, 15, 1, 2024, covers[i], names[i]);
        for (int i = 0; i < 28; i++)
            Book(1 + i % 4, 16, 1, 2024, 1 + i % 3, names[i % 8]);
        for (unsigned d = 1; d <= 29; d += 2) {
            Book(1, d, 1, 2024, (int)(d * 3) % 40 + 2);
            Book(3, d, 1, 2024, (int)(d * 7) % 45 + 2);
            Book(2, d, 2, 2024, (int)(d * 5) % 48 + 2);
        }
        Refresh();
        SetView(1, 2024);
    }

    void PaintAll(const char* language)
    {
        std::string dir = PicturesDir();
        mkdir(dir.c_str(), 0755);
        const unsigned sizes[][2] = {{800, 500}, {500, 800}};
        const char* orientation[] = {"landscape", "portrait"};
        for (const Scene& scene : kScenes) {
            for (int o = 0; o < 2; o++) {
                scene.setUp();
                // A paint leaves the tables of what it does not draw as they
                // were: emptied here, they hold only this paint's zones.
                ui.navZones.count = ui.buttonZones.count = ui.fieldZones.count = 0;
                ui.rowZones.count = ui.dayCells.count = 0;
                Paint(sizes[o][0], sizes[o][1]);
                std::string file = dir + "/" + scene.name + "_" + language + "_" + orientation[o] + ".png";
                EXPECT_EQ(PlatformSaveFrame(file.c_str()), 0) << file;
                struct stat st;
                EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
                ExpectPictureShowsThePaint(file, (int)sizes[o][0], (int)sizes[o][1]);
            }
        }
    }
};

TEST_F(PicturesTest, EveryScreenInEnglish)
{
    BookTheMonth(0);
    PaintAll("en");
}

TEST_F(PicturesTest, EveryScreenInFrench)
{
    BookTheMonth(1);
    PaintAll("fr");
}

}  // namespace
