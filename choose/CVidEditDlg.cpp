/*
 * Builds the video preview dialog around one CVidEdit player. On the left sit rank radios, topic
 * and caption; on the right sit the video window, the position bar and the transport and export
 * buttons. The player is made on the first show, and a 15 ms timer calls its Tick and moves the
 * bar's marker while media runs. The bar maps pixels to seconds through m_secondsPerPixel, so
 * dragging a handle sets the player's start or end mark and shows the frame there. An export runs
 * the player's ExportClip on a worker thread; meanwhile a nested event loop shows the percentage
 * and turns Escape or Cancel into a cancel request. Only OK writes topic, caption and rank back to
 * the item.
 */
#include "choose/CVidEditDlg.h"

#include <QComboBox>
#include <QCheckBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <thread>

#include "choose/CVidEdit.h"
#include "choose/EditorArt.h"
#include "choose/InputSurface.h"
#include "choose/TopicText.h"
#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "platform/FileOps.h"
#include "platform/PumpScope.h"
#include "platform/Services.h"
#include "shell/CHelpSystem.h"

using platform::Rect;

namespace {

// The caption of the dialog and of its message boxes.
constexpr char kCaption[] = "Video Preview and Clip Maker";
constexpr char kFilter[] = "Video File (*.avi)|*.avi|All Files (*.*)|*.*||";
constexpr char kDefaultName[] = "Untitled.avi";
constexpr char kPercentText[] = "Percent Complete: ";
constexpr char kCompleteText[] = "Export Complete.";
// The help tips' panel, above the rank radios.
constexpr QSize kTipSize(183, 200);
// The video's window, black around the frames.
constexpr QSize kVideoSize(576, 432);
// How often the playback loop presents frames and moves the marker.
constexpr int kLoopMs = 15;

// kRankIds and kRankTexts pair by index, one radio each, so both need kRankCount entries in the
// same order.
constexpr int kRankIds[kRankCount] = {1044, 1041, 1042, 1043, 1032, 0, 1040};
constexpr const char* kRankTexts[kRankCount] = {"0", "1", "2", "3", "Blue", "", "Delete"};

using choose::named;
using choose::qs;

// A transport button shows its picture; its text stays what it is called.
void showTransport(QPushButton* b, choose::ToolPicture picture, const QString& text)
{
    // The picture replaces the text on the face. The text stays as the accessible name, so the
    // button is still named.
    b->setIcon(choose::toolIcon(picture));
    b->setIconSize(QSize(16, 16));
    b->setText(QString());
    b->setAccessibleName(text);
}

// Integer middle, e.g. left 300 and right 310 give 305.
int centreX(const Rect& r) { return (r.left + r.right) / 2; }

// Keeps width, top and bottom and shifts the left edge; e.g. {10,5,20,15} moved to 40 becomes
// {40,5,50,15}.
Rect movedTo(const Rect& r, int left) { return Rect{left, r.top, left + r.width(), r.bottom}; }

}  // namespace

// The marker starts as a 1-pixel line at the bar's left. Each handle is a 10x10 square 2 pixels
// below the bar, reaching 2 pixels left of its end of the bar.
CVidEditDlg::CVidEditDlg(CAssetBase* item, const std::string& path, QWidget* parent)
    : QDialog(parent),
      m_item(item),
      m_path(path),
      m_helpTip(kTipSize, CHelpSystem::kFlagVideoEditor, kHelpTimer),
      m_marker{kBarRect.left, kBarRect.top, kBarRect.left + 1, kBarRect.bottom},
      m_startHandle{kBarRect.left - 2, kBarRect.bottom + 2, kBarRect.left + 8, kBarRect.bottom + 12},
      m_endHandle{kBarRect.right - 2, kBarRect.bottom + 2, kBarRect.right + 8, kBarRect.bottom + 12}
{
    setWindowTitle(QString::fromUtf8(kCaption));
    // Without an item the rank starts at 0.
    m_rank = item ? item->rank : 0;
    // Nobody wants the screen saver to start in the middle of a clip.
    m_screenSaverCookie = platform::Services::screenSaver().inhibit("Previewing a video");
    // Only the interval is set here; StartLoop starts the timer once something runs.
    m_loop.setInterval(kLoopMs);
    connect(&m_loop, &QTimer::timeout, this, [this] { OnLoopTick(); });
    BuildControls();
}

