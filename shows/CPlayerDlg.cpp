#include "shows/CPlayerDlg.h"

#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "imaging/MediaPlayback.h"
#include "imaging/Img32.h"
#include "platform/Cursor.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/HostWindow.h"
#include "platform/PixelScale.h"
#include "platform/ProgramKind.h"
#include "platform/Services.h"
#include "platform/Settings.h"
#include "platform/VirtualKeys.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIBar.h"
#include "shell/ModeLayout.h"

using platform::Point;
using platform::Rect;

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
// A pointer this close to the top-left corner hides at once in full screen.
constexpr int kHideCorner = 5;
// A pointer that moved more than this counts as moved for the idle check.
constexpr int kIdleMoveLimit = 2;
// In the screen saver the window ends when the pointer moves more than this.
constexpr int kSaverMoveLimit = 4;
// Without bars the window moves by its top-left corner and resizes by its bottom-right.
constexpr Rect kDefaultMoveArea{0, 0, 152, 60};
constexpr int kResizeCornerWidth = 25;
constexpr int kResizeCornerHeight = 18;

Rect toRect(const QRect& r) { return Rect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect toQRect(const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

Rect desktopRect() { return toRect(platform::FullScreenHost::primaryScreenRect()); }

// Where a windowed player may stand: the primary screen's work area (the screen less its
// panels), or a host's window while one is attached.
Rect workAreaRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (platform::HostWindow::current() || !screen)
        return desktopRect();
    return toRect(screen->availableGeometry());
}

Rect defaultWindowRect(const Rect& desk)
{
    const int cx = desk.left + desk.width() / 2;
    const int cy = desk.top + desk.height() / 2;
    return Rect{cx - kDefaultWidth / 2, cy - kDefaultHeight / 2, cx + kDefaultWidth / 2, cy + kDefaultHeight / 2};
}

// The windowed place the profile remembers (640 x 480 centred on the work area by default), kept
// on the work area: a screen that changed since, or a panel, must not leave the window out of
// reach.
Rect rememberedWindowRect()
{
    const Rect desk = workAreaRect();
    const Rect fallback = defaultWindowRect(desk);
    const platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    const Rect remembered{profile.readInt(CPlayerDlg::kWindowLeft).value_or(fallback.left),
                          profile.readInt(CPlayerDlg::kWindowTop).value_or(fallback.top),
                          profile.readInt(CPlayerDlg::kWindowRight).value_or(fallback.right),
                          profile.readInt(CPlayerDlg::kWindowBottom).value_or(fallback.bottom)};
    return CPlayerDlg::KeepOnScreen(remembered, desk);
}

}  // namespace

CPlayerDlg::CPlayerDlg(QWidget* parent) : SurfaceDialog(parent)
{
    setCursor(Qt::WaitCursor);
    // Bars light up under the pointer and the corner hides it: moves count without a button.
    setMouseTracking(true);
    setWindowTitle(QString::fromUtf8(constants::kTitlePlayer));
    surface().fill(Qt::black);
}

CPlayerDlg::~CPlayerDlg()
{
    WriteWindowRect();
    timers().killAll();
    bars.clear();
    m_playMgr.reset();
    m_screenDisplay.reset();
    m_showDisplay.reset();
    if (m_fullScreenHost.active())
        LeaveFullScreen();
    RemoveOwnFiles();
}

bool CPlayerDlg::inScreenSaver() const { return platform::programKind() == platform::ProgramKind::ScreenSaver; }

