/*
 * Keeps one mesh in memory, uploads it to the device and holds one texture per material. Create or
 * CreateBox sets the device and loads the mesh and its textures; RestoreDeviceObjects builds or
 * refreshes the device mesh; Draw issues one call per attribute range. A frame takes a picture or
 * video from a slide show or the collection. Its image, or a black texture that the video then
 * fills, replaces texture 0, and the vertices are stretched to its shape. Water mode instead feeds
 * texture 0 from a ripple simulation stepped by StepWater.
 */
#include "gallery/CD3DMesh.h"

#include <algorithm>
#include <limits>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "gallery/CTextureRenderer.h"
#include "gallery/SceneFile.h"
#include "platform/LogHook.h"
#include "platform/Services.h"

namespace {

// Caps the wraps that bring a counter into the list; with 10 items, 23 becomes 13 and then 3.
constexpr int kMaxCounterWraps = 150;
// Splash rounds come at most this often, one fifteenth of a second.
constexpr float kSplashSeconds = 0.06666667f;

// The position of the first item of the type at or after the counter, the counter first brought
// into the list; -1 when there is none.
int firstOfTypeFrom(const CAssetBucketDB& list, int counter, int type)
{
    const int count = list.GetCount();
    if (count <= 0)
        return -1;
    for (int i = 0; i < kMaxCounterWraps && counter >= count; ++i)
        counter -= count;
    for (int p = std::max(counter, 0); p < count; ++p) {
        const CAssetBase* item = list.GetAt(p);
        if (item && item->GetType() == type)
            return p;
    }
    return -1;
}

// The collection's item for a frame: the counter moved on by a random amount (never straight to
// the last item) and brought into the collection, then the first item at or after it; null when
// there is none or it is not of the type.
CAssetBase* collectionItemFrom(const CMainAssetDB& collection, int counter, int type)
{
    const int count = collection.GetCount();
    if (count <= 0)
        return nullptr;
    if (count > 1)
        counter += platform::Services::random().next() % (count - 1);
    for (int i = 0; i < kMaxCounterWraps && counter >= count; ++i)
        counter -= count;
    int position = std::max(counter, 0);
    // Empty slots are skipped; only the first item found is tested for the type, never a later
    // one.
    while (position < count && !collection.GetAt(position))
        ++position;
    CAssetBase* item = collection.GetAt(position);
    return item && item->GetType() == type ? item : nullptr;
}

}  // namespace

platform::gl::TextureId LoadTextureFile(platform::gl::GlDevice& device, const std::string& path)
{
    Img32 picture;
    // 0 stands for no texture, which texture() also gives for unknown materials.
    if (!picture.LoadAny(path))
        return 0;
    const platform::gl::TextureId texture = device.createTexture(picture.pixels(), picture.width(), picture.height());
    picture.Free();
    return texture;
}

CD3DMesh::CD3DMesh() = default;

CD3DMesh::~CD3DMesh() { Destroy(); }

int CD3DMesh::Create(Device& device, const std::string& modelFolder, const std::string& file)
{
    Destroy();
    m_device = &device;
    std::string error;
    if (!meshdata::loadXFile(file, m_sysMesh, error)) {
        platform::logLine("Mesh not loaded: " + file + ": " + error);
        // Returns 1 on failure and 0 on success; textures load only for a mesh that was read.
        return 1;
    }
    LoadMaterialTextures(modelFolder);
    return 0;
}

int CD3DMesh::CreateBox(Device& device, const std::string& modelFolder, float width, float height, float depth)
{
    Destroy();
    m_device = &device;
    m_sysMesh = meshdata::box(width, height, depth);
    m_sysMesh.materials[0].textureFile = "test.bmp";
    LoadMaterialTextures(modelFolder);
    return 0;
}

