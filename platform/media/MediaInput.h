#pragma once

// Opening media files for reading, shared by the readers of the media layer. Internal to the
// platform layer: callers hold FFmpeg's types.

#include <cstdint>
#include <string>

#include "platform/Result.h"
#include "platform/media/FfmpegHandles.h"

struct AVStream;

namespace platform::ffmpeg {

// Sets FFmpeg up once: errors only in its log (unless the level was chosen already), and a
// cap on every single allocation it makes.
void initialise();

// Opens a local media file and reads its stream information. Only the file protocol is used
// (nested opens included); a path that names a URL, and demuxers that follow names inside
// the file to other files or to the network (HLS and DASH playlists, concat lists, session
// descriptions), are refused. Without streamInfo only the container's header is read: its
// list of streams, where it has one (the stream information step decodes a little of each).
Result<InputContextPtr> openInput(const std::string& path, bool streamInfo = true);

// Opens a decoder for one stream. A video stream whose frames would pass the frame-size cap
// is refused, and the decoder itself refuses to allocate larger frames. A video decoder may
// decode on up to `threads` threads of FFmpeg's (frame threads where the codec has them),
// fewer for large frames, since each thread holds frames of its own.
Result<CodecContextPtr> openDecoder(AVFormatContext* input, int streamIndex, int threads = 1);

// The best stream of one kind in a file, opened for decoding, with the demuxer told to skip
// every other stream.
enum class StreamKind { Sound, Pictures };
struct DecodingStream {
    InputContextPtr input;
    CodecContextPtr codec;  // goes before the input it reads from
    int index = -1;
    double timeBase = 0.0;    // seconds per tick of the stream, always above 0
    int64_t startTicks = 0;  // where the file's time line starts, in the stream's ticks
};
Result<DecodingStream> openBestStream(const std::string& path, StreamKind kind, int threads = 1);

// Hands the stream's decoder the next packet of its stream. At the end of the file, or where
// it breaks off, the decoder is told to give what it still holds and draining is set. A
// damaged packet costs its own samples or frame, not the rest; fails only when memory ran out.
Status feedDecoder(DecodingStream& stream, AVPacket* packet, bool& draining);

// A picture file opened as a one-frame video.
bool isStill(const AVFormatContext* input);

// The length of an opened file in seconds: the longer of the container's and its longest
// sound or picture stream's; 0 for stills and for files with neither sound nor pictures.
double durationSeconds(const AVFormatContext* input);

// The length of one stream in seconds, the container's when the stream does not say.
double streamDurationSeconds(const AVFormatContext* input, const AVStream* stream);

// Time stamps read from a file may be anywhere in their range: sums of them saturate.
inline int64_t addTicks(int64_t a, int64_t b)
{
    int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

// Where the file's time line starts, in a stream's time base; time stamps are measured from it.
int64_t startTicks(const AVFormatContext* input, const AVStream* stream);

}  // namespace platform::ffmpeg
