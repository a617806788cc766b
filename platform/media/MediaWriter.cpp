/*
 * Writes one media file through FFmpeg. create() makes the muxer for the chosen container and adds
 * a video stream, a sound stream or both, each with its own opened encoder. It then opens an
 * AtomicFile, routes the muxer's output through writeToFile and seekInFile by way of a custom AVIO
 * context, and writes the header. writeVideo scales each 32-bit frame into the encoder's picture
 * format, and writeAudio cuts samples into chunks; both pass through encode(), which sends a frame
 * and hands every packet it gets back to the interleaving muxer. After any failed encode or write,
 * m_failed stays set, and writeVideo, writeAudio and finish() all refuse from then on; finish()
 * may succeed only once, and only it commits the file.
 */
#include "platform/media/MediaWriter.h"

#include <algorithm>
#include <cstring>

#include "platform/FileOps.h"
#include "platform/media/FfmpegCompat.h"
#include "platform/media/MediaInput.h"

namespace platform {

namespace {

// Size of the buffer the AVIO context collects output in before it calls writeToFile; it comes
// from av_malloc, as avio_alloc_context requires.
constexpr int kIoBufferSize = 1 << 16;
// writeAudio cuts any span into frames of at most this many sample frames: 10000 stereo sample
// frames go out as 4096, 4096 and 1808.
constexpr size_t kAudioChunk = 4096;  // sample frames per encoded audio frame

// Returns the byte count on success and EIO otherwise; the file's own reason for the failure stays
// in its errorString, which writeError reports.
int writeToFile(void* opaque, ffmpeg::AvioWriteBuffer data, int size)
{
    auto* file = static_cast<AtomicFile*>(opaque);
    return file->writeBytes(data, size_t(size)) ? size : AVERROR(EIO);
}

// The muxers go back to fill in sizes and indexes.
int64_t seekInFile(void* opaque, int64_t offset, int whence)
{
    // The opaque pointer is the AtomicFile given to avio_alloc_context in create().
    auto* file = static_cast<AtomicFile*>(opaque);
    // AVSEEK_SIZE asks only for the file's size, without moving.
    if (whence & AVSEEK_SIZE) {
        const int64_t size = file->size();
        return size < 0 ? AVERROR(EIO) : size;
    }
    int64_t base = 0;
    // AVSEEK_FORCE is only a hint and is masked off; any other whence is refused with EINVAL.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = file->position(); break;
    case SEEK_END: base = file->size(); break;
    default: return AVERROR(EINVAL);
    }
    // A negative base means the file could not tell its position or size.
    if (base < 0)
        return AVERROR(EIO);
    // SEEK_END with offset -8 on a 100-byte file goes to 92, and the new absolute position is
    // returned.
    const int64_t target = base + offset;
    if (target < 0)
        return AVERROR(EINVAL);
    if (!file->seek(target))
        return AVERROR(EIO);
    return target;
}

// Short muxer names for avformat_alloc_output_context2; the return after the switch covers values
// outside the enum.
const char* containerName(MediaWriterSettings::Container container)
{
    switch (container) {
    case MediaWriterSettings::Container::Avi: return "avi";
    case MediaWriterSettings::Container::Mp4: return "mp4";
    case MediaWriterSettings::Container::Wav: return "wav";
    }
    return "avi";
}

}  // namespace

MediaWriter::MediaWriter() = default;

// An unfinished file goes with the aside file, which is removed unfinished.
MediaWriter::~MediaWriter() = default;

