// The sanitized build's memory checks see what they claim to. Pictures and tables take their
// memory from platform/Memory, not from malloc: AddressSanitizer still sees every byte past (or
// before) such a block, small or mapped of its own, the way it sees one past a plain malloc. And
// the leaks of system libraries that the test main and tests/lsan.supp leave out hide no leak of
// ours, wherever our code runs: in a slot that Qt's event loop (glib's, under it) calls, or on a
// thread Qt started. Each fault runs in a child process of this program (a start of it takes
// about a second under the sanitizers), since a report ends the process.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "ChildRun.h"
#include "Sanitizers.h"
#include "imaging/Img32.h"
#include "imaging/ImgSAT32.h"

namespace {

using testsupport::kAddressSanitizer;

constexpr const char* kChildVariable = "QUORVANE_OVERRUN_CHILD";

// Writes one byte at `offset` from the first byte of a picture's pixels.
[[gnu::noinline]] void pokePicture(int width, int height, int64_t offset)
{
    Img32 picture;
    ASSERT_TRUE(picture.Create(width, height));
    volatile uint8_t* bytes = reinterpret_cast<uint8_t*>(picture.pixels());
    bytes[offset] = 0x5A;
    picture.Free();
}

// 400 bytes: a small block, from the heap.
void pastASmallPicture() { pokePicture(10, 10, 400); }
void beforeASmallPicture() { pokePicture(10, 10, -1); }
// 1 MB: the largest kind of heap block, its size a whole number of lines.
void pastAOneMegabytePicture() { pokePicture(512, 512, int64_t(512) * 512 * 4); }
// 8,000,000 bytes: a mapping of its own that ends inside a page.
void pastAMappedPicture() { pokePicture(2000, 1000, int64_t(2000) * 1000 * 4); }
// 8 MB: a mapping that ends on a page boundary.
void pastAMappedPictureEndingOnAPage() { pokePicture(2048, 1024, int64_t(2048) * 1024 * 4); }
void beforeAMappedPicture() { pokePicture(2048, 1024, -1); }
// A mapped block freed and kept serves a smaller picture next: its end is that picture's end.
void pastAPictureInAKeptBlock()
{
    Img32 larger;
    ASSERT_TRUE(larger.Create(2048, 1024));
    larger.Free();
    pokePicture(2000, 1000, int64_t(2000) * 1000 * 4);
}
// The pixels of a freed mapped picture, written by a decoder that kept its pointer.
[[gnu::noinline]] void writeAFreedMappedPicture()
{
    Img32 picture;
    ASSERT_TRUE(picture.Create(2048, 1024));
    volatile uint8_t* bytes = reinterpret_cast<uint8_t*>(picture.pixels());
    picture.Free();
    bytes[4096] = 0x5A;
}

// Reads the entry one past a summed-area table's last.
[[gnu::noinline]] void readPastATable()
{
    Img32 picture;
    ASSERT_TRUE(picture.Create(30, 20));
    ImgSAT32 table;
    ASSERT_TRUE(table.Build(picture));
    const volatile SatEntry& past = table.entry(30, 19);
    EXPECT_EQ(past.blue, 0u);
    picture.Free();
}

struct Overrun {
    const char* name;
    void (*run)();
    const char* faultingFunction;  // one of the report's frames
};

constexpr Overrun kOverruns[] = {
    {"PastASmallPicture", pastASmallPicture, "pokePicture"},
    {"BeforeASmallPicture", beforeASmallPicture, "pokePicture"},
    {"PastAOneMegabytePicture", pastAOneMegabytePicture, "pokePicture"},
    {"PastAMappedPicture", pastAMappedPicture, "pokePicture"},
    {"PastAMappedPictureEndingOnAPage", pastAMappedPictureEndingOnAPage, "pokePicture"},
    {"BeforeAMappedPicture", beforeAMappedPicture, "pokePicture"},
    {"PastAPictureInAKeptBlock", pastAPictureInAKeptBlock, "pokePicture"},
    {"WriteAFreedMappedPicture", writeAFreedMappedPicture, "writeAFreedMappedPicture"},
    {"ReadPastATable", readPastATable, "readPastATable"},
};

[[maybe_unused]] const bool g_childTestRegistered = [] {
    bool registered = false;
    for (const Overrun& overrun : kOverruns)
        registered |= testsupport::registerChildCase(kChildVariable, "DeliberateOverrun", overrun.name, overrun.run);
    return registered;
}();

// The leaks, in a block of a size nothing else leaks. The pointer passes through a volatile
// global, which is cleared, so the compiler keeps the block and nothing holds it at exit.
constexpr size_t kLeakBytes = 2222;
void* volatile g_leakSink = nullptr;

[[gnu::noinline]] void leakABlock()
{
    void* block = std::malloc(kLeakBytes);
    std::memset(block, 0x11, kLeakBytes);
    g_leakSink = block;
    g_leakSink = nullptr;
}

void leakInASlotTheEventLoopCalls()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&loop] {
        leakABlock();
        loop.quit();
    });
    loop.exec();
}

void leakOnAThreadQtStarted()
{
    std::unique_ptr<QThread> thread(QThread::create(leakABlock));
    thread->start();
    thread->wait();
}

constexpr const char* kLeakChildVariable = "QUORVANE_LEAK_CHILD";

struct Leak {
    const char* name;
    void (*run)();
};

constexpr Leak kLeaks[] = {
    {"InASlotTheEventLoopCalls", leakInASlotTheEventLoopCalls},
    {"OnAThreadQtStarted", leakOnAThreadQtStarted},
};

[[maybe_unused]] const bool g_leakChildRegistered = [] {
    bool registered = false;
    for (const Leak& leak : kLeaks)
        registered |= testsupport::registerChildCase(kLeakChildVariable, "DeliberateLeak", leak.name, leak.run);
    return registered;
}();

}  // namespace

TEST(AddressSanitizer, ReportsOneBytePastEveryKindOfPictureBlock)
{
    if (!kAddressSanitizer)
        GTEST_SKIP() << "built without AddressSanitizer";
    for (const Overrun& overrun : kOverruns) {
        SCOPED_TRACE(overrun.name);
        const testsupport::ChildRun child = testsupport::runChildCase(kChildVariable, "DeliberateOverrun", overrun.name);
        const bool reported = child.output.find("ERROR: AddressSanitizer") != std::string::npos &&
                              child.output.find(overrun.faultingFunction) != std::string::npos;
        EXPECT_TRUE(child.failed() && reported) << "the overrun went unreported:\n" << child.output;
    }
}

// Checked with the full unwinder, whose stacks reach through Qt into glib's event loop: a
// suppression by a library anywhere in the stack (leak:libglib-2.0 was one) then hides our leak.
TEST(LeakSanitizer, ReportsALeakOfOursWhereverItRuns)
{
    if (!kAddressSanitizer)
        GTEST_SKIP() << "built without AddressSanitizer";
    for (const Leak& leak : kLeaks) {
        SCOPED_TRACE(leak.name);
        const testsupport::ChildRun child = testsupport::runChildCase(
            kLeakChildVariable, "DeliberateLeak", leak.name,
            {"ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0",
             "LSAN_OPTIONS=suppressions=" QUORVANE_LSAN_SUPPRESSIONS});
        const bool reported = child.output.find("ERROR: LeakSanitizer: detected memory leaks") != std::string::npos &&
                              child.output.find("leak of 2222 byte(s)") != std::string::npos &&
                              child.output.find("leakABlock") != std::string::npos;
        EXPECT_TRUE(child.failed() && reported) << "the leak went unreported:\n" << child.output;
    }
}
