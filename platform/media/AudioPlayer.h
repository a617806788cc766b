#pragma once

#include <memory>
#include <string>

#include "platform/Result.h"

namespace platform {

class AudioOutput;

// Plays the sound of a media file (only its sound, when it also holds pictures). With an
// audio device the sound is decoded and played on a thread of its own through Qt's audio
// sink; without one nothing is heard. Either way the position runs on the clock service's
// counter while the player plays, so that every state and position behaves the same with
// and without a device. Calls come from one thread.
class AudioPlayer {
public:
    enum class State { Stopped, Playing, Paused, Ended };

    // Fails when the file cannot be opened or holds no sound.
    static Result<std::unique_ptr<AudioPlayer>> open(const std::string& path);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Starts or resumes. A player that reached the end stays there.
    void play();
    void pause();
    // Stops and goes back to the start.
    void stop();
    void seek(double seconds);

    State state() const;
    double position() const;  // seconds from the start
    double duration() const { return m_duration; }
    bool onDevice() const { return m_onDevice; }

    // How many players of this process play now (started and not paused or stopped): what can
    // be heard, with a device or without.
    static int playingNow();

    // Whether players opened from now on may use an audio device; tests turn it off so that
    // they run the same on every machine.
    static void setDeviceAllowed(bool allowed);

private:
    AudioPlayer() = default;

    double clockPosition() const;
    static double now();

    std::unique_ptr<AudioOutput> m_output;
    State m_state = State::Stopped;
    double m_duration = 0.0;
    double m_base = 0.0;       // position when the clock last started, stopped or jumped
    double m_startedAt = 0.0;  // counter reading at that moment
    bool m_running = false;
    bool m_onDevice = false;
};

}  // namespace platform