// Settings are checked and the streams set up before the file is created, so bad settings leave no
// aside file behind.
Result<std::unique_ptr<MediaWriter>> MediaWriter::create(const std::string& path, const MediaWriterSettings& settings)
{
    ffmpeg::initialise();
    // A negative width or sample rate also counts as asking for that stream; addVideoStream and
    // addAudioStream then refuse it.
    const bool video = settings.width != 0;
    const bool audio = settings.sampleRate != 0;
    if (!video && !audio)
        return fail("nothing to write");
    if (video && settings.container == MediaWriterSettings::Container::Wav)
        return fail("a WAV file holds no pictures");

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<MediaWriter> writer(new MediaWriter);
    AVFormatContext* raw = nullptr;
    int r = avformat_alloc_output_context2(&raw, nullptr, containerName(settings.container), nullptr);
    if (r < 0 || !raw)
        return fail("cannot make a " + std::string(containerName(settings.container)) + " file: " + ffmpeg::errorText(r));
    // Owned at once, so every later failure return frees the muxer.
    writer->m_output.reset(raw);
    if (video) {
        if (Status added = writer->addVideoStream(settings); !added)
            return fail(added.error());
    }
    if (audio) {
        if (Status added = writer->addAudioStream(settings); !added)
            return fail(added.error());
    }

    writer->m_file = std::make_unique<AtomicFile>(path);
    if (!writer->m_file->open())
        return fail("cannot create " + path + ": " + writer->m_file->errorString());
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    if (!buffer)
        return fail("out of memory");
    // Write flag set, no read callback; the opaque pointer is the AtomicFile that both callbacks
    // cast back.
    AVIOContext* io = avio_alloc_context(buffer, kIoBufferSize, 1, writer->m_file.get(), nullptr, &writeToFile, &seekInFile);
    // Until avio_alloc_context succeeds the buffer is still ours to free; after that it belongs to
    // the context held in m_io.
    if (!io) {
        av_free(buffer);
        return fail("out of memory");
    }
    writer->m_io.reset(io);
    raw->pb = io;
    // Tells libavformat that the caller owns pb, so it does not close it; m_io frees it instead.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;

    // The header may already reach writeToFile, so a failure is reported with the file's reason
    // where it has one.
    r = avformat_write_header(raw, nullptr);
    if (r < 0)
        return fail("cannot write the header of " + path + ": " + writer->writeError(r));
    // One packet and one sound frame are reused for every write.
    writer->m_packet = ffmpeg::makePacket();
    writer->m_audioFrame = ffmpeg::makeFrame();
    if (!writer->m_packet || !writer->m_audioFrame)
        return fail("out of memory");
    return writer;
}

Status MediaWriter::addVideoStream(const MediaWriterSettings& settings)
{
    // Checked before the encoder allocates anything of that size.
    if (!frameSizeAllowed(settings.width, settings.height))
        return fail("bad picture size");
    if (!settings.frameRate.valid())
        return fail("bad frame rate");
    // Any codec value other than Mjpeg selects MPEG-4.
    const bool mjpeg = settings.videoCodec == MediaWriterSettings::VideoCodec::Mjpeg;
    const AVCodec* codec = avcodec_find_encoder(mjpeg ? AV_CODEC_ID_MJPEG : AV_CODEC_ID_MPEG4);
    if (!codec)
        return fail(mjpeg ? "no MJPEG encoder" : "no MPEG-4 encoder");
    AVStream* stream = avformat_new_stream(m_output.get(), nullptr);
    m_video.reset(avcodec_alloc_context3(codec));
    if (!stream || !m_video)
        return fail("out of memory");
    AVCodecContext* c = m_video.get();
    c->width = settings.width;
    c->height = settings.height;
    // The time base is the frame rate's reciprocal, so pts rises by one a frame: at 30000/1001 the
    // time base is 1001/30000 s.
    c->time_base = {settings.frameRate.denominator, settings.frameRate.numerator};
    c->framerate = {settings.frameRate.numerator, settings.frameRate.denominator};
    // MJPEG takes full-range JPEG YUV, MPEG-4 limited-range 4:2:0.
    c->pix_fmt = mjpeg ? ffmpeg::kJpegPixelFormat : AV_PIX_FMT_YUV420P;
    c->color_range = mjpeg ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    // A fixed quantiser instead of a bit rate: quality is clamped to 1..31 and scaled to lambda
    // units, so quality 3 becomes 3 * FF_QP2LAMBDA.
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = FF_QP2LAMBDA * std::clamp(settings.quality, 1, 31);
    // Only a positive fraction is passed on; otherwise the encoder keeps its default.
    if (settings.sampleAspect.numerator > 0 && settings.sampleAspect.denominator > 0)
        c->sample_aspect_ratio = {settings.sampleAspect.numerator, settings.sampleAspect.denominator};
    // MJPEG has only key frames; for MPEG-4 a keyInterval below 1 becomes 1 (every frame a key
    // frame) and bFrames is held to 0..4.
    if (!mjpeg) {
        c->gop_size = std::max(1, settings.keyInterval);
        c->max_b_frames = std::clamp(settings.bFrames, 0, 4);
    }
    // Containers such as MP4 want the codec's extradata in the file header; the flag has to be set
    // before avcodec_open2.
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(c, codec, nullptr);
    if (r < 0)
        return fail("cannot open the video encoder: " + ffmpeg::errorText(r));
    // Copied after opening, so that extradata made by the encoder is included.
    r = avcodec_parameters_from_context(stream->codecpar, c);
    if (r < 0)
        return fail("bad video parameters: " + ffmpeg::errorText(r));
    stream->time_base = c->time_base;
    stream->avg_frame_rate = c->framerate;
    stream->sample_aspect_ratio = c->sample_aspect_ratio;
    // Any turn that is not a multiple of 360 gets a display matrix; otherwise none is stored.
    if (settings.turn % 360 != 0) {
        int32_t* matrix = ffmpeg::newDisplayMatrix(stream);
        if (!matrix)
            return fail("out of memory");
        // Set clockwise (as a phone stores an upright video held on its side, which FFmpeg
        // reads back as that turn counter-clockwise, negated).
        av_display_rotation_set(matrix, double(settings.turn));
    }
    // Stays -1 when no video is added, and writeVideo refuses then.
    m_videoStream = stream->index;

    // One encoder picture with its own buffers, refilled by writeVideo for every frame.
    m_videoFrame = ffmpeg::makeFrame();
    if (!m_videoFrame)
        return fail("out of memory");
    m_videoFrame->format = c->pix_fmt;
    m_videoFrame->width = c->width;
    m_videoFrame->height = c->height;
    m_videoFrame->color_range = c->color_range;
    if (av_frame_get_buffer(m_videoFrame.get(), 0) < 0)
        return fail("out of memory");

    // Same plane layout as the encoder's format, without the deprecated "J" name.
    bool fullRange = false;
    // fullRange is set by the call and then picks the scaler's output range.
    const AVPixelFormat scaled = ffmpeg::withoutJpegRange(c->pix_fmt, fullRange);
    // For pictures of odd width the scaler's shortcut for half-width colour reads one pixel past
    // each row (the next row's first, or past the frame on the last): the right column took
    // another colour. Computing the colour at full width first reads only the row.
    const int flags = SWS_BILINEAR | (c->width % 2 ? SWS_FULL_CHR_H_INP : 0);
    m_scaler.reset(sws_getContext(c->width, c->height, AV_PIX_FMT_0RGB32, c->width, c->height, scaled, flags, nullptr,
                                  nullptr, nullptr));
    if (!m_scaler)
        return fail("cannot convert pictures for the encoder");
    // Default coefficients on both sides; the source range is 1 (full range, as RGB is), and
    // brightness 0 with contrast and saturation 1 << 16, which is 1.0 in 16.16 fixed point.
    const int* matrix = sws_getCoefficients(SWS_CS_DEFAULT);
    sws_setColorspaceDetails(m_scaler.get(), matrix, 1, matrix, fullRange ? 1 : 0, 0, 1 << 16, 1 << 16);
    return {};
}

