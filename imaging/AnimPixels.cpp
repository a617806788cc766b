#include "imaging/AnimPixels.h"

#include <algorithm>
#include <vector>

#include "imaging/CpuFeatures.h"
#include "platform/Parallel.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace anim {

namespace {

// Rows are shared among cores in pieces of at least this many pixels.
constexpr int64_t kPixelsPerChunk = 256 * 1024;

constexpr uint32_t kColour = 0x00FFFFFF;

// Blue and red in one word, green in another: two 16-bit lanes that cannot carry into each
// other, since no channel product passes 255 x 256.
inline uint32_t scaled(uint32_t p, uint32_t a)
{
    return ((((p & 0xFF00FF) * a) >> 8) & 0xFF00FF) | ((((p & 0x00FF00) * a) >> 8) & 0x00FF00);
}

inline uint32_t blended(uint32_t d, uint32_t s, uint32_t wo, uint32_t wi)
{
    const uint32_t rb = (((d & 0xFF00FF) * wo + (s & 0xFF00FF) * wi) >> 8) & 0xFF00FF;
    const uint32_t g = (((d & 0x00FF00) * wo + (s & 0x00FF00) * wi) >> 8) & 0x00FF00;
    return rb | g | (s & 0xFF000000);
}

bool useVectors()
{
#if defined(__SSE2__)
    return HasSSE2Cached();
#else
    return false;
#endif
}

void fadeRow(uint32_t* out, const uint32_t* in, int n, int a, bool vectors)
{
    int x = 0;
#if defined(__SSE2__)
    if (vectors) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i factor = _mm_set1_epi16(short(a));
        const __m128i colour = _mm_set1_epi32(int(kColour));
        for (; x + 4 <= n; x += 4) {
            const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), factor), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), factor), 8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_and_si128(_mm_packus_epi16(lo, hi), colour));
        }
    }
#else
    (void)vectors;
#endif
    for (; x < n; ++x)
        out[x] = scaled(in[x], uint32_t(a));
}

void blendRow(uint32_t* out, const uint32_t* d, const uint32_t* s, int n, int wo, int wi, bool vectors)
{
    int x = 0;
#if defined(__SSE2__)
    if (vectors) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i fo = _mm_set1_epi16(short(wo));
        const __m128i fi = _mm_set1_epi16(short(wi));
        const __m128i colour = _mm_set1_epi32(int(kColour));
        for (; x + 4 <= n; x += 4) {
            const __m128i pd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
            const __m128i ps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pd, zero), fo),
                                                            _mm_mullo_epi16(_mm_unpacklo_epi8(ps, zero), fi)),
                                              8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pd, zero), fo),
                                                            _mm_mullo_epi16(_mm_unpackhi_epi8(ps, zero), fi)),
                                              8);
            const __m128i mix = _mm_and_si128(_mm_packus_epi16(lo, hi), colour);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(mix, _mm_andnot_si128(colour, ps)));
        }
    }
#else
    (void)vectors;
#endif
    for (; x < n; ++x)
        out[x] = blended(d[x], s[x], uint32_t(wo), uint32_t(wi));
}

// How a picture is read for a frame: straight rows at equal sizes, else a column map and a
// row step in 16.16 (picture size x 65536 / frame size).
class Sampler {
public:
    Sampler(const Img32& picture, int frameWidth, int frameHeight)
        : m_picture(picture), m_direct(picture.width() == frameWidth && picture.height() == frameHeight)
    {
        if (m_direct)
            return;
        const int64_t stepX = (int64_t(picture.width()) << 16) / frameWidth;
        m_stepY = (int64_t(picture.height()) << 16) / frameHeight;
        m_columns.resize(size_t(frameWidth));
        for (int x = 0; x < frameWidth; ++x)
            m_columns[size_t(x)] = int((x * stepX) >> 16);
    }

    bool direct() const { return m_direct; }

    // Row r of the frame: the picture's row itself, or its samples gathered into scratch.
    const uint32_t* row(int r, std::vector<uint32_t>& scratch) const
    {
        if (m_direct)
            return m_picture.row(r);
        const uint32_t* in = m_picture.row(int((r * m_stepY) >> 16));
        scratch.resize(m_columns.size());
        for (size_t x = 0; x < m_columns.size(); ++x)
            scratch[x] = in[m_columns[x]];
        return scratch.data();
    }

private:
    const Img32& m_picture;
    bool m_direct;
    int64_t m_stepY = 0;
    std::vector<int> m_columns;
};

bool usable(const Img32& image) { return image.hasPixels() && image.width() > 0 && image.height() > 0; }

template <typename RowWork>
void forEachRow(const Img32& frame, RowWork work)
{
    const int64_t rowsPerChunk = std::max<int64_t>(1, kPixelsPerChunk / frame.width());
    platform::parallelFor(frame.height(), rowsPerChunk, [&](int64_t first, int64_t last) {
        std::vector<uint32_t> scratchA;
        std::vector<uint32_t> scratchB;
        for (int64_t r = first; r < last; ++r)
            work(int(r), scratchA, scratchB);
    });
}

}  // namespace

void Fade(Img32& frame, const Img32& picture, int a)
{
    if (!usable(frame) || !usable(picture))
        return;
    a = std::clamp(a, 0, 256);
    const bool vectors = useVectors();
    const Sampler in(picture, frame.width(), frame.height());
    forEachRow(frame, [&](int r, std::vector<uint32_t>& scratch, std::vector<uint32_t>&) {
        fadeRow(frame.row(r), in.row(r, scratch), frame.width(), a, vectors);
    });
}

void CrossFade(Img32& frame, const Img32& departing, const Img32& arriving, int wo, int wi)
{
    if (!usable(frame) || !usable(arriving))
        return;
    if (!usable(departing)) {
        Fade(frame, arriving, wi);
        return;
    }
    wo = std::clamp(wo, 0, 256);
    wi = std::clamp(wi, 0, 256 - wo);
    const bool vectors = useVectors();
    const Sampler from(departing, frame.width(), frame.height());
    const Sampler to(arriving, frame.width(), frame.height());
    forEachRow(frame, [&](int r, std::vector<uint32_t>& scratchA, std::vector<uint32_t>& scratchB) {
        blendRow(frame.row(r), from.row(r, scratchA), to.row(r, scratchB), frame.width(), wo, wi, vectors);
    });
}

void DrawInto(Img32& frame, const Rect& r, const Img32& picture)
{
    if (!usable(frame) || !usable(picture) || r.isEmpty())
        return;
    if (r.width() == picture.width() && r.height() == picture.height()) {
        Img32::CopyRows(picture, 0, 0, frame, r.left, r.top, r.width(), r.height());
        return;
    }
    frame.StretchInto(r, picture);
}

}  // namespace anim
