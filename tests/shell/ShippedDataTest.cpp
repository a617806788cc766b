// The program data the build lays out, read back through the program's own readers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Fakes.h"
#include "TestEnv.h"
#include "imaging/Img32.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "shell/CHelpSystem.h"
#include "shell/CUIAnim.h"
#include "shell/ModeLayout.h"

namespace {

// The size of a picture file as the program reads it; 0 x 0 when it cannot be read.
std::pair<int, int> pictureSize(const std::string& path)
{
    Img32 image;
    if (!image.LoadAny(path))
        return {0, 0};
    const std::pair<int, int> size{image.width(), image.height()};
    image.Free();
    return size;
}

}  // namespace

// Every screen's layout that ships, with the bars its screen acts on (a bar's place among the
// layout's bars is its action) and the text panels it looks for by name.
struct ShippedLayout {
    const char* file;
    size_t bars;
    std::vector<std::string> textBoxes;
};

const ShippedLayout kShippedLayouts[] = {
    {"TOCMode.txt", 20, {"TOCtextboxHELPCONTENTBOX", "TOCtextboxauthortextboxSTATUS_SSFILESIZE"}},
    {"TileMode.txt", 8, {}},
    {"AuthorMode.txt", 61,
     {"authortextboxHELPCONTENTBOX", "authortextboxSTATUS_ASSETCOUNT", "authortextboxSTATUS_RUNTIME",
      "authortextboxSTATUS_SSFILESIZE"}},
};

TEST(ShippedData, EveryScreenHasItsLayoutWithTheBarsItActsOn)
{
    const std::string system = testsupport::systemDataFolder();
    for (const ShippedLayout& layout : kShippedLayouts) {
        const std::string path = system + "/" + layout.file;
        ASSERT_TRUE(platform::isRegularFile(path)) << layout.file << " ships";
        const auto records = shell::readLayoutFile(path);
        // A keyword standing alone in a comment would be read as a bar and move every action.
        EXPECT_EQ(shell::layoutBars(records).size(), layout.bars) << layout.file;
        std::set<std::string> boxes;
        for (const ModeLayoutItem& record : records) {
            if (record.kind == kLayoutTextBox)
                boxes.insert(record.name);
        }
        for (const std::string& box : layout.textBoxes)
            EXPECT_EQ(boxes.count(box), 1u) << layout.file << ": " << box;
    }
}

TEST(ShippedData, TheMainScreenHasItsFramesIntroShowAndIcon)
{
    const std::string system = testsupport::systemDataFolder();
    const std::string frames = testsupport::readFileText(system + "/TOCGalleryFrames.bmp");
    ASSERT_GT(frames.size(), 54u);
    EXPECT_EQ(frames.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(frames[28]), 24u) << "24-bit";
    EXPECT_EQ(uint8_t(frames[30]), 0u) << "uncompressed";
    EXPECT_EQ(pictureSize(system + "/TOCGalleryFrames.bmp"), (std::pair<int, int>{750, 200}));
    EXPECT_NE(pictureSize(system + "/quorvane.png"), (std::pair<int, int>{0, 0}));
    EXPECT_TRUE(platform::isRegularFile(system + "/startup.qvr")) << "the intro show is written by the build";
}

TEST(ShippedData, ThePickersPaintPictureRipples)
{
    // The water ripple refuses pictures under 9 pixels a side.
    const auto [width, height] = pictureSize(testsupport::systemDataFolder() + "/paint_image.dat");
    EXPECT_GE(width, 9);
    EXPECT_GE(height, 9);
}

TEST(ShippedData, EveryLayoutBarHasItsPicturesAtItsExactSize)
{
    const std::string system = testsupport::systemDataFolder();
    for (const std::string& layout : platform::listDirectory(system, platform::ListFlags::Files, "*Mode.txt")) {
        const auto records = shell::readLayoutFile(system + "/" + layout);
        EXPECT_FALSE(records.empty()) << layout;
        for (const ModeLayoutItem& bar : shell::layoutBars(records)) {
            const std::string where = layout + ": " + bar.name;
            EXPECT_GE(bar.left, 0) << where;
            EXPECT_GE(bar.top, 0) << where;
            EXPECT_GT(bar.right, bar.left) << where;
            EXPECT_GT(bar.bottom, bar.top) << where;
            if (bar.name.empty())
                continue;
            const std::pair<int, int> size{bar.right - bar.left, bar.bottom - bar.top};
            const std::string base = system + "/" + bar.name;
            EXPECT_EQ(pictureSize(base + "_up.dat"), size) << where;
            if (bar.kind == kLayoutArt)
                continue;
            EXPECT_EQ(pictureSize(base + "_over.dat"), size) << where;
            EXPECT_EQ(pictureSize(base + "_down.dat"), size) << where;
            EXPECT_EQ(pictureSize(base + "_mask.dat"), size) << where << " (a mask must match its bar exactly)";
        }
    }
}

