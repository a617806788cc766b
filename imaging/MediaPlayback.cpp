#include "imaging/MediaPlayback.h"

#include <QCoreApplication>

#include <memory>

#include "platform/media/AudioPlayer.h"
#include "platform/media/MediaFile.h"

namespace {

std::unique_ptr<platform::AudioPlayer>& music()
{
    static std::unique_ptr<platform::AudioPlayer> player;
    return player;
}

// The player's audio thread must end before the application object does.
void closeWithTheApplication()
{
    static bool registered = false;
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    qAddPostRoutine([] { MediaClose(); });
}

}  // namespace

bool MediaOpen(const std::string& path)
{
    // A player still open is closed first, so that none is ever left playing unowned.
    MediaClose();
    platform::Result<std::unique_ptr<platform::AudioPlayer>> player = platform::AudioPlayer::open(path);
    if (!player)
        return false;
    music() = std::move(player.value());
    closeWithTheApplication();
    return true;
}

void MediaRun()
{
    if (music())
        music()->play();
}

void MediaPause()
{
    if (music())
        music()->pause();
}

void MediaClose()
{
    if (!music())
        return;
    music()->stop();
    music().reset();
}

double MediaGetDuration(const std::string& path) { return platform::mediaDuration(path); }

namespace imaging {

const platform::AudioPlayer* currentMusic() { return music().get(); }

}  // namespace imaging
