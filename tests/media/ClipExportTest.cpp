/*
 * Checks exportClip, which writes the frames between two times of a source video as a Motion JPEG
 * AVI. The sources come from writeCounterVideo, whose frames carry their own index, so
 * frameIndices can read a clip back and tell exactly which frames it holds. Tests cover progress
 * reports, clips cut short by the end of the video, cancellation, failing inputs, and a disk that
 * fills part way through. Each time the test checks that no partial or stray file is left in the
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "SmallDisk.h"
#include "TestEnv.h"
#include "platform/FileOps.h"
#include "platform/media/ClipExport.h"
#include "platform/media/VideoReader.h"

using platform::ClipExportCallbacks;
using platform::ClipExportResult;
using platform::exportClip;
using testsupport::makeTempFolder;

namespace {

// The indices of every frame of a video, in order.
std::vector<int> frameIndices(const std::string& path)
{
    std::vector<int> indices;
    auto reader = platform::VideoReader::open(path);
    EXPECT_TRUE(reader.ok()) << (reader.ok() ? "" : reader.error());
    if (!reader.ok())
        return indices;
    platform::VideoFrame32 frame;
    for (;;) {
        // next yields false at the end of the video. A failed call also ends the loop, so the test
        // fails instead of hanging.
        auto got = (*reader)->next(frame);
        EXPECT_TRUE(got.ok());
        if (!got.ok() || !*got)
            break;
        indices.push_back(mediatest::frameIndexOf(frame));
    }
    return indices;
}

// Both ends are included, so range(10, 19) holds ten values.
std::vector<int> range(int first, int last)
{
    std::vector<int> out;
    for (int i = first; i <= last; ++i)
        out.push_back(i);
    return out;
}

}  // namespace

TEST(ClipExport, ASecondFromOneSecondOnIsFramesTenToNineteenInMjpegAvi)
{
    const std::string dir = makeTempFolder("clip");
    const std::string source = mediatest::writeCounterVideo(dir + "/counter.mp4");
    const std::string clip = dir + "/clip.avi";
    std::vector<double> progress;
    ClipExportCallbacks callbacks;
    callbacks.progress = [&](double done) { progress.push_back(done); };
    // Start and end are in seconds; 1.0 to 2.0 at the clip's 10 frames per second is frames 10 to
    // 19.
    const ClipExportResult result = exportClip(source, clip, 1.0, 2.0, callbacks);
    ASSERT_TRUE(result.written()) << result.error;
    EXPECT_EQ(result.frames, 10);
    ASSERT_EQ(progress.size(), 10u);
    // Progress comes once per frame as the fraction done, so ten frames give 0.1, 0.2 and so on up
    // to 1.0.
    EXPECT_DOUBLE_EQ(progress.front(), 0.1);
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);

    // An AVI whose video stream is Motion JPEG, told by the file's own headers.
    const std::string bytes = testsupport::readFileText(clip);
    ASSERT_GT(bytes.size(), 64u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    // A RIFF file has its tag in bytes 0 to 3, a size in 4 to 7, and the form type in 8 to 11.
    EXPECT_EQ(bytes.substr(8, 4), "AVI ");
    const size_t strh = bytes.find("strh");
    ASSERT_NE(strh, std::string::npos);
    // 8 bytes past the strh tag, after the 4-byte tag and a 4-byte size, come the stream type and
    // handler: vids, then MJPG.
    EXPECT_EQ(bytes.substr(strh + 8, 8), "vidsMJPG");

    auto reader = platform::VideoReader::open(clip);
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ((*reader)->codecName(), "mjpeg");
    EXPECT_EQ((*reader)->width(), 64);
    EXPECT_EQ((*reader)->height(), 48);
    EXPECT_DOUBLE_EQ((*reader)->frameRate().perSecond(), 10.0);
    EXPECT_EQ(frameIndices(clip), range(10, 19));
    // Nothing else was left in the folder.
    EXPECT_EQ(platform::listDirectory(dir), (std::vector<std::string>{"clip.avi", "counter.mp4"}));
}

TEST(ClipExport, TheClipEndsWithTheVideo)
{
    const std::string dir = makeTempFolder("tail");
    const std::string source = mediatest::writeCounterVideo(dir + "/counter.mp4");
    // The request runs to 10.0 s, past the end of the video, so the clip stops at frame 29 and
    // holds frames 25 to 29.
    const ClipExportResult result = exportClip(source, dir + "/tail.avi", 2.5, 10.0);
    ASSERT_TRUE(result.written()) << result.error;
    EXPECT_EQ(frameIndices(dir + "/tail.avi"), range(25, 29));
}

TEST(ClipExport, ACancelledExportLeavesNoFile)
{
    const std::string dir = makeTempFolder("cancel");
    const std::string source = mediatest::writeCounterVideo(dir + "/counter.mp4");
    int asked = 0;
    ClipExportCallbacks callbacks;
    // The callback returns true from its fourth call on. The export must stop at that call and ask
    // no more.
    callbacks.cancelled = [&] { return ++asked > 3; };
    const ClipExportResult result = exportClip(source, dir + "/clip.avi", 0.0, 2.0, callbacks);
    EXPECT_EQ(result.outcome, ClipExportResult::Outcome::Cancelled);
    EXPECT_FALSE(result.written());
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(platform::listDirectory(dir), std::vector<std::string>{"counter.mp4"});
}

TEST(ClipExport, FailuresSayFailedAndLeaveNoFile)
{
    const std::string dir = makeTempFolder("failures");
    const std::string source = mediatest::writeCounterVideo(dir + "/counter.mp4");
    testsupport::writeFile(dir + "/notes.txt", "not a video\n");
    struct Case {
        const char* name;
        std::string source;
        std::string target;
        double start;
        double end;
    };
    // Every case must give Outcome::Failed with a message and no target file, whether the times,
    // the source or the target folder is at fault.
    const Case cases[] = {
        {"end before start", source, dir + "/a.avi", 2.0, 1.0},
        {"empty clip", source, dir + "/b.avi", 1.0, 1.0},
        {"start past the end", source, dir + "/c.avi", 5.0, 6.0},
        {"missing source", dir + "/missing.mp4", dir + "/d.avi", 0.0, 1.0},
        {"not a video", dir + "/notes.txt", dir + "/e.avi", 0.0, 1.0},
        {"folder missing", source, dir + "/no/such/folder/f.avi", 0.0, 1.0},
    };
    for (const Case& c : cases) {
        const ClipExportResult result = exportClip(c.source, c.target, c.start, c.end);
        EXPECT_EQ(result.outcome, ClipExportResult::Outcome::Failed) << c.name;
        EXPECT_FALSE(result.error.empty()) << c.name;
        EXPECT_FALSE(platform::pathExists(c.target)) << c.name;
    }
    EXPECT_EQ(platform::listDirectory(dir), (std::vector<std::string>{"counter.mp4", "notes.txt"}));
}

// An export over an earlier clip on a disk without room for the new one fails in the system's
// words and keeps the earlier clip byte for byte, with nothing left beside it: wherever the disk
// fills, from the first page of the file to its last. One that fits replaces it.
TEST(ClipExport, AnExportThatRunsOutOfRoomFailsAndKeepsTheEarlierClip)
{
    const std::string dir = makeTempFolder("fullclip");
    std::string skipped;
    // onSmallDisk runs the lambda on a disk of 4 << 20 bytes (4 MiB) and returns the lines it
    // wrote, or sets skipped. The lambda records each verdict as a line instead of asserting, and
    // the checks after it read those lines.
    const std::vector<std::string> lines = testsupport::onSmallDisk(
        dir, 4 << 20, [](testsupport::SmallDisk& disk, std::vector<std::string>& out) {
            mediatest::VideoSpec spec;
            spec.width = 320;
            spec.height = 240;
            spec.frames = 60;
            const std::string source = mediatest::writeCounterVideo(disk.folder() + "/counter.mp4", spec);
            const std::string clip = disk.folder() + "/clip.avi";
            // 30000 bytes of 'e' stand for the earlier clip, so whether it survived can be checked
            // byte for byte.
            const std::string earlier(30000, 'e');
            testsupport::writeFile(clip, earlier);
            // The size of the new clip, from an export that has the room.
            const ClipExportResult fits = exportClip(source, disk.folder() + "/measure.avi", 0.0, 6.0);
            const uint64_t size = std::filesystem::file_size(disk.folder() + "/measure.avi");
            std::filesystem::remove(disk.folder() + "/measure.avi");
            out.push_back(std::string("fit ") + (fits.written() ? "written" : "FAILED " + fits.error));
            // Counts folder entries other than the source, the clip and filler.bin; any such entry
            // is a file left behind.
            const auto litter = [&] {
                int n = 0;
                for (const auto& e : std::filesystem::directory_iterator(disk.folder())) {
                    const std::string name = e.path().filename().string();
                    n += name != "counter.mp4" && name != "clip.avi" && name != "filler.bin";
                }
                return n;
            };
            // Room goes from 0 up to size / kPage whole pages. Each attempt has less room than the
            // new clip needs, unless its size is a whole number of pages.
            const uint64_t pages = size / testsupport::SmallDisk::kPage;
            for (uint64_t room = 0; room <= pages; ++room) {
                disk.freeRoom();
                // A disk that can't be set to the room asked for ends the run with a line that the
                // checks below count as a failure.
                if (!disk.leaveRoom(room * testsupport::SmallDisk::kPage)) {
                    out.push_back("no room to leave");
                    return;
                }
                const ClipExportResult result = exportClip(source, clip, 0.0, 6.0);
                disk.freeRoom();
                const bool kept = testsupport::readFileText(clip) == earlier;
                // The export counts as having said why only if it failed and its error contains
                // the disk's own full-disk message.
                const bool told = !result.written() && result.error.find(disk.fullMessage()) != std::string::npos;
                out.push_back(std::to_string(room) + " pages of " + std::to_string(size) + " bytes: " +
                              (kept ? "kept " : "LOST ") + (told ? "told " : "SILENT ") +
                              (litter() == 0 ? "clean " : "LITTER ") + (result.written() ? "written" : result.error));
            }
            // With the space released, the same export must replace the earlier clip with one of
            // the measured size.
            const ClipExportResult roomy = exportClip(source, clip, 0.0, 6.0);
            out.push_back(std::string("fit ") + (roomy.written() && std::filesystem::file_size(clip) == size ? "written" : "FAILED " + roomy.error));
        },
        &skipped);
    // An empty result means the small disk couldn't be made, and skipped holds the reason.
    ASSERT_FALSE(lines.empty()) << skipped;
    std::cout << "[ full disk ] " << lines.front() << "\n";
    int rows = 0;
    int kept = 0;
    // The first line is the measuring export. A later line starting with "fit" is the final export
    // with room; every other line is one row.
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].rfind("fit ", 0) == 0) {
            EXPECT_EQ(lines[i], "fit written");
            continue;
        }
        ++rows;
        const bool ok = lines[i].find(" kept told clean ") != std::string::npos;
        kept += ok;
        EXPECT_TRUE(ok) << lines[i];
    }
    // Ten or more rows means the room ran from 0 to at least 9 pages, so the disk filled at many
    // points through the file.
    EXPECT_GE(rows, 10);
    std::cout << "[ full disk ] " << kept << " of " << rows
              << " exports short of room kept the earlier clip and said why\n";
}
