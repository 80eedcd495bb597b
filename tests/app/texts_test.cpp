// The two text tables, the language digit and the Windows-1252 conversions.
#include "tests/test_support.h"

#include "platform/platform.h"
#include "ui/texts.h"
#include "ui/ui_state.h"

#include <stdlib.h>
#include <string.h>
#include <string>

namespace {

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetGlobalState(); }
    void TearDown() override { ResetGlobalState(); }
};

std::string Text(int id)
{
    char buf[kTextCapacity];
    LoadText(id, buf, sizeof buf);
    return buf;
}

const int kAllIds[] = {133, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144,
                       145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 158,
                       200, 201, 300, 301, 302};

struct TextCase {
    int id;
    const char* english;
    const char* french;   // Windows-1252 bytes
};

const TextCase kTexts[] = {
    {133, "Cannot connect to database", "Impossible de se connecter \xE0 la base de donn\xE9" "es"},
    {135, "Cancel", "Annuler"},
    {136, "Add", "Ajouter"},
    {137, "Modify", "Modifier"},
    {138, "Delete", "Supprimer"},
    {139, "Delete this reservation?", "Supprimer cette r\xE9servation ?"},
    {140, "Name", "Nom"},
    {141, "People", "Couv"},
    {142, "Phone", "T\xE9l"},
    {143, "Serv", "Serv"},
    {144, "Rem", "Rem"},
    {145, "Copy", "Copier"},
    {146, "0", "1"},
    {147, "Services", "Services"},
    {148, "Tables", "Tables"},
    {149, "+", "+"},
    {150, "Back", "Retour"},
    {151, "Delete this service?", "Supprimer ce service ?"},
    {152, "Delete this table category?", "Supprimer cette cat\xE9gorie de table ?"},
    {153, "Number", "Nombre"},
    {154, "Capacity", "Capacit\xE9"},
    {158, "Help", "Aide"},
    {200, "Cannot save the reservation book: what you typed is kept",
     "Impossible d'enregistrer le carnet de r\xE9servations : votre saisie est conserv\xE9" "e"},
    {201, "Cannot save the reservation book: nothing was deleted",
     "Impossible d'enregistrer le carnet de r\xE9servations : rien n'a \xE9t\xE9 supprim\xE9"},
    {300, "This reservation was deleted at another desk: nothing was saved, what you typed is kept to add again",
     "Cette r\xE9servation a \xE9t\xE9 supprim\xE9" "e \xE0 un autre poste : rien n'a \xE9t\xE9 enregistr\xE9, "
     "votre saisie est conserv\xE9" "e pour l'ajouter \xE0 nouveau"},
    {301, "This service was deleted at another desk: nothing was saved, what you typed is kept to add again",
     "Ce service a \xE9t\xE9 supprim\xE9 \xE0 un autre poste : rien n'a \xE9t\xE9 enregistr\xE9, "
     "votre saisie est conserv\xE9" "e pour l'ajouter \xE0 nouveau"},
    {302, "This table category was deleted at another desk: nothing was saved, what you typed is kept to add "
          "again",
     "Cette cat\xE9gorie de table a \xE9t\xE9 supprim\xE9" "e \xE0 un autre poste : rien n'a \xE9t\xE9 "
     "enregistr\xE9, votre saisie est conserv\xE9" "e pour l'ajouter \xE0 nouveau"},
};

TEST_F(TextsTest, EveryIdIsPresentInBothTables)
{
    for (int french = 0; french <= 1; french++) {
        PlatformSetTextTable(french);
        for (int id : kAllIds) {
            char buf[kTextCapacity];
            EXPECT_EQ(PlatformLoadText(id, buf, sizeof buf), 0) << "table " << french << " id " << id;
            EXPECT_STRNE(buf, "") << "table " << french << " id " << id;
        }
    }
}

TEST_F(TextsTest, EachTableHoldsItsTextsByteForByte)
{
    for (const TextCase& c : kTexts) {
        PlatformSetTextTable(0);
        EXPECT_EQ(Text(c.id), c.english) << c.id;
        PlatformSetTextTable(1);
        EXPECT_EQ(Text(c.id), c.french) << c.id;
    }
}

TEST_F(TextsTest, FrenchAccentsArriveAsSingleCp1252Bytes)
{
    PlatformSetTextTable(1);
    std::string phone = Text(kTextPhone);
    ASSERT_EQ(phone.size(), 3u);
    EXPECT_EQ((unsigned char)phone[1], 0xE9u);
    std::string error = Text(kTextCannotConnect);
    EXPECT_NE(error.find('\xE0'), std::string::npos);
    EXPECT_EQ(error.size(), strlen("Impossible de se connecter a la base de donnees"));
}

TEST_F(TextsTest, UnknownIdGivesAnEmptyBuffer)
{
    char buf[kTextCapacity] = "old";
    EXPECT_EQ(PlatformLoadText(134, buf, sizeof buf), -1);
    EXPECT_STREQ(buf, "");
    strcpy(buf, "old");
    LoadText(9999, buf, sizeof buf);
    EXPECT_STREQ(buf, "");
}

TEST_F(TextsTest, SmallBufferGetsTheTextCut)
{
    char buf[4];
    LoadText(kTextCannotConnect, buf, sizeof buf);
    EXPECT_STREQ(buf, "Can");
}

TEST_F(TextsTest, InitLanguageFollowsTheLoadedTable)
{
    PlatformSetTextTable(1);
    InitLanguage();
    EXPECT_EQ(ui.language, 1);
    PlatformSetTextTable(0);
    InitLanguage();
    EXPECT_EQ(ui.language, 0);
}

