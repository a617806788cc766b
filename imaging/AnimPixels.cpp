/*
 * Holds the per-pixel work of the transitions: Fade scales every pixel of a picture into a frame
 * by one weight, CrossFade mixes two pictures by two weights, and DrawInto puts a picture into a
 * rectangle of the frame. Fade and CrossFade read each frame row through a Sampler, which gives
 * the picture's own row at equal sizes and a nearest-sample row otherwise. They pass each row to
 * fadeRow or blendRow, which run AVX2 and then SSE2 blocks where the processor has them and finish
 * with scalar code. Images without pixels or with no area are left alone.
 */
#include "imaging/AnimPixels.h"

#include <algorithm>
#include <vector>

#include "imaging/CpuFeatures.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

using platform::Rect;

namespace anim {

namespace {

// Blue and red in one word, green in another: two 16-bit lanes that cannot carry into each
// other, since no channel product passes 255 x 256.
inline uint32_t scaled(uint32_t p, uint32_t a)
{
    // p = 0x00C08040 with a = 128 gives 0x00604020; the fourth byte is masked off, so it comes
    // back 0, as in the vector paths.
    return ((((p & 0xFF00FF) * a) >> 8) & 0xFF00FF) | ((((p & 0x00FF00) * a) >> 8) & 0x00FF00);
}

inline uint32_t blended(uint32_t d, uint32_t s, uint32_t wo, uint32_t wi)
{
    // Needs wo + wi of at most 256, which CrossFade keeps: each lane's sum then stays within 65280
    // and cannot reach the lane above.
    const uint32_t rb = (((d & 0xFF00FF) * wo + (s & 0xFF00FF) * wi) >> 8) & 0xFF00FF;
    const uint32_t g = (((d & 0x00FF00) * wo + (s & 0x00FF00) * wi) >> 8) & 0x00FF00;
    return rb | g | (s & 0xFF000000);
}

// The vector paths multiply 16-bit lanes: each weight is at most 256 and each channel at most
// 255, so no product or sum passes 65280. The fourth byte's lane gets weights of its own (0 for
// a fade; 0 and 256 for a blend, which keeps the arriving pixel's), so no masking is needed.
enum class Vectors { None, Sse2, Avx2 };

Vectors vectorPath()
{
#if defined(__x86_64__) || defined(__i386__)
    // Chosen on the first call and kept; a local static is initialised once even with several
    // threads calling.
    static const Vectors path = __builtin_cpu_supports("avx2") ? Vectors::Avx2
                                : HasSSE2Cached()               ? Vectors::Sse2
                                                                : Vectors::None;
    return path;
#else
    return Vectors::None;
#endif
}

#if defined(__x86_64__) || defined(__i386__)

__attribute__((target("avx2"))) int fadeAvx2(uint32_t* out, const uint32_t* in, int n, int a)
{
    const __m256i zero = _mm256_setzero_si256();
    // The lanes are listed from the highest down, so each pixel's fourth byte gets 0 and its other
    // three bytes get a.
    const __m256i factor = _mm256_set_epi16(0, short(a), short(a), short(a), 0, short(a), short(a), short(a), 0,
                                            short(a), short(a), short(a), 0, short(a), short(a), short(a));
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + x));
        // Bytes are widened to 16-bit lanes, multiplied and shifted down by 8; unpack and pack
        // both work within each 128-bit half, so the pixels come back in order.
        const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), factor), 8);
        const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), factor), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    // The count of pixels done, a multiple of 8; the caller does the rest.
    return x;
}

__attribute__((target("avx2"))) int blendAvx2(uint32_t* out, const uint32_t* d, const uint32_t* s, int n, int wo,
                                              int wi)
{
    const __m256i zero = _mm256_setzero_si256();
    const short o = short(wo);
    const short i = short(wi);
    const __m256i fo = _mm256_set_epi16(0, o, o, o, 0, o, o, o, 0, o, o, o, 0, o, o, o);
    // The fourth byte takes 0 of the departing pixel and 256 of the arriving one, so it leaves as
    // the arriving pixel's.
    const __m256i fi = _mm256_set_epi16(256, i, i, i, 256, i, i, i, 256, i, i, i, 256, i, i, i);
    int x = 0;
    for (; x + 8 <= n; x += 8) {
        const __m256i pd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + x));
        const __m256i ps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(pd, zero), fo),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(ps, zero), fi)),
                                             8);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(pd, zero), fo),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(ps, zero), fi)),
                                             8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_packus_epi16(lo, hi));
    }
    return x;
}

#endif

#if defined(__SSE2__)

int fadeSse2(uint32_t* out, const uint32_t* in, int n, int a)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i factor = _mm_set_epi16(0, short(a), short(a), short(a), 0, short(a), short(a), short(a));
    int x = 0;
    // Four pixels per 128-bit register.
    for (; x + 4 <= n; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
        const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), factor), 8);
        const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), factor), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    return x;
}

