#pragma once

#include <functional>
#include <memory>
#include <string>

class CAssetBucketDB;
class CMainAssetDB;
class ProcessObjects;

// The gallery program's application object: it creates the process-wide objects, checks the
// graphics driver, decides what to exhibit (a packaged show named on the command line, or the
// best-ranked part of the collection), runs the gallery window and tears everything down.
class CGalleryApp {
public:
    // What the gallery window is given.
    struct Launch {
        std::string systemFolder;
        CAssetBucketDB* exhibition = nullptr;
        // Frames take random items from it while the exhibition is empty.
        const CMainAssetDB* collection = nullptr;
        int screenWidth = 0;
        int screenHeight = 0;
    };

    CGalleryApp();
    ~CGalleryApp();
    CGalleryApp(const CGalleryApp&) = delete;
    CGalleryApp& operator=(const CGalleryApp&) = delete;

    // The whole run; the show path is the program's first argument (empty: none). Returns false,
    // as the program ends when it returns.
    bool InitInstance(const std::string& showPath);

    // How the program ended, for the caller and the tests.
    enum class Ending { Ran, GraphicsTooOld, NoShowChosen, NothingToHang };
    Ending ending = Ending::Ran;

    // Runs the gallery window; the real window by default.
    std::function<int(const Launch&)> runGallery;
    // The driver's packed OpenGL and GLSL versions; asks the driver by default.
    std::function<bool(uint32_t& gl, uint32_t& glsl)> driverVersions;

private:
    bool PassesGate();
    // The exhibition from the path, the file picker or the collection; false when the program
    // ends (no show chosen, or nothing to hang, each already said).
    bool ChooseExhibition(const std::string& showPath);
    bool ReadShow(const std::string& path);
    void TearDown(bool complete);

    // Declared first, so that on every way out the exhibition goes before the collection.
    std::unique_ptr<ProcessObjects> m_objects;
    std::unique_ptr<CAssetBucketDB> m_exhibition;
};

// The process-wide exhibition while the gallery runs.
extern CAssetBucketDB* g_exhibition;

// The collection's items to hang: rank 4 ("BlueRibbon") first, then each lower rank down to 0
// while fewer than 160 are collected (ranks 5 and 6 never), each item once in random order
// (copies without a database index). Two items or fewer keep the collected order.
void SelectFromCollection(const CMainAssetDB& collection, CAssetBucketDB& exhibition);

// The show path of the program's arguments: the first one after the program, as it stands.
std::string ShowPathFromArguments(int argc, const char* const* argv);
