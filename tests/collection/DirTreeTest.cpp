/*
 * Checks CDirTree. On construction it reads the collection root, the system folder and the help
 * duration from the product settings, makes the special folders, copies sample pictures on a first
 * run, and loads the folders still to sort from _Data/Unproc.txt. The tests then drive its file
 * cursor over those folders, its folder-name rules, its renaming of old show files, and its
 * helpers for filters, documents, sounds and browse folders. Many checks on disk or in the
 * settings run after a tree is destroyed, so they see what it left behind. Fakes record shell,
 * sound and message box calls.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "collection/CDirTree.h"
#include "Fakes.h"
#include "imaging/Constants.h"
#include "imaging/FileTypes.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "TestEnv.h"

using platform::SettingsStore;
using testsupport::readFileText;
using testsupport::writeFile;

namespace {

// Each test gets its own collection root through the settings store.
class DirTreeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets a fresh temp folder; the KVT folder itself is left for CDirTree to
        // create.
        root = testsupport::makeTempFolder("root") + "/KVT";
        SettingsStore(SettingsStore::Scope::Product).writeString(constants::kRegAssetRootFolder, root);
        // With no stored duration the tree reads none, and the global is reset to 60000 so a value
        // from an earlier test does not carry over.
        SettingsStore(SettingsStore::Scope::Product).remove(constants::kRegHelpDuration);
        g_helpDuration = 60000;
    }

    std::string root;
};

}  // namespace

// This test has no fixture, so no root is stored, as the first assertion requires; the tree must
// fall back to defaultCollectionRoot and treat the start as the first.
TEST(DirTreeFirstStart, EmptySettingsGiveDefaultsFoldersSamplesAndListFile)
{
    SettingsStore product(SettingsStore::Scope::Product);
    ASSERT_FALSE(product.contains(constants::kRegAssetRootFolder));
    const std::string root = platform::defaultCollectionRoot();
    {
        CDirTree tree;
        EXPECT_TRUE(tree.firstRun);
        EXPECT_EQ(tree.assetRoot, root);
        EXPECT_EQ(tree.dataFolder, root + "/_Data");
        EXPECT_EQ(tree.systemFolder, platform::defaultSystemFolder());
        for (const char* folder : {"", "/_Data", "/_Delete", "/_Export", "/_Slideshow", "/_New"})
            EXPECT_TRUE(platform::isDirectory(root + folder)) << folder;
        // %02d gives sample01 to sample10, and each must be over 10000 bytes.
        for (int n = 1; n <= 10; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "/_New/sample%02d.jpg", n);
            EXPECT_GT(platform::fileSize(root + name), 10000) << name;
        }
        EXPECT_EQ(tree.unprocessedFolders, (std::vector<std::string>{root + "/_New"}));
    }
    EXPECT_EQ(product.readString(constants::kRegAssetRootFolder), root);
    EXPECT_EQ(product.readString(constants::kRegSystemRootFolder), platform::defaultSystemFolder());
    EXPECT_EQ(product.readString(constants::kRegProductUpdateHTML), "https://quorvane.example");
    // The list file ends each folder with a comma, so a lone _New gives its path and one comma.
    EXPECT_EQ(readFileText(root + "/_Data/Unproc.txt"), root + "/_New,");
}

TEST_F(DirTreeTest, TheSystemFolderIsLookedUpAtEveryStart)
{
    const std::string shipped = platform::defaultSystemFolder();
    // The folder the environment names must hold program data, or the first two cases would prove
    // nothing.
    ASSERT_TRUE(platform::holdsProgramData(shipped));
    // A build tree an earlier start ran from, and one since removed.
    const std::string oldBuild = testsupport::makeTempFolder("oldbuild") + "/Data";
    // oldBuild holds a file, so it counts as holding something; removed never gets its Data
    // folder, and empty holds nothing.
    writeFile(oldBuild + "/TOCMode.txt", "BUTTON\n");
    const std::string removed = testsupport::makeTempFolder("removed") + "/Data";
    const std::string empty = testsupport::makeTempFolder("empty");
    struct Case {
        const char* name;
        std::string stored;
        std::string lookedUp;  // what QUORVANE_SYSTEM_DIR names
        std::string expected;
    };
    // The looked-up folder wins when it holds data. Otherwise a stored folder that still holds
    // data is kept. When neither holds data, the looked-up one is used anyway.
    const Case cases[] = {
        {"a stored build tree yields to the folder found", oldBuild, shipped, shipped},
        {"a stored folder since removed", removed, shipped, shipped},
        {"the folder found holds nothing, the stored one does", oldBuild, empty, oldBuild},
        {"neither holds anything", removed, empty, empty},
    };
    SettingsStore product(SettingsStore::Scope::Product);
    for (const Case& c : cases) {
        product.writeString(constants::kRegSystemRootFolder, c.stored);
        ::setenv("QUORVANE_SYSTEM_DIR", c.lookedUp.c_str(), 1);
        CDirTree tree;
        EXPECT_EQ(tree.systemFolder, c.expected) << c.name;
        // The stored setting is never rewritten, even when another folder is used.
        EXPECT_EQ(product.readString(constants::kRegSystemRootFolder), c.stored) << c.name;
    }
}

TEST_F(DirTreeTest, FirstRunTestLooksForDataFoldersAndRankFolders)
{
    struct Case {
        const char* name;
        std::vector<std::string> folders;
        bool firstRun;
    };
    // A start counts as the first unless _Data or _Export exists, or a topic folder holds a rank
    // folder such as BlueRibbon. _Slideshow, _New and a topic with a non-rank child like Misc do
    // not count.
    const Case cases[] = {
        {"nothing there", {}, true},
        {"only _Slideshow and _New", {"_Slideshow", "_New"}, true},
        {"topic without rank folder", {"Trip/Misc"}, true},
        {"_Data present", {"_Data"}, false},
        {"_Export present", {"_Export"}, false},
        {"topic with a rank folder", {"Trip/BlueRibbon"}, false},
    };
    for (const Case& c : cases) {
        // Each case needs a new root, because the tree just built makes folders that would turn
        // every later case into a repeat start.
        root = testsupport::makeTempFolder("first") + "/KVT";
        SettingsStore(SettingsStore::Scope::Product).writeString(constants::kRegAssetRootFolder, root);
        for (const std::string& f : c.folders)
            std::filesystem::create_directories(root + "/" + f);
        CDirTree tree;
        EXPECT_EQ(tree.firstRun, c.firstRun) << c.name;
        // Samples are copied exactly when the start is a first run.
        EXPECT_EQ(platform::pathExists(root + "/_New/sample01.jpg"), c.firstRun) << c.name;
    }
}

TEST_F(DirTreeTest, ListFileIsReadInOrderWithoutDuplicates)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> extra;
    };
    // Every expected list starts with root/_New, followed by the file's folders in file order.
    // Case-insensitive duplicates (the first spelling is kept), empty pieces and a repeat of _New
    // are dropped. A comma, CR LF or a bare LF ends an entry. A quoted entry keeps its commas, a
    // doubled quote inside it is one quote, and an unclosed quote runs to the end.
    const Case cases[] = {
        {"empty file", "", {}},
        {"two folders", "/a,/b,", {"/a", "/b"}},
        {"same folder in other case", "/Pics,/pics,/other,", {"/Pics", "/other"}},
        {"line breaks between entries", "/a,\r\n/b\n/c,", {"/a", "/b", "/c"}},
        {"_New again is not repeated", "ROOT/_New,/x,", {"/x"}},
        {"empty pieces skipped", ",,,/a,,", {"/a"}},
        {"a quoted folder keeps its commas", "/a,\"/home/me/Rome, 2024\",/b,", {"/a", "/home/me/Rome, 2024", "/b"}},
        {"a doubled quote is one quote", "\"/x/say \"\"hi\"\", you\",", {"/x/say \"hi\", you"}},
        {"a quoted folder without its closing quote runs to the end", "/a,\"/b, c", {"/a", "/b, c"}},
    };
    for (const Case& c : cases) {
        std::string text = c.file;
        // ROOT marks the fixture's root, so the _New case can name the real folder; only the first
        // occurrence is replaced, which is all any case holds.
        if (const size_t at = text.find("ROOT"); at != std::string::npos)
            text.replace(at, 4, root);
        writeFile(root + "/_Data/Unproc.txt", text);
        CDirTree tree;
        std::vector<std::string> expected = {root + "/_New"};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(tree.unprocessedFolders, expected) << c.name;
    }
}

// Folders whose names hold commas (or quotes, or line breaks) are listed and read back whole;
// a list without them is written as it always was.
TEST_F(DirTreeTest, FoldersWithCommasAreKeptWhole)
{
    // The first, third and fourth names need quoting in the list file; the second is plain and is
    // removed again below.
    const std::vector<std::string> added = {"/home/me/Paris, 2020", "/home/me/plain", "/m/\"quoted\", and more",
                                            "/m/line\nbreak"};
    {
        CDirTree tree;
        for (const std::string& folder : added)
            EXPECT_TRUE(tree.AddUnprocessedFolder(folder)) << folder;
        // Adding ignores case, so another spelling of a listed folder returns false and adds
        // nothing.
        EXPECT_FALSE(tree.AddUnprocessedFolder("/HOME/me/paris, 2020"));
        // Removal also ignores case, so this takes out /home/me/plain.
        tree.RemoveUnprocessedFolder("/home/ME/PLAIN");
    }
    // Only entries holding a comma, quote or line break are quoted, with each inner quote doubled;
    // root/_New stays bare.
    EXPECT_EQ(readFileText(root + "/_Data/Unproc.txt"),
              root + "/_New,\"/home/me/Paris, 2020\",\"/m/\"\"quoted\"\", and more\",\"/m/line\nbreak\",");
    CDirTree again;
    // A second tree reads the names back whole and in the order they were added, without the
    // removed one.
    EXPECT_EQ(again.unprocessedFolders, (std::vector<std::string>{root + "/_New", added[0], added[2], added[3]}));
}

// A collection under a folder whose name holds a comma still searches its own "_New" first.
TEST(DirTreeCommaRoot, NewIsTheFirstFolderToSearchWhateverTheRootsName)
{
    // The comma sits in a parent folder, so the path of root/_New itself holds a comma.
    const std::string root = testsupport::makeTempFolder("comma") + "/Photos, family/KVT";
    SettingsStore(SettingsStore::Scope::Product).writeString(constants::kRegAssetRootFolder, root);
    writeFile(root + "/_Data/Unproc.txt", "/media/card,");
    {
        CDirTree tree;
        // _New comes first and is not split at its comma.
        EXPECT_EQ(tree.unprocessedFolders, (std::vector<std::string>{root + "/_New", "/media/card"}));
        // This file is written after the tree was built and is still found, because the folder is
        // searched when the cursor starts.
        writeFile(root + "/_New/waiting.jpg", "x");
        EXPECT_EQ(tree.FirstUnprocessedFile(), root + "/_New/waiting.jpg");
    }
    CDirTree again;
    // Reading the list again still yields _New once and whole, followed by the card folder.
    EXPECT_EQ(again.unprocessedFolders, (std::vector<std::string>{root + "/_New", "/media/card"}));
}

TEST_F(DirTreeTest, FileCursorHandsOutPlainFilesOnly)
{
    std::filesystem::create_directories(root + "/_New");
    const std::string other = testsupport::makeTempFolder("other");
    writeFile(root + "/_New/b.jpg", "x");
    // Thumbs.db, the dot file and the Album subfolder with its contents must all be skipped.
    writeFile(root + "/_New/Thumbs.db", "x");
    writeFile(root + "/_New/.hidden.jpg", "x");
    std::filesystem::create_directories(root + "/_New/Album");
    writeFile(root + "/_New/Album/inside.jpg", "x");
    writeFile(other + "/A.jpg", "x");
    CDirTree tree;
    // The empty folder adds nothing, and the cursor passes on to the next listed folder.
    tree.AddUnprocessedFolder(testsupport::makeTempFolder("empty"));
    tree.AddUnprocessedFolder(other);

    // Samples of the first run are there too; collect everything the cursor hands out.
    std::vector<std::string> seen;
    for (std::string f = tree.FirstUnprocessedFile(); !f.empty(); f = tree.NextUnprocessedFile())
        seen.push_back(f);
    // 12 = b.jpg + the 10 samples copied on this first run + A.jpg from the other folder.
    EXPECT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen.front(), root + "/_New/b.jpg");
    EXPECT_EQ(seen.back(), other + "/A.jpg");
    for (const std::string& f : seen)
        EXPECT_TRUE(platform::isRegularFile(f)) << f;
    // Past the end the cursor keeps giving an empty string; the count does not depend on where the
    // cursor stands, and First starts over.
    EXPECT_EQ(tree.NextUnprocessedFile(), "") << "exhausted stays exhausted";
    EXPECT_EQ(tree.CountUnprocessedFiles(), 12);
    EXPECT_EQ(tree.FirstUnprocessedFile(), root + "/_New/b.jpg") << "first restarts";
}

TEST_F(DirTreeTest, SpecialAndTopicFolders)
{
    std::filesystem::create_directories(root + "/Trip/BlueRibbon");
    std::filesystem::create_directories(root + "/kvt");
    std::filesystem::create_directories(root + "/Garden");
    CDirTree tree;
    // Index 5 names _New; 6 and 7 name nothing.
    EXPECT_EQ(tree.GetFolderName(5), "_New");
    EXPECT_EQ(tree.GetFolderName(6), "");
    EXPECT_EQ(tree.GetFolderName(7), "");
    // Special names match without case, and KVT, the root's own name here, is one of them.
    EXPECT_TRUE(tree.IsSpecialFolder("_delete"));
    EXPECT_TRUE(tree.IsSpecialFolder("KVT"));
    EXPECT_FALSE(tree.IsSpecialFolder("Trip"));
    // Trip and Garden count; kvt is special, and so are the folders the tree made.
    EXPECT_EQ(tree.CountTopicFolders(), 2);
    EXPECT_TRUE(tree.FileExists(root + "/Trip"));
    // FileExists goes by exact case, unlike the special-name check.
    EXPECT_FALSE(tree.FileExists(root + "/trip"));
}

TEST_F(DirTreeTest, LegacyShowsAreRenamedByFinalExtensionOnly)
{
    // The tree renames .sld shows to .qvr when it is built.
    std::filesystem::create_directories(root + "/Trip/OneStar");
    writeFile(root + "/Trip/Trip.old.sld", "show");
    writeFile(root + "/Trip/OneStar/Beach.sld", "show");
    // Beach.qvr already exists, so Beach.sld must become Beach_2.qvr while the existing file keeps
    // its content.
    writeFile(root + "/Trip/OneStar/Beach.qvr", "taken");
    // notes.sld.txt ends in .txt and CAPS.SLD is upper case; neither is touched.
    writeFile(root + "/Trip/notes.sld.txt", "text");
    writeFile(root + "/Trip/CAPS.SLD", "other case");
    // A link to a folder outside the collection is never followed.
    const std::string outside = testsupport::makeTempFolder("outside");
    writeFile(outside + "/Elsewhere.sld", "not ours");
    // The link points outside the root, and Elsewhere.sld must stay as it is.
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/Linked").c_str()), 0);
    CDirTree tree;
    EXPECT_EQ(readFileText(root + "/Trip/Trip.qvr"), "show");
    EXPECT_EQ(readFileText(root + "/Trip/OneStar/Beach_2.qvr"), "show");
    EXPECT_EQ(readFileText(root + "/Trip/OneStar/Beach.qvr"), "taken");
    EXPECT_TRUE(platform::pathExists(root + "/Trip/notes.sld.txt"));
    EXPECT_TRUE(platform::pathExists(root + "/Trip/CAPS.SLD"));
    EXPECT_FALSE(platform::pathExists(root + "/Trip/Trip.old.sld"));
    EXPECT_TRUE(platform::pathExists(outside + "/Elsewhere.sld"));
}

TEST_F(DirTreeTest, FilterTextsByteForByte)
{
    CDirTree tree;
    // Every character is pinned. The long forms end with the All Files pair and a doubled bar. The
    // short image form has no blank before its parenthesis, while the audio and video forms do.
    const std::string pictures = "*.bmp; *.jpg; *.jpeg; *.jpe; *.gif; *.png; *.tif; *.tiff; *.ico; *.wmf";
    EXPECT_EQ(tree.GetImageFilter(false),
              "Image file types... (" + pictures + ")|" + pictures + "|All Files (*.*)|*.*||");
    EXPECT_EQ(tree.GetImageFilter(true), "Image file types...(" + pictures + ")|" + pictures);
    const std::string sounds = "*.mp3; *.mp2; *.wav; *.wma; *.ogg; *.oga; *.opus; *.flac; *.m4a";
    EXPECT_EQ(tree.GetAudioFilter(false), "Audio file types... (" + sounds + ")|" + sounds + "|All Files (*.*)|*.*||");
    EXPECT_EQ(tree.GetAudioFilter(true), "Audio file types... (" + sounds + ")|" + sounds);
    const std::string videos = "*.avi; *.mpeg; *.mpg; *.mpe; *.mov; *.qt; *.wmv; *.mp4; *.m4v; *.mkv; *.webm";
    EXPECT_EQ(tree.GetVideoFilter(false), "Video file types... (" + videos + ")|" + videos + "|All Files (*.*)|*.*||");
    EXPECT_EQ(tree.GetVideoFilter(true), "Video file types... (" + videos + ")|" + videos);
}

TEST(FileTypes, PatternsMatchWithoutCase)
{
    struct Case {
        const char* patterns;
        const char* name;
        bool match;
    };
    // Matching ignores case and needs a dot before a known final extension, so a bare jpg and
    // archive.jpg.zip both fail.
    const Case cases[] = {
        {constants::kImagePatterns, "photo.JPG", true},   {constants::kImagePatterns, "scan.Tiff", true},
        {constants::kImagePatterns, "clip.avi", false},   {constants::kImagePatterns, "jpg", false},
        {constants::kAudioPatterns, "song.MP3", true},    {constants::kAudioPatterns, "song.ogg", true},
        {constants::kAudioPatterns, "clip.mp4", false},   {constants::kVideoPatterns, "movie.MPEG", true},
        {constants::kVideoPatterns, "phone.mp4", true},   {constants::kVideoPatterns, "phone.MOV", true},
        {constants::kImagePatterns, "archive.jpg.zip", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imaging::matchesPatterns(c.patterns, c.name), c.match) << c.name;
}

TEST_F(DirTreeTest, DocumentsHelpAndFolders)
{
    CDirTree tree;
    auto& shell = testsupport::shell();
    // An empty name opens nothing. A bare name is found under systemFolder/Help, while a web
    // address or an absolute path goes to the shell unchanged.
    EXPECT_FALSE(tree.OpenDocument(""));
    EXPECT_TRUE(tree.OpenDocument("Sorting.html"));
    EXPECT_TRUE(tree.OpenDocument("https://quorvane.example/About"));
    EXPECT_TRUE(tree.OpenDocument("/home/me/page.html"));
    EXPECT_EQ(shell.opened, (std::vector<std::string>{tree.systemFolder + "/Help/Sorting.html",
                                                     "https://quorvane.example/About", "/home/me/page.html"}));
    // The shell is asked for the file's folder, not the file.
    EXPECT_TRUE(tree.ExploreFolderOf(root + "/Trip/a.jpg"));
    EXPECT_EQ(shell.folders, (std::vector<std::string>{root + "/Trip"}));
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
    // A desktop that shows no folder says so, and so does a folder that went away.
    shell.answer = false;
    // The folder is made first so that this failure comes from the shell's refusal. Once the
    // folder is removed, the next call fails because the folder is missing, and each failure shows
    // its own message.
    std::filesystem::create_directories(root + "/Trip");
    EXPECT_FALSE(tree.ExploreFolderOf(root + "/Trip/a.jpg"));
    std::filesystem::remove(root + "/Trip");
    EXPECT_FALSE(tree.ExploreFolderOf(root + "/Trip/a.jpg"));
    EXPECT_EQ(testsupport::messageBoxes().texts,
              (std::vector<std::string>{"No file manager opened the folder " + root + "/Trip.",
                                        "The folder " + root + "/Trip is not there."}));
    shell.answer = true;
    // ShowHelpFile opens the main help page, which must exist in the system folder.
    tree.ShowHelpFile();
    EXPECT_EQ(shell.opened.back(), tree.systemFolder + "/Help/Quorvane.html");
    EXPECT_TRUE(platform::isRegularFile(tree.systemFolder + "/Help/Quorvane.html"));
    EXPECT_EQ(tree.MakerWebPage("/About"), "https://quorvane.example/About");
}

TEST_F(DirTreeTest, SoundsHonourMuteAndProgramKind)
{
    {
        CDirTree tree;
        g_muteSoundEffects = true;
        tree.PlaySoundFile("08.wav", true);
        EXPECT_TRUE(testsupport::sounds().played.empty());
        g_muteSoundEffects = false;
        tree.PlaySoundFile("08.wav", false);
        ASSERT_EQ(testsupport::sounds().played.size(), 1u);
        EXPECT_EQ(testsupport::sounds().played[0].first, tree.systemFolder + "/08.wav");
        // The sound path is the system folder plus the name, and the second argument is passed
        // through as recorded.
        EXPECT_FALSE(testsupport::sounds().played[0].second);
    }
    testsupport::sounds().played.clear();
    {
        // The screen saver plays nothing even when unmuted, while the player plays even when
        // muted, so exactly one sound is recorded.
        CDirTree saver(platform::ProgramKind::ScreenSaver);
        saver.PlaySoundFile("08.wav", true);
        CDirTree player(platform::ProgramKind::Player);
        g_muteSoundEffects = true;
        player.PlaySoundFile("08.wav", true);
        g_muteSoundEffects = false;
        EXPECT_EQ(testsupport::sounds().played.size(), 1u) << "only the stand-alone player, which ignores mute";
    }
}

TEST_F(DirTreeTest, HelpDurationIsReadAndClamped)
{
    struct Case {
        uint32_t stored;
        int expected;
    };
    // Out-of-range values are clamped: 0 rises to 1000 and 0xFFFFFFFF falls to 86400000. This
    // shows the dword is read as unsigned, not as -1.
    for (const Case& c : {Case{45000, 45000}, Case{0, 1000}, Case{7200000, 7200000}, Case{0xFFFFFFFF, 86400000}}) {
        SettingsStore(SettingsStore::Scope::Product).writeDword(constants::kRegHelpDuration, c.stored);
        CDirTree tree;
        EXPECT_EQ(g_helpDuration, c.expected) << c.stored;
    }
}

TEST_F(DirTreeTest, UnsafeRootFallsBackToDefault)
{
    // The filesystem root, the home folder itself and a relative path are all refused as roots,
    // and the default is used instead.
    for (const std::string& bad : {std::string("/"), platform::homeFolder(), std::string("relative/KVT")}) {
        SettingsStore(SettingsStore::Scope::Product).writeString(constants::kRegAssetRootFolder, bad);
        CDirTree tree;
        EXPECT_EQ(tree.assetRoot, platform::defaultCollectionRoot()) << bad;
    }
}

TEST_F(DirTreeTest, OtherProgramsCreateLessAndWriteNoFolders)
{
    SettingsStore product(SettingsStore::Scope::Product);
    // The setting is removed so the later check shows whether the saver wrote it.
    product.remove(constants::kRegSystemRootFolder);
    {
        CDirTree saver(platform::ProgramKind::ScreenSaver);
        EXPECT_TRUE(saver.firstRun);
        // A screen saver does not scan and makes _Slideshow but not _Delete.
        EXPECT_FALSE(saver.scanEnabled);
        EXPECT_TRUE(platform::isDirectory(root + "/_Slideshow"));
        EXPECT_FALSE(platform::isDirectory(root + "/_Delete"));
        EXPECT_TRUE(platform::pathExists(root + "/_New/sample10.jpg")) << "samples are copied on a first run";
    }
    EXPECT_FALSE(product.contains(constants::kRegSystemRootFolder)) << "only the main program writes folders";
    CDirTree saverAgain(platform::ProgramKind::ScreenSaver);
    // What the first saver left behind makes the next start a repeat one.
    EXPECT_FALSE(saverAgain.firstRun);
}

TEST_F(DirTreeTest, BrowseAndMusicFolders)
{
    CDirTree tree;
    // With no browse folder set, the default is the folder that holds the root.
    EXPECT_EQ(tree.GetDefaultBrowseFolder(), platform::folderOf(root));
    tree.browseFolder = "/media/card";
    EXPECT_EQ(tree.GetDefaultBrowseFolder(), "/media/card");
    tree.SetInitialAudioFolder("/home/me/Songs");
    EXPECT_EQ(tree.GetInitialAudioFolder(), "/home/me/Songs");
}
