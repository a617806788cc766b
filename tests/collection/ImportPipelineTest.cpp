#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "collection/CAssetImage.h"
#include "collection/ImportPipeline.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/formats/PictureFormat.h"
#include "ItemFixtures.h"
#include "tests/imagefiles/ExifBlockBuilder.h"
#include "tests/imaging/ImageFixtures.h"
#include "imaging/XForm.h"

namespace {

using testsupport::makeImage;

// A photograph-like JPEG whose colours depend on the seed, so that every result can be told
// from its neighbours.
void writeJpeg(const std::string& path, int width, int height, int seed)
{
    Img32 img = makeImage(width, height, [seed](int x, int r) {
        const uint32_t red = uint32_t(40 + (x * 3 + seed * 17) % 180);
        const uint32_t green = uint32_t(40 + (r * 5 + seed * 29) % 180);
        const uint32_t blue = uint32_t(40 + seed * 7 % 180);
        return red << 16 | green << 8 | blue;
    });
    auto bytes = imaging::encodeJpeg(img.pixels(), width, height);
    img.Free();
    ASSERT_TRUE(bytes);
    testsupport::writeFile(path, std::string(bytes->begin(), bytes->end()));
}

// A picture that counts how many of its kind are being rendered and how many exist.
class CountedPicture final : public CAssetImage {
public:
    explicit CountedPicture(const std::string& path) : CAssetImage(path) { ++alive; }
    ~CountedPicture() override { --alive; }
    bool PrepareDisplay(int width, int height) override
    {
        ++started;
        return CAssetImage::PrepareDisplay(width, height);
    }
    static inline std::atomic<int> alive{0};
    static inline std::atomic<int> started{0};
};

class ImportPipelineTest : public itemtests::CollectionTest {
protected:
    // count JPEG files of their own colours in a folder; their paths.
    std::vector<std::string> makePictures(int count, int width = 160, int height = 120)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(root + "/_New/p" + std::to_string(i) + ".jpg");
            writeJpeg(paths.back(), width, height, i);
        }
        return paths;
    }

    static std::vector<ImportJob> jobsFor(const std::vector<std::string>& paths)
    {
        std::vector<ImportJob> jobs;
        for (const std::string& p : paths)
            jobs.push_back(ImportJob{p, nullptr});
        return jobs;
    }
};

}  // namespace

TEST_F(ImportPipelineTest, EveryKindComesBackInJobOrder)
{
    struct Case {
        const char* name;
        std::string content;  // "jpg": a picture of the job's own colours
        int type;             // CAssetBase type id, 0 for no item
        bool rendered;
    };
    const std::vector<Case> cases = {
        {"a.jpg", "jpg", CAssetBase::kTypeImage, true},
        {"notes.txt", "plain text", 0, false},
        {"b.jpg", "jpg", CAssetBase::kTypeImage, true},
        {"broken.jpg", "\xFF\xD8\xFF not really", CAssetBase::kTypeImage, false},
        {"clip.avi", "RIFF....AVI LIST", CAssetBase::kTypeVideo, false},
        {"show.qvr", "no show", CAssetBase::kTypeSlideShow, false},
        {"c.jpg", "jpg", CAssetBase::kTypeImage, true},
    };
    std::vector<ImportJob> jobs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = root + "/_New/" + cases[i].name;
        if (cases[i].content == "jpg")
            writeJpeg(path, 90, 60, int(i));
        else
            testsupport::writeFile(path, cases[i].content);
        jobs.push_back(ImportJob{path, nullptr});
    }

    ImportPipeline pipeline(30, 20, 4);
    std::vector<int> order;
    std::vector<std::unique_ptr<CAssetBase>> items;
    ImportPipeline::Handlers handlers;
    handlers.ready = [&](ImportResult& r) {
        order.push_back(r.index);
        const Case& c = cases[size_t(r.index)];
        EXPECT_EQ(r.item ? r.item->GetType() : 0, c.type) << c.name;
        EXPECT_EQ(r.rendered, c.rendered) << c.name;
        if (r.rendered) {
            EXPECT_EQ(r.item->displayImage.width(), 30) << c.name;
            EXPECT_EQ(r.item->displayImage.height(), 20) << c.name;
            EXPECT_FALSE(r.item->fullImage().hasPixels()) << c.name << ": the full picture is freed";
            EXPECT_EQ(r.item->editedWidth, 90) << c.name;
        }
        items.push_back(std::move(r.item));
        return true;
    };
    EXPECT_EQ(pipeline.run(std::move(jobs), handlers), int(cases.size()));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // Each picture is its own job's: the seeds give each a different green at its top row.
    auto greenAtTop = [&](size_t i) { return (items[i]->displayImage.pixel(15, 0) >> 8) & 0xFF; };
    EXPECT_NE(greenAtTop(0), greenAtTop(2));
    EXPECT_NE(greenAtTop(2), greenAtTop(6));
    auto* a = static_cast<CAssetImage*>(items[0].get());
    CAssetImage alone(a->path);
    ASSERT_TRUE(alone.PrepareDisplay(30, 20));
    EXPECT_EQ(testsupport::pixelsOf(alone.displayImage), testsupport::pixelsOf(a->displayImage));
    EXPECT_EQ(alone.averageColour, a->averageColour);
    for (auto& item : items) {
        if (item)
            item->FreeAll();
    }
}