void CPlayerDlg::Setup(CBucketDisplay* source, bool embeddedView, const Rect* rect, bool fullScreenView)
{
    sourceDisplay = source;
    embedded = embeddedView;
    windowRect = fullScreenView ? desktopRect() : rect ? *rect : rememberedWindowRect();
    const int width = ClientWidthFor(windowRect.width() - 1);
    const int height = windowRect.height() - 1;
    SetViewRect(Rect{0, 0, width, height}, fullScreenView);
    CreatePlayObjects();
    if (source && m_showDisplay) {
        CAssetBucketDB& list = *m_showDisplay->GetBucket();
        list.CopyFrom(*source->GetBucket());
        // Display images are made when their slide comes up, at the frame buffer's size: the
        // screen's device pixels.
        const QRect device = deviceRect(QRect(0, 0, windowRect.width(), windowRect.height()));
        list.displayWidth = device.width();
        list.displayHeight = device.height();
        list.displayScale = scale();
        list.PrepareForPlay();
        const std::string scratch = platform::WorkFolders::scratchFolder();
        if (list.settings[CAssetBucketDB::kShowTitles] != 0 && list.GetCount() > 0 &&
            list.GetAt(0)->path.rfind(scratch + "/", 0) == 0)
            m_titleSlide = list.GetAt(0)->path;
    }
    // The initial set-up of the window: full screen, or the windowed place.
    if (fullScreen) {
        EnterFullScreen();
    } else {
        if (embedded)
            setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
        m_displaySwitch = true;
        setGeometry(toQRect(windowRect).adjusted(0, 0, -1, -1));
        m_displaySwitch = false;
    }
}

Rect CPlayerDlg::KeepOnScreen(const Rect& window, const Rect& desktop)
{
    if (window.width() <= 0 || window.height() <= 0)
        return KeepOnScreen(defaultWindowRect(desktop), desktop);
    const int width = std::min(std::max(window.width(), kMinimumWidth), std::max(desktop.width(), kMinimumWidth));
    const int height = std::min(std::max(window.height(), kMinimumHeight), std::max(desktop.height(), kMinimumHeight));
    const int left = std::max(desktop.left, std::min(window.left, desktop.right - width));
    const int top = std::max(desktop.top, std::min(window.top, desktop.bottom - height));
    return Rect{left, top, left + width, top + height};
}

void CPlayerDlg::SetPlayList(const std::vector<std::string>& paths, int startIndex)
{
    playListMode = true;
    playList = paths;
    playIndex = startIndex;
    idleStopwatch.Reset();
    lastCursor = QCursor::pos();
}

void CPlayerDlg::SetupPlayList()
{
    const platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    const bool wantFullScreen = profile.readInt(kFullScreenValue).value_or(0) == 1;
    cursorHidden = wantFullScreen;
    if (wantFullScreen)
        platform::showCursor(false);
    loopRequest = profile.readInt(kLoopValue).value_or(1) == 1;
    soundRequest = profile.readInt(kSoundValue).value_or(1) == 1;
    windowRect = rememberedWindowRect();
    m_storedWindowRect = windowRect;
    // The bars come first: the view leaves their rows free. A player that starts full screen
    // has them too, for when the pointer comes back (the way back to the window is one of them).
    LoadPlayerLayout();
    SetViewRect(Rect{0, 0, ClientWidthFor(windowRect.width()), windowRect.height()}, wantFullScreen);
    CreatePlayObjects();
    if (wantFullScreen) {
        EnterFullScreen();
    } else {
        m_displaySwitch = true;
        setGeometry(toQRect(windowRect).adjusted(0, 0, -1, -1));
        m_displaySwitch = false;
    }
}

void CPlayerDlg::CloseLater(int code) { endWithCode(code); }

void CPlayerDlg::SetViewRect(const Rect& client, bool fullScreenView)
{
    fullScreen = fullScreenView;
    const Rect area = fullScreen ? desktopRect() : client;
    viewRect = Rect{0, 0, area.width(), area.height()};
    // Full screen leaves room for the pointer and the bars while the pointer shows; the window
    // for its frame unless the show lies in a caller's rectangle.
    if (fullScreen ? cursorHidden : embedded)
        return;
    const Rect insets = fullScreen ? kFullScreenInsets : kWindowedInsets;
    // The picture never lies under the frame's rows.
    const Rect rows = FrameRows();
    viewRect = Rect{std::max(insets.left, rows.left), std::max(insets.top, rows.top),
                    viewRect.right - std::max(insets.right, rows.right),
                    viewRect.bottom - std::max(insets.bottom, rows.bottom)};
}

