/*
 * Builds the world the shots run over and tears it down again. prepareEnvironment makes a
 * temporary root and points home, the XDG folders, the time zone and the locale at it, and main
 * calls it before the application exists. build then stores the collection root in settings,
 * creates the folder tree, logger and database, publishes them through globals and files the
 * samples before a scan imports them. capture and captureOnScreen share showAndSettle, which
 * records the window's placement and every visible window not wholly on screen. takePlacement and
 * takeWindowsOffScreen hand these over and empty them for the next shot.
 */
#include "ShotFixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QRectF>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/Rank.h"
#include "collection/ScanProgress.h"
#include "imaging/Constants.h"
#include "platform/ProgramKind.h"
#include "platform/Settings.h"

namespace fs = std::filesystem;

namespace screenshots {

namespace {

// Where each sample picture is filed: topic, rank. Samples not listed wait in "_New".
struct Filing {
    int sample;
    const char* topic;
    int rank;
};
// Seven samples are moved out of "_New" into Topic/RankName folders.
constexpr Filing kFilings[] = {
    {1, "Holiday", kRankBlueRibbon},  {2, "Holiday", kRankThreeStars}, {3, "Holiday", kRankThreeStars},
    {4, "Holiday", kRankOneStar},     {5, "Garden", kRankTwoStars},    {6, "Garden", kRankTwoStars},
    {7, "Garden", kRankUnranked},
};
// Copies of the waiting samples filed as well (the originals still wait), so the collection
// holds the ten items the main screen's collage needs.
constexpr Filing kCopies[] = {
    {8, "Trip", kRankBlueRibbon}, {9, "Trip", kRankThreeStars}, {10, "Trip", kRankThreeStars},
};

// Whole inside the screen's available area, or covering the screen exactly (full screen).
bool wholeOnScreen(const QWindow& window)
{
    // A window with no screen counts as off screen. A frame exactly equal to the whole screen
    // passes even though it covers the panels outside the available area.
    const QScreen* screen = window.screen();
    const QRect frame = window.frameGeometry();
    return screen && (screen->availableGeometry().contains(frame) || frame == screen->geometry());
}

std::string describe(const QWindow& window)
{
    const QRect frame = window.frameGeometry();
    const QScreen* screen = window.screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    // snprintf truncates a long title to the 256-byte buffer instead of writing past it.
    char line[256];
    std::snprintf(line, sizeof line, "\"%s\" at (%d, %d) %d x %d on a screen of %d x %d",
                  window.title().toUtf8().constData(), frame.x(), frame.y(), frame.width(), frame.height(),
                  area.width(), area.height());
    return line;
}

std::string sampleName(int n)
{
    char name[32];
    // %02d pads the number, so 1 gives "sample01.jpg" and 10 gives "sample10.jpg".
    std::snprintf(name, sizeof name, "sample%02d.jpg", n);
    return name;
}

}  // namespace

std::string ShotFixture::prepareEnvironment()
{
    // mkdtemp rewrites the XXXXXX inside this array, so it must be writable; made points into it.
    char pattern[] = "/tmp/quorvane-shots-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        return {};
    const std::string root = made;
    for (const char* sub : {"home", "config", "cache", "data", "runtime"})
        fs::create_directories(root + "/" + sub);
    // The runtime folder is made owner-only (0700), as an XDG runtime directory must be.
    fs::permissions(root + "/runtime", fs::perms::owner_all);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("QUORVANE_SYSTEM_DIR", QUORVANE_SHOTS_SYSTEM_DIR, 0);
    ::tzset();
    return root;
}

ShotFixture::ShotFixture(std::string tempRoot) : m_tempRoot(std::move(tempRoot)) {}

ShotFixture::~ShotFixture()
{
    // Each global is cleared before its object is freed, in the reverse of the order build created
    // them, so nothing reached through a global sees a freed object.
    g_mainDB = nullptr;
    m_db.reset();
    g_logger = nullptr;
    m_logger.reset();
    g_dirTree = nullptr;
    m_tree.reset();
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_tempRoot, ec);
}

