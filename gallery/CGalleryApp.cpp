/*
 * Runs the gallery program from start to end. InitInstance makes the process objects, loads the
 * collection and points g_exhibition at a new exhibition, then checks the driver, fills the
 * exhibition and hands a Launch to runGallery. The constructor sets the two std::function members
 * to the real driver query and the real window, so a test can replace them before InitInstance.
 * Every way out passes through TearDown, which clears g_exhibition before the exhibition it points
 * at is freed; an early end also clears the log path and the folder list's save flag.
 */
#include "gallery/CGalleryApp.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstring>
#include <unordered_map>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/ProcessObjects.h"
#include "gallery/CGalleryDlg.h"
#include "gallery/GlVersionGate.h"
#include "imaging/Constants.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"

CAssetBucketDB* g_exhibition = nullptr;

namespace {

constexpr int kEnoughItems = 160;
constexpr char kCaption[] = "Gallery";

template <typename List>
bool hasSomethingToHang(const List& list)
{
    // True as soon as one slot holds an image or a video; null slots count as kTypeNone, so a list
    // of only empty slots or other types gives false.
    for (int i = 0; i < list.GetCount(); ++i) {
        const CAssetBase* item = list.GetAt(i);
        const int type = item ? item->GetType() : CAssetBase::kTypeNone;
        if (type == CAssetBase::kTypeImage || type == CAssetBase::kTypeVideo)
            return true;
    }
    return false;
}

std::string guidKey(const AssetGuid& g)
{
    // The GUID's four fields are copied into a 16-byte string as they lie in memory, so equal
    // GUIDs always give equal keys for the map below.
    std::string key(16, '\0');
    std::memcpy(key.data(), &g.data1, 4);
    std::memcpy(key.data() + 4, &g.data2, 2);
    std::memcpy(key.data() + 6, &g.data3, 2);
    std::memcpy(key.data() + 8, g.data4, 8);
    return key;
}

}  // namespace

void SelectFromCollection(const CMainAssetDB& collection, CAssetBucketDB& exhibition)
{
    CAssetBucketDB collected;
    // Ranks go down from kRankBlueRibbon: the top rank is taken whole, and each lower one only
    // while fewer than kEnoughItems are collected, so with 200 top-ranked items nothing below them
    // comes in.
    for (int rank = kRankBlueRibbon; rank >= kRankUnranked; --rank) {
        if (rank < kRankBlueRibbon && collected.GetCount() >= kEnoughItems)
            break;
        // Walks the collection from its end, passing each item's collection index along with its
        // copy.
        for (int i = collection.GetCount() - 1; i >= 0; --i) {
            const CAssetBase* item = collection.GetAt(i);
            if (item && item->rank == rank)
                collected.AddCopy(*item, i, nullptr);
        }
    }
    const int count = collected.GetCount();
    // With two or fewer items the draw below would take a remainder of count - 1, that is of 1 or
    // 0, so these are copied in collected order instead.
    if (count <= 2) {
        for (int i = 0; i < count; ++i)
            exhibition.AddCopy(*collected.GetAt(i), -1, nullptr);
        return;
    }
    // Each round draws a start (never the last index directly) and takes the first item from
    // there, wrapping round, whose GUID is not taken yet: every item once, in random order.
    std::unordered_map<std::string, std::vector<int>> positionsOf;
    for (int i = 0; i < count; ++i)
        positionsOf[guidKey(collected.GetAt(i)->guid)].push_back(i);
    std::vector<char> taken(size_t(count), 0);
    auto& random = platform::Services::random();
    for (int round = 0; round < count; ++round) {
        // With count 5 the start is 0 to 3; from start 3 the scan visits 3, 4, 0, 1, 2 and takes
        // the first position not yet taken.
        const int start = random.next() % (count - 1);
        for (int step = 0; step < count; ++step) {
            const int p = (start + step) % count;
            if (taken[size_t(p)])
                continue;
            const CAssetBase* item = collected.GetAt(p);
            exhibition.AddCopy(*item, -1, nullptr);
            // Every position with the same GUID is marked, so an item collected twice is shown
            // once, and the rounds left over once all GUIDs are taken add nothing.
            for (const int same : positionsOf[guidKey(item->guid)])
                taken[size_t(same)] = 1;
            break;
        }
    }
}

std::string ShowPathFromArguments(int argc, const char* const* argv)
{
    // Only the program name, or a null first argument, gives an empty path, which ChooseExhibition
    // treats as no show named.
    return argc > 1 && argv[1] ? std::string(argv[1]) : std::string();
}

CGalleryApp::CGalleryApp()
{
    // Only the call's result (0 for success) and the two version numbers are kept; the text it
    // fills is dropped.
    driverVersions = [](uint32_t& gl, uint32_t& glsl) {
        std::string text;
        return GetDXVersion(gl, text, &glsl) == 0;
    };
    // The window lives only for this call and runs modally; its return value is passed back
    // unchanged.
    runGallery = [](const Launch& launch) {
        CGalleryDlg::Setup setup;
        setup.systemFolder = launch.systemFolder;
        setup.exhibition = launch.exhibition;
        setup.collection = launch.collection;
        setup.screenWidth = launch.screenWidth;
        setup.screenHeight = launch.screenHeight;
        CGalleryDlg window(setup);
        return window.DoModal();
    };
}