TEST(ShippedData, EveryFilmstripFrameExistsAndLoads)
{
    const std::string system = testsupport::systemDataFolder();
    for (const char* name : {"Fade.txt", "Crossfade.txt", "Slide in.txt", "Wipe.txt"}) {
        const auto frames = shell::readFilmstripScript(system + "/" + name);
        ASSERT_TRUE(frames.has_value()) << name;
        EXPECT_GE(frames->size(), 2u) << name;
        float total = 0;
        for (const CUIAnim::FilmstripFrame& frame : *frames) {
            const std::string path = system + "/" + frame.fileName;
            EXPECT_TRUE(platform::isRegularFile(path)) << name << ": " << frame.fileName;
            EXPECT_NE(pictureSize(path), (std::pair<int, int>{0, 0})) << name << ": " << frame.fileName;
            EXPECT_TRUE(std::isfinite(frame.seconds) && frame.seconds > 0) << name << ": " << frame.fileName;
            total += frame.seconds;
        }
        EXPECT_LT(total, 5.0f) << name << " is a preview, not a show";
    }
}

TEST(ShippedData, HelpTipsCoverEveryScreenAndNameOnlyWhatShips)
{
    const std::string system = testsupport::systemDataFolder();
    const auto bytes = platform::readFile(system + "/HelpContents.txt", 1 << 20);
    ASSERT_TRUE(bytes);
    const auto items = CHelpSystem::ParseContents(std::string(bytes.value().begin(), bytes.value().end()));
    std::map<int, int> perScreen;
    std::set<std::string> texts;
    for (const auto& item : items) {
        const std::string where = item->heading + ": " + item->text;
        EXPECT_FALSE(item->text.empty()) << where;
        // The last tips shown are found again by their text: two tips must never share one.
        EXPECT_TRUE(texts.insert(platform::toLowerAscii(item->text)).second) << where;
        for (int flag : {0x02, 0x04, 0x08, 0x10, 0x20, 0x40})
            perScreen[flag] += (item->flags & flag) != 0;
        if (!item->picture.empty()) {
            const auto frames = shell::readFilmstripScript(system + "/" + item->picture);
            EXPECT_TRUE(frames.has_value()) << where;
            EXPECT_FALSE(item->pictureRect.isEmpty()) << where;
        }
        if (item->link.empty())
            continue;
        const bool web = item->link.rfind("https://", 0) == 0 || item->link.rfind("http://", 0) == 0;
        EXPECT_TRUE(web || platform::isRegularFile(system + "/Help/" + item->link)) << where << " -> " << item->link;
    }
    for (int screen : {0x02, 0x04, 0x08, 0x10})
        EXPECT_GE(perScreen[screen], 8) << "tips for screen flag " << screen;
    EXPECT_EQ(perScreen[0x20], 1);
    EXPECT_EQ(perScreen[0x40], 1);
}

// Tips as their screens behave: what each says is what the screen it shows on does.
TEST(ShippedData, TipsSayWhatTheirScreensDo)
{
    const std::string system = testsupport::systemDataFolder();
    const auto bytes = platform::readFile(system + "/HelpContents.txt", 1 << 20);
    ASSERT_TRUE(bytes);
    const auto items = CHelpSystem::ParseContents(std::string(bytes.value().begin(), bytes.value().end()));
    struct Case {
        const char* heading;
        int flags;          // the screens it shows on
        const char* says;   // what the screen does
        const char* never;  // what it does not
    };
    const Case cases[] = {
        // A digit ranks; the picture stays until Space.
        {"Rank with the number keys", 0x04, "then Space to move on", "then moves on"},
        // The editor has no keys: its buttons do what A and R do on CHOOSE.
        {"Automatic correction", 0x0C, "AutoCorrect in the editor", ""},
        {"Undo every edit", 0x0C, "Restore to Original in the editor", ""},
        {"Red eyes", 0x08, "Click Red Eye, then", ""},
        {"Crop and zoom", 0x08, "Click Zoom", ""},
        // Looping is the slide show preview's, not the video editor's.
        {"Loop the preview", 0x02, "Preview plays the show again", "video"},
        // Only pictures draw their captions.
        {"Captions for videos", 0x10, "go with it into the collection", "shows under the video"},
        {"Titles and captions", 0x02, "each picture show its caption", "each slide"},
    };
    for (const Case& c : cases) {
        const auto found = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item->heading == c.heading; });
        ASSERT_NE(found, items.end()) << c.heading;
        const std::string& text = (*found)->text;
        EXPECT_EQ((*found)->flags, c.flags) << c.heading;
        EXPECT_NE(text.find(c.says), std::string::npos) << c.heading << ": " << text;
        if (*c.never)
            EXPECT_EQ(text.find(c.never), std::string::npos) << c.heading << ": " << text;
    }
}
