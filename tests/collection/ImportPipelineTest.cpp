/*
 * Checks that ImportPipeline turns jobs, each a file path or an item of its own, into rendered
 * items and hands them to the ready handler in job order, whatever the thread count. Handlers
 * steer a run: before reports progress and may refuse, ready takes each result and may stop the
 * run, and idle runs between results and may cancel. run returns how many results were handed
 * over. Further tests bound how far workers run ahead, what decoders reserve through the decode
 * memory hook, and that a tiny decode budget changes only speed. Others check that camera
 * orientation becomes edits and that the heap does not grow with an import's length.
 */
#include <gtest/gtest.h>

#include <malloc.h>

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
#include "CameraFixtures.h"
#include "ItemFixtures.h"
#include "Sanitizers.h"
#include "tests/imaging/ImageFixtures.h"
#include "imaging/XForm.h"

namespace {

using testsupport::makeImage;

// The sanitizers bring allocators of their own, which keep freed memory back on purpose.
constexpr bool kOwnAllocator = !testsupport::kAddressSanitizer && !testsupport::kThreadSanitizer;

// A photograph-like JPEG whose colours depend on the seed, so that every result can be told
// from its neighbours.
void writeJpeg(const std::string& path, int width, int height, int seed)
{
    // Red varies with the column and green with the row; blue depends on the seed only. Each
    // channel stays within 40 to 219, away from black and white.
    Img32 img = makeImage(width, height, [seed](int x, int r) {
        const uint32_t red = uint32_t(40 + (x * 3 + seed * 17) % 180);
        const uint32_t green = uint32_t(40 + (r * 5 + seed * 29) % 180);
        const uint32_t blue = uint32_t(40 + seed * 7 % 180);
        return red << 16 | green << 8 | blue;
    });
    // The source image is freed before the result is checked, so a failed encode that ends the
    // helper through ASSERT leaves nothing allocated.
    auto bytes = imaging::encodeJpeg(img.pixels(), width, height);
    img.Free();
    ASSERT_TRUE(bytes);
    testsupport::writeFile(path, std::string(bytes->begin(), bytes->end()));
}

// A picture that counts how many of its kind are being rendered and how many exist.
class CountedPicture final : public CAssetImage {
public:
    // alive counts pictures made minus pictures destroyed. It must return to 0 once every job's
    // item is gone, whether the item was handed over or dropped.
    explicit CountedPicture(const std::string& path) : CAssetImage(path) { ++alive; }
    ~CountedPicture() override { --alive; }
    // Counts each render begun before doing the normal one, so started minus results taken gives
    // the renders begun but not yet taken.
    bool PrepareDisplay(int width, int height) override
    {
        ++started;
        return CAssetImage::PrepareDisplay(width, height);
    }
    // Static atomics shared by every instance and every test in the process, read from the test
    // thread while workers change them.
    static inline std::atomic<int> alive{0};
    static inline std::atomic<int> started{0};
};

class ImportPipelineTest : public itemtests::CollectionTest {
protected:
    // count JPEG files of their own colours in a folder; their paths.
    std::vector<std::string> makePictures(int count, int width = 160, int height = 120)
    {
        // The picture at index i uses seed i, so paths and colours line up with job order.
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(root + "/_New/p" + std::to_string(i) + ".jpg");
            writeJpeg(paths.back(), width, height, i);
        }
        return paths;
    }

