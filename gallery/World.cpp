/*
 * Builds the gallery scene and draws it frame by frame. The constructor sets everything up in
 * order: it blocks the screen saver, creates the surface and camera, and optionally shows a
 * loading window. It then reads the scene commands through ReadScene, which checks LoadGoesOn
 * before the file and after every command. Last it makes the ground plane and the hint texture.
 * Run then calls Render and handles events until m_quit is set. ReleaseAll frees the meshes and
 * device objects before the surface that owns the device, and the destructor ends with it.
 */
#include "gallery/World.h"

#include <QCoreApplication>
#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWindow>

#include <cstdio>

#include "collection/CAssetBucketDB.h"
#include "gallery/CDlgLoading.h"
#include "gallery/DD9Surface.h"
#include "imaging/Img32.h"
#include "platform/AsciiCase.h"
#include "platform/Cursor.h"
#include "platform/PumpScope.h"
#include "platform/Services.h"

using namespace gallerymath;
using platform::gl::Blend;
using platform::gl::Cull;
using platform::gl::DrawState;

namespace {

// Used for both sizes when either size given in the setup is not positive.
constexpr int kDefaultWidth = 1024;
constexpr int kDefaultHeight = 768;
constexpr float kFieldOfView = 1.1693705f;  // 67 degrees
constexpr float kAspect = 4.0f / 3.0f;
constexpr float kNearPlane = 0.2f;
constexpr float kFarPlane = 100.2f;
// Seconds between fps updates: 30 frames counted over 0.5 s give 60.
constexpr float kFpsInterval = 0.5f;
constexpr uint32_t kWhite = 0x00FFFFFF;
// The overlay's place for the FPS line (the hint's is the class's).
constexpr int kFpsLeft = 5, kFpsTop = 5, kFpsRight = 100, kFpsBottom = 20;
// How long the load waits for the loading window to be shown and painted before it starts. The
// gallery's own window is on the screen by then, so the loading window follows, if late on a busy
// machine; only a desktop that never maps it holds the gallery up this long.
constexpr int kFirstPaintWaitMs = 10000;

// numbered("room", 3) gives "room3", the names Render looks records up by.
std::string numbered(const char* stem, int n) { return stem + std::to_string(n); }

// Returns at once if the window has already painted. Otherwise a local loop runs until
// firstPainted or the timer fires, and both quit the same loop.
void waitForFirstPaint(CDlgLoading& loading)
{
    if (loading.hasPainted())
        return;
    QEventLoop wait;
    QObject::connect(&loading, &CDlgLoading::firstPainted, &wait, &QEventLoop::quit);
    QTimer::singleShot(kFirstPaintWaitMs, &wait, &QEventLoop::quit);
    wait.exec();
}

}  // namespace

World::World(const WorldSetup& setup)
    : m_exhibition(setup.exhibition), m_collection(setup.collection), m_window(setup.window),
      m_loadStopped(setup.loadStopped)
{
    m_frameStopwatch.Reset();
    // The cookie is kept so the destructor can end the inhibition; m_inhibited says there is one.
    m_inhibitCookie = platform::Services::screenSaver().inhibit("Walking through the gallery");
    m_inhibited = true;
    modelFolder = setup.systemFolder + "/Model/";

    // Both sizes must be positive: 1280 x 0 falls back to 1024 x 768 for width and height alike.
    const int width = setup.screenWidth > 0 && setup.screenHeight > 0 ? setup.screenWidth : kDefaultWidth;
    const int height = setup.screenWidth > 0 && setup.screenHeight > 0 ? setup.screenHeight : kDefaultHeight;
    m_surface = std::make_unique<DD9Surface>();
    // On failure m_camera stays null, so Render draws nothing, and ReleaseAll copes with a null
    // surface.
    if (m_surface->Create(setup.window, width, height, false) != DD9Surface::kCreated) {
        // Without a device the world stays empty: the window shows nothing and Escape ends it.
        m_surface.reset();
        return;
    }
    // ReleaseAll clears this global only while it still points at this surface.
    g_surface = m_surface.get();

    // Input from the setup when given, else the world's own, which nothing outside writes.
    CameraInput& input = setup.input ? *setup.input : m_ownInput;
    m_camera = std::make_unique<CCamera>(width, height, modelFolder, input);
    if (m_window) {
        // Puts the pointer at the position the camera input holds, mapped to screen coordinates.
        QCursor::setPos(m_window->mapToGlobal(QPoint(input.cursorX, input.cursorY)));
        platform::showCursor(false);
        m_cursorHidden = true;
    }

    // While the window shows, the load lets it paint between its steps; Escape (to any of the
    // gallery's windows) ends the load and the gallery with it.
    std::unique_ptr<platform::PumpScope> pump;
    std::unique_ptr<CDlgLoading> loading;
    // Without the loading window there is no pump, so LoadGoesOn only consults loadStopped and
    // m_quit.
    if (setup.showLoading) {
        pump = std::make_unique<platform::PumpScope>(platform::PumpPolicy::NoteEscape);
        loading = std::make_unique<CDlgLoading>();
        loading->SetProgressText(QStringLiteral("0"));
        loading->ShowOver(m_window);
        waitForFirstPaint(*loading);
    }
    // The wait cursor stays until the hint texture is made.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ReadScene(loading.get(), pump.get());
    // The loading window goes before the ground plane is built.
    loading.reset();

    // Built even when the load was stopped part way.
    CreateGroundPlane();
    m_frameStopwatch.Reset();
    frameCount = 0;
    fps = 0.0f;
    fpsText = "0.0";
    m_font = QFont(QStringLiteral("Liberation Sans"));
    m_font.setPixelSize(16);
    // The hint's box is 710 x 62 pixels, from the kHint constants.
    m_escapeTexture = TextTexture(kEscapeText, kHintRight - kHintLeft, kHintBottom - kHintTop);
    QGuiApplication::restoreOverrideCursor();
}

