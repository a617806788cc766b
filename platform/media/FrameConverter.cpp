#include "platform/media/FrameConverter.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/Memory.h"
#include "platform/media/FfmpegCompat.h"

namespace platform {

namespace {

template <typename Pixel>
constexpr AVPixelFormat kOutputFormat = sizeof(Pixel) == 4 ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_RGB565;

// Rows padded to 64 bytes of 32-bit pixels, which the scaler writes fastest.
constexpr int paddedStride(int width) { return (width + 15) & ~15; }

// Turned pictures at their own size are converted this many rows at a time: a strip of a 4K
// picture (250 KB) is still in the cache when the turn reads it, and a quarter turn gives each
// row of the frame 16 pixels, a whole cache line. (A multiple of every format's chroma rows,
// and of the vector path's eight.)
constexpr int kStripRows = 16;

// Turned frames this large go past the cache: far larger than it, they would only push out what
// is in it, and each line of theirs is written whole, so it need not be read from memory first.
constexpr size_t kStreamedFrameBytes = size_t(4) << 20;

// The scaler makes the fourth byte of 32-bit pixels 0xFF when it converts from YUV; from RGB
// sources it may copy their alpha or padding into it.
bool scalerWritesOpaque(AVPixelFormat from)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(from);
    return d && d->nb_components >= 3
        && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL));
}

// What a pixel's fourth byte becomes on its way: (p & keep) | set.
struct FourthByteFix {
    uint32_t keep = 0xFFFFFFFFu;
    uint32_t set = 0;
};

constexpr FourthByteFix kLeaveFourthByte{};

FourthByteFix fixFor(FourthByte wanted)
{
    return wanted == FourthByte::Zero ? FourthByteFix{0x00FFFFFFu, 0u} : FourthByteFix{0xFFFFFFFFu, 0xFF000000u};
}

template <typename Pixel>
Pixel fixed(Pixel p, FourthByteFix fix)
{
    if constexpr (sizeof(Pixel) == 4)
        return (p & fix.keep) | fix.set;
    else
        return p;
}

// A pass of its own over the frame, where the scaler's fourth byte is not the one asked for.
void setFourthByte(VideoFrame32& frame, FourthByte wanted)
{
    const FourthByteFix fix = fixFor(wanted);
    for (int y = 0; y < frame.height; ++y) {
        uint32_t* row = frame.row(y);
        for (int x = 0; x < frame.width; ++x)
            row[x] = fixed(row[x], fix);
    }
}

// A frame of this size and more gets huge pages where the kernel has them, asked for before its
// memory is first touched: a quarter turn writes each row of the frame a few pixels at a time,
// and with small pages nearly every row of it is a page of its own to look up.
constexpr size_t kHugePagedFrameBytes = size_t(4) << 20;

template <typename Pixel>
void sizeFrame(VideoFrame<Pixel>& frame, int width, int height)
{
    frame.width = width;
    frame.height = height;
    frame.stride = paddedStride(width);
    const size_t count = size_t(frame.stride) * size_t(height);
    if (count > frame.pixels.capacity() && count * sizeof(Pixel) >= kHugePagedFrameBytes) {
        // The old pixels are of no use: not copied into the new memory.
        std::vector<Pixel>().swap(frame.pixels);
        frame.pixels.reserve(count);
        adviseHugePages(frame.pixels.data(), count * sizeof(Pixel));
    }
    frame.pixels.resize(count);
}

// Rows [first, first + count) of an upright picture of width x height, row `first` at `rows`
// and each `stride` pixels after the one before. Its pixel (column c, row r) goes to the frame
// at (h - 1 - r, c) after a quarter turn clockwise, (w - 1 - c, h - 1 - r) after a half turn,
// (r, w - 1 - c) after a quarter turn the other way, and stays where it is unturned.
template <typename Pixel>
struct Band {
    const Pixel* rows;
    size_t stride;
    int first;
    int count;
    int width;
    int height;

