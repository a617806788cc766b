#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <memory>
#include <optional>
#include <string>

#include "imaging/Img32.h"
#include "imaging/Stopwatch.h"
#include "platform/FullScreen.h"
#include "platform/SurfaceDialog.h"
#include "mosaic/MosaicPlan.h"
#include "shows/ScreenVariant.h"

class CAssetBase;
class CAssetBucketDB;

namespace mosaic {
class ColourMatcher;
class MosaicTileSource;
class ThumbnailCache;
}

// The photo mosaic: the target picture rebuilt from the collection's pictures, one square tile
// after another. Each tile takes the target's average colour under it, jittered by the noise,
// and the picture whose stored average colour is nearest takes its place, letterboxed in the
// tile's own average colour.
//
// On screen (full screen) the tiles arrive one by one, each shrinking into place from 120 x 120
// pixels over the frame count; the arrivals are stepped by a window timer against the
// stopwatch, and only the rectangles that change are drawn. Everything is worked out first
// (order, averages, jitter, matches on all cores), so the window stays responsive throughout.
// Escape stops the build; the finished mosaic stays until the dialog is cancelled. A status
// line at the screen's bottom-left corner says so as it goes: how many tiles have arrived and
// what Escape does now (not in the screen saver, which nobody reads).
//
// Modes, chosen by the caller:
//   on screen      SetTargetPicture(&item); exec();  result 2 when cancelled
//   series         SetSeries(true) as well: the dialog ends with 1 once its mosaic is built
//                  (see runMosaicSeries, which also sets each show's mosaic settings)
//   screen saver   Variant::ScreenSaver, series: ends with 1 when every tile has arrived, with
//                  2 on any key or a pointer move of 5 pixels or more; shows no message box
//                  (what it would say goes to the log)
//   caller's picture  SetCallerPicture(&picture) (canvas size, tile size, crop, extra flip and
//                  target-area-only may be set too): a small window shows "N tiles out of M
//                  completed." while the mosaic is drawn into the caller's picture without any
//                  arrival; it ends with 1, or 2 when cancelled. For drawing with no window at
//                  all, see drawMosaic in MosaicRender.h.
class CEffectDlg : public platform::SurfaceDialog {
public:
    using Variant = shows::ScreenVariant;
    static Variant variantForProgram() { return shows::variantForProgram(); }

    static constexpr int kEndTimer = 0;
    static constexpr int kStepTimer = 1;
    // A tile starts its arrival this large.
    static constexpr int kArrivalSide = 120;
    // Arrival frames run at least this fast, and faster when a mosaic would otherwise take
    // longer than kLongestBuildSeconds to arrive.
    static constexpr int kFramesPerSecond = 480;
    static constexpr double kLongestBuildSeconds = 90.0;
    // The canvas when the desktop reports no size.
    static constexpr int kDefaultCanvasWidth = 1280;
    static constexpr int kDefaultCanvasHeight = 1024;
    static constexpr uint32_t kCallerBackground = 0xC0C0C0;
    // Fewer pictures than this in the collection get the quality warning.
    static constexpr int kFewPictures = 51;
    // The screen saver's mosaic ends on a pointer move of at least this many pixels.
    static constexpr int kScreenSaverMove = 5;

    explicit CEffectDlg(QWidget* parent = nullptr, Variant variant = variantForProgram());
    ~CEffectDlg() override;

    // A copy of the item becomes the target; the target rectangle follows the canvas size.
    void SetTargetPicture(const CAssetBase* item);

    // Draws into the caller's picture (made at the canvas size, row 0 its top row, or its
    // bottom row with the extra flip) instead of the screen. The picture must outlive the run.
    void SetCallerPicture(Img32* picture);
    // The target already drawn over the canvas (row 0 its top row), at the canvas's size or
    // smaller, in place of the target item's picture; the target item, when set, still never
    // becomes a tile.
    void SetTargetImage(const Img32& picture);
    void SetCanvasSize(int width, int height);
    void SetTileSize(int size);
    void SetCropRect(const platform::Rect& crop);
    void SetExtraFlip(bool flip) { m_extraFlip = flip; }
    void SetTargetAreaOnly(bool only) { m_options.targetAreaOnly = only; }
    void SetSeries(bool series) { m_series = series; }
    // The "fewer than 51 pictures" warning: once per job, so a series warns on its first only.
    void SetWarnFewPictures(bool warn) { m_warnFewPictures = warn; }

