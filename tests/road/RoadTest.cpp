// The road a user walks, through the real screens and the real mode loop: start, take photos
// in from a folder of one's own, judge and file them, make a show, play it, save it, export
// it, mail it, print it, set a wallpaper, visit the gallery, go back to the main screen and
// quit; then play the saved show in the stand-alone player.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ChildRun.h"
#include "Fakes.h"
#include "TestEnv.h"
#include "tests/imagefiles/ExifBlockBuilder.h"
#include "choose/CRankDlg.h"
#include "choose/ChooseOpener.h"
#include "choose/EditorOpeners.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/MainDbFile.h"
#include "imaging/Constants.h"
#include "imaging/Img32.h"
#include "output/CEMailDlg.h"
#include "output/CPrintDlg.h"
#include "output/CSaveDlg.h"
#include "output/SaveShareOpener.h"
#include "platform/FileOps.h"
#include "platform/PageOutput.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "shell/CBucketDisplay.h"
#include "shell/CTavinApp.h"
#include "shell/CTavinDlg.h"
#include "shell/COptionsDlg.h"
#include "shell/CUIBar.h"
#include "shell/ScreenOpeners.h"
#include "shows/CPlayerDlg.h"
#include "shows/CSShowDlg.h"
#include "standalone/CHowToPlayDlg.h"
#include "standalone/CRovettaApp.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// Steps taken one after another by a timer that keeps firing inside every modal run, so one
// step can open a screen and the next act on it. A step acts once what it waits for is there;
// its action runs on a call of its own, since it may open a modal run itself.
class Road {
public:
    struct Step {
        std::string name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void add(std::string name, std::function<bool()> ready, std::function<void()> act = {})
    {
        m_steps.push_back({std::move(name), std::move(ready), std::move(act)});
    }

    void start()
    {
        m_sinceProgress.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start(0);
    }

    void stop() { m_timer.stop(); }
    bool finished() const { return m_next == m_steps.size(); }
    // The step the road stopped at.
    std::string where() const { return finished() ? "the end" : m_steps[m_next].name; }

private:
    void tick()
    {
        if (finished() || m_acting) {
            return;
        }
        if (!m_steps[m_next].ready()) {
            // Not a wait: a road that stops moving for this long is stuck, and ends.
            if (m_sinceProgress.elapsed() > 120000)
                giveUp();
            return;
        }
        m_sinceProgress.restart();
        std::function<void()> act = m_steps[m_next++].act;
        if (act) {
            m_acting = true;
            QTimer::singleShot(0, [this, act] {
                m_acting = false;
                act();
            });
        }
    }

    // Ends whatever modal run stands, one a tick, so the program comes to its end.
    void giveUp()
    {
        if (!m_gaveUp)
            ADD_FAILURE() << "the road stopped at: " << where();
        m_gaveUp = true;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    bool m_acting = false;
    bool m_gaveUp = false;
    QTimer m_timer;
    QElapsedTimer m_sinceProgress;
};

template <typename Window>
Window* shown()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<Window*>(widget); window && window->isVisible())
            return window;
    }
    return nullptr;
}

template <typename Window>
Window* modal()
{
    return dynamic_cast<Window*>(QApplication::activeModalWidget());
}

// Acts on the modal dialog of the type as soon as it runs (a dialog may open after work that
// runs its own events first).
template <typename Dialog>
void whenModal(std::function<void(Dialog&)> action)
{
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (Dialog* dialog = modal<Dialog>()) {
            timer->stop();
            timer->deleteLater();
            action(*dialog);
        }
    });
    timer->start(0);
}