TEST(LanguageDigit, IsTheDecimalValueAndZeroWithoutDigits)
{
    struct {
        const char* text;
        int value;
    } cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {" 1", 1}, {"-3", -3}, {"1x", 1},
                 {"abc", 0}, {"", 0}, {"x1", 0}};
    for (auto& c : cases)
        EXPECT_EQ(ParseLanguageDigit(c.text), c.value) << '"' << c.text << '"';
}

// The user's language is read from the environment once per process, so each
// case runs in a fresh copy of this program.
int LanguageInFreshProcess(const char* lang)
{
    unsetenv("LANGUAGE");
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    setenv("LANG", lang, 1);
    PlatformSetTextTable(-1);
    InitLanguage();
    return ui.language * 10 + PlatformUserLanguageIsFrench();
}

TEST(UserLanguage, FrenchLocaleLoadsTheFrenchTable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(LanguageInFreshProcess("fr_FR.UTF-8")), ::testing::ExitedWithCode(11), "");
    EXPECT_EXIT(exit(LanguageInFreshProcess("fr_CA.UTF-8")), ::testing::ExitedWithCode(11), "");
}

TEST(UserLanguage, AnyOtherLocaleLoadsTheEnglishTable)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exit(LanguageInFreshProcess("en_GB.UTF-8")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(LanguageInFreshProcess("de_DE.UTF-8")), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(exit(LanguageInFreshProcess("C")), ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------
// Windows-1252
// ---------------------------------------------------------------------------

TEST(Cp1252, EveryByteSurvivesARoundTripThroughUtf8)
{
    for (int b = 1; b <= 255; b++) {
        char in[2] = {(char)b, 0};
        char utf8[8];
        char back[4];
        ASSERT_GT(PlatformCp1252ToUtf8(in, utf8, sizeof utf8), 0) << b;
        ASSERT_EQ(PlatformUtf8ToCp1252(utf8, back, sizeof back), 1) << b;
        EXPECT_EQ((unsigned char)back[0], (unsigned)b);
    }
}

TEST(Cp1252, HighBytesMapToTheirWindowsCharacters)
{
    struct {
        unsigned char byte;
        unsigned codePoint;
        const char* utf8;
    } cases[] = {
        {0x80, 0x20AC, "\xE2\x82\xAC"}, // euro sign
        {0x81, 0x0081, "\xC2\x81"},     // undefined in 1252: kept as the C1 control
        {0x8C, 0x0152, "\xC5\x92"},     // OE ligature
        {0x92, 0x2019, "\xE2\x80\x99"}, // right single quote
        {0x9C, 0x0153, "\xC5\x93"},     // oe ligature
        {0x9D, 0x009D, "\xC2\x9D"},
        {0xA0, 0x00A0, "\xC2\xA0"},
        {0xE9, 0x00E9, "\xC3\xA9"},     // e acute
        {0xFF, 0x00FF, "\xC3\xBF"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(PlatformCp1252ToCodePoint(c.byte), c.codePoint) << (int)c.byte;
        EXPECT_EQ(PlatformCodePointToCp1252(c.codePoint), (int)c.byte) << (int)c.byte;
        char in[2] = {(char)c.byte, 0};
        char utf8[8];
        PlatformCp1252ToUtf8(in, utf8, sizeof utf8);
        EXPECT_STREQ(utf8, c.utf8) << (int)c.byte;
    }
}

TEST(Cp1252, CharacterOutsideTheCodePageGivesMinusOneAndAQuestionMark)
{
    char out[16];
    EXPECT_EQ(PlatformUtf8ToCp1252("a\xC4\x80" "b", out, sizeof out), -1);   // U+0100
    EXPECT_STREQ(out, "a?b");
    EXPECT_EQ(PlatformUtf8ToCp1252("\xE4\xB8\xAD", out, sizeof out), -1);    // a CJK character
    EXPECT_STREQ(out, "?");
    EXPECT_EQ(PlatformUtf8ToCp1252("\xF0\x9F\x98\x80", out, sizeof out), -1); // an emoji
    EXPECT_STREQ(out, "?");
    EXPECT_EQ(PlatformCodePointToCp1252(0x0100), -1);
    EXPECT_EQ(PlatformCodePointToCp1252(0x0080), -1);   // a C1 control that 1252 replaces
}

TEST(Cp1252, MalformedUtf8IsRefused)
{
    char out[16];
    EXPECT_EQ(PlatformUtf8ToCp1252("a\xC3", out, sizeof out), -1);
    EXPECT_EQ(PlatformUtf8ToCp1252("\xFF", out, sizeof out), -1);
}

TEST(Cp1252, OutputTooSmallIsCutAndEnded)
{
    char out[4];
    EXPECT_EQ(PlatformCp1252ToUtf8("Caf\xE9", out, sizeof out), -1);
    EXPECT_STREQ(out, "Caf");
    EXPECT_EQ(PlatformUtf8ToCp1252("abcdef", out, sizeof out), -1);
    EXPECT_STREQ(out, "abc");
    char exact[5];
    EXPECT_EQ(PlatformCp1252ToUtf8("Caf\xE9", exact, sizeof exact), -1);   // the e acute takes two bytes
    char enough[6];
    EXPECT_EQ(PlatformCp1252ToUtf8("Caf\xE9", enough, sizeof enough), 5);
}

} // namespace