CVidEditDlg::~CVidEditDlg()
{
    // The timer stops before the player goes, so no tick reaches a deleted player.
    m_loop.stop();
    m_player.reset();
    platform::Services::screenSaver().uninhibit(m_screenSaverCookie);
}

QWidget* CVidEditDlg::BarWindow() const { return m_barWindow; }

QWidget* CVidEditDlg::VideoWindow() const { return m_videoWindow; }

// --- Controls ---

void CVidEditDlg::BuildControls()
{
    // A radio click only records the rank; the item changes on OK.
    QGroupBox* rankGroup = m_ranks.build(kRankIds, kRankTexts, this, [this](int rank) { OnRank(rank); });
    m_topicBox = choose::makeTopicBox(1077, this, kCaption);
    m_caption = named(new QLineEdit, 1025);
    m_copyOnly = named(new QCheckBox(QStringLiteral("Apply to Work Area copy only")), 1017);
    // Hidden until OnInitDialog shows it when it is requested.
    m_copyOnly->setVisible(false);
    QPushButton* learnMore = choose::plainButton("Learn More", 1023);
    connect(learnMore, &QPushButton::clicked, this, [] {
        // Without g_dirTree the button does nothing.
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
    });

    auto* left = new QVBoxLayout;
    left->addWidget(m_helpTip.window());
    left->addWidget(rankGroup);
    left->addWidget(new QLabel(QStringLiteral("Topic")));
    left->addWidget(m_topicBox);
    left->addWidget(new QLabel(QStringLiteral("Caption")));
    left->addWidget(m_caption);
    left->addWidget(m_copyOnly);
    left->addStretch(1);
    left->addWidget(learnMore, 0, Qt::AlignLeft);

    m_videoWindow = new choose::InputSurface;
    m_videoWindow->setObjectName(QStringLiteral("video"));
    m_videoWindow->setFixedSize(kVideoSize);
    // Black until the first frame arrives.
    m_videoWindow->surface().fill(Qt::black);

    m_barWindow = new choose::InputSurface;
    m_barWindow->setObjectName(QStringLiteral("positionBar"));
    // Wide enough for the end handle, which reaches 8 pixels past the bar's right, plus a margin
    // the size of the bar's left inset. High enough for the handles' bottom plus 4.
    m_barWindow->setFixedSize(kBarRect.right + 8 + kBarRect.left, kBarRect.bottom + 12 + 4);
    // The bar's mouse events drive seeking and the two mark handles.
    m_barWindow->pressed = [this](QMouseEvent* e) { OnBarPress(e); };
    m_barWindow->moved = [this](QMouseEvent* e) { OnBarMove(e); };
    m_barWindow->released = [this](QMouseEvent* e) { OnBarRelease(e); };
    auto* barRow = new QHBoxLayout;
    barRow->addStretch(1);
    barRow->addWidget(new QLabel(QStringLiteral("Export Start")));
    barRow->addWidget(m_barWindow);
    barRow->addWidget(new QLabel(QStringLiteral("Export End")));
    barRow->addStretch(1);

    auto* transport = new QGroupBox;
    auto* transportRow = new QHBoxLayout(transport);
    QPushButton* play = choose::plainButton(">", 1029);
    QPushButton* stop = choose::plainButton("[]", 1030);
    m_pause = choose::plainButton("l l", 1034);
    play->setToolTip(QStringLiteral("Play from the start mark to the end mark"));
    stop->setToolTip(QStringLiteral("Stop"));
    m_pause->setToolTip(QStringLiteral("Pause or go on"));
    showTransport(play, choose::ToolPicture::Play, QStringLiteral(">"));
    showTransport(stop, choose::ToolPicture::Stop, QStringLiteral("[]"));
    showTransport(m_pause, choose::ToolPicture::Pause, QStringLiteral("l l"));
    // The three transport buttons share one fixed width.
    for (QPushButton* b : {play, stop, m_pause}) {
        b->setFixedWidth(44);
        transportRow->addWidget(b);
    }
    connect(play, &QPushButton::clicked, this, [this] { OnPlay(); });
    connect(stop, &QPushButton::clicked, this, [this] { OnStop(); });
    connect(m_pause, &QPushButton::clicked, this, [this] { OnPause(); });
    QPushButton* full = choose::plainButton("Fullscreen", 1007);
    // Kept so that OpenPlayer and SetBusy can switch full screen off for sound.
    m_fullScreen = full;
    QPushButton* clear = choose::plainButton("Clear Edit", 1104);
    QPushButton* exportClip = choose::plainButton("Export Clip...", 1021);
    clear->setToolTip(QStringLiteral("Put the start and end marks back at the ends of the video"));
    connect(full, &QPushButton::clicked, this, [this] { OnFullScreen(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClearEdit(); });
    connect(exportClip, &QPushButton::clicked, this, [this] { OnExport(); });
    auto* controlRow = new QHBoxLayout;
    controlRow->addWidget(transport);
    controlRow->addWidget(full);
    controlRow->addStretch(1);
    controlRow->addWidget(clear);
    controlRow->addWidget(exportClip);

    auto* right = new QVBoxLayout;
    right->addWidget(m_videoWindow, 0, Qt::AlignHCenter);
    right->addLayout(barRow);
    right->addLayout(controlRow);
    right->addStretch(1);

    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right, 1);

    QPushButton* ok = choose::plainButton("OK", 1);
    ok->setDefault(true);
    QPushButton* cancel = choose::plainButton("Cancel", 2);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    // Cancel goes through the overridden reject, which cancels a running export instead of
    // closing.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addLayout(buttons);
}