void CPlayerDlg::CreatePlayObjects()
{
    if (!m_playMgr)
        m_playMgr = std::make_unique<CPlayMgr>(*this, keys);
    if (!m_showDisplay) {
        m_showDisplay = std::make_unique<CBucketDisplay>();
        m_showDisplay->Attach(this, true, false, false, "", false, viewRect);
    }
    if (!m_screenDisplay) {
        m_screenDisplay = std::make_unique<CBucketDisplay>();
        m_screenDisplay->AttachScreenBuffer(this, viewRect);
        m_screenDisplay->ClearBackBuffer();
    }
    ready = m_playMgr && m_showDisplay && m_screenDisplay;
}

Img32* CPlayerDlg::FrameBuffer() const { return m_screenDisplay ? &m_screenDisplay->backBuffer : nullptr; }

void CPlayerDlg::PresentFrameBuffer()
{
    if (m_screenDisplay)
        m_screenDisplay->Redraw();
}

void CPlayerDlg::EnterFullScreen()
{
    if (m_screenSaverCookie == 0)
        m_screenSaverCookie = platform::Services::screenSaver().inhibit("A slide show plays full screen");
    fullScreen = true;
    m_displaySwitch = true;
    m_fullScreenHost.enter(*this);
    ApplyClientSize();
    m_displaySwitch = false;
    ApplyClientSize();
}

void CPlayerDlg::LeaveFullScreen()
{
    if (m_screenSaverCookie != 0) {
        platform::Services::screenSaver().uninhibit(m_screenSaverCookie);
        m_screenSaverCookie = 0;
    }
    m_displaySwitch = true;
    fullScreen = false;
    m_fullScreenHost.leave(*this);
    if (closeCode() == kCloseNone)
        setGeometry(toQRect(windowRect).adjusted(0, 0, -1, -1));
    ApplyClientSize();
    m_displaySwitch = false;
    if (closeCode() == kCloseNone)
        ApplyClientSize();
    // However often it was hidden or shown, the pointer is visible exactly once afterwards.
    if (!inScreenSaver()) {
        platform::showCursor(true);
        while (platform::cursorCounter() < 0)
            platform::showCursor(true);
        while (platform::cursorCounter() > 0)
            platform::showCursor(false);
    }
    cursorHidden = false;
}

void CPlayerDlg::ApplyClientSize()
{
    if (isMinimized())
        return;
    SetViewRect(fullScreen ? Rect{} : Rect{0, 0, ClientWidthFor(width()), height()}, fullScreen);
    // The frame buffer follows the view's device pixels (the window may also have come onto a
    // screen of another ratio); a view that stayed keeps what it shows.
    if (m_screenDisplay) {
        const QSize device = deviceRect(toQRect(viewRect)).size();
        const Img32& buffer = m_screenDisplay->backBuffer;
        if (!(m_screenDisplay->area == viewRect) || buffer.width() != device.width() ||
            buffer.height() != device.height())
            RemakeFrameBuffer();
    }
    // The bars follow every change of size, also while the display switches; only the redraw
    // waits until the window has its new place.
    RelayoutBars();
    if (!m_displaySwitch)
        RedrawWindow();
}

void CPlayerDlg::RemakeFrameBuffer()
{
    Img32 shown = std::move(m_screenDisplay->backBuffer);
    m_screenDisplay->SetArea(viewRect);
    Img32& buffer = m_screenDisplay->backBuffer;
    if (shown.hasPixels() && buffer.hasPixels())
        buffer.Resize(shown);
    shown.Free();
    if (m_slideAgainQueued)
        return;
    // Once: a drag of the window's corner brings many sizes in a row.
    m_slideAgainQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_slideAgainQueued = false;
        if (m_playMgr)
            m_playMgr->ShowSlideAgain();
    });
}

void CPlayerDlg::RedrawWindow()
{
    ++m_redraws;
    if (m_fallbackShown) {
        DrawFallbackPicture();
        return;
    }
    // Everything from the one layout: black where nothing lies, the frame and every one of its
    // bars round the view, the frame buffer in it. Nothing of an earlier layout stays.
    surface().fill(Qt::black);
    RelayoutBars();
    PresentFrameBuffer();
    DrawBars();
    invalidate();
}

