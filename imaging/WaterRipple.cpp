#include "imaging/WaterRipple.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/Memory.h"

namespace {

// The splash, centred on its middle cell; 0 marks the four corners it leaves as they are.
constexpr int32_t kSplash[5][5] = {
    {0, 175, 125, 175, 0},
    {175, 300, 350, 300, 175},
    {125, 350, 375, 350, 125},
    {175, 300, 350, 300, 175},
    {0, 175, 125, 175, 0},
};

// A splash's centre is held this many cells inside the border.
constexpr int kSplashMargin = 4;

// trunc(side x fraction) in single precision, held in [kSplashMargin, side - 5]. The product is
// clamped before it becomes an integer, so no fraction (huge, infinite or not a number) can
// overflow the conversion.
int splashCentre(int side, float fraction)
{
    const float product = float(side) * fraction;
    const int high = side - 1 - kSplashMargin;
    if (!(product >= float(kSplashMargin)))
        return kSplashMargin;
    if (product > float(high))
        return high;
    return std::max(kSplashMargin, std::min(high, int(product)));
}

int32_t clampToInt32(int64_t v)
{
    return int32_t(std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

void WaterRipple::FieldFree::operator()(int32_t* field) const { platform::freeBlock(field); }

WaterRipple::WaterRipple(int splashScale) : m_splashScale(splashScale) {}

WaterRipple::~WaterRipple() { Stop(); }

bool WaterRipple::Start(Img32&& picture)
{
    Stop();
    if (!picture.hasPixels() || picture.width() < kMinimumSide || picture.height() < kMinimumSide) {
        picture.Free();
        return false;
    }
    m_width = picture.width();
    m_height = picture.height();
    m_picture = std::move(picture);
    const size_t bytes = size_t(m_picture.pixelCount()) * sizeof(int32_t);
    m_fieldA.reset(static_cast<int32_t*>(platform::allocateBlock(bytes, true)));
    m_fieldB.reset(static_cast<int32_t*>(platform::allocateBlock(bytes, true)));
    m_columnSums.reset(new (std::nothrow) int32_t[size_t(m_width)]);
    if (!m_source.CopyFromImage(m_picture) || !m_fieldA || !m_fieldB || !m_columnSums) {
        Stop();
        return false;
    }
    m_current = m_fieldA.get();
    m_previous = m_fieldB.get();
    m_stopwatch.Reset();
    m_running = true;
    return true;
}

void WaterRipple::Stop()
{
    m_picture.Free();
    m_source.Free();
    m_fieldA.reset();
    m_fieldB.reset();
    m_columnSums.reset();
    m_current = nullptr;
    m_previous = nullptr;
    m_width = 0;
    m_height = 0;
    m_running = false;
}

bool WaterRipple::Step()
{
    if (!m_running)
        return false;
    m_stopwatch.Update();
    if (float(m_stopwatch.elapsed) / float(m_stopwatch.frequency) < kStepSeconds)
        return false;
    m_stopwatch.Reset();
    Advance();
    return true;
}

void WaterRipple::Advance()
{
    if (!m_running)
        return;
    UpdateWaves();
    Refract();
    // The field just written is the latest surface from now on.
    std::swap(m_current, m_previous);
}

void WaterRipple::UpdateWaves()
{
    const int w = m_width;
    int32_t* sums = m_columnSums.get();
    for (int y = 2; y <= m_height - 3; ++y) {
        const int32_t* above = m_current + int64_t(y - 1) * w;
        const int32_t* here = m_current + int64_t(y) * w;
        const int32_t* below = m_current + int64_t(y + 1) * w;
        // Columns 1 to w - 2: every column a cell of columns 2 to w - 3 reads.
        for (int x = 1; x <= w - 2; ++x)
            sums[x] = clampToInt32(int64_t(above[x]) + here[x] + below[x]);
        int32_t* previous = m_previous + int64_t(y) * w;
        for (int x = 2; x <= w - 3; ++x) {
            const int64_t s = int64_t(sums[x - 1]) + sums[x] + sums[x + 1] - here[x];
            const int32_t h = clampToInt32((s >> 2) - previous[x]);
            previous[x] = Damp(h);
        }
    }
}

void WaterRipple::Refract()
{
    const int w = m_width;
    const int64_t count = m_picture.pixelCount();
    const uint32_t* source = m_source.pixels();
    uint32_t* picture = m_picture.pixels();
    // The first row and the first column have no upper or left neighbour: their heights are
    // always 0, so they show the source unchanged.
    std::copy(source, source + w, picture);
    for (int y = 1; y < m_height; ++y) {
        const int64_t rowStart = int64_t(y) * w;
        const int32_t* here = m_current + rowStart;
        const int32_t* above = here - w;
        picture[rowStart] = source[rowStart];
        for (int x = 1; x < w; ++x) {
            const int64_t dx = int64_t(here[x - 1]) - here[x];
            const int64_t dy = int64_t(above[x]) - here[x];
            const int64_t j = rowStart + x + dy * w + dx;
            picture[rowStart + x] = (j >= 0 && j < count) ? source[j] : 0;
        }
    }
}

void WaterRipple::Splash(float fx, float fy)
{
    if (!m_current)
        return;
    const int cx = splashCentre(m_width, fx);
    const int cy = splashCentre(m_height, fy);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 5; ++c) {
            if (kSplash[r][c] != 0)
                m_current[cell(cx - 2 + c, cy - 2 + r)] = kSplash[r][c] * m_splashScale;
        }
    }
}
