// The mark of a failed backup on the book screen: a backup that cannot be
// kept makes the timer's look set it and the next paint show what failed and
// why, in both languages and orientations, until a backup is kept; it covers
// only canvas the book screen leaves white, every other pixel stays as it
// was, its letters are as tall as the day list's rows, and a screen reader
// hears it first.
#include "tests/hardening/hardening_support.h"
#include "tests/screens/screens_fixture.h"

#include "app/accessible.h"
#include "app/startup.h"
#include "screens/backup_mark.h"
#include "seating/calendar.h"
#include "store/backup.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class BackupMarkTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        OpenBook();
        SetToday(14, 3, 2024);
        Select(14, 3, 2024);
        SetView(3, 2024);
    }
    void TearDown() override
    {
        InjectBackupCheckFailure(0);
        ScreenTest::TearDown();
    }

    // A dated backup of the open book, as the backup thread takes one, and
    // the window timer's look at its outcome.
    int BackUp(int hour)
    {
        BackupStamp stamp = {2024, 3, 14, hour, 0, 0};
        int result = TakeDatedBackup(path.c_str(), &stamp);
        NoteBackupOutcome();
        return result;
    }

    static std::vector<unsigned> Frame(unsigned W, unsigned H)
    {
        std::vector<unsigned> pixels((size_t)W * H);
        for (unsigned y = 0; y < H; y++)
            for (unsigned x = 0; x < W; x++)
                pixels[(size_t)y * W + x] = PlatformFramePixel((int)x, (int)y);
        return pixels;
    }

    // The height of a day list row in the day list's box at this size, as
    // the day list computes it.
    static int DayListRowHeight(unsigned W, unsigned H)
    {
        int left = W >= H ? (int)((2u * W) / 3u + 5u) : 5;
        int top = W >= H ? 5 : (int)(H / 3u + 5u);
        int h19 = (((int)H - 5 - top) * 19) / 20;
        int w = (int)W - 5 - left;
        return (h19 > w ? h19 / 10 : h19 / 5) / 2;
    }
};

TEST_F(BackupMarkTest, AFailedBackupIsMarkedUntilOneIsKept)
{
    const std::string backups = dir + "/backups";
    // A file where the backups folder should be: no folder can be made.
    WriteFileBytes(backups, "not a folder");
    EXPECT_FALSE(PaintShows(800, 500, "Backup failed:"));
    EXPECT_EQ(BackUp(9), kBackupFolderRefused);
    EXPECT_EQ(ui.backupFailure, kBackupFolderRefused);
    EXPECT_TRUE(PaintShows(800, 500, "Backup failed:"));
    EXPECT_TRUE(PaintShows(800, 500, "folder not writable"));
    EXPECT_TRUE(PaintShows(480, 800, "Backup failed: folder not writable"));
    // The timer sees a new outcome once: a repaint then, none after.
    EXPECT_EQ(NoteBackupOutcome(), 0);

    ASSERT_EQ(unlink(backups.c_str()), 0);
    InjectBackupCheckFailure(1);
    EXPECT_EQ(BackUp(10), kBackupCheckFailed);
    EXPECT_TRUE(PaintShows(800, 500, "copy check failed"));

    InjectBackupCheckFailure(0);
    EXPECT_EQ(BackUp(11), kBackupDone);
    EXPECT_EQ(ui.backupFailure, 0);
    EXPECT_FALSE(PaintShows(800, 500, "Backup failed:"));
    EXPECT_FALSE(PaintShows(480, 800, "Backup failed: copy check failed"));
    EXPECT_EQ(ui.backupMarkBox.right - ui.backupMarkBox.left, 0);
}

// The timer reads the store's record: a failure of the backup thread reaches
// the window without the thread touching it.
TEST_F(BackupMarkTest, TheBackupThreadsFailureReachesTheWindowOnItsTimer)
{
    InjectBackupCheckFailure(1);
    testing::internal::CaptureStderr();
    StartBackupThread(path.c_str(), "backup failed:");
    EXPECT_EQ(FinishBackupThread(), kBackupCheckFailed);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(ui.backupFailure, 0) << "nothing before the timer's look";
    EXPECT_EQ(NoteBackupOutcome(), 1);
    EXPECT_EQ(ui.backupFailure, kBackupCheckFailed);
    EXPECT_TRUE(PaintShows(800, 500, "copy check failed"));
}

struct ReasonCase {
    int failure;
    int language;
    const char* landscape[2]; // the two lines
    const char* portrait;     // the one line, the two joined
};

const ReasonCase kReasons[] = {
    {kBackupBookUnreadable, 0, {"Backup failed:", "book unreadable"}, "Backup failed: book unreadable"},
    {kBackupCopyUnwritable, 0, {"Backup failed:", "copy not written"}, "Backup failed: copy not written"},
    {kBackupCheckFailed, 0, {"Backup failed:", "copy check failed"}, "Backup failed: copy check failed"},
    {kBackupFolderRefused, 0, {"Backup failed:", "folder not writable"}, "Backup failed: folder not writable"},
    {kBackupDiskFull, 0, {"Backup failed:", "disk full"}, "Backup failed: disk full"},
    {kBackupDiskFull, 1, {"Sauvegarde \xE9" "chou\xE9" "e :", "disque plein"},
     "Sauvegarde \xE9" "chou\xE9" "e : disque plein"},
    {kBackupFolderRefused, 1, {"Sauvegarde \xE9" "chou\xE9" "e :", "dossier non inscriptible"},
     "Sauvegarde \xE9" "chou\xE9" "e : dossier non inscriptible"},
    {kBackupCheckFailed, 1, {"Sauvegarde \xE9" "chou\xE9" "e :", "copie non v\xE9rifi\xE9" "e"},
     "Sauvegarde \xE9" "chou\xE9" "e : copie non v\xE9rifi\xE9" "e"},
};