void CPlayerDlg::SaveWindowRect()
{
    if (fullScreen || m_displaySwitch || isMinimized() || embedded)
        return;
    const QRect g = geometry();
    windowRect = Rect{g.left(), g.top(), g.left() + g.width() + 1, g.top() + g.height() + 1};
    m_windowMoved = true;
    // A move comes as a stream of events: the place is written once, when it ends.
    if (m_dragging || m_resizing)
        return;
    timers().set(kWindowPlaceTimer, kWindowPlaceRestMs, [this](int) { WriteWindowRect(); });
}

void CPlayerDlg::WriteWindowRect()
{
    timers().kill(kWindowPlaceTimer);
    // Only a place the window was moved to is written: a full-screen player's is none.
    if (!m_windowMoved || m_storedWindowRect == windowRect)
        return;
    platform::SettingsStore profile(platform::SettingsStore::Scope::Profile);
    const platform::Status written = profile.writeInts({{kWindowLeft, windowRect.left},
                                                        {kWindowTop, windowRect.top},
                                                        {kWindowRight, windowRect.right},
                                                        {kWindowBottom, windowRect.bottom}});
    // A place that could not be written is tried again with the next move's end or the close.
    if (written) {
        m_storedWindowRect = windowRect;
        m_windowMoved = false;
    }
}

void CPlayerDlg::resizeEvent(QResizeEvent* event)
{
    SurfaceDialog::resizeEvent(event);
    if (!firstPaint || (playListMode && !startPlayListOnPaint)) {
        SaveWindowRect();
        ApplyClientSize();
    }
}

void CPlayerDlg::moveEvent(QMoveEvent*) { SaveWindowRect(); }

void CPlayerDlg::showEvent(QShowEvent* event)
{
    SurfaceDialog::showEvent(event);
    RememberPointer();
}

void CPlayerDlg::RememberPointer() { lastCursor = QCursor::pos(); }

void CPlayerDlg::paintEvent(QPaintEvent* event)
{
    SurfaceDialog::paintEvent(event);
    // No show ever runs inside a paint: the first paint queues its start.
    if (m_busyPointer) {
        // Set up: the desktop's pointer again, for as long as the show plays.
        m_busyPointer = false;
        unsetCursor();
    }
    if (playListMode) {
        if (!playList.empty() && startPlayListOnPaint) {
            if (inTransition || inBlockingPlay) {
                update();
            } else {
                startPlayListOnPaint = false;
                QTimer::singleShot(0, this, [this] { PlayList(); });
            }
        }
        return;
    }
    if (!firstPaint)
        return;
    firstPaint = false;
    if (ShowsFallbackPicture())
        QTimer::singleShot(0, this, [this] { DrawFallbackPicture(); });
    else if (ready)
        QTimer::singleShot(0, this, [this] { StartShow(); });
}

void CPlayerDlg::DrawFallbackPicture()
{
    m_fallbackShown = true;
    surface().fill(Qt::black);
    Img32 picture;
    if (g_dirTree && picture.LoadAny(g_dirTree->systemFolder + "/" + constants::kScreenSaverPicture)) {
        // Row 0 is the picture's top row, as the surface runs.
        const QImage view(reinterpret_cast<const uchar*>(picture.pixels()), picture.width(), picture.height(),
                          picture.width() * 4, QImage::Format_RGB32);
        QPainter painter(&surface());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(logicalSize())), view);
        painter.end();
        picture.Free();
    }
    invalidate();
}

void CPlayerDlg::StartShow()
{
    if (closeCode() == kCloseNone && m_playMgr)
        m_playMgr->Restart();
}

void CPlayerDlg::onTimer(int id)
{
    if (id == kSlideClockTimer && !playListMode)
        OnSlideClock();
}

void CPlayerDlg::OnSlideClock()
{
    if (!m_playMgr)
        return;
    const bool due = waitStopwatch.Seconds() >= displaySeconds;
    if (!due && !nextRequest && !previousRequest)
        return;
    timers().kill(kSlideClockTimer);
    m_playMgr->EndWait();
    m_playMgr->ShowNextSlide();
}

void CPlayerDlg::EndScreenSaverShow()
{
    if (m_playMgr)
        m_playMgr->escaped = true;
    CloseLater(kCloseCancelled);
}