void CD3DMesh::LoadMaterialTextures(const std::string& modelFolder)
{
    // There is at least one slot even without materials, so texture 0 exists for frames; a slot
    // stays 0 when its file has no path or does not load.
    m_textures.assign(std::max<size_t>(m_sysMesh.materials.size(), 1), 0);
    for (size_t i = 0; i < m_sysMesh.materials.size(); ++i) {
        const std::optional<std::string> path = scenefile::modelFilePath(modelFolder, m_sysMesh.materials[i].textureFile);
        if (path)
            m_textures[i] = LoadTextureFile(*m_device, *path);
    }
}

bool CD3DMesh::RestoreDeviceObjects()
{
    if (!m_device || m_sysMesh.empty())
        return false;
    // The device mesh takes new vertices in place when it can; otherwise it is released and
    // rebuilt with the indices.
    if (m_drawMesh && m_device->updateMeshVertices(m_drawMesh, m_sysMesh.vertices))
        return true;
    m_device->releaseBuffer(m_drawMesh);
    m_drawMesh = m_device->createMesh(m_sysMesh.vertices, m_sysMesh.indices);
    return m_drawMesh != 0;
}

void CD3DMesh::Destroy()
{
    ReleaseVideo();
    m_water.reset();
    m_waterOn = false;
    ReleaseTextures();
    if (m_device)
        m_device->releaseBuffer(m_drawMesh);
    m_drawMesh = 0;
    // With the mesh emptied, RestoreDeviceObjects returns false until a new Create.
    m_sysMesh = MeshData();
}

void CD3DMesh::ReleaseTextures()
{
    if (m_device)
        for (const TextureId t : m_textures)
            m_device->releaseTexture(t);
    m_textures.clear();
}

void CD3DMesh::ReleaseVideo()
{
    // The worker stops before its texture and lock go.
    m_video.reset();
}

CD3DMesh::TextureId CD3DMesh::texture(int material) const
{
    return material >= 0 && size_t(material) < m_textures.size() ? m_textures[size_t(material)] : 0;
}

void CD3DMesh::ReplaceTexture0(TextureId texture)
{
    if (m_textures.empty())
        m_textures.push_back(0);
    // The old texture is released only when it differs, so setting the id already held keeps it
    // alive.
    if (m_device && m_textures[0] != texture)
        m_device->releaseTexture(m_textures[0]);
    m_textures[0] = texture;
}

void CD3DMesh::BoundingBox(float minimum[3], float maximum[3]) const
{
    for (int k = 0; k < 3; ++k) {
        // An empty mesh gives a box of zeros; otherwise the extremes start beyond every float, so
        // the first vertex sets them.
        minimum[k] = m_sysMesh.vertices.empty() ? 0.0f : std::numeric_limits<float>::max();
        maximum[k] = m_sysMesh.vertices.empty() ? 0.0f : std::numeric_limits<float>::lowest();
    }
    for (const auto& v : m_sysMesh.vertices) {
        const float p[3] = {v.x, v.y, v.z};
        for (int k = 0; k < 3; ++k) {
            minimum[k] = std::min(minimum[k], p[k]);
            maximum[k] = std::max(maximum[k], p[k]);
        }
    }
}

void CD3DMesh::FlipLocalMeshY()
{
    for (auto& v : m_sysMesh.vertices)
        v.y = -v.y;
}

void CD3DMesh::FitToAspect(float a, float maxFrameHeight)
{
    if (m_sysMesh.vertices.empty() || !(a > 0.0f))
        return;
    float lo[3];
    float hi[3];
    BoundingBox(lo, hi);
    // Taller or lower about the bottom edge.
    for (auto& v : m_sysMesh.vertices)
        v.y = lo[1] + (v.y - lo[1]) * a;
    // Example: a mesh 2 high with a = 0.75 (a 4 by 3 picture) becomes 1.5 high; with
    // maxFrameHeight 1.2, k = 0.8.
    const float h = (hi[1] - lo[1]) * a;
    if (!(h > maxFrameHeight) || !(maxFrameHeight > 0.0f))
        return;
    // Too high: smaller about the bottom edge and the centre of the wall-facing axis.
    const float k = maxFrameHeight / h;
    // The longer horizontal extent is taken to run along the wall; the shorter one, the depth, is
    // not shrunk.
    const bool alongZ = (hi[2] - lo[2]) > (hi[0] - lo[0]);
    const float centre = alongZ ? (lo[2] + hi[2]) / 2.0f : (lo[0] + hi[0]) / 2.0f;
    for (auto& v : m_sysMesh.vertices) {
        v.y = lo[1] + (v.y - lo[1]) * k;
        float& across = alongZ ? v.z : v.x;
        across = centre + (across - centre) * k;
    }
}