TEST_F(ImportPipelineTest, OneThreadAndEightGiveTheSameItems)
{
    const std::vector<std::string> paths = makePictures(24, 320, 240);
    struct Made {
        std::vector<uint32_t> pixels;
        int32_t colour;
        int width;
        int height;
    };
    auto runWith = [&](int threads) {
        std::vector<Made> made;
        ImportPipeline pipeline(120, 120, threads);
        ImportPipeline::Handlers handlers;
        handlers.ready = [&](ImportResult& r) {
            auto* picture = static_cast<CAssetImage*>(r.item.get());
            made.push_back({testsupport::pixelsOf(picture->displayImage), picture->averageColour, picture->editedWidth,
                            picture->editedHeight});
            picture->FreeAll();
            return true;
        };
        pipeline.run(jobsFor(paths), handlers);
        return made;
    };
    const std::vector<Made> one = runWith(1);
    const std::vector<Made> eight = runWith(8);
    ASSERT_EQ(one.size(), paths.size());
    ASSERT_EQ(eight.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(one[i].pixels, eight[i].pixels) << i;
        EXPECT_EQ(one[i].colour, eight[i].colour) << i;
        EXPECT_EQ(one[i].width, 320);
        EXPECT_EQ(eight[i].height, 240);
    }
}

TEST_F(ImportPipelineTest, StopsWhereAHandlerSaysAndDropsTheRest)
{
    struct Case {
        const char* name;
        int stopBefore;  // before() returns false at this index
        int stopAfter;   // ready() returns false at this index
        int cancelAt;    // ready() calls cancel() at this index
        int handed;
    };
    constexpr Case kCases[] = {
        {"progress refuses the fourth", 3, -1, -1, 3},
        {"the third result is the last", -1, 2, -1, 3},
        {"cancelled while taking the fifth", -1, -1, 4, 5},
        {"nothing refused", -1, -1, -1, 12},
    };
    const std::vector<std::string> paths = makePictures(12);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<ImportJob> jobs;
        for (const std::string& p : paths)
            jobs.push_back(ImportJob{{}, std::make_unique<CountedPicture>(p)});
        ImportPipeline pipeline(40, 30, 3);
        std::vector<int> progress;
        int taken = 0;
        ImportPipeline::Handlers handlers;
        handlers.before = [&](int index, int count) {
            EXPECT_EQ(count, 12);
            progress.push_back(index);
            return index != c.stopBefore;
        };
        handlers.ready = [&](ImportResult& r) {
            EXPECT_EQ(r.index, taken++);
            EXPECT_TRUE(r.rendered);
            if (r.index == c.cancelAt)
                pipeline.cancel();
            return r.index != c.stopAfter;
        };
        EXPECT_EQ(pipeline.run(std::move(jobs), handlers), c.handed);
        EXPECT_EQ(taken, c.handed);
        EXPECT_EQ(pipeline.cancelled(), c.cancelAt >= 0);
        // Progress came before every result taken, and once more for a refusal.
        EXPECT_EQ(int(progress.size()), c.handed + (c.stopBefore >= 0 ? 1 : 0));
        // Results handed over were the handler's to keep; here it kept none, and the items of
        // every job that was not handed over went with the run.
        EXPECT_EQ(CountedPicture::alive.load(), 0);
    }
}

