#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "imaging/Img32.h"
#include "imaging/Stopwatch.h"
#include "platform/Geometry.h"

namespace platform {
class WindowSurface;
}

// A small timed animation inside a screen's window, driven by a timer of that window: a
// rectangle slides away to uncover a colour, a picture slides into a rectangle, or a filmstrip
// shows a sequence of picture files for given times. Motion is computed from the stopwatch.
class CUIAnim {
public:
    enum class Mode { ColourReveal, ImageSlide, Filmstrip };

    struct FilmstripFrame {
        std::string fileName;  // relative to the system folder
        float seconds = 0;
    };

    CUIAnim();
    ~CUIAnim();
    CUIAnim(const CUIAnim&) = delete;
    CUIAnim& operator=(const CUIAnim&) = delete;

    // Each returns false (and the animation does not start) when the window is missing, the
    // rectangle is empty or too large, or a filmstrip script cannot be used.
    bool PrepareColourReveal(platform::WindowSurface* owner, const platform::Rect& rect, float duration, int direction,
                             uint32_t fillColour);
    bool PrepareImageAnim(platform::WindowSurface* owner, const platform::Rect& rect, float duration, int direction,
                          const Img32& picture);
    bool PrepareFilmstrip(platform::WindowSurface* owner, const platform::Rect& rect, const std::string& scriptPath);

    // One step: moves or advances and copies the frame to the window.
    void Step();
    void ClearImages();

    // The window, while it still exists.
    platform::WindowSurface* Owner() const;
    QWidget* OwnerWidget() const { return m_ownerWidget.data(); }
    const QWidget* OwnerKey() const { return m_ownerKey; }

    int timerId = -1;
    void (*callback)() = nullptr;
    bool firstStep = true;
    bool done = false;
    Mode mode = Mode::ColourReveal;
    platform::Rect rect;
    Img32 frame;
    // The window content (colour reveal) or the picture (picture slide).
    Img32 second;
    float duration = 0;
    int direction = 0;
    uint32_t fillColour = 0;
    std::vector<FilmstripFrame> frames;
    size_t frameIndex = 0;
    Img32 framePicture;
    QMetaObject::Connection ownerGone;

private:
    bool Begin(platform::WindowSurface* owner, const platform::Rect& rect);
    // What the window shows under the rectangle, into a block of the frame's size.
    void GrabUnder(Img32& block) const;
    void StepSlide();
    void StepFilmstrip();
    void LoadFramePicture(size_t index);
    void CopyToWindow();

    platform::WindowSurface* m_owner = nullptr;
    QPointer<QWidget> m_ownerWidget;
    const QWidget* m_ownerKey = nullptr;  // compared only, never used
    Stopwatch m_stopwatch;
};

// The process-wide registry of running animations. Every animation gets the next id from 1000
// on; ids are never reused. When an animation ends, its callback runs and the window receives
// WM_USER+201 (kWmUser201AnimationEnded). When a window goes away its animations go with it,
// without callback or message.
class CUIAnimList {
public:
    using Callback = void (*)();

    static int PlayColourReveal(platform::WindowSurface* owner, const platform::Rect& rect, float duration,
                                int direction, uint32_t fillColour, Callback callback);
    static int PlayImageAnim(platform::WindowSurface* owner, const platform::Rect& rect, float duration, int direction,
                             const Img32& picture, Callback callback);
    static int PlayFilmstrip(platform::WindowSurface* owner, const platform::Rect& rect, const std::string& scriptPath,
                             Callback callback);
    static int IsPlaying(int id);
    // Ends an animation at once: no callback, no message.
    static void Stop(int id);
    // The timer procedure of every animation.
    static void TimerProc(platform::WindowSurface* window, int id);

    static size_t Count();
    // Frees every animation (at exit).
    static void StopAll();

private:
    static int Start(std::unique_ptr<CUIAnim> anim, platform::WindowSurface* owner, Callback callback);
    static std::unique_ptr<CUIAnim> Take(int id);
};

namespace shell {

// The frames of a filmstrip script: a first line beginning with "PlayFilmstrip", then one line
// per frame, "file name,seconds", up to an empty line, a line beginning with "}" or the end.
// A line without a comma is skipped. Nothing when the header is wrong or there are no frames.
std::optional<std::vector<CUIAnim::FilmstripFrame>> parseFilmstripScript(std::string_view text);
std::optional<std::vector<CUIAnim::FilmstripFrame>> readFilmstripScript(const std::string& path);

// A name from a script or layout as a path in the system folder (backslashes become slashes).
std::string systemFolderPath(const std::string& name);

}  // namespace shell
