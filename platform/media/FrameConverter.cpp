#include "platform/media/FrameConverter.h"

#include <string>

#include "platform/media/FfmpegCompat.h"

namespace platform {

namespace {

template <typename Pixel>
constexpr AVPixelFormat kOutputFormat = sizeof(Pixel) == 4 ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_RGB565;

// Rows padded to 64 bytes of 32-bit pixels, which the scaler writes fastest.
constexpr int paddedStride(int width) { return (width + 15) & ~15; }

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

}  // namespace

template <typename Pixel>
Status FrameConverter::convert(const AVFrame* picture, VideoFrame<Pixel>& frame)
{
    const int w = picture->width;
    const int h = picture->height;
    if (!frameSizeAllowed(w, h))
        return fail("video frame too large: " + std::to_string(w) + " x " + std::to_string(h));
    bool jpegRange = false;
    const AVPixelFormat format = ffmpeg::withoutJpegRange(static_cast<AVPixelFormat>(picture->format), jpegRange);
    if (Status ready = prepareScaler(ScalerKey{w, h, format, kOutputFormat<Pixel>}); !ready)
        return ready;
    describeColours(picture, jpegRange || picture->color_range == AVCOL_RANGE_JPEG);

    frame.width = w;
    frame.height = h;
    frame.stride = paddedStride(w);
    frame.pixels.resize(size_t(frame.stride) * size_t(h));
    uint8_t* planes[4] = {reinterpret_cast<uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    const int lines[4] = {frame.stride * int(sizeof(Pixel)), 0, 0, 0};
    if (sws_scale(m_scaler.get(), picture->data, picture->linesize, 0, h, planes, lines) != h)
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
    m_scaler.reset(sws_getContext(key.width, key.height, from, key.width, key.height,
                                  static_cast<AVPixelFormat>(key.to), SWS_BILINEAR, nullptr, nullptr, nullptr));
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

template Status FrameConverter::convert(const AVFrame*, VideoFrame32&);
template Status FrameConverter::convert(const AVFrame*, VideoFrame565&);

}  // namespace platform