// --- Opening ---

void CVidEditDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Set-up runs on the first show only; later shows do nothing more.
    if (m_initialised)
        return;
    m_initialised = true;
    OnInitDialog();
    m_helpTip.start();
    // Runs after OnInitDialog, so the item's topic replaces the no-topic text set there.
    OpenPlayer();
}

void CVidEditDlg::OnInitDialog()
{
    m_topicBox->clear();
    choose::addCollectionTopics(*m_topicBox);
    m_topicBox->setEditText(QString::fromUtf8(choose::kNoTopic));
    // These two flags take effect only if set before the first show.
    m_copyOnly->setChecked(m_copyOnlyResult);
    m_copyOnly->setVisible(m_copyOnlyRequest);
    m_ranks.check(m_rank);
    DrawBar();
}

void CVidEditDlg::OpenPlayer()
{
    // One player per dialog, and none once OK has begun closing.
    if (m_player || m_closing)
        return;
    m_player = std::make_unique<CVidEdit>(this, m_videoWindow);
    // Keys from the full-screen window reach OnKey.
    m_player->keyHandler = [this](int key) { OnKey(key); };
    if (m_item) {
        const QString topic = qs(m_item->topic);
        // An item topic missing from the collection list is added so that the box can show it; an
        // empty topic is not added.
        if (m_topicBox->findText(topic, Qt::MatchExactly) < 0 && !topic.isEmpty())
            m_topicBox->addItem(topic);
        m_topicBox->setEditText(topic);
        m_caption->setText(qs(m_item->caption));
    }
    // A file that fails to open leaves the player without media, so the handlers that check
    // HasMedia return early.
    m_player->OpenFile(m_path);
    // Sound has nothing to show full screen.
    m_fullScreen->setEnabled(!m_player->audioOnly);
    // E.g. 60 seconds on a 400-pixel bar gives 0.15 seconds per pixel. With no duration the scale
    // is left as it was.
    if (m_player->duration > 0.0)
        m_secondsPerPixel = float(m_player->duration) / float(kBarRect.width());
    // OpenFile starts playing, unless the playback could not open and left a paused still.
    if (m_player->state == CVidEdit::kRunning)
        StartLoop();
    DrawBar();
}