    // A job given only a path: the pipeline makes the item itself.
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
    // One job gives no item at all, so its type is 0. The broken file gets an image item but no
    // render, even though its opening bytes look like a JPEG. The video and show get items of
    // their kinds without a render.
    const std::vector<Case> cases = {
        {"a.jpg", "jpg", CAssetBase::kTypeImage, true},
        {"notes.txt", "plain text", 0, false},
        {"b.jpg", "jpg", CAssetBase::kTypeImage, true},
        {"broken.jpg", "\xFF\xD8\xFF not really", CAssetBase::kTypeImage, false},
        {"clip.avi", "RIFF....AVI LIST", CAssetBase::kTypeVideo, false},
        {"show.qvr", "no show", CAssetBase::kTypeSlideShow, false},
        {"c.jpg", "jpg", CAssetBase::kTypeImage, true},
    };
    // Each JPEG's seed is its job index, so results can be traced back to their own jobs.
    std::vector<ImportJob> jobs;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string path = root + "/_New/" + cases[i].name;
        if (cases[i].content == "jpg")
            writeJpeg(path, 90, 60, int(i));
        else
            testsupport::writeFile(path, cases[i].content);
        jobs.push_back(ImportJob{path, nullptr});
    }

    // Display size 30 x 20 with four worker threads. The later tests pass a thread count in the
    // third place as well.
    ImportPipeline pipeline(30, 20, 4);
    std::vector<int> order;
    std::vector<std::unique_ptr<CAssetBase>> items;
    ImportPipeline::Handlers handlers;
    // Checks each result against the case picked by its index and takes its item, so the item
    // outlives the result. Returning true asks for the next one.
    handlers.ready = [&](ImportResult& r) {
        order.push_back(r.index);
        const Case& c = cases[size_t(r.index)];
        EXPECT_EQ(r.item ? r.item->GetType() : 0, c.type) << c.name;
        EXPECT_EQ(r.rendered, c.rendered) << c.name;
        if (r.rendered) {
            EXPECT_EQ(r.item->displayImage.width(), 30) << c.name;
            EXPECT_EQ(r.item->displayImage.height(), 20) << c.name;
            // After rendering, the full decoded picture is freed, while editedWidth still reports
            // the source's 90 columns.
            EXPECT_FALSE(r.item->fullImage().hasPixels()) << c.name << ": the full picture is freed";
            EXPECT_EQ(r.item->editedWidth, 90) << c.name;
        }
        items.push_back(std::move(r.item));
        return true;
    };
    // All seven jobs are handed over, in order 0 to 6, even with four workers finishing in any
    // order.
    EXPECT_EQ(pipeline.run(std::move(jobs), handlers), int(cases.size()));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));

    // Each picture is its own job's: the seeds give each a different green at its top row.
    auto greenAtTop = [&](size_t i) { return (items[i]->displayImage.pixel(15, 0) >> 8) & 0xFF; };
    EXPECT_NE(greenAtTop(0), greenAtTop(2));
    EXPECT_NE(greenAtTop(2), greenAtTop(6));
    auto* a = static_cast<CAssetImage*>(items[0].get());
    // Rendering the first file directly, outside the pipeline, must give the same pixels and the
    // same average colour.
    CAssetImage alone(a->path);
    ASSERT_TRUE(alone.PrepareDisplay(30, 20));
    EXPECT_EQ(testsupport::pixelsOf(alone.displayImage), testsupport::pixelsOf(a->displayImage));
    EXPECT_EQ(alone.averageColour, a->averageColour);
    // The text file's job gave no item, so its slot is null.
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
    // Collects each result's display pixels, average colour and edited size in handing order, then
    // frees the item's images.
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
    // Results must not depend on the number of threads or on which worker took which job.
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
    // Refusing in before at index 3 hands over 3 results, and progress records 4 calls. Stopping
    // in ready at index 2 hands over 3, the refused one included. Cancelling while taking index 4
    // hands over 5. Refusing nothing hands over all 12.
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
            // The result being taken when cancel is called still counts as handed over.
            if (r.index == c.cancelAt)
                pipeline.cancel();
            return r.index != c.stopAfter;
        };
        EXPECT_EQ(pipeline.run(std::move(jobs), handlers), c.handed);
        EXPECT_EQ(taken, c.handed);
        // cancelled() reports only a call to cancel; a handler returning false is not a
        // cancellation.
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
            // idle may run many times for the same taken count, so cancel can be called more than
            // once.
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
        // There must be at least one idle call for every result handed over.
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
    // Earlier tests in the same process have already raised the shared counter.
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
        // started minus taken is the number of pictures rendered or rendering but not yet taken.
        // With 4 threads it must never exceed 8.
        mostInFlight = std::max(mostInFlight, CountedPicture::started.load() - taken);
        // Destroys the item at once, so taken pictures do not stay in memory.
        r.item.reset();
        return true;
    };
    EXPECT_EQ(pipeline.run(std::move(jobs), handlers), 40);
    // Above zero shows the workers did run ahead of the slow owner.
    EXPECT_GT(mostInFlight, 0);
    EXPECT_LE(mostInFlight, 2 * kThreads);
}

namespace {

// Records what the decoders on this thread ask for.
class RecordingMemory final : public imaging::DecodeMemory {
public:
    // Keeps every size asked for, in order, so a test can check both the number of requests and
    // their sizes.
    void reserve(int64_t bytes) override { asked.push_back(bytes); }
    std::vector<int64_t> asked;
};

}  // namespace

