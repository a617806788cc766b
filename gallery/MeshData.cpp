/*
 * Turns DirectX text meshes into MeshData and builds box meshes. loadXFile reads the bytes up to a
 * size cap and hands them to loadXText. loadXText runs xfilescan::check, imports from memory with
 * Assimp, copies the materials, then appends each mesh's vertices and triangles in material order.
 * Each mesh that has triangles gets one AttributeRange. Indices are rebased onto the combined
 * vertex array, so each range's triangles refer only to its own vertices. The caller's mesh is
 * written only on success; on failure it is untouched and error holds the reason.
 */
#include "gallery/MeshData.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <numeric>

#include "gallery/XFileScan.h"
#include "platform/FileOps.h"

namespace meshdata {

namespace {

// Meshes of a scene file are small; a file past this many vertices is not one of ours.
constexpr size_t kMaxVertices = 4'000'000;

// When the key is absent, out is left as it was, so MeshMaterial's defaults remain.
void copyColour(const aiMaterial* m, const char* key, unsigned type, unsigned index, float out[4])
{
    aiColor4D c;
    if (aiGetMaterialColor(m, key, type, index, &c) == AI_SUCCESS) {
        out[0] = c.r;
        out[1] = c.g;
        out[2] = c.b;
        out[3] = c.a;
    }
}

MeshMaterial materialOf(const aiMaterial* m)
{
    MeshMaterial out;
    copyColour(m, AI_MATKEY_COLOR_DIFFUSE, out.diffuse);
    copyColour(m, AI_MATKEY_COLOR_AMBIENT, out.ambient);
    copyColour(m, AI_MATKEY_COLOR_SPECULAR, out.specular);
    copyColour(m, AI_MATKEY_COLOR_EMISSIVE, out.emissive);
    aiGetMaterialFloat(m, AI_MATKEY_SHININESS, &out.power);
    aiString file;
    // Only the first diffuse texture is kept, with its name as the file stores it.
    if (m->GetTexture(aiTextureType_DIFFUSE, 0, &file) == AI_SUCCESS)
        out.textureFile = file.C_Str();
    return out;
}

}  // namespace

bool loadXFile(const std::string& path, MeshData& mesh, std::string& error)
{
    // Read here, not by the library: a pipe or a device in the file's place never holds the
    // read up, and nothing past the size a mesh may have is read at all.
    const platform::Result<std::vector<uint8_t>> bytes = platform::readFile(path, xfilescan::kMaxMeshBytes);
    if (!bytes) {
        // The reason comes from the platform read, such as a missing file or one over the size
        // cap.
        error = bytes.error();
        return false;
    }
    return loadXText(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), mesh, error);
}

