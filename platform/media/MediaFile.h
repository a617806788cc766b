#pragma once

#include <string>

namespace platform {

// The length of a media file in seconds: the container's, else its longest sound or picture
// stream's. 0 for stills, for files with neither sound nor pictures, and for files that
// cannot be opened.
double mediaDuration(const std::string& path);

// Whether the file holds moving pictures: a video stream that is not a cover picture stored
// with music. Read from the container's header where it lists its streams (MP4, Matroska), so
// asking costs no decoding. False for sound-only files and files that cannot be opened.
bool hasMovingPictures(const std::string& path);

// FFmpeg reports only errors on the standard error stream unless told to say nothing at all
// (fuzzing, where every input is broken).
void setMediaLogQuiet(bool quiet);

}  // namespace platform