// Decoders ask for a picture's memory before they take it: a TIFF (which Qt builds whole) for
// its whole size, a PNG read row by row and a JPEG decoded for a thumbnail only for their
// reduced size.
TEST_F(ImportPipelineTest, DecodersAskForWhatTheyHold)
{
    // An 800 x 600 picture saved as TIFF and as PNG, plus a 1600 x 1200 JPEG, each loaded later
    // into a 120 x 120 box.
    Img32 picture = makeImage(800, 600, [](int x, int r) { return uint32_t(x * 7 + r) & 0xFFFFFF; });
    const std::string tiff = root + "/_New/a.tif";
    const std::string png = root + "/_New/a.png";
    ASSERT_TRUE(picture.SaveAs(tiff, Img32::kFormatTiff));
    ASSERT_TRUE(picture.SaveAs(png, Img32::kFormatPng));
    picture.Free();
    const std::string jpeg = makePictures(1, 1600, 1200).front();

    RecordingMemory memory;
    // The recorder lives on this test's stack, which is why it is removed again before the test
    // ends.
    imaging::setDecodeMemory(&memory);
    Img32 reduced;
    ASSERT_TRUE(reduced.LoadForBox(tiff, 120, 120, nullptr, nullptr));
    ASSERT_EQ(memory.asked.size(), 2u);
    // The TIFF asks first for the whole picture, 800 x 600 x 4 = 1,920,000 bytes, and then for the
    // reduced one.
    EXPECT_EQ(memory.asked[0], 800 * 600 * 4) << "Qt's whole picture";
    EXPECT_EQ(memory.asked[1], int64_t(reduced.width()) * reduced.height() * 4) << "the reduced picture";
    for (const std::string& streamed : {png, jpeg}) {
        memory.asked.clear();
        ASSERT_TRUE(reduced.LoadForBox(streamed, 120, 120, nullptr, nullptr)) << streamed;
        // PNG and JPEG ask once, only for the reduced picture, which must be at most 480,000
        // bytes, a quarter of the whole TIFF request.
        ASSERT_EQ(memory.asked.size(), 1u) << streamed;
        EXPECT_EQ(memory.asked[0], int64_t(reduced.width()) * reduced.height() * 4) << streamed;
        EXPECT_LE(memory.asked[0], 800 * 600 * 4 / 4) << streamed << ": a quarter of the whole picture at most";
    }
    imaging::setDecodeMemory(nullptr);
    reduced.Free();
}

// With room for one picture at a time the workers take turns, and nothing waits for ever.
TEST_F(ImportPipelineTest, AShortDecodeBudgetOnlySlowsTheWork)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 12; ++i) {
        Img32 picture = makeImage(300, 200, [i](int x, int r) { return uint32_t(x * 3 + r * 5 + i * 11) & 0xFFFFFF; });
        // GIF is built whole, so each decode asks for the full 300 x 200 picture, far above a
        // one-byte budget.
        paths.push_back(root + "/_New/p" + std::to_string(i) + ".gif");  // a format Qt builds whole
        ASSERT_TRUE(picture.SaveAs(paths.back(), Img32::kFormatGif));
        picture.Free();
    }
    auto colours = [&](int64_t budget) {
        std::vector<int32_t> out;
        // The fourth argument is the decode memory budget; the last test passes
        // ImportPipeline::kDecodeMemory as the usual one.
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
    // A budget of one byte, smaller than any picture, must still finish all twelve and give the
    // same average colours in the same order as the usual budget.
    EXPECT_EQ(colours(1), colours(ImportPipeline::kDecodeMemory));
}

