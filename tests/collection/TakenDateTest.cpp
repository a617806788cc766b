/*
 * Checks that takendate::itemDate returns an item's date in epoch seconds: the EXIF time taken
 * when it is a well-formed date, else the digitized time, else the file time passed in. Every case
 * rewrites the same photo.jpg with a different EXIF head from cameratests::takenBlock, so each
 * case reads only its own data.
 */
#include <gtest/gtest.h>

#include <string>

#include "CameraFixtures.h"
#include "TestEnv.h"
#include "collection/TakenDate.h"

namespace {

// 2021-07-14 15:30:05 UTC; the tests run with TZ=UTC, so local time is UTC.
constexpr int64_t kJuly14 = 1626276605;
// The fallback passed to every call: a case that expects it shows that itemDate rejected or found
// no EXIF date.
constexpr int64_t kFileTime = 1000000000;

}  // namespace

TEST(TakenDate, TheExifTimeTakenElseDigitizedElseTheFileTime)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> head;  // empty: no EXIF data
        int64_t expected;
    };
    using cameratests::takenBlock;
    const Case cases[] = {
        {"taken", takenBlock("2021:07:14 15:30:05"), kJuly14},
        {"taken, in Motorola order", takenBlock("2021:07:14 15:30:05", "", "", false), kJuly14},
        {"taken wins over digitized", takenBlock("2021:07:14 15:30:05", "2022:01:01 00:00:00"), kJuly14},
        {"digitized when taken is missing", takenBlock("", "2021:07:14 15:30:05"), kJuly14},
        {"digitized when taken is blank", takenBlock("    :  :     :  :  ", "2021:07:14 15:30:05"), kJuly14},
        {"a clock never set", takenBlock("0000:00:00 00:00:00"), kFileTime},
        {"no such day", takenBlock("2021:02:30 10:00:00"), kFileTime},
        {"cut short", takenBlock("2021:07:14 15:30"), kFileTime},
        {"other separators", takenBlock("2021-07-14 15:30:05"), kFileTime},
        {"the time the file was changed is not when it was taken", takenBlock("", "", "2021:07:14 15:30:05"),
         kFileTime},
        {"no EXIF data", {}, kFileTime},
    };
    const std::string folder = testsupport::makeTempFolder("taken");
    for (const Case& c : cases) {
        const std::string path = folder + "/photo.jpg";
        cameratests::writeCameraJpeg(path, 1, c.head);
        // The case name is streamed so that a failure names the case that broke.
        EXPECT_EQ(takendate::itemDate(path, kFileTime), c.expected) << c.name;
    }
    // A text file whose contents look like an EXIF date, and then a path that does not exist, both
    // give back the file time rather than an error.
    testsupport::writeFile(folder + "/notes.txt", "2021:07:14 15:30:05");
    EXPECT_EQ(takendate::itemDate(folder + "/notes.txt", kFileTime), kFileTime);
    EXPECT_EQ(takendate::itemDate(folder + "/missing.jpg", kFileTime), kFileTime);
}
