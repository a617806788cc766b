/*
 * Plays one media file through one of three sources: a reader for single frames, a playback for
 * running video, or a sound player for files of sound alone. After an opening only m_reader or
 * only m_sound is set, and m_playback exists only while video plays or is paused within play.
 * OpenFile, SetPosition, Stop, TogglePause and Tick move state between kStopped, kPaused and
 * kRunning. Whenever no playback or sound player holds the time, m_stillPosition keeps the time to
 * resume from. Frames reach the screen through Present and Paint; the owner's timer calls Tick,
 * which also holds playback to the end mark.
 */
#include "choose/CVidEdit.h"

#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "choose/InputSurface.h"
#include "platform/Services.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/SoundOnly.h"
#include "platform/media/VideoPlayback.h"
#include "platform/media/VideoReader.h"
#include "shell/Look.h"

namespace {

// Shown in a message box each time full screen is entered, before its window opens.
constexpr char kFullScreenNote[] = "Type F to exit fullscreen.";
constexpr char kCaption[] = "Video Preview and Clip Maker";
// The clip ends before the frame that shows at its end mark: a hair before it is the last one.
constexpr double kLastFrameBefore = 1e-6;

}  // namespace

// Only stores the two windows; nothing plays until OpenFile. Outside full screen, Paint draws
// nothing when videoWindow is null.
CVidEdit::CVidEdit(QWidget* owner, choose::InputSurface* videoWindow) : m_owner(owner), m_videoWindow(videoWindow) {}

CVidEdit::~CVidEdit() { Destroy(); }

