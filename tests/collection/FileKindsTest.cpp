#include <gtest/gtest.h>

#include <string>

#include "collection/CAssetBase.h"
#include "collection/FileKinds.h"
#include "TestEnv.h"

using filekinds::FileKind;
using namespace std::string_literals;

// The scan and a working list's import type the same files differently, on purpose: the scan
// also looks at the first bytes and keeps to fewer picture extensions.
TEST(FileKinds, TheScanAndTheWorkingListKeepTheirOwnRules)
{
    struct Case {
        const char* name;
        std::string bytes;
        FileKind scan;
        FileKind list;
    };
    const std::string tenZeros(10, '\0');
    const Case cases[] = {
        {"a.JPG", "", FileKind::Picture, FileKind::Picture},
        {"a.png", tenZeros, FileKind::None, FileKind::Picture},
        {"a.Ico", tenZeros, FileKind::None, FileKind::Picture},
        {"a.wmf", tenZeros, FileKind::None, FileKind::Picture},
        {"jpeg-without-name", "\xFF\xD8" + tenZeros, FileKind::Picture, FileKind::None},
        {"bitmap.dat", "BM" + tenZeros, FileKind::Picture, FileKind::None},
        {"film", "RIFF\x10\0\0\0AVI "s + tenZeros, FileKind::Video, FileKind::None},
        {"a.qt", "", FileKind::Video, FileKind::Video},
        {"Show.QVR", "", FileKind::Show, FileKind::Show},
        {".qvr", "", FileKind::None, FileKind::Show},  // for the scan a leading dot is no extension
        {"notes.txt", "plain text", FileKind::None, FileKind::None},
    };
    const std::string folder = testsupport::makeTempFolder("kinds");
    for (const Case& c : cases) {
        const std::string path = folder + "/" + c.name;
        testsupport::writeFile(path, c.bytes);
        EXPECT_EQ(filekinds::scanKind(path), c.scan) << c.name;
        EXPECT_EQ(filekinds::listKind(path), c.list) << c.name;
    }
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
    EXPECT_EQ(filekinds::makeItem(FileKind::None, "/photos/x"), nullptr);
}

TEST(FileKinds, SoundNamesAndThumbsDb)
{
    for (const char* name : {"song.MP3", "a.b.wav", ".wma"})
        EXPECT_TRUE(filekinds::isSoundFileName(name)) << name;
    for (const char* name : {"song", "song.mp3.exe", "song.ogg", ""})
        EXPECT_FALSE(filekinds::isSoundFileName(name)) << name;
    EXPECT_TRUE(filekinds::isThumbsDb("Thumbs.DB"));
    EXPECT_FALSE(filekinds::isThumbsDb("thumbs.db.jpg"));
}
