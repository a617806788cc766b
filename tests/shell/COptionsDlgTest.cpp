/*
 * Tests COptionsDlg against a small collection on disk and in g_mainDB. It covers how the help
 * duration and check-box settings are stored, the reconcile (a clean, or a clean with import) with
 * its status line and its cancel, the folders to search, unprocessing one topic or everything, and
 * the announcement of collection changes when the dialog closes. Controls are found by an object
 * name equal to their numeric id. Buttons are clicked directly, and each click runs its handler to
 * the end before the next line checks files, registry values and globals. Long updates are watched
 * through followStatus, which samples the status label whenever the update lets the event loop
 * run. Message boxes, the file picker and the shell are testsupport objects whose queued results
 * and records the tests fill and read.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <set>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "Fakes.h"
#include "TestEnv.h"
#include "tests/collection/DbFixtures.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "platform/Folders.h"
#include "platform/Settings.h"
#include "shell/COptionsDlg.h"
#include "shell/CollectionChanges.h"
#include "shell/ProgramOptions.h"

namespace fs = std::filesystem;

namespace {

// A collection of the test's own: "Trip" holds two pictures, "Home" eighteen, each one a
// database item; the first run put the samples into "_New".
class OptionsTest : public dbtests::DbTest {
protected:
    OptionsTest() : DbTest("options", platform::ProgramKind::Main) {}

    void SetUp() override
    {
        // Twenty items: items 0 and 1 in Trip/ThreeStars, items 2 to 19 in Home/OneStar. The files
        // hold text, not image data. Each guid's first word is i+1, so item 5 has guid (6,1,2,3).
        DbTest::SetUp();
        for (int i = 0; i < 20; ++i) {
            const bool trip = i < 2;
            const std::string rankFolder = root + (trip ? "/Trip/ThreeStars" : "/Home/OneStar");
            const std::string path = rankFolder + "/p" + std::to_string(i) + ".jpg";
            testsupport::writeFile(path, "picture " + std::to_string(i));
            auto item = std::make_unique<CAssetImage>(path);
            item->guid = AssetGuid::fromWords(uint32_t(i + 1), 1, 2, 3);
            item->topic = trip ? "Trip" : "Home";
            item->rank = trip ? kRankThreeStars : kRankOneStar;
            g_mainDB->Add(std::move(item));
        }
    }

    template <typename T>
    static T* control(const COptionsDlg& dialog, int id)
    {
        // A missing control is reported with its id, and the null pointer is still returned.
        T* found = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    static QPushButton* button(const COptionsDlg& dialog, int id) { return control<QPushButton>(dialog, id); }

    // Pictures anywhere under the root but the data folder, by name.
    std::multiset<std::string> picturesUnderRoot() const
    {
        // A multiset, so the same name in two folders counts twice. Any regular file counts
        // whatever its extension, except those directly in root/_Data. Comparing before and after
        // shows that no file was lost or doubled by a move.
        std::multiset<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_regular_file() && entry.path().parent_path() != root + "/_Data")
                names.insert(entry.path().filename().string());
        }
        return names;
    }
};

// What the update's status line said, in order, sampled on every pump of the running update,
// with whether OK could be pressed meanwhile.
struct StatusTrail {
    // Only changes of text are kept, so repeated samples of one text leave one entry.
    std::vector<std::string> texts;
    bool okEnabledWhileRunning = false;
    // Set the first time the timer fires while the update runs, which proves the update lets
    // events through.
    bool pumped = false;
};

void followStatus(COptionsDlg& dialog, StatusTrail& trail, QTimer& timer, const std::function<void()>& each = {})
{
    // 1109 is the status label and 1 is OK.
    QLabel* status = dialog.findChild<QLabel*>("1109");
    QPushButton* ok = dialog.findChild<QPushButton*>("1");
    // The lambda holds dialog and trail by reference, so the timer must die first; every test
    // declares the timer after both.
    QObject::connect(&timer, &QTimer::timeout, [&dialog, &trail, status, ok, each] {
        // Samples taken before or after the update are skipped, so the trail holds only what
        // showed while it ran.
        if (!dialog.updateRunning())
            return;
        trail.pumped = true;
        trail.okEnabledWhileRunning |= ok->isEnabled();
        const std::string text = status->text().toStdString();
        if (trail.texts.empty() || trail.texts.back() != text)
            trail.texts.push_back(text);
        if (each)
            each();
    });
    // A zero interval fires on each pass of the event loop, and during a click that pass happens
    // only if the update itself processes events.
    timer.start(0);
}

std::vector<int> percentsOf(const std::vector<std::string>& texts, int part)
{
    // regex_match needs the whole text to fit, so "Reconciling database, part 1: 40%." yields 40
    // and texts with more words are skipped.
    const std::regex pattern("Reconciling database, part " + std::to_string(part) + ": (\\d+)%\\.");
    std::vector<int> values;
    std::smatch m;
    for (const std::string& t : texts) {
        if (std::regex_match(t, m, pattern))
            values.push_back(std::stoi(m[1]));
    }
    return values;
}

}  // namespace

TEST_F(OptionsTest, HelpDurationIsStoredInMillisecondsAndShownInSeconds)
{
    struct Case {
        const char* typed;
        uint32_t stored;
    };
    // Typed seconds are stored as milliseconds with surrounding spaces ignored. 0 and -3 are
    // raised to 1000, and 999999 is capped at 86,400,000 (86,400 seconds).
    const Case cases[] = {{"45", 45000}, {" 7 ", 7000}, {"0", 1000}, {"-3", 1000}, {"999999", 86400000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        {
            COptionsDlg dialog;
            control<QLineEdit>(dialog, 1025)->setText(c.typed);
            button(dialog, 1)->click();
            EXPECT_EQ(dialog.result(), COptionsDlg::kResultOk);
        }
        uint32_t value = 0;
        ASSERT_TRUE(g_dirTree->ReadRegDword(value, constants::kRegHelpDuration));
        EXPECT_EQ(value, c.stored);
        EXPECT_EQ(g_helpDuration, int(c.stored));
        COptionsDlg reopened;
        // A new dialog shows the stored value back in whole seconds.
        EXPECT_EQ(control<QLineEdit>(reopened, 1025)->text().toStdString(), std::to_string(c.stored / 1000));
    }
}

TEST_F(OptionsTest, AHelpDurationThatIsNoNumberKeepsTheDialogOpen)
{
    // A known value, to show that a refused entry leaves it unchanged.
    g_helpDuration = 60000;
    COptionsDlg dialog;
    control<QLineEdit>(dialog, 1025)->setText("soon");
    // Checked so that the registry would hold the mute setting if OK stored anything before
    // checking the number.
    control<QCheckBox>(dialog, 1112)->setChecked(true);
    button(dialog, 1)->click();
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "Please enter an integer.");
    EXPECT_EQ(dialog.result(), 0) << "not closed";
    uint32_t value = 0;
    EXPECT_FALSE(g_dirTree->ReadRegDword(value, constants::kRegMuteSoundEffects)) << "nothing stored";
    EXPECT_EQ(g_helpDuration, 60000);
}

TEST_F(OptionsTest, EachCheckBoxReachesItsSettingAndCancelStoresNothing)
{
    struct Case {
        int id;
        const char* value;
        bool* option;  // the process-wide option, where there is one
    };
    // For each check box the case gives the registry value it writes and, where one exists, the
    // global it sets.
    const Case cases[] = {
        {1112, constants::kRegMuteSoundEffects, &g_muteSoundEffects},
        {1142, constants::kRegLoopInPreview, nullptr},
        {1131, constants::kRegIntroVideoOnStart, &g_introVideoOnStart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Each setting goes on and then off. A cancelled dialog with the opposite state comes
        // first, and its close must report kResultCancel.
        for (bool on : {true, false}) {
            {
                COptionsDlg cancelled;
                control<QCheckBox>(cancelled, c.id)->setChecked(!on);
                button(cancelled, 2)->click();
                EXPECT_EQ(cancelled.result(), COptionsDlg::kResultCancel);
            }
            COptionsDlg dialog;
            control<QCheckBox>(dialog, c.id)->setChecked(on);
            button(dialog, 1)->click();
            // 7 is neither 0 nor 1, so the check passes only if the read filled the value.
            uint32_t value = 7;
            ASSERT_TRUE(g_dirTree->ReadRegDword(value, c.value));
            EXPECT_EQ(value, on ? 1u : 0u);
            if (c.option)
                EXPECT_EQ(*c.option, on);
            COptionsDlg reopened;
            EXPECT_EQ(control<QCheckBox>(reopened, c.id)->isChecked(), on);
        }
    }
    // The developer settings stay hidden and keep their values.
    COptionsDlg dialog;
    // These controls exist but are hidden.
    for (int id : {1020, 1017})
        EXPECT_FALSE(control<QCheckBox>(dialog, id)->isVisibleTo(&dialog)) << id;
    for (int id : {1015, 1016, 1111})
        EXPECT_FALSE(control<QLineEdit>(dialog, id)->isVisibleTo(&dialog)) << id;
}

TEST_F(OptionsTest, CleanWithoutImportShowsPartOneRisingThenFinished)
{
    COptionsDlg dialog;
    dialog.show();
    StatusTrail trail;
    QTimer timer;
    followStatus(dialog, trail, timer);
    // The click runs the whole update; everything below sees its end.
    button(dialog, 1116)->click();

    EXPECT_TRUE(trail.pumped) << "the dialog kept handling events while the update ran";
    EXPECT_FALSE(trail.okEnabledWhileRunning);
    const std::vector<int> percents = percentsOf(trail.texts, 1);
    // Because only changed texts are kept, five entries means five different percentages.
    ASSERT_GE(percents.size(), 5u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_LT(percents.front(), percents.back());
    // With no import there is no part two.
    EXPECT_TRUE(percentsOf(trail.texts, 2).empty());
    EXPECT_EQ(control<QLabel>(dialog, 1109)->text().toStdString(), "Reconcile finished.");
    // 1108 is the progress bar and 1147 the button that stops the update; both are hidden once the
    // update ends.
    EXPECT_FALSE(control<QProgressBar>(dialog, 1108)->isVisible());
    EXPECT_FALSE(button(dialog, 1147)->isVisible());
    for (int id : {1, 2, 1116, 1021, 1117, 1023})
        EXPECT_TRUE(button(dialog, id)->isEnabled()) << id;
    // Every file exists, so the clean keeps all 20 records.
    EXPECT_EQ(g_mainDB->GetCount(), 20);
}

TEST_F(OptionsTest, WithImportFinishedComesOnlyAfterPartTwo)
{
    // A file with no record, which the import takes in during part two; its contents are not an
    // image.
    testsupport::writeFile(root + "/Home/OneStar/later.jpg", "not really a picture");
    COptionsDlg dialog;
    dialog.show();
    StatusTrail trail;
    QTimer timer;
    followStatus(dialog, trail, timer);
    button(dialog, 1021)->click();

    size_t lastPartTwo = 0;
    // Both start as not found: finished at the trail's size, lastPartTwo at 0. The loop records
    // the last part-two text and the first "Reconcile finished.".
    size_t finished = trail.texts.size();
    for (size_t i = 0; i < trail.texts.size(); ++i) {
        if (trail.texts[i].find("part 2") != std::string::npos)
            lastPartTwo = i;
        if (trail.texts[i] == "Reconcile finished." && finished == trail.texts.size())
            finished = i;
    }
    EXPECT_FALSE(percentsOf(trail.texts, 1).empty());
    ASSERT_GT(lastPartTwo, 0u) << "part 2 was shown";
    EXPECT_GT(finished, lastPartTwo);
    EXPECT_EQ(control<QLabel>(dialog, 1109)->text().toStdString(), "Reconcile finished.");
    EXPECT_TRUE(button(dialog, 1)->isEnabled());
}

TEST_F(OptionsTest, AnImportSaysHowManyFilesItLeftWhereTheyWere)
{
    // Two files that are neither pictures nor videos: the import counts them and leaves them where
    // they are.
    testsupport::writeFile(root + "/Home/OneStar/notes.txt", "a shopping list");
    testsupport::writeFile(root + "/Trip/song.mp3", "ID3 music");
    COptionsDlg dialog;
    button(dialog, 1021)->click();
    EXPECT_EQ(control<QLabel>(dialog, 1109)->text().toStdString(),
              "Reconcile finished. 2 files were left out: not pictures or videos.");
    EXPECT_TRUE(fs::exists(root + "/Trip/song.mp3"));
    // A clean after the import reports no left-out files.
    button(dialog, 1116)->click();
    EXPECT_EQ(control<QLabel>(dialog, 1109)->text().toStdString(), "Reconcile finished.") << "a clean takes nothing in";
}

TEST_F(OptionsTest, UpdateThatCannotVerifyStillEndsAndFreesTheButtons)
{
    // Turns off folder scanning; the update must still reach its normal end.
    g_dirTree->scanEnabled = false;
    COptionsDlg dialog;
    button(dialog, 1021)->click();
    EXPECT_EQ(control<QLabel>(dialog, 1109)->text().toStdString(), "Reconcile finished.");
    for (int id : {1, 2, 1021, 1116})
        EXPECT_TRUE(button(dialog, id)->isEnabled()) << id;
    EXPECT_FALSE(dialog.updateRunning());
}

TEST_F(OptionsTest, CancelStopsTheRunningUpdate)
{
    COptionsDlg dialog;
    dialog.show();
    StatusTrail trail;
    QTimer timer;
    bool clicked = false;
    // Presses the stop button once two part-one percentages have shown, so the stop lands while
    // the update is running.
    followStatus(dialog, trail, timer, [&] {
        if (!clicked && percentsOf(trail.texts, 1).size() >= 2) {
            clicked = true;
            dialog.findChild<QPushButton*>("1147")->click();
        }
    });
    // A record whose file is missing; a verify that ran to the end would remove it, so a count of
    // 20 proves the purge never ran.
    g_mainDB->GetAt(19)->path = root + "/gone.jpg";  // the verify would throw this one away
    button(dialog, 1116)->click();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(control<QLabel>(dialog, 1109)->text().toStdString(), "Reconcile cancelled.");
    EXPECT_EQ(g_mainDB->GetCount(), 20) << "the update stopped before purging";
    EXPECT_TRUE(button(dialog, 1)->isEnabled());
    // Stopping the update does not close the dialog.
    EXPECT_EQ(dialog.result(), 0) << "the dialog stays open";
}

TEST_F(OptionsTest, FoldersToSearchKeepTheirFirstFolder)
{
    fs::create_directories(platform::picturesFolder());
    {
        COptionsDlg dialog;
        QListWidget* list = control<QListWidget>(dialog, 1087);
        ASSERT_EQ(list->count(), 1);
        // The single starting entry is the _New folder from the fixture's first run.
        EXPECT_EQ(list->item(0)->text().toStdString(), root + "/_New");
        EXPECT_FALSE(button(dialog, 1085)->isEnabled()) << "one folder: Remove disabled";

        // Each click of Add (1084) takes the next queued result. The second result names _New in
        // lower case and is not added, so matching ignores case.
        testsupport::filePicker().results.push_back({true, {"/media/camera"}, ""});
        testsupport::filePicker().results.push_back({true, {root + "/_new"}, ""});  // listed already
        button(dialog, 1084)->click();
        button(dialog, 1084)->click();
        ASSERT_EQ(testsupport::filePicker().requests.size(), 2u);
        EXPECT_EQ(testsupport::filePicker().requests[0].startFolder, platform::picturesFolder())
            << "the picker starts where pictures are kept";
        EXPECT_EQ(list->count(), 2);
        // The folder tree's list changes at once, without OK.
        EXPECT_EQ(g_dirTree->unprocessedFolders, (std::vector<std::string>{root + "/_New", "/media/camera"}));

        list->setCurrentRow(0);
        EXPECT_FALSE(button(dialog, 1085)->isEnabled());
        button(dialog, 1085)->click();
        // Remove is disabled for row 0, and clicking it does nothing.
        EXPECT_EQ(list->count(), 2) << "the first folder is never removed";
        list->setCurrentRow(1);
        EXPECT_TRUE(button(dialog, 1085)->isEnabled());
        button(dialog, 1085)->click();
    }
    // The dialog closed with neither OK nor Cancel, and the removal still stands.
    EXPECT_EQ(g_dirTree->unprocessedFolders, (std::vector<std::string>{root + "/_New"}));
}

TEST_F(OptionsTest, UnprocessMovesOneTopicBackWhateverItsCase)
{
    const auto before = picturesUnderRoot();
    COptionsDlg dialog;
    // Lower case still finds the Trip topic.
    control<QLineEdit>(dialog, 1072)->setText("trip");
    button(dialog, 1117)->click();
    EXPECT_FALSE(fs::exists(root + "/Trip"));
    // Files land directly in _New, without their rank folders.
    EXPECT_TRUE(fs::exists(root + "/_New/p0.jpg"));
    EXPECT_TRUE(fs::exists(root + "/_New/p1.jpg"));
    EXPECT_EQ(picturesUnderRoot(), before) << "nothing lost";
    // The two moved files lose their records: 20 - 2 = 18.
    EXPECT_EQ(g_mainDB->GetCount(), 18) << "Trip's items are gone";
    for (int i = 0; i < g_mainDB->GetCount(); ++i)
        EXPECT_EQ(g_mainDB->GetAt(i)->topic, "Home");
}

// Unprocessing a topic that holds most of the collection: its files leave by the program's own
// hand, so their records go, whatever the guard for a vanished drive would say of so many
// missing files whose topic folder is gone. The saved database agrees.
TEST_F(OptionsTest, UnprocessOfMostOfTheCollectionThrowsAwayTheRecordsOfTheFilesItMoved)
{
    const auto before = picturesUnderRoot();
    {
        COptionsDlg dialog;
        control<QLineEdit>(dialog, 1072)->setText("Home");
        button(dialog, 1117)->click();
        button(dialog, 1)->click();
    }
    EXPECT_FALSE(fs::exists(root + "/Home"));
    EXPECT_EQ(picturesUnderRoot(), before) << "nothing lost";
    ASSERT_EQ(g_mainDB->GetCount(), 2);
    for (int i = 0; i < g_mainDB->GetCount(); ++i)
        EXPECT_EQ(g_mainDB->GetAt(i)->topic, "Trip");
    CMainAssetDB saved;
    // The records are gone from the database file too, not only from memory.
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.GetCount(), 2);
}

// Two records of one file (a picture judged again after its record was kept by mistake): the
// clean keeps the newer one, with the edit and rank the user gave it last.
TEST_F(OptionsTest, CleanDatabaseKeepsTheNewerOfTwoRecordsOfOneFile)
{
    // A second record for item 5's path (p5.jpg) with guid (99,1,2,3), a new caption and a new
    // rank.
    auto newer = std::make_unique<CAssetImage>(g_mainDB->GetAt(5)->path);
    newer->guid = AssetGuid::fromWords(99, 1, 2, 3);
    newer->topic = "Home";
    newer->rank = kRankBlueRibbon;
    newer->caption = "judged again";
    g_mainDB->Add(std::move(newer));
    {
        COptionsDlg dialog;
        button(dialog, 1116)->click();
        button(dialog, 1)->click();
    }
    // There are 21 records before the clean and 20 after it: one of the pair is dropped.
    ASSERT_EQ(g_mainDB->GetCount(), 20);
    const int kept = g_mainDB->FindByPath(root + "/Home/OneStar/p5.jpg");
    ASSERT_GE(kept, 0);
    EXPECT_EQ(g_mainDB->GetAt(kept)->guid, AssetGuid::fromWords(99, 1, 2, 3));
    EXPECT_EQ(g_mainDB->GetAt(kept)->caption, "judged again");
    EXPECT_EQ(g_mainDB->GetAt(kept)->rank, kRankBlueRibbon);
    // (6,1,2,3) is item 5's own guid, since each guid's first word is i+1.
    EXPECT_EQ(g_mainDB->FindByGuid(AssetGuid::fromWords(6, 1, 2, 3)), -1) << "the older record is gone";
}

// OK writes the folders to search at once (a program killed later keeps them); a list that
// cannot be written is told, with the reason, and the dialog still closes.
TEST_F(OptionsTest, OKWritesTheFoldersToSearchAndTellsWhenItCannot)
{
    const std::string list = root + "/_Data/Unproc.txt";
    {
        COptionsDlg dialog;
        // A folder whose name contains a comma.
        testsupport::filePicker().results.push_back({true, {"/media/camera, 2024"}, ""});
        button(dialog, 1084)->click();
        button(dialog, 1)->click();
    }
    // Each folder is followed by a comma, and the one with a comma in its name is quoted:
    // root/_New,"/media/camera, 2024",
    EXPECT_EQ(testsupport::readFileText(list), "" + root + "/_New,\"/media/camera, 2024\",");
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());

    // The data folder turned into a file: nothing can be written into it.
    fs::rename(root + "/_Data", root + "/_Data.kept");
    testsupport::writeFile(root + "/_Data", "in the way");
    {
        COptionsDlg dialog;
        button(dialog, 1)->click();
        // 1 is OK: the write error does not keep the dialog open.
        EXPECT_EQ(dialog.result(), 1);
    }
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    // The message names the list's path and the system's reason.
    EXPECT_NE(testsupport::messageBoxes().texts[0].find(list + ": Not a directory"), std::string::npos)
        << testsupport::messageBoxes().texts[0];
    fs::remove(root + "/_Data");
    fs::rename(root + "/_Data.kept", root + "/_Data");
}

TEST_F(OptionsTest, UnprocessRefusesNamesThatAreNoTopic)
{
    fs::create_directories(root + "/Trip/Extra");
    // Refused: the empty name, dot names, paths, a trailing slash, the program's own folders in
    // any case, and a topic that does not exist. Each one leaves files and records as they were.
    for (const char* typed : {"", ".", "..", "../KVT/Trip", "Trip/", "_Data", "_new", "Nowhere"}) {
        SCOPED_TRACE(typed);
        COptionsDlg dialog;
        control<QLineEdit>(dialog, 1072)->setText(typed);
        button(dialog, 1117)->click();
        EXPECT_TRUE(fs::exists(root + "/Trip/ThreeStars/p0.jpg"));
        EXPECT_TRUE(fs::exists(root + "/_Data"));
        EXPECT_EQ(g_mainDB->GetCount(), 20);
    }
}

TEST_F(OptionsTest, UnprocessAllLeavesTextInDataAndEveryPictureInNew)
{
    // Saved first, so that removing maindb.kvd can be checked.
    ASSERT_TRUE(g_mainDB->Save());
    testsupport::writeFile(root + "/_Data/notes.txt", "kept");
    // picturesUnderRoot skips files directly in _Data, so this file is added to the expected set:
    // it must end up in _New.
    testsupport::writeFile(root + "/_Data/stray.jpg", "a picture someone put here");
    // This file also falls under the rule checked below that every regular file outside _Data ends
    // in _New.
    testsupport::writeFile(root + "/_Slideshow/party.qvr", "a saved show");
    auto before = picturesUnderRoot();
    before.insert("stray.jpg");

    COptionsDlg dialog;
    button(dialog, 1023)->click();

    EXPECT_EQ(picturesUnderRoot(), before) << "nothing lost";
    // The text files stay, and so does the collection's lock, which this program still holds.
    for (const auto& entry : fs::directory_iterator(root + "/_Data")) {
        if (entry.path().filename() != CollectionLock::kFileName)
            EXPECT_EQ(entry.path().extension(), ".txt") << entry.path();
    }
    EXPECT_TRUE(fs::exists(root + "/_Data/notes.txt"));
    EXPECT_TRUE(fs::exists(root + "/_Data/" + CollectionLock::kFileName));
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && entry.path().parent_path() != root + "/_Data")
            EXPECT_EQ(entry.path().parent_path(), root + "/_New") << entry.path();
    }
    EXPECT_FALSE(fs::exists(root + "/Home"));
    // The old database is replaced by an empty one rather than left null.
    ASSERT_NE(g_mainDB, nullptr) << "an empty collection in place of the old one";
    EXPECT_EQ(g_mainDB->GetCount(), 0);
    EXPECT_FALSE(fs::exists(root + "/_Data/maindb.kvd"));
}

TEST_F(OptionsTest, ClosingAfterWorkOnTheCollectionAnnouncesItOnceOKOrCancel)
{
    struct Case {
        const char* name;
        std::function<void(COptionsDlg&)> work;
        int closeId;
        bool announced;
    };
    const Case cases[] = {
        {"options only, OK", [](COptionsDlg& d) { control<QCheckBox>(d, 1112)->click(); }, 1, false},
        {"a clean, OK", [](COptionsDlg& d) { button(d, 1116)->click(); }, 1, true},
        {"a clean with import, Cancel", [](COptionsDlg& d) { button(d, 1021)->click(); }, 2, true},
        {"one topic unprocessed, Cancel",
         [](COptionsDlg& d) {
             control<QLineEdit>(d, 1072)->setText("Trip");
             button(d, 1117)->click();
         },
         2, true},
        {"everything unprocessed twice, OK",
         [](COptionsDlg& d) {
             button(d, 1023)->click();
             button(d, 1023)->click();
         },
         1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter must grow by exactly as many announcements as the slot hears.
        const int before = shell::collectionChanges().announcements();
        int heard = 0;
        const QMetaObject::Connection listening =
            QObject::connect(&shell::collectionChanges(), &shell::CollectionChanges::changed, [&] { ++heard; });
        {
            COptionsDlg dialog;
            c.work(dialog);
            EXPECT_EQ(heard, 0) << "nothing is announced while the dialog stands open";
            button(dialog, c.closeId)->click();
            // OK closes with 1 and Cancel with 2, matching the button ids.
            EXPECT_EQ(dialog.result(), c.closeId);
        }
        QObject::disconnect(listening);
        EXPECT_EQ(heard, c.announced ? 1 : 0);
        EXPECT_EQ(shell::collectionChanges().announcements() - before, c.announced ? 1 : 0);
    }
}

TEST_F(OptionsTest, HelpOpensTheHelpPage)
{
    COptionsDlg dialog;
    button(dialog, 1101)->click();
    ASSERT_EQ(testsupport::shell().opened.size(), 1u);
    // The page path is built from the folder tree's systemFolder.
    EXPECT_EQ(testsupport::shell().opened[0], g_dirTree->systemFolder + "/Help/Quorvane.html");
}

TEST(OptionsWithoutCollection, NothingRunsWithoutTheFolderObject)
{
    // No fixture and no folder tree here.
    g_dirTree = nullptr;
    COptionsDlg dialog;
    EXPECT_EQ(dialog.findChild<QListWidget*>("1087")->count(), 0);
    for (const char* id : {"1116", "1021", "1117", "1023", "1084", "1101"})
        dialog.findChild<QPushButton*>(id)->click();
    EXPECT_FALSE(dialog.updateRunning());
    EXPECT_TRUE(testsupport::filePicker().requests.empty());
    dialog.findChild<QPushButton*>("1")->click();
    // OK still closes the dialog normally.
    EXPECT_EQ(dialog.result(), COptionsDlg::kResultOk);
}
