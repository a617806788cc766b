#pragma once

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaTypes.h"

namespace platform {

// Turns decoded pictures into frames, top row first: 32-bit words (with the fourth byte asked
// for) or 5-6-5 words, in the colours the stream says it holds (BT.601 or BT.709, limited or
// full range), at the size and turn of the shape set (by default the picture's own size,
// unturned). Scaling is part of the conversion, so a frame made smaller costs less than one
// at full size. A turned picture at its own size (a phone's upright video) is converted a strip
// of rows at a time, each turned into the frame while it is still in the cache; others are
// scaled whole and then turned. Internal to the media layer. One converter serves one thread
// at a time; it keeps its scaler while the pictures and the shape stay as they are.
class FrameConverter {
public:
    explicit FrameConverter(FourthByte fourthByte = FourthByte::Zero) : m_fourthByte(fourthByte) {}

    void setShape(const FrameShape& shape) { m_shape = shape; }
    const FrameShape& shape() const { return m_shape; }

    // Converts into the frame's rows, reusing its memory; the frame's time is left as it was.
    template <typename Pixel>
    Status convert(const AVFrame* picture, VideoFrame<Pixel>& frame);

    // A 32-bit frame scaled to another size (frames made before the shape changed).
    static Status resize(const VideoFrame32& from, int width, int height, VideoFrame32& to, FourthByte fourthByte);

    // The upright picture turned clockwise by 0, 90, 180 or 270 degrees into the frame, which
    // takes the turned size: frame pixel (x, y) is upright pixel (y, h - 1 - x) after a quarter
    // turn clockwise, (w - 1 - x, h - 1 - y) after a half turn and (w - 1 - y, x) after a
    // quarter turn the other way (w x h being the upright picture's size). What converting a
    // turned video does, from pictures already converted.
    template <typename Pixel>
    static void turnFrame(const VideoFrame<Pixel>& upright, int degrees, VideoFrame<Pixel>& frame);

private:
    // What the scaler converts: from the pictures' size and format to the frame's pixels.
    struct ScalerKey {
        int width = 0;
        int height = 0;
        int from = -1;
        int toWidth = 0;
        int toHeight = 0;
        int to = -1;
        bool operator==(const ScalerKey&) const = default;
    };
    Status prepareScaler(const ScalerKey& key);
    void describeColours(const AVFrame* picture, bool fullRange);
    // Readies the scaler for the picture at width x height.
    template <typename Pixel>
    Status prepareFor(const AVFrame* picture, int width, int height);
    // True when the scaler leaves another fourth byte in 32-bit pixels than the one asked for.
    template <typename Pixel>
    bool fourthByteToSet() const;
    template <typename Pixel>
    Status scaleInto(const AVFrame* picture, VideoFrame<Pixel>& frame, int width, int height, bool setFourth);
    template <typename Pixel>
    Status convertTurned(const AVFrame* picture, VideoFrame<Pixel>& frame, int width, int height, int turn);
    template <typename Pixel>
    bool convertInStrips(const AVFrame* picture, VideoFrame<Pixel>& frame, int turn);
    template <typename Pixel>
    VideoFrame<Pixel>& upright();

    FourthByte m_fourthByte;
    FrameShape m_shape;
    ffmpeg::SwsPtr m_scaler;
    ScalerKey m_scalerKey;
    bool m_scalerWritesOpaque = false;  // the scaler's own fourth byte is 0xFF
    // False once the scaler was found to hold rows back (it filters across rows): then it is
    // not handed strips.
    bool m_scalerTakesStrips = true;
    int m_colourSpace = -1;             // what the scaler was last told (-1: nothing yet)
    int m_colourRange = -1;
    // Turned videos are converted upright here first (a strip of rows, or the whole picture
    // where it is scaled), then turned into the frame.
    VideoFrame32 m_upright32;
    VideoFrame565 m_upright565;
};

}  // namespace platform
