/*
 * Plays small timed animations in a rectangle of a window. Each CUIAnim is prepared first: Begin
 * sizes a frame to the rectangle's device pixels, and the prepare step fills its images.
 * CUIAnimList::Start then files it under a new id in one process-wide registry and sets a window
 * timer whose ticks reach TimerProc. TimerProc finds the animation by id and owner widget and
 * calls Step until it is done. It then takes the animation out, kills the timer, runs the callback
 * and posts the ended message.
 */
#include "shell/CUIAnim.h"

#include <QObject>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

#include "collection/CDirTree.h"
#include "platform/FileOps.h"
#include "platform/WindowMessages.h"
#include "platform/WindowSurface.h"
#include "shell/CUIBar.h"

using platform::Rect;

namespace {

// Ids start here and only grow, so an id handed out once is never handed out again.
constexpr int kFirstTimerId = 1000;
// Each tick reads the stopwatch, so this period sets how often the frame is redrawn, not how fast
// anything moves.
constexpr int kTimerPeriodMs = 1;
// The size limit of 1 << 20 = 1,048,576 bytes handed to readFile for a filmstrip script.
constexpr uint64_t kScriptFileMax = 1u << 20;

// Owns every running animation; Take moves one out, and it dies with the unique_ptr Take returns.
struct Registry {
    std::vector<std::unique_ptr<CUIAnim>> anims;
    int nextId = kFirstTimerId;
};

Registry& registry()
{
    // Built on first use and shared by every window.
    static Registry r;
    return r;
}

// Places the image over the frame moved by (dx, dy) as the window shows them. Both hold their
// rows bottom-up, so a move down the window is a move towards row 0.
void drawShifted(const Img32& image, Img32& frame, int dx, int dy)
{
    // The sign of dy flips because both images are bottom-up: dy = 10, ten pixels down the window,
    // lands at destination row offset -10.
    Img32::CopyRows(image, 0, 0, frame, dx, -dy, image.width(), image.height());
}

}  // namespace

CUIAnim::CUIAnim() = default;

CUIAnim::~CUIAnim() { ClearImages(); }

void CUIAnim::ClearImages()
{
    frame.Free();
    second.Free();
    framePicture.Free();
}

// Null once the QPointer is cleared by the widget's destruction, so Step and CopyToWindow stop
// touching the surface.
platform::WindowSurface* CUIAnim::Owner() const { return m_ownerWidget ? m_owner : nullptr; }

bool CUIAnim::Begin(platform::WindowSurface* owner, const Rect& r)
{
    // Frees the images of an earlier run first, so a failed Begin leaves nothing allocated.
    ClearImages();
    if (!owner || !owner->widget() || !CUIBar::DrawableSize(r))
        return false;
    m_owner = owner;
    m_ownerWidget = owner->widget();
    // A plain pointer kept beside the QPointer; TimerProc compares it with the ticking window's
    // widget.
    m_ownerKey = owner->widget();
    rect = r;
    firstStep = true;
    done = false;
    // The frame holds the window's device pixels under the rectangle.
    const QRect device = owner->deviceRect(QRect(r.left, r.top, r.width(), r.height()));
    // Sized in device pixels, so the frame can be larger than the rectangle's own width and
    // height.
    return frame.Create(device.width(), device.height());
}

void CUIAnim::GrabUnder(Img32& block) const
{
    // The window's device pixels in the frames' bottom-up order.
    const QImage under = m_owner->grabDevice(QRect(rect.left, rect.top, rect.width(), rect.height()));
    // Only the overlap is copied; rows and columns the grab does not reach keep what Create left.
    const int rows = std::min(block.height(), under.height());
    const int columns = std::min(block.width(), under.width());
    for (int r = 0; r < rows; ++r) {
        const auto* from = reinterpret_cast<const uint32_t*>(under.constScanLine(r));
        // Screen row r goes to block row height - 1 - r: with height 100, the top row lands in row
        // 99.
        uint32_t* to = block.row(block.height() - 1 - r);
        for (int x = 0; x < columns; ++x)
            to[x] = from[x] & 0x00FFFFFFu;
    }
}

bool CUIAnim::PrepareColourReveal(platform::WindowSurface* owner, const Rect& r, float seconds, int dir,
                                  uint32_t fill)
{
    // The second image matches the frame's size, so the slides copy between them without scaling.
    if (!Begin(owner, r) || !second.Create(frame.width(), frame.height()))
        return false;
    mode = Mode::ColourReveal;
    duration = seconds;
    direction = dir;
    fillColour = fill;
    frame.Fill(fill);
    GrabUnder(second);
    return true;
}

bool CUIAnim::PrepareImageAnim(platform::WindowSurface* owner, const Rect& r, float seconds, int dir,
                               const Img32& picture)
{
    if (!Begin(owner, r) || !second.Create(frame.width(), frame.height()))
        return false;
    mode = Mode::ImageSlide;
    duration = seconds;
    direction = dir;
    // The picture is scaled into the second image and turned bottom-up, and the frame starts as
    // the captured window content.
    second.Resize(picture);
    second.FlipVertical();
    GrabUnder(frame);
    return true;
}