World::~World()
{
    if (m_inhibited)
        platform::Services::screenSaver().uninhibit(m_inhibitCookie);
    // Empties the exhibition, as WorldSetup promises.
    if (m_exhibition)
        m_exhibition->Clear();
    ReleaseAll();
}

bool World::LoadGoesOn(CDlgLoading* loading, platform::PumpScope* pump)
{
    // One pump step lets the loading window paint and notes Escape.
    if (pump)
        pump->pumpOnce();
    // Any of the three stop sources sets m_quit, which stays set, so Run's loop never starts.
    if ((pump && pump->escapeSeen()) || (loading && loading->stopAsked()) || (m_loadStopped && m_loadStopped()))
        m_quit = true;
    return !m_quit;
}

void World::ReadScene(CDlgLoading* loading, platform::PumpScope* pump)
{
    // Picture and video numbering starts at 0 for each read.
    m_pictureCounter = 0;
    m_videoCounter = 0;
    // Checked before the file is read, so a stop asked for while waiting for the first paint reads
    // nothing.
    if (!LoadGoesOn(loading, pump))
        return;
    // An unreadable scene gives no commands and an empty world.
    for (const SceneCommand& c : scenefile::read(modelFolder + "scene.txt")) {
        switch (c.kind) {
        case SceneCommand::Kind::Mesh:
            LoadMesh(c);
            break;
        case SceneCommand::Kind::Box:
            LoadBox(c);
            break;
        case SceneCommand::Kind::Percent:
            if (loading)
                loading->SetProgressText(QString::fromStdString(c.file));
            break;
        case SceneCommand::Kind::GroundPlane:
            displayGroundPlane = c.flag;
            break;
        case SceneCommand::Kind::Fps:
            displayFps = c.flag;
            break;
        case SceneCommand::Kind::MaxFrameHeight:
            maxFrameHeight = c.number;
            break;
        // The frame resolution is min(value, max(16, device limit)). A value of 4096 on a device
        // limited to 2048 gives 2048, and a device reporting 8 still allows 16.
        case SceneCommand::Kind::FrameResolution:
            // Within what the device can hold as a texture.
            frameResolution = std::min(c.integer, std::max(scenefile::kMinFrameResolution,
                                                           m_surface->device()->driver().maxTextureSize));
            break;
        }
        // Checked after every command, so a stop ends the load between commands.
        if (!LoadGoesOn(loading, pump))
            return;
    }
}

bool World::HangsExhibition() const { return m_exhibition && m_exhibition->GetCount() > 0; }

void World::LoadMesh(const SceneCommand& command)
{
    // An empty, absolute or climbing name gives no path, and the command is dropped.
    const std::optional<std::string> path = scenefile::modelFilePath(modelFolder, command.file);
    auto mesh = std::make_unique<CD3DMesh>();
    if (!path || mesh->Create(*m_surface->device(), modelFolder, *path) != 0)
        return;  // the block is dropped
    bool reflect = false;
    // Block lines act in file order.
    for (const SceneCommand::BlockLine line : command.block) {
        switch (line) {
        case SceneCommand::BlockLine::RenderYReflection:
            reflect = true;
            break;
        case SceneCommand::BlockLine::FlipInY:
            mesh->FlipLocalMeshY();
            break;
        case SceneCommand::BlockLine::PictureFrame:
            if (HangsExhibition())
                mesh->AssignPictureFromSlideShow(*m_exhibition, m_pictureCounter, frameResolution, maxFrameHeight);
            else if (m_collection)
                mesh->AssignPictureFromCollection(*m_collection, m_pictureCounter, frameResolution, maxFrameHeight);
            // Counters move on even when neither source exists, so the third PictureFrame line
            // always asks for item 2.
            ++m_pictureCounter;
            break;
        case SceneCommand::BlockLine::VideoFrame:
            if (HangsExhibition())
                mesh->AssignVideoFromSlideShow(*m_exhibition, m_videoCounter, maxFrameHeight);
            else if (m_collection)
                mesh->AssignVideoFromCollection(*m_collection, m_videoCounter, maxFrameHeight);
            ++m_videoCounter;
            break;
        }
    }
    // A mesh whose device objects fail is not kept.
    if (!mesh->RestoreDeviceObjects())
        return;
    if (platform::equalNoCase(command.name, "water"))
        mesh->InitWater(modelFolder);
    AddRecord(command.name, std::move(mesh), reflect);
}