TEST_F(ImportPipelineTest, ANewPictureStandsAsItsCameraNamesAndAGarbledBlockTurnsNothing)
{
    using namespace cameratests;
    using Edits = std::vector<std::string>;
    // Copies the block and overwrites bytes starting at the given offset, leaving the rest of the
    // block as built.
    const auto damaged = [](std::vector<uint8_t> block, size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), block.begin() + std::ptrdiff_t(at));
        return block;
    };
    // Start of image (2), APP1 marker and length (4), "Exif\0\0" (6), byte order and 42 (4),
    // then the main directory's offset.
    constexpr size_t kLengthAt = 4;
    // 2 + 4 + 6 + 4 = 16: the main directory's offset follows the start of image, the APP1 marker
    // and length, the Exif header, and the byte order with 42.
    constexpr size_t kDirectoryOffsetAt = 16;
    struct Case {
        const char* name;
        int storedAs;
        std::vector<uint8_t> head;
        Edits edits;
        bool decodes = true;
    };
    // Every garbled or out-of-range case stores the picture upright (storedAs 1), so any turn
    // wrongly taken from the block shows in the edits. The oversized segment stops the decode, and
    // for it only the edits are checked.
    const Case cases[] = {
        {"no EXIF", 1, {}, {}},
        {"1: upright", 1, orientationBlock(1), {}},
        {"2: mirrored", 2, orientationBlock(2), {"mirror"}},
        {"3: upside down", 3, orientationBlock(3), {"turn 180"}},
        {"4: mirrored top to bottom", 4, orientationBlock(4), {"mirror", "turn 180"}},
        {"5: rows and columns swapped", 5, orientationBlock(5), {"mirror", "turn 90"}},
        {"6: the top at the right", 6, orientationBlock(6), {"turn 270"}},
        {"7: swapped and turned", 7, orientationBlock(7), {"mirror", "turn 270"}},
        {"8: the top at the left", 8, orientationBlock(8), {"turn 90"}},
        {"6 in Motorola order", 6, orientationBlock(6, false), {"turn 270"}},
        {"7 in Motorola order", 7, orientationBlock(7, false), {"mirror", "turn 270"}},
        {"0 is no orientation", 1, orientationBlock(0), {}},
        {"9 is no orientation", 1, orientationBlock(9), {}},
        {"65535 is no orientation", 1, orientationBlock(0xFFFF), {}},
        {"6 as a long is garbled", 1, orientationBlock(6, true, 4), {}},
        {"6 twice is garbled", 1, orientationBlock(6, true, kTypeShort, 2), {}},
        {"a main directory past the end", 1, damaged(orientationBlock(6), kDirectoryOffsetAt, {0xF0, 0xFF, 0xFF, 0x0F}),
         {}},
        {"an Exif sub-directory past the end",
         1,
         testsupport::ExifBlockBuilder(true).main(kOrientationTag, kTypeShort, {6}).sub(0x9003, 2, {0}).subDirectoryAt(
             0x7FFFFFF0).build(),
         {}},
        {"a segment longer than the file", 1, damaged(orientationBlock(6), kLengthAt, {0xFF, 0xF0}), {}, false},
    };
    std::vector<std::string> paths;
    std::vector<std::string> written;
    for (const Case& c : cases) {
        paths.push_back(root + "/_New/camera" + std::to_string(paths.size()) + ".jpg");
        writeCameraJpeg(paths.back(), c.storedAs, c.head);
        // The file's bytes as written, to show later that importing leaves the file untouched.
        written.push_back(testsupport::readFileText(paths.back()));
    }

    // The display box is the upright picture's size, so an upright result fills it.
    ImportPipeline pipeline(kUprightWidth, kUprightHeight, 2);
    std::vector<std::unique_ptr<CAssetBase>> items;
    ImportPipeline::Handlers handlers;
    handlers.ready = [&](ImportResult& r) {
        items.push_back(std::move(r.item));
        return true;
    };
    pipeline.run(jobsFor(paths), handlers);
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editsOf(*items[i]), c.edits);
        if (c.decodes)
            EXPECT_EQ(seenIn(items[i]->displayImage), "RG/BB") << "the display image stands upright";
        // The orientation is applied as edits on the item; the camera's file itself is not
        // rewritten.
        EXPECT_TRUE(testsupport::readFileText(paths[i]) == written[i]) << "the file stays as the camera wrote it";
    }
}

