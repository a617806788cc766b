#pragma once

#include <functional>
#include <string>

namespace platform {

struct ClipExportCallbacks {
    std::function<void(double done)> progress;  // 0 to 1, after every frame written
    std::function<bool()> cancelled;            // asked before every frame
};

struct ClipExportResult {
    enum class Outcome { Written, Cancelled, Failed };
    Outcome outcome = Outcome::Failed;
    int frames = 0;     // frames in the file written
    std::string error;  // why it failed

    bool written() const { return outcome == Outcome::Written; }
};

// Writes the pictures of a video between two times (seconds from its start) to an AVI file
// with MJPEG video, at the source's size and a constant frame rate (the source's own; each
// frame of the clip is the source frame that shows at its time). The file is written aside
// and takes its name only when complete: a cancelled or failed export leaves no file.
ClipExportResult exportClip(const std::string& source, const std::string& target, double startSeconds,
                            double endSeconds, const ClipExportCallbacks& callbacks = {});

}  // namespace platform
