#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/Img32.h"
#include "TestEnv.h"

// Small model folders written by the tests: a scene file, ".x" quads and 8-bit walk maps.
namespace gallerytest {

struct QuadCorner {
    float x, y, z, u, v;
};

// A ".x" text mesh of quads, each given by its corners as seen from the side it faces
// (top-left, top-right, bottom-left, bottom-right), all in one material with the texture.
inline std::string quadMeshText(const std::vector<std::vector<QuadCorner>>& quads, const std::string& texture)
{
    std::string s = "xof 0303txt 0032\n\nMaterial Mat0 {\n  1.0;1.0;1.0;1.0;;\n  0.0;\n  0.0;0.0;0.0;;\n"
                    "  0.0;0.0;0.0;;\n";
    if (!texture.empty())
        s += "  TextureFilename {\n    \"" + texture + "\";\n  }\n";
    s += "}\n\nMesh quads {\n  " + std::to_string(quads.size() * 4) + ";\n";
    std::string uv = "  MeshTextureCoords {\n    " + std::to_string(quads.size() * 4) + ";\n";
    for (size_t q = 0; q < quads.size(); ++q)
        for (size_t i = 0; i < 4; ++i) {
            const QuadCorner& c = quads[q][i];
            const bool last = q + 1 == quads.size() && i == 3;
            s += "  " + std::to_string(c.x) + ";" + std::to_string(c.y) + ";" + std::to_string(c.z) + ";" +
                 (last ? ";\n" : ",\n");
            uv += "    " + std::to_string(c.u) + ";" + std::to_string(c.v) + ";" + (last ? ";\n" : ",\n");
        }
    s += "  " + std::to_string(quads.size() * 2) + ";\n";
    for (size_t q = 0; q < quads.size(); ++q) {
        const size_t b = q * 4;
        const bool last = q + 1 == quads.size();
        s += "  3;" + std::to_string(b) + "," + std::to_string(b + 1) + "," + std::to_string(b + 2) + ";,\n";
        s += "  3;" + std::to_string(b + 2) + "," + std::to_string(b + 1) + "," + std::to_string(b + 3) + ";" +
             (last ? ";\n" : ",\n");
    }
    s += uv + "  }\n  MeshMaterialList {\n    1;\n    " + std::to_string(quads.size() * 2) + ";\n";
    for (size_t f = 0; f < quads.size() * 2; ++f)
        s += std::string("    0") + (f + 1 < quads.size() * 2 ? ",\n" : ";\n");
    s += "    {Mat0}\n  }\n}\n";
    return s;
}

// A picture quad facing the camera's start (the eye at (0, 2, 0) looking toward -z): 2 wide,
// from y = 1 to 3, at z = -4, texture coordinates 0 .. 1 from its top-left corner.
inline std::vector<QuadCorner> facingQuad(float z = -4.0f)
{
    // Looking toward -z, +x is on the viewer's left.
    return {{1, 3, z, 0, 0}, {-1, 3, z, 1, 0}, {1, 1, z, 0, 1}, {-1, 1, z, 1, 1}};
}

// A floor quad at y = 0 over -20 .. 20, facing up.
inline std::vector<QuadCorner> floorQuad()
{
    return {{-20, 0, 20, 0, 0}, {20, 0, 20, 1, 0}, {-20, 0, -20, 0, 1}, {20, 0, -20, 1, 1}};
}

inline void writePictureFile(const std::string& path, int width, int height, uint32_t (*paint)(int x, int r, int h))
{
    Img32 img;
    ASSERT_TRUE(img.Create(width, height));
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            img.setPixel(x, r, paint(x, r, height));
    testsupport::writeFile(path, "");
    ASSERT_TRUE(img.SaveAs(path, 1)) << path;
    img.Free();
}

// Red in the top third, blue in the bottom third, grey between.
inline uint32_t uprightPaint(int, int r, int h)
{
    return r < h / 3 ? 0x00FF0000u : r >= h - h / 3 ? 0x000000FFu : 0x00808080u;
}

// An 8-bit bitmap file: the headers, a 256-entry colour table (entry i = table[i], 0x00RRGGBB)
// and the rows as given (stored order: the first row given is the file's first stored row).
inline std::string walkmapBytes(int width, int height, const std::vector<uint32_t>& table,
                                const std::vector<uint8_t>& rows, int bitCount = 8)
{
    std::string out;
    auto u16 = [&](uint32_t v) {
        out.push_back(char(v & 0xFF));
        out.push_back(char((v >> 8) & 0xFF));
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "BM";
    u32(uint32_t(54 + 1024 + rows.size()));
    u32(0);
    u32(54 + 1024);
    u32(40);
    u32(uint32_t(width));
    u32(uint32_t(height));
    u16(1);
    u16(uint32_t(bitCount));
    u32(0);
    u32(uint32_t(rows.size()));
    u32(2835);
    u32(2835);
    u32(256);
    u32(256);
    for (int i = 0; i < 256; ++i) {
        const uint32_t c = i < int(table.size()) ? table[size_t(i)] : 0;
        out.push_back(char(c & 0xFF));
        out.push_back(char((c >> 8) & 0xFF));
        out.push_back(char((c >> 16) & 0xFF));
        out.push_back('\0');
    }
    out.append(rows.begin(), rows.end());
    return out;
}

}  // namespace gallerytest
