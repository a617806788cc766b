// The gallery's model folder: the rooms, floor, picture frames and pool as DirectX ".x" text
// meshes, their textures, the walk map that keeps visitors inside the rooms, "water.jpg" under
// the pool's ripple and "test.bmp" for box records. The layout below is the one place the rooms
// are described; data/Model/scene.txt names the meshes made here.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "Generator.h"

namespace datagen {

namespace {

// ---- Geometry ---------------------------------------------------------------------------------

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// Triangles in one material; clockwise as seen from the side they face.
struct Mesh {
    std::vector<std::string> textures;  // one material per texture
    std::vector<Vertex> vertices;
    std::vector<int> faces;  // three indices a face
    std::vector<int> faceMaterials;
};

struct Corner {
    float x, y, z, u, v;
};

// A quad from its corners as seen from the side it faces: top-left, top-right, bottom-left,
// bottom-right.
void addQuad(Mesh& mesh, int material, const Corner c[4], float nx, float ny, float nz)
{
    const int base = int(mesh.vertices.size());
    for (int i = 0; i < 4; ++i)
        mesh.vertices.push_back({c[i].x, c[i].y, c[i].z, nx, ny, nz, c[i].u, c[i].v});
    for (const int i : {0, 1, 2, 2, 1, 3})
        mesh.faces.push_back(base + i);
    mesh.faceMaterials.push_back(material);
    mesh.faceMaterials.push_back(material);
}

// How a box face maps its texture.
enum class Mapping {
    Wall,     // u along the face every 4 units, v from the top of the room (0) to the floor (1)
    Tiled,    // u and v every 2 units along the face
    Stretch,  // the whole texture once on every face
};

struct Box {
    float x0, x1, y0, y1, z0, z1;
};

void addBox(Mesh& mesh, int material, const Box& b, Mapping mapping, float roomHeight = 8.0f)
{
    auto uv = [&](float along, float y, float alongLength, bool horizontal, float across, float acrossLength,
                  float cu, float cv) -> std::pair<float, float> {
        switch (mapping) {
        case Mapping::Wall:
            if (horizontal)
                return {along / 4.0f, across / 4.0f};
            return {along / 4.0f, (roomHeight - y) / roomHeight};
        case Mapping::Tiled:
            return {along / 2.0f, horizontal ? across / 2.0f : -y / 2.0f};
        case Mapping::Stretch:
            (void)alongLength;
            (void)acrossLength;
            return {cu, cv};
        }
        return {0.0f, 0.0f};
    };
    struct Face {
        float n[3];
        float p[4][3];
        int alongAxis;  // 0 x, 2 z
        bool horizontal;
    };
    const Face faces[6] = {
        {{0, 0, -1}, {{b.x0, b.y1, b.z0}, {b.x1, b.y1, b.z0}, {b.x0, b.y0, b.z0}, {b.x1, b.y0, b.z0}}, 0, false},
        {{0, 0, 1}, {{b.x1, b.y1, b.z1}, {b.x0, b.y1, b.z1}, {b.x1, b.y0, b.z1}, {b.x0, b.y0, b.z1}}, 0, false},
        {{-1, 0, 0}, {{b.x0, b.y1, b.z1}, {b.x0, b.y1, b.z0}, {b.x0, b.y0, b.z1}, {b.x0, b.y0, b.z0}}, 2, false},
        {{1, 0, 0}, {{b.x1, b.y1, b.z0}, {b.x1, b.y1, b.z1}, {b.x1, b.y0, b.z0}, {b.x1, b.y0, b.z1}}, 2, false},
        {{0, 1, 0}, {{b.x0, b.y1, b.z1}, {b.x1, b.y1, b.z1}, {b.x0, b.y1, b.z0}, {b.x1, b.y1, b.z0}}, 0, true},
        {{0, -1, 0}, {{b.x0, b.y0, b.z0}, {b.x1, b.y0, b.z0}, {b.x0, b.y0, b.z1}, {b.x1, b.y0, b.z1}}, 0, true},
    };
    constexpr float kStretch[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const Face& f : faces) {
        Corner c[4];
        for (int i = 0; i < 4; ++i) {
            const float* p = f.p[i];
            const float along = f.alongAxis == 0 ? p[0] : p[2];
            const auto [u, v] = uv(along, p[1], 0.0f, f.horizontal, p[2], 0.0f, kStretch[i][0], kStretch[i][1]);
            c[i] = {p[0], p[1], p[2], u, v};
        }
        addQuad(mesh, material, c, f.n[0], f.n[1], f.n[2]);
    }
}

std::string num(float v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", double(v));
    return text;
}

bool writeX(const QString& path, const std::string& name, const Mesh& mesh)
{
    std::string out = "xof 0303txt 0032\n\n";
    for (size_t m = 0; m < mesh.textures.size(); ++m) {
        out += "Material Mat" + std::to_string(m) + " {\n  1.000000;1.000000;1.000000;1.000000;;\n  0.000000;\n"
               "  0.000000;0.000000;0.000000;;\n  0.000000;0.000000;0.000000;;\n";
        out += "  TextureFilename {\n    \"" + mesh.textures[m] + "\";\n  }\n}\n\n";
    }
    out += "Mesh " + name + " {\n  " + std::to_string(mesh.vertices.size()) + ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vertex& v = mesh.vertices[i];
        out += "  " + num(v.x) + ";" + num(v.y) + ";" + num(v.z) + ";" + (i + 1 < mesh.vertices.size() ? ",\n" : ";\n");
    }
    const size_t faceCount = mesh.faces.size() / 3;
    out += "  " + std::to_string(faceCount) + ";\n";
    for (size_t f = 0; f < faceCount; ++f)
        out += "  3;" + std::to_string(mesh.faces[f * 3]) + "," + std::to_string(mesh.faces[f * 3 + 1]) + "," +
               std::to_string(mesh.faces[f * 3 + 2]) + ";" + (f + 1 < faceCount ? ",\n" : ";\n");

