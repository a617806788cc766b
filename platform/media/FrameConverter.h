#pragma once

#include <cstdint>
#include <vector>

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaTypes.h"

namespace platform {

// Turns decoded pictures into frames, top row first: 32-bit words (with the fourth byte asked
// for) or 5-6-5 words, in the colours the stream says it holds (BT.601 or BT.709, limited or
// full range), at the size and turn of the shape set (by default the picture's own size,
// unturned). Scaling is part of the conversion, so a frame made smaller costs less than one
// at full size. A picture turned a quarter at its own size (a phone's upright video) is turned
// before it is converted where its format allows (8-bit 4:2:0 into 32-bit frames: its byte
// planes are a third of the frame's bytes, and the frame is then written row after row),
// otherwise converted a strip of rows at a time, each turned into the frame while it is still
// in the cache; scaled pictures are converted whole and then turned. The pixels are the same
// every way. Internal to the media layer. One converter serves one thread at a time; it keeps
// its scalers while the pictures and the shape stay as they are.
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
    // What a scaler converts: from the pictures' size and format to the frame's pixels.
    struct ScalerKey {
        int width = 0;
        int height = 0;
        int from = -1;
        int toWidth = 0;
        int toHeight = 0;
        int to = -1;
        bool operator==(const ScalerKey&) const = default;
    };
    // A scaler is made for one conversion and kept while pictures keep it.
    struct Scaler {
        ffmpeg::SwsPtr context;
        ScalerKey key;
        bool writesOpaque = false;  // its own fourth byte is 0xFF
        // It converts each row on its own: false once it held rows back (it filters across
        // rows), from then on it is handed whole pictures.
        bool takesRows = true;
        bool tookRows = false;   // a whole picture went through it a strip at a time
        int colourSpace = -1;    // what it was last told (-1: nothing yet)
        int colourRange = -1;
    };
    static Status prepare(Scaler& scaler, const ScalerKey& key);
    static void describeColours(Scaler& scaler, const AVFrame* picture);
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
    bool convertTurnedPlanes(const AVFrame* picture, VideoFrame<Pixel>& frame, int turn);
    template <typename Pixel>
    VideoFrame<Pixel>& upright();

    FourthByte m_fourthByte;
    FrameShape m_shape;
    Scaler m_scaler;
    // For 8-bit 4:2:0 pictures turned a quarter at their own size: converts the picture's planes
    // turned, a band at a time (m_turnedPlanes), straight into the frame's rows.
    Scaler m_turnedScaler;
    std::vector<uint8_t> m_turnedPlanes;
    // Turned videos are converted upright here first (a strip of rows, or the whole picture
    // where it is scaled), then turned into the frame.
    VideoFrame32 m_upright32;
    VideoFrame565 m_upright565;
};

}  // namespace platform