TEST_F(ImportPipelineTest, IdleHandlerRunsBetweenResultsAndMayCancel)
{
    const std::vector<std::string> paths = makePictures(6);
    struct Case {
        const char* name;
        int cancelAfter;  // results taken when an idle call cancels, -1 for never
        int handed;
    };
    // The idle handler also runs while the workers are still decoding, so how often it ran
    // before a given result depends on timing; what it has seen handed over does not.
    constexpr Case kCases[] = {{"before the first result", 0, 0}, {"before the third", 2, 2}, {"never", -1, 6}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ImportPipeline pipeline(40, 30, 2);
        int idles = 0;
        int taken = 0;
        ImportPipeline::Handlers handlers;
        handlers.idle = [&] {
            ++idles;
            if (taken == c.cancelAfter)
                pipeline.cancel();
        };
        handlers.ready = [&](ImportResult& r) {
            ++taken;
            r.item->FreeAll();
            return true;
        };
        EXPECT_EQ(pipeline.run(jobsFor(paths), handlers), c.handed);
        EXPECT_EQ(taken, c.handed);
        EXPECT_GE(idles, c.handed);
        EXPECT_EQ(pipeline.cancelled(), c.cancelAfter >= 0);
    }
}

TEST_F(ImportPipelineTest, KeepsOnlyAFewPicturesInFlight)
{
    const std::vector<std::string> paths = makePictures(40, 64, 48);
    std::vector<ImportJob> jobs;
    for (const std::string& p : paths)
        jobs.push_back(ImportJob{{}, std::make_unique<CountedPicture>(p)});
    CountedPicture::started = 0;
    constexpr int kThreads = 4;
    ImportPipeline pipeline(32, 24, kThreads);
    int taken = 0;
    int mostInFlight = 0;
    ImportPipeline::Handlers handlers;
    handlers.ready = [&](ImportResult& r) {
        ++taken;
        // A slow owner: the workers run ahead as far as they may.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        mostInFlight = std::max(mostInFlight, CountedPicture::started.load() - taken);
        r.item.reset();
        return true;
    };
    EXPECT_EQ(pipeline.run(std::move(jobs), handlers), 40);
    EXPECT_GT(mostInFlight, 0);
    EXPECT_LE(mostInFlight, 2 * kThreads);
}

namespace {

// Records what the decoders on this thread ask for.
class RecordingMemory final : public imaging::DecodeMemory {
public:
    void reserve(int64_t bytes) override { asked.push_back(bytes); }
    std::vector<int64_t> asked;
};

}  // namespace

// Decoders ask for a picture's memory before they take it: a PNG (which Qt builds whole) for
// its whole size, a JPEG decoded for a thumbnail only for its reduced size.
TEST_F(ImportPipelineTest, DecodersAskForWhatTheyHold)
{
    Img32 picture = makeImage(800, 600, [](int x, int r) { return uint32_t(x * 7 + r) & 0xFFFFFF; });
    const std::string png = root + "/_New/a.png";
    ASSERT_TRUE(picture.SaveAs(png, Img32::kFormatPng));
    picture.Free();
    const std::string jpeg = makePictures(1, 1600, 1200).front();

    RecordingMemory memory;
    imaging::setDecodeMemory(&memory);
    Img32 reduced;
    ASSERT_TRUE(reduced.LoadForBox(png, 120, 120, nullptr, nullptr));
    ASSERT_EQ(memory.asked.size(), 2u);
    EXPECT_EQ(memory.asked[0], 800 * 600 * 4) << "Qt's whole picture";
    EXPECT_EQ(memory.asked[1], int64_t(reduced.width()) * reduced.height() * 4) << "the reduced picture";
    memory.asked.clear();
    ASSERT_TRUE(reduced.LoadForBox(jpeg, 120, 120, nullptr, nullptr));
    ASSERT_EQ(memory.asked.size(), 1u);
    EXPECT_EQ(memory.asked[0], int64_t(reduced.width()) * reduced.height() * 4);
    EXPECT_LT(memory.asked[0], 1600 * 1200);
    imaging::setDecodeMemory(nullptr);
    reduced.Free();
}

// With room for one picture at a time the workers take turns, and nothing waits for ever.
TEST_F(ImportPipelineTest, AShortDecodeBudgetOnlySlowsTheWork)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        Img32 picture = makeImage(300, 200, [i](int x, int r) { return uint32_t(x * 3 + r * 5 + i * 11) & 0xFFFFFF; });
        paths.push_back(root + "/_New/p" + std::to_string(i) + ".gif");  // a format Qt builds whole
        ASSERT_TRUE(picture.SaveAs(paths.back(), Img32::kFormatGif));
        picture.Free();
    }
    auto colours = [&](int64_t budget) {
        std::vector<int32_t> out;
        ImportPipeline pipeline(60, 40, 4, budget);
        ImportPipeline::Handlers handlers;
        handlers.ready = [&](ImportResult& r) {
            EXPECT_TRUE(r.rendered);
            out.push_back(static_cast<CAssetImage*>(r.item.get())->averageColour);
            r.item->FreeAll();
            return true;
        };
        EXPECT_EQ(pipeline.run(jobsFor(paths), handlers), 12);
        return out;
    };
    EXPECT_EQ(colours(1), colours(ImportPipeline::kDecodeMemory));
}

