#pragma once

#include <string>

#include "platform/media/ClipExport.h"

namespace platform {

// Media files that hold sound and no moving pictures: a sound file (MP3, WAV, ...), or a film
// container with only a sound track. A cover picture stored in a music file is no moving
// picture. False for files that cannot be opened.
bool isSoundOnly(const std::string& path);

// Writes the sound between two times (seconds from its start) to an AVI file holding the
// sound as 16-bit PCM, at the source's own rate (mono stays mono, more channels become
// stereo): the clip export for a file without pictures. Written aside and named only when
// complete, like exportClip; result.frames counts the sample frames written.
ClipExportResult exportSoundClip(const std::string& source, const std::string& target, double startSeconds,
                                 double endSeconds, const ClipExportCallbacks& callbacks = {});

}  // namespace platform
