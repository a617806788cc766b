#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/gl/GlDevice.h"

// A mesh as loaded, in system memory: vertices with position, normal and one texture
// coordinate pair, an indexed triangle list, and per material the range of triangles and
// vertices it covers.
struct AttributeRange {
    int attribId = 0;  // the material
    int faceStart = 0;
    int faceCount = 0;
    int vertexStart = 0;
    int vertexCount = 0;
};

struct MeshMaterial {
    float diffuse[4] = {1, 1, 1, 1};
    float ambient[4] = {0, 0, 0, 1};
    float specular[4] = {0, 0, 0, 1};
    float emissive[4] = {0, 0, 0, 1};
    float power = 0.0f;
    std::string textureFile;  // as the mesh file names it; empty for none
};

struct MeshData {
    std::vector<platform::gl::MeshVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<AttributeRange> ranges;
    std::vector<MeshMaterial> materials;

    bool empty() const { return vertices.empty() || indices.empty(); }
};

namespace meshdata {

// Loads a DirectX ".x" file: left-handed, with its frame hierarchy applied, triangulated and
// with identical vertices joined; ranges in material order. False, with the reason, when the
// file cannot be read, is not a text mesh whose declared sizes fit it (xfilescan::check), or
// holds no triangles.
bool loadXFile(const std::string& path, MeshData& mesh, std::string& error);
// The same from the file's text.
bool loadXText(std::string_view text, MeshData& mesh, std::string& error);

// A box centred on the origin, width along x, height along y, depth along z, its faces facing
// outward with the whole texture on each; one material.
MeshData box(float width, float height, float depth);

}  // namespace meshdata
