#pragma once

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"
#include "platform/media/MediaTypes.h"

namespace platform {

// Turns decoded pictures into frames at their own size, top row first: 32-bit words (with the
// fourth byte asked for) or 5-6-5 words, in the colours the stream says it holds (BT.601 or
// BT.709, limited or full range). Internal to the media layer. One converter serves one thread
// at a time; it keeps its scaler while the pictures keep their size and format.
class FrameConverter {
public:
    explicit FrameConverter(FourthByte fourthByte = FourthByte::Zero) : m_fourthByte(fourthByte) {}

    // Converts into the frame's rows, reusing its memory; the frame's time is left as it was.
    template <typename Pixel>
    Status convert(const AVFrame* picture, VideoFrame<Pixel>& frame);

private:
    // What the scaler converts: from the pictures' size and format to the frame's pixels.
    struct ScalerKey {
        int width = 0;
        int height = 0;
        int from = -1;
        int to = -1;
        bool operator==(const ScalerKey&) const = default;
    };
    Status prepareScaler(const ScalerKey& key);
    void describeColours(const AVFrame* picture, bool fullRange);

    FourthByte m_fourthByte;
    ffmpeg::SwsPtr m_scaler;
    ScalerKey m_scalerKey;
    bool m_scalerWritesOpaque = false;  // the scaler's own fourth byte is 0xFF
    int m_colourSpace = -1;             // what the scaler was last told (-1: nothing yet)
    int m_colourRange = -1;
};

}  // namespace platform