QPoint centreOf(const platform::Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

void clickBar(QWidget& screen, const CUIBar* bar)
{
    ASSERT_NE(bar, nullptr);
    QTest::mouseClick(&screen, Qt::LeftButton, Qt::NoModifier, centreOf(bar->bounds));
}

void clickControl(QWidget& dialog, int id)
{
    auto* button = dialog.findChild<QAbstractButton*>(QString::number(id));
    ASSERT_NE(button, nullptr) << id;
    button->click();
}

void setTime(const std::string& path, time_t when)
{
    const utimbuf times{when, when};
    ::utime(path.c_str(), &times);
}

// A camera's JPEG of a picture whose top half is red and bottom half blue, width x height as
// it stands, stored as the camera lay: its pixels a quarter turn back (the red half on the
// left) and the EXIF orientation 6 that turns it upright.
void writeCameraRedOverBlue(const std::string& path, int width, int height)
{
    Img32 img;
    ASSERT_TRUE(img.Create(height, width));
    for (int y = 0; y < width; ++y) {
        for (int x = 0; x < height; ++x)
            img.setPixel(x, y, x < height / 2 ? kRed : kBlue);
    }
    ASSERT_TRUE(img.SaveAs(path, Img32::kFormatJpeg)) << path;
    img.Free();
    const std::string pixels = testsupport::readFileText(path);
    const std::vector<uint8_t> head = testsupport::ExifBlockBuilder(true).main(0x0112, 3, {6}).build();
    testsupport::writeFile(path, std::string(head.begin(), head.end()) + pixels.substr(2));
}

// What a player shows of the red-over-blue picture down the middle of its window: upright,
// upside down, or not that picture (other slides, a transition half way).
enum class Seen { Other, Upright, UpsideDown };

Seen redOverBlueIn(const QImage& surface)
{
    if (surface.isNull())
        return Seen::Other;
    const int x = surface.width() / 2;
    int lastRed = -1, firstRed = -1, firstBlue = -1, lastBlue = -1, reds = 0, blues = 0;
    for (int y = 0; y < surface.height(); ++y) {
        const QRgb p = surface.pixel(x, y);
        if (qRed(p) > 200 && qGreen(p) < 60 && qBlue(p) < 60) {
            ++reds;
            lastRed = y;
            if (firstRed < 0)
                firstRed = y;
        } else if (qBlue(p) > 200 && qRed(p) < 60 && qGreen(p) < 60) {
            ++blues;
            lastBlue = y;
            if (firstBlue < 0)
                firstBlue = y;
        }
    }
    // Both halves, each a good part of the window's height.
    if (reds < surface.height() / 6 || blues < surface.height() / 6)
        return Seen::Other;
    if (lastRed < firstBlue)
        return Seen::Upright;
    if (lastBlue < firstRed)
        return Seen::UpsideDown;
    return Seen::Other;
}

// Plays on with the fake clock until the red-over-blue slide has shown; what it looked like.
std::function<bool()> watchFor(Seen& seen)
{
    return [&seen] {
        CPlayerDlg* player = shown<CPlayerDlg>();
        if (!player)
            return false;
        testsupport::clock().advance(0.05);
        const Seen now = redOverBlueIn(player->surface());
        if (now != Seen::Other)
            seen = now;
        return seen != Seen::Other;
    };
}

std::vector<std::string> filesIn(const std::string& folder)
{
    return platform::listDirectory(folder, platform::ListFlags::Files);
}

bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

class RoadTest : public testing::Test {
protected:
    void SetUp() override
    {
        home = QDir::homePath().toStdString();
        root = home + "/Pictures/KVT";
        exportFolder = root + "/_Export";
        camera = home + "/Camera";
        fs::create_directories(camera);
        // The camera's folder: the oldest a PNG, the newest the red-over-blue photo (stored
        // turned, as cameras do), and a note that is no picture.
        QImage png(320, 240, QImage::Format_RGB32);
        png.fill(QColor(30, 160, 60));
        ASSERT_TRUE(png.save(QString::fromStdString(camera + "/screen.png"), "PNG"));
        setTime(camera + "/screen.png", 1000000000);
        writeCameraRedOverBlue(camera + "/beach.jpg", 640, 480);
        setTime(camera + "/beach.jpg", 2000000000);
        testsupport::writeFile(camera + "/notes.txt", "a shopping list");

        // No intro show; the desktop's mail through a xdg-email of the test's own.
        platform::SettingsStore product(platform::SettingsStore::Scope::Product);
        product.writeDword(constants::kRegIntroVideoOnStart, 0);
        const std::string bin = testsupport::makeTempFolder("bin");
        testsupport::writeFile(bin + "/xdg-email", "#!/bin/sh\nexit 3\n");
        fs::permissions(bin + "/xdg-email", fs::perms::owner_all);
        m_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin + ":" + m_path).c_str(), 1);
        // The launches: xdg-email finds no mail program (3); the gallery ends normally.
        testsupport::launcher().results = {3, 0};

        // The screens as the program's main() sets them; printing writes PDF files.
        shell::ScreenOpeners& openers = shell::screenOpeners();
        openers = {};
        openers.chooseScreen = &choose::runChooseScreen;
        openers.imageEditor = &choose::runImageEditor;
        openers.videoEditor = &choose::runVideoEditor;
        openers.player = &shows::RunPlayer;
        openers.saveAndShare = &output::runSaveAndShare;
        openers.useScreen = &shows::runUseScreen;
        openers.printDialog = [this](const shell::PrintRequest& request) {
            CPrintDlg dialog(request.source, request.owner);
            dialog.SetPageSetupRunner([this](QWidget*, const std::optional<platform::PageSetup>&) {
                platform::PageSetup setup;
                setup.destination.kind = platform::PageDestination::Kind::PdfFolder;
                setup.destination.folder = exportFolder;
                setup.paper = "A4";
                printerChosen = true;
                return std::optional<platform::PageSetup>(setup);
            });
            return dialog.exec();
        };
        platform::Services::setPageOutput(platform::makeSystemPageOutput());
    }

    void TearDown() override
    {
        shell::screenOpeners() = {};
        ::setenv("PATH", m_path.c_str(), 1);
    }

    // The main program, from start to its end.
    void runMainProgram()
    {
        CTavinApp app;
        app.runMainScreen = [] {
            CTavinDlg mainScreen;
            return mainScreen.DoModal();
        };
        app.InitInstance();
    }

    std::string home;
    std::string root;
    std::string exportFolder;
    std::string camera;
    bool printerChosen = false;

