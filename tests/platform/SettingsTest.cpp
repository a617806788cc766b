/*
 * Tests the settings store against QSettings' native files. Product values and per-program profile
 * values are kept apart, with profile keys inside a "Settings" group of a file chosen by program
 * kind. The tests cover case-sensitive names and empty reads, batched writes that save once or not
 * at all, and round trips of awkward strings in both directions with QSettings. They also check
 * that a change which overflows a small disk fails with the system's message and keeps the old
 * file, and that a change is saved through a symlinked settings file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QSettings>

#include <filesystem>

#include "platform/FileOps.h"
#include "platform/Settings.h"
#include "FileSaves.h"
#include "SmallDisk.h"
#include "TestEnv.h"

using platform::ProgramKind;
using platform::SettingsStore;

TEST(Settings, ProductAndProfileKeysAreSeparate)
{
    SettingsStore product(SettingsStore::Scope::Product);
    SettingsStore mainProfile(SettingsStore::Scope::Profile, ProgramKind::Main);
    SettingsStore playerProfile(SettingsStore::Scope::Profile, ProgramKind::Player);

    product.writeDword("SShowDisplayTime", 6000);
    mainProfile.writeInt("RovettaLoop", 1);
    playerProfile.writeString("RovettaFolder", "/home/x/Shows");

    // Each store reads only its own keys: the product's number is absent from the main profile,
    // and the main profile's loop value is absent from the player's.
    EXPECT_EQ(product.readDword("SShowDisplayTime"), 6000u);
    EXPECT_FALSE(mainProfile.readDword("SShowDisplayTime").has_value());
    EXPECT_EQ(mainProfile.readInt("RovettaLoop"), 1);
    EXPECT_FALSE(playerProfile.readInt("RovettaLoop").has_value());
    EXPECT_EQ(playerProfile.readString("RovettaFolder"), "/home/x/Shows");

    // Where they land: organisation Zentrova, application per program, group "Settings".
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Zentrova", "Quorvane");
    EXPECT_EQ(raw.value("SShowDisplayTime").toUInt(), 6000u);
    // The main program's profile shares the product's file, with its keys under the Settings
    // group. The player's profile is a file of its own under a different application name.
    EXPECT_EQ(raw.value("Settings/RovettaLoop").toInt(), 1);
    QSettings rovetta(QSettings::NativeFormat, QSettings::UserScope, "Zentrova", "Rovetta");
    EXPECT_EQ(rovetta.value("Settings/RovettaFolder").toString(), "/home/x/Shows");
}

TEST(Settings, NamesAreCaseSensitiveAndMissingValuesAreEmpty)
{
    SettingsStore product(SettingsStore::Scope::Product);
    product.writeDword("AutoReconcile", 1);
    // A name that differs only in case is a different, absent key.
    EXPECT_FALSE(product.readDword("autoreconcile").has_value());
    EXPECT_FALSE(product.readString("NoSuchValue").has_value());
    product.writeString("Weird", "not a number");
    // Text that does not parse as a number reads as empty, not as 0.
    EXPECT_FALSE(product.readDword("Weird").has_value());
}

// Values that belong together are written in one save, beside the values already stored; a
// batch that changes nothing saves nothing.
TEST(Settings, SeveralValuesGoInOneSave)
{
    SettingsStore profile(SettingsStore::Scope::Profile, ProgramKind::Player);
    ASSERT_TRUE(profile.writeString("RovettaFolder", "/home/x/Shows").ok());
    ASSERT_TRUE(profile.writeInt("RovettaWindowTop", 7).ok());
    // Saves are counted only from here on, after the two setup writes.
    testsupport::FileSaves saves(profile.filePath());
    const std::vector<std::pair<std::string, int>> place = {
        {"RovettaWindowLeft", 10},
        {"RovettaWindowTop", 20},
        {"RovettaWindowRight", 650},
        {"RovettaWindowBottom", -490}};
    // Four values, one of them replacing the earlier 7, are written in a single save.
    ASSERT_TRUE(profile.writeInts(place).ok());
    EXPECT_EQ(saves.count(), 1);
    for (const auto& [name, value] : place)
        EXPECT_EQ(profile.readInt(name), value) << name;
    // A batch leaves values outside it, such as the folder string, in place.
    EXPECT_EQ(profile.readString("RovettaFolder"), "/home/x/Shows");

    saves.reset();
    // Rewriting the values already stored, and then an empty batch, must both skip the save.
    ASSERT_TRUE(profile.writeInts(place).ok());
    ASSERT_TRUE(profile.writeInts({}).ok());
    EXPECT_EQ(saves.count(), 0) << "nothing changed";
    // One value changed among those stored as they are: one save.
    ASSERT_TRUE(profile.writeInts({{"RovettaWindowLeft", 10}, {"RovettaWindowTop", 21}}).ok());
    EXPECT_EQ(saves.count(), 1);
    EXPECT_EQ(profile.readInt("RovettaWindowTop"), 21);
}

namespace {

// Strings that a settings file must escape or keep exact: separators, quotes and backslashes, a
// leading @, control characters, non-ASCII text, an empty string, and text that looks like a
// number but must stay a string. Splitting the literal after \x1f stops "1f" from being read as
// part of that hex escape.
const std::string kTrickyTexts[] = {
    "/home/x/Pictures/KVT",
    "/home/x/Rome, 2024",
    " leading and trailing ",
    "semi;colon=equals",
    "quote \" and back\\slash",
    "@at the start",
    "@@two ats",
    "tab\tnew\nline\r and bell\a",
    "\x01\x1f""1f after an escape",
    "Zürich – 東京",
    "",
    "100",
};

}  // namespace

// The file is QSettings' own: what QSettings wrote reads back here, and what is written here
// reads back through QSettings, value for value, odd characters and all.
TEST(Settings, TheFileIsTheOneQSettingsReadsAndWrites)
{
    SettingsStore product(SettingsStore::Scope::Product);
    SettingsStore rovetta(SettingsStore::Scope::Profile, ProgramKind::Player);
    {
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Zentrova", "Quorvane");
        // Both sides must resolve to the same file, or the cross-reads below would compare
        // different files.
        EXPECT_EQ(raw.fileName().toStdString(), product.filePath());
        for (size_t i = 0; i < std::size(kTrickyTexts); ++i)
            raw.setValue(QStringLiteral("Written%1").arg(i), QString::fromStdString(kTrickyTexts[i]));
        raw.setValue(QStringLiteral("Settings/Number"), 7000);
    }
    for (size_t i = 0; i < std::size(kTrickyTexts); ++i)
        EXPECT_EQ(product.readString("Written" + std::to_string(i)), kTrickyTexts[i]) << i;
    // A number that QSettings wrote under the Settings group reads back as a dword through the
    // main profile store.
    EXPECT_EQ(SettingsStore(SettingsStore::Scope::Profile, ProgramKind::Main).readDword("Number"), 7000u);

    for (size_t i = 0; i < std::size(kTrickyTexts); ++i) {
        ASSERT_TRUE(product.writeString("Ours" + std::to_string(i), kTrickyTexts[i]).ok());
        ASSERT_TRUE(rovetta.writeString("Ours" + std::to_string(i), kTrickyTexts[i]).ok());
    }
    // 4294967295 is the largest 32-bit unsigned value; it must read back unchanged rather than as
    // a negative number.
    ASSERT_TRUE(product.writeDword("SShowDisplayTime", 4294967295u).ok());
    ASSERT_TRUE(product.writeInt("Negative", -12).ok());
    QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Zentrova", "Quorvane");
    QSettings rawRovetta(QSettings::NativeFormat, QSettings::UserScope, "Zentrova", "Rovetta");
    for (size_t i = 0; i < std::size(kTrickyTexts); ++i) {
        EXPECT_EQ(raw.value(QStringLiteral("Ours%1").arg(i)).toString().toStdString(), kTrickyTexts[i]) << i;
        EXPECT_EQ(raw.value(QStringLiteral("Written%1").arg(i)).toString().toStdString(), kTrickyTexts[i]) << i;
        EXPECT_EQ(rawRovetta.value(QStringLiteral("Settings/Ours%1").arg(i)).toString().toStdString(), kTrickyTexts[i]) << i;
    }
    EXPECT_EQ(raw.value("SShowDisplayTime").toULongLong(), 4294967295u);
    EXPECT_EQ(raw.value("Negative").toInt(), -12);
    // Writing keys at the top level must keep the keys of the Settings group that QSettings wrote.
    EXPECT_EQ(raw.value("Settings/Number").toInt(), 7000) << "values of other groups stay";
    EXPECT_EQ(product.readInt("Negative"), -12);

    // After removal only that key is gone, and its neighbours stay.
    ASSERT_TRUE(product.remove("Ours0").ok());
    EXPECT_FALSE(product.contains("Ours0"));
    EXPECT_TRUE(product.contains("Ours1"));
}

// A change of a setting that does not fit on the disk fails with the system's reason and leaves
// the settings file byte for byte: every overshoot from one byte to 32 KB past the free room.
TEST(Settings, AChangeThatRunsOutOfRoomKeepsTheFile)
{
    SettingsStore product(SettingsStore::Scope::Product);
    ASSERT_TRUE(product.writeString("AssetRootFolder", "/home/x/Pictures/KVT").ok());
    const std::string folder = SettingsStore::folder();
    const std::string path = product.filePath();
    const std::string old = testsupport::readFileText(path);
    constexpr uint64_t kRoom = 4 * testsupport::SmallDisk::kPage;
    std::string skipped;
    const std::vector<std::string> lines =
        testsupport::onSmallDisk(folder, 256 << 10, [&](testsupport::SmallDisk& disk, std::vector<std::string>& out) {
            // The file's size with a value of n characters: n more than with an empty one.
            testsupport::writeFile(path, old);
            if (!product.writeString("InitialSSAudioFolder", "").ok()) {
                out.push_back("cannot write the settings at all");
                return;
            }
            // base is the file's size with an empty value, so a value of n characters makes the
            // file base + n bytes.
            const uint64_t base = uint64_t(platform::fileSize(path));
            std::vector<int64_t> cases = {0};
            for (uint64_t d : testsupport::overshoots())
                cases.push_back(int64_t(d));
            for (const int64_t d : cases) {
                disk.freeRoom();
                testsupport::writeFile(path, old);
                // On a file system the lock file QSettings' writers share takes a page of the
                // room while the file is written; the rest is the room for the file.
                const uint64_t lockPage =
                    disk.kind() == testsupport::SmallDisk::Kind::Tmpfs ? testsupport::SmallDisk::kPage : 0;
                if (!disk.leaveRoom(kRoom + lockPage)) {
                    out.push_back("no room to leave");
                    return;
                }
                // The value is sized so the file would be exactly kRoom + d bytes: it just fits
                // when d is 0 and overshoots by d otherwise. With base 300 and d = 1 the value has
                // kRoom − 299 characters, giving kRoom + 1 bytes.
                const std::string value(size_t(int64_t(kRoom) + d - int64_t(base)), 'm');
                const platform::Status written = product.writeString("InitialSSAudioFolder", value);
                disk.freeRoom();
                const std::string now = testsupport::readFileText(path);
                if (d == 0) {
                    out.push_back(std::string("fit ") + (written.ok() && product.readString("InitialSSAudioFolder") == value ? "saved" : "FAILED " + (written.ok() ? std::string("read back wrong") : written.error())));
                    continue;
                }
                // A failure counts as told only when its error text contains the disk's full-disk
                // message.
                const bool told = !written.ok() && written.error().find(disk.fullMessage()) != std::string::npos;
                out.push_back(std::to_string(d) + (now == old ? " kept" : " LOST") + (told ? " told" : " SILENT") + " " +
                              (written.ok() ? std::string("reported saved") : written.error()));
            }
        }, &skipped);
    ASSERT_FALSE(lines.empty()) << skipped;
    int rows = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].rfind("fit ", 0) == 0) {
            EXPECT_EQ(lines[i], "fit saved");
            continue;
        }
        ++rows;
        EXPECT_NE(lines[i].find(" kept told "), std::string::npos) << lines[i];
    }
    // Every overshoot must have produced a row, so a run that stopped early cannot pass.
    EXPECT_EQ(rows, int(testsupport::overshoots().size()));
    EXPECT_EQ(testsupport::readFileText(path), old) << "the real file outside the small disk is untouched";
}

// Settings kept in a dotfiles folder and linked into place: every change is saved into the linked
// file, the link stays, and what is read is what was saved.
TEST(Settings, AChangeIsSavedThroughALinkedFile)
{
    SettingsStore product(SettingsStore::Scope::Product);
    ASSERT_TRUE(product.writeString("InitialSSAudioFolder", "/music").ok());
    const std::string dotfiles = testsupport::makeTempFolder("dotfiles") + "/Quorvane.conf";
    // The real file is moved into the dotfiles folder, and a symlink to it is put where the store
    // expects its file.
    std::filesystem::rename(product.filePath(), dotfiles);
    ASSERT_EQ(::symlink(dotfiles.c_str(), product.filePath().c_str()), 0);

    EXPECT_EQ(product.readString("InitialSSAudioFolder"), "/music");
    ASSERT_TRUE(product.writeString("AssetRootFolder", "/photos/KVT").ok());
    ASSERT_TRUE(product.writeDword("MuteSoundEffects", 1).ok());
    // After both writes the settings path must still be a link, not a regular file put in its
    // place.
    EXPECT_TRUE(platform::isSymbolicLink(product.filePath()));
    const std::string saved = testsupport::readFileText(dotfiles);
    EXPECT_NE(saved.find("AssetRootFolder=/photos/KVT"), std::string::npos) << saved;
    EXPECT_NE(saved.find("MuteSoundEffects=1"), std::string::npos) << saved;
    EXPECT_EQ(product.readString("AssetRootFolder"), "/photos/KVT");
    // Reading the link path as an INI file shows that Qt follows the link to the same saved value.
    QSettings qt(QString::fromStdString(product.filePath()), QSettings::IniFormat);
    EXPECT_EQ(qt.value("AssetRootFolder").toString(), "/photos/KVT") << "and Qt reads the same";
}
