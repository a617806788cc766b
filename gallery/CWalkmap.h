#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Where the visitor may walk: a 1024 x 1024 map of cells over the floor's -50 .. 50 in x and z,
// 10.24 cells a unit, rows along z. A cell of 255 is a wall; any other value v is floor at
// height v x 0.05.
class CWalkmap {
public:
    static constexpr int kSide = 1024;
    static constexpr int kSize = kSide * kSide;
    static constexpr uint8_t kWall = 255;
    static constexpr float kCellsPerUnit = 10.24f;
    static constexpr float kHeightStep = 0.05f;

    CWalkmap();
    virtual ~CWalkmap() = default;

    // The cell under (x, z): int((z + 50) x 10.24) x 1024 + int((x + 50) x 10.24), each product
    // truncated toward zero.
    static int Index(float x, float z);
    // 0 where the index lies outside the map.
    float HeightAt(float x, float z) const;
    // True only for a wall cell inside the map.
    bool IsWall(float x, float z) const;
    static bool InsideMap(int index) { return index >= 0 && index < kSize; }

    // An 8-bit bitmap file: its pixel bytes, up to the map's size, read from directly after the
    // two headers. The colour table is not skipped, so cell row 0 receives the table's 1,024
    // bytes and cell row r the file's stored row r - 1 (the stored rows begin with the
    // picture's bottom row); maps are authored around that shift. Other depths and missing
    // files leave the map flat (all 0) and say why in a message box.
    bool Load(const std::string& path);

    int width = kSide;
    int height = kSide;
    int size = kSize;
    bool loaded = false;
    std::vector<uint8_t> cells;
};
