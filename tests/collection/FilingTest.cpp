/*
 * Checks the naming rules in safenames and how CDirTree files items on disk. The pure cases show
 * which names may become a folder entry, a topic folder, or a topic taken from a show file. The
 * fixture cases make picture files in _New, call FileAssetIntoFolder, and check where each file
 * lands, what topic it keeps and which code a failure returns. The last test covers
 * MoveToDeleteFolder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include "collection/SafeNames.h"
#include "DbFixtures.h"
#include "Fakes.h"

using dbtests::picture;

namespace {

class FilingTest : public dbtests::DbTest {
protected:
    // A picture item whose file lies in "_New".
    std::unique_ptr<CAssetImage> newItem(const std::string& name, const std::string& topic, int rank)
    {
        // Each file holds its own name, so moved files can be told apart.
        const std::string path = root + "/_New/" + name;
        testsupport::writeFile(path, "picture " + name);
        auto item = picture(1, topic, rank, 0, 0, path);
        return item;
    }
};

}  // namespace

TEST(SafeNamesTest, EntryNamesNeverLeaveTheirFolder)
{
    // Only the part after the last slash or backslash is kept. ., .., an empty name, a trailing
    // separator, a colon, or a control character such as tab or DEL gives empty, while UTF-8
    // letters and ? and * pass.
    const std::pair<const char*, const char*> cases[] = {
        {"Trip", "Trip"},
        {"music/song.mp3", "song.mp3"},
        {"C:\\Music\\song.mp3", "song.mp3"},
        {"../../etc/passwd", "passwd"},
        {"a\\..", ""},
        {".", ""},
        {"..", ""},
        {"", ""},
        {"dir/", ""},
        {"a:b", ""},
        {"tab\there", ""},
        {"del\x7f", ""},
        {"Caf\xc3\xa9 \xe2\x98\x95", "Caf\xc3\xa9 \xe2\x98\x95"},
        {"what?*.jpg", "what?*.jpg"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(safenames::cleanEntryName(name), expected) << name;
}

TEST_F(FilingTest, TopicFolderNamesAreCleanedAndNeverSpecial)
{
    // On top of those rules, special folders match without case, a leading dot is refused, and a
    // path keeps only its last part.
    const std::pair<const char*, const char*> cases[] = {
        {"Trip", "Trip"},   {"_delete", ""},        {"_Data", ""},   {"kvt", ""},
        {"_New", ""},       {".hidden", ""},        {"a/b", "b"},    {"x:y", ""},
        {"..", ""},         {"My Holiday", "My Holiday"},
    };
    for (const auto& [topic, expected] : cases)
        EXPECT_EQ(safenames::topicFolderName(topic, tree->specialFolders), expected) << topic;
}

TEST_F(FilingTest, ShowFileNamesGiveUpperCaseTopicsThatCanBeFolders)
{
    // The folder and the final extension are dropped, and only ASCII letters are upper-cased. A
    // trailing ? is dropped and an inner * becomes a blank, following the forbidden-character
    // rule. Anything that cannot name a topic folder gives NO TOPIC.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/Beach Trip.qvr", "BEACH TRIP"},
        {"C:\\shows\\Beach Trip.qvr", "BEACH TRIP"},
        // Only ASCII letters fold, as topic folders are found: the topic files into a folder
        // "Caf\xC3\xA9" the user has, whatever case the rest of it is in.
        {"/x/caf\xC3\xA9.tar.qvr", "CAF\xC3\xA9.TAR"},
        {"/x/istanbul.qvr", "ISTANBUL"},
        {"/x/NoExtension", "NOEXTENSION"},
        {"/x/what?.qvr", "WHAT"},
        {"/x/a*b.qvr", "A B"},
        // Names that cannot be a topic's folder.
        {"/x/.qvr", "NO TOPIC"},
        {"/x/..qvr", "NO TOPIC"},
        {"/x/...", "NO TOPIC"},
        {"/x/", "NO TOPIC"},
        {"/x/_delete.qvr", "NO TOPIC"},
        {"/x/_Slideshow.qvr", "NO TOPIC"},
        {"/x/tab\there.qvr", "NO TOPIC"},
    };
    // In this locale the i in istanbul must still become a plain I, so the case folding does not
    // depend on the locale.
    testsupport::TurkishLocale turkish;
    for (const auto& [path, topic] : cases)
        EXPECT_EQ(safenames::topicFromShowFileName(path, tree->specialFolders), topic) << path;
}

TEST_F(FilingTest, ForbiddenCharactersBecomeBlanksOrGoAtTheEnd)
{
    // Inner forbidden characters become blanks and a trailing one is dropped, so <>| gives two
    // blanks. The result tells whether anything changed.
    const std::pair<const char*, const char*> cases[] = {
        {"trip: day 1?", "trip  day 1"}, {"a/b\\c", "a b c"}, {"<>|", "  "}, {"plain", "plain"}, {"", ""},
    };
    for (const auto& [typed, kept] : cases) {
        std::string text = typed;
        EXPECT_EQ(safenames::replaceForbiddenCharacters(text), std::string(typed) != kept) << typed;
        EXPECT_EQ(text, kept) << typed;
    }
}

TEST_F(FilingTest, FilesIntoTopicAndRankFolders)
{
    // The lowercase folders exist beforehand, so Trip files into trip/threestars instead of making
    // a second folder.
    ASSERT_EQ(::mkdir((root + "/trip").c_str(), 0777), 0);
    ASSERT_EQ(::mkdir((root + "/trip/threestars").c_str(), 0777), 0);
    struct Case {
        const char* name;
        const char* topic;
        int rank;
        const char* folder;  // under the root
        const char* topicAfter;
    };
    // The topic text is kept as typed; only the folder name is cleaned. Unusable topics file under
    // NO TOPIC, ../../escape keeps only escape inside the root, and the old five-star rank has its
    // own old_FiveStars folder.
    const Case cases[] = {
        {"a.jpg", "Zoo", kRankBlueRibbon, "/Zoo/BlueRibbon", "Zoo"},
        {"b.jpg", "Trip", kRankThreeStars, "/trip/threestars", "Trip"},
        {"c.jpg", "TRIP", kRankOneStar, "/trip/OneStar", "TRIP"},
        {"d.jpg", "", kRankUnranked, "/NO TOPIC/Unranked", "NO TOPIC"},
        {"e.jpg", "../../escape", kRankTwoStars, "/escape/TwoStars", "../../escape"},
        {"f.jpg", "_Delete", kRankUnranked, "/NO TOPIC/Unranked", "_Delete"},
        {"g.jpg", "a:b", kRankUnranked, "/NO TOPIC/Unranked", "a:b"},
        {"h.jpg", "..", kRankUnranked, "/NO TOPIC/Unranked", ".."},
        {"i.jpg", "Old", kRankOldFiveStars, "/Old/old_FiveStars", "Old"},
    };
    for (const Case& c : cases) {
        auto item = newItem(c.name, c.topic, c.rank);
        const std::string from = item->path;
        // 0 means the item was filed, and its path is updated to the new place.
        EXPECT_EQ(tree->FileAssetIntoFolder(item.get()), 0) << c.name;
        EXPECT_EQ(item->path, root + c.folder + "/" + c.name) << c.name;
        EXPECT_EQ(item->topic, c.topicAfter) << c.name;
        EXPECT_TRUE(platform::isRegularFile(item->path)) << c.name;
        EXPECT_FALSE(platform::pathExists(from)) << c.name << ": a managed file is moved";
    }
    EXPECT_FALSE(platform::pathExists(root + "/Trip")) << "one folder for Trip and trip";
    EXPECT_FALSE(platform::pathExists(testsupport::testRoot() + "/escape"));
}

TEST_F(FilingTest, NeverReplacesAFileAndCopiesUnmanagedOnes)
{
    // x.jpg is already taken, so the moved file becomes x_2.jpg and the existing one is untouched.
    testsupport::writeFile(root + "/Trip/Unranked/x.jpg", "already here");
    auto moved = newItem("x.jpg", "Trip", kRankUnranked);
    ASSERT_EQ(tree->FileAssetIntoFolder(moved.get()), 0);
    EXPECT_EQ(moved->path, root + "/Trip/Unranked/x_2.jpg");
    EXPECT_EQ(testsupport::readFileText(root + "/Trip/Unranked/x.jpg"), "already here");

    const std::string outside = testsupport::makeTempFolder("elsewhere") + "/x.jpg";
    testsupport::writeFile(outside, "user's own");
    auto copied = picture(2, "Trip", kRankUnranked, 0, 0, outside);
    // An unmanaged file is copied, not moved. With x and x_2 taken it becomes x_3, the original
    // stays, and the item becomes managed.
    copied->managedFile = false;
    ASSERT_EQ(tree->FileAssetIntoFolder(copied.get()), 0);
    EXPECT_EQ(copied->path, root + "/Trip/Unranked/x_3.jpg");
    EXPECT_EQ(testsupport::readFileText(copied->path), "user's own");
    EXPECT_EQ(testsupport::readFileText(outside), "user's own") << "the original stays";
    EXPECT_TRUE(copied->managedFile) << "the copy is the collection's";

    // Filed again where it already is: nothing moves.
    ASSERT_EQ(tree->FileAssetIntoFolder(copied.get()), 0);
    EXPECT_EQ(copied->path, root + "/Trip/Unranked/x_3.jpg");
}

TEST_F(FilingTest, FailuresLeaveTheItemWhereItWas)
{
    // The codes are -1 for no item, -3 for the topic folder, -4 for the rank folder or a rank
    // without one, and -5 for the move itself. In every case the item's path stays as it was.
    EXPECT_EQ(tree->FileAssetIntoFolder(nullptr), -1);

    // Plain files stand where the Blocked topic folder and the Half rank folder would be made.
    testsupport::writeFile(root + "/Blocked", "a file where the topic folder would go");
    testsupport::writeFile(root + "/Half/OneStar", "a file where the rank folder would go");
    struct Case {
        const char* name;
        const char* topic;
        int rank;
        int expected;
    };
    const Case cases[] = {
        {"topic folder cannot be made", "Blocked", kRankUnranked, -3},
        {"rank folder cannot be made", "Half", kRankOneStar, -4},
        {"a rank without a folder", "Trip", kRankUnknown, -4},
        {"a negative rank", "Trip", -1, -4},
    };
    for (const Case& c : cases) {
        auto item = newItem("k.jpg", c.topic, c.rank);
        const std::string from = item->path;
        EXPECT_EQ(tree->FileAssetIntoFolder(item.get()), c.expected) << c.name;
        EXPECT_EQ(item->path, from) << c.name;
        EXPECT_TRUE(platform::isRegularFile(from)) << c.name;
    }
    EXPECT_TRUE(platform::listDirectory(root + "/Trip", platform::ListFlags::Files).empty())
        << "nothing lands in the topic folder itself";

    // A source file that is not there fails at the move.
    auto gone = picture(3, "Trip", kRankUnranked, 0, 0, root + "/_New/gone.jpg");
    EXPECT_EQ(tree->FileAssetIntoFolder(gone.get()), -5);
    EXPECT_EQ(gone->path, root + "/_New/gone.jpg");

    // Rename is forced to fail with EACCES, and the hook is cleared right after the call so the
    // rest of the test uses the real rename.
    platform::setRenameFunctionForTesting([](const std::string&, const std::string&) {
        errno = EACCES;
        return -1;
    });
    auto refused = newItem("r.jpg", "Trip", kRankUnranked);
    EXPECT_EQ(tree->FileAssetIntoFolder(refused.get()), -5);
    platform::setRenameFunctionForTesting({});
    EXPECT_EQ(refused->path, root + "/_New/r.jpg");
    EXPECT_TRUE(platform::isRegularFile(refused->path));
}

TEST_F(FilingTest, ThrownAwayFilesKeepTheirNamesUnique)
{
    testsupport::writeFile(root + "/_New/a/IMG_0001.jpg", "first");
    testsupport::writeFile(root + "/_New/b/IMG_0001.jpg", "second");
    // The second IMG_0001.jpg clashes in _Delete and comes back as IMG_1.jpg; each call returns
    // the file's new path.
    EXPECT_EQ(tree->MoveToDeleteFolder(root + "/_New/a/IMG_0001.jpg"), root + "/_Delete/IMG_0001.jpg");
    EXPECT_EQ(tree->MoveToDeleteFolder(root + "/_New/b/IMG_0001.jpg"), root + "/_Delete/IMG_1.jpg");
    EXPECT_EQ(testsupport::readFileText(root + "/_Delete/IMG_0001.jpg"), "first");
    EXPECT_EQ(testsupport::readFileText(root + "/_Delete/IMG_1.jpg"), "second");
    // A file already moved or an empty path gives an empty string.
    EXPECT_EQ(tree->MoveToDeleteFolder(root + "/_New/a/IMG_0001.jpg"), "") << "already gone";
    EXPECT_EQ(tree->MoveToDeleteFolder(""), "");
}