void CPlayerDlg::keyPressEvent(QKeyEvent* event)
{
    if (inScreenSaver() && ready) {
        EndScreenSaverShow();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The window has no buttons: Enter ends it with OK as Escape ends it with Cancel.
        accept();
        return;
    case Qt::Key_Escape:
        // A blocking play takes Escape itself, between transitions as well as during them: it
        // ends the play list and closes the window.
        if (inBlockingPlay)
            return;
        break;
    default:
        break;
    }
    SurfaceDialog::keyPressEvent(event);
}

void CPlayerDlg::keyReleaseEvent(QKeyEvent* event)
{
    if (inScreenSaver() && ready) {
        EndScreenSaverShow();
        return;
    }
    const std::optional<platform::KeyMessage> key = platform::keyMessageFor(*event);
    if (!key || !ready)
        return;
    const int vk = key->virtualKey;
    keys.upReleased = vk == platform::vk::kUp;
    keys.downReleased = vk == platform::vk::kDown;
    keys.leftReleased = vk == platform::vk::kLeft;
    keys.rightReleased = vk == platform::vk::kRight;
    m_playMgr->OnKey(vk);
    if (vk == platform::vk::kLeft)
        previousRequest = true;
    else if (vk == platform::vk::kRight)
        nextRequest = true;
}

bool CPlayerDlg::BarHit(int index, Point point) const
{
    return index >= 0 && index < int(bars.size()) && bars[size_t(index)]->bounds.contains(point);
}

void CPlayerDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SurfaceDialog::mousePressEvent(event);
        return;
    }
    m_buttonDown = true;
    const Point at{int(event->position().x()), int(event->position().y())};
    if (!ready)
        return;
    for (auto& bar : bars)
        bar->OnLButtonDown(at);
    DrawBars();
    if (fullScreen || embedded)
        return;
    const bool inMove = bars.size() >= 7 ? BarHit(6, at) : kDefaultMoveArea.contains(at);
    const Rect corner{width() - kResizeCornerWidth, height() - kResizeCornerHeight, width(), height()};
    const bool inResize = bars.size() >= 4 ? BarHit(3, at) : corner.contains(at);
    m_dragStart = event->globalPosition().toPoint();
    m_dragStartGeometry = geometry();
    if (inResize)
        m_resizing = true;
    else if (inMove || viewRect.contains(at))
        m_dragging = true;
    // A place still waiting to be written (the window manager moved the window just before) is
    // written with the one this move ends at, never while the button is down.
    if (m_dragging || m_resizing)
        timers().kill(kWindowPlaceTimer);
}

void CPlayerDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SurfaceDialog::mouseReleaseEvent(event);
        return;
    }
    m_buttonDown = false;
    const bool moved = m_dragging || m_resizing;
    m_dragging = m_resizing = false;
    if (moved)
        WriteWindowRect();
    const Point at{int(event->position().x()), int(event->position().y())};
    if (ready && !embedded && !cursorHidden) {
        for (size_t i = 0; i < bars.size(); ++i) {
            if (bars[i]->OnLButtonUp(at))
                OnBarClicked(int(i));
        }
        DrawBars();
    }
    if (m_playMgr)
        m_playMgr->OnClick(at.x, at.y);
}