private:
    std::string m_path;
};

CTavinDlg* mainScreenStanding()
{
    CTavinDlg* screen = shown<CTavinDlg>();
    return screen && QApplication::activeModalWidget() == screen ? screen : nullptr;
}

const CUIBar* mainBar(CTavinDlg& screen, int index) { return screen.bars().at(size_t(index)).get(); }

TEST_F(RoadTest, FromTheCameraFolderToAShowPlayedSavedSharedAndPlayedAgainStandAlone)
{
    Road road;
    Seen previewSeen = Seen::Other;
    int workAreaItems = 0;
    std::string savedShow = exportFolder + "/Summer Trip.qvr";

    road.add("the main screen", [] { return mainScreenStanding() != nullptr; },
             [] { clickBar(*shown<CTavinDlg>(), mainBar(*shown<CTavinDlg>(), CTavinDlg::kBarOptions)); });
    road.add("the options, to add the camera's folder", [] { return modal<COptionsDlg>() != nullptr; }, [this] {
        platform::FileDialogResult folder;
        folder.accepted = true;
        folder.folder = camera;
        testsupport::filePicker().results.push_back(folder);
        clickControl(*modal<COptionsDlg>(), 1084);
        clickControl(*modal<COptionsDlg>(), 1);
    });
    road.add("the main screen, to choose", [] { return mainScreenStanding() != nullptr; },
             [] { clickBar(*shown<CTavinDlg>(), mainBar(*shown<CTavinDlg>(), CTavinDlg::kBarChoose)); });
    road.add(
        "CHOOSE with everything loaded",
        [] {
            CRankDlg* screen = shown<CRankDlg>();
            return screen && screen->contentLoaded && !screen->loading;
        },
        [] {
            CRankDlg& screen = *shown<CRankDlg>();
            // The ten samples of the first run, the camera's photo and its PNG.
            ASSERT_EQ(screen.sourceBox()->GetCount() + screen.showBox()->GetCount(), 12);
            EXPECT_EQ(fs::path(screen.showBox()->GetAt(0)->path).filename(), "screen.png") << "oldest first";
            QTest::keyClick(&screen, Qt::Key_T);
            QTest::keyClicks(screen.topicBox(), QStringLiteral("Trip"));
            QTest::keyClick(screen.topicBox(), Qt::Key_Return);
            // Blue ribbons and three stars by turns, the second thrown away.
            for (int i = 0; screen.showBox()->GetCount() > 0; ++i) {
                QTest::keyClick(&screen, i == 1 ? Qt::Key_Delete : i % 2 == 0 ? Qt::Key_4 : Qt::Key_3);
                QTest::keyClick(&screen, Qt::Key_Space);
            }
            EXPECT_EQ(screen.destBox()->GetCount(), 12);
            clickBar(screen, screen.bar(CRankDlg::kActionMakeShow));
        });
    road.add(
        "USE with the new show",
        [] {
            CSShowDlg* screen = shown<CSShowDlg>();
            return screen && screen->boxesCreated() && QApplication::activeModalWidget() == screen;
        },
        [&, this] {
            CSShowDlg& screen = *shown<CSShowDlg>();
            // Filed under the topic and rank, moved out of the camera's folder; the thrown
            // away sample in "_Delete"; the note left where it was.
            EXPECT_TRUE(platform::isRegularFile(root + "/Trip/BlueRibbon/screen.png"));
            EXPECT_TRUE(platform::isRegularFile(root + "/Trip/ThreeStars/beach.jpg"));
            EXPECT_EQ(filesIn(camera), std::vector<std::string>{"notes.txt"});
            EXPECT_EQ(filesIn(root + "/_Delete").size(), 1u);
            const assetdb::MainDbContents stored = assetdb::loadMainDb(root + "/_Data/maindb.kvd", root);
            ASSERT_TRUE(stored.loaded);
            EXPECT_EQ(stored.items.size(), 11u);
            workAreaItems = screen.workArea()->GetCount();
            EXPECT_EQ(workAreaItems, 11) << "every judged picture but the thrown one";
            clickBar(screen, screen.Bar(CSShowDlg::kBarPreview));
        });
    road.add("the preview, until the camera's photo shows", watchFor(previewSeen),
             [] { QTest::keyClick(shown<CPlayerDlg>(), Qt::Key_Escape); });
    road.add(
        "USE, to save and share",
        [] { return !shown<CPlayerDlg>() && modal<CSShowDlg>(); },
        [] { clickBar(*modal<CSShowDlg>(), modal<CSShowDlg>()->Bar(CSShowDlg::kBarSaveAndShare)); });
    road.add("the save dialog", [] { return modal<CSaveDlg>() != nullptr; }, [&, this] {
        CSaveDlg& dialog = *modal<CSaveDlg>();
        // The show as a file.
        platform::FileDialogResult file;
        file.accepted = true;
        file.files = {savedShow};
        file.folder = exportFolder;
        testsupport::filePicker().results.push_back(file);
        clickControl(dialog, 1007);
        CAssetBucketDB show;
        ASSERT_TRUE(show.ReadPackage(savedShow));
        EXPECT_EQ(show.GetCount(), workAreaItems);

        // The pictures one by one.
        clickControl(dialog, 1142);
        platform::FileDialogResult folder;
        folder.accepted = true;
        folder.folder = exportFolder;
        testsupport::filePicker().results.push_back(folder);
        clickControl(dialog, 1007);
        EXPECT_TRUE(contains(filesIn(exportFolder), "beach.jpg"));
        EXPECT_TRUE(contains(filesIn(exportFolder), "screen.jpg"));

        // By mail: the desktop has no mail program, so the message is kept as a file.
        whenModal<CEMailDlg>([](CEMailDlg& mail) {
            mail.findChild<QPlainTextEdit*>(QStringLiteral("1025"))->setPlainText("friend@example.org");
            mail.findChild<QLineEdit*>(QStringLiteral("1072"))->setText(QStringLiteral("Our trip"));
            mail.findChild<QPlainTextEdit*>(QStringLiteral("1111"))->setPlainText("Here they are.");
            clickControl(mail, 1);
        });
        clickControl(dialog, 1023);
        clickControl(dialog, 1);
    });
    road.add("USE, for the wallpaper, the gallery and printing", [] { return modal<CSShowDlg>() != nullptr; }, [] {
        CSShowDlg& screen = *modal<CSShowDlg>();
        screen.OnMenuCommand(CSShowDlg::kCommandSetWallpaper);
        clickBar(screen, screen.Bar(CSShowDlg::kBarGallery));
        clickBar(screen, screen.Bar(CSShowDlg::kBarPrint));
    });
    road.add("the print dialog with its printer chosen",
             [this] { return modal<CPrintDlg>() != nullptr && printerChosen; },
             [] { modal<CPrintDlg>()->OnOK(); });
    road.add("USE, to go back to the main screen", [] { return modal<CSShowDlg>() != nullptr; }, [] {
        testsupport::messageBoxes().answers.push_back(platform::Answer::Yes);
        clickBar(*modal<CSShowDlg>(), modal<CSShowDlg>()->Bar(CSShowDlg::kBarMainScreen));
    });
    road.add("the main screen, to quit", [] { return mainScreenStanding() && !shown<CSShowDlg>(); },
             [] { clickBar(*shown<CTavinDlg>(), mainBar(*shown<CTavinDlg>(), CTavinDlg::kBarQuit)); });

    road.start();
    runMainProgram();
    road.stop();
    ASSERT_TRUE(road.finished()) << "the road stopped at: " << road.where();

    EXPECT_EQ(previewSeen, Seen::Upright) << "the camera's photo plays the right way up";
    const std::vector<std::string> exported = filesIn(exportFolder);
    // The mail kept as a file, with the exported pictures attached.
    ASSERT_TRUE(contains(exported, "Our trip.eml"));
    const std::string message = testsupport::readFileText(exportFolder + "/Our trip.eml");
    EXPECT_NE(message.find("friend@example.org"), std::string::npos);
    EXPECT_NE(message.find("filename=\"beach_2.jpg\""), std::string::npos) << "exported anew for the mail";
    // The wallpaper, the gallery's show and the printed pages.
    EXPECT_EQ(testsupport::shell().wallpapers, std::vector<std::string>{exportFolder + "/wallpaper.bmp"});
    ASSERT_EQ(testsupport::launcher().launches.size(), 2u) << "xdg-email, then the gallery";
    const auto& gallery = testsupport::launcher().launches[1];
    ASSERT_EQ(gallery.argv.size(), 2u);
    EXPECT_EQ(fs::path(gallery.argv[1]).filename(), "forgallery.qvr");
    // Print as it opens: the current page, as a PDF file of one page.
    ASSERT_TRUE(contains(exported, "Printed page.pdf"));
    const testsupport::ChildRun info = testsupport::runProgram({"pdfinfo", exportFolder + "/Printed page.pdf"}, {}, 60);
    ASSERT_FALSE(info.failed()) << "pdfinfo (poppler-utils) must be installed: " << info.errors;
    EXPECT_NE(info.output.find("Pages:           1"), std::string::npos) << info.output;

    // What the program left: the collection with the saved show, the camera's folder still
    // one to search.
    const assetdb::MainDbContents stored = assetdb::loadMainDb(root + "/_Data/maindb.kvd", root);
    ASSERT_TRUE(stored.loaded);
    EXPECT_EQ(stored.items.size(), 12u) << "the eleven pictures and the saved show";
    EXPECT_NE(testsupport::readFileText(root + "/_Data/Unproc.txt").find(camera), std::string::npos);

    // The saved show in the stand-alone player.
    platform::setProgramKind(platform::ProgramKind::Player);
    Road player;
    Seen standaloneSeen = Seen::Other;
    player.add("the stand-alone player, until the camera's photo shows", watchFor(standaloneSeen),
               [] { shown<CPlayerDlg>()->close(); });
    player.start();
    CRovettaApp rovetta;
    rovetta.runHowToPlay = [](CHowToPlayDlg&) {};  // as it opens: the slide show
    // The player lowers its thread for the whole run: here that is the test's own thread,
    // which, beside other busy programs, would then get too little of the processor to play.
    int lowered = 0;
    rovetta.lowerPriority = [&lowered] { ++lowered; };
    rovetta.InitInstance(savedShow);
    player.stop();
    EXPECT_EQ(lowered, 1) << "the player yields to other programs for its whole run";
    ASSERT_TRUE(player.finished()) << "the road stopped at: " << player.where();
    EXPECT_EQ(standaloneSeen, Seen::Upright);
}

}  // namespace
