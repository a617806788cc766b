/*
 * Checks filekinds. kindOf sorts a path into picture, video, show or none, first by extension and
 * then by content. makeItem builds the matching item, and the text helpers word what was left out
 * and which files the add dialogs offer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/CAssetBase.h"
#include "collection/FileKinds.h"
#include "platform/Services.h"
#include "tests/media/MediaFixtures.h"
#include "TestEnv.h"

using filekinds::FileKind;
using namespace std::string_literals;

// One rule types a file for the scan, CHOOSE, the counts and the files added by hand: the
// extension, then the first bytes; the containers that hold music as often as films are
// looked into.
TEST(FileKinds, OneRuleTypesEveryFileByNameThenByContent)
{
    struct Case {
        const char* name;
        std::string bytes;  // "video" a real MP4 film, "wav" a real sound
        FileKind kind;
    };
    // Pads the headers; the short case shows that too few bytes give None.
    const std::string tenZeros(10, '\0');
    // Most extensions decide alone, even for empty files. Names without a known extension fall
    // back to their first bytes, matched without case, as the film case shows. WAV sounds count as
    // Video. MP4, MKV, WebM and M4V files are opened: a real film is Video, while a sound or
    // garbage is None. A name that starts with a dot has no extension, and other sounds such as
    // MP3 are None.
    const Case cases[] = {
        {"a.JPG", "", FileKind::Picture},
        {"a.png", tenZeros, FileKind::Picture},
        {"a.Ico", tenZeros, FileKind::Picture},
        {"a.wmf", tenZeros, FileKind::Picture},
        {"a.jpe", "", FileKind::Picture},
        {"jpeg-without-name", "\xFF\xD8" + tenZeros, FileKind::Picture},
        {"bitmap.dat", "BM" + tenZeros, FileKind::Picture},
        {"short", "\xFF\xD8\xFF", FileKind::None},
        {"film", "riff\x10\0\0\0AVI "s + tenZeros, FileKind::Video},
        {"sound.wav", "RIFF\x10\0\0\0WAVEfmt "s, FileKind::Video},
        {"cursor.ani", "RIFF\x10\0\0\0ACONanih"s, FileKind::None},
        {"cut", "RIFF\x10\0\0\0AV"s, FileKind::None},
        {"a.qt", "", FileKind::Video},
        {"a.MOV", "", FileKind::Video},
        {"phone.MP4", "video", FileKind::Video},
        {"phone.mkv", "video", FileKind::Video},
        {"music.webm", "wav", FileKind::None},
        {"broken.m4v", std::string(4096, 'Z'), FileKind::None},
        {"Show.QVR", "", FileKind::Show},
        {".qvr", "", FileKind::None},  // a leading dot is no extension
        {"notes.txt", "plain text", FileKind::None},
        {"song.mp3", "ID3\x03\0\0\0\0\0\0"s, FileKind::None},
    };
    const std::string folder = testsupport::makeTempFolder("kinds");
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        if (c.bytes == "video")
            mediatest::writeCounterVideo(path, {});
        else if (c.bytes == "wav")
            mediatest::writeWav(path, 0.5);
        else
            testsupport::writeFile(path, c.bytes);
        EXPECT_EQ(filekinds::kindOf(path), c.kind) << c.name;
    }
    // A file that does not exist is None.
    EXPECT_EQ(filekinds::kindOf(folder + "/missing.jpeg-less"), FileKind::None);

    // A film is looked into again once its file changed.
    const std::string phone = folder + "/later.mp4";
    testsupport::writeFile(phone, "still copying");
    // A result seen while the file is still being written is not kept once the file changes.
    EXPECT_EQ(filekinds::kindOf(phone), FileKind::None);
    mediatest::writeCounterVideo(phone, {});
    EXPECT_EQ(filekinds::kindOf(phone), FileKind::Video);
}

TEST(FileKinds, WhatIsLeftOutIsToldInWords)
{
    EXPECT_EQ(filekinds::leftOutText(0), "");
    // The wording changes between singular and plural with the count.
    EXPECT_EQ(filekinds::leftOutText(1), "1 file was left out: not a picture or video");
    EXPECT_EQ(filekinds::leftOutText(2), "2 files were left out: not pictures or videos");

    // Named: the first five, then how many more.
    EXPECT_EQ(filekinds::leftOutText(std::vector<std::string>{}), "");
    EXPECT_EQ(filekinds::leftOutText(std::vector<std::string>{"/home/ann/notes.txt"}),
              "1 file was left out: not a picture or video:\nnotes.txt");
    std::vector<std::string> eight;
    for (int i = 1; i <= 8; ++i)
        eight.push_back("/music/" + std::to_string(i) + ".mp3");
    // Only base names are shown, at most five, so 8 files name 1 to 5 and add "and 3 more".
    EXPECT_EQ(filekinds::leftOutText(eight),
              "8 files were left out: not pictures or videos:\n1.mp3\n2.mp3\n3.mp3\n4.mp3\n5.mp3\nand 3 more");
}

// What the add-files dialogs offer is what the collection takes: every picture and video
// extension, and the WAV sounds, each under one label that names its patterns once.
TEST(FileKinds, TheAddFilesFilterOffersEveryKindTheCollectionTakes)
{
    const std::string filter = filekinds::addFilesFilter("Image file types...(*.bmp; *.jpg)|*.bmp; *.jpg",
                                                         "Video file types... (*.avi)|*.avi");
    // qtNameFilters turns each label|patterns pair into one filter, with patterns separated by
    // blanks and one blank before the parenthesis; a WAV entry and All Files are appended.
    EXPECT_EQ(platform::qtNameFilters(filter),
              (std::vector<std::string>{"Image file types... (*.bmp *.jpg)", "Video file types... (*.avi)",
                                        "Sound file types... (*.wav)", "All Files (*.*)"}));
    const std::string folder = testsupport::makeTempFolder("offered");
    const std::string voice = folder + "/voice.wav";
    mediatest::writeWav(voice, 0.5);
    EXPECT_EQ(filekinds::kindOf(voice), FileKind::Video) << "a sound the collection takes";
}

TEST(FileKinds, AnItemOfEachKind)
{
    const struct {
        FileKind kind;
        int type;
    } cases[] = {
        {FileKind::Picture, CAssetBase::kTypeImage},
        {FileKind::Video, CAssetBase::kTypeVideo},
        {FileKind::Show, CAssetBase::kTypeSlideShow},
    };
    for (const auto& c : cases) {
        const auto item = filekinds::makeItem(c.kind, "/photos/x");
        ASSERT_NE(item, nullptr) << c.type;
        EXPECT_EQ(item->GetType(), c.type);
        EXPECT_EQ(item->path, "/photos/x");
    }
    // None yields no item.
    EXPECT_EQ(filekinds::makeItem(FileKind::None, "/photos/x"), nullptr);
}

TEST(FileKinds, SoundNamesAndThumbsDb)
{
    // The final extension decides, without case, and a name that is only an extension, such as
    // .wma, still counts.
    for (const char* name : {"song.MP3", "a.b.wav", ".wma", "song.ogg", "voice.opus", "track.FLAC", "tune.m4a"})
        EXPECT_TRUE(filekinds::isSoundFileName(name)) << name;
    for (const char* name : {"song", "song.mp3.exe", "film.mp4", ""})
        EXPECT_FALSE(filekinds::isSoundFileName(name)) << name;
    // Thumbs.db matches without case, but only as the whole name.
    EXPECT_TRUE(filekinds::isThumbsDb("Thumbs.DB"));
    EXPECT_FALSE(filekinds::isThumbsDb("thumbs.db.jpg"));
}
