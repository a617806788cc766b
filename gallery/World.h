#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QFont>

#include "gallery/CCamera.h"
#include "gallery/CD3DMesh.h"
#include "gallery/SceneFile.h"
#include "imaging/Stopwatch.h"
#include "platform/gl/GlDevice.h"

class CAssetBucketDB;
class CDlgLoading;
class CMainAssetDB;
class DD9Surface;
class Img32;
class QWindow;

namespace platform {
class PumpScope;
}

// One record of the scene: a named mesh with its bounds and the ranges of its materials.
struct MeshRec {
    std::string name;
    std::string file;
    std::unique_ptr<CD3DMesh> mesh;
    float minimum[3] = {};
    float maximum[3] = {};
    int rangeCount = 0;
    std::vector<AttributeRange> ranges;
    bool reflect = false;
};

// What the world is built from.
struct WorldSetup {
    // The window the frames are shown in; null draws only into the device's frame buffer.
    QWindow* window = nullptr;
    // The screen (back-buffer) size; 0 x 0 means 1024 x 768.
    int screenWidth = 0;
    int screenHeight = 0;
    // The program data folder; the scene lives in its "Model" folder.
    std::string systemFolder;
    // The items to hang (pictures and videos in frames); emptied when the world goes.
    CAssetBucketDB* exhibition = nullptr;
    // Where the frames take random items from while the exhibition is empty.
    const CMainAssetDB* collection = nullptr;
    // Written by the window, read by the camera.
    CameraInput* input = nullptr;
    // Show the loading window while the scene loads, and let it paint between the steps.
    bool showLoading = true;
    // Asked between the steps of the load: true ends it, and the gallery with it (the window
    // was closed).
    std::function<bool()> loadStopped;
};

// The gallery's scene: it creates the device and the camera, reads "scene.txt" of the model
// folder behind a loading window, and draws every frame in a fixed order of passes: mirrored
// rooms and frames, the blended floor, the rooms and frames, the water and the overlay text.
class World {
public:
    static constexpr uint32_t kClearColour = 0x001478FE;  // RGB(20, 120, 254)
    static constexpr int kRoomCount = 5;
    static constexpr int kFrameCount = 70;
    // The hint over the scene: how to leave, and how to walk (only the mouse walks).
    static constexpr const char* kEscapeText =
        "Hit the ESCAPE key to exit Gallery.\n"
        "Move the mouse to look around. Hold the left button to walk, the right to step back,\n"
        "Shift with either to step sideways, the middle button to run.";
    static constexpr int kHintLeft = 10, kHintTop = 20, kHintRight = 720, kHintBottom = 82;

    explicit World(const WorldSetup& setup);
    virtual ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Renders frames without pause until Escape or a close is asked for (or, with a limit, until
    // that many frames have been drawn); events are handled between frames.
    void Run(int frameLimit = 0);
    // Ends the loop after the current frame (Escape, closing the window). Asked for during the
    // load, the load ends at its next step and the loop never starts.
    void RequestQuit() { m_quit = true; }
    bool quitRequested() const { return m_quit; }
    // One frame.
    void Render();
    // Draw the first record of exactly that name (nothing when there is none).
    void RenderMesh(const std::string& name);
    void RenderReflection(const std::string& name);
    void ReleaseAll();

    CCamera* camera() const { return m_camera.get(); }
    DD9Surface* surface() const { return m_surface.get(); }
    // The last frame drawn, top row first.
    bool ReadFrame(Img32& picture) const;
    const MeshRec* FindRecord(const std::string& name) const;

    std::vector<MeshRec> meshes;
    bool displayFps = false;
    bool displayGroundPlane = false;
    float fps = 0.0f;
    int frameCount = 0;
    // Frames drawn since the world was made.
    int framesDrawn = 0;
    std::string fpsText = "0.0";
    std::string modelFolder;
    float maxFrameHeight = 5.0f;
    int frameResolution = 256;

private:
    void ReadScene(CDlgLoading* loading, platform::PumpScope* pump);
    // Lets the loading window paint and takes the input between two steps of the load; false
    // when the load is to stop.
    bool LoadGoesOn(CDlgLoading* loading, platform::PumpScope* pump);
    // Frames take the exhibition's items while it holds any, else random collection items.
    bool HangsExhibition() const;
    void LoadMesh(const SceneCommand& command);
    void LoadBox(const SceneCommand& command);
    void AddRecord(const std::string& name, std::unique_ptr<CD3DMesh> mesh, bool reflect);
    void CreateGroundPlane();
    void DrawRecord(MeshRec& record, const platform::gl::DrawState& state);
    void CountFrame();
    void DrawOverlay();
    // A texture of yellow text, top-left aligned in a box of that size; 0 on failure.
    platform::gl::TextureId TextTexture(const std::string& text, int width, int height);

    std::unique_ptr<DD9Surface> m_surface;
    std::unique_ptr<CCamera> m_camera;
    CameraInput m_ownInput;
    CAssetBucketDB* m_exhibition = nullptr;
    const CMainAssetDB* m_collection = nullptr;
    QWindow* m_window = nullptr;
    std::function<bool()> m_loadStopped;
    int m_pictureCounter = 0;
    int m_videoCounter = 0;
    platform::gl::TextureId m_groundTexture = 0;
    platform::gl::BufferId m_groundVertices = 0;
    platform::gl::TextureId m_escapeTexture = 0;
    platform::gl::TextureId m_fpsTexture = 0;
    std::string m_fpsTextShown;
    Stopwatch m_frameStopwatch;
    QFont m_font;
    bool m_quit = false;
    bool m_inhibited = false;
    bool m_cursorHidden = false;
    uint32_t m_inhibitCookie = 0;
};