    out += "  MeshNormals {\n    " + std::to_string(mesh.vertices.size()) + ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vertex& v = mesh.vertices[i];
        out += "    " + num(v.nx) + ";" + num(v.ny) + ";" + num(v.nz) + ";" +
               (i + 1 < mesh.vertices.size() ? ",\n" : ";\n");
    }
    out += "    " + std::to_string(faceCount) + ";\n";
    for (size_t f = 0; f < faceCount; ++f)
        out += "    3;" + std::to_string(mesh.faces[f * 3]) + "," + std::to_string(mesh.faces[f * 3 + 1]) + "," +
               std::to_string(mesh.faces[f * 3 + 2]) + ";" + (f + 1 < faceCount ? ",\n" : ";\n");
    out += "  }\n";

    out += "  MeshTextureCoords {\n    " + std::to_string(mesh.vertices.size()) + ";\n";
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vertex& v = mesh.vertices[i];
        out += "    " + num(v.u) + ";" + num(v.v) + ";" + (i + 1 < mesh.vertices.size() ? ",\n" : ";\n");
    }
    out += "  }\n";

    out += "  MeshMaterialList {\n    " + std::to_string(mesh.textures.size()) + ";\n    " +
           std::to_string(faceCount) + ";\n";
    for (size_t f = 0; f < faceCount; ++f)
        out += "    " + std::to_string(mesh.faceMaterials[f]) + (f + 1 < faceCount ? ",\n" : ";\n");
    for (size_t m = 0; m < mesh.textures.size(); ++m)
        out += "    {Mat" + std::to_string(m) + "}\n";
    out += "  }\n}\n";

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

// ---- The layout -------------------------------------------------------------------------------

constexpr float kWall = 0.5f;         // wall thickness
constexpr float kHallHalf = 12.0f;    // the hall's interior is -12 .. 12 in x and z
constexpr float kHallHeight = 8.0f;
constexpr float kDoorHalf = 3.0f;     // doorways 6 wide
constexpr float kDoorHeight = 5.5f;
constexpr float kWingHalfWidth = 9.0f;
constexpr float kWingLength = 30.0f;
constexpr float kWingHeight = 7.0f;
constexpr float kFrameSide = 3.0f;    // the frame's picture, before it takes its picture's aspect
constexpr float kFrameBorder = 0.18f;
constexpr float kFrameDepth = 0.12f;
constexpr float kFrameBottom = 1.2f;
constexpr float kWalkMargin = 0.6f;   // visitors keep this far from walls and furniture

// A wing: direction (dx, dz) from the hall, its room name and wall texture.
struct Wing {
    int dx;
    int dz;
    const char* wallTexture;
};

constexpr Wing kWings[4] = {
    {0, -1, "wall_south.bmp"},
    {1, 0, "wall_east.bmp"},
    {0, 1, "wall_north.bmp"},
    {-1, 0, "wall_west.bmp"},
};