TEST_F(ImportPipelineTest, ACameraTurnBecomesTheFirstEditAndThePictureComesUpright)
{
    // The upright picture is 60 x 40, red above blue. The camera stores it turned as its
    // orientation entry says, and the item must come back showing what orientation 1 shows.
    constexpr int kW = 60, kH = 40;
    enum class Stored { Upright, UpsideDown, RedLeft, RedRight };
    struct Case {
        const char* name;
        int orientation;  // 0: no EXIF at all
        bool intel;
        Stored stored;
        int degrees;
    };
    const Case cases[] = {
        {"no EXIF", 0, true, Stored::Upright, 0},
        {"upright", 1, true, Stored::Upright, 0},
        {"upside down", 3, true, Stored::UpsideDown, 180},
        {"top at the right, Intel order", 6, true, Stored::RedLeft, 270},
        {"top at the right, Motorola order", 6, false, Stored::RedLeft, 270},
        {"top at the left", 8, true, Stored::RedRight, 90},
        {"mirrored: left as stored", 5, true, Stored::Upright, 0},
    };
    std::vector<std::string> paths;
    for (const Case& c : cases) {
        const bool turned = c.stored == Stored::RedLeft || c.stored == Stored::RedRight;
        const int w = turned ? kH : kW, h = turned ? kW : kH;
        Img32 img = makeImage(w, h, [&](int x, int r) {
            const bool red = c.stored == Stored::Upright      ? r < h / 2
                             : c.stored == Stored::UpsideDown ? r >= h / 2
                             : c.stored == Stored::RedLeft    ? x < w / 2
                                                              : x >= w / 2;
            return red ? 0xFF0000u : 0x0000FFu;
        });
        auto jpeg = imaging::encodeJpeg(img.pixels(), w, h);
        img.Free();
        ASSERT_TRUE(jpeg);
        std::string bytes(jpeg->begin(), jpeg->end());
        if (c.orientation != 0) {
            const std::vector<uint8_t> head =
                testsupport::ExifBlockBuilder(c.intel).main(0x0112, 3, {uint64_t(c.orientation)}).build();
            bytes = std::string(head.begin(), head.end()) + bytes.substr(2);
        }
        paths.push_back(root + "/_New/camera" + std::to_string(paths.size()) + ".jpg");
        testsupport::writeFile(paths.back(), bytes);
    }

    ImportPipeline pipeline(60, 60, 2);
    std::vector<std::unique_ptr<CAssetBase>> items;
    ImportPipeline::Handlers handlers;
    handlers.ready = [&](ImportResult& r) {
        items.push_back(std::move(r.item));
        return true;
    };
    pipeline.run(jobsFor(paths), handlers);
    ASSERT_EQ(items.size(), std::size(cases));

    // Where the red half lies in the display image of the picture stored upright.
    const auto redRows = [](const Img32& display) {
        std::vector<bool> red;
        for (int r = 0; r < display.height(); ++r) {
            const uint32_t p = display.pixel(display.width() / 2, r);
            if (((p >> 16) & 0xFF) > 160 || (p & 0xFF) > 160)
                red.push_back(((p >> 16) & 0xFF) > (p & 0xFF));
        }
        return red;
    };
    const std::vector<bool> upright = redRows(items[0]->displayImage);
    ASSERT_FALSE(upright.empty());
    ASSERT_NE(upright.front(), upright.back()) << "red above blue, as the window shows it";
    for (size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        CAssetBase& item = *items[i];
        const auto* turn = static_cast<const CXFormRotateCCW*>(item.FindFirstEdit(kXFormRotateCCW));
        EXPECT_EQ(turn ? turn->degrees : 0, c.degrees);
        EXPECT_EQ(item.edits.size(), c.degrees ? 1u : 0u);
        if (c.stored == Stored::Upright && c.orientation == 5)
            continue;  // a mirror is not undone
        EXPECT_EQ(redRows(item.displayImage), upright) << "the display image stands upright";
    }
}