int blendSse2(uint32_t* out, const uint32_t* d, const uint32_t* s, int n, int wo, int wi)
{
    const __m128i zero = _mm_setzero_si128();
    const short o = short(wo);
    const short i = short(wi);
    const __m128i fo = _mm_set_epi16(0, o, o, o, 0, o, o, o);
    const __m128i fi = _mm_set_epi16(256, i, i, i, 256, i, i, i);
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m128i pd = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + x));
        const __m128i ps = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x));
        const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(pd, zero), fo),
                                                        _mm_mullo_epi16(_mm_unpacklo_epi8(ps, zero), fi)),
                                          8);
        const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(pd, zero), fo),
                                                        _mm_mullo_epi16(_mm_unpackhi_epi8(ps, zero), fi)),
                                          8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(lo, hi));
    }
    return x;
}

#endif

void fadeRow(uint32_t* out, const uint32_t* in, int n, int a, Vectors path)
{
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    // AVX2 takes blocks of 8, then SSE2 at most one block of 4, and the scalar loop the rest: n =
    // 1925 goes 1920, 4, 1. On the SSE2 path SSE2 takes every block of 4.
    if (path == Vectors::Avx2)
        x = fadeAvx2(out, in, n, a);
#endif
#if defined(__SSE2__)
    if (path != Vectors::None)
        x += fadeSse2(out + x, in + x, n - x, a);
#endif
    (void)path;
    for (; x < n; ++x)
        out[x] = scaled(in[x], uint32_t(a));
}

void blendRow(uint32_t* out, const uint32_t* d, const uint32_t* s, int n, int wo, int wi, Vectors path)
{
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (path == Vectors::Avx2)
        x = blendAvx2(out, d, s, n, wo, wi);
#endif
#if defined(__SSE2__)
    if (path != Vectors::None)
        x += blendSse2(out + x, d + x, s + x, n - x, wo, wi);
#endif
    (void)path;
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
        // Picture 1000 wide into a frame 1920 wide: stepX = 34133, and column 1919 reads (1919 ×
        // 34133) >> 16 = 999, so truncation never passes the last column.
        const int64_t stepX = (int64_t(picture.width()) << 16) / frameWidth;
        m_stepY = (int64_t(picture.height()) << 16) / frameHeight;
        m_columns.resize(size_t(frameWidth));
        for (int x = 0; x < frameWidth; ++x)
            m_columns[size_t(x)] = int((x * stepX) >> 16);
    }

    // Row r of the frame: the picture's row itself, or its samples gathered into scratch.
    const uint32_t* row(int r, std::vector<uint32_t>& scratch) const
    {
        if (m_direct)
            return m_picture.row(r);
        // The row is picked by the same truncation as the columns.
        const uint32_t* in = m_picture.row(int((r * m_stepY) >> 16));
        // Grows only on the first row; the pointer returned holds until the next call with the
        // same scratch.
        scratch.resize(m_columns.size());
        for (size_t x = 0; x < m_columns.size(); ++x)
            scratch[x] = in[m_columns[x]];
        return scratch.data();
    }

private:
    // Kept by reference, so the Sampler must not outlive the picture.
    const Img32& m_picture;
    bool m_direct;
    int64_t m_stepY = 0;
    std::vector<int> m_columns;
};

bool usable(const Img32& image) { return image.hasPixels() && image.width() > 0 && image.height() > 0; }

}  // namespace

void Fade(Img32& frame, const Img32& picture, int a)
{
    if (!usable(frame) || !usable(picture))
        return;
    // 256 leaves the three channels as they were and 0 gives black; the fourth byte becomes 0
    // either way.
    a = std::clamp(a, 0, 256);
    const Vectors path = vectorPath();
    const Sampler in(picture, frame.width(), frame.height());
    std::vector<uint32_t> scratch;
    for (int r = 0; r < frame.height(); ++r)
        fadeRow(frame.row(r), in.row(r, scratch), frame.width(), a, path);
}

void CrossFade(Img32& frame, const Img32& departing, const Img32& arriving, int wo, int wi)
{
    if (!usable(frame) || !usable(arriving))
        return;
    if (!usable(departing)) {
        // With no departing picture the arriving one rises from black by its own weight.
        Fade(frame, arriving, wi);
        return;
    }
    wo = std::clamp(wo, 0, 256);
    // wo = 200 and wi = 100 give wi = 56.
    wi = std::clamp(wi, 0, 256 - wo);
    const Vectors path = vectorPath();
    const Sampler from(departing, frame.width(), frame.height());
    const Sampler to(arriving, frame.width(), frame.height());
    // Two scratch rows, since both sampled rows must stay alive for the same blendRow call.
    std::vector<uint32_t> scratchFrom;
    std::vector<uint32_t> scratchTo;
    for (int r = 0; r < frame.height(); ++r)
        blendRow(frame.row(r), from.row(r, scratchFrom), to.row(r, scratchTo), frame.width(), wo, wi, path);
}

void DrawInto(Img32& frame, const Rect& r, const Img32& picture)
{
    if (!usable(frame) || !usable(picture) || r.isEmpty())
        return;
    // At equal sizes the picture is copied straight to the rectangle's corner; otherwise it is
    // stretched to fit.
    if (r.width() == picture.width() && r.height() == picture.height()) {
        Img32::CopyRows(picture, 0, 0, frame, r.left, r.top, r.width(), r.height());
        return;
    }
    frame.StretchInto(r, picture);
}

}  // namespace anim