// Rotates a point given in the wing's own frame (a along the wing's axis from the hall's wall
// outward, s across it) into the world.
void wingToWorld(const Wing& w, float a, float s, float& x, float& z)
{
    const float base = kHallHalf + kWall;
    x = w.dx != 0 ? float(w.dx) * (base + a) : s;
    z = w.dz != 0 ? float(w.dz) * (base + a) : s;
}

Box wingBox(const Wing& w, float a0, float a1, float s0, float s1, float y0, float y1)
{
    float xa;
    float za;
    float xb;
    float zb;
    wingToWorld(w, a0, s0, xa, za);
    wingToWorld(w, a1, s1, xb, zb);
    return {std::min(xa, xb), std::max(xa, xb), y0, y1, std::min(za, zb), std::max(za, zb)};
}

// A place on a wall for a frame: the wall's inner surface, the way it faces into the room, and
// the frame's centre along the wall.
struct FrameSpot {
    float wallX, wallZ;  // a point of the wall's inner surface (the other coordinate is the centre)
    int nx, nz;          // facing into the room
    float centre;        // along the wall: z for walls facing x, x for walls facing z
};

// Material 0 is the picture (replaced by the exhibition's), material 1 the moulding.
Mesh frameMesh(const FrameSpot& spot, const char* canvasTexture)
{
    Mesh m;
    m.textures = {canvasTexture, "frame.bmp"};
    const float half = kFrameSide / 2.0f;
    const float top = kFrameBottom + kFrameSide;
    const bool facesX = spot.nx != 0;
    const float wallPlane = facesX ? spot.wallX : spot.wallZ;
    const float normal = float(facesX ? spot.nx : spot.nz);
    // "right" as seen from the room.
    const float rightSign = facesX ? normal : -normal;
    auto world = [&](float along, float y, float out, Corner& c, float u, float v) {
        const float a = spot.centre + rightSign * along;
        const float d = wallPlane + normal * out;
        c = facesX ? Corner{d, y, a, u, v} : Corner{a, y, d, u, v};
    };
    // The picture, a little inside the moulding.
    Corner c[4];
    world(-half, top, kFrameDepth * 0.5f, c[0], 0, 0);
    world(half, top, kFrameDepth * 0.5f, c[1], 1, 0);
    world(-half, kFrameBottom, kFrameDepth * 0.5f, c[2], 0, 1);
    world(half, kFrameBottom, kFrameDepth * 0.5f, c[3], 1, 1);
    addQuad(m, 0, c, facesX ? normal : 0.0f, 0.0f, facesX ? 0.0f : normal);
    // The moulding: four bars around it.
    auto bar = [&](float a0, float a1, float y0, float y1) {
        Corner p;
        Corner q;
        world(a0, y0, 0.0f, p, 0, 0);
        world(a1, y1, kFrameDepth, q, 0, 0);
        const Box b{std::min(p.x, q.x), std::max(p.x, q.x), y0, y1, std::min(p.z, q.z), std::max(p.z, q.z)};
        addBox(m, 1, b, Mapping::Stretch);
    };
    const float b = kFrameBorder;
    bar(-half - b, half + b, top, top + b);
    bar(-half - b, half + b, kFrameBottom - b, kFrameBottom);
    bar(-half - b, -half, kFrameBottom, top);
    bar(half, half + b, kFrameBottom, top);
    return m;
}

struct Layout {
    std::vector<Mesh> rooms;             // room1 .. room5
    std::vector<FrameSpot> pictures;     // frame1 .. frameN
    std::vector<FrameSpot> videos;       // the frames after them
    std::vector<Box> obstacles;          // furniture and the pool, kept out of the walk map
    std::vector<Box> floorAreas;         // where visitors may walk (before the margin)
    Box pool{};
};

void addWallWithDoor(Mesh& m, int material, bool alongX, float plane0, float plane1, float from, float to,
                     float height, bool door)
{
    auto box = [&](float a0, float a1, float y0, float y1) {
        if (alongX)
            addBox(m, material, {a0, a1, y0, y1, plane0, plane1}, Mapping::Wall, height);
        else
            addBox(m, material, {plane0, plane1, y0, y1, a0, a1}, Mapping::Wall, height);
    };
    if (!door) {
        box(from, to, 0.0f, height);
        return;
    }
    box(from, -kDoorHalf, 0.0f, height);
    box(kDoorHalf, to, 0.0f, height);
    box(-kDoorHalf, kDoorHalf, kDoorHeight, height);
}