bool CUIAnim::PrepareFilmstrip(platform::WindowSurface* owner, const Rect& r, const std::string& scriptPath)
{
    if (scriptPath.empty() || !Begin(owner, r))
        return false;
    mode = Mode::Filmstrip;
    auto script = shell::readFilmstripScript(scriptPath);
    if (!script)
        return false;
    frames = std::move(*script);
    frameIndex = 0;
    return true;
}

void CUIAnim::Step()
{
    // Does nothing once the window is gone or the frame was never allocated.
    if (!Owner() || !frame.hasPixels())
        return;
    if (mode == Mode::Filmstrip)
        StepFilmstrip();
    else
        StepSlide();
    CopyToWindow();
}

void CUIAnim::StepSlide()
{
    if (firstStep) {
        firstStep = false;
        // Timing starts at the first tick, not at prepare time.
        m_stopwatch.Reset();
    }
    const float remaining = duration - m_stopwatch.Seconds();
    const int w = frame.width();
    const int h = frame.height();
    // The negated tests also catch NaN; a zero duration shows the end state on the first tick.
    if (!(remaining > 0.0f) || !(duration > 0.0f)) {
        done = true;
        if (mode == Mode::ColourReveal)
            frame.Fill(fillColour);
        else
            Img32::CopyRows(second, 0, 0, frame, 0, 0, w, h);
        return;
    }
    // f falls from 1 to 0. Directions other than 1 to 3 move as 0 does.
    const float f = remaining / duration;
    // Directions 1 and 3 move vertically across the height; all others move across the width.
    const int extent = direction == 1 || direction == 3 ? h : w;
    // Example: duration 2 s and 0.5 s elapsed give f = 0.75; with h = 200, gone = 50 and left =
    // 150.
    const int gone = std::clamp(int((1.0f - f) * float(extent)), 0, extent);  // how far the content has moved out
    const int left = std::clamp(int(f * float(extent)), 0, extent);          // how far the picture has still to come
    if (mode == Mode::ColourReveal) {
        // The captured content moves out over the fill colour.
        frame.Fill(fillColour);
        switch (direction) {
        // Content leaves upwards for 1, right for 2, down for 3 and left otherwise.
        case 1: drawShifted(second, frame, 0, -gone); break;
        case 2: drawShifted(second, frame, gone, 0); break;
        case 3: drawShifted(second, frame, 0, gone); break;
        default: drawShifted(second, frame, -gone, 0); break;
        }
    } else {
        // The picture moves in over the captured content.
        switch (direction) {
        // The picture starts left pixels away and reaches offset 0: from below for 1, the left for
        // 2, above for 3 and the right otherwise.
        case 1: drawShifted(second, frame, 0, left); break;
        case 2: drawShifted(second, frame, -left, 0); break;
        case 3: drawShifted(second, frame, 0, -left); break;
        default: drawShifted(second, frame, left, 0); break;
        }
    }
}

void CUIAnim::StepFilmstrip()
{
    if (firstStep) {
        firstStep = false;
        frameIndex = 0;
        m_stopwatch.Reset();
        LoadFramePicture(0);
    }
    // Each frame's time counts from its own start, because the stopwatch resets on every advance;
    // with times 0.5 and 1.0, the second picture appears after at least 0.5 s.
    if (frameIndex < frames.size() && m_stopwatch.Seconds() >= frames[frameIndex].seconds) {
        m_stopwatch.Reset();
        ++frameIndex;
        if (frameIndex >= frames.size())
            done = true;  // the last picture stays
        else
            LoadFramePicture(frameIndex);
    }
    if (framePicture.hasPixels())
        frame.Resize(framePicture);
}

void CUIAnim::LoadFramePicture(size_t index)
{
    // A frame that cannot be loaded leaves the previous picture in place.
    Img32 picture;
    // With no directory tree the path is empty, so loading fails and the earlier picture stays.
    if (!picture.LoadAny(shell::systemFolderPath(frames[index].fileName)))
        return;
    picture.FlipVertical();
    framePicture.Free();
    framePicture = std::move(picture);
}

void CUIAnim::CopyToWindow()
{
    platform::WindowSurface* owner = Owner();
    if (owner)
        owner->blitDeviceDib(QRect(rect.left, rect.top, rect.width(), rect.height()), frame.pixels(), frame.width(),
                             frame.height(), platform::RowOrder::BottomUp);
}

int CUIAnimList::Start(std::unique_ptr<CUIAnim> anim, platform::WindowSurface* owner, Callback callback)
{
    Registry& reg = registry();
    // Post-increment: this animation gets the current value and the next one gets the value after
    // it.
    const int id = reg.nextId++;
    anim->timerId = id;
    anim->callback = callback;
    // A window that goes away takes its animations with it; its timers are gone already.
    anim->ownerGone = QObject::connect(owner->widget(), &QObject::destroyed, [id] { Take(id); });
    reg.anims.push_back(std::move(anim));
    owner->timers().set(id, kTimerPeriodMs, [owner](int timer) { TimerProc(owner, timer); });
    return id;
}

