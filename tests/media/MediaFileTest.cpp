#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <filesystem>
#include <string>

#include "MediaFixtures.h"
#include "TestEnv.h"
#include "platform/FileOps.h"
#include "platform/Sound.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaFile.h"
#include "platform/media/VideoReader.h"

using testsupport::makeTempFolder;
using testsupport::writeFile;

TEST(MediaFile, DurationOfAWavIsItsLength)
{
    const std::string wav = mediatest::writeWav(makeTempFolder("wav") + "/tone.wav", 1.5);
    EXPECT_NEAR(platform::mediaDuration(wav), 1.5, 0.01);
    // The file says so to our own WAV reader too, so the writer is not fooling the reader.
    auto bytes = platform::readFile(wav, 1 << 20);
    ASSERT_TRUE(bytes.ok());
    auto parsed = platform::parseWav(*bytes);
    ASSERT_TRUE(parsed.ok()) << parsed.error();
    EXPECT_DOUBLE_EQ(parsed->seconds(), 1.5);
}

TEST(MediaFile, DurationOfAVideoIsItsLength)
{
    const std::string dir = makeTempFolder("video");
    mediatest::VideoSpec spec;
    EXPECT_NEAR(platform::mediaDuration(mediatest::writeCounterVideo(dir + "/counter.mp4", spec)), 3.0, 0.01);
    spec.container = platform::MediaWriterSettings::Container::Avi;
    spec.bFrames = 0;
    spec.soundSeconds = 2.5;
    EXPECT_NEAR(platform::mediaDuration(mediatest::writeCounterVideo(dir + "/counter.avi", spec)), 3.0, 0.01);
}

TEST(MediaFile, DurationIsZeroForWhatIsNotTimedMedia)
{
    const std::string dir = makeTempFolder("zero");
    writeFile(dir + "/notes.txt", "Shopping list\nbread\nmilk\n");
    writeFile(dir + "/empty.wav", "");
    writeFile(dir + "/garbage.avi", std::string(4096, '\x5a'));
    writeFile(dir + "/cues.srt", "1\n00:00:01,000 --> 00:00:09,000\nHello\n\n");
    QImage still(32, 24, QImage::Format_RGB32);
    still.fill(QColor(200, 30, 30));
    ASSERT_TRUE(still.save(QString::fromStdString(dir + "/still.jpg"), "JPEG"));
    const char* names[] = {"missing.wav", "notes.txt", "empty.wav", "garbage.avi", "cues.srt", "still.jpg", ""};
    for (const char* name : names)
        EXPECT_EQ(platform::mediaDuration(dir + "/" + name), 0.0) << name;
    EXPECT_EQ(platform::mediaDuration(""), 0.0);
}

TEST(MediaFile, UrlsPlaylistsAndConcatListsAreRefused)
{
    const std::string dir = makeTempFolder("refused");
    const std::string wav = mediatest::writeWav(dir + "/secret.wav", 1.0);
    // The sound itself opens: the refusals below are about how it is named.
    ASSERT_GT(platform::mediaDuration(wav), 0.9);

    writeFile(dir + "/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\n" + wav + "\n#EXT-X-ENDLIST\n");
    writeFile(dir + "/remote.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nhttp://127.0.0.1:9/a.ts\n#EXT-X-ENDLIST\n");
    writeFile(dir + "/list.ffconcat", "ffconcat version 1.0\nfile '" + wav + "'\n");
    writeFile(dir + "/innocent.mp3", "ffconcat version 1.0\nfile '" + wav + "'\n");
    const std::string cases[] = {
        "http://127.0.0.1:9/a.wav", "file:" + wav,           dir + "/list.m3u8",
        dir + "/remote.m3u8",      dir + "/list.ffconcat", dir + "/innocent.mp3",
    };
    for (const std::string& path : cases) {
        EXPECT_EQ(platform::mediaDuration(path), 0.0) << path;
        EXPECT_FALSE(platform::AudioDecoder::open(path).ok()) << path;
        EXPECT_FALSE(platform::VideoReader::open(path).ok()) << path;
    }
}

TEST(MediaFile, NamesAreTakenAsTheyAre)
{
    // A colon, a percent sign or a great length in a name changes nothing.
    const std::string dir = makeTempFolder("names");
    std::string deep = dir;
    while (deep.size() < 400)
        deep += "/a-folder-with-a-long-name";
    std::filesystem::create_directories(deep);
    const char* names[] = {"/mix:one.wav", "/100%d.wav", "/plain.wav"};
    for (const char* name : names) {
        const std::string path = mediatest::writeWav(deep + name, 0.5);
        EXPECT_GT(path.size(), 400u);
        EXPECT_NEAR(platform::mediaDuration(path), 0.5, 0.01) << name;
    }
}