// Skirting along the inside of a wall segment.
void addSkirting(Mesh& m, int material, bool alongX, float plane, int inward, float from, float to)
{
    const float p0 = inward > 0 ? plane : plane - 0.06f;
    const float p1 = inward > 0 ? plane + 0.06f : plane;
    if (alongX)
        addBox(m, material, {from, to, 0.0f, 0.16f, p0, p1}, Mapping::Tiled);
    else
        addBox(m, material, {p0, p1, 0.0f, 0.16f, from, to}, Mapping::Tiled);
}

Mesh hallMesh(Layout& layout)
{
    Mesh m;
    m.textures = {"wall_hall.bmp", "ceiling.bmp", "trim.bmp", "pooltile.bmp"};
    const float h = kHallHalf;
    // Four walls, each with a doorway into its wing.
    addWallWithDoor(m, 0, true, -h - kWall, -h, -h - kWall, h + kWall, kHallHeight, true);
    addWallWithDoor(m, 0, true, h, h + kWall, -h - kWall, h + kWall, kHallHeight, true);
    addWallWithDoor(m, 0, false, -h - kWall, -h, -h, h, kHallHeight, true);
    addWallWithDoor(m, 0, false, h, h + kWall, -h, h, kHallHeight, true);
    for (const float side : {-1.0f, 1.0f}) {
        for (const auto& [from, to] : {std::pair{-h, -kDoorHalf}, std::pair{kDoorHalf, h}}) {
            addSkirting(m, 2, true, side * h, side < 0 ? 1 : -1, from, to);
            addSkirting(m, 2, false, side * h, side < 0 ? 1 : -1, from, to);
        }
    }
    addBox(m, 1, {-h - kWall, h + kWall, kHallHeight, kHallHeight + 0.3f, -h - kWall, h + kWall}, Mapping::Wall,
           kHallHeight);
    // The pool in front of the entrance: a basin of tiles inside a low stone rim.
    const Box pool{-4.0f, 4.0f, 0.0f, 0.02f, -9.5f, -5.0f};
    addBox(m, 3, pool, Mapping::Tiled);
    const float rim = 0.35f;
    const float t = 0.3f;
    addBox(m, 2, {pool.x0 - t, pool.x1 + t, 0.0f, rim, pool.z0 - t, pool.z0}, Mapping::Tiled);
    addBox(m, 2, {pool.x0 - t, pool.x1 + t, 0.0f, rim, pool.z1, pool.z1 + t}, Mapping::Tiled);
    addBox(m, 2, {pool.x0 - t, pool.x0, 0.0f, rim, pool.z0, pool.z1}, Mapping::Tiled);
    addBox(m, 2, {pool.x1, pool.x1 + t, 0.0f, rim, pool.z0, pool.z1}, Mapping::Tiled);
    layout.pool = pool;
    layout.obstacles.push_back({pool.x0 - t, pool.x1 + t, 0.0f, rim, pool.z0 - t, pool.z1 + t});
    layout.floorAreas.push_back({-h, h, 0.0f, 0.0f, -h, h});

    // Pictures on the south, east and west walls, one each side of the doorway; the north wall
    // shows videos.
    const float mid = (h + kDoorHalf) / 2.0f;
    for (const float s : {-mid, mid})
        layout.pictures.push_back({0.0f, -h, 0, 1, s});
    for (const float s : {mid, -mid})
        layout.pictures.push_back({h, 0.0f, -1, 0, s});
    for (const float s : {-mid, mid})
        layout.pictures.push_back({-h, 0.0f, 1, 0, s});
    for (const float s : {mid, -mid})
        layout.videos.push_back({0.0f, h, 0, -1, s});
    return m;
}