void CPlayerDlg::mouseMoveEvent(QMouseEvent* event)
{
    const Point at{int(event->position().x()), int(event->position().y())};
    const QPoint global = event->globalPosition().toPoint();
    if (inScreenSaver() && ready) {
        if (std::abs(global.x() - lastCursor.x()) > kSaverMoveLimit ||
            std::abs(global.y() - lastCursor.y()) > kSaverMoveLimit) {
            if (m_saverMoveForgiven) {
                EndScreenSaverShow();
            } else {
                m_saverMoveForgiven = true;
                lastCursor = global;
            }
        }
        return;
    }
    if (fullScreen && at.x <= kHideCorner && at.y <= kHideCorner)
        HideCursor();
    const unsigned buttons = (event->buttons() & Qt::LeftButton) ? CUIBar::kLeftButton : 0;
    for (auto& bar : bars)
        bar->OnMouseMove(buttons, at);
    DrawBars();
    if (!(event->buttons() & Qt::LeftButton))
        return;
    const QPoint offset = global - m_dragStart;
    if (m_dragging) {
        move(m_dragStartGeometry.topLeft() + offset);
    } else if (m_resizing) {
        const int wantedWidth = m_dragStartGeometry.width() + offset.x();
        const int wantedHeight = m_dragStartGeometry.height() + offset.y();
        const int newWidth = std::max(kMinimumWidth, wantedWidth);
        const int newHeight = std::max(kMinimumHeight, wantedHeight);
        resize(newWidth, newHeight);
        // The pointer stays on the corner when the limit cut the drag.
        if (newWidth != wantedWidth || newHeight != wantedHeight)
            QCursor::setPos(global + QPoint(newWidth - wantedWidth, newHeight - wantedHeight));
    }
}

void CPlayerDlg::CheckIdleCursor()
{
    if (!fullScreen)
        return;
    const QPoint now = QCursor::pos();
    if (std::abs(now.x() - lastCursor.x()) > kIdleMoveLimit || std::abs(now.y() - lastCursor.y()) > kIdleMoveLimit) {
        lastCursor = now;
        idleStopwatch.Reset();
        ShowCursorAgain();
        return;
    }
    const QPoint local = mapFromGlobal(now);
    if (m_screenDisplay && !m_screenDisplay->itemArea.contains(Point{local.x(), local.y()}))
        idleStopwatch.Reset();
    if (idleStopwatch.Seconds() >= kIdleCursorSeconds)
        HideCursor();
}

void CPlayerDlg::HideCursor()
{
    if (cursorHidden)
        return;
    cursorHidden = true;
    // Without the pointer the picture takes the whole screen.
    ApplyClientSize();
    RememberPointer();
    platform::showCursor(false);
}

void CPlayerDlg::ShowCursorAgain()
{
    if (!cursorHidden)
        return;
    cursorHidden = false;
    ApplyClientSize();
    RememberPointer();
    platform::showCursor(true);
}

void CPlayerDlg::WhilePlaying()
{
    // As between the slides: the pointer hides when idle in the blocking play's full screen.
    if (fullScreen && inBlockingPlay)
        CheckIdleCursor();
}

Rect CPlayerDlg::StageRect(Place place) const
{
    if (place == Place::Screen)
        return Rect{0, 0, logicalSize().width(), logicalSize().height()};
    return viewRect;
}

Rect CPlayerDlg::VideoPlace() const { return fullScreen ? StageRect(Place::Screen) : viewRect; }

Rect CPlayerDlg::VideoClip() const
{
    const Rect place = VideoPlace();
    if (!fullScreen || cursorHidden)
        return place;
    // The frame's rows, while the pointer shows, lie over the video.
    const Rect rows = FrameRows();
    return Rect{place.left + rows.left, place.top + rows.top, place.right - rows.right, place.bottom - rows.bottom};
}

Rect CPlayerDlg::DevicePixels(const Rect& logical) const { return toRect(deviceRect(toQRect(logical))); }

QRect CPlayerDlg::LogicalCovering(const Rect& device) const
{
    const platform::PixelScale s = pixelScale();
    const int left = int(std::floor(device.left / s.x));
    const int top = int(std::floor(device.top / s.y));
    const int right = int(std::ceil(device.right / s.x));
    const int bottom = int(std::ceil(device.bottom / s.y));
    return QRect(left, top, right - left, bottom - top);
}

void CPlayerDlg::PresentFrame(const platform::VideoFrame32& frame, int x, int y, const Rect& clip)
{
    if (frame.empty())
        return;
    // The frame was made at the device pixels it covers: it is copied one to one.
    QImage& target = surface();
    const Rect shown = Rect{x, y, x + frame.width, y + frame.height}.intersected(clip).intersected(
        Rect{0, 0, target.width(), target.height()});
    if (shown.isEmpty())
        return;
    for (int row = shown.top; row < shown.bottom; ++row) {
        const uint32_t* source = frame.row(row - y) + (shown.left - x);
        auto* line = reinterpret_cast<uint32_t*>(target.scanLine(row)) + shown.left;
        std::copy(source, source + shown.width(), line);
    }
    invalidate(LogicalCovering(shown));
}

