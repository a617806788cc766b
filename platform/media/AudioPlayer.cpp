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

// Where a player's sound goes: the audio device, or nowhere on the clock.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void start() = 0;  // from the current position
    virtual void pause() = 0;
    virtual void seek(double seconds) = 0;
    virtual double position() const = 0;
    virtual bool ended() const = 0;
};

namespace {

std::atomic<bool> g_deviceAllowed{true};

// Without a device: the position runs with the clock service's counter and stops at the end.
class ClockOutput final : public AudioOutput {
public:
    explicit ClockOutput(double duration) : m_duration(duration) {}

    void start() override
    {
        if (m_running)
            return;
        m_startedAt = now();
        m_running = true;
    }

    void pause() override
    {
        if (!m_running)
            return;
        m_base = position();
        m_running = false;
    }

    void seek(double seconds) override
    {
        m_base = seconds > 0.0 ? seconds : 0.0;  // NaN too
        if (m_duration > 0.0)
            m_base = std::min(m_base, m_duration);
        m_startedAt = now();
    }

    double position() const override
    {
        const double p = m_base + (m_running ? std::max(0.0, now() - m_startedAt) : 0.0);
        return m_duration > 0.0 ? std::min(p, m_duration) : p;
    }

    // A sound of unknown length never ends on the clock.
    bool ended() const override { return m_duration > 0.0 && position() >= m_duration; }

private:
    static double now() { return Services::clock().counterSeconds(); }

    double m_duration;
    double m_base = 0.0;       // position when the clock last started or stopped
    double m_startedAt = 0.0;  // counter reading at that moment
    bool m_running = false;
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
    {
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        m_thread.start();
        const QAudioFormat format = formatOf(*decoder);
        auto* source = new PcmSource(std::move(decoder));
        source->moveToThread(&m_thread);
        onWorker([&] {
            m_source = source;
            m_sink = new QAudioSink(device, format);
        });
    }

    ~DeviceOutput() override
    {
        onWorker([&] {
            m_sink->stop();
            delete m_sink;
            delete m_source;
        });
        m_thread.quit();
        m_thread.wait();
        delete m_worker;
    }

    void start() override
    {
        onWorker([&] {
            if (m_sink->state() == QAudio::SuspendedState) {
                m_sink->resume();
            } else if (!m_started) {
                m_sink->start(m_source);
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
            m_base = seconds;
            if (playing) {
                m_sink->start(m_source);
                m_started = true;
            }
        });
    }

    double position() const override
    {
        double seconds = 0.0;
        onWorker([&] { seconds = m_base + (m_started ? double(m_sink->processedUSecs()) / 1e6 : 0.0); });
        return seconds;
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
        QMetaObject::invokeMethod(m_worker, std::forward<Function>(function), Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject* m_worker = nullptr;     // lives on m_thread
    QAudioSink* m_sink = nullptr;    // touched only on m_thread
    PcmSource* m_source = nullptr;   // touched only on m_thread
    bool m_started = false;          // the sink was started since the last seek
    double m_base = 0.0;             // position of the last seek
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
        player->m_output = std::make_unique<ClockOutput>(player->m_duration);
    } else {
        player->m_output = std::make_unique<DeviceOutput>(std::move(decoder.value()), device);
        player->m_onDevice = true;
    }
    return player;
}

AudioPlayer::~AudioPlayer() = default;

void AudioPlayer::play()
{
    m_output->start();
    m_state = State::Playing;
}

void AudioPlayer::pause()
{
    m_output->pause();
    m_state = State::Paused;
}

void AudioPlayer::stop()
{
    m_output->pause();
    m_output->seek(0.0);
    m_state = State::Stopped;
}

void AudioPlayer::seek(double seconds) { m_output->seek(seconds); }

AudioPlayer::State AudioPlayer::state() const
{
    if (m_state == State::Playing && m_output->ended())
        return State::Ended;
    return m_state;
}

double AudioPlayer::position() const { return m_output->position(); }

void AudioPlayer::setDeviceAllowed(bool allowed) { g_deviceAllowed = allowed; }

}  // namespace platform
