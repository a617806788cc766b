#include "platform/media/AudioPlayer.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "platform/Services.h"
#include "platform/media/AudioDecoder.h"

namespace platform {

// Where a player's sound goes. The player keeps the time itself; an output only makes the
// sound and says when the sound has run out.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void start() = 0;  // from the current position
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual bool ended() const = 0;
};

namespace {

std::atomic<bool> g_deviceAllowed{true};
// Players of this process whose sound runs now.
std::atomic<int> g_playing{0};

// Without a device nothing is heard; the sound ends when the player's clock reaches its length.
class SilentOutput final : public AudioOutput {
public:
    void start() override {}
    void pause() override {}
    void seek(double) override {}
    bool ended() const override { return false; }
};

// Hands the audio sink decoded samples as it asks for them (on the audio thread).
class PcmSource final : public QIODevice {
public:
    explicit PcmSource(std::unique_ptr<AudioDecoder> decoder) : m_decoder(std::move(decoder))
    {
        QIODevice::open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool atEnd() const override { return m_ended; }

    void restartAt(double seconds)
    {
        if (m_decoder->seek(seconds))
            m_ended = false;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const size_t frameBytes = size_t(m_decoder->channels()) * sizeof(int16_t);
        const size_t frames = size_t(std::max<qint64>(maxSize, 0)) / frameBytes;
        if (frames == 0 || m_ended)
            return 0;
        m_scratch.resize(frames * size_t(m_decoder->channels()));
        Result<size_t> got = m_decoder->read(m_scratch);
        if (!got || *got == 0) {
            m_ended = true;  // a sound that cannot be decoded on ends here
            return 0;
        }
        std::memcpy(data, m_scratch.data(), *got * frameBytes);
        return qint64(*got * frameBytes);
    }

    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<AudioDecoder> m_decoder;
    std::vector<int16_t> m_scratch;
    bool m_ended = false;
};

QAudioFormat formatOf(const AudioDecoder& decoder)
{
    QAudioFormat format;
    format.setSampleRate(decoder.sampleRate());
    format.setChannelCount(decoder.channels());
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// The sink and its source live on a thread of their own whose event loop drives the sink;
// every call waits until that thread has carried it out.
class DeviceOutput final : public AudioOutput {
public:
    DeviceOutput(std::unique_ptr<AudioDecoder> decoder, const QAudioDevice& device)
        : m_worker(std::make_unique<QObject>())
    {
        m_worker->moveToThread(&m_thread);
        m_thread.start();
        const QAudioFormat format = formatOf(*decoder);
        auto source = std::make_unique<PcmSource>(std::move(decoder));
        source->moveToThread(&m_thread);
        onWorker([&] {
            m_source = std::move(source);
            m_sink = std::make_unique<QAudioSink>(device, format);
        });
    }

    ~DeviceOutput() override
    {
        onWorker([&] {
            m_sink->stop();
            m_sink.reset();
            m_source.reset();
        });
        m_thread.quit();
        m_thread.wait();
    }

    void start() override
    {
        onWorker([&] {
            if (m_sink->state() == QAudio::SuspendedState) {
                m_sink->resume();
            } else if (!m_started) {
                m_sink->start(m_source.get());
                m_started = true;
            }
        });
    }

    void pause() override
    {
        onWorker([&] {
            if (m_sink->state() == QAudio::ActiveState || m_sink->state() == QAudio::IdleState)
                m_sink->suspend();
        });
    }

    void seek(double seconds) override
    {
        onWorker([&] {
            // Stopping drops what the sink holds; it starts again only if it was playing.
            const bool playing = m_started && m_sink->state() != QAudio::SuspendedState;
            m_sink->stop();
            m_started = false;
            m_source->restartAt(seconds);
            if (playing) {
                m_sink->start(m_source.get());
                m_started = true;
            }
        });
    }

    bool ended() const override
    {
        bool ended = false;
        onWorker([&] {
            ended = (m_source->atEnd() && m_sink->state() == QAudio::IdleState)
                || m_sink->error() == QAudio::OpenError || m_sink->error() == QAudio::FatalError;
        });
        return ended;
    }

private:
    template <typename Function>
    void onWorker(Function&& function) const
    {
        QMetaObject::invokeMethod(m_worker.get(), std::forward<Function>(function), Qt::BlockingQueuedConnection);
    }

    // The worker goes after its thread has ended; sink and source go on the thread.
    std::unique_ptr<QObject> m_worker;        // lives on m_thread
    QThread m_thread;
    std::unique_ptr<PcmSource> m_source;      // touched only on m_thread
    std::unique_ptr<QAudioSink> m_sink;       // touched only on m_thread
    bool m_started = false;                   // the sink was started since the last seek
};

QAudioDevice usableDevice(const AudioDecoder& decoder)
{
    if (!g_deviceAllowed || !QCoreApplication::instance())
        return {};
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull() || !device.isFormatSupported(formatOf(decoder)))
        return {};
    return device;
}

}  // namespace

Result<std::unique_ptr<AudioPlayer>> AudioPlayer::open(const std::string& path)
{
    Result<std::unique_ptr<AudioDecoder>> decoder = AudioDecoder::open(path);
    if (!decoder)
        return fail(decoder.error());
    std::unique_ptr<AudioPlayer> player(new AudioPlayer);
    player->m_duration = (*decoder)->duration();
    const QAudioDevice device = usableDevice(**decoder);
    if (device.isNull()) {
        player->m_output = std::make_unique<SilentOutput>();
    } else {
        player->m_output = std::make_unique<DeviceOutput>(std::move(decoder.value()), device);
        player->m_onDevice = true;
    }
    return player;
}

AudioPlayer::~AudioPlayer()
{
    if (m_running)
        --g_playing;
}

int AudioPlayer::playingNow() { return g_playing; }

void AudioPlayer::play()
{
    m_output->start();
    if (!m_running) {
        m_startedAt = now();
        m_running = true;
        ++g_playing;
    }
    m_state = State::Playing;
}

void AudioPlayer::pause()
{
    m_output->pause();
    if (m_running) {
        m_base = clockPosition();
        m_running = false;
        --g_playing;
    }
    m_state = State::Paused;
}

void AudioPlayer::stop()
{
    pause();
    seek(0.0);
    m_state = State::Stopped;
}

void AudioPlayer::seek(double seconds)
{
    seconds = seconds > 0.0 ? seconds : 0.0;  // NaN too
    if (m_duration > 0.0)
        seconds = std::min(seconds, m_duration);
    m_output->seek(seconds);
    m_base = seconds;
    m_startedAt = now();
}

AudioPlayer::State AudioPlayer::state() const
{
    if (m_state == State::Playing && ((m_duration > 0.0 && clockPosition() >= m_duration) || m_output->ended()))
        return State::Ended;
    return m_state;
}

double AudioPlayer::position() const
{
    if (m_duration > 0.0 && m_output->ended())
        return m_duration;
    return clockPosition();
}

// Time runs while the player plays; a sound of unknown length is never cut short by it.
double AudioPlayer::clockPosition() const
{
    const double p = m_base + (m_running ? std::max(0.0, now() - m_startedAt) : 0.0);
    return m_duration > 0.0 ? std::min(p, m_duration) : p;
}

double AudioPlayer::now() { return Services::clock().counterSeconds(); }

void AudioPlayer::setDeviceAllowed(bool allowed) { g_deviceAllowed = allowed; }

}  // namespace platform