Mesh wingMesh(const Wing& w, Layout& layout)
{
    Mesh m;
    m.textures = {w.wallTexture, "ceiling.bmp", "trim.bmp", "bench.bmp"};
    const float half = kWingHalfWidth;
    const float len = kWingLength;
    auto wall = [&](const Box& b) { addBox(m, 0, b, Mapping::Wall, kWingHeight); };
    // Side walls and the end wall; the hall's wall closes the near end.
    wall(wingBox(w, 0.0f, len + kWall, -half - kWall, -half, 0.0f, kWingHeight));
    wall(wingBox(w, 0.0f, len + kWall, half, half + kWall, 0.0f, kWingHeight));
    wall(wingBox(w, len, len + kWall, -half - kWall, half + kWall, 0.0f, kWingHeight));
    addBox(m, 1, wingBox(w, 0.0f, len + kWall, -half - kWall, half + kWall, kWingHeight, kWingHeight + 0.3f),
           Mapping::Wall, kWingHeight);
    for (const Box& b : {wingBox(w, 0.0f, len, -half, -half + 0.06f, 0.0f, 0.16f),
                         wingBox(w, 0.0f, len, half - 0.06f, half, 0.0f, 0.16f),
                         wingBox(w, len - 0.06f, len, -half, half, 0.0f, 0.16f)})
        addBox(m, 2, b, Mapping::Tiled);
    // Two benches down the middle.
    for (const float a : {len * 0.33f, len * 0.67f}) {
        const Box seat = wingBox(w, a - 1.6f, a + 1.6f, -0.45f, 0.45f, 0.38f, 0.48f);
        addBox(m, 3, seat, Mapping::Stretch);
        for (const float end : {a - 1.3f, a + 1.1f})
            addBox(m, 2, wingBox(w, end, end + 0.2f, -0.4f, 0.4f, 0.0f, 0.38f), Mapping::Tiled);
        layout.obstacles.push_back(wingBox(w, a - 1.6f, a + 1.6f, -0.45f, 0.45f, 0.0f, 0.48f));
    }
    layout.floorAreas.push_back(wingBox(w, 0.0f, len, -half, half, 0.0f, 0.0f));
    // The doorway from the hall.
    layout.floorAreas.push_back(wingBox(w, -kWall - 1.0f, 1.0f, -kDoorHalf, kDoorHalf, 0.0f, 0.0f));

    // Six pictures down each side, three on the end wall, in the order a visitor meets them.
    auto spotOn = [&](float a, float s, float inwardA, float inwardS) {
        float x;
        float z;
        wingToWorld(w, a, s, x, z);
        // The inward direction in world terms.
        float ix;
        float iz;
        float ox;
        float oz;
        wingToWorld(w, 0.0f, 0.0f, ox, oz);
        wingToWorld(w, inwardA, inwardS, ix, iz);
        const int nx = int(std::lround(ix - ox));
        const int nz = int(std::lround(iz - oz));
        FrameSpot spot;
        spot.nx = nx;
        spot.nz = nz;
        spot.wallX = x;
        spot.wallZ = z;
        spot.centre = nx != 0 ? z : x;
        return spot;
    };
    for (int i = 0; i < 6; ++i)
        layout.pictures.push_back(spotOn(2.5f + 5.0f * float(i), -half, 0.0f, 1.0f));
    for (const float s : {-5.5f, 0.0f, 5.5f})
        layout.pictures.push_back(spotOn(len, s, -1.0f, 0.0f));
    for (int i = 5; i >= 0; --i)
        layout.pictures.push_back(spotOn(2.5f + 5.0f * float(i), half, 0.0f, -1.0f));
    return m;
}

Mesh floorMesh()
{
    Mesh m;
    m.textures = {"floor.bmp"};
    const float e = 45.0f;
    const Corner c[4] = {{-e, 0, e, -e / 4, -e / 4}, {e, 0, e, e / 4, -e / 4}, {-e, 0, -e, -e / 4, e / 4},
                         {e, 0, -e, e / 4, e / 4}};
    addQuad(m, 0, c, 0, 1, 0);
    return m;
}

Mesh waterMesh(const Box& pool)
{
    Mesh m;
    m.textures = {"water.jpg"};
    const float y = 0.26f;
    const Corner c[4] = {{pool.x0, y, pool.z1, 0, 0}, {pool.x1, y, pool.z1, 1, 0}, {pool.x0, y, pool.z0, 0, 1},
                         {pool.x1, y, pool.z0, 1, 1}};
    addQuad(m, 0, c, 0, 1, 0);
    return m;
}

Layout buildLayout()
{
    Layout layout;
    layout.rooms.push_back(hallMesh(layout));
    for (const Wing& w : kWings)
        layout.rooms.push_back(wingMesh(w, layout));
    return layout;
}

// ---- Walk map ---------------------------------------------------------------------------------

constexpr int kMapSide = 1024;

int cellOf(float world) { return int((world + 50.0f) * 10.24f); }

