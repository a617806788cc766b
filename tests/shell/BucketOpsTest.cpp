/*
 * Exercises what CBucketDisplay and its CAssetBucketDB do with whole lists: loading display images
 * with a progress text and stopping on a key, adding folders and dialog-chosen files, combining
 * single-view edits, mapping red-eye clicks to picture points, saving and reading slideshow files,
 * writing ranks back into g_mainDB and handing the list to a player. HookedVideo lets a test act
 * at a known point of the loading loop, and progressPicture rebuilds the expected progress pixels
 * to compare with. StripLoadTest supplies five test pictures and StripSaveTest adds database
 * helpers; the file picker and message boxes are read through testsupport, and the player is set
 * through shell::screenOpeners.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <functional>

#include "Fakes.h"
#include "StripFixture.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "collection/CAssetVideo.h"
#include "imaging/XForm.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"
#include "shell/CHelpSystem.h"
#include "shell/ScreenOpeners.h"

using platform::Rect;

using striptests::StripTest;

namespace {

// Strip-mode area; its cells come out 120 pixels square, as the first loading test checks.
constexpr Rect kStripArea{10, 550, 750, 670};
// Window region holding both progress lines, which are written at (580,400) and (580,420);
// comparing this crop compares only the progress text.
const QRect kProgressText(575, 395, 330, 50);

// A video whose loading runs a hook first. Videos are made on the loop's own thread when their
// turn comes (pictures go to the workers as copies), so the hook acts at a known point of the
// loop: after the progress text for its own position was written.
class HookedVideo final : public CAssetVideo {
public:
    HookedVideo(const std::string& path, std::function<void()> hook) : CAssetVideo(path), m_hook(std::move(hook)) {}
    // The hook runs before the base load, so whatever it captures or posts happens during this
    // item's turn.
    bool LoadFull() override
    {
        if (m_hook)
            m_hook();
        return CAssetVideo::LoadFull();
    }

private:
    std::function<void()> m_hook;
};

// What a white window shows after the progress texts for items 0 to last were written over
// each other (the glyphs' antialiased edges below the text cells add up).
QImage progressPicture(int last, int count)
{
    QImage image(1024, 740, QImage::Format_RGB32);
    image.fill(Qt::white);
    // Every count from 0 to last is written at the same place, matching a window on which each
    // progress step wrote over the one before; progressPicture(5, 5) therefore ends with "5 of 5".
    for (int index = 0; index <= last; ++index) {
        platform::DeviceContext dc(image);
        dc.setBackgroundMode(platform::BackgroundMode::Opaque);
        dc.setBackgroundColour(platform::colourRef(197, 234, 238));
        dc.textOut(580, 400, "Loading Content: " + std::to_string(index) + " of " + std::to_string(count));
        dc.textOut(580, 420, std::string("Hit any key to STOP"));
    }
    return image.copy(kProgressText);
}

// Rows 0 to height / 3 - 1 take top and the rest bottom, both opaque: for 80 x 60 that is 20 rows
// over 40.
QImage topAndBottom(uint32_t top, uint32_t bottom, int width = 80, int height = 60)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor::fromRgb(bottom));
    for (int y = 0; y < height / 3; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, top | 0xFF000000u);
    return picture;
}

// Lists each edit's GetType in order, so a test can compare which edits were added and how many.
std::vector<int> editTypes(const CAssetBase& item)
{
    std::vector<int> types;
    for (const auto& edit : item.edits)
        types.push_back(edit->GetType());
    return types;
}

}  // namespace

class StripLoadTest : public StripTest {
protected:
    void SetUp() override
    {
        StripTest::SetUp();
        // Five 80 x 60 files, p0.bmp to p4.bmp, red over blue, are written for each test; fill and
        // the save tests build items from them.
        strip.Attach(&window, true, true, false, "", true, kStripArea);
        for (int i = 0; i < 5; ++i)
            paths.push_back(writePicture("p" + std::to_string(i) + ".bmp", topAndBottom(0xFF0000, 0x0000FF)));
    }

    // The five pictures, the one at hookAt a video that runs the hook when it loads.
    void fill(int hookAt, std::function<void()> hook)
    {
        for (int i = 0; i < 5; ++i) {
            std::unique_ptr<CAssetBase> item;
            // Only the item at hookAt becomes a HookedVideo; the others are plain pictures.
            if (i == hookAt)
                item = std::make_unique<HookedVideo>(paths[size_t(i)], hook);
            else
                item = std::make_unique<CAssetImage>(paths[size_t(i)]);
            strip.GetBucket()->Add(std::move(item), -1, nullptr);
        }
    }

    CBucketDisplay strip;
    std::vector<std::string> paths;
};

TEST_F(StripLoadTest, LoadingShowsItsProgressFromTheFirstItemToTheLast)
{
    QImage shownAtFirst;
    fill(0, [&] { shownAtFirst = window.surface().copy(kProgressText); });
    // These checks show that the crops for 0, 4 and 5 all differ, so the equalities below really
    // tell the counts apart.
    ASSERT_NE(progressPicture(0, 5), progressPicture(4, 5));
    ASSERT_NE(progressPicture(5, 5), progressPicture(4, 5));
    // A load that runs to the end returns 1.
    EXPECT_EQ(strip.GetBucket()->LoadDisplayImagesWithProgress(shell::windowProgress(&window)), 1);
    EXPECT_EQ(shownAtFirst, progressPicture(0, 5)) << "\"Loading Content: 0 of 5\" is up before item 0 loads";
    EXPECT_EQ(window.surface().copy(kProgressText), progressPicture(5, 5)) << "the count ends at the last item: \"5 of 5\"";
    // Items 1 to 4 are pictures, whose display images come back at 120 x 120; item 0 is the video.
    for (int i = 1; i < 5; ++i) {
        const Img32& shown = strip.GetAt(i)->displayImage;
        EXPECT_EQ(shown.width(), 120) << i;
        EXPECT_EQ(shown.height(), 120) << i;
    }
}

TEST_F(StripLoadTest, AKeyPressedWhileLoadingKeepsOnlyWhatWasLoaded)
{
    bool keyReachedWindow = false;
    class KeyWatch : public QObject {
    public:
        explicit KeyWatch(bool& seen) : m_seen(seen) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                m_seen = true;
            return false;
        }
        bool& m_seen;
    } watch(keyReachedWindow);
    window.installEventFilter(&watch);
    // The key waits from item 1's loading on, so the pump before item 2 finds it.
    fill(1, [&] { QCoreApplication::postEvent(&window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier)); });
    // A stopped load returns 0 and keeps only items 0 and 1, dropping the three not yet reached;
    // the loading loop takes the key, so the window's filter never sees it.
    EXPECT_EQ(strip.GetBucket()->LoadDisplayImagesWithProgress(shell::windowProgress(&window)), 0);
    EXPECT_EQ(strip.GetCount(), 2);
    EXPECT_TRUE(strip.GetAt(0)->displayImage.hasPixels());
    EXPECT_FALSE(keyReachedWindow) << "the key only stops the loading";
    window.removeEventFilter(&watch);
}

TEST_F(StripLoadTest, AListShortenedWhileLoadingIsReadAnew)
{
    CAssetBucketDB& list = *strip.GetBucket();
    // TruncateFrom is queued on a zero timer, so it runs when the loop processes events after item
    // 1's turn; the loop then goes on with the two items left and still returns 1.
    fill(1, [&] { QTimer::singleShot(0, &window, [&] { list.TruncateFrom(2); }); });
    EXPECT_EQ(list.LoadDisplayImagesWithProgress({}), 1);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(StripLoadTest, PicturesRenderedAwayComeBackWithTheirEditsAndSizes)
{
    CAssetBucketDB& list = *strip.GetBucket();
    for (const std::string& path : paths) {
        auto item = std::make_unique<CAssetImage>(path);
        item->topic = "Trip";
        // Each item gets a 90-degree left turn and a topic; the test checks that both survive the
        // load, which works on copies.
        auto turn = std::make_unique<CXFormRotateCCW>();
        turn->SetAngle(90);
        item->AddEdit(std::move(turn));
        list.Add(std::move(item), -1, nullptr);
    }
    CAssetBase* first = list.GetAt(0);
    EXPECT_EQ(list.LoadDisplayImagesWithProgress({}), 1);
    ASSERT_EQ(list.GetCount(), 5);
    EXPECT_EQ(list.GetAt(0), first) << "the list keeps its own items";
    for (int i = 0; i < 5; ++i) {
        const CAssetBase& item = *list.GetAt(i);
        // The edited size is the turned size: 80 x 60 becomes 60 x 80.
        EXPECT_EQ(item.editedWidth, 60) << i;
        EXPECT_EQ(item.editedHeight, 80) << i;
        EXPECT_EQ(item.topic, "Trip");
        ASSERT_TRUE(item.displayImage.hasPixels());
        // 80 x 60, red on top, turned a quarter to the left: red on the left, fitted as 90 x 120.
        EXPECT_EQ(item.displayImage.pixel(20, 60), 0xFF0000u) << i;
        EXPECT_EQ(item.displayImage.pixel(90, 60), 0x0000FFu) << i;
    }
}

TEST_F(StripLoadTest, AddingAFolderTakesItsPlainFilesButThumbsDb)
{
    const std::string folder = root + "/../incoming";
    // Both spellings of thumbs.db are skipped, so with only them in the folder nothing is added
    // and the list is not loaded again: item 0 still has no pixels.
    testsupport::writeFile(folder + "/thumbs.db", "cache");
    testsupport::writeFile(folder + "/Thumbs.DB", "cache");
    strip.GetBucket()->Add(std::make_unique<CAssetImage>(paths[0]), -1, nullptr);
    strip.AddFolder(folder, &window);
    EXPECT_EQ(strip.GetCount(), 1);
    EXPECT_FALSE(strip.GetAt(0)->displayImage.hasPixels()) << "nothing added: no reload";

    writePicture("one.bmp", topAndBottom(0xFF0000, 0x00FF00), "incoming");
    // The picture in the subfolder is not taken, only the folder's own files; items taken from a
    // folder are marked as managed files.
    writePicture("deeper.bmp", topAndBottom(0xFF0000, 0x00FF00), "incoming/sub");
    strip.AddFolder(folder, &window);
    ASSERT_EQ(strip.GetCount(), 2) << "the one picture, not the subfolder's";
    EXPECT_TRUE(strip.GetAt(1)->managedFile);
    EXPECT_TRUE(strip.GetAt(0)->displayImage.hasPixels()) << "the list was loaded again";
}

TEST_F(StripLoadTest, TheFileDialogAddsUnmanagedFilesAndRemembersTheirFolder)
{
    const std::string folder = platform::folderOf(paths[0]);
    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.files = {paths[1], paths[2]};
    chosen.folder = folder;
    // The picker answers each request with the next queued result and records the request; with
    // the queue empty the dialog counts as cancelled, which the second call below uses.
    testsupport::filePicker().results.push_back(chosen);
    const std::string startFolder = tree->GetDefaultBrowseFolder();

    strip.AddFilesViaDialog(&window);
    ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
    const platform::FileDialogRequest& request = testsupport::filePicker().requests[0];
    // The dialog starts in the tree's default browse folder and its filter offers both pictures
    // and videos.
    EXPECT_EQ(request.startFolder, startFolder);
    EXPECT_NE(request.filter.find("*.jpg"), std::string::npos);
    EXPECT_NE(request.filter.find("*.avi"), std::string::npos);
    ASSERT_EQ(strip.GetCount(), 2);
    // Dialog-chosen files are not managed, unlike folder ones, and they are loaded at once.
    EXPECT_FALSE(strip.GetAt(0)->managedFile);
    EXPECT_TRUE(strip.GetAt(1)->displayImage.hasPixels());
    EXPECT_EQ(tree->GetDefaultBrowseFolder(), folder);

    strip.AddFilesViaDialog(&window);  // the script is empty: the user cancels
    EXPECT_EQ(strip.GetCount(), 2);
    // After the cancel tree->browseFolder is empty and no message box has been shown.
    EXPECT_TRUE(tree->browseFolder.empty());
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());

    // "All files" lets anything be picked: what the collection does not take is told, once.
    testsupport::writeFile(folder + "/song.mp3", "ID3 music");
    // Of the two files only the picture is added; the other is named in a single message with the
    // count.
    chosen.files = {paths[0], folder + "/song.mp3"};
    testsupport::filePicker().results.push_back(chosen);
    strip.AddFilesViaDialog(&window);
    EXPECT_EQ(strip.GetCount(), 3);
    EXPECT_EQ(testsupport::messageBoxes().texts,
              std::vector<std::string>{"1 file was left out: not a picture or video:\nsong.mp3"});
}

TEST_F(StripLoadTest, EditsOfTheSingleViewCombineAsEachKindDoes)
{
    struct Case {
        const char* name;
        std::function<void(CBucketDisplay&)> edit;
        std::vector<int> types;
        std::function<void(const CAssetBase&)> check;
    };
    auto none = [](const CAssetBase&) {};
    // Each case: the edits made, the edit types expected afterwards in order, and a check of the
    // kept value. Mirror adds a new edit on every call; a second automatic correction adds
    // nothing; brightness and contrast add their amounts into one edit, brightness held at 255
    // (200 + 200); turns add up modulo 360 (90 + 270 + 90 = 450, kept as 90); a second zoom
    // replaces the first; four different looks give four edits; RestoreCurrent removes every edit.
    const Case cases[] = {
        {"mirror twice", [](CBucketDisplay& s) { s.ApplyMirror(); s.ApplyMirror(); }, {13, 13}, none},
        {"automatic correction twice", [](CBucketDisplay& s) { s.ApplyAutoCorrect(); s.ApplyAutoCorrect(); }, {9}, none},
        {"brightness 5 and 5", [](CBucketDisplay& s) { s.AddBrightness(5); s.AddBrightness(5); }, {15},
         [](const CAssetBase& i) { EXPECT_EQ(static_cast<const CXFormBrightness&>(*i.edits[0]).delta, 10); }},
        {"contrast -20 and 5", [](CBucketDisplay& s) { s.AddContrast(-20); s.AddContrast(5); }, {16},
         [](const CAssetBase& i) { EXPECT_EQ(static_cast<const CXFormContrast&>(*i.edits[0]).contrast, -15); }},
        {"brightness past the limit", [](CBucketDisplay& s) { s.AddBrightness(200); s.AddBrightness(200); }, {15},
         [](const CAssetBase& i) { EXPECT_EQ(static_cast<const CXFormBrightness&>(*i.edits[0]).delta, 255); }},
        {"quarter turns add up", [](CBucketDisplay& s) { s.RotateCurrent(90); s.RotateCurrent(270); s.RotateCurrent(90); },
         {1}, [](const CAssetBase& i) { EXPECT_EQ(static_cast<const CXFormRotateCCW&>(*i.edits[0]).degrees, 90); }},
        {"zoom set twice", [](CBucketDisplay& s) { s.SetCurrentSRT(2, 0, 0, 0); s.SetCurrentSRT(1.5f, 0.25f, 0.1f, 0); },
         {11}, [](const CAssetBase& i) { EXPECT_EQ(static_cast<const CXFormSRT&>(*i.edits[0]).scale, 1.5f); }},
        {"each look once", [](CBucketDisplay& s) { s.ApplySepia(); s.ApplyBlackWhite(); s.ApplySharpen(); s.ApplyDespeckle(); },
         {12, 4, 5, 14}, none},
        {"restore drops everything", [](CBucketDisplay& s) { s.ApplySepia(); s.RotateCurrent(90); s.RestoreCurrent(); },
         {}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBucketDisplay single;
        // Single view over a 320 x 240 area, the mode where edits are made.
        single.Attach(&window, true, false, true, "", true, Rect{100, 100, 420, 339});
        single.AddByWildcard(paths[0]);
        c.edit(single);
        EXPECT_EQ(editTypes(*single.GetAt(0)), c.types);
        c.check(*single.GetAt(0));
    }

    CBucketDisplay stripView;
    stripView.Attach(&window, true, true, false, "", true, kStripArea);
    stripView.AddByWildcard(paths[0]);
    stripView.ApplyMirror();
    stripView.RotateCurrent(90);
    EXPECT_TRUE(stripView.GetAt(0)->edits.empty()) << "edits belong to the single view";
}

TEST_F(StripLoadTest, AnEditShowsAtOnceTheRightWayUp)
{
    CBucketDisplay single;
    single.Attach(&window, true, false, true, "", true, Rect{100, 100, 420, 339});
    single.AddByWildcard(paths[0]);
    // The 80 x 60 picture fills the 320 x 240 area at four times its size, so red covers rows 100
    // to 179 before the turn.
    single.Draw();
    EXPECT_EQ(window.pixel(300, 110), 0xFF0000u);
    // No Draw follows: the edit itself repaints the window, and a 180-degree turn brings the blue
    // bottom to the top.
    single.RotateCurrent(180);
    EXPECT_EQ(window.pixel(300, 110), 0x0000FFu) << "turned over: the blue part comes to the top";
    EXPECT_EQ(window.pixel(300, 330), 0xFF0000u);
}

TEST_F(StripLoadTest, ARedEyeClickLandsOnTheFullPicturesPoint)
{
    const std::string wide = writePicture("wide.bmp", topAndBottom(0xFF0000, 0x0000FF, 600, 400));
    const std::string square = writePicture("square.bmp", topAndBottom(0xFF0000, 0x0000FF, 400, 400));
    struct Case {
        const char* name;
        std::string path;
        float zoom;  // 0: no zoom edit
        platform::Point click;
        platform::Point expected;
    };
    // The single area is 300 x 200. The 600 x 400 picture shows at half size, so a click doubles:
    // (150,100) gives (300,200). The 400 x 400 one shows as 200 x 200 with 50-pixel margins left
    // and right, so (150,100) gives ((150 - 50) * 2, 200) = (200,200) and a margin click falls
    // outside at -50. With zoom 2 the offset from the centre doubles again: (75,50) gives 300 - 75
    // * 2 * 2 = 0 and 200 - 50 * 2 * 2 = 0. Zoom 1 maps as no zoom.
    const Case cases[] = {
        {"centre", wide, 0, {150, 100}, {300, 200}},
        {"corner", wide, 0, {0, 0}, {0, 0}},
        {"square picture with margins", square, 0, {150, 100}, {200, 200}},
        {"left margin", square, 0, {25, 100}, {-50, 200}},
        {"zoomed 2x, centre stays", wide, 2.0f, {150, 100}, {300, 200}},
        {"zoomed 2x, quarter point to the corner", wide, 2.0f, {75, 50}, {0, 0}},
        {"unit zoom", wide, 1.0f, {225, 150}, {450, 300}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBucketDisplay single;
        single.Attach(&window, true, false, true, "", true, Rect{0, 0, 300, 199});
        single.AddByWildcard(c.path);
        if (c.zoom != 0)
            single.SetCurrentSRT(c.zoom, 0, 0, 0);
        single.AddRedEyeAt(c.click.x, c.click.y);
        const auto* redEye = static_cast<const CXFormRedEye*>(single.GetAt(0)->FindEdit(kXFormRedEye));
        ASSERT_NE(redEye, nullptr);
        EXPECT_EQ(redEye->point, c.expected);
        // A new red-eye edit starts at strength 0.
        EXPECT_EQ(redEye->strength, 0);
    }
}

class StripSaveTest : public StripLoadTest {
protected:
    // Show files go under the asset root's _Slideshow folder.
    std::string showPath(const std::string& name) const { return tree->assetRoot + "/_Slideshow/" + name; }

    // A picture of the collection, stored in the database.
    std::string storedPicture(const std::string& name, AssetGuid guid)
    {
        // Writes a green-over-blue picture and enters it in g_mainDB under guid as an unmanaged
        // file, so AddFile later finds it as a stored item.
        const std::string path = writePicture(name, topAndBottom(0x00FF00, 0x0000FF));
        auto item = std::make_unique<CAssetImage>(path);
        item->guid = guid;
        item->managedFile = false;
        g_mainDB->Add(std::move(item));
        return path;
    }

    std::vector<AssetGuid> guidsInPackage(const std::string& path)
    {
        // Reads the package back into a fresh list and returns each item's guid in order; a failed
        // read also fails the calling test.
        CAssetBucketDB back;
        EXPECT_TRUE(back.ReadPackage(path));
        std::vector<AssetGuid> guids;
        for (int i = 0; i < back.GetCount(); ++i)
            guids.push_back(back.GetAt(i)->guid);
        return guids;
    }
};

TEST_F(StripSaveTest, SavingOverAStoredShowThrowsTheOldEntryAwayAndEntersTheNewOne)
{
    // A show entry already stored at this path, ranked three stars, is replaced by the plain save:
    // it becomes thrown away and a new slideshow entry is appended with a new guid, topic
    // "_SLIDESHOW" and a date.
    const std::string path = showPath("trip.qvr");
    auto old = std::make_unique<CAssetSlideShow>(path);
    old->guid = dbtests::guidOf(77);
    old->rank = kRankThreeStars;
    g_mainDB->Add(std::move(old));
    strip.AddFile(paths[0], false);
    strip.AddFile(paths[1], false);

    ASSERT_TRUE(strip.SaveAsSlideShowFile(path));
    ASSERT_EQ(g_mainDB->GetCount(), 2);
    EXPECT_EQ(g_mainDB->GetAt(0)->rank, kRankThrowAway);
    const CAssetBase& added = *g_mainDB->GetAt(1);
    EXPECT_EQ(added.GetType(), CAssetBase::kTypeSlideShow);
    EXPECT_EQ(added.path, path);
    EXPECT_EQ(added.topic, "_SLIDESHOW");
    EXPECT_NE(added.guid, dbtests::guidOf(77));
    EXPECT_GT(added.date, 0);

    // The sized form leaves the older entry as it is.
    g_mainDB->GetAt(0)->rank = kRankThreeStars;
    // The sized save appends another entry and leaves the older one's rank as set.
    ASSERT_TRUE(strip.SaveAsSlideShowFileSized(320, 240, path));
    EXPECT_EQ(g_mainDB->GetCount(), 3);
    EXPECT_EQ(g_mainDB->GetAt(0)->rank, kRankThreeStars);
}

TEST_F(StripSaveTest, ASaveThatFailsLeavesTheCollectionAlone)
{
    // The folder does not exist, so writing fails.
    const std::string path = root + "/no such folder/trip.qvr";
    auto old = std::make_unique<CAssetSlideShow>(path);
    old->rank = kRankTwoStars;
    g_mainDB->Add(std::move(old));
    const AssetGuid stored = dbtests::guidOf(5);
    strip.AddFile(storedPicture("kept.bmp", stored), false);
    strip.AddFile(paths[0], false);

    EXPECT_FALSE(strip.SaveAsSlideShowFile(path));
    EXPECT_EQ(g_mainDB->GetCount(), 2);
    EXPECT_EQ(g_mainDB->GetAt(0)->rank, kRankTwoStars);
    EXPECT_EQ(strip.GetAt(0)->guid, stored) << "identities lent for the write come back";

    CBucketDisplay empty;
    // A display with no items saves nothing and makes no file.
    EXPECT_FALSE(empty.SaveAsSlideShowFile(showPath("empty.qvr")));
    EXPECT_FALSE(platform::pathExists(showPath("empty.qvr")));
}

TEST_F(StripSaveTest, CollectionItemsGetNewIdentitiesInTheFileOnlyWhenTheShowMixesInNewOnes)
{
    const AssetGuid stored = dbtests::guidOf(41);
    const std::string storedPath = storedPicture("stored.bmp", stored);

    // With only collection items the package keeps their stored guids.
    CBucketDisplay only;
    only.AddFile(storedPath, false);
    ASSERT_EQ(only.GetAt(0)->guid, stored) << "a collection file comes as its stored item";
    ASSERT_TRUE(only.SaveAsSlideShowFileSized(320, 240, showPath("only.qvr")));
    EXPECT_EQ(guidsInPackage(showPath("only.qvr")), std::vector<AssetGuid>{stored});

    strip.AddFile(storedPath, false);
    strip.AddFile(paths[0], false);
    const AssetGuid fresh = strip.GetAt(1)->guid;
    // With a new file mixed in, the stored item gets a fresh non-null guid in the package while
    // the new item keeps its own, and the list itself keeps the stored guid.
    ASSERT_TRUE(strip.SaveAsSlideShowFileSized(320, 240, showPath("mixed.qvr")));
    const std::vector<AssetGuid> inFile = guidsInPackage(showPath("mixed.qvr"));
    ASSERT_EQ(inFile.size(), 2u);
    EXPECT_NE(inFile[0], stored);
    EXPECT_FALSE(inFile[0].isNull());
    EXPECT_EQ(inFile[1], fresh);
    EXPECT_EQ(strip.GetAt(0)->guid, stored) << "the list keeps its identities";
}

TEST_F(StripSaveTest, ShowFilesAreReadAsTheirFirstValueSays)
{
    // The first value of a show file picks how it is read: 1000 and above as a package, lower
    // values as a list; the cases sit on both sides of 1000.
    for (const auto& [value, packaged] : {std::pair{11, false}, {999, false}, {1000, true}, {1011, true}})
        EXPECT_EQ(CBucketDisplay::IsPackagedShow(value), packaged) << value;

    CBucketDisplay source;
    source.AddFile(paths[0], false);
    source.AddFile(paths[1], false);
    ASSERT_TRUE(source.GetBucket()->SaveSlideShowList(showPath("list.kvs")));
    ASSERT_TRUE(source.SaveAsSlideShowFileSized(320, 240, showPath("package.qvr")));

    CBucketDisplay target;
    // LoadBucketFile appends: the list file adds two items naming the original paths, and the
    // package adds two more that point to copies unpacked as ordinary files.
    EXPECT_TRUE(target.LoadBucketFile(showPath("list.kvs")));
    EXPECT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target.GetAt(0)->path, paths[0]) << "a list file names the collection's files";
    EXPECT_TRUE(target.LoadBucketFile(showPath("package.qvr")));
    ASSERT_EQ(target.GetCount(), 4);
    EXPECT_NE(target.GetAt(2)->path, paths[0]) << "a package brings its own copies";
    EXPECT_TRUE(platform::isRegularFile(target.GetAt(2)->path));

    // A two-byte file and a missing one both fail and add nothing.
    testsupport::writeFile(showPath("short.qvr"), "ab");
    EXPECT_FALSE(target.LoadBucketFile(showPath("short.qvr")));
    EXPECT_FALSE(target.LoadBucketFile(showPath("missing.qvr")));
    EXPECT_EQ(target.GetCount(), 4);
}

TEST_F(StripSaveTest, HandingTheListBackFindsItsItemsAgainAfterThePurge)
{
    // A thrown-away record with no file, then two stored pictures; FillFromTopic with an empty
    // topic and kRankUnranked takes only the two pictures.
    auto thrown = std::make_unique<CAssetImage>();
    thrown->guid = dbtests::guidOf(1);
    thrown->rank = kRankThrowAway;
    thrown->managedFile = false;
    g_mainDB->Add(std::move(thrown));
    storedPicture("a.bmp", dbtests::guidOf(2));
    storedPicture("b.bmp", dbtests::guidOf(3));

    CBucketDisplay box;
    box.Attach(&window, true, true, false, "", true, kStripArea);
    box.FillFromTopic("", kRankUnranked);
    ASSERT_EQ(box.GetCount(), 2);
    box.GetAt(0)->rank = kRankBlueRibbon;
    // StoreProcessed writes the box's ranks back and purges thrown-away records, so database
    // indices shift; GetDbIndex must then lead each box item to its own record, checked here by
    // guid.
    box.StoreProcessed(false);

    ASSERT_EQ(g_mainDB->GetCount(), 2) << "the thrown-away record is purged";
    for (int i = 0; i < box.GetCount(); ++i) {
        const int index = box.GetBucket()->GetDbIndex(i);
        ASSERT_GE(index, 0);
        EXPECT_EQ(g_mainDB->GetAt(index)->guid, box.GetAt(i)->guid) << "item " << i;
    }
    const int ribbon = g_mainDB->FindByGuid(box.GetAt(0)->guid);
    EXPECT_EQ(g_mainDB->GetAt(ribbon)->rank, kRankBlueRibbon);

    // A box item marked thrown away leaves both the box and the database on the next store.
    box.GetAt(1)->rank = kRankThrowAway;
    box.StoreProcessed(false);
    EXPECT_EQ(box.GetCount(), 1) << "thrown-away items leave the box";
    EXPECT_EQ(g_mainDB->GetCount(), 1);
}

TEST_F(StripTest, PlayingAsksThePlayerAndReportsWhetherTheShowRanToItsEnd)
{
    CBucketDisplay strip;
    // With no player set and no owner, PlayModal returns 1, the same answer as for a player that
    // cannot be made.
    EXPECT_EQ(strip.PlayModal(nullptr, false), 1) << "no player: as when it cannot be made";

    std::vector<shell::PlayRequest> asked;
    shell::PlayResult answer;
    // The player hook records each request and returns the current answer.
    shell::screenOpeners().player = [&](const shell::PlayRequest& request) {
        asked.push_back(request);
        return answer;
    };
    struct Case {
        int result;
        bool escaped;
        int expected;
    };
    // PlayModal returns 0 only when the player answers 1 without escape; every other answer here
    // gives 1.
    for (const Case c : {Case{1, false, 0}, Case{2, false, 1}, Case{1, true, 1}, Case{2, true, 1}}) {
        answer = shell::PlayResult{c.result, c.escaped};
        EXPECT_EQ(strip.PlayModal(&window, true), c.expected) << c.result << " " << c.escaped;
    }
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[0].source, &strip);
    EXPECT_EQ(asked[0].owner, &window);
    EXPECT_TRUE(asked[0].loop);
    EXPECT_FALSE(asked[0].rect.has_value()) << "full screen";

    answer = shell::PlayResult{1, false};
    // PlayModalFrom passes its rectangle and asks for no looping.
    EXPECT_EQ(strip.PlayModalFrom(Rect{10, 20, 330, 260}, &window), 1);
    ASSERT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked[4].rect, (Rect{10, 20, 330, 260}));
    EXPECT_FALSE(asked[4].loop);
    // Clearing the global hook keeps later tests from calling this lambda and its captured locals.
    shell::screenOpeners().player = nullptr;
}