// --- Transport ---

void CVidEditDlg::OnPlay()
{
    if (!m_player || !m_player->HasMedia())
        return;
    // As play begins, the pause button shows the pause picture.
    showTransport(m_pause, choose::ToolPicture::Pause, QStringLiteral("||"));
    m_player->rate = 1.0f;
    // Play always starts from the start mark at normal speed.
    m_player->SetPosition(m_player->startMark, true);
    StartLoop();
}

void CVidEditDlg::OnStop()
{
    // Only a running player stops from here; a paused one keeps its frame.
    if (!m_player || m_player->state != CVidEdit::kRunning)
        return;
    m_player->Stop();
    showTransport(m_pause, choose::ToolPicture::Pause, QStringLiteral("||"));
    // The marker goes back to the bar's left, matching the player's return to 0.
    m_marker = movedTo(m_marker, kBarRect.left);
    DrawBar();
    StopLoop();
}

void CVidEditDlg::OnPause()
{
    if (!m_player || !m_player->HasMedia())
        return;
    // While playing the button pauses; while paused it goes on.
    if (m_player->state == CVidEdit::kRunning)
        showTransport(m_pause, choose::ToolPicture::Play, QStringLiteral(">"));
    else
        showTransport(m_pause, choose::ToolPicture::Pause, QStringLiteral("||"));
    m_player->TogglePause();
    // Started even when pausing. The next Tick returns false for a paused player, and OnLoopTick
    // stops the timer again.
    StartLoop();
}

void CVidEditDlg::OnFullScreen()
{
    if (m_player)
        m_player->ToggleFullScreen();
}

void CVidEditDlg::OnClearEdit()
{
    if (!m_player)
        return;
    // The handles go back to where the constructor put them.
    m_startHandle = Rect{kBarRect.left - 2, kBarRect.bottom + 2, kBarRect.left + 8, kBarRect.bottom + 12};
    m_marker = movedTo(m_marker, kBarRect.left);
    m_player->startMark = 0.0;
    // Seeking without playing leaves the player paused at 0, so the Stop below acts; Stop does
    // nothing to a stopped player.
    m_player->SetPosition(0.0, false);
    m_endHandle = Rect{kBarRect.right - 2, kBarRect.bottom + 2, kBarRect.right + 8, kBarRect.bottom + 12};
    // The bar's full width times the scale, which is the duration up to float rounding, e.g. 400 ×
    // 0.15 = 60.
    m_player->endMark = double(float(kBarRect.width()) * m_secondsPerPixel);
    DrawBar();
    m_player->Stop();
    StopLoop();
}

void CVidEditDlg::OnKey(int qtKey)
{
    // F toggles full screen from anywhere. Escape only leaves full screen while in it. Space in
    // full screen plays from the start mark.
    if (qtKey == Qt::Key_F || (qtKey == Qt::Key_Escape && m_player && m_player->fullScreen))
        OnFullScreen();
    else if (qtKey == Qt::Key_Space && m_player && m_player->fullScreen)
        OnPlay();
}

