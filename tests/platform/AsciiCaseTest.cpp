#include <gtest/gtest.h>

#include "TestEnv.h"
#include "platform/AsciiCase.h"

using platform::equalNoCase;
using platform::lessNoCase;

TEST(AsciiCase, OnlyAsciiLettersFold)
{
    EXPECT_TRUE(equalNoCase("Trip", "tRIP"));
    EXPECT_FALSE(equalNoCase("Trip", "Trips"));
    EXPECT_FALSE(equalNoCase("\xc3\xa9", "\xc3\x89")) << "only ASCII letters fold";
    EXPECT_FALSE(equalNoCase("[", "{")) << "brackets are not letters, though they sit 32 apart";
    EXPECT_EQ(platform::toLowerAscii("ThumbS.DB \xc3\x89"), "thumbs.db \xc3\x89");
    EXPECT_EQ(platform::toUpperAscii("BlueRibbon_\xc3\xa9"), "BLUERIBBON_\xc3\xa9");
}

TEST(AsciiCase, TheUsersLocaleChangesNothing)
{
    testsupport::TurkishLocale turkish;
    EXPECT_TRUE(equalNoCase("IMG_0001.JPG", "img_0001.jpg"));
    EXPECT_TRUE(equalNoCase("Istanbul", "iSTANBUL"));
    EXPECT_EQ(platform::toLowerAscii("THUMBS.DB IN TIFF"), "thumbs.db in tiff");
    EXPECT_EQ(platform::toUpperAscii("istanbul"), "ISTANBUL");
    EXPECT_TRUE(lessNoCase("i.jpg", "J.jpg"));
}

TEST(AsciiCase, LessIsTheListingOrder)
{
    struct Case {
        const char* first;
        const char* second;
    };
    // Each pair in the order listings show them.
    const Case cases[] = {
        {"a2.jpg", "B.jpg"},       // by the lower-case forms
        {"a_b", "aB"},             // '_' sorts before the letters once they are lower case
        {"A.JPG", "a.jpg"},        // equal but for case: plain byte order, so the order is total
        {"photo", "Photo1"},       // a name before a longer one it begins
        {"z.jpg", "\xc3\xa9.jpg"}, // bytes past ASCII count unsigned, after every letter
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(lessNoCase(c.first, c.second)) << c.first << " < " << c.second;
        EXPECT_FALSE(lessNoCase(c.second, c.first)) << c.second << " < " << c.first;
    }
    EXPECT_FALSE(lessNoCase("same", "same"));
}
