/*
 * Checks how layout records are read. ParseLayoutLine turns one tilde-separated record into a
 * kind, a rectangle, a bar name and a flag. parseLayoutText splits a whole text into words,
 * skipping comment words and overlong ones. layoutBars keeps only the records that count as bars.
 * readLayoutFile does the same reading from a file and gives nothing when the file is missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "shell/CUIBar.h"
#include "shell/ModeLayout.h"
#include "TestEnv.h"

namespace {

// One expected parse: a record that yields nothing is expected as kLayoutIgnored with a zero
// rectangle, an empty name and flag 0.
struct RecordCase {
    const char* name;
    const char* record;
    int kind;
    int left, top, right, bottom;
    const char* barName;
    int flag;
};

// Numbers follow atoi, so "BUTTON~-5~+7~x~12px~n" gives -5, 7, 0 and 12: a sign is accepted, a
// non-digit field reads 0 and trailing letters are dropped. Out-of-range values clamp to plus or
// minus 1,000,000,000.
const RecordCase kRecords[] = {
    {"a button", "BUTTON~10~20~110~60~tocplay", kLayoutButton, 10, 20, 110, 60, "tocplay", 1},
    {"keywords match case", "button~10~20~110~60~tocplay", kLayoutIgnored, 0, 0, 0, 0, "", 0},
    {"TEXTBOX ignores case", "textbox~1~2~3~4~TOCtextboxHELPCONTENTBOX", kLayoutTextBox, 1, 2, 3, 4,
     "TOCtextboxHELPCONTENTBOX", 1},
    {"art", "ART~0~0~5~5~logo", kLayoutArt, 0, 0, 5, 5, "logo", 1},
    {"text", "TEXT~1~1~2~2~topic", kLayoutText, 1, 1, 2, 2, "topic", 1},
    {"show box", "SHOWBOX~1~2~3~4~s", kLayoutShowBox, 1, 2, 3, 4, "s", 1},
    {"source box", "SOURCEBOX~1~2~3~4~s", kLayoutSourceBox, 1, 2, 3, 4, "s", 1},
    {"destination box", "DESTBOX~1~2~3~4~d", kLayoutDestBox, 1, 2, 3, 4, "d", 1},
    {"info box", "INFOBOX~1~2~3~4~i", kLayoutInfoBox, 1, 2, 3, 4, "i", 1},
    {"picker display", "GIZMODISPLAYBOX~1~2~3~4~g", kLayoutGizmoDisplayBox, 1, 2, 3, 4, "g", 1},
    {"picker control", "GIZMOCONTROLBOX~1~2~3~4~g", kLayoutGizmoControlBox, 1, 2, 3, 4, "g", 1},
    {"the name keeps further separators", "ART~0~0~5~5~a~b~c", kLayoutArt, 0, 0, 5, 5, "a~b~c", 1},
    {"missing separators leave zeros and the rest as name", "TEXT~5~6", kLayoutText, 5, 0, 0, 0, "6", 1},
    {"keyword alone", "SOURCEBOX", kLayoutSourceBox, 0, 0, 0, 0, "", 1},
    {"empty fields", "BUTTON~~~~~", kLayoutButton, 0, 0, 0, 0, "", 1},
    {"numbers read as atoi does", "BUTTON~-5~+7~x~12px~n", kLayoutButton, -5, 7, 0, 12, "n", 1},
    {"numbers saturate", "BUTTON~99999999999999999999~-99999999999~0~0~n", kLayoutButton, 1'000'000'000,
     -1'000'000'000, 0, 0, "n", 1},
    {"unknown keyword", "BUTTONS~1~2~3~4~x", kLayoutIgnored, 0, 0, 0, 0, "", 0},
};

}  // namespace

TEST(ModeLayout, RecordsParseIntoKindRectangleAndName)
{
    for (const RecordCase& c : kRecords) {
        // Each record is parsed on its own, and the case name tags every failed expectation so the
        // failing row is known.
        const ModeLayoutItem item = CUIBar::ParseLayoutLine(c.record);
        EXPECT_EQ(item.kind, c.kind) << c.name;
        EXPECT_EQ(item.left, c.left) << c.name;
        EXPECT_EQ(item.top, c.top) << c.name;
        EXPECT_EQ(item.right, c.right) << c.name;
        EXPECT_EQ(item.bottom, c.bottom) << c.name;
        EXPECT_EQ(item.name, c.barName) << c.name;
        EXPECT_EQ(item.flag, c.flag) << c.name;
    }
}

TEST(ModeLayout, CommentWordsAreSkippedAndStrayWordsIgnored)
{
    // "#x" is skipped however it continues; the words after a "# " comment are read as records
    // and come to nothing unless they form one.
    const std::string text = "\xEF\xBB\xBF#x BUTTON~1~2~3~4~first\r\n# a comment line\r\n"
                             "#ART~0~0~9~9~hidden\tART~5~6~7~8~second\n"
                             "SOURCEBOX~0~0~10~10~box TEXT~1~1~2~2~third";
    const auto records = shell::parseLayoutText(text);
    // Four records remain: "#x" and "#ART~0~0~9~9~hidden" are skipped whole, the words of "# a
    // comment line" form no record, and a tab separates words as a space does.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].name, "first");
    EXPECT_EQ(records[1].name, "second");
    EXPECT_EQ(records[2].kind, kLayoutSourceBox);
    EXPECT_EQ(records[3].name, "third");

    const auto bars = shell::layoutBars(records);
    // The SOURCEBOX record is not a bar, so four records give three bars and "third" moves from
    // index 3 to index 2.
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[2].name, "third") << "a bar's action number counts bars only";
}

TEST(ModeLayout, OverlongWordsAreSkippedWhole)
{
    // "ART~0~0~1~1~" is 12 characters, so this word is exactly kLayoutWordMax long, and tooLong is
    // one character over. The longer word is dropped entirely rather than cut short, and the words
    // after it are still read.
    const std::string longest = "ART~0~0~1~1~" + std::string(shell::kLayoutWordMax - 12, 'n');
    const std::string tooLong = longest + "n";
    const auto records = shell::parseLayoutText(tooLong + " " + longest + " ART~0~0~1~1~after");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].name.size(), shell::kLayoutWordMax - 12);
    EXPECT_EQ(records[1].name, "after");
}

TEST(ModeLayout, FilesAreReadAndMissingOnesGiveNothing)
{
    const std::string folder = testsupport::makeTempFolder("layout");
    testsupport::writeFile(folder + "/TOCMode.txt", "BUTTON~10~20~110~60~tocplay\nART~0~0~640~480~tocbkgd\n");
    const auto records = shell::readLayoutFile(folder + "/TOCMode.txt");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].right, 640);
    // A missing file gives an empty list, not an error.
    EXPECT_TRUE(shell::readLayoutFile(folder + "/RankMode.txt").empty());
}