// An 8-bit bitmap whose bytes, read the way the gallery reads them (from straight after the two
// headers, the colour table included), give the map: cell row r is stored row r - 1.
bool writeWalkmap(const QString& path, const Layout& layout)
{
    std::vector<uint8_t> cells(size_t(kMapSide) * kMapSide, 255);
    auto fill = [&](const Box& b, float margin, uint8_t value) {
        const int r0 = std::clamp(cellOf(b.z0 + margin), 0, kMapSide - 1);
        const int r1 = std::clamp(cellOf(b.z1 - margin), 0, kMapSide - 1);
        const int c0 = std::clamp(cellOf(b.x0 + margin), 0, kMapSide - 1);
        const int c1 = std::clamp(cellOf(b.x1 - margin), 0, kMapSide - 1);
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c)
                cells[size_t(r) * kMapSide + size_t(c)] = value;
    };
    for (const Box& b : layout.floorAreas)
        fill(b, kWalkMargin, 0);
    for (const Box& b : layout.obstacles)
        fill(b, -kWalkMargin, 255);

    const uint32_t tableBytes = 256 * 4;
    const uint32_t pixelBytes = uint32_t(kMapSide) * kMapSide;
    std::string out;
    auto u16 = [&](uint32_t v) { out.push_back(char(v & 0xFF)); out.push_back(char((v >> 8) & 0xFF)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    out += "BM";
    u32(14 + 40 + tableBytes + pixelBytes);
    u32(0);
    u32(14 + 40 + tableBytes);
    u32(40);
    u32(kMapSide);
    u32(kMapSide);
    u16(1);
    u16(8);
    u32(0);
    u32(pixelBytes);
    u32(2835);
    u32(2835);
    u32(256);
    u32(256);
    for (int i = 0; i < 256; ++i) {
        // Floor dark, walls white: the map reads at a glance as a plan of the rooms.
        const uint8_t g = uint8_t(i == 255 ? 235 : 40 + i / 2);
        out.push_back(char(g));
        out.push_back(char(g));
        out.push_back(char(g));
        out.push_back('\0');
    }
    // The 1,024-byte colour table lands in cell row 0, so stored row k carries cell row k + 1.
    for (int k = 0; k < kMapSide; ++k) {
        const int row = k + 1;
        for (int c = 0; c < kMapSide; ++c)
            out.push_back(char(row < kMapSide ? cells[size_t(row) * kMapSide + size_t(c)] : 255));
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(out.data(), qint64(out.size())) == qint64(out.size());
}

// ---- Textures ---------------------------------------------------------------------------------

// A little value noise, the same on every build.
float hashNoise(int x, int y, int seed)
{
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Noise that tiles every period cells.
float tiledNoise(float x, float y, int period, int seed)
{
    auto wrap = [period](int v) { return ((v % period) + period) % period; };
    const int xi = int(std::floor(x));
    const int yi = int(std::floor(y));
    const float fx = x - float(xi);
    const float fy = y - float(yi);
    const float sx = fx * fx * (3 - 2 * fx);
    const float sy = fy * fy * (3 - 2 * fy);
    auto n = [&](int a, int b) { return hashNoise(wrap(a), wrap(b), seed); };
    const float top = n(xi, yi) + (n(xi + 1, yi) - n(xi, yi)) * sx;
    const float bottom = n(xi, yi + 1) + (n(xi + 1, yi + 1) - n(xi, yi + 1)) * sx;
    return top + (bottom - top) * sy;
}

int clampByte(float v) { return std::clamp(int(std::lround(v)), 0, 255); }

bool saveBmp(const QImage& image, const QString& path)
{
    return image.convertToFormat(QImage::Format_RGB888).save(path, "BMP");
}

// Wall paint: one tint, lit most around picture height, a little darker toward the ceiling
// and in a soft band along the floor. v runs from the ceiling (top row) to the floor.
QImage wallTexture(QColor tint)
{
    const int w = 256;
    const int h = 256;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const float v = float(y) / float(h - 1);
        float light = 0.86f + 0.14f * std::exp(-std::pow((v - 0.55f) / 0.28f, 2.0f));
        light *= 1.0f - 0.18f * std::exp(-std::pow((1.0f - v) / 0.06f, 2.0f));
        light *= 1.0f - 0.10f * std::exp(-std::pow(v / 0.08f, 2.0f));
        for (int x = 0; x < w; ++x) {
            const float grain = 0.97f + 0.03f * tiledNoise(float(x) / 8.0f, float(y) / 8.0f, 32, 7);
            img.setPixel(x, y, qRgb(clampByte(tint.red() * light * grain), clampByte(tint.green() * light * grain),
                                    clampByte(tint.blue() * light * grain)));
        }
    }
    return img;
}

// Pale marble in large tiles with thin joints; light enough that the floor mirrors the rooms.
QImage floorTexture()
{
    const int side = 256;
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float vein = std::fabs(std::sin((float(x) * 0.7f + float(y) * 0.4f) / 9.0f +
                                                  6.0f * tiledNoise(float(x) / 32.0f, float(y) / 32.0f, 8, 3)));
            float t = 0.78f + 0.07f * tiledNoise(float(x) / 16.0f, float(y) / 16.0f, 16, 5) - 0.10f * std::pow(1.0f - vein, 6.0f);
            const bool joint = (x % 128) < 2 || (y % 128) < 2;
            if (joint)
                t = 0.52f;
            img.setPixel(x, y, qRgb(clampByte(222 * t), clampByte(214 * t), clampByte(202 * t)));
        }
    return img;
}

// Ceiling panels with a soft light in each.
QImage ceilingTexture()
{
    const int side = 256;
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = (float(x) - 128.0f) / 128.0f;
            const float dy = (float(y) - 128.0f) / 128.0f;
            const float glow = std::exp(-(dx * dx + dy * dy) * 3.0f);
            float t = 0.80f + 0.2f * glow;
            if (x < 3 || y < 3)
                t = 0.62f;
            img.setPixel(x, y, qRgb(clampByte(238 * t), clampByte(236 * t), clampByte(230 * t)));
        }
    return img;
}