Status MediaWriter::addAudioStream(const MediaWriterSettings& settings)
{
    // Mono or stereo only, at 1000 to 384000 samples per second.
    if (settings.channels < 1 || settings.channels > 2 || settings.sampleRate < 1000 || settings.sampleRate > 384000)
        return fail("bad sound format");
    // 16-bit little-endian PCM stores the samples as given, so encoding is a copy.
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
    if (!codec)
        return fail("no PCM encoder");
    AVStream* stream = avformat_new_stream(m_output.get(), nullptr);
    m_audio.reset(avcodec_alloc_context3(codec));
    if (!stream || !m_audio)
        return fail("out of memory");
    AVCodecContext* c = m_audio.get();
    c->sample_fmt = AV_SAMPLE_FMT_S16;
    c->sample_rate = settings.sampleRate;
    av_channel_layout_default(&c->ch_layout, settings.channels);
    // The time base is one sample, so pts counts sample frames.
    c->time_base = {1, settings.sampleRate};
    if (m_output->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(c, codec, nullptr);
    if (r < 0)
        return fail("cannot open the sound encoder: " + ffmpeg::errorText(r));
    r = avcodec_parameters_from_context(stream->codecpar, c);
    if (r < 0)
        return fail("bad sound parameters: " + ffmpeg::errorText(r));
    stream->time_base = c->time_base;
    m_audioStream = stream->index;
    return {};
}

Status MediaWriter::writeVideo(const VideoFrame32& frame)
{
    // Refuses when no video stream was made, after finish(), or after any earlier failure; the
    // failure message takes precedence.
    if (m_videoStream < 0 || m_finished || m_failed)
        return fail(m_failed ? "an earlier write failed" : "the writer takes no pictures now");
    AVCodecContext* c = m_video.get();
    // A frame of the wrong size does not set m_failed, so the caller may go on with a correct one.
    if (frame.width != c->width || frame.height != c->height || frame.stride < frame.width
        || frame.pixels.size() < size_t(frame.stride) * size_t(frame.height))
        return fail("the picture does not have the video's size");
    // The encoder may still hold a reference to the last picture's buffers; making the frame
    // writable gives it fresh ones if so, rather than scaling over data still in use.
    if (av_frame_make_writable(m_videoFrame.get()) < 0) {
        m_failed = true;
        return fail("out of memory");
    }
    // One packed plane; its line size is in bytes, four per pixel.
    const uint8_t* planes[4] = {reinterpret_cast<const uint8_t*>(frame.pixels.data()), nullptr, nullptr, nullptr};
    const int lines[4] = {frame.stride * 4, 0, 0, 0};
    sws_scale(m_scaler.get(), planes, lines, 0, c->height, m_videoFrame->data, m_videoFrame->linesize);
    // Frame count in a time base of one frame: at 25 fps the 50th frame gets pts 49, shown at 1.96
    // s.
    m_videoFrame->pts = m_videoFrames++;
    return encode(c, m_videoFrame.get(), m_videoStream);
}

Status MediaWriter::writeAudio(std::span<const int16_t> samples)
{
    if (m_audioStream < 0 || m_finished || m_failed)
        return fail(m_failed ? "an earlier write failed" : "the writer takes no sound now");
    AVCodecContext* c = m_audio.get();
    const size_t channels = size_t(c->ch_layout.nb_channels);
    // Stereo input with an odd sample count is refused before anything is encoded.
    if (samples.size() % channels != 0)
        return fail("samples must come in whole frames");
    AVFrame* f = m_audioFrame.get();
    for (size_t offset = 0; offset < samples.size();) {
        // count is in sample frames, not samples.
        const size_t count = std::min(kAudioChunk, (samples.size() - offset) / channels);
        // Releases the previous chunk's buffer, so each chunk gets a new one while the encoder may
        // still refer to the old.
        av_frame_unref(f);
        f->format = c->sample_fmt;
        f->sample_rate = c->sample_rate;
        f->nb_samples = int(count);
        if (av_channel_layout_copy(&f->ch_layout, &c->ch_layout) < 0 || av_frame_get_buffer(f, 0) < 0) {
            m_failed = true;
            return fail("out of memory");
        }
        // Interleaved S16 is a single plane, so all channels go into data[0].
        std::memcpy(f->data[0], samples.data() + offset, count * channels * sizeof(int16_t));
        // pts counts sample frames written so far.
        f->pts = m_audioSamples;
        m_audioSamples += int64_t(count);
        offset += count * channels;
        // Chunks already encoded stay in the file; encode has set m_failed.
        if (Status encoded = encode(c, f, m_audioStream); !encoded)
            return encoded;
    }
    return {};
}

Status MediaWriter::encode(AVCodecContext* codec, const AVFrame* frame, int streamIndex)
{
    // A null frame, as finish() sends, puts the encoder into draining.
    int r = avcodec_send_frame(codec, frame);
    if (r < 0) {
        m_failed = true;
        return fail("cannot encode: " + ffmpeg::errorText(r));
    }
    AVStream* stream = m_output->streams[streamIndex];
    for (;;) {
        r = avcodec_receive_packet(codec, m_packet.get());
        // EAGAIN means the encoder wants more input, EOF that draining is complete; either ends
        // the loop without error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0) {
            m_failed = true;
            return fail("cannot encode: " + ffmpeg::errorText(r));
        }
        // The muxer may have changed the stream's time base while writing the header, so packets
        // are rescaled from the encoder's.
        av_packet_rescale_ts(m_packet.get(), codec->time_base, stream->time_base);
        m_packet->stream_index = streamIndex;
        r = av_interleaved_write_frame(m_output.get(), m_packet.get());  // takes the packet's data
        if (r < 0) {
            m_failed = true;
            return fail("cannot write: " + writeError(r));
        }
    }
}