    const Pixel* row(int i) const { return rows + size_t(i) * stride; }
};

// The pixels of the band's rows [rowFrom, rowTo) and columns [columnFrom, columnTo), one at a
// time: for frames of 5-6-5 pixels, half turns, processors without AVX2, and the edges the
// vector path leaves. A quarter turn goes column by column, so that the frame is written row by row.
template <typename Pixel>
void turnPlain(const Band<Pixel>& band, int turn, VideoFrame<Pixel>& frame, FourthByteFix fix, int rowFrom, int rowTo,
               int columnFrom, int columnTo)
{
    const int w = band.width;
    const int h = band.height;
    if (turn == 0 || turn == 180) {
        for (int i = rowFrom; i < rowTo; ++i) {
            const Pixel* in = band.row(i);
            const int r = band.first + i;
            Pixel* out = frame.row(turn == 0 ? r : h - 1 - r);
            for (int c = columnFrom; c < columnTo; ++c)
                out[turn == 0 ? c : w - 1 - c] = fixed(in[c], fix);
        }
        return;
    }
    for (int c = columnFrom; c < columnTo; ++c) {
        Pixel* out = frame.row(turn == 90 ? c : w - 1 - c);
        for (int i = rowFrom; i < rowTo; ++i) {
            const int r = band.first + i;
            out[turn == 90 ? h - 1 - r : r] = fixed(band.row(i)[c], fix);
        }
    }
}

#if defined(__x86_64__) || defined(__i386__)

bool hasAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

// Eight rows of eight 32-bit pixels in, their eight columns out (rows[j] becomes column j, the
// first row's pixel first).
__attribute__((target("avx2"))) inline void transposeEight(__m256i rows[8])
{
    __m256i pairs[8];
    for (int k = 0; k < 8; k += 2) {
        pairs[k] = _mm256_unpacklo_epi32(rows[k], rows[k + 1]);
        pairs[k + 1] = _mm256_unpackhi_epi32(rows[k], rows[k + 1]);
    }
    // Each 128-bit half holds four rows of one column: the low halves columns 0 to 3, the high 4 to 7.
    __m256i fours[8];
    for (int k = 0; k < 8; k += 4) {
        fours[k] = _mm256_unpacklo_epi64(pairs[k], pairs[k + 2]);
        fours[k + 1] = _mm256_unpackhi_epi64(pairs[k], pairs[k + 2]);
        fours[k + 2] = _mm256_unpacklo_epi64(pairs[k + 1], pairs[k + 3]);
        fours[k + 3] = _mm256_unpackhi_epi64(pairs[k + 1], pairs[k + 3]);
    }
    for (int j = 0; j < 4; ++j) {
        rows[j] = _mm256_permute2x128_si256(fours[j], fours[j + 4], 0x20);
        rows[j + 4] = _mm256_permute2x128_si256(fours[j], fours[j + 4], 0x31);
    }
}

// A quarter turn of 32-bit pixels eight by eight: eight rows of eight columns are read as eight
// vectors, their transpose is eight rows of the frame. `Stream` writes past the cache, in halves
// that must start on 16 bytes.
template <bool Clockwise, bool Stream>
__attribute__((target("avx2"))) void turnQuarterAvx2(const Band<uint32_t>& band, VideoFrame32& frame,
                                                     FourthByteFix fix)
{
    const int w = band.width;
    const int h = band.height;
    const int rows = band.count & ~7;
    const int columns = w & ~7;
    const __m256i keep = _mm256_set1_epi32(int(fix.keep));
    const __m256i set = _mm256_set1_epi32(int(fix.set));
    for (int c = 0; c < columns; c += 8) {
        for (int i = 0; i < rows; i += 8) {
            // Clockwise the bottom row comes first: it goes leftmost in the frame.
            __m256i block[8];
            for (int k = 0; k < 8; ++k) {
                const uint32_t* in = band.row(i + (Clockwise ? 7 - k : k)) + c;
                block[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
            }
            transposeEight(block);
            const int r = band.first + i;
            for (int j = 0; j < 8; ++j) {
                const __m256i v = _mm256_or_si256(_mm256_and_si256(block[j], keep), set);
                uint32_t* out = Clockwise ? frame.row(c + j) + (h - 8 - r) : frame.row(w - 1 - c - j) + r;
                if constexpr (Stream) {
                    _mm_stream_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(v));
                    _mm_stream_si128(reinterpret_cast<__m128i*>(out + 4), _mm256_extracti128_si256(v, 1));
                } else {
                    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
                }
            }
        }
    }
    if constexpr (Stream)
        _mm_sfence();  // the streamed lines are written before the frame is handed on
    const int turn = Clockwise ? 90 : 270;
    turnPlain(band, turn, frame, fix, rows, band.count, 0, w);
    turnPlain(band, turn, frame, fix, 0, rows, columns, w);
}

