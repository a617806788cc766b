#include "gallery/CWalkmap.h"

#include <algorithm>
#include <cstdlib>

#include "platform/FileHandle.h"
#include "platform/Services.h"

namespace {

constexpr int kFileHeaderSize = 14;
constexpr int kInfoHeaderSize = 40;

int32_t readI32(const uint8_t* p) { return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24); }
uint16_t readU16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

CWalkmap::CWalkmap() : cells(size_t(kSize), 0) {}

int CWalkmap::Index(float x, float z)
{
    // Clamped before the conversion so that no position can overflow it; every position the
    // camera reaches lies well inside.
    const float row = std::clamp((z + 50.0f) * kCellsPerUnit, -1e6f, 1e6f);
    const float column = std::clamp((x + 50.0f) * kCellsPerUnit, -1e6f, 1e6f);
    return int(row) * kSide + int(column);
}

float CWalkmap::HeightAt(float x, float z) const
{
    const int index = Index(x, z);
    if (!InsideMap(index))
        return 0.0f;
    return float(cells[size_t(index)]) * kHeightStep;
}

bool CWalkmap::IsWall(float x, float z) const
{
    const int index = Index(x, z);
    return InsideMap(index) && cells[size_t(index)] == kWall;
}

bool CWalkmap::Load(const std::string& path)
{
    // A pipe or a device in the map's place is refused like a missing file, never waited on.
    const platform::Result<platform::FileHandle> file = platform::openForReading(path);
    if (!file) {
        platform::messageBox(nullptr, "FAILED: Could'nt find: " + path, "gallery");
        return false;
    }
    uint8_t headers[kFileHeaderSize + kInfoHeaderSize] = {};
    if (file->read(headers, sizeof headers) != sizeof headers)
        return false;
    const uint8_t* info = headers + kFileHeaderSize;
    const uint16_t bitCount = readU16(info + 14);
    if (bitCount != 8) {
        platform::messageBox(nullptr, "Wrong color depth: " + std::to_string(bitCount), "gallery");
        return false;
    }
    const int64_t pixels = int64_t(std::abs(int64_t(readI32(info + 4)))) * std::abs(int64_t(readI32(info + 8)));
    const size_t wanted = size_t(std::min<int64_t>(pixels, size));
    std::fill(cells.begin(), cells.end(), uint8_t(0));
    // A file shorter than its header says fills what it has; the rest stays floor.
    file->read(cells.data(), wanted);
    loaded = true;
    return true;
}