// What the file said of a failed write ("No space left on device"); the muxer's own code says
// no more than that some write failed.
std::string MediaWriter::writeError(int code) const
{
    // Falls back to FFmpeg's text for the code when the file gave no reason.
    return m_file && !m_file->errorString().empty() ? m_file->errorString() : ffmpeg::errorText(code);
}

Status MediaWriter::finish()
{
    // m_finished is set before draining, so a failed drain also blocks later writes and another
    // finish().
    if (m_finished || m_failed)
        return fail(m_failed ? "an earlier write failed" : "already finished");
    m_finished = true;
    // Video is drained before sound; the interleaving muxer still puts packets in time order.
    if (m_video) {
        if (Status drained = encode(m_video.get(), nullptr, m_videoStream); !drained)
            return drained;
    }
    if (m_audio) {
        if (Status drained = encode(m_audio.get(), nullptr, m_audioStream); !drained)
            return drained;
    }
    // The trailer writes the container's index and sizes, seeking back through seekInFile.
    const int r = av_write_trailer(m_output.get());
    if (r < 0)
        return fail("cannot finish the file: " + writeError(r));
    // Flush sends what is left in the AVIO buffer; m_io->error holds any negative result from the
    // write callback.
    avio_flush(m_io.get());
    if (m_io->error < 0)
        return fail("cannot write the file: " + writeError(m_io->error));
    // The file takes its name only here; every earlier failure leaves it aside.
    if (!m_file->commit())
        return fail("cannot save the file: " + m_file->errorString());
    return {};
}

}  // namespace platform