void World::LoadBox(const SceneCommand& command)
{
    auto mesh = std::make_unique<CD3DMesh>();
    // A fixed 5 x 5 x 2 box; no file is read.
    mesh->CreateBox(*m_surface->device(), modelFolder, 5.0f, 5.0f, 2.0f);
    if (!mesh->RestoreDeviceObjects())
        return;
    AddRecord(command.name, std::move(mesh), false);
}

void World::AddRecord(const std::string& name, std::unique_ptr<CD3DMesh> mesh, bool reflect)
{
    // The record's file is left empty. Duplicate names are kept, but lookups find only the first.
    MeshRec record;
    record.name = name;
    mesh->BoundingBox(record.minimum, record.maximum);
    record.ranges = mesh->sysMesh().ranges;
    record.rangeCount = int(record.ranges.size());
    record.reflect = reflect;
    record.mesh = std::move(mesh);
    meshes.push_back(std::move(record));
}

void World::CreateGroundPlane()
{
    platform::gl::GlDevice& device = *m_surface->device();
    Img32 walkmap;
    // Without a walkmap the texture id stays 0.
    if (walkmap.LoadAny(modelFolder + "walkmap.bmp"))
        m_groundTexture = device.createTexture(walkmap.pixels(), walkmap.width(), walkmap.height());
    // The pixels are not needed once uploaded.
    walkmap.Free();
    // A 100 x 100 quad at y = 0 centred on the origin, with its texture spread once over it.
    m_groundVertices = device.createColourStrip({
        {-50.0f, 0.0f, 50.0f, kWhite, 0.0f, 0.0f},
        {50.0f, 0.0f, 50.0f, kWhite, 1.0f, 0.0f},
        {-50.0f, 0.0f, -50.0f, kWhite, 0.0f, 1.0f},
        {50.0f, 0.0f, -50.0f, kWhite, 1.0f, 1.0f},
    });
}

const MeshRec* World::FindRecord(const std::string& name) const
{
    for (const MeshRec& r : meshes)
        if (r.name == name)
            return &r;
    return nullptr;
}

void World::DrawRecord(MeshRec& record, const DrawState& state)
{
    record.mesh->Draw(state);
    // Outside the video lock: a video that ended starts again.
    record.mesh->CheckVideoEvents();
}

void World::RenderMesh(const std::string& name)
{
    // Only the first record of that name is drawn.
    for (MeshRec& r : meshes)
        if (r.name == name) {
            DrawState state;
            state.cull = Cull::CounterClockwise;
            DrawRecord(r, state);
            return;
        }
}

void World::RenderReflection(const std::string& name)
{
    for (MeshRec& r : meshes)
        if (r.name == name) {
            // Only meshes whose block held RenderYReflection are mirrored.
            if (!r.reflect)
                return;
            DrawState state;
            // The mirror image turns every triangle over.
            state.cull = Cull::Clockwise;
            state.mirrorY = true;
            DrawRecord(r, state);
            return;
        }
}