TEST_F(ImportPipelineTest, AGivenItemTakesItsCameraTurnOnlyWhenTheJobSaysItIsNew)
{
    using namespace cameratests;
    const std::string path = root + "/_New/camera.jpg";
    writeCameraJpeg(path, 6, orientationBlock(6));
    struct Case {
        const char* name;
        bool cameraTurn;
        bool ownEdits;  // the item carries a mirror of its own
        std::vector<std::string> edits;
        bool upright;
    };
    // A new picture takes the camera's turn and stands upright. An item whose job does not ask for
    // the turn stays as stored. An item with a mirror of its own keeps only that mirror, with no
    // turn added.
    const Case cases[] = {
        {"a new picture", true, false, {"turn 270"}, true},
        {"a list's item is rendered as it is", false, false, {}, false},
        {"an item with edits keeps them", true, true, {"mirror"}, false},
    };
    std::vector<ImportJob> jobs;
    for (const Case& c : cases) {
        auto item = std::make_unique<CAssetImage>(path);
        if (c.ownEdits)
            item->AddEdit(std::make_unique<CXFormMirror>());
        // The third field says whether the job's given item is new and so takes the orientation
        // from the camera block.
        jobs.push_back(ImportJob{{}, std::move(item), c.cameraTurn});
    }
    ImportPipeline pipeline(kUprightWidth, kUprightWidth, 2);
    std::vector<std::unique_ptr<CAssetBase>> items;
    ImportPipeline::Handlers handlers;
    handlers.ready = [&](ImportResult& r) {
        items.push_back(std::move(r.item));
        return true;
    };
    pipeline.run(std::move(jobs), handlers);
    ASSERT_EQ(items.size(), std::size(cases));
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(editsOf(*items[i]), cases[i].edits);
        EXPECT_EQ(seenIn(items[i]->displayImage) == "RG/BB", cases[i].upright) << seenIn(items[i]->displayImage);
    }
}

// Decoding one photo after another, the workers' heaps grow by what the results keep and no
// more: blocks aligned by the C library's aligned allocation left slack that made each worker's
// heap grow by about a decode for every photo, so an import's memory grew with its length.
TEST_F(ImportPipelineTest, TheHeapGrowsOnlyByWhatTheResultsKeep)
{
    // The check reads the C library's heap figures, which mean nothing when the sanitizers replace
    // the allocator.
    if (!kOwnAllocator)
        GTEST_SKIP() << "the C library's heap is measured; the sanitizers replace it";
    // Eight photos of 3000 x 2250 with grain, each decoded at an eighth for a 120 x 120 result.
    std::vector<std::string> photos;
    for (int i = 0; i < 8; ++i) {
        // The hashed grain varies every pixel in the low six bits of blue, so the photos do not
        // decode as flat colour.
        Img32 img = makeImage(3000, 2250, [i](int x, int r) {
            uint32_t grain = uint32_t(x) * 2654435761u ^ uint32_t(r) * 40503u ^ uint32_t(i);
            grain ^= grain >> 13;
            grain *= 0x5bd1e995u;
            grain ^= grain >> 15;
            return uint32_t((x / 7 + i * 30) & 0xFF) << 16 | uint32_t((r / 5) & 0xFF) << 8 | (grain & 0x3F);
        });
        auto bytes = imaging::encodeJpeg(img.pixels(), img.width(), img.height());
        img.Free();
        ASSERT_TRUE(bytes);
        photos.push_back(root + "/_New/photo" + std::to_string(i) + ".jpg");
        testsupport::writeFile(photos.back(), std::string(bytes->begin(), bytes->end()));
    }
    auto heapBytes = [] {
        // arena is the main heap's size, and hblkhd the bytes in blocks mapped on their own; their
        // sum is the heap's whole footprint.
        const struct mallinfo2 m = mallinfo2();
        return int64_t(m.arena + m.hblkhd);
    };
    // Every result's item is kept alive, so the growth allowed below includes the display images
    // they hold.
    std::vector<std::unique_ptr<CAssetBase>> kept;
    ImportPipeline pipeline(120, 120, 2);
    auto importPhotos = [&](int count) {
        std::vector<ImportJob> jobs;
        for (int i = 0; i < count; ++i)
            jobs.push_back(ImportJob{photos[size_t(i) % photos.size()], nullptr});
        ImportPipeline::Handlers handlers;
        handlers.ready = [&](ImportResult& result) {
            EXPECT_TRUE(result.rendered);
            kept.push_back(std::move(result.item));
            return true;
        };
        EXPECT_EQ(pipeline.run(std::move(jobs), handlers), count);
    };
    // A first run of 16 lets the workers' heaps reach their working size before the baseline is
    // taken.
    importPhotos(16);  // the workers' heaps come to their working size
    const int64_t before = heapBytes();
    constexpr int kPhotos = 80;
    importPhotos(kPhotos);
    const int64_t grown = heapBytes() - before;
    // 80 x 120 x 120 x 4 = 4,608,000 bytes of display images. Growth must stay below that plus 4
    // MiB, however many photos were decoded.
    const int64_t displays = int64_t(kPhotos) * 120 * 120 * 4;
    EXPECT_LT(grown, displays + (int64_t(4) << 20))
        << "the heap grew by " << grown / 1024 << " KB for " << displays / 1024 << " KB of display images";
}