void CD3DMesh::ScaleTexCoords(float sx, float sy)
{
    for (auto& v : m_sysMesh.vertices) {
        // Centred: with sx = 0.5, u from 0 to 1 becomes 0.25 to 0.75, the middle of the square
        // texture.
        v.u = sx * v.u + (1.0f - sx) / 2.0f;
        v.v = sy * v.v + (1.0f - sy) / 2.0f;
    }
}

void CD3DMesh::ScaleTexCoordsPow2(float sx, float sy)
{
    for (auto& v : m_sysMesh.vertices) {
        // Scaled from 0, not centred: with sx = 0.5, u runs from 0 to 0.5.
        v.u = sx * v.u;
        v.v = sy - 1.0f - sy * v.v;
    }
}

bool CD3DMesh::AssignPictureFromSlideShow(CAssetBucketDB& exhibition, int counter, int resolution,
                                          float maxFrameHeight)
{
    const int position = firstOfTypeFrom(exhibition, counter, CAssetBase::kTypeImage);
    CAssetBase* item = position >= 0 ? exhibition.GetAt(position) : nullptr;
    // Returns false when no image lies at or after the counter; the frame then keeps its old
    // texture.
    return item && HangPicture(*item, resolution, maxFrameHeight);
}

bool CD3DMesh::AssignPictureFromCollection(const CMainAssetDB& collection, int counter, int resolution,
                                           float maxFrameHeight)
{
    CAssetBase* item = collectionItemFrom(collection, counter, CAssetBase::kTypeImage);
    return item && HangPicture(*item, resolution, maxFrameHeight);
}

bool CD3DMesh::HangPicture(CAssetBase& item, int resolution, float maxFrameHeight)
{
    if (!m_device)
        return false;
    // The picture rendered with its edits, centred in a square; kept in memory only (no scratch
    // file is written anywhere).
    if (!item.PrepareDisplay(resolution, resolution))
        return false;
    const Img32& picture = item.displayImage;
    ReplaceTexture0(m_device->createTexture(picture.pixels(), picture.width(), picture.height()));
    item.displayImage.Free();
    const float w = float(item.editedWidth);
    const float h = float(item.editedHeight);
    if (w > 0.0f && h > 0.0f) {
        // Aspect is height over width: 4000 by 3000 gives 0.75, and the coordinates take 1 and
        // 0.75 of the square.
        FitToAspect(h / w, maxFrameHeight);
        const float m = std::max(w, h);
        ScaleTexCoords(w / m, h / m);
    }
    return true;
}

bool CD3DMesh::AssignVideoFromSlideShow(CAssetBucketDB& exhibition, int counter, float maxFrameHeight)
{
    const int position = firstOfTypeFrom(exhibition, counter, CAssetBase::kTypeVideo);
    const CAssetBase* item = position >= 0 ? exhibition.GetAt(position) : nullptr;
    return item && HangVideo(*item, maxFrameHeight);
}

bool CD3DMesh::AssignVideoFromCollection(const CMainAssetDB& collection, int counter, float maxFrameHeight)
{
    const CAssetBase* item = collectionItemFrom(collection, counter, CAssetBase::kTypeVideo);
    return item && HangVideo(*item, maxFrameHeight);
}