void World::Render()
{
    // No camera, a stopped camera or no surface draws nothing.
    if (!m_camera || !m_camera->running || !m_surface)
        return;
    platform::gl::GlDevice& device = *m_surface->device();
    // Water is stepped once per frame, before drawing.
    for (MeshRec& r : meshes)
        if (r.name == "water") {
            r.mesh->StepWater();
            break;
        }
    device.clear(kClearColour);

    m_camera->Update();
    const Matrix view = lookAtLH(m_camera->eye, m_camera->lookAt, m_camera->up);
    const Matrix projection = perspectiveFovLH(kFieldOfView, kAspect, kNearPlane, kFarPlane);
    // View then projection; the identity changes nothing.
    const Matrix transform = multiply(multiply(identity(), view), projection);
    device.setTransform(transform.m);

    // With the ground plane there are no mirror images and no blended floor, but the rooms and
    // frames still follow.
    if (displayGroundPlane) {
        DrawState state;
        device.drawColourStrip(m_groundVertices, m_groundTexture, state);
    } else {
        // Mirror images of the rooms and frames below the floor.
        for (int i = 1; i <= kRoomCount; ++i)
            RenderReflection(numbered("room", i));
        for (int i = 1; i <= kFrameCount; ++i)
            RenderReflection(numbered("frame", i));
        // The floor over them, twice: floor x (1 - floor) + below x floor.
        for (MeshRec& r : meshes)
            if (r.name == "floor") {
                DrawState state;
                // Without the depth test the floor lies over the mirror images whatever depth they
                // left.
                state.depthTest = false;
                state.blend = true;
                state.source = Blend::InverseSourceColour;
                state.destination = Blend::SourceColour;
                DrawRecord(r, state);
                DrawRecord(r, state);
                break;
            }
    }
    // Only room1..room5, frame1..frame70, floor and water are ever drawn; records of other names
    // are loaded but not shown.
    for (int i = 1; i <= kRoomCount; ++i)
        RenderMesh(numbered("room", i));
    for (int i = 1; i <= kFrameCount; ++i)
        RenderMesh(numbered("frame", i));
    for (MeshRec& r : meshes)
        if (r.name == "water") {
            DrawState state;
            // Blended last over the opaque passes without hiding what lies behind it in depth.
            state.depthWrite = false;
            state.blend = true;
            state.source = Blend::SourceColour;
            state.destination = Blend::InverseSourceColour;
            DrawRecord(r, state);
            break;
        }
    // Counted before the overlay so the fps text includes this frame.
    CountFrame();
    DrawOverlay();
    device.present();
    ++framesDrawn;
}

void World::CountFrame()
{
    // For example, 31 frames over 0.52 s set fps to about 59.6 and start a new count.
    ++frameCount;
    const float seconds = m_frameStopwatch.Seconds();
    if (seconds >= kFpsInterval) {
        fps = float(frameCount) / seconds;
        m_frameStopwatch.Reset();
        frameCount = 0;
    }
}

platform::gl::TextureId World::TextTexture(const std::string& text, int width, int height)
{
    // The image's 32-bit pixels are handed to the device as they lie in memory.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter ends with this scope, before the bits are read.
        QPainter painter(&image);
        painter.setFont(m_font);
        painter.setPen(QColor(255, 255, 0));
        painter.drawText(QRect(0, 0, width, height), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(text));
    }
    return m_surface->device()->createAlphaTexture(reinterpret_cast<const uint32_t*>(image.constBits()), width,
                                                   height);
}

void World::DrawOverlay()
{
    platform::gl::GlDevice& device = *m_surface->device();
    if (displayFps) {
        char text[32];
        // "%.2f" gives text such as "59.62". Since fps changes at most every half second, the
        // texture is rebuilt only then, or when none exists.
        std::snprintf(text, sizeof text, "%.2f", double(fps));
        fpsText = text;
        if (fpsText != m_fpsTextShown || !m_fpsTexture) {
            device.releaseTexture(m_fpsTexture);
            m_fpsTexture = TextTexture(fpsText, kFpsRight - kFpsLeft, kFpsBottom - kFpsTop);
            m_fpsTextShown = fpsText;
        }
        device.drawOverlay(m_fpsTexture, kFpsLeft, kFpsTop, kFpsRight - kFpsLeft, kFpsBottom - kFpsTop);
    }
    device.drawOverlay(m_escapeTexture, kHintLeft, kHintTop, kHintRight - kHintLeft, kHintBottom - kHintTop);
}

void World::Run(int frameLimit)
{
    int frames = 0;
    while (!m_quit) {
        if (m_camera && m_camera->running)
            Render();
        // Never waits: frames follow each other as fast as the device draws them.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The limit counts loop turns, including turns that drew nothing.
        if (frameLimit > 0 && ++frames >= frameLimit)
            break;
    }
}

bool World::ReadFrame(Img32& picture) const
{
    // The picture is sized to the surface; false when that or the read fails.
    if (!m_surface || !picture.Create(m_surface->width, m_surface->height))
        return false;
    return m_surface->device()->readPixels(picture.pixels());
}

void World::ReleaseAll()
{
    // Meshes go while the device still exists.
    meshes.clear();
    if (m_surface && m_surface->device()) {
        platform::gl::GlDevice& device = *m_surface->device();
        device.releaseTexture(m_groundTexture);
        device.releaseTexture(m_escapeTexture);
        device.releaseTexture(m_fpsTexture);
        device.releaseBuffer(m_groundVertices);
    }
    // Zeroed so a later call, such as the destructor's after an explicit one, passes 0 instead of
    // released ids.
    m_groundTexture = m_escapeTexture = m_fpsTexture = 0;
    m_groundVertices = 0;
    // The camera goes before the surface.
    m_camera.reset();
    if (g_surface == m_surface.get())
        g_surface = nullptr;
    m_surface.reset();
    if (m_cursorHidden) {
        platform::showCursor(true);
        m_cursorHidden = false;
    }
}