// Dark walnut with a fine grain, for skirting, rims and bench legs.
QImage woodTexture(QColor base, int seed)
{
    const int side = 128;
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float grain = 0.8f + 0.2f * std::sin(float(y) * 0.9f + 4.0f * tiledNoise(float(x) / 16.0f, float(y) / 4.0f, 8, seed));
            img.setPixel(x, y, qRgb(clampByte(base.red() * grain), clampByte(base.green() * grain),
                                    clampByte(base.blue() * grain)));
        }
    return img;
}

// The moulding: dark wood with a thin gilt line along its inner edge.
QImage frameTexture()
{
    QImage img = woodTexture(QColor(70, 46, 30), 11);
    QPainter p(&img);
    p.setPen(QPen(QColor(196, 160, 92), 6));
    p.drawRect(img.rect().adjusted(3, 3, -3, -3));
    return img;
}

// An empty canvas: what a frame shows until a picture is hung in it.
QImage canvasTexture()
{
    QImage img(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const float weave = 0.94f + 0.03f * float((x + y) % 2) + 0.03f * hashNoise(x, y, 17);
            img.setPixel(x, y, qRgb(clampByte(226 * weave), clampByte(220 * weave), clampByte(206 * weave)));
        }
    return img;
}

// A screen waiting for a video: dark glass with a play sign.
QImage screenTexture()
{
    QImage img(256, 256, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 256);
    g.setColorAt(0, QColor(0x2A, 0x2F, 0x36));
    g.setColorAt(1, QColor(0x1F, 0x23, 0x29));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x3D, 0x8B, 0xFD));
    p.setPen(Qt::NoPen);
    const QPointF play[3] = {{104, 88}, {104, 168}, {168, 128}};
    p.drawPolygon(play, 3);
    return img;
}

// Pool tiles: small blue mosaic squares.
QImage poolTileTexture()
{
    QImage img(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const bool joint = (x % 16) < 1 || (y % 16) < 1;
            const float shade = 0.85f + 0.15f * hashNoise(x / 16, y / 16, 23);
            img.setPixel(x, y, joint ? qRgb(200, 214, 220)
                                     : qRgb(clampByte(40 * shade), clampByte(120 * shade), clampByte(170 * shade)));
        }
    return img;
}

// The water's picture: bright caustic lines over deep blue; the pool's ripple moves it.
QImage waterPicture()
{
    const int side = 256;
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float n1 = tiledNoise(float(x) / 24.0f, float(y) / 24.0f, 11, 31);
            const float n2 = tiledNoise(float(x) / 11.0f, float(y) / 11.0f, 24, 37);
            const float caustic = std::pow(1.0f - std::fabs(n1 - n2) * 2.0f, 8.0f);
            const float depth = 0.75f + 0.25f * n1;
            img.setPixel(x, y, qRgb(clampByte((30 + 170 * caustic) * depth), clampByte((120 + 120 * caustic) * depth),
                                    clampByte((170 + 80 * caustic) * depth)));
        }
    return img;
}

