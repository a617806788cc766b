#include "shows/CEffectDlg.h"

#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "collection/CLogger.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "platform/Cursor.h"
#include "platform/DeviceContext.h"
#include "platform/PixelScale.h"
#include "platform/FullScreen.h"
#include "platform/PumpScope.h"
#include "platform/Services.h"
#include "platform/VirtualKeys.h"
#include "shell/Look.h"
#include "shell/MosaicSettings.h"
#include "mosaic/ColourMatcher.h"
#include "mosaic/MosaicRender.h"
#include "mosaic/MosaicTiles.h"
#include "shows/SurfacePixels.h"

using platform::Point;
using platform::Rect;
using mosaic::MosaicTile;
using shows::fillSurface;

namespace {

constexpr char kNotEnoughPictures[] = "You do not have enough pictures to use.";
// The on-screen status line: what the build does, and what Escape does now.
constexpr char kStatusBuilding[] = "Building the mosaic: %1 of %2 tiles. Press Escape to stop.";
constexpr char kStatusStopped[] = "Mosaic stopped at %1 of %2 tiles. Press Escape to close it.";
constexpr char kStatusFinished[] = "Mosaic finished: %1 tiles. Press Escape to close it.";
constexpr char kNoPictureFound[] = "Could not find any pictures to use.";
// The progress window of the caller's-picture mode, and where its text goes.
constexpr int kProgressWidth = 480;
constexpr int kProgressHeight = 180;
constexpr Point kProgressText{30, 100};
// The window is in the screens' look (ground and text), inside a sunken edge of its own.
constexpr uint32_t kFrameLight = 0xFAFAFA;
constexpr uint32_t kFrameDark = 0x646464;
// Frames a step of the timer may run at most, so a late tick never stalls the window.
constexpr int64_t kMostFramesPerStep = 4096;

// The stand-alone player's first Space press of the run is only remembered.
bool g_spaceSeen = false;

Rect unite(const Rect& a, const Rect& b)
{
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

CEffectDlg::CEffectDlg(QWidget* parent, Variant variant) : SurfaceDialog(parent), m_variant(variant)
{
    setWindowTitle(QString::fromUtf8(constants::kTitleMain));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_options.tileSize = g_mosaicSettings.tileSize;
    m_options.frameCount = int(std::lround(g_mosaicSettings.frameCount));
    m_options.noise = g_mosaicSettings.noise;
    m_options.randomOrder = g_mosaicSettings.randomOrder;
    m_options.background = 0;
    const QRect desktop = platform::FullScreenHost::primaryScreenRect();
    m_options.canvasWidth = desktop.width() > 0 ? desktop.width() : kDefaultCanvasWidth;
    m_options.canvasHeight = desktop.height() > 0 ? desktop.height() : kDefaultCanvasHeight;
    // On screen the mosaic fills the primary screen, frameless, in the window manager's
    // full-screen state.
    m_fullScreen.enter(*this);
    fillSurface(surface(), {0, 0, logicalSize().width(), logicalSize().height()}, 0);
}

CEffectDlg::~CEffectDlg()
{
    restoreCursor();
    m_background.Free();
    m_working.Free();
    m_tilePicture.Free();
    m_targetImage.Free();
}

void CEffectDlg::SetTargetPicture(const CAssetBase* item)
{
    m_target = item ? CAssetBase::CopyByKind(*item) : nullptr;
    m_targetRect = m_target ? m_target->FitRect(m_options.canvasWidth, m_options.canvasHeight) : Rect{};
}

void CEffectDlg::SetCallerPicture(Img32* picture)
{
    m_callerPicture = picture;
    m_options.background = kCallerBackground;
    m_options.randomOrder = false;
    // A small progress window with a frame instead, standing over the window that asked for
    // the picture as every dialog does: leaving full screen put back a place of its own (the
    // screen's corner), which would keep it there.
    m_fullScreen.leave(*this);
    resize(kProgressWidth, kProgressHeight);
    setAttribute(Qt::WA_Moved, false);
    fillSurface(surface(), {0, 0, logicalSize().width(), logicalSize().height()}, look::kGround);
}

void CEffectDlg::SetTargetImage(const Img32& picture)
{
    m_targetImage.Free();
    m_targetImage.CopyFromImage(picture);
}

void CEffectDlg::SetCanvasSize(int width, int height)
{
    m_options.canvasWidth = width;
    m_options.canvasHeight = height;
    if (m_target)
        m_targetRect = m_target->FitRect(width, height);
}

void CEffectDlg::SetTileSize(int size) { m_options.tileSize = size; }

void CEffectDlg::SetCropRect(const Rect& crop) { m_options.cropRect = crop; }

std::optional<Rect> CEffectDlg::arrivingRect() const
{
    return m_arriving ? std::optional<Rect>(m_arrival) : std::nullopt;
}

// --- Cursor and messages -------------------------------------------------------------------

void CEffectDlg::hideCursor()
{
    if (!m_cursorHidden) {
        platform::showCursor(false);
        m_cursorHidden = true;
    }
}

void CEffectDlg::restoreCursor()
{
    if (m_cursorHidden) {
        platform::showCursor(true);
        m_cursorHidden = false;
    }
}

void CEffectDlg::messageText(const std::string& text)
{
    // The screen saver plays unattended: a box would stop it until someone answered. The
    // note goes to the log instead.
    if (screenSaver()) {
        CLogger::Note("Mosaic: " + text);
        return;
    }
    restoreCursor();
    platform::messageBox(this, text, constants::kTitleMain);
}

void CEffectDlg::message(const char* text) { messageText(text); }

// --- The build -----------------------------------------------------------------------------

void CEffectDlg::paintEvent(QPaintEvent* event)
{
    SurfaceDialog::paintEvent(event);
    // The mosaic starts after its window's first paint, never inside it.
    // A caller may start it first; then the queued start finds nothing left to do.
    if (m_startPending && !m_startQueued) {
        m_startQueued = true;
        QTimer::singleShot(0, this, [this] {
            if (m_startPending)
                Start();
        });
    }
}

void CEffectDlg::resizeEvent(QResizeEvent* event)
{
    SurfaceDialog::resizeEvent(event);
    // A new surface starts blank: the canvas shows again over all of it, the status line
    // at its new bottom.
    placeStatus();
    if (m_working.hasPixels())
        present({0, 0, m_working.width(), m_working.height()});
}

bool CEffectDlg::checkCollection()
{
    const int items = g_mainDB ? g_mainDB->GetCount() : 0;
    const int pictures = g_mainDB ? mosaic::countPictures(*g_mainDB) : 0;
    if (pictures < 2 || items < 2) {
        message(kNotEnoughPictures);
        m_hidden = true;
        endDialog(kResultCancel);
        return false;
    }
    if (pictures < kFewPictures && m_warnFewPictures) {
        messageText("You have only " + std::to_string(pictures) +
                    " in your database.\nThis may not result in a high-quality Mosaic.");
    }
    return true;
}

void CEffectDlg::Start()
{
    m_startPending = false;
    if (m_building || closeCode() != kCloseNone)
        return;
    if (onScreen())
        hideCursor();
    if (!checkCollection())
        return;
    if (onScreen())
        hideCursor();
    const mosaic::ColourMatcher matcher = mosaic::ColourMatcher::fromDatabase(*g_mainDB, m_target.get());
    if (matcher.empty()) {
        message(kNoPictureFound);
        finishBuild();
        return;
    }
    if (!makePlan(matcher)) {
        finishBuild();
        return;
    }
    m_options = m_plan.options();
    m_targetRect = m_plan.targetRect();
    if (onScreen())
        startArrivals();
    else
        buildIntoCallerPicture();
}

bool CEffectDlg::makePlan(const mosaic::ColourMatcher& matcher)
{
    if (!m_targetImage.hasPixels())
        return m_target && m_plan.Make(*m_target, m_options, matcher, platform::Services::random());
    // The target is taken over at the size it came in: the plan reads it by tile, so a printed
    // page's target need not be as large as the page.
    const mosaic::MosaicOptions o = m_options.validated();
    m_plan.MakeFrom(std::move(m_targetImage), Rect{0, 0, o.canvasWidth, o.canvasHeight}, o, matcher,
                    platform::Services::random());
    return true;
}

void CEffectDlg::buildIntoCallerPicture()
{
    m_building = true;
    platform::PumpScope scope;
    drawFrame();
    drawProgress(0, tileTotal());
    // The window shows where the work starts before the first batch of tiles is drawn.
    scope.pumpOnce();
    const mosaic::MosaicOutcome outcome =
        m_cancelled ? mosaic::MosaicOutcome::Cancelled
                    : mosaic::drawPlan(*g_mainDB, m_plan, *m_callerPicture, [&](int drawn, int total) {
            drawProgress(drawn, total);
            scope.pumpOnce();
            return !m_cancelled;
        });
    m_building = false;
    if (outcome == mosaic::MosaicOutcome::Cancelled)
        m_cancelled = true;
    else if (m_extraFlip)
        m_callerPicture->FlipVertical();
    drawFrame();
    endDialog(m_cancelled ? kResultCancel : kResultOk);
}

void CEffectDlg::startArrivals()
{
    const int w = m_options.canvasWidth;
    const int h = m_options.canvasHeight;
    if (!m_background.Create(w, h) || !m_working.Create(w, h)) {
        finishBuild();
        return;
    }
    m_background.Fill(m_options.background);
    m_working.Fill(m_options.background);
    m_tiles = std::make_unique<mosaic::MosaicTileSource>(*g_mainDB);
    m_thumbnails = std::make_unique<mosaic::ThumbnailCache>(*m_tiles);
    m_started = 0;
    m_arriving = false;
    m_building = true;
    // Each tile: its first frame, its frame count, and the frame that places it.
    const double frames = double(tileTotal()) * double(m_options.frameCount + 2);
    m_framesPerSecond = std::max<double>(kFramesPerSecond, frames / kLongestBuildSeconds);
    m_framesRun = 0;
    m_frameWatch.Reset();
    if (screenSaver()) {
        m_pointerOrigin = QCursor::pos();
        m_watchingPointer = true;
    }
    placeStatus();
    present({0, 0, w, h});
    updateStatus(true);
    timers().set(kStepTimer, 1);
}

void CEffectDlg::StepFrames()
{
    if (!m_building || !onScreen())
        return;
    const int64_t due = int64_t(double(m_frameWatch.Seconds()) * m_framesPerSecond) - m_framesRun;
    const int64_t run = std::clamp<int64_t>(due, 0, kMostFramesPerStep);
    // A tick that falls far behind drops the frames it cannot run instead of piling them up.
    m_framesRun += due;
    for (int64_t i = 0; i < run && m_building; ++i)
        StepFrame();
    if (m_dirty) {
        present(*m_dirty);
        m_dirty.reset();
    }
    updateStatus(false);
}

void CEffectDlg::StepFrame()
{
    if (!m_building)
        return;
    if (!m_arriving) {
        if (m_started < tileTotal())
            startTile(m_plan.tiles()[size_t(m_started++)]);
        else
            finishBuild();
        return;
    }
    ++m_frame;
    const Rect before = m_arrival;
    if (m_options.tileSize < m_arrival.width()) {
        const int side = std::max(m_options.tileSize, m_arrival.width() - m_shrinkStep);
        m_arrival.right = m_arrival.left + side;
        m_arrival.bottom = m_arrival.top + side;
    }
    if (m_frame == m_options.frameCount)
        m_arrival = m_square;
    if (m_frame > m_options.frameCount) {
        finishTile();
        return;
    }
    if (m_arrival != before) {
        restoreWorking(before);
        drawTileInto(m_working, m_arrival);
        m_dirty = unite(m_dirty.value_or(before), unite(before, m_arrival));
    }
}

void CEffectDlg::startTile(const MosaicTile& tile)
{
    if (tile.match < 0)
        return;  // no picture for it: the tile keeps the background
    m_tiles->composeTile(tile.match, m_thumbnails->get(tile.match), tile.average, m_tilePicture);
    m_square = tile.square;
    m_arrival = {m_square.left, m_square.top, m_square.left + kArrivalSide, m_square.top + kArrivalSide};
    m_frame = 0;
    m_shrinkStep = m_options.tileSize < kArrivalSide ? (kArrivalSide - m_options.tileSize) / m_options.frameCount : 0;
    m_arriving = true;
    drawTileInto(m_working, m_arrival);
    m_dirty = unite(m_dirty.value_or(m_arrival), m_arrival);
}

void CEffectDlg::finishTile()
{
    restoreWorking(m_arrival);
    drawTileInto(m_background, m_square);
    Img32::CopyRows(m_background, m_square.left, m_square.top, m_working, m_square.left, m_square.top,
                    m_square.width(), m_square.height());
    m_dirty = unite(m_dirty.value_or(m_arrival), unite(m_arrival, m_square));
    m_arriving = false;
    if (screenSaver() && m_started >= tileTotal())
        finishBuild();
}

void CEffectDlg::finishBuild()
{
    // A tile still arriving is put in its place: no mosaic is left with a tile half way.
    if (m_arriving)
        finishTile();
    m_building = false;
    timers().kill(kStepTimer);
    m_watchingPointer = false;
    if (m_dirty) {
        present(*m_dirty);
        m_dirty.reset();
    }
    updateStatus(false);
    restoreCursor();
    m_thumbnails.reset();
    m_tiles.reset();
    if (m_cancelled || m_cancelRequested)
        endDialog(kResultCancel);
    else if (!onScreen())
        endDialog(kResultCancel);  // a caller's picture that could not be drawn at all
    else if (m_series || screenSaver())
        endDialog(kResultOk);
    // Otherwise the finished mosaic stays on screen until the dialog is cancelled.
}

void CEffectDlg::endDialog(int result)
{
    setCloseCode(result == kResultOk ? kCloseNormal : kCloseCancelled);
    // Set again, the timer would start over: repeated requests must not put the end off.
    if (!timers().isActive(kEndTimer))
        timers().set(kEndTimer, 1);
}

void CEffectDlg::onTimer(int id)
{
    if (id == kStepTimer) {
        StepFrames();
    } else if (id == kEndTimer) {
        timers().kill(kEndTimer);
        done(closeCode() == kCloseCancelled ? kResultCancel : kResultOk);
    }
}

// --- Drawing -------------------------------------------------------------------------------

void CEffectDlg::drawTileInto(Img32& target, const Rect& rect)
{
    mosaic::MosaicTileSource::drawTile(m_tilePicture, rect.width(), rect.height(), target, {rect.left, rect.top});
}

void CEffectDlg::restoreWorking(const Rect& rect)
{
    Img32::CopyRows(m_background, rect.left, rect.top, m_working, rect.left, rect.top, rect.width(), rect.height());
}

// The canvas shows over the whole window; a window of another size shows it scaled.
void CEffectDlg::present(const Rect& canvasRect)
{
    if (!m_working.hasPixels())
        return;
    QImage& s = surface();
    const int cw = m_working.width();
    const int ch = m_working.height();
    const Rect r = canvasRect.intersected({0, 0, cw, ch});
    if (r.isEmpty())
        return;
    // The status line stands over the canvas: what is shown under it is drawn again.
    const QSize logical = logicalSize();
    const QRect touched(int(int64_t(r.left) * logical.width() / cw), int(int64_t(r.top) * logical.height() / ch),
                        int((int64_t(r.width()) * logical.width() + cw - 1) / cw) + 1,
                        int((int64_t(r.height()) * logical.height() + ch - 1) / ch) + 1);
    struct StatusOnTop {
        CEffectDlg& dialog;
        bool covered;
        ~StatusOnTop()
        {
            if (covered)
                dialog.updateStatus(true);
        }
    } statusOnTop{*this, !m_status.empty() && touched.intersects(m_statusRect)};
    if (logical == QSize(cw, ch)) {
        shows::copyToSurface(s, m_working, r, {r.left, r.top});
        invalidate(QRect(r.left, r.top, r.width(), r.height()));
        return;
    }
    if (scale() != 1.0) {
        // The canvas over the whole of a surface of device pixels, smoothly.
        const platform::PixelRows canvas{m_working.pixels(), cw, ch, cw};
        const platform::PixelRows target{reinterpret_cast<uint32_t*>(s.bits()), s.width(), s.height(),
                                         s.bytesPerLine() / 4};
        const int dx0 = int(int64_t(r.left) * s.width() / cw);
        const int dx1 = int((int64_t(r.right) * s.width() + cw - 1) / cw);
        const int dy0 = int(int64_t(r.top) * s.height() / ch);
        const int dy1 = int((int64_t(r.bottom) * s.height() + ch - 1) / ch);
        platform::resamplePixels(canvas, QRect(r.left, r.top, r.width(), r.height()), target,
                                 QRect(dx0, dy0, dx1 - dx0, dy1 - dy0), platform::Sampling::Smooth, false, false,
                                 std::nullopt, true);
        invalidate();
        return;
    }
    const int x0 = int(int64_t(r.left) * s.width() / cw);
    const int x1 = int((int64_t(r.right) * s.width() + cw - 1) / cw);
    const int y0 = int(int64_t(r.top) * s.height() / ch);
    const int y1 = int((int64_t(r.bottom) * s.height() + ch - 1) / ch);
    for (int y = y0; y < std::min(y1, s.height()); ++y) {
        const uint32_t* in = m_working.row(int(int64_t(y) * ch / s.height()));
        auto* out = reinterpret_cast<uint32_t*>(s.scanLine(y));
        for (int x = x0; x < std::min(x1, s.width()); ++x)
            out[x] = in[int64_t(x) * cw / s.width()] | 0xFF000000u;
    }
    invalidate(QRect(x0, y0, x1 - x0, y1 - y0));
}

void CEffectDlg::drawProgress(int drawn, int total)
{
    m_progressText = std::to_string(drawn) + " tiles out of " + std::to_string(total) + " completed.";
    drawProgressLine(surface(), progressRect(), m_progressText);
    invalidate();
}

QRect CEffectDlg::progressRect() const
{
    return QRect(10, kProgressText.y, std::max(0, logicalSize().width() - 20), 30);
}

void CEffectDlg::drawProgressLine(QImage& surface, const QRect& rect, const std::string& text)
{
    fillSurface(surface, {rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1}, look::kGround);
    platform::DeviceContext dc(surface);
    dc.setBackgroundMode(platform::BackgroundMode::Transparent);
    dc.setTextColour(platform::colourRefFromPixel(look::kText));
    platform::FontSpec font;
    font.face = look::kTypeface;
    font.height = -15;
    dc.selectFont(font);
    dc.textOut(kProgressText.x, kProgressText.y, text);
}

// --- The status line ----------------------------------------------------------------------

std::string CEffectDlg::statusFor() const
{
    const int total = tileTotal();
    QString text;
    if (m_building)
        text = QString::fromLatin1(kStatusBuilding).arg(m_started).arg(total);
    else if (m_started < total)
        text = QString::fromLatin1(kStatusStopped).arg(m_started).arg(total);
    else
        text = QString::fromLatin1(kStatusFinished).arg(total);
    return text.toStdString();
}

// At the bottom-left corner, as wide as its longest text for this mosaic: a line that only
// changes its words never leaves pieces of an older, longer one behind.
void CEffectDlg::placeStatus()
{
    if (!showsStatus() || tileTotal() == 0) {
        m_statusRect = {};
        return;
    }
    const QString total = QString::number(tileTotal());
    int widest = 0;
    {
        platform::DeviceContext dc(surface());
        platform::FontSpec font;
        font.face = look::kTypeface;
        font.height = -kStatusTextPixels;
        dc.selectFont(font);
        for (const char* form : {kStatusBuilding, kStatusStopped, kStatusFinished})
            widest = std::max(widest, dc.textExtent(QString::fromLatin1(form).arg(total, total)).x);
    }
    const QSize logical = logicalSize();
    const int width = std::min(widest + 2 * kStatusMargin, logical.width() - 2 * kStatusMargin);
    m_statusRect = QRect(kStatusMargin, logical.height() - kStatusMargin - kStatusHeight, width, kStatusHeight);
}

void CEffectDlg::updateStatus(bool redraw)
{
    if (m_statusRect.isEmpty())
        return;
    std::string text = statusFor();
    if (text == m_status && !redraw)
        return;
    m_status = std::move(text);
    drawStatusLine(surface(), m_statusRect, m_status);
    invalidate(m_statusRect);
}

void CEffectDlg::drawStatusLine(QImage& surface, const QRect& rect, const std::string& text)
{
    platform::DeviceContext dc(surface);
    dc.fillRect(Rect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1},
                platform::colourRefFromPixel(look::kGround));
    platform::FontSpec font;
    font.face = look::kTypeface;
    font.height = -kStatusTextPixels;
    dc.selectFont(font);
    dc.setBackgroundMode(platform::BackgroundMode::Transparent);
    dc.setTextColour(platform::colourRefFromPixel(look::kText));
    Rect line{rect.left() + kStatusMargin, rect.top(), rect.right() + 1 - kStatusMargin, rect.bottom() + 1};
    dc.drawText(QString::fromStdString(text), line,
                platform::text::Left | platform::text::VCenter | platform::text::SingleLine);
}

// A sunken edge one pixel inside the client area.
void CEffectDlg::drawFrame()
{
    QImage& s = surface();
    const Rect r{1, 1, logicalSize().width() - 1, logicalSize().height() - 1};
    if (r.isEmpty())
        return;
    fillSurface(s, {r.left, r.top, r.right, r.top + 1}, kFrameDark);
    fillSurface(s, {r.left, r.top, r.left + 1, r.bottom}, kFrameDark);
    fillSurface(s, {r.left, r.bottom - 1, r.right, r.bottom}, kFrameLight);
    fillSurface(s, {r.right - 1, r.top, r.right, r.bottom}, kFrameLight);
    invalidate();
}

// --- Input ---------------------------------------------------------------------------------

void CEffectDlg::cancel()
{
    m_cancelled = true;
    if (m_building && onScreen())
        finishBuild();
    else if (!m_building)
        endDialog(kResultCancel);
    // A caller's-picture build sees the flag between its batches.
}

void CEffectDlg::screenSaverInput()
{
    if (!screenSaver())
        return;
    cancel();
}

void CEffectDlg::keyPressEvent(QKeyEvent* event)
{
    if (screenSaver()) {
        screenSaverInput();
        return;
    }
    const auto key = platform::keyMessageFor(*event);
    if (!key)
        return;
    if (key->virtualKey == platform::vk::kEscape) {
        // Escape stops the build; once it is over, Escape cancels the dialog.
        if (m_building && onScreen())
            finishBuild();
        else
            reject();
        return;
    }
    if (key->virtualKey == platform::vk::kSpace && m_variant == Variant::Player && !m_series) {
        if (!g_spaceSeen) {
            g_spaceSeen = true;
        } else if (m_building) {
            m_cancelRequested = true;
        } else {
            cancel();
        }
    }
}

void CEffectDlg::keyReleaseEvent(QKeyEvent* event)
{
    if (screenSaver() && !event->isAutoRepeat())
        screenSaverInput();
}

void CEffectDlg::mouseMoveEvent(QMouseEvent* event)
{
    if (!screenSaver() || !m_watchingPointer)
        return;
    const QPoint moved = event->globalPosition().toPoint() - m_pointerOrigin;
    if (std::abs(moved.x()) >= kScreenSaverMove || std::abs(moved.y()) >= kScreenSaverMove)
        screenSaverInput();
}

void CEffectDlg::closeEvent(QCloseEvent* event)
{
    event->ignore();
    cancel();
}

void CEffectDlg::reject() { cancel(); }

// --- A show's mosaics ----------------------------------------------------------------------

int runMosaicSeries(const CAssetBucketDB& show, CEffectDlg::Variant variant, QWidget* parent)
{
    std::vector<const CAssetBase*> pictures;
    for (int i = 0; i < show.GetCount(); ++i) {
        const CAssetBase* item = show.GetAt(i);
        if (item && item->GetType() == CAssetBase::kTypeImage)
            pictures.push_back(item);
    }
    int result = platform::SurfaceDialog::kResultOk;
    for (size_t k = 0; k < pictures.size(); ++k) {
        // A show file's tile size was typed into its settings dialog, which takes no less.
        g_mosaicSettings.tileSize =
            std::max(mosaic::MosaicOptions::kMinTypedTileSize, show.settings[CAssetBucketDB::kMosaicTileSize]);
        g_mosaicSettings.noise = show.settings[CAssetBucketDB::kMosaicNoise];
        g_mosaicSettings.frameCount = float(show.settings[CAssetBucketDB::kMosaicFrames]);
        g_mosaicSettings.randomOrder = show.settings[CAssetBucketDB::kMosaicRandomOrder] != 0;
        CEffectDlg mosaic(parent, variant);
        mosaic.SetSeries(variant == CEffectDlg::Variant::ScreenSaver || k + 1 < pictures.size());
        mosaic.SetWarnFewPictures(k == 0);
        mosaic.SetTargetPicture(pictures[k]);
        result = mosaic.exec();
        if (result != platform::SurfaceDialog::kResultOk)
            return result;
    }
    return result;
}