#endif

// The band turned into the frame, which has the turned size already.
template <typename Pixel>
void turnBand(const Band<Pixel>& band, int turn, VideoFrame<Pixel>& frame, FourthByteFix fix)
{
#if defined(__x86_64__) || defined(__i386__)
    if constexpr (sizeof(Pixel) == 4) {
        if ((turn == 90 || turn == 270) && hasAvx2()) {
            // Streamed stores go in 16-byte steps: the band's place in the frame rows must be on one.
            const int column = turn == 90 ? band.height - band.first - (band.count & ~7) : band.first;
            const bool stream = size_t(frame.stride) * size_t(frame.height) * 4 >= kStreamedFrameBytes
                             && reinterpret_cast<uintptr_t>(frame.row(0) + column) % 16 == 0 && frame.stride % 4 == 0;
            if (turn == 90 && stream)
                turnQuarterAvx2<true, true>(band, frame, fix);
            else if (turn == 90)
                turnQuarterAvx2<true, false>(band, frame, fix);
            else if (stream)
                turnQuarterAvx2<false, true>(band, frame, fix);
            else
                turnQuarterAvx2<false, false>(band, frame, fix);
            return;
        }
    }
#endif
    turnPlain(band, turn, frame, fix, 0, band.count, 0, band.width);
}

template <typename Pixel>
void turnWhole(const VideoFrame<Pixel>& upright, int turn, VideoFrame<Pixel>& frame, FourthByteFix fix)
{
    const int w = upright.width;
    const int h = upright.height;
    const bool quarter = turn == 90 || turn == 270;
    sizeFrame(frame, quarter ? h : w, quarter ? w : h);
    for (int y = 0; y < h; y += kStripRows)
        turnBand(Band<Pixel>{upright.row(y), size_t(upright.stride), y, std::min(kStripRows, h - y), w, h}, turn, frame,
                 fix);
}


// Phone videos are turned before they are converted this many rows of the turned picture at a
// time: 32 rows of a 4K picture's luma and 16 of each chroma plane (100 KB) stay in the cache
// between the turn and the scaler.
constexpr int kTurnedBandRows = 32;

// 16 x 16 bytes: row k of what is written is column k of what is read (rows `step` bytes
// apart, either way).
#if defined(__SSE2__)
void transposeSixteen(const uint8_t* in, ptrdiff_t inStep, uint8_t* out, ptrdiff_t outStep)
{
    __m128i rows[16];
    for (int k = 0; k < 16; ++k)
        rows[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + k * inStep));
    // Pairs of bytes, then of 16-bit words, of 32-bit words and of halves: four rounds of unpacks.
    __m128i a[16];
    __m128i b[16];
    for (int k = 0; k < 16; k += 2) {
        a[k] = _mm_unpacklo_epi8(rows[k], rows[k + 1]);
        a[k + 1] = _mm_unpackhi_epi8(rows[k], rows[k + 1]);
    }
    for (int k = 0; k < 16; k += 4) {
        b[k] = _mm_unpacklo_epi16(a[k], a[k + 2]);
        b[k + 1] = _mm_unpackhi_epi16(a[k], a[k + 2]);
        b[k + 2] = _mm_unpacklo_epi16(a[k + 1], a[k + 3]);
        b[k + 3] = _mm_unpackhi_epi16(a[k + 1], a[k + 3]);
    }
    for (int k = 0; k < 16; k += 8) {
        for (int m = 0; m < 4; ++m) {
            a[k + 2 * m] = _mm_unpacklo_epi32(b[k + m], b[k + 4 + m]);
            a[k + 2 * m + 1] = _mm_unpackhi_epi32(b[k + m], b[k + 4 + m]);
        }
    }
    for (int m = 0; m < 8; ++m) {
        rows[2 * m] = _mm_unpacklo_epi64(a[m], a[8 + m]);
        rows[2 * m + 1] = _mm_unpackhi_epi64(a[m], a[8 + m]);
    }
    for (int k = 0; k < 16; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k * outStep), rows[k]);
}
#endif

