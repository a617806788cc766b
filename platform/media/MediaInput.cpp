#include "platform/media/MediaInput.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/FileHandle.h"
#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaTypes.h"

namespace platform::ffmpeg {

namespace {

// Demuxers that read names out of the file and open what they name (playlists, edit and
// session descriptions), and the one that would show any text file as a video.
constexpr std::string_view kRefusedDemuxers[] = {
    "hls", "concat", "dash", "imf", "sdp", "rtsp", "rtp", "webm_dash_manifest", "tty",
};

bool isRefused(std::string_view names)
{
    // A demuxer's name may be a comma-separated list ("mov,mp4,m4a").
    while (!names.empty()) {
        const size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        if (std::find(std::begin(kRefusedDemuxers), std::end(kRefusedDemuxers), name) != std::end(kRefusedDemuxers))
            return true;
        if (comma == std::string_view::npos)
            break;
        names.remove_prefix(comma + 1);
    }
    return false;
}

// Every demuxer but the refused ones, as libavformat's format white list.
const std::string& allowedDemuxers()
{
    static const std::string list = [] {
        std::string names;
        void* it = nullptr;
        while (const AVInputFormat* format = av_demuxer_iterate(&it)) {
            if (isRefused(format->name))
                continue;
            if (!names.empty())
                names += ',';
            names += format->name;
        }
        return names;
    }();
    return list;
}

// "http://...", "rtmp://...": a scheme of letters, digits, '+', '-' and '.' before "://".
bool namesUrl(const std::string& path)
{
    const size_t end = path.find("://");
    if (end == std::string::npos || end == 0 || !std::isalpha(static_cast<unsigned char>(path[0])))
        return false;
    return std::all_of(path.begin(), path.begin() + std::ptrdiff_t(end), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

struct Dictionary {
    AVDictionary* entries = nullptr;
    ~Dictionary() { av_dict_free(&entries); }
    void set(const char* key, const char* value) { av_dict_set(&entries, key, value, 0); }
};

// The threads a video decoder of width x height pictures gets when `asked` are wanted: within
// FFmpeg's limit and within the frame budget, since every frame thread holds pictures of its
// own; one for a stream that does not say how large its pictures are.
int videoThreads(int width, int height, int asked)
{
    constexpr int kMostThreads = 16;
    const int64_t pixels = int64_t(width) * int64_t(height);
    if (asked <= 1 || pixels <= 0)
        return 1;
    const int64_t byBudget = std::max<int64_t>(1, kMaxFramePixels / pixels);
    return int(std::min<int64_t>({asked, kMostThreads, byBudget}));
}

bool isPictureOrSound(const AVStream* stream)
{
    const AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_AUDIO
        || (type == AVMEDIA_TYPE_VIDEO && !(stream->disposition & AV_DISPOSITION_ATTACHED_PIC));
}

}  // namespace

bool isStill(const AVFormatContext* input)
{
    const std::string_view name = input->iformat->name;
    return name == "image2" || (name.size() > 5 && name.substr(name.size() - 5) == "_pipe");
}

Result<InputContextPtr> openInput(const std::string& path, bool streamInfo)
{
    initialise();
    if (path.empty())
        return fail("no media file named");
    if (namesUrl(path))
        return fail("not a local file: " + path);
    // The demuxer opens the name itself and would wait for ever on a named pipe: only a
    // regular file goes further.
    if (Result<FileHandle> file = openForReading(path); !file)
        return fail(file.error());

    Dictionary options;
    options.set("protocol_whitelist", "file");
    options.set("format_whitelist", allowedDemuxers().c_str());
    // A '%' in a picture's name must not make the picture demuxer read a numbered sequence.
    options.set("pattern_type", "none");

    // The "file:" prefix keeps a name with a colon from being taken for a protocol.
    const std::string url = "file:" + path;
    AVFormatContext* raw = nullptr;
    int r = avformat_open_input(&raw, url.c_str(), nullptr, &options.entries);
    if (r < 0)  // avformat_open_input frees the context on failure
        return fail("cannot open " + path + ": " + errorText(r));
    InputContextPtr input(raw);
    if (!streamInfo && !(raw->ctx_flags & AVFMTCTX_NOHEADER))
        return input;
    r = avformat_find_stream_info(input.get(), nullptr);
    if (r < 0)
        return fail("cannot read the streams of " + path + ": " + errorText(r));
    return input;
}

Result<DecodingStream> openBestStream(const std::string& path, StreamKind kind, int threads)
{
    const bool sound = kind == StreamKind::Sound;
    Result<InputContextPtr> input = openInput(path);
    if (!input)
        return fail(input.error());
    DecodingStream opened;
    opened.input = std::move(input.value());
    AVFormatContext* in = opened.input.get();

    opened.index = av_find_best_stream(in, sound ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (opened.index < 0)
        return fail((sound ? "no sound in " : "no pictures in ") + path);
    Result<CodecContextPtr> codec = openDecoder(in, opened.index, threads);
    if (!codec)
        return fail(codec.error());
    opened.codec = std::move(codec.value());
    for (unsigned i = 0; i < in->nb_streams; ++i)
        in->streams[i]->discard = int(i) == opened.index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;

    const AVStream* stream = in->streams[opened.index];
    opened.timeBase = av_q2d(stream->time_base);
    if (!(opened.timeBase > 0.0))
        return fail(sound ? "the sound has no time base" : "the video has no time base");
    opened.startTicks = startTicks(in, stream);
    return opened;
}

Status feedDecoder(DecodingStream& stream, AVPacket* packet, bool& draining)
{
    if (av_read_frame(stream.input.get(), packet) < 0) {
        draining = true;
        avcodec_send_packet(stream.codec.get(), nullptr);
        return {};
    }
    const bool outOfMemory = packet->stream_index == stream.index
                             && avcodec_send_packet(stream.codec.get(), packet) == AVERROR(ENOMEM);
    av_packet_unref(packet);
    if (outOfMemory)
        return fail("out of memory");
    return {};
}

Result<CodecContextPtr> openDecoder(AVFormatContext* input, int streamIndex, int threads)
{
    if (streamIndex < 0 || unsigned(streamIndex) >= input->nb_streams)
        return fail("no such stream");
    const AVStream* stream = input->streams[streamIndex];
    const AVCodecParameters* parameters = stream->codecpar;
    const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO;
    if (video && (parameters->width != 0 || parameters->height != 0)
        && !frameSizeAllowed(parameters->width, parameters->height))
        return fail("video frames too large: " + std::to_string(parameters->width) + " x "
                    + std::to_string(parameters->height));
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return fail(std::string("no decoder for ") + avcodec_get_name(parameters->codec_id));
    CodecContextPtr context(avcodec_alloc_context3(codec));
    if (!context)
        return fail("out of memory");
    int r = avcodec_parameters_to_context(context.get(), parameters);
    if (r < 0)
        return fail("bad stream parameters: " + errorText(r));
    context->pkt_timebase = stream->time_base;
    if (video) {
        context->max_pixels = kMaxFramePixels;
        context->thread_count = videoThreads(parameters->width, parameters->height, threads);
    }
    r = avcodec_open2(context.get(), codec, nullptr);
    if (r < 0)
        return fail(std::string("cannot open the ") + codec->name + " decoder: " + errorText(r));
    return context;
}

double durationSeconds(const AVFormatContext* input)
{
    if (isStill(input))
        return 0.0;
    // Some containers give the length of their pictures only (AVI): the longer one holds.
    double longest = 0.0;
    bool any = false;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* stream = input->streams[i];
        if (!isPictureOrSound(stream))
            continue;
        any = true;
        longest = std::max(longest, streamDurationSeconds(input, stream));
    }
    if (!any)
        return 0.0;
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        longest = std::max(longest, double(input->duration) / AV_TIME_BASE);
    return longest;
}

double streamDurationSeconds(const AVFormatContext* input, const AVStream* stream)
{
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        return double(stream->duration) * av_q2d(stream->time_base);
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0 && !isStill(input))
        return double(input->duration) / AV_TIME_BASE;
    return 0.0;
}

int64_t startTicks(const AVFormatContext* input, const AVStream* stream)
{
    if (input->start_time != AV_NOPTS_VALUE)
        return av_rescale_q(input->start_time, kMicroseconds, stream->time_base);
    if (stream->start_time != AV_NOPTS_VALUE)
        return stream->start_time;
    return 0;
}

}  // namespace platform::ffmpeg
