#include "choose/CVidEdit.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

#include "choose/InputSurface.h"
#include "platform/Services.h"
#include "platform/media/VideoPlayback.h"
#include "platform/media/VideoReader.h"

namespace {

constexpr char kFullScreenNote[] = "Type F to exit fullscreen.";
constexpr char kCaption[] = "Video Preview and Clip Maker";
// The clip ends before the frame that shows at its end mark: a hair before it is the last one.
constexpr double kLastFrameBefore = 1e-6;

}  // namespace

CVidEdit::CVidEdit(QWidget* owner, choose::InputSurface* videoWindow) : m_owner(owner), m_videoWindow(videoWindow) {}

CVidEdit::~CVidEdit() { Destroy(); }

bool CVidEdit::OpenFile(const std::string& file)
{
    Destroy();
    path = file;
    platform::Result<std::unique_ptr<platform::VideoReader>> opened = platform::VideoReader::open(path);
    if (!opened) {
        platform::messageBox(m_owner, "The video \"" + path + "\" cannot be played: " + opened.error() + ".",
                             kCaption, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    m_reader = std::move(opened.value());
    duration = m_reader->duration();
    startMark = 0.0;
    endMark = duration;
    rate = 1.0f;
    StartPlayback(0.0);
    if (m_owner)
        m_owner->activateWindow();
    return true;
}

void CVidEdit::SetPosition(double seconds, bool playToEnd)
{
    if (!m_reader)
        return;
    if (playToEnd) {
        StartPlayback(seconds);
        return;
    }
    DropPlayback();
    ShowStill(seconds);
    state = kPaused;
}

void CVidEdit::Stop()
{
    if (!m_reader || (state != kPaused && state != kRunning))
        return;
    DropPlayback();
    ShowStill(0.0);
    state = kStopped;
}

void CVidEdit::TogglePause()
{
    if (!m_reader)
        return;
    if (state == kRunning) {
        if (m_playback)
            m_playback->pause();
        state = kPaused;
        return;
    }
    if (m_playback) {
        m_playback->start();
        state = kRunning;
        return;
    }
    StartPlayback(state == kStopped ? 0.0 : m_stillPosition);
}

void CVidEdit::StartPlayback(double from)
{
    DropPlayback();
    platform::VideoPlayback::Options options;
    options.from = from;
    platform::Result<std::unique_ptr<platform::VideoPlayback>> opened = platform::VideoPlayback::open(path, options);
    if (!opened) {
        ShowStill(from);
        state = kPaused;
        return;
    }
    m_playback = std::move(opened.value());
    m_playback->start();
    state = kRunning;
}

void CVidEdit::DropPlayback()
{
    if (!m_playback)
        return;
    m_stillPosition = m_playback->position();
    m_playback.reset();
}

bool CVidEdit::Tick()
{
    if (!m_playback || state != kRunning)
        return false;
    if (m_playback->position() < endMark) {
        platform::VideoFrame32 frame;
        const platform::VideoPlayback::Take taken = m_playback->takeDue(frame);
        if (taken == platform::VideoPlayback::Take::Frame)
            Present(std::move(frame));
        if (taken != platform::VideoPlayback::Take::Ended)
            return true;
    }
    // At the end mark the picture stays on the last frame before it, paused there.
    DropPlayback();
    ShowStill(std::max(startMark, endMark - kLastFrameBefore));
    m_stillPosition = std::max(m_stillPosition, endMark);
    state = kPaused;
    return false;
}

double CVidEdit::CurrentPosition() const { return m_playback ? m_playback->position() : m_stillPosition; }

void CVidEdit::ShowStill(double seconds)
{
    m_stillPosition = std::max(0.0, seconds);
    platform::VideoFrame32 frame;
    platform::Result<bool> got = m_reader->frameAt(m_stillPosition, frame);
    if (got && *got)
        Present(std::move(frame));
}

void CVidEdit::Present(platform::VideoFrame32&& frame)
{
    if (m_playback && !m_shown.empty())
        m_playback->recycle(std::move(m_shown));
    m_shown = std::move(frame);
    Paint();
}

// The frame fitted into the window it shows in, black around it.
void CVidEdit::Paint()
{
    choose::InputSurface* window = m_fullWindow ? m_fullWindow.get() : m_videoWindow;
    if (!window)
        return;
    QImage& surface = window->surface();
    QPainter painter(&surface);
    painter.fillRect(surface.rect(), Qt::black);
    if (!m_shown.empty()) {
        const QImage picture(reinterpret_cast<const uchar*>(m_shown.pixels.data()), m_shown.width, m_shown.height,
                             m_shown.stride * 4, QImage::Format_RGB32);
        QSize fitted = picture.size().scaled(surface.size(), Qt::KeepAspectRatio);
        fitted = fitted.expandedTo(QSize(1, 1));
        const QRect target(QPoint((surface.width() - fitted.width()) / 2, (surface.height() - fitted.height()) / 2),
                           fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    painter.end();
    window->invalidate();
}

void CVidEdit::ToggleFullScreen()
{
    if (!m_reader || audioOnly)
        return;
    if (fullScreen) {
        m_fullScreenHost.leave(*m_fullWindow);
        m_fullWindow.reset();
        fullScreen = false;
        Paint();
        if (m_owner) {
            m_owner->raise();
            m_owner->activateWindow();
        }
        return;
    }
    platform::messageBox(m_owner, kFullScreenNote, kCaption);
    m_fullWindow = std::make_unique<choose::InputSurface>();
    m_fullWindow->setObjectName(QStringLiteral("fullScreenVideo"));
    m_fullWindow->setFocusPolicy(Qt::StrongFocus);
    m_fullWindow->keyPressed = [this](QKeyEvent* event) {
        if (keyHandler)
            keyHandler(event->key());
    };
    m_fullScreenHost.enter(*m_fullWindow);
    m_fullWindow->show();
    m_fullWindow->raise();
    m_fullWindow->activateWindow();
    m_fullWindow->setFocus();
    fullScreen = true;
    Paint();
}

QWidget* CVidEdit::FullScreenWindow() const { return m_fullWindow.get(); }

platform::ClipExportResult CVidEdit::ExportClip(const std::string& target, const platform::ClipExportCallbacks& callbacks)
{
    return platform::exportClip(path, target, startMark, endMark, callbacks);
}

void CVidEdit::Destroy()
{
    if (fullScreen && m_fullWindow)
        m_fullScreenHost.leave(*m_fullWindow);
    m_fullWindow.reset();
    fullScreen = false;
    m_playback.reset();
    m_reader.reset();
    state = kStopped;
}