// A byte plane of width x height turned clockwise (turn 90) or the other way (270): rows
// [first, first + count) of the turned plane, which is `height` wide, into `to`, rows `toLine`
// apart. Turned row y is the plane's column y read upwards (clockwise), or column width - 1 - y
// read downwards.
void turnPlaneRows(const uint8_t* plane, ptrdiff_t line, int width, int height, int turn, int first, int count,
                   uint8_t* to, ptrdiff_t toLine)
{
    const bool clockwise = turn == 90;
    int j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= count; j += 16) {
        const int y = first + j;
        uint8_t* out = to + j * toLine;
        int x = 0;
        for (; x + 16 <= height; x += 16) {
            if (clockwise)
                transposeSixteen(plane + (height - 1 - x) * line + y, -line, out + x, toLine);
            else
                transposeSixteen(plane + x * line + (width - 16 - y), line, out + 15 * toLine + x, -toLine);
        }
        for (; x < height; ++x) {
            for (int k = 0; k < 16; ++k)
                out[k * toLine + x] = clockwise ? plane[(height - 1 - x) * line + y + k]
                                                : plane[x * line + (width - 1 - y - k)];
        }
    }
#endif
    for (; j < count; ++j) {
        const int y = first + j;
        uint8_t* out = to + j * toLine;
        for (int x = 0; x < height; ++x)
            out[x] = clockwise ? plane[(height - 1 - x) * line + y] : plane[x * line + (width - 1 - y)];
    }
}

}  // namespace

template <typename Pixel>
Status FrameConverter::convert(const AVFrame* picture, VideoFrame<Pixel>& frame)
{
    const int w = picture->width;
    const int h = picture->height;
    if (!frameSizeAllowed(w, h))
        return fail("video frame too large: " + std::to_string(w) + " x " + std::to_string(h));
    const int turn = m_shape.turn == 90 || m_shape.turn == 180 || m_shape.turn == 270 ? m_shape.turn : 0;
    const bool quarter = turn == 90 || turn == 270;
    // The size the picture is scaled to before its turn.
    int width = quarter ? m_shape.height : m_shape.width;
    int height = quarter ? m_shape.width : m_shape.height;
    if (width <= 0 || height <= 0) {
        width = w;
        height = h;
    }
    if (!frameSizeAllowed(width, height))
        return fail("video frame too large: " + std::to_string(width) + " x " + std::to_string(height));
    if (turn == 0)
        return scaleInto(picture, frame, width, height, true);
    return convertTurned(picture, frame, width, height, turn);
}

template <typename Pixel>
VideoFrame<Pixel>& FrameConverter::upright()
{
    if constexpr (sizeof(Pixel) == 4)
        return m_upright32;
    else
        return m_upright565;
}

template <typename Pixel>
bool FrameConverter::fourthByteToSet() const
{
    return sizeof(Pixel) == 4 && (m_fourthByte == FourthByte::Zero || !m_scaler.writesOpaque);
}