bool CVidEdit::OpenFile(const std::string& file)
{
    // Destroy comes first, so opening a second file drops the first one's playback, reader or
    // sound player and any full-screen window.
    Destroy();
    path = file;
    // Sound-only files never get a reader, so HasVideo stays false for them.
    if (platform::isSoundOnly(path))
        return OpenSound();
    platform::Result<std::unique_ptr<platform::VideoReader>> opened = platform::VideoReader::open(path);
    // On failure the message names the file and the reader's error. m_reader stays null, so each
    // later call that needs it returns early.
    if (!opened) {
        platform::messageBox(m_owner, "The video \"" + path + "\" cannot be played: " + opened.error() + ".",
                             kCaption, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    m_reader = std::move(opened.value());
    duration = m_reader->duration();
    // The marks start at the two ends of the file.
    startMark = 0.0;
    endMark = duration;
    rate = 1.0f;
    // When the playback cannot open, StartPlayback falls back to a paused still at 0, so state may
    // be kPaused here.
    StartPlayback(0.0);
    if (m_owner)
        m_owner->activateWindow();
    return true;
}

bool CVidEdit::OpenSound()
{
    platform::Result<std::unique_ptr<platform::AudioPlayer>> opened = platform::AudioPlayer::open(path);
    if (!opened) {
        platform::messageBox(m_owner, "The file \"" + path + "\" cannot be played: " + opened.error() + ".", kCaption,
                             platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    m_sound = std::move(opened.value());
    // Set before Paint, so the first paint already draws the sound sign.
    audioOnly = true;
    duration = m_sound->duration();
    startMark = 0.0;
    endMark = duration;
    rate = 1.0f;
    Paint();
    m_sound->play();
    state = kRunning;
    if (m_owner)
        m_owner->activateWindow();
    return true;
}

void CVidEdit::SetSoundPosition(double seconds, bool playToEnd)
{
    if (playToEnd) {
        m_sound->seek(seconds);
        m_sound->play();
        state = kRunning;
    } else {
        // Paused before the seek, so the sound does not run on from the new place.
        m_sound->pause();
        m_sound->seek(seconds);
        state = kPaused;
    }
    // The remembered time is the player's own position after the seek, not the requested time.
    m_stillPosition = m_sound->position();
}

void CVidEdit::SetPosition(double seconds, bool playToEnd)
{
    if (m_sound) {
        SetSoundPosition(seconds, playToEnd);
        return;
    }
    if (!m_reader)
        return;
    // Playing on opens a fresh playback at that time. A still drops the playback, keeping its
    // position, and shows the reader's single frame.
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
    // Only a paused or running player stops; a stopped one, or one with no media, is left alone.
    if (!HasMedia() || (state != kPaused && state != kRunning))
        return;
    if (m_sound) {
        m_sound->stop();
        m_stillPosition = 0.0;
        state = kStopped;
        return;
    }
    DropPlayback();
    // The video shows its first frame again.
    ShowStill(0.0);
    state = kStopped;
}

void CVidEdit::TogglePause()
{
    if (m_sound) {
        if (state == kRunning) {
            m_sound->pause();
            state = kPaused;
        } else {
            m_sound->play();
            state = kRunning;
        }
        m_stillPosition = m_sound->position();
        return;
    }
    if (!m_reader)
        return;
    // A pause keeps the playback object, so going on is a plain start without reopening the file.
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
    // Without a playback (after a still, a drag or a stop), a new one opens: at 0 when stopped,
    // otherwise at the remembered still position.
    StartPlayback(state == kStopped ? 0.0 : m_stillPosition);
}

void CVidEdit::StartPlayback(double from)
{
    // Only one playback exists at a time; DropPlayback saves the old one's position first.
    DropPlayback();
    platform::VideoPlayback::Options options;
    options.from = from;
    platform::Result<std::unique_ptr<platform::VideoPlayback>> opened = platform::VideoPlayback::open(path, options);
    if (!opened) {
        // A playback that cannot open still shows the frame at that time, paused, so the window is
        // not left empty.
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
    // Saved before the reset, so CurrentPosition and a later resume continue from where playback
    // stood.
    m_stillPosition = m_playback->position();
    m_playback.reset();
}

bool CVidEdit::TickSound()
{
    if (state != kRunning)
        return false;
    const double position = m_sound->position();
    // Keeps running until the position reaches the end mark or the player reports the end of the
    // file.
    if (position < endMark && m_sound->state() != platform::AudioPlayer::State::Ended)
        return true;
    // At the end mark the sound stops there, paused.
    m_sound->pause();
    // Parked at the end mark, or at the start mark if the marks are crossed; e.g. marks 2 and 5
    // stop at 5.
    m_sound->seek(std::max(startMark, endMark));
    m_stillPosition = m_sound->position();
    state = kPaused;
    return false;
}

bool CVidEdit::Tick()
{
    if (m_sound)
        return TickSound();
    if (!m_playback || state != kRunning)
        return false;
    if (m_playback->position() < endMark) {
        platform::VideoFrame32 frame;
        // Only Take::Frame gives a new picture. Any other result except Ended means nothing is due
        // yet, and the loop keeps running.
        const platform::VideoPlayback::Take taken = m_playback->takeDue(frame);
        if (taken == platform::VideoPlayback::Take::Frame)
            Present(std::move(frame));
        if (taken != platform::VideoPlayback::Take::Ended)
            return true;
    }
    // At the end mark the picture stays on the last frame before it, paused there.
    DropPlayback();
    // E.g. an endMark of 5.0 shows the frame at 4.999999. The start mark is the floor when the
    // marks are crossed.
    ShowStill(std::max(startMark, endMark - kLastFrameBefore));
    // ShowStill stored the hair before the mark. Raising it to the mark makes CurrentPosition, and
    // so the dialog's marker, report the end mark itself.
    m_stillPosition = std::max(m_stillPosition, endMark);
    state = kPaused;
    return false;
}

double CVidEdit::CurrentPosition() const
{
    if (m_sound)
        return m_sound->position();
    // Between playbacks the position is the remembered still time.
    return m_playback ? m_playback->position() : m_stillPosition;
}

void CVidEdit::ShowStill(double seconds)
{
    // Negative times clamp to 0. Callers reach here only when a reader exists.
    m_stillPosition = std::max(0.0, seconds);
    platform::VideoFrame32 frame;
    platform::Result<bool> got = m_reader->frameAt(m_stillPosition, frame);
    // A frame is presented only when the reader returns one; otherwise the old frame stays on show
    // while the position still moves.
    if (got && *got)
        Present(std::move(frame));
}

void CVidEdit::Present(platform::VideoFrame32&& frame)
{
    // The previous frame's buffer goes back through recycle only while a playback exists and a
    // frame was shown.
    if (m_playback && !m_shown.empty())
        m_playback->recycle(std::move(m_shown));
    m_shown = std::move(frame);
    Paint();
}

// A loudspeaker with two waves in the middle of the window: the file has sound, no pictures.
void CVidEdit::PaintSoundSign(QPainter& painter, const QRect& area)
{
    // One unit is a twelfth of the smaller side, e.g. 36 for 576x432. The speaker runs from 2.5
    // units left of centre to the centre and is 5 units high.
    const double unit = std::min(area.width(), area.height()) / 12.0;
    const QPointF c = QRectF(area).center();
    QPainterPath speaker;
    speaker.moveTo(c.x() - 2.5 * unit, c.y() - unit);
    speaker.lineTo(c.x() - 1.5 * unit, c.y() - unit);
    speaker.lineTo(c.x(), c.y() - 2.5 * unit);
    speaker.lineTo(c.x(), c.y() + 2.5 * unit);
    speaker.lineTo(c.x() - 1.5 * unit, c.y() + unit);
    speaker.lineTo(c.x() - 2.5 * unit, c.y() + unit);
    speaker.closeSubpath();
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = look::qColour(look::kTextDim);
    painter.setPen(QPen(ink, std::max(2.0, unit / 4), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(speaker);
    // Both arcs centre half a unit right of the middle. drawArc counts in sixteenths of a degree,
    // so a start of -45*16 and a span of 90*16 draw a quarter circle facing right.
    for (double r : {1.5 * unit, 2.6 * unit}) {
        const QRectF wave(c.x() + 0.5 * unit - r, c.y() - r, 2 * r, 2 * r);
        painter.drawArc(wave, -45 * 16, 90 * 16);
    }
}

// The frame fitted into the window it shows in, black around it.
void CVidEdit::Paint()
{
    // A full-screen window takes the frames while it exists; with neither window, nothing is
    // drawn.
    choose::InputSurface* window = m_fullWindow ? m_fullWindow.get() : m_videoWindow;
    if (!window)
        return;
    QImage& surface = window->surface();
    // In the window's logical pixels; the painter draws the frame at the surface's own.
    const QRect area(QPoint(0, 0), window->logicalSize());
    QPainter painter(&surface);
    painter.fillRect(area, Qt::black);
    if (audioOnly)
        PaintSoundSign(painter, area);
    if (!m_shown.empty()) {
        // The QImage wraps the frame's pixels without copying them. The stride counts 32-bit
        // pixels, hence the factor 4 for bytes per row.
        const QImage picture(reinterpret_cast<const uchar*>(m_shown.pixels.data()), m_shown.width, m_shown.height,
                             m_shown.stride * 4, QImage::Format_RGB32);
        // E.g. a 1920x1080 frame in a 576x432 area fits as 576x324 and sits 54 pixels down, with
        // black above and below.
        QSize fitted = picture.size().scaled(area.size(), Qt::KeepAspectRatio);
        // Keeps a tiny area or frame from giving an empty target.
        fitted = fitted.expandedTo(QSize(1, 1));
        const QRect target(QPoint((area.width() - fitted.width()) / 2, (area.height() - fitted.height()) / 2),
                           fitted);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, picture);
    }
    // The painter finishes before the window is asked to redraw.
    painter.end();
    window->invalidate();
}

void CVidEdit::ToggleFullScreen()
{
    // Only a video that opened goes full screen.
    if (!m_reader || audioOnly)
        return;
    if (fullScreen) {
        // On leaving, the host leaves full screen before the window is deleted. The frame is then
        // painted back into the dialog's window, and the owner takes focus again.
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
    // A window of the editor's own: the window manager keeps the modal editor and its owner
    // above any window that the editor does not own, and the modal run refuses such a
    // window's input.
    m_fullWindow = std::make_unique<choose::InputSurface>(m_owner);
    // Qt::Window makes the widget a top-level window while the owner stays its parent.
    m_fullWindow->setWindowFlags(Qt::Window);
    m_fullWindow->setObjectName(QStringLiteral("fullScreenVideo"));
    m_fullWindow->setFocusPolicy(Qt::StrongFocus);
    // Keys typed here reach the editor only through keyHandler, as Qt key codes.
    m_fullWindow->keyPressed = [this](QKeyEvent* event) {
        if (keyHandler)
            keyHandler(event->key());
    };
    m_fullScreenHost.enter(*m_fullWindow);
    m_fullWindow->show();
    m_fullWindow->raise();
    m_fullWindow->activateWindow();
    m_fullWindow->setFocus();
    // Set before Paint, so Paint picks the full-screen window.
    fullScreen = true;
    Paint();
}

QWidget* CVidEdit::FullScreenWindow() const { return m_fullWindow.get(); }

platform::ClipExportResult CVidEdit::ExportClip(const std::string& target, const platform::ClipExportCallbacks& callbacks)
{
    // A clip of a file without pictures is its sound.
    if (audioOnly)
        return platform::exportSoundClip(path, target, startMark, endMark, callbacks);
    // Both exporters get the same marks and callbacks.
    return platform::exportClip(path, target, startMark, endMark, callbacks);
}

void CVidEdit::Destroy()
{
    // Full screen is left before the window is deleted.
    if (fullScreen && m_fullWindow)
        m_fullScreenHost.leave(*m_fullWindow);
    m_fullWindow.reset();
    fullScreen = false;
    // Playback goes before the reader. The path, marks, duration and shown frame are left as they
    // are.
    m_playback.reset();
    m_reader.reset();
    m_sound.reset();
    audioOnly = false;
    state = kStopped;
}