// A test card for box records.
QImage testCard()
{
    QImage img(256, 256, QImage::Format_RGB32);
    QPainter p(&img);
    const QColor bars[] = {Qt::white, Qt::yellow, Qt::cyan, Qt::green, Qt::magenta, Qt::red, Qt::blue, Qt::black};
    for (int i = 0; i < 8; ++i)
        p.fillRect(i * 32, 0, 32, 192, bars[i]);
    p.fillRect(0, 192, 256, 64, QColor(0x1F, 0x23, 0x29));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(36);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0xD8, 0xDC, 0xE1));
    p.drawText(QRect(0, 192, 256, 64), Qt::AlignCenter, QStringLiteral("TEST"));
    return img;
}

}  // namespace

bool makeGalleryModel(const QString& systemFolder)
{
    const QString folder = systemFolder + QStringLiteral("/Model");
    if (!QDir().mkpath(folder))
        return false;
    bool ok = true;
    auto check = [&ok, &folder](bool done, const char* name) {
        if (!done) {
            std::fprintf(stderr, "cannot write %s/%s\n", qPrintable(folder), name);
            ok = false;
        }
    };

    Layout layout = buildLayout();
    for (size_t i = 0; i < layout.rooms.size(); ++i) {
        const std::string name = "room" + std::to_string(i + 1);
        check(writeX(folder + "/" + QString::fromStdString(name) + ".x", name, layout.rooms[i]), name.c_str());
    }
    int n = 0;
    for (const FrameSpot& spot : layout.pictures) {
        const std::string name = "frame" + std::to_string(++n);
        check(writeX(folder + "/" + QString::fromStdString(name) + ".x", name, frameMesh(spot, "canvas.bmp")),
              name.c_str());
    }
    for (const FrameSpot& spot : layout.videos) {
        const std::string name = "frame" + std::to_string(++n);
        check(writeX(folder + "/" + QString::fromStdString(name) + ".x", name, frameMesh(spot, "screen.bmp")),
              name.c_str());
    }
    check(writeX(folder + "/floor.x", "floor", floorMesh()), "floor.x");
    check(writeX(folder + "/water.x", "water", waterMesh(layout.pool)), "water.x");
    check(writeWalkmap(folder + "/walkmap.bmp", layout), "walkmap.bmp");

    check(saveBmp(wallTexture(QColor(236, 230, 220)), folder + "/wall_hall.bmp"), "wall_hall.bmp");
    check(saveBmp(wallTexture(QColor(206, 218, 228)), folder + "/wall_south.bmp"), "wall_south.bmp");
    check(saveBmp(wallTexture(QColor(232, 214, 190)), folder + "/wall_east.bmp"), "wall_east.bmp");
    check(saveBmp(wallTexture(QColor(208, 222, 204)), folder + "/wall_north.bmp"), "wall_north.bmp");
    check(saveBmp(wallTexture(QColor(230, 204, 192)), folder + "/wall_west.bmp"), "wall_west.bmp");
    check(saveBmp(floorTexture(), folder + "/floor.bmp"), "floor.bmp");
    check(saveBmp(ceilingTexture(), folder + "/ceiling.bmp"), "ceiling.bmp");
    check(saveBmp(woodTexture(QColor(92, 62, 42), 5), folder + "/trim.bmp"), "trim.bmp");
    check(saveBmp(woodTexture(QColor(150, 108, 70), 9), folder + "/bench.bmp"), "bench.bmp");
    check(saveBmp(frameTexture(), folder + "/frame.bmp"), "frame.bmp");
    check(saveBmp(canvasTexture(), folder + "/canvas.bmp"), "canvas.bmp");
    check(saveBmp(screenTexture(), folder + "/screen.bmp"), "screen.bmp");
    check(saveBmp(poolTileTexture(), folder + "/pooltile.bmp"), "pooltile.bmp");
    check(saveBmp(testCard(), folder + "/test.bmp"), "test.bmp");
    check(waterPicture().save(folder + "/water.jpg", "JPG", 90), "water.jpg");
    return ok;
}

}  // namespace datagen