void CPlayerDlg::CaptureStage(Img32& picture, const Rect& area)
{
    if (!picture.hasPixels())
        return;
    const Rect stage = area.intersected(StageRect(Place::Screen));
    if (stage.isEmpty()) {
        picture.Clear();
        return;
    }
    // What the surface shows there, at its own device pixels.
    const QRect device = deviceRect(toQRect(stage)).intersected(surface().rect());
    Img32 shown;
    if (device.isEmpty() || !shown.Create(device.width(), device.height())) {
        picture.Clear();
        return;
    }
    const QImage& source = surface();
    for (int row = 0; row < device.height(); ++row) {
        const auto* line = reinterpret_cast<const uint32_t*>(source.constScanLine(device.top() + row)) + device.left();
        uint32_t* out = shown.row(row);
        for (int x = 0; x < device.width(); ++x)
            out[x] = line[x] & 0x00FFFFFFu;
    }
    picture.Resize(shown);
    shown.Free();
}

bool CPlayerDlg::LoadShow(const std::string& path)
{
    // Every pass of a show plays the files its first read unpacked.
    return m_unpackedShow.readInto(*m_showDisplay->GetBucket(), path);
}

void CPlayerDlg::PlayList()
{
    if (!m_showDisplay || playList.empty())
        return;
    if (playIndex < 0 || playIndex >= int(playList.size()))
        playIndex = 0;
    int passes = 0;
    bool shownSomething = false;
    stopRequest = false;
    playListDone = false;
    int result = 0;
    while (closeCode() == kCloseNone) {
        CAssetBucketDB& list = *m_showDisplay->GetBucket();
        list.Clear();
        LoadShow(playList[size_t(playIndex)]);
        if (list.GetCount() == 0) {
            playListDone = true;
        } else {
            const bool music = !list.musicPath.empty() && MediaOpen(list.musicPath);
            if (music && soundRequest)
                MediaRun();
            if (ready) {
                shownSomething = true;
                list.displayScale = scale();
                list.PrepareForPlay();
                RelayoutBars();
                DrawBars();
                if (onShowStarted)
                    onShowStarted(playList[size_t(playIndex)]);
                m_playMgr->position = 0;
                m_playMgr->displayTimeMs = list.settings[CAssetBucketDB::kDisplayTime];
                result = m_playMgr->PlayBlocking();
                stopRequest = false;
                if (result == 1) {
                    playListDone = true;
                    if (g_dirTree && !inScreenSaver())
                        g_dirTree->PlaySoundFile(constants::kSoundShowStopped, false);
                }
            }
            MediaClose();
        }
        if (!loopRequest)
            playIndex = (playIndex + 1) % int(playList.size());
        ++passes;
        if (!shownSomething && passes >= int(playList.size()))
            playListDone = true;
        if (playListDone)
            break;
    }
    if (result == 1)
        CloseLater(kCloseCancelled);
}

void CPlayerDlg::RemoveOwnFiles()
{
    m_unpackedShow.drop();
    if (!m_titleSlide.empty())
        std::remove(m_titleSlide.c_str());
    // The work folder goes with the last folder in it.
    platform::WorkFolders::removeBaseIfUnused();
}

namespace shows {

shell::PlayResult RunPlayer(const shell::PlayRequest& request)
{
    CPlayerDlg player(request.owner);
    if (request.rect) {
        // The caller's rectangle is in its window; the player lies over it on the screen.
        Rect r = *request.rect;
        if (request.owner) {
            const QPoint origin = request.owner->mapToGlobal(QPoint(0, 0));
            r = r.translated(origin.x(), origin.y());
        }
        player.Setup(request.source, true, &r, false);
    } else {
        player.Setup(request.source, false, nullptr, true);
    }
    if (player.PlayManager())
        player.PlayManager()->loop = request.loop;
    const int result = player.exec();
    return shell::PlayResult{result, player.PlayManager() && player.PlayManager()->escaped};
}

}  // namespace shows
