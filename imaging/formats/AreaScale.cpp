#include "imaging/formats/AreaScale.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace imaging {

namespace {

constexpr uint32_t kOne = 1 << 16;  // weights are 16.16 fractions that sum to one

struct Tap {
    int index;
    uint32_t weight;
};

// For each target position, the source positions it covers and their weights. Target i spans
// [i * s, (i + 1) * s) in units of 1/t source pixel; source k spans [k * t, (k + 1) * t).
struct Taps {
    std::vector<int> first;  // into taps, one more entry than target positions
    std::vector<Tap> taps;
};

Taps makeTaps(int sourceSize, int targetSize)
{
    Taps result;
    result.first.reserve(size_t(targetSize) + 1);
    const int64_t s = sourceSize, t = targetSize;
    for (int64_t i = 0; i < t; ++i) {
        result.first.push_back(int(result.taps.size()));
        const int64_t begin = i * s, end = (i + 1) * s;
        uint32_t total = 0;
        size_t heaviest = result.taps.size();
        for (int64_t k = begin / t; k < s && k * t < end; ++k) {
            const int64_t overlap = std::min(end, (k + 1) * t) - std::max(begin, k * t);
            const uint32_t w = uint32_t(overlap * kOne / s);
            if (heaviest == result.taps.size() || w > result.taps[heaviest].weight)
                heaviest = result.taps.size();
            result.taps.push_back({int(k), w});
            total += w;
        }
        result.taps[heaviest].weight += kOne - total;  // rounding left-over, so a flat area stays flat
    }
    result.first.push_back(int(result.taps.size()));
    return result;
}

}  // namespace

void scaleByArea(const PixelView& source, const PixelView& target)
{
    if (!source || !target || source.width <= 0 || source.height <= 0 || target.width <= 0 || target.height <= 0)
        return;
    if (source.width == target.width && source.height == target.height) {
        for (int y = 0; y < target.height; ++y) {
            std::memmove(target.row(y), source.row(y), size_t(target.width) * 4);
            clearFourthBytes(target.row(y), target.width);
        }
        return;
    }
    const Taps columns = makeTaps(source.width, target.width);
    const Taps rows = makeTaps(source.height, target.height);
    // One source-width line of channel sums, weighted by the rows of one target row.
    std::vector<uint32_t> line(size_t(source.width) * 3);
    for (int y = 0; y < target.height; ++y) {
        std::fill(line.begin(), line.end(), 0u);
        for (int r = rows.first[size_t(y)]; r < rows.first[size_t(y) + 1]; ++r) {
            const uint32_t w = rows.taps[size_t(r)].weight;
            const uint32_t* in = source.row(rows.taps[size_t(r)].index);
            uint32_t* sum = line.data();
            for (int x = 0; x < source.width; ++x, sum += 3) {
                const uint32_t p = in[x];
                sum[0] += (p >> 16 & 0xFF) * w;
                sum[1] += (p >> 8 & 0xFF) * w;
                sum[2] += (p & 0xFF) * w;
            }
        }
        uint32_t* out = target.row(y);
        for (int x = 0; x < target.width; ++x) {
            uint64_t red = 0, green = 0, blue = 0;
            for (int c = columns.first[size_t(x)]; c < columns.first[size_t(x) + 1]; ++c) {
                const uint64_t w = columns.taps[size_t(c)].weight;
                const uint32_t* sum = line.data() + size_t(columns.taps[size_t(c)].index) * 3;
                red += sum[0] * w;
                green += sum[1] * w;
                blue += sum[2] * w;
            }
            constexpr uint64_t kHalf = uint64_t(1) << 31;
            out[x] = uint32_t((red + kHalf) >> 32) << 16 | uint32_t((green + kHalf) >> 32) << 8
                | uint32_t((blue + kHalf) >> 32);
        }
    }
}

}  // namespace imaging