void CVidEditDlg::keyPressEvent(QKeyEvent* event)
{
    // Auto-repeats are ignored, so holding F toggles once. Other keys go to QDialog, where Escape
    // reaches reject.
    if (event->key() == Qt::Key_F && !event->isAutoRepeat()) {
        OnKey(event->key());
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- The playback loop ---

void CVidEditDlg::StartLoop()
{
    // An active timer is left alone rather than restarted.
    if (!m_loop.isActive())
        m_loop.start();
}

void CVidEditDlg::StopLoop() { m_loop.stop(); }

void CVidEditDlg::OnLoopTick()
{
    // Without a player the loop ends.
    if (!m_player) {
        StopLoop();
        return;
    }
    // Tick runs first, so the marker shows the position after the due frame.
    const bool running = m_player->Tick();
    // While full screen the bar is left alone.
    if (!m_player->fullScreen && m_player->HasMedia()) {
        // E.g. 12.3 seconds at 0.15 seconds per pixel truncates to 82, so the marker moves to left
        // + 82; MoveMarker clamps it to the bar.
        MoveMarker(kBarRect.left + int(std::trunc(m_player->CurrentPosition() / double(m_secondsPerPixel))));
        DrawBar();
    }
    // A paused, stopped or ended player ends the loop.
    if (!running)
        StopLoop();
}

void CVidEditDlg::MoveMarker(int x)
{
    // The 1-pixel marker stays on the bar, between its left and its last pixel.
    m_marker = movedTo(m_marker, std::clamp(x, kBarRect.left, kBarRect.right - 1));
}

// --- The position bar ---

float CVidEditDlg::MarkAt(int x) const { return float(x - kBarRect.left) * m_secondsPerPixel; }

void CVidEditDlg::OnBarPress(QMouseEvent* event)
{
    // Only the left button starts anything, and nothing does while a clip is written.
    if (event->button() != Qt::LeftButton || m_exporting)
        return;
    const QPoint p = event->position().toPoint();
    // A half-open test: the right and bottom edges count as outside.
    auto inside = [&](const Rect& r) { return p.x() >= r.left && p.x() < r.right && p.y() >= r.top && p.y() < r.bottom; };
    // Later tests win: a handle over the bar takes the press from seeking, and the end handle wins
    // where the two overlap. The press only picks the mode; nothing moves until OnBarMove.
    m_seeking = m_draggingStart = m_draggingEnd = false;
    if (inside(kBarRect))
        m_seeking = true;
    if (inside(m_startHandle)) {
        m_seeking = false;
        m_draggingStart = true;
    }
    if (inside(m_endHandle)) {
        m_seeking = m_draggingStart = false;
        m_draggingEnd = true;
    }
    DrawBar();
}

void CVidEditDlg::OnBarMove(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !m_player || !m_player->HasMedia() || m_exporting)
        return;
    if (!m_seeking && !m_draggingStart && !m_draggingEnd)
        return;
    // Clamped to the bar's pixels, so a drag left of the bar lands on its left.
    int x = std::clamp(event->position().toPoint().x(), kBarRect.left, kBarRect.right - 1);
    if (m_seeking) {
        // Seeking shows the single frame at that pixel and leaves the player paused.
        m_player->SetPosition(double(MarkAt(x)), false);
    } else if (m_draggingStart) {
        // The start handle's left edge stops at the end handle's centre; e.g. an end handle at 300
        // (centre 305) keeps the start at 305 or less. The mark is then set and its frame shown.
        x = std::min(x, centreX(m_endHandle));
        m_startHandle = movedTo(m_startHandle, x);
        m_player->startMark = double(MarkAt(x));
        m_player->SetPosition(m_player->startMark, false);
    } else {
        // Likewise, the end handle's left edge stays at or right of the start handle's centre.
        x = std::max(x, centreX(m_startHandle));
        m_endHandle = movedTo(m_endHandle, x);
        m_player->endMark = double(MarkAt(x));
        m_player->SetPosition(m_player->endMark, false);
    }
    // Every drag leaves the player paused, so the loop has nothing to tick.
    StopLoop();
    // The marker follows to the pixel just used.
    m_marker = movedTo(m_marker, x);
    DrawBar();
}

void CVidEditDlg::OnBarRelease(QMouseEvent*)
{
    // Releasing ends any seek or drag.
    m_seeking = m_draggingStart = m_draggingEnd = false;
    DrawBar();
}

void CVidEditDlg::DrawBar()
{
    // Each call repaints the whole bar window from scratch.
    QImage& surface = m_barWindow->surface();
    QPainter painter(&surface);
    // The background uses the dialog's window colour.
    painter.fillRect(QRect(QPoint(0, 0), m_barWindow->logicalSize()), palette().window().color());
    auto qrect = [](const Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); };
    painter.fillRect(qrect(kBarRect), QColor(100, 100, 100));
    painter.fillRect(qrect(m_marker), Qt::black);
    // A light strip under the handles covers every place either handle can reach; e.g. a 400-pixel
    // bar gives 411 pixels, from 2 before the bar's left to 8 past its right.
    painter.fillRect(QRect(kBarRect.left - 2, kBarRect.bottom + 2, m_endHandle.width() + kBarRect.width() + 1,
                           m_endHandle.height()),
                     QColor(192, 192, 192));
    for (const Rect& handle : {m_startHandle, m_endHandle}) {
        const QRect r = qrect(handle);
        painter.fillRect(r, Qt::white);
        // A raised frame: dark above and to the left, red below and to the right.
        painter.setPen(Qt::black);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(QColor(255, 0, 0));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }
    if (!m_exportText.empty()) {
        painter.setPen(QColor(230, 255, 230));
        // The text starts 4 pixels in from the bar's left.
        const QRect textBox = qrect(kBarRect).adjusted(4, 0, 0, 0);
        // The bar is refilled first, so the marker is hidden while export text shows.
        painter.fillRect(qrect(kBarRect), QColor(100, 100, 100));
        painter.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft, qs(m_exportText));
    }
    painter.end();
    // Asks the window to show the new surface.
    m_barWindow->invalidate();
}