TEST_F(BackupMarkTest, EachFailureSaysWhyInBothLanguagesAndOrientations)
{
    for (const ReasonCase& c : kReasons) {
        PlatformSetTextTable(c.language);
        ui.language = c.language;
        ui.backupFailure = c.failure;
        std::string where = std::to_string(c.failure) + " language " + std::to_string(c.language);
        // Landscape: two lines beside Find, or one above it when that lets
        // the letters be wider.
        EXPECT_TRUE((PaintShows(800, 500, c.landscape[0]) && PaintShows(800, 500, c.landscape[1])) ||
                    PaintShows(800, 500, c.portrait))
            << where;
        EXPECT_TRUE(PaintShows(480, 800, c.portrait)) << where;

        // Heard first, in full.
        PlatformAccessibleItem items[120];
        Paint(800, 500);
        ASSERT_GT(DescribePaintedItems(items, 120), 0);
        EXPECT_EQ(items[0].role, kAccessibleAlert) << where;
        EXPECT_NE(std::string(items[0].name).find(c.landscape[1]), std::string::npos) << items[0].name;
    }
}

struct SizeCase {
    unsigned width, height;
    bool rowTall; // the strip lets each line be as tall as a day list row
};

// Where the day list's rows are taller than the calendar's strip leaves room
// for (tall portrait windows, the smallest landscape ones) the lines are as
// tall as the strip allows, and never less than kMinLine.
const SizeCase kSizes[] = {
    {800, 500, true},  {1024, 600, true}, {1280, 800, true}, {1920, 1080, true},
    {640, 480, false}, {600, 600, true},  {500, 800, true},  {480, 640, false},
    {768, 1024, false}, {400, 700, false}, {1080, 1920, false}, {480, 800, true},
};
enum { kMinLine = 15 };

TEST_F(BackupMarkTest, TheMarkCoversOnlyWhiteCanvasAndLeavesEveryOtherPixel)
{
    // Full services on the last days of every month, so that a sixth week
    // row carries its tallest bars.
    UseSingleSeatTables(4);
    Sql("BEGIN");
    for (unsigned year = 2024; year <= 2025; year++)
        for (unsigned month = 1; month <= 12; month++)
            for (unsigned day = 28; day <= (unsigned)DaysInMonth(month, year); day++)
                for (int s = 1; s <= 4; s++)
                    Book(s, day, month, year, 5, "Fullhouse");
    Sql("COMMIT");
    Refresh();
    for (int language = 0; language < 2; language++) {
        PlatformSetTextTable(language);
        ui.language = language;
        for (const SizeCase& size : kSizes) {
            // Months whose second month has a sixth week row (June,
            // September 2024, March 2025), a long caption (September).
            for (unsigned month : {2u, 5u, 8u, 9u, 2u + 12u}) {
                unsigned year = month > 12 ? 2025 : 2024;
                month = month > 12 ? month - 12 : month;
                SetView(month, year);
                Select((unsigned)DaysInMonth(month, year), month, year);
                std::string where = std::to_string(size.width) + "x" + std::to_string(size.height) +
                                    " month " + std::to_string(month) + " language " +
                                    std::to_string(language);
                ui.backupFailure = 0;
                // The first paint at a size warms the glyph cache, whose
                // first glyphs may differ by a shade of grey.
                Paint(size.width, size.height);
                Paint(size.width, size.height);
                std::vector<unsigned> without = Frame(size.width, size.height);
                ui.backupFailure = kBackupFolderRefused;
                Paint(size.width, size.height);
                std::vector<unsigned> with = Frame(size.width, size.height);
                RectLTRB box = ui.backupMarkBox;
                ASSERT_GT(box.right - box.left, 0) << where;
                int rowHeight = DayListRowHeight(size.width, size.height);
                EXPECT_GE(box.bottom - box.top, size.rowTall ? rowHeight : kMinLine) << where;
                int differing = 0, inkUnder = 0, marked = 0;
                for (unsigned y = 0; y < size.height; y++) {
                    for (unsigned x = 0; x < size.width; x++) {
                        size_t i = (size_t)y * size.width + x;
                        bool inside = (int)x >= box.left && (int)x < box.right && (int)y >= box.top &&
                                      (int)y < box.bottom;
                        if (inside) {
                            inkUnder += without[i] != 0xFFFFFFu;
                            marked += with[i] != 0xFFFFFFu;
                        } else {
                            differing += with[i] != without[i];
                        }
                    }
                }
                EXPECT_EQ(inkUnder, 0) << where;
                EXPECT_EQ(differing, 0) << where;
                EXPECT_GT(marked, 50) << where;
            }
        }
    }
}

} // namespace
