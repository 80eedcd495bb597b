// The question and error boxes on a touch screen, in the program's language:
// buttons of at least 44 x 44, text at least as large as the day list's
// rows, and French buttons from the toolkit's translations when they are
// installed, from the program's own "Oui" / "Non" when they are not.
#include "tests/test_support.h"

#include "platform/platform.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <QFile>
#include <QLibraryInfo>

namespace {

class BoxesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override
    {
        PlatformUnloadToolkitTranslations();
        PlatformSetBoxTextHeight(21);
        ResetGlobalState();
    }
};

struct Look {
    std::string first;
    int width, height, textPixels;
};

Look Inspect(int question, int textId)
{
    Look look;
    char first[64];
    char text[kTextCapacity];
    LoadText(textId, text, sizeof text);
    EXPECT_EQ(PlatformInspectBox(question, text, ui.language == 1, first, (int)sizeof first,
                                 &look.width, &look.height, &look.textPixels), 0);
    look.first = first;
    return look;
}

TEST_F(BoxesTest, ButtonsAreFingerSizedAndTheTextAsLargeAsTheDayListsRows)
{
    for (int rows : {12, 21, 50}) {
        PlatformSetBoxTextHeight(rows);
        for (int question : {1, 0}) {
            Look look = Inspect(question, question ? 139 : 133);
            EXPECT_GE(look.width, 44) << rows;
            EXPECT_GE(look.height, 44) << rows;
            EXPECT_GE(look.textPixels, rows) << rows;
        }
    }
}

TEST_F(BoxesTest, FrenchButtonsComeFromTheToolkitsTranslationsOrTheProgramsOwn)
{
    PlatformSetTextTable(1);
    ui.language = 1;
    bool installed = QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_fr.qm");
    EXPECT_EQ(PlatformLoadToolkitTranslations(1), installed ? 1 : 0);
    if (installed) {
        EXPECT_EQ(Inspect(1, 139).first, "&Oui");
    }
    PlatformUnloadToolkitTranslations();
    EXPECT_EQ(Inspect(1, 139).first, "Oui");

    // English: the toolkit's own English, nothing loaded.
    ui.language = 0;
    PlatformSetTextTable(0);
    EXPECT_EQ(PlatformLoadToolkitTranslations(0), 0);
    EXPECT_EQ(Inspect(1, 139).first, "&Yes");
}

} // namespace

// Every question deletes something: a stray Enter (or Escape) must answer No.
TEST_F(BoxesTest, QuestionsAnswerNoToEnterAndEscape)
{
    EXPECT_EQ(PlatformQuestionDefaultIsYes(0), 0);
    EXPECT_EQ(PlatformQuestionDefaultIsYes(1), 0);
}
