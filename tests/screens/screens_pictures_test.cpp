// Writes a picture of every screen and panel, in both languages, landscape
// and portrait, to build/pictures/, so that the look of the whole program can
// be checked by eye in one folder.
#include "tests/screens/screens_fixture.h"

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
                Paint(sizes[o][0], sizes[o][1]);
                std::string file = dir + "/" + scene.name + "_" + language + "_" + orientation[o] + ".png";
                EXPECT_EQ(PlatformSaveFrame(file.c_str()), 0) << file;
                struct stat st;
                EXPECT_EQ(stat(file.c_str(), &st), 0) << file;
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