// --- Export ---

void CVidEditDlg::OnExport()
{
    // Nothing to export without media, and only one export at a time.
    if (!m_player || !m_player->HasMedia() || m_exporting)
        return;
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Save;
    request.filter = kFilter;
    request.fileName = kDefaultName;
    request.defaultSuffix = "avi";
    // The picker starts in the collection's new folder when g_dirTree exists.
    if (g_dirTree)
        request.startFolder = g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kNewFolder);
    const platform::FileDialogResult chosen = platform::Services::filePicker().run(this, request);
    // A cancelled picker or an empty choice exports nothing.
    if (!chosen.accepted || chosen.files.empty())
        return;
    ExportTo(chosen.files.front());
}

void CVidEditDlg::ExportTo(const std::string& chosenPath)
{
    if (!m_player || !m_player->HasMedia() || m_exporting)
        return;
    // Equal marks are refused as well as crossed ones, since the clip between them would be empty.
    if (!(m_player->startMark < m_player->endMark)) {
        platform::messageBox(this, "The clip's start must come before its end: move the start handle to the left of the end handle.",
                             kCaption, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    // A clip never replaces a file that is already there.
    const std::string target = platform::makeUniquePath(chosenPath);
    // Playback and the marker stop for the length of the export.
    StopLoop();
    if (m_player->state == CVidEdit::kRunning)
        m_player->TogglePause();
    // SetBusy and m_exporting lock the controls, the bar, OK and a second export until the worker
    // ends; the cancel request starts clear.
    SetBusy(true);
    m_exporting = true;
    m_cancelExport = false;
    // The worker and the callbacks capture these locals by reference, which is why worker.join()
    // comes before the function returns.
    std::atomic<double> done{0.0};
    std::atomic<bool> finished{false};
    platform::ClipExportResult result;
    platform::ClipExportCallbacks callbacks;
    // The worker only stores the fraction; the poll timer below reads it on this thread.
    callbacks.progress = [&done](double fraction) { done = fraction; };
    // Set by Escape during the wait, or by Cancel through reject.
    callbacks.cancelled = [this] { return m_cancelExport.load(); };
    CVidEdit* player = m_player.get();
    std::thread worker([&] {
        result = player->ExportClip(target, callbacks);
        finished = true;
    });

    {
        // The dialog keeps painting while the clip is written; Escape stops it.
        platform::PumpScope scope(platform::PumpPolicy::NoteEscape);
        // A nested event loop keeps the dialog live until the worker sets finished.
        QEventLoop wait;
        QTimer poll;
        // Starting at -1 makes the first percentage always draw.
        int shown = -1;
        connect(&poll, &QTimer::timeout, &wait, [&] {
            if (scope.escapeSeen())
                m_cancelExport = true;
            // E.g. a fraction of 0.437 shows 43. The bar is redrawn only when the whole percent
            // changes.
            const int percent = int(std::trunc(done.load() * 100.0));
            if (percent != shown) {
                shown = percent;
                DrawExportText(kPercentText + std::to_string(percent));
            }
            if (finished)
                wait.quit();
        });
        // Polled every 20 ms.
        poll.start(20);
        DrawExportText(std::string(kPercentText) + "0");
        wait.exec();
    }
    worker.join();
    // The controls come back only after the worker has ended.
    m_exporting = false;
    SetBusy(false);

    if (result.written()) {
        DrawExportText(kCompleteText);
    } else {
        DrawExportText({});
        // Outcomes other than Failed clear the text without a message.
        if (result.outcome == platform::ClipExportResult::Outcome::Failed)
            platform::messageBox(this, "The clip could not be written to \"" + target + "\": " + result.error + ".",
                                 kCaption, platform::Buttons::Ok, platform::Icon::Warning);
    }
}

void CVidEditDlg::DrawExportText(const std::string& text)
{
    // An empty text lets this draw show the marker again.
    m_exportText = text;
    DrawBar();
}

void CVidEditDlg::SetBusy(bool busy)
{
    for (QWidget* child : findChildren<QWidget*>()) {
        // Only buttons, the topic box, the caption and the bar are switched; the video window and
        // the help tip are left as they are.
        if (child != m_videoWindow && child != m_helpTip.window() && child->isWidgetType() && child->parentWidget() != nullptr
            && (qobject_cast<QAbstractButton*>(child) || child == m_topicBox || child == m_caption || child == m_barWindow))
            child->setEnabled(!busy);
    }
    // Re-enabling every button would turn full screen on for a sound file, so it is switched off
    // again.
    if (!busy && m_player && m_player->audioOnly)
        m_fullScreen->setEnabled(false);
}

// --- Rank, topic, OK and Cancel ---

void CVidEditDlg::OnRank(int rank) { m_rank = rank; }

void CVidEditDlg::OnOK()
{
    // OK does nothing while a clip is written.
    if (m_exporting)
        return;
    StopLoop();
    // m_closing keeps OpenPlayer from making a player after OK.
    m_closing = true;
    m_copyOnlyResult = m_copyOnly->isChecked();
    // The item gets the topic, caption and rank only on OK; Cancel leaves it untouched.
    if (m_item) {
        m_item->topic = m_topicBox->currentText().toStdString();
        m_item->caption = m_caption->text().toStdString();
        m_item->rank = m_rank;
    }
    done(kResultOk);
}

void CVidEditDlg::reject()
{
    // Closing while a clip is written stops the export first; the dialog stays.
    if (m_exporting) {
        m_cancelExport = true;
        return;
    }
    StopLoop();
    done(kResultCancel);
}

void CVidEditDlg::done(int result)
{
    // Every close (OK, Cancel and Escape) comes through here. The loop stops and the player drops
    // its media and full-screen window before the dialog closes; the player object itself stays
    // until the destructor.
    StopLoop();
    if (m_player)
        m_player->Destroy();
    QDialog::done(result);
}
