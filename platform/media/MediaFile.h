#pragma once

#include <string>

namespace platform {

// The length of a media file in seconds: the container's, else its longest sound or picture
// stream's. 0 for stills, for files with neither sound nor pictures, and for files that
// cannot be opened.
double mediaDuration(const std::string& path);

// FFmpeg reports only errors on the standard error stream unless told to say nothing at all
// (fuzzing, where every input is broken).
void setMediaLogQuiet(bool quiet);

}  // namespace platform
