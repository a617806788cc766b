#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Hand-built picture files for the readers' tests.

struct BmpSpec {
    int width = 0;
    int height = 0;  // negative: top row first
    uint16_t bitCount = 24;
    uint32_t compression = 0;
    uint32_t infoSize = 40;
    uint32_t coloursUsed = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB, written as blue, green, red, 0
    // One value per pixel, top row first: a colour (24 bits) or a palette index (8 bits).
    std::vector<uint32_t> topDownPixels;
};

std::vector<uint8_t> makeBmp(const BmpSpec& spec);

// A placeable metafile of 100 x 100 logical units at 100 units per inch: a red band over the
// top ten units, a blue band over the bottom ten, black between.
std::vector<uint8_t> makeBandedWmf();

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

}  // namespace testsupport
