#include "platform/media/FrameConverter.h"

#include <algorithm>
#include <string>

#include "platform/media/FfmpegCompat.h"

namespace platform {

namespace {

template <typename Pixel>
constexpr AVPixelFormat kOutputFormat = sizeof(Pixel) == 4 ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_RGB565;

// Rows padded to 64 bytes of 32-bit pixels, which the scaler writes fastest.
constexpr int paddedStride(int width) { return (width + 15) & ~15; }

// Turns are copied in tiles of this many pixels a side, so that both pictures stay in the cache.
constexpr int kTurnTile = 32;

// The scaler makes the fourth byte of 32-bit pixels 0xFF when it converts from YUV; from RGB
// sources it may copy their alpha or padding into it.
bool scalerWritesOpaque(AVPixelFormat from)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(from);
    return d && d->nb_components >= 3
        && !(d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL));
}

// A pass of its own over the frame, where the scaler's fourth byte is not the one asked for.
void setFourthByte(VideoFrame32& frame, FourthByte wanted)
{
    const uint32_t keep = wanted == FourthByte::Zero ? 0x00FFFFFFu : 0xFFFFFFFFu;
    const uint32_t set = wanted == FourthByte::Zero ? 0u : 0xFF000000u;
    for (int y = 0; y < frame.height; ++y) {
        uint32_t* row = frame.row(y);
        for (int x = 0; x < frame.width; ++x)
            row[x] = (row[x] & keep) | set;
    }
}

template <typename Pixel>
void sizeFrame(VideoFrame<Pixel>& frame, int width, int height)
{
    frame.width = width;
    frame.height = height;
    frame.stride = paddedStride(width);
    frame.pixels.resize(size_t(frame.stride) * size_t(height));
}

// The upright picture turned clockwise by 90, 180 or 270 degrees into the frame.
template <typename Pixel>
void turnInto(const VideoFrame<Pixel>& upright, int turn, VideoFrame<Pixel>& frame)
{
    const int uw = upright.width;
    const int uh = upright.height;
    if (turn == 180) {
        sizeFrame(frame, uw, uh);
        for (int y = 0; y < uh; ++y) {
            const Pixel* in = upright.row(uh - 1 - y);
            Pixel* out = frame.row(y);
            for (int x = 0; x < uw; ++x)
                out[x] = in[uw - 1 - x];
        }
        return;
    }
    // A quarter turn: frame (x, y) comes from upright (y, uh - 1 - x) clockwise, from
    // (uw - 1 - y, x) the other way.
    sizeFrame(frame, uh, uw);
    const bool clockwise = turn == 90;
    for (int ty = 0; ty < uw; ty += kTurnTile) {
        for (int tx = 0; tx < uh; tx += kTurnTile) {
            const int yEnd = std::min(ty + kTurnTile, uw);
            const int xEnd = std::min(tx + kTurnTile, uh);
            for (int y = ty; y < yEnd; ++y) {
                Pixel* out = frame.row(y);
                for (int x = tx; x < xEnd; ++x)
                    out[x] = clockwise ? upright.row(uh - 1 - x)[y] : upright.row(x)[uw - 1 - y];
            }
        }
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
        return scaleInto(picture, frame, width, height);
    VideoFrame<Pixel>* upright = nullptr;
    if constexpr (sizeof(Pixel) == 4)
        upright = &m_upright32;
    else
        upright = &m_upright565;
    if (Status scaled = scaleInto(picture, *upright, width, height); !scaled)
        return scaled;
    turnInto(*upright, turn, frame);
    return {};
}

template <typename Pixel>
Status FrameConverter::scaleInto(const AVFrame* picture, VideoFrame<Pixel>& frame, int width, int height)
{
    bool jpegRange = false;
    const AVPixelFormat format = ffmpeg::withoutJpegRange(static_cast<AVPixelFormat>(picture->format), jpegRange);
    const ScalerKey key{picture->width, picture->height, format, width, height, kOutputFormat<Pixel>};
    if (Status ready = prepareScaler(key); !ready)
        return ready;
    describeColours(picture, jpegRange || picture->color_range == AVCOL_RANGE_JPEG);

    sizeFrame(frame, width, height);
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    const int lines[4] = {frame.stride * int(sizeof(Pixel)), 0, 0, 0};
    if (sws_scale(m_scaler.get(), picture->data, picture->linesize, 0, picture->height, planes, lines) != height)
        return fail("cannot convert a video picture");
    if constexpr (sizeof(Pixel) == 4) {
        if (m_fourthByte == FourthByte::Zero || !m_scalerWritesOpaque)
            setFourthByte(frame, m_fourthByte);
    }
    return {};
}

// A scaler is made for one conversion and kept while pictures keep it. (FFmpeg's cached
// context is no help here: it rebuilds itself for the formats it rewrites inside, and a
// rebuilt one can sit at the freed one's address, so nobody could tell it was new.)
Status FrameConverter::prepareScaler(const ScalerKey& key)
{
    if (m_scaler && key == m_scalerKey)
        return {};
    const auto from = static_cast<AVPixelFormat>(key.from);
    // Pictures at their own size only change format; smaller ones are averaged down.
    const int flags = key.width == key.toWidth && key.height == key.toHeight ? SWS_BILINEAR : SWS_AREA;
    m_scaler.reset(sws_getContext(key.width, key.height, from, key.toWidth, key.toHeight,
                                  static_cast<AVPixelFormat>(key.to), flags, nullptr, nullptr, nullptr));
    if (!m_scaler) {
        const char* name = av_get_pix_fmt_name(from);
        return fail(std::string("cannot convert video pictures of format ") + (name ? name : "?"));
    }
    m_scalerKey = key;
    m_scalerWritesOpaque = scalerWritesOpaque(from);
    m_colourSpace = -1;  // a new scaler knows nothing of the stream's colours yet
    return {};
}

// The scaler assumes BT.601 and limited range unless told what the stream says.
void FrameConverter::describeColours(const AVFrame* picture, bool fullRange)
{
    const int range = fullRange ? 1 : 0;
    if (int(picture->colorspace) == m_colourSpace && range == m_colourRange)
        return;
    m_colourSpace = int(picture->colorspace);
    m_colourRange = range;
    const int* matrix = sws_getCoefficients(picture->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT);
    // Fails for sources that are RGB already, where there is nothing to set.
    sws_setColorspaceDetails(m_scaler.get(), matrix, range, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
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

template Status FrameConverter::convert(const AVFrame*, VideoFrame32&);
template Status FrameConverter::convert(const AVFrame*, VideoFrame565&);

}  // namespace platform