template <typename Pixel>
Status FrameConverter::convertTurned(const AVFrame* picture, VideoFrame<Pixel>& frame, int width, int height, int turn)
{
    if (Status ready = prepareFor<Pixel>(picture, width, height); !ready)
        return ready;
    const bool atOwnSize = width == picture->width && height == picture->height;
    if (atOwnSize && m_scaler.takesRows) {
        // The first picture goes in strips, which finds out whether the scaler converts each row
        // on its own; the planes are turned for those after it.
        if (m_scaler.tookRows && convertTurnedPlanes(picture, frame, turn))
            return {};
        if (convertInStrips(picture, frame, turn)) {
            m_scaler.tookRows = true;
            return {};
        }
    }
    VideoFrame<Pixel>& whole = upright<Pixel>();
    if (Status scaled = scaleInto(picture, whole, width, height, false); !scaled)
        return scaled;
    turnWhole(whole, turn, frame, fourthByteToSet<Pixel>() ? fixFor(m_fourthByte) : kLeaveFourthByte);
    return {};
}

// A strip of rows at a time into the cache, each turned into the frame from there. The scaler
// is handed the picture's rows in order, a strip at a time, and aimed so that the rows of each
// call land in the strip: it writes them after the rows of the calls before, at most as many as
// it was given. A scaler that filters across rows holds some back, and gives fewer: then the
// picture is converted whole instead (false), with a scaler made anew.
template <typename Pixel>
bool FrameConverter::convertInStrips(const AVFrame* picture, VideoFrame<Pixel>& frame, int turn)
{
    const int width = picture->width;
    const int height = picture->height;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(m_scaler.key.from));
    if (!format || (format->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return false;
    const bool quarter = turn == 90 || turn == 270;
    sizeFrame(frame, quarter ? height : width, quarter ? width : height);
    VideoFrame<Pixel>& strip = upright<Pixel>();
    sizeFrame(strip, width, kStripRows);
    const size_t lineBytes = size_t(strip.stride) * sizeof(Pixel);
    const int lines[4] = {int(lineBytes), 0, 0, 0};
    const FourthByteFix fix = fourthByteToSet<Pixel>() ? fixFor(m_fourthByte) : kLeaveFourthByte;
    for (int y = 0; y < height; y += kStripRows) {
        const int rows = std::min(kStripRows, height - y);
        const uint8_t* planes[4] = {};
        for (int i = 0; i < 4 && picture->data[i]; ++i) {
            const int shift = i == 1 || i == 2 ? format->log2_chroma_h : 0;
            planes[i] = picture->data[i] + ptrdiff_t(y >> shift) * picture->linesize[i];
        }
        // The scaler puts row y + k at out[0] + (y + k) * line: aimed so that row y is the strip's first.
        const uintptr_t stripAt = reinterpret_cast<uintptr_t>(strip.pixels.data());
        uint8_t* out[4] = {reinterpret_cast<uint8_t*>(stripAt - size_t(y) * lineBytes), nullptr, nullptr, nullptr};
        if (sws_scale(m_scaler.context.get(), planes, picture->linesize, y, rows, out, lines) != rows) {
            // Left half through a picture: made anew, and handed whole pictures from now on.
            m_scaler.context.reset();
            if (prepareFor<Pixel>(picture, width, height))
                m_scaler.takesRows = false;
            return false;
        }
        turnBand(Band<Pixel>{strip.pixels.data(), size_t(strip.stride), y, rows, width, height}, turn, frame, fix);
    }
    return true;
}

// The picture's planes turned a band of rows at a time, each band converted by a scaler of the
// turned size straight into the frame's rows. Only for 8-bit 4:2:0 pictures of even width and
// height into 32-bit frames: their scaler converts each pixel from its own luma and the chroma
// of its 2 x 2 block, which the turn keeps together, so the pixels are exactly those of turning
// the converted picture. (5-6-5 frames are dithered by place.) A scaler that holds rows back
// would filter across them: then the strips take over, for good.
template <typename Pixel>
bool FrameConverter::convertTurnedPlanes(const AVFrame* picture, VideoFrame<Pixel>& frame, int turn)
{
#if defined(__SSE2__)
    const int width = picture->width;
    const int height = picture->height;
    if (sizeof(Pixel) != 4 || (turn != 90 && turn != 270) || m_scaler.key.from != AV_PIX_FMT_YUV420P || width % 2 != 0
        || height % 2 != 0 || !m_turnedScaler.takesRows)
        return false;
    const ScalerKey key{height, width, AV_PIX_FMT_YUV420P, height, width, kOutputFormat<Pixel>};
    if (!prepare(m_turnedScaler, key))
        return false;
    describeColours(m_turnedScaler, picture);
    sizeFrame(frame, height, width);
    // The turned picture is `height` wide: each plane's band rows are padded to 64 bytes, with
    // room after the last for the scaler's reads in steps.
    const ptrdiff_t lumaLine = (height + 63) & ~63;
    const ptrdiff_t chromaLine = (height / 2 + 63) & ~63;
    m_turnedPlanes.resize(size_t(lumaLine) * kTurnedBandRows + size_t(chromaLine) * kTurnedBandRows + 64);
    uint8_t* luma = m_turnedPlanes.data();
    uint8_t* blue = luma + lumaLine * kTurnedBandRows;
    uint8_t* red = blue + chromaLine * (kTurnedBandRows / 2);
    const uint8_t* planes[4] = {luma, blue, red, nullptr};
    const int lines[4] = {int(lumaLine), int(chromaLine), int(chromaLine), 0};
    uint8_t* out[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    const int outLines[4] = {frame.stride * int(sizeof(Pixel)), 0, 0, 0};
    for (int y = 0; y < width; y += kTurnedBandRows) {
        const int rows = std::min(kTurnedBandRows, width - y);
        turnPlaneRows(picture->data[0], picture->linesize[0], width, height, turn, y, rows, luma, lumaLine);
        turnPlaneRows(picture->data[1], picture->linesize[1], width / 2, height / 2, turn, y / 2, rows / 2, blue,
                      chromaLine);
        turnPlaneRows(picture->data[2], picture->linesize[2], width / 2, height / 2, turn, y / 2, rows / 2, red,
                      chromaLine);
        if (sws_scale(m_turnedScaler.context.get(), planes, lines, y, rows, out, outLines) != rows) {
            m_turnedScaler.context.reset();
            m_turnedScaler.takesRows = false;
            return false;
        }
    }
    if constexpr (sizeof(Pixel) == 4) {
        if (fourthByteToSet<Pixel>())
            setFourthByte(frame, m_fourthByte);
    }
    return true;
#else
    return false;
#endif
}

template <typename Pixel>
Status FrameConverter::prepareFor(const AVFrame* picture, int width, int height)
{
    bool jpegFormat = false;
    const AVPixelFormat format = ffmpeg::withoutJpegRange(static_cast<AVPixelFormat>(picture->format), jpegFormat);
    const ScalerKey key{picture->width, picture->height, format, width, height, kOutputFormat<Pixel>};
    if (Status ready = prepare(m_scaler, key); !ready)
        return ready;
    describeColours(m_scaler, picture);
    return {};
}

template <typename Pixel>
Status FrameConverter::scaleInto(const AVFrame* picture, VideoFrame<Pixel>& frame, int width, int height,
                                 bool setFourth)
{
    if (Status ready = prepareFor<Pixel>(picture, width, height); !ready)
        return ready;
    sizeFrame(frame, width, height);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    const int lines[4] = {frame.stride * int(sizeof(Pixel)), 0, 0, 0};
    SwsContext* scaler = m_scaler.context.get();
    if (sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, planes, lines) != height)
        return fail("cannot convert a video picture");
    if constexpr (sizeof(Pixel) == 4) {
        if (setFourth && fourthByteToSet<Pixel>())
            setFourthByte(frame, m_fourthByte);
    }
    return {};
}

// A scaler is made for one conversion and kept while pictures keep it. (FFmpeg's cached
// context is no help here: it rebuilds itself for the formats it rewrites inside, and a
// rebuilt one can sit at the freed one's address, so nobody could tell it was new.)
Status FrameConverter::prepare(Scaler& scaler, const ScalerKey& key)
{
    if (scaler.context && key == scaler.key)
        return {};
    const auto from = static_cast<AVPixelFormat>(key.from);
    // Pictures at their own size only change format; smaller ones are averaged down.
    const int flags = key.width == key.toWidth && key.height == key.toHeight ? SWS_BILINEAR : SWS_AREA;
    const bool sameKey = key == scaler.key;
    scaler.context.reset(sws_getContext(key.width, key.height, from, key.toWidth, key.toHeight,
                                        static_cast<AVPixelFormat>(key.to), flags, nullptr, nullptr, nullptr));
    if (!scaler.context) {
        const char* name = av_get_pix_fmt_name(from);
        return fail(std::string("cannot convert video pictures of format ") + (name ? name : "?"));
    }
    scaler.writesOpaque = scalerWritesOpaque(from);
    if (!sameKey) {
        // What was found out about its rows holds for a scaler made anew for the same pictures.
        scaler.key = key;
        scaler.takesRows = true;
        scaler.tookRows = false;
    }
    scaler.colourSpace = -1;  // a new scaler knows nothing of the stream's colours yet
    return {};
}

// The scaler assumes BT.601 and limited range unless told what the stream says.
void FrameConverter::describeColours(Scaler& scaler, const AVFrame* picture)
{
    bool jpegFormat = false;
    ffmpeg::withoutJpegRange(static_cast<AVPixelFormat>(picture->format), jpegFormat);
    const int range = jpegFormat || picture->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    if (int(picture->colorspace) == scaler.colourSpace && range == scaler.colourRange)
        return;
    scaler.colourSpace = int(picture->colorspace);
    scaler.colourRange = range;
    const int* matrix = sws_getCoefficients(picture->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    // Fails for sources that are RGB already, where there is nothing to set.
    sws_setColorspaceDetails(scaler.context.get(), matrix, range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
}

Status FrameConverter::resize(const VideoFrame32& from, int width, int height, VideoFrame32& to, FourthByte fourthByte)
{
    if (from.empty() || !frameSizeAllowed(width, height))
        return fail("bad frame size");
    ffmpeg::SwsPtr scaler(sws_getContext(from.width, from.height, AV_PIX_FMT_0RGB32, width, height, AV_PIX_FMT_0RGB32,
                                         SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler)
        return fail("cannot scale a video frame");
    sizeFrame(to, width, height);
    const uint8_t* in[4] = {reinterpret_cast<const uint8_t*>(from.pixels.data()), nullptr, nullptr, nullptr};
    const int inLines[4] = {from.stride * 4, 0, 0, 0};
    uint8_t* out[4] = {reinterpret_cast<uint8_t*>(to.pixels.data()), nullptr, nullptr, nullptr};
    const int outLines[4] = {to.stride * 4, 0, 0, 0};
    if (sws_scale(scaler.get(), in, inLines, 0, from.height, out, outLines) != height)
        return fail("cannot scale a video frame");
    setFourthByte(to, fourthByte);
    to.seconds = from.seconds;
    return {};
}

template <typename Pixel>
void FrameConverter::turnFrame(const VideoFrame<Pixel>& upright, int degrees, VideoFrame<Pixel>& frame)
{
    turnWhole(upright, degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0, frame, kLeaveFourthByte);
}

template Status FrameConverter::convert(const AVFrame*, VideoFrame32&);
template Status FrameConverter::convert(const AVFrame*, VideoFrame565&);
template void FrameConverter::turnFrame(const VideoFrame32&, int, VideoFrame32&);
template void FrameConverter::turnFrame(const VideoFrame565&, int, VideoFrame565&);

}  // namespace platform