    const mosaic::MosaicOptions& options() const { return m_options; }
    const platform::Rect& targetRect() const { return m_targetRect; }
    bool building() const { return m_building; }
    bool hidden() const { return m_hidden; }
    bool cancelled() const { return m_cancelled; }
    int tilesStarted() const { return m_started; }
    int tileTotal() const { return int(m_plan.tiles().size()); }
    const mosaic::MosaicPlan& plan() const { return m_plan; }
    // Every placed tile, row 0 the top row (on screen).
    const Img32& background() const { return m_background; }
    // The arriving tile's rectangle on the canvas, if one is arriving.
    std::optional<platform::Rect> arrivingRect() const;
    int arrivalFrame() const { return m_frame; }
    // The progress text of the caller's-picture mode, and the line of the window it is drawn
    // in (logical pixels).
    const std::string& progressText() const { return m_progressText; }
    QRect progressRect() const;
    static void drawProgressLine(QImage& surface, const QRect& rect, const std::string& text);
    // The status line on screen ("" where none is shown), and where it stands (logical pixels).
    const std::string& statusText() const { return m_status; }
    const QRect& statusRect() const { return m_statusRect; }
    // Draws a status line into the surface's rectangle: the ground, the text at its left.
    static void drawStatusLine(QImage& surface, const QRect& rect, const std::string& text);
    static constexpr int kStatusMargin = 8;
    static constexpr int kStatusHeight = 24;
    static constexpr int kStatusTextPixels = 14;

    // Builds now (the first paint queues this).
    void Start();
    // Runs the arrival frames that are due by the stopwatch.
    void StepFrames();
    // Runs exactly one arrival frame.
    void StepFrame();

    void onTimer(int id) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public:
    // Cancel: the build stops (a caller's picture between its batches) and the dialog ends with 2.
    void reject() override;

private:
    bool onScreen() const { return m_callerPicture == nullptr; }
    bool screenSaver() const { return m_variant == Variant::ScreenSaver; }
    void message(const char* text);
    void messageText(const std::string& text);
    void hideCursor();
    void restoreCursor();

    bool checkCollection();
    bool makePlan(const mosaic::ColourMatcher& matcher);
    void buildIntoCallerPicture();
    void startArrivals();
    void startTile(const mosaic::MosaicTile& tile);
    void finishTile();
    void finishBuild();
    void endDialog(int result);
    void cancel();
    void screenSaverInput();

    void drawTileInto(Img32& target, const platform::Rect& rect);
    void restoreWorking(const platform::Rect& rect);
    void present(const platform::Rect& canvasRect);
    void drawProgress(int drawn, int total);
    bool showsStatus() const { return onScreen() && !screenSaver(); }
    std::string statusFor() const;
    void placeStatus();
    // Brings the status line up to date; drawn again when its text changed, or always.
    void updateStatus(bool redraw);
    void drawFrame();

    Variant m_variant;
    mosaic::MosaicOptions m_options;
    std::unique_ptr<CAssetBase> m_target;
    Img32 m_targetImage;
    platform::Rect m_targetRect;
    Img32* m_callerPicture = nullptr;
    bool m_extraFlip = false;
    bool m_series = false;
    bool m_warnFewPictures = true;

    bool m_startPending = true;  // cleared by the start, whoever makes it
    bool m_startQueued = false;  // the first paint has queued the start
    bool m_hidden = false;
    bool m_cancelled = false;
    bool m_building = false;
    bool m_cursorHidden = false;
    bool m_cancelRequested = false;  // the stand-alone player's Space while building
    platform::FullScreenHost m_fullScreen;  // on screen; left for a caller's picture

    mosaic::MosaicPlan m_plan;
    // The cache reads through the source: declared after it, it goes first.
    std::unique_ptr<mosaic::MosaicTileSource> m_tiles;
    std::unique_ptr<mosaic::ThumbnailCache> m_thumbnails;
    Img32 m_background;  // placed tiles
    Img32 m_working;     // the background with the arriving tile over it
    Img32 m_tilePicture;  // the arriving tile at 120 x 120
    int m_started = 0;
    bool m_arriving = false;
    platform::Rect m_arrival;  // the arriving tile's rectangle now
    platform::Rect m_square;   // and where it ends
    int m_frame = 0;
    int m_shrinkStep = 0;
    Stopwatch m_frameWatch;
    int64_t m_framesRun = 0;
    double m_framesPerSecond = kFramesPerSecond;
    std::optional<platform::Rect> m_dirty;

    QPoint m_pointerOrigin;
    bool m_watchingPointer = false;
    std::string m_progressText;
    std::string m_status;
    QRect m_statusRect;
};

// A show's pictures as mosaics, first to last, each with the show's mosaic settings copied into
// the process-wide ones. The stand-alone player passes Variant::Player (series while more
// pictures follow, so the last mosaic stays until cancelled); the screen saver passes
// Variant::ScreenSaver (every mosaic in series). The few-pictures warning shows once. A result
// other than 1 ends the series; returns the last result (1 when the show has no picture).
int runMosaicSeries(const CAssetBucketDB& show, CEffectDlg::Variant variant, QWidget* parent = nullptr);
