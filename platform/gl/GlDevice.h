#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Result.h"

class QWindow;

namespace platform::gl {

// What the driver says of itself: GL_VERSION, GL_SHADING_LANGUAGE_VERSION, GL_RENDERER.
struct DriverInfo {
    std::string version;
    std::string shadingLanguage;
    std::string renderer;
    int maxTextureSize = 0;
};

// The driver of a fresh 3.3 core context on a surface of its own, or why there is none.
Result<DriverInfo> probeDriver();

// A vertex of the gallery's meshes: position, normal, one texture coordinate pair (32 bytes).
struct MeshVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// A vertex with a colour (0x00RRGGBB) in place of the normal (24 bytes).
struct ColourVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

using TextureId = uint32_t;  // 0: no texture (samples as white)
using BufferId = uint32_t;   // 0: none

enum class Cull { None, Clockwise, CounterClockwise };
enum class Blend { Zero, One, SourceColour, InverseSourceColour, DestinationColour, SourceAlpha, InverseSourceAlpha };

// How a draw treats the depth buffer, the faces and the colour already drawn.
struct DrawState {
    Cull cull = Cull::CounterClockwise;
    bool depthTest = true;
    bool depthWrite = true;
    bool blend = false;
    Blend source = Blend::One;
    Blend destination = Blend::Zero;
    // Draws every vertex with its y negated (a mirror image in the plane y = 0).
    bool mirrorY = false;
};

// One OpenGL 3.3 core renderer: a context on a window (or on a surface of its own), an
// offscreen framebuffer of the requested size that every frame is drawn into, and the
// textures and buffers made through it. Coordinates follow a left-handed, row-vector
// convention: matrices are 16 floats row by row, a point is (x, y, z, 1) times the matrix, and
// the projection maps depth to 0 (near) .. 1 (far); clockwise triangles face the viewer.
// Textures keep a picture's row 0 at v = 0.
//
// Every call is made on the thread that created the device, with nothing else current.
class GlDevice {
public:
    // On a window: present() shows each frame in it. Without a window the device draws only
    // into its framebuffer (tests, screenshots, benchmarks).
    static Result<std::unique_ptr<GlDevice>> create(QWindow* window, int width, int height);
    ~GlDevice();
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    const DriverInfo& driver() const { return m_driver; }

    // A texture of the picture (0x00RRGGBB words, row 0 first, opaque) with a full mip chain;
    // 0 when it cannot be made.
    TextureId createTexture(const uint32_t* pixels, int width, int height);
    // A texture with alpha from premultiplied 0xAARRGGBB words, row 0 at v = 0, no mip chain.
    TextureId createAlphaTexture(const uint32_t* words, int width, int height);
    // New pixels for a texture made by createTexture at the same size; its mip chain is rebuilt.
    bool updateTexture(TextureId texture, const uint32_t* pixels, int width, int height);
    void releaseTexture(TextureId texture);

    BufferId createMesh(const std::vector<MeshVertex>& vertices, const std::vector<uint32_t>& indices);
    // New positions for a mesh of the same vertex count.
    bool updateMeshVertices(BufferId mesh, const std::vector<MeshVertex>& vertices);
    BufferId createColourStrip(const std::vector<ColourVertex>& vertices);
    void releaseBuffer(BufferId buffer);

    // Makes the context current on its surface: every other call does it as well.
    bool makeCurrent();
    // Clears colour (0x00RRGGBB) and depth to 1.0; depth writes are switched on first, so a
    // frame that ended with them off still starts with a clear depth buffer.
    void clear(uint32_t colour);
    // The product of world, view and projection used by the draws that follow.
    void setTransform(const float matrix[16]);
    // Triangles of an indexed mesh: count indices from firstIndex.
    void drawMesh(BufferId mesh, TextureId texture, int firstIndex, int count, const DrawState& state);
    // A strip of colour vertices.
    void drawColourStrip(BufferId strip, TextureId texture, const DrawState& state);
    // A texture with alpha over the frame at (x, y) in pixels from the top-left.
    void drawOverlay(TextureId texture, int x, int y, int width, int height);
    // Waits for the frame to be drawn and shows it in the window (nothing more without one).
    void present();
    // The frame drawn so far into width() x height() words (0x00RRGGBB), top row first.
    bool readPixels(uint32_t* target);

private:
    struct Impl;
    GlDevice(std::unique_ptr<Impl> impl, int width, int height);
    // A texture of the words: opaque with a mip chain, or with alpha and none.
    TextureId addTexture(const uint32_t* words, int width, int height, bool alpha);

    std::unique_ptr<Impl> m_impl;
    int m_width = 0;
    int m_height = 0;
    DriverInfo m_driver;
};

}  // namespace platform::gl