CGalleryApp::~CGalleryApp()
{
    // The global is cleared only while it still points at this app's exhibition; one already
    // cleared by TearDown or pointing elsewhere is left alone.
    if (g_exhibition == m_exhibition.get())
        g_exhibition = nullptr;
}

bool CGalleryApp::InitInstance(const std::string& showPath)
{
    // Ran stays unless one of the early ends below overwrites it.
    ending = Ending::Ran;
    platform::setProgramKind(platform::ProgramKind::Gallery);
    m_objects = std::make_unique<ProcessObjects>(platform::ProgramKind::Gallery);
    g_mainDB->Load();
    m_exhibition = std::make_unique<CAssetBucketDB>();
    g_exhibition = m_exhibition.get();

    // A failed gate ends before the random seed and the choice of exhibition, and TearDown(false)
    // treats the run as never begun.
    if (!PassesGate()) {
        ending = Ending::GraphicsTooOld;
        TearDown(false);
        return false;
    }
    platform::Services::seedRandomFromClockOnce();

    if (!ChooseExhibition(showPath)) {
        // Only NoShowChosen counts as an end before the start; NothingToHang, after its message,
        // tears down completely.
        TearDown(ending != Ending::NoShowChosen);
        return false;
    }

    Launch launch;
    launch.systemFolder = g_dirTree->systemFolder;
    launch.exhibition = g_exhibition;
    launch.collection = g_mainDB;
    // Without a primary screen both sizes stay 0.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        launch.screenWidth = screen->geometry().width();
        launch.screenHeight = screen->geometry().height();
    }
    if (runGallery)
        runGallery(launch);
    TearDown(true);
    return false;
}

bool CGalleryApp::PassesGate()
{
    uint32_t gl = 0;
    uint32_t glsl = 0;
    // A missing driverVersions, a failed query or versions below the gate all lead to the question
    // below.
    if (driverVersions && driverVersions(gl, glsl) && glgate::Passes(gl, glsl))
        return true;
    const platform::Answer answer = platform::messageBox(
        nullptr, "The Gallery component needs OpenGL 3.3 or later.\n\nWould you like to find out how to get it now?",
        "Please install the latest graphics driver", platform::Buttons::YesNo, platform::Icon::Warning);
    // The web page is opened only on Yes with a directory tree present; either way the gate fails.
    if (answer == platform::Answer::Yes && g_dirTree)
        g_dirTree->OpenDocument(g_dirTree->MakerWebPage(constants::kWebPathGraphicsDrivers));
    return false;
}

bool CGalleryApp::ReadShow(const std::string& path)
{
    return g_exhibition->ReadPackage(path);
}

bool CGalleryApp::ChooseExhibition(const std::string& showPath)
{
    // A named show that cannot be read leaves the exhibition empty: the collection is shown.
    if (!showPath.empty())
        ReadShow(showPath);
    if (g_exhibition->GetCount() == 0) {
        // Fewer than two items in the collection, or no collection, sends the visitor to the file
        // picker in the slide show folder; otherwise the collection's best items are selected.
        if (!g_mainDB || g_mainDB->GetCount() < 2) {
            platform::FileDialogRequest request;
            request.mode = platform::FileDialogRequest::Mode::OpenOne;
            request.filter = constants::kShowFileFilter;
            request.startFolder = g_dirTree->assetRoot + "/_Slideshow";
            const platform::FileDialogResult chosen = platform::Services::filePicker().run(nullptr, request);
            if (!chosen.accepted || chosen.files.empty()) {
                ending = Ending::NoShowChosen;
                return false;
            }
            if (!ReadShow(chosen.files.front())) {
                platform::messageBox(nullptr, "The slide show could not be read:\n" + chosen.files.front(), kCaption,
                                     platform::Buttons::Ok, platform::Icon::Error);
                ending = Ending::NothingToHang;
                return false;
            }
        } else {
            SelectFromCollection(*g_mainDB, *g_exhibition);
        }
    }
    // The frames hang the exhibition's pictures and videos or, while it is empty (a collection
    // of nothing but the ranks the selection leaves out), random items of the collection.
    const bool fromExhibition = g_exhibition->GetCount() > 0;
    if (fromExhibition ? !hasSomethingToHang(*g_exhibition) : !g_mainDB || !hasSomethingToHang(*g_mainDB)) {
        platform::messageBox(nullptr, "There is nothing to hang in the gallery: no pictures or videos to show.",
                             kCaption, platform::Buttons::Ok, platform::Icon::Information);
        ending = Ending::NothingToHang;
        return false;
    }
    return true;
}

void CGalleryApp::TearDown(bool complete)
{
    if (!complete) {
        // Ended before it began: the log keeps only its start, and the folders to search stay
        // as they were on disk.
        if (g_logger)
            g_logger->logPath.clear();
        if (g_dirTree)
            g_dirTree->saveListOnExit = false;
    }
    // The global is cleared before the reset so that it never points at a freed exhibition, and
    // the exhibition goes before the process objects.
    if (g_exhibition == m_exhibition.get())
        g_exhibition = nullptr;
    m_exhibition.reset();
    m_objects.reset();
}