bool loadXText(std::string_view text, MeshData& mesh, std::string& error)
{
    // The scan's limits apply before the importer ever sees the text.
    if (const platform::Status checked = xfilescan::check(text); !checked) {
        error = checked.error();
        return false;
    }
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    // Any exception from the importer is treated like a failed import.
    try {
        scene = importer.ReadFileFromMemory(text.data(), text.size(),
                                            aiProcess_ConvertToLeftHanded | aiProcess_PreTransformVertices |
                                                aiProcess_Triangulate | aiProcess_JoinIdenticalVertices,
                                            "x");
    } catch (...) {
        scene = nullptr;
    }
    if (!scene || !scene->mRootNode || scene->mNumMeshes == 0) {
        // An import that succeeded but holds no meshes is reported as "no meshes"; otherwise the
        // importer's own message is used.
        error = scene ? "no meshes" : importer.GetErrorString();
        return false;
    }
    MeshData out;
    for (unsigned i = 0; i < scene->mNumMaterials; ++i)
        out.materials.push_back(materialOf(scene->mMaterials[i]));

    // Sorted by material, so each material's triangles form one range.
    std::vector<unsigned> order(scene->mNumMeshes);
    std::iota(order.begin(), order.end(), 0u);
    // The stable sort keeps file order among meshes that share a material. For example, material
    // indices [1, 0, 1] give the order [1, 0, 2].
    std::stable_sort(order.begin(), order.end(), [scene](unsigned a, unsigned b) {
        return scene->mMeshes[a]->mMaterialIndex < scene->mMeshes[b]->mMaterialIndex;
    });
    for (const unsigned mi : order) {
        const aiMesh* m = scene->mMeshes[mi];
        // The limit applies to the running total over all meshes and is checked before this mesh
        // is copied.
        if (out.vertices.size() + m->mNumVertices > kMaxVertices) {
            error = "too many vertices";
            return false;
        }
        AttributeRange range;
        range.attribId = int(m->mMaterialIndex);
        range.vertexStart = int(out.vertices.size());
        range.vertexCount = int(m->mNumVertices);
        // faceStart counts triangles, so it is the index count divided by 3.
        range.faceStart = int(out.indices.size() / 3);
        for (unsigned v = 0; v < m->mNumVertices; ++v) {
            platform::gl::MeshVertex vertex{};
            vertex.x = m->mVertices[v].x;
            vertex.y = m->mVertices[v].y;
            vertex.z = m->mVertices[v].z;
            // Missing normals or texture coordinates stay zero from the value-initialised vertex.
            if (m->mNormals) {
                vertex.nx = m->mNormals[v].x;
                vertex.ny = m->mNormals[v].y;
                vertex.nz = m->mNormals[v].z;
            }
            if (m->mTextureCoords[0]) {
                vertex.u = m->mTextureCoords[0][v].x;
                vertex.v = m->mTextureCoords[0][v].y;
            }
            out.vertices.push_back(vertex);
        }
        for (unsigned f = 0; f < m->mNumFaces; ++f) {
            const aiFace& face = m->mFaces[f];
            if (face.mNumIndices != 3)
                continue;  // points and lines left by the triangulation
            for (unsigned k = 0; k < 3; ++k) {
                if (face.mIndices[k] >= m->mNumVertices) {
                    error = "index past the vertices";
                    return false;
                }
                // Rebasing example: for a mesh whose vertices start at 24, local index 2 becomes
                // 26.
                out.indices.push_back(uint32_t(range.vertexStart) + face.mIndices[k]);
            }
        }
        range.faceCount = int(out.indices.size() / 3) - range.faceStart;
        // A mesh with vertices but no triangles adds its vertices but gets no range.
        if (range.faceCount > 0)
            out.ranges.push_back(range);
    }
    // empty() is true when there are no vertices or no indices.
    if (out.empty()) {
        error = "no triangles";
        return false;
    }
    mesh = std::move(out);
    return true;
}

// Each face has its own 4 vertices, so the normals and texture corners stay per face: 24 vertices,
// 36 indices and 12 triangles in all.
MeshData box(float width, float height, float depth)
{
    const float x = width / 2.0f;
    const float y = height / 2.0f;
    const float z = depth / 2.0f;
    struct Face {
        float n[3];
        float corners[4][3];  // top-left, top-right, bottom-left, bottom-right seen from outside
    };
    const Face faces[6] = {
        {{0, 0, -1}, {{-x, y, -z}, {x, y, -z}, {-x, -y, -z}, {x, -y, -z}}},
        {{0, 0, 1}, {{x, y, z}, {-x, y, z}, {x, -y, z}, {-x, -y, z}}},
        {{-1, 0, 0}, {{-x, y, z}, {-x, y, -z}, {-x, -y, z}, {-x, -y, -z}}},
        {{1, 0, 0}, {{x, y, -z}, {x, y, z}, {x, -y, -z}, {x, -y, z}}},
        {{0, 1, 0}, {{-x, y, z}, {x, y, z}, {-x, y, -z}, {x, y, -z}}},
        {{0, -1, 0}, {{-x, -y, -z}, {x, -y, -z}, {-x, -y, z}, {x, -y, z}}},
    };
    constexpr float kUv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    MeshData mesh;
    for (const Face& f : faces) {
        const uint32_t base = uint32_t(mesh.vertices.size());
        for (int c = 0; c < 4; ++c)
            mesh.vertices.push_back({f.corners[c][0], f.corners[c][1], f.corners[c][2], f.n[0], f.n[1], f.n[2],
                                     kUv[c][0], kUv[c][1]});
        // Clockwise as seen from outside.
        for (const uint32_t i : {0u, 1u, 2u, 2u, 1u, 3u})
            mesh.indices.push_back(base + i);
    }
    MeshMaterial material;
    // Diffuse and ambient are zeroed in all four components, alpha included; specular and emissive
    // keep their defaults.
    for (float* c : {material.diffuse, material.ambient})
        std::fill(c, c + 4, 0.0f);
    mesh.materials.push_back(material);
    // Field order is attribId, faceStart, faceCount, vertexStart, vertexCount: material 0,
    // triangles 0 to 12 and vertices 0 to 24.
    mesh.ranges.push_back({0, 0, int(mesh.indices.size() / 3), 0, int(mesh.vertices.size())});
    return mesh;
}

}  // namespace meshdata
