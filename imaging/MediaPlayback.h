#pragma once

#include <string>

namespace platform {
class AudioPlayer;
}

// The process-wide music player of slide shows: one file at a time, its sound only.

// Opens a file for the music player, closing whatever it played before. True when the file
// holds sound that can be played; the player is then open and stopped at the start.
bool MediaOpen(const std::string& path);
// Starts or resumes the music; nothing when none is open.
void MediaRun();
// Pauses the music; nothing when none is open.
void MediaPause();
// Stops the music and closes the file; nothing when none is open.
void MediaClose();

// A media file's length in seconds; 0 when it cannot be read, or is a still. The music
// player is left as it is.
double MediaGetDuration(const std::string& path);

namespace imaging {

// The open music player, or null: for the status of the show and for tests.
const platform::AudioPlayer* currentMusic();

}  // namespace imaging