int CUIAnimList::PlayColourReveal(platform::WindowSurface* owner, const Rect& rect, float duration, int direction,
                                  uint32_t fillColour, Callback callback)
{
    auto anim = std::make_unique<CUIAnim>();
    // A failed prepare registers nothing and sets no timer.
    if (!anim->PrepareColourReveal(owner, rect, duration, direction, fillColour))
        return -1;
    return Start(std::move(anim), owner, callback);
}

int CUIAnimList::PlayImageAnim(platform::WindowSurface* owner, const Rect& rect, float duration, int direction,
                               const Img32& picture, Callback callback)
{
    auto anim = std::make_unique<CUIAnim>();
    if (!anim->PrepareImageAnim(owner, rect, duration, direction, picture))
        return -1;
    return Start(std::move(anim), owner, callback);
}

int CUIAnimList::PlayFilmstrip(platform::WindowSurface* owner, const Rect& rect, const std::string& scriptPath,
                               Callback callback)
{
    auto anim = std::make_unique<CUIAnim>();
    if (!anim->PrepareFilmstrip(owner, rect, scriptPath))
        return -1;
    return Start(std::move(anim), owner, callback);
}

int CUIAnimList::IsPlaying(int id)
{
    for (const auto& a : registry().anims) {
        if (a->timerId == id)
            return 1;
    }
    return 0;
}

std::unique_ptr<CUIAnim> CUIAnimList::Take(int id)
{
    auto& anims = registry().anims;
    const auto it = std::find_if(anims.begin(), anims.end(), [id](const auto& a) { return a->timerId == id; });
    if (it == anims.end())
        return nullptr;
    std::unique_ptr<CUIAnim> anim = std::move(*it);
    anims.erase(it);
    // Cut here so a later destruction of the window never calls Take for this id.
    QObject::disconnect(anim->ownerGone);
    return anim;
}

void CUIAnimList::Stop(int id)
{
    std::unique_ptr<CUIAnim> anim = Take(id);
    // The timer is killed only while the window still exists.
    if (anim && anim->Owner())
        anim->Owner()->timers().kill(id);
}

void CUIAnimList::TimerProc(platform::WindowSurface* window, int id)
{
    CUIAnim* anim = nullptr;
    for (const auto& a : registry().anims) {
        // A tick matches only when both the id and the owner widget agree.
        if (a->timerId == id && a->OwnerKey() == window->widget())
            anim = a.get();
    }
    if (!anim)
        return;
    // The done state is drawn by the last Step; ending waits for the following tick.
    if (!anim->done) {
        anim->Step();
        return;
    }
    // Out of the registry first: the callback may start or stop animations.
    std::unique_ptr<CUIAnim> finished = Take(id);
    window->timers().kill(id);
    finished->ClearImages();
    if (finished->callback)
        finished->callback();
    // Posted after the callback, with both parameters zero.
    platform::postMessage(window->widget(), platform::kWmUser201AnimationEnded, 0, 0);
}

size_t CUIAnimList::Count() { return registry().anims.size(); }

void CUIAnimList::StopAll()
{
    // Each Stop removes the last entry, so the loop ends once the registry is empty.
    while (!registry().anims.empty())
        Stop(registry().anims.back()->timerId);
}

namespace shell {

std::optional<std::vector<CUIAnim::FilmstripFrame>> parseFilmstripScript(std::string_view text)
{
    // Skips a UTF-8 byte order mark.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    constexpr std::string_view kHeader = "PlayFilmstrip";
    // Only the header's prefix is checked; parsing starts after the first newline, so anything
    // else on that line is ignored.
    if (text.substr(0, kHeader.size()) != kHeader)
        return std::nullopt;
    std::vector<CUIAnim::FilmstripFrame> frames;
    // Text with no newline yields no frames and so nothing.
    size_t next = text.find('\n');
    while (next != std::string_view::npos) {
        size_t start = next + 1;
        next = text.find('\n', start);
        std::string_view line = text.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        // Accepts CRLF line ends.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == '}')
            break;
        const size_t comma = line.find(',');
        if (comma == std::string_view::npos)
            continue;
        // For "a.bmp,0.25" the name is "a.bmp" and the time is 0.25; text strtod cannot read gives
        // 0, so that frame ends on the next tick.
        const std::string seconds(line.substr(comma + 1));
        frames.push_back({std::string(line.substr(0, comma)), float(std::strtod(seconds.c_str(), nullptr))});
    }
    if (frames.empty())
        return std::nullopt;
    return frames;
}

std::optional<std::vector<CUIAnim::FilmstripFrame>> readFilmstripScript(const std::string& path)
{
    platform::Result<std::vector<uint8_t>> bytes = platform::readFile(path, kScriptFileMax);
    if (!bytes)
        return std::nullopt;
    return parseFilmstripScript(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string systemFolderPath(const std::string& name)
{
    if (!g_dirTree)
        return {};
    std::string relative = name;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // "\pics\a.bmp" becomes "pics/a.bmp", which joins as systemFolder + "/pics/a.bmp".
    while (!relative.empty() && relative.front() == '/')
        relative.erase(relative.begin());
    return g_dirTree->systemFolder + "/" + relative;
}

}  // namespace shell