bool CD3DMesh::HangVideo(const CAssetBase& item, float maxFrameHeight)
{
    if (!m_device)
        return false;
    // The running video stops first, even when the new one then fails to play.
    ReleaseVideo();
    std::unique_ptr<CTextureRenderer> video = CTextureRenderer::Play(item.GetPath(), m_videoLock);
    if (!video) {
        // A video that cannot be played leaves the frame without a texture.
        ReplaceTexture0(0);
        return false;
    }
    const int w = video->videoWidth();
    const int h = video->videoHeight();
    int tw = 0;
    int th = 0;
    // The black picture fills the texture until frames arrive; the coordinates take w/tw and h/th
    // of it.
    CTextureRenderer::TextureSize(w, h, false, tw, th);
    Img32 black;
    black.Create(tw, th);
    ReplaceTexture0(m_device->createTexture(black.pixels(), tw, th));
    black.Free();
    FitToAspect(float(h) / float(w), maxFrameHeight);
    ScaleTexCoordsPow2(float(w) / float(tw), float(h) / float(th));
    // Kept only on success; Draw then uploads its frames into texture 0 under m_videoLock.
    m_video = std::move(video);
    return true;
}

bool CD3DMesh::InitWater(const std::string& modelFolder)
{
    if (!m_device)
        return false;
    Img32 picture;
    picture.LoadAny(modelFolder + "water.jpg");
    m_water = std::make_unique<WaterRipple>(WaterRipple::kGallerySplashScale);
    // Texture 0 goes before the ripple starts, so a failed start leaves the mesh untextured with
    // water off.
    ReplaceTexture0(0);
    m_waterOn = false;
    if (!m_water->Start(std::move(picture)))
        return false;
    const Img32& shown = m_water->picture();
    ReplaceTexture0(m_device->createTexture(shown.pixels(), shown.width(), shown.height()));
    m_splashStopwatch.Reset();
    // Water counts as on only when the device returned a nonzero texture.
    m_waterOn = m_textures[0] != 0;
    return m_waterOn;
}

void CD3DMesh::StepWater()
{
    if (!m_waterOn)
        return;
    if (m_water->Step()) {
        const Img32& shown = m_water->picture();
        m_device->updateTexture(m_textures[0], shown.pixels(), shown.width(), shown.height());
    }
    m_splashStopwatch.Update();
    // Each round makes 6 passes of six splashes: one at a random (u, v) and five near 0.2, 0.7 and
    // 0.45, each shifted by a tenth of it; u = 0.5 adds 0.05.
    if (float(m_splashStopwatch.elapsed) / float(m_splashStopwatch.frequency) < kSplashSeconds)
        return;
    m_splashStopwatch.Reset();
    auto& random = platform::Services::random();
    for (int i = 0; i < 6; ++i) {
        const float u = float(random.next() % 1000) / 1000.0f;
        const float v = float(random.next() % 1000) / 1000.0f;
        DropSplash(u, v);
        const float su = 0.1f * u;
        const float sv = 0.1f * v;
        DropSplash(su + 0.2f, sv + 0.2f);
        DropSplash(su + 0.7f, sv + 0.7f);
        DropSplash(su + 0.7f, sv + 0.2f);
        DropSplash(su + 0.2f, sv + 0.7f);
        DropSplash(su + 0.45f, sv + 0.45f);
    }
}

void CD3DMesh::DropSplash(float u, float v)
{
    if (m_water)
        m_water->Splash(u, v);
}

void CD3DMesh::Draw(const platform::gl::DrawState& state)
{
    if (!m_device || !m_drawMesh)
        return;
    // The lock is taken only while a video is held, and it stays held across every draw call until
    // Draw returns.
    std::unique_lock<std::mutex> guard(m_videoLock, std::defer_lock);
    if (m_video) {
        guard.lock();
        if (const Img32* frame = m_video->TakeFrame())
            m_device->updateTexture(m_textures[0], frame->pixels(), frame->width(), frame->height());
    }
    // Ranges count faces of three indices each: faceStart 2 with faceCount 3 draws 9 indices from
    // index 6.
    for (const AttributeRange& range : m_sysMesh.ranges)
        m_device->drawMesh(m_drawMesh, texture(range.attribId), range.faceStart * 3, range.faceCount * 3, state);
}

void CD3DMesh::CheckVideoEvents()
{
    if (m_video)
        m_video->CheckEvents();
}