bool ShotFixture::build(std::string& error)
{
    platform::setProgramKind(platform::ProgramKind::Main);
    // The root lies under the temporary home and is stored in settings before the tree, logger and
    // database are created.
    m_root = m_tempRoot + "/home/Pictures/KVT";
    platform::SettingsStore(platform::SettingsStore::Scope::Product)
        .writeString(constants::kRegAssetRootFolder, m_root);

    // A first run copies the samples into "_New".
    m_tree = std::make_unique<CDirTree>(platform::ProgramKind::Main);
    g_dirTree = m_tree.get();
    m_system = m_tree->systemFolder;
    m_logger = std::make_unique<CLogger>();
    g_logger = m_logger.get();
    m_db = std::make_unique<CMainAssetDB>();
    g_mainDB = m_db.get();

    const std::string waiting = m_root + "/_New/";
    for (const Filing& f : kFilings) {
        const std::string folder = m_root + "/" + f.topic + "/" + kRankNames[f.rank];
        std::error_code ec;
        fs::create_directories(folder, ec);
        // The same error_code serves both calls. rename clears it on success, so a failed
        // create_directories only stops the build through the rename that follows it.
        fs::rename(waiting + sampleName(f.sample), folder + "/" + sampleName(f.sample), ec);
        if (ec) {
            error = "cannot file " + sampleName(f.sample) + " from " + m_system + ": " + ec.message();
            return false;
        }
    }

    for (const Filing& f : kCopies) {
        const std::string folder = m_root + "/" + f.topic + "/" + kRankNames[f.rank];
        std::error_code ec;
        fs::create_directories(folder, ec);
        // The copies come from the system folder, not from "_New", which leaves the originals
        // waiting there. The target folders are fresh, so copy_file's default refusal to overwrite
        // never applies.
        fs::copy_file(m_system + "/" + sampleName(f.sample), folder + "/" + sampleName(f.sample), ec);
        if (ec) {
            error = "cannot copy " + sampleName(f.sample) + " from " + m_system + ": " + ec.message();
            return false;
        }
    }

    ScanRequest request;
    request.import = true;
    m_tree->RunCollectionUpdate(request);
    // Expected is 7 + 3 = 10, and any other count from the scan fails the build.
    const int expected = int(std::size(kFilings) + std::size(kCopies));
    if (m_db->GetCount() != expected) {
        error = "the scan took in " + std::to_string(m_db->GetCount()) + " items, not " + std::to_string(expected);
        return false;
    }
    return true;
}

std::vector<CAssetBase*> ShotFixture::items() const
{
    std::vector<CAssetBase*> all;
    for (int i = 0; i < m_db->GetCount(); ++i)
        all.push_back(m_db->GetAt(i));
    return all;
}

void ShotFixture::settle(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The do-while runs events at least once even for 0 ms, and each pass waits at most 10 ms for
    // events.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

void ShotFixture::showAndSettle(QWidget& window, int settleMs)
{
    // The window stands where the program puts it: the shots see the dialogs' placement too.
    window.show();
    window.raise();
    settle(settleMs);
    // The placement is only replaced when the window has a native handle; otherwise the last
    // recorded one stays until taken.
    if (const QWindow* handle = window.windowHandle())
        m_placement = describe(*handle);
    for (const QWindow* shown : QGuiApplication::topLevelWindows()) {
        // Windows handed to leaveOut, such as the desktop panel, are never reported as off screen.
        if (std::find(m_leftOut.begin(), m_leftOut.end(), shown) != m_leftOut.end())
            continue;
        if (shown->isVisible() && shown->type() != Qt::ForeignWindow && !wholeOnScreen(*shown))
            m_offScreen.push_back(describe(*shown));
    }
}

QImage ShotFixture::capture(QWidget& window, int settleMs)
{
    showAndSettle(window, settleMs);
    // grab renders the widget alone, with no window frame and nothing that lies over it.
    return window.grab().toImage();
}

QImage ShotFixture::captureOnScreen(QWidget& window, bool wholeScreen, int settleMs)
{
    showAndSettle(window, settleMs);
    // If there is no screen at all, a null picture is returned, which fails the run.
    QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // A window being framed may not tell its frame for a moment: the window is looked for
    // again a little later before the shot is given up.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QImage all = screen->grabWindow(0).toImage();
        if (wholeScreen)
            return all;
        // The grab holds the screen's device pixels; the window's frame is known in the
        // desktop's logical ones.
        const QWindow* handle = window.windowHandle();
        const QRect frame = handle ? handle->frameGeometry() : window.frameGeometry();
        const QRectF logical = frame.translated(-screen->geometry().topLeft());
        const qreal scale = screen->devicePixelRatio();
        // For example, a frame at (100, 50), 400 x 300, on a screen at (0, 0) with ratio 1.5 maps
        // to (150, 75), 600 x 450.
        const QRect framed = QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect();
        // (Rounded out to whole pixels, a frame at the screen's edge may reach a pixel past it.)
        const QRect shown = framed.intersected(all.rect());
        // Up to two pixels of clipping are allowed. Otherwise the screen is grabbed again after
        // 100 ms, three times in all, before a null picture is returned.
        if (shown.width() >= framed.width() - 2 && shown.height() >= framed.height() - 2)
            return all.copy(shown);
        settle(100);
    }
    return {};
}

// std::exchange returns the value and leaves it empty, so each shot reports only its own
// placement.
std::string ShotFixture::takePlacement() { return std::exchange(m_placement, std::string()); }

std::vector<std::string> ShotFixture::takeWindowsOffScreen() { return std::exchange(m_offScreen, {}); }

}  // namespace screenshots
