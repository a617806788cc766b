#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "gallery/MeshData.h"
#include "imaging/Stopwatch.h"
#include "imaging/WaterRipple.h"

class CAssetBase;
class CAssetBucketDB;
class CMainAssetDB;
class CTextureRenderer;

// One drawable object of the gallery: a mesh loaded from a ".x" file of the model folder, or a
// box, with a texture per material. The scene can make it a picture frame (texture 0 shows an
// exhibition picture and the shape takes the picture's aspect), a video frame (texture 0 plays a
// video) or the water surface (texture 0 shows a rippling picture).
//
// Meshes belong to the world, which keeps the device alive longer than any of them.
class CD3DMesh {
public:
    using Device = platform::gl::GlDevice;
    using TextureId = platform::gl::TextureId;

    CD3DMesh();
    virtual ~CD3DMesh();
    CD3DMesh(const CD3DMesh&) = delete;
    CD3DMesh& operator=(const CD3DMesh&) = delete;

    // Loads the mesh, its materials and their textures (textures named in the mesh file are
    // files of the model folder; one that cannot be loaded leaves its material without).
    // 0 on success, 1 when the file cannot be loaded.
    int Create(Device& device, const std::string& modelFolder, const std::string& file);
    // A box of that size with "test.bmp" of the model folder as its texture.
    int CreateBox(Device& device, const std::string& modelFolder, float width, float height, float depth);
    // Uploads the mesh as it stands now for drawing; false without a loaded mesh.
    bool RestoreDeviceObjects();
    void Destroy();

    // Every vertex's y negated.
    void FlipLocalMeshY();
    // Shape fitting for a picture of height / width a (below); the frame grows no higher than
    // maxFrameHeight.
    void FitToAspect(float a, float maxFrameHeight);
    // u' = sx u + (1 - sx) / 2, v' = sy v + (1 - sy) / 2: the centre part of the texture.
    void ScaleTexCoords(float sx, float sy);
    // u' = sx u, v' = sy - 1 - sy v: the video's part of its texture, rows turned over.
    void ScaleTexCoordsPow2(float sx, float sy);

    // Makes this a frame of the exhibition's picture at the counter (wrapped into the list, the
    // first picture at or after it): texture 0 becomes the picture rendered with its edits into
    // resolution x resolution, and the shape and texture coordinates take its aspect. False
    // when there is nothing to hang.
    bool AssignPictureFromSlideShow(CAssetBucketDB& exhibition, int counter, int resolution, float maxFrameHeight);
    // The same with the first video at or after the counter, playing into texture 0.
    bool AssignVideoFromSlideShow(CAssetBucketDB& exhibition, int counter, float maxFrameHeight);
    // The same with an item of the collection, for an empty exhibition: the counter moves on by
    // a random amount below the collection's count and is brought into it, and the first item
    // at or after it (empty slots skipped) is hung when it is a picture, or a video.
    bool AssignPictureFromCollection(const CMainAssetDB& collection, int counter, int resolution,
                                     float maxFrameHeight);
    bool AssignVideoFromCollection(const CMainAssetDB& collection, int counter, float maxFrameHeight);

    // The water surface: "water.jpg" of the model folder under a ripple with four-times splashes.
    bool InitWater(const std::string& modelFolder);
    // A ripple step into texture 0 when a thirtieth of a second has passed; then, every
    // fifteenth of a second, 36 splashes: 6 anywhere and 30 near five fixed points.
    void StepWater();
    void DropSplash(float u, float v);
    bool waterOn() const { return m_waterOn; }

    // Draws every material's range with its texture: a video frame holds its lock around the
    // upload of a new frame and the draw calls.
    void Draw(const platform::gl::DrawState& state);
    // After a draw, outside the lock: a video that ended starts again.
    void CheckVideoEvents();
    bool playsVideo() const { return m_video != nullptr; }

    const MeshData& sysMesh() const { return m_sysMesh; }
    // A mesh made in memory in place of a loaded one (no device, no textures): for tools and
    // tests of the shape fitting.
    void SetSysMesh(MeshData mesh) { m_sysMesh = std::move(mesh); }
    TextureId texture(int material) const;
    // Minimum and maximum of the vertex positions.
    void BoundingBox(float minimum[3], float maximum[3]) const;

    std::string name = "CD3DFile_Mesh";

private:
    void LoadMaterialTextures(const std::string& modelFolder);
    // Texture 0, shape and texture coordinates for the item.
    bool HangPicture(CAssetBase& item, int resolution, float maxFrameHeight);
    bool HangVideo(const CAssetBase& item, float maxFrameHeight);
    // Texture 0 released and replaced (0: none).
    void ReplaceTexture0(TextureId texture);
    void ReleaseTextures();
    void ReleaseVideo();

    Device* m_device = nullptr;
    MeshData m_sysMesh;
    platform::gl::BufferId m_drawMesh = 0;
    std::vector<TextureId> m_textures;  // one per material

    std::unique_ptr<WaterRipple> m_water;
    bool m_waterOn = false;
    Stopwatch m_splashStopwatch;

    // The lock the video's worker holds around each new frame and the draw holds around its
    // calls. The renderer goes before the lock it uses.
    std::mutex m_videoLock;
    std::unique_ptr<CTextureRenderer> m_video;
};

// A texture of a picture file (any format we read), with a full mip chain; 0 on failure.
platform::gl::TextureId LoadTextureFile(platform::gl::GlDevice& device, const std::string& path);
