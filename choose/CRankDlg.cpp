// The CHOOSE screen: start-up, the layout, drawing, the mouse and the keys, the magnifier and
// the timers. The actions, the topic box and leaving are in CRankDlgActions.cpp, the loading
// of the waiting files in CRankDlgLoad.cpp.

#include "choose/CRankDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <vector>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "platform/VirtualKeys.h"
#include "platform/WindowMessages.h"
#include "shell/BitmapScreen.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CUIBar.h"
#include "shell/CollectionChanges.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"
#include "shell/Wallpaper.h"

using platform::Point;
using platform::clientPoint;
using platform::Rect;
namespace vk = platform::vk;

namespace {

// LoadLayout looks this name up in the system folder.
constexpr char kLayoutFile[] = "RankMode.txt";
// The four text-box names are compared with the text-box records' names, ignoring ASCII case, in
// AddLayoutRecord.
constexpr char kTipBox[] = "ranktextboxHELPCONTENTBOX";
constexpr char kMoreInfoBox[] = "ranktextboxMOREFILEINFOBOX";
constexpr char kItemBox[] = "ranktextboxSTATUS_ISTATUS";
constexpr char kStatsBox[] = "ranktextboxSTATUS_MSTATUS";
// The magnifier's centre lies this far up and left of the pointer.
constexpr int kMagnifierReach = 45;

// The rank buttons and the rank each gives.
struct RankBar {
    int action;
    int rank;
};
// SetRankBars lights the bar whose rank equals the shown item's rank and unlights all the others.
constexpr RankBar kRankBars[] = {{CRankDlg::kActionOneStar, kRankOneStar},
                                 {CRankDlg::kActionTwoStars, kRankTwoStars},
                                 {CRankDlg::kActionThreeStars, kRankThreeStars},
                                 {CRankDlg::kActionBlueRibbon, kRankBlueRibbon},
                                 {CRankDlg::kActionThrowAway, kRankThrowAway}};

Rect rectOf(const ModeLayoutItem& record) { return Rect{record.left, record.top, record.right, record.bottom}; }

}  // namespace

// The wait cursor stays up for the whole set-up and is restored only after OnInitDialog.
CRankDlg::CRankDlg(QWidget* parent, QWidget* waitingWindow) : SurfaceDialog(parent), m_waitingWindow(waitingWindow)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    shell::frameScreen(*this, kWidth, kHeight, false);
    tipInterval = g_helpDuration;

    // The topic box starts hidden and disabled; LoadLayout shows it only when the layout has a
    // topic bar.
    m_topicBox = new QComboBox(this);
    m_topicBox->setEditable(true);
    m_topicBox->setInsertPolicy(QComboBox::NoInsert);
    m_topicBox->setEnabled(false);
    m_topicBox->hide();
    // Both the combo and its line edit are filtered, so Enter and Escape are caught wherever the
    // typing focus sits.
    m_topicBox->installEventFilter(this);
    m_topicBox->lineEdit()->installEventFilter(this);
    QPalette palette = m_topicBox->palette();
    palette.setColor(QPalette::Base, look::qColour(look::kField));
    palette.setColor(QPalette::Text, look::qColour(look::kFieldText));
    palette.setColor(QPalette::Button, look::qColour(look::kField));
    palette.setColor(QPalette::ButtonText, look::qColour(look::kFieldText));
    m_topicBox->setPalette(palette);
    connect(m_topicBox, &QComboBox::activated, this, [this](int) { OnTopicCloseUp(); });
    // textEdited fires only for typing, not for setEditText, so filling the box in code starts no
    // topic update.
    connect(m_topicBox->lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        OnTopicEditUpdate();
        OnTopicEditChange();
    });

    // An options run opened from here changes the collection under the boxes.
    connect(&shell::collectionChanges(), &shell::CollectionChanges::changed, this, [this] { RebuildFromCollection(); },
            Qt::QueuedConnection);

    OnInitDialog();
    QApplication::restoreOverrideCursor();
}

// The display boxes are detached from the manager before they are destroyed, so the manager holds
// no pointers to them. They go before the bars and the text panels, all while this window still
// exists.
CRankDlg::~CRankDlg()
{
    OnDestroy();
    timers().killAll();
    m_magnifierBackground = QImage();
    // The boxes and bars draw into this window: they go before it does.
    m_manager.SetBoxes(nullptr, nullptr, nullptr);
    m_source.reset();
    m_show.reset();
    m_dest.reset();
    m_bars.clear();
    m_itemPanel.reset();
    m_statsPanel.reset();
}

void CRankDlg::OnInitDialog()
{
    // The manager is given the input record's address before the record is reset in place, so the
    // pointer it holds stays valid.
    m_manager.SetInput(&m_input);
    m_manager.SetScreen(this);
    if (!layoutLoaded)
        LoadLayout();
    m_input = RankInputRecord{};
    // -1 means no key has been seen yet.
    m_input.lastKey = -1;
    if (g_helpSystem) {
        g_helpSystem->PickItem(-1, kHelpCategory);
        StartTipTimer();
    }
    shell::setProgramIcon(*this);
    setWindowTitle(QString::fromLatin1(constants::kTitleChoose));
    FillTopicBox();
    setFocus();
}

// A tip interval of zero or less falls back to 60000 ms.
void CRankDlg::StartTipTimer() { timers().set(kTipTimer, tipInterval > 0 ? tipInterval : 60000); }

// --- The layout --------------------------------------------------------------------------------

void CRankDlg::LoadLayout()
{
    m_bars.clear();
    // Without a directory tree layoutLoaded stays false, so a later OnInitDialog tries again. A
    // missing file shows its path in a message box and leaves the screen without bars, but still
    // counts as loaded.
    if (!g_dirTree)
        return;
    const std::string path = g_dirTree->systemFolder + "/" + kLayoutFile;
    if (!platform::isRegularFile(path)) {
        platform::messageBox(this, path, constants::kTitleChoose);
    } else {
        for (const ModeLayoutItem& record : shell::readLayoutFile(path))
            AddLayoutRecord(record);
    }
    layoutLoaded = true;
    // A rank button stays lit while it is the item's rank; a click lights nothing by itself.
    for (const RankBar& r : kRankBars) {
        if (CUIBar* rankBar = bar(r.action))
            rankBar->toggleMode = true;
    }
    // The combo is shown only when the layout defines the topic bar, and it is placed over that
    // bar's bounds.
    if (bar(kTopicBar)) {
        PlaceTopicBox();
        m_topicBox->show();
    }
}

void CRankDlg::PlaceTopicBox()
{
    if (const CUIBar* topic = bar(kTopicBar)) {
        const Rect r = topic->bounds;
        // The bar's rectangle is in the screen's own coordinates and is converted to window
        // coordinates for the widget.
        m_topicBox->setGeometry(toWindow(QRect(r.left, r.top, r.width(), r.height())));
    }
}

void CRankDlg::resizeEvent(QResizeEvent* event)
{
    SurfaceDialog::resizeEvent(event);
    // In full screen the combo is left where it is.
    if (layoutLoaded && !fullScreen)
        PlaceTopicBox();
}

void CRankDlg::AddLayoutRecord(const ModeLayoutItem& record)
{
    const Rect rect = rectOf(record);
    // Buttons, art and texts become bars. The three box kinds only record their rect and name for
    // CreateBoxes. Text boxes are matched by name below, and other kinds, like text boxes with no
    // matching name, are dropped.
    switch (record.kind) {
    case kLayoutButton:
    case kLayoutArt:
    case kLayoutText:
        m_bars.add(record, this).redraw = true;
        return;
    case kLayoutShowBox:
        m_showRect = rect;
        m_showName = record.name;
        return;
    case kLayoutSourceBox:
        m_sourceRect = rect;
        m_sourceName = record.name;
        return;
    case kLayoutDestBox:
        m_destRect = rect;
        m_destName = record.name;
        return;
    case kLayoutTextBox: break;
    default: return;
    }
    if (platform::equalNoCase(record.name, kTipBox)) {
        shell::placeHelpTip(rect, this);
    } else if (platform::equalNoCase(record.name, kMoreInfoBox)) {
        m_moreInfoRect = rect;
        m_moreInfoName = record.name;
    } else if (platform::equalNoCase(record.name, kItemBox)) {
        m_itemPanel = shell::makeTextPanel(rect, this);
    } else if (platform::equalNoCase(record.name, kStatsBox)) {
        m_statsPanel = shell::makeTextPanel(rect, this);
    }
}

CUIBar* CRankDlg::bar(int index) const { return m_bars.at(index); }

void CRankDlg::CreateBoxes()
{
    auto itemAreaSize = [](const CBucketDisplay& box, int& w, int& h) {
        w = box.ItemAreaWidth();
        h = box.ItemAreaHeight();
    };
    // Each of the three boxes is built only once; later calls only register them with the manager
    // again.
    if (!m_dest) {
        m_dest = std::make_unique<CBucketDisplay>();
        m_dest->alignment = CBucketDisplay::kAlignLeft;
        m_dest->currentGoesFirst = true;
        m_dest->fillPastBuffer = false;
        // A layout rect with zero or negative width falls back to the built-in default.
        m_dest->Attach(this, true, false, false, "", true, m_destRect.width() > 0 ? m_destRect : kDefaultDest);
        int w = 0, h = 0;
        itemAreaSize(*m_dest, w, h);
        // The marker is placed by the item area's width: with an area 600 wide it spans x from 466
        // to 476 over the area's full height.
        m_dest->markers[0] = Rect{w - 134, 0, w - 124, h};
    }
    if (!m_show) {
        m_show = std::make_unique<CBucketDisplay>();
        m_show->Attach(this, true, false, true, "", true, m_showRect.width() > 0 ? m_showRect : kDefaultShow);
    }
    if (!m_source) {
        m_source = std::make_unique<CBucketDisplay>();
        m_source->alignment = CBucketDisplay::kAlignRight;
        m_source->currentGoesFirst = true;
        m_source->fillPastBuffer = false;
        m_source->Attach(this, true, false, false, "", true, m_sourceRect.width() > 0 ? m_sourceRect : kDefaultSource);
        int w = 0, h = 0;
        itemAreaSize(*m_source, w, h);
        m_source->markers[0] = Rect{w - 131, 0, w - 122, h};
    }
    m_manager.SetBoxes(m_source.get(), m_show.get(), m_dest.get());
}

// --- Drawing -----------------------------------------------------------------------------------

void CRankDlg::showEvent(QShowEvent* event)
{
    SurfaceDialog::showEvent(event);
    // Boxes are built and drawn on the first show only.
    if (!m_firstShow)
        return;
    m_firstShow = false;
    CreateBoxes();
    DrawScreen();
    // The loading pumps events: it starts once the first showing is over, never inside it.
    QTimer::singleShot(0, this, [this] { StartLoading(); });
}

void CRankDlg::StartLoading()
{
    // Guards against a second call once content is in.
    if (contentLoaded)
        return;
    LoadContent();
    // Set only after the load, so that mouse and key handlers ignore input until the boxes are
    // filled.
    ready = true;
    // The bars are drawn again, and the boxes over them.
    DrawScreen();
    if (m_waitingWindow)
        m_waitingWindow->hide();
    activateWindow();
    setFocus();
}

void CRankDlg::DrawScreen()
{
    // Rank lights are set before anything draws. In full screen only the boxes are drawn, with no
    // ground, bars, panels or tip.
    SetRankBars();
    if (!fullScreen) {
        surface().fill(look::qColour(look::kGround));
        for (const auto& element : m_bars.all()) {
            // Every bar is flagged, so the passes in DrawBars draw them all.
            element->owner = this;
            element->redraw = true;
        }
        DrawBars();
        if (contentLoaded) {
            UpdateItemStatus();
            UpdateStatistics();
        } else if (m_statsPanel) {
            m_statsPanel->Draw();
        }
        if (g_helpSystem)
            g_helpSystem->ShowTip(this);
    }
    for (CBucketDisplay* box : {m_source.get(), m_show.get(), m_dest.get()}) {
        if (box)
            box->Draw();
    }
    invalidate();
}

void CRankDlg::DrawBars()
{
    // The topic box covers its bar: that one is never drawn.
    const auto& bars = m_bars.all();
    // The skipped index is kTopicBar. When there are no more bars than that, it equals the bar
    // count and so matches no bar.
    const size_t covered = bars.size() > size_t(kTopicBar) ? size_t(kTopicBar) : bars.size();
    // Four passes paint in order, so each later pass covers the earlier ones: art first, then
    // normal bars, then hovered bars, then pressed bars together with lit toggles. A lit toggle is
    // drawn even without its redraw flag.
    auto each = [&](auto drawIf) {
        for (size_t i = 0; i < bars.size(); ++i) {
            CUIBar& element = *bars[i];
            if (i != covered && drawIf(element))
                element.Draw();
        }
    };
    const auto toggledOn = [](const CUIBar& e) { return e.toggleMode && e.toggleState; };
    each([](const CUIBar& e) { return e.redraw && e.kind == kLayoutArt; });
    each([&](const CUIBar& e) { return e.redraw && e.state == CUIBar::kStateNormal && !toggledOn(e); });
    each([&](const CUIBar& e) { return e.redraw && e.state == CUIBar::kStateHover && !toggledOn(e); });
    each([&](const CUIBar& e) {
        return (e.redraw && e.kind != kLayoutArt && e.state == CUIBar::kStatePressed) || toggledOn(e);
    });
}

void CRankDlg::RedrawFlaggedBars()
{
    if (!fullScreen)
        DrawBars();
}

void CRankDlg::Count(int action) const
{
    if (g_helpSystem)
        g_helpSystem->CountAction(action);
}

std::vector<CUIBar*> CRankDlg::SetRankBars()
{
    // With no show box or no current item, every rank bar is unlit.
    const CAssetBase* item = m_show ? m_show->GetCurrentItem() : nullptr;
    std::vector<CUIBar*> changed;
    for (const RankBar& r : kRankBars) {
        CUIBar* rankBar = bar(r.action);
        const bool lit = item && item->rank == r.rank;
        // Only bars whose lit state actually flips are returned, so ShowItemRank redraws no more
        // than those.
        if (rankBar && rankBar->toggleState != lit) {
            rankBar->toggleState = lit;
            changed.push_back(rankBar);
        }
    }
    return changed;
}

void CRankDlg::ShowItemRank()
{
    for (CUIBar* rankBar : SetRankBars()) {
        if (!fullScreen)
            rankBar->Draw();
    }
}

void CRankDlg::UpdateItemStatus(const CAssetBase* item)
{
    ShowItemRank();
    // The rank bars are updated even when the status panel is skipped for being unloaded, full
    // screen or missing.
    if (!contentLoaded || !m_show || fullScreen || !m_itemPanel)
        return;
    // A null argument means the show box's current item.
    m_itemPanel->SetItemInfo(item ? item : m_show->GetCurrentItem());
    m_itemPanel->Draw();
    if (g_helpSystem)
        g_helpSystem->ShowTip(this);
}

void CRankDlg::UpdateStatistics()
{
    ShowItemRank();
    if (!m_statsPanel)
        return;
    int counts[2] = {};  // blue ribbon, three stars
    for (CBucketDisplay* box : {m_source.get(), m_show.get(), m_dest.get()}) {
        for (int i = 0; box && i < box->GetCount(); ++i) {
            const int rank = box->GetAt(i)->rank;
            // The comparisons count as 0 or 1, so each item adds to at most one of the two counts.
            counts[0] += rank == kRankBlueRibbon;
            counts[1] += rank == kRankThreeStars;
        }
    }
    m_statsPanel->lines = {"Blue Ribbon assets: " + std::to_string(counts[0]),
                           "Three Star assets: " + std::to_string(counts[1]),
                           "Unprocessed assets: " + std::to_string(CountUnprocessed())};
    m_statsPanel->Draw();
}

// A null argument counts the unranked items in all three boxes; otherwise only the given box is
// counted.
int CRankDlg::CountUnprocessed(const CBucketDisplay* only) const
{
    int count = 0;
    for (const CBucketDisplay* box : {m_source.get(), m_show.get(), m_dest.get()}) {
        if (only && box != only)
            continue;
        for (int i = 0; box && i < box->GetCount(); ++i)
            count += box->GetAt(i)->rank == kRankUnranked;
    }
    return count;
}

void CRankDlg::ShowTip()
{
    if (g_helpSystem && g_helpSystem->tipsEnabled && !fullScreen)
        g_helpSystem->ShowTip(this);
}

// --- Timers and messages -----------------------------------------------------------------------

void CRankDlg::onTimer(int id)
{
    // Each tick picks a fresh tip from this screen's category, but only while tips are enabled.
    if (id == kTipTimer && g_helpSystem && g_helpSystem->tipsEnabled) {
        g_helpSystem->PickItem(-1, kHelpCategory);
        ShowTip();
    }
    // The move animations' watch stops once both have ended.
    if (!m_manager.CheckAnimations())
        timers().kill(CRankMgr::kAnimationTimer);
}

void CRankDlg::onMessage(const platform::WindowMessage& message)
{
    // The end of a move animation shows the current tip.
    if (message.message() == platform::kWmUser201AnimationEnded)
        ShowTip();
}

// --- The mouse ---------------------------------------------------------------------------------

void CRankDlg::mousePressEvent(QMouseEvent* event)
{
    const Point point = clientPoint(event->position());
    event->accept();
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(point);
    else if (event->button() == Qt::RightButton)
        OnContextMenu(point);
}

void CRankDlg::mouseReleaseEvent(QMouseEvent* event)
{
    const Point point = clientPoint(event->position());
    event->accept();
    if (event->button() == Qt::LeftButton) {
        OnLButtonUp(point);
    } else if (event->button() == Qt::RightButton && ready) {
        m_input.rightHeld = 0;
        m_input.rightReleased = 1;
        m_input.releasePoint = point;
    } else if (event->button() == Qt::MiddleButton && ready) {
        m_input.middleHeld = 0;
        m_input.middleReleased = 1;
        m_input.releasePoint = point;
        m_manager.ProcessInput();
    }
}

void CRankDlg::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    OnMouseMove(platform::mouseButtonFlags(event->buttons()), clientPoint(event->position()));
}

void CRankDlg::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    // A double click is handled as one more press on the bars, and only for the left button.
    if (!ready || fullScreen || event->button() != Qt::LeftButton)
        return;
    m_bars.press(clientPoint(event->position()));
    RedrawFlaggedBars();
}

// Wheel events are taken and ignored.
void CRankDlg::wheelEvent(QWheelEvent* event) { event->accept(); }

void CRankDlg::leaveEvent(QEvent* event)
{
    // Hover ends when the pointer leaves the window.
    if (ready && !fullScreen) {
        m_bars.leave();
        RedrawFlaggedBars();
    }
    SurfaceDialog::leaveEvent(event);
}

void CRankDlg::OnLButtonDown(Point point)
{
    // While loading, and before ready, presses are dropped, except that in full screen the manager
    // still receives them.
    if (!ready || fullScreen || loading) {
        // Full screen, the keys' manager still hears the button.
        if (ready && fullScreen)
            m_manager.OnLButtonDown(CUIBar::kLeftButton, point);
        return;
    }
    // A press on the topic bar opens the combo for typing and goes no further.
    if (CUIBar* topic = bar(kTopicBar); topic && topic->bounds.contains(point)) {
        ActivateTopicBox();
        return;
    }
    if (topicBoxActive)
        EndTopicEditing();
    m_manager.OnLButtonDown(CUIBar::kLeftButton, point);
    for (const auto& element : m_bars.all()) {
        element->OnLButtonDown(point);
        // Pressing a text bar that shows the no-topic text counts as an assign-topic action for
        // the help system.
        if (element->textBar && element->state == CUIBar::kStatePressed && element->text == constants::kNoTopic)
            Count(CHelpSystem::kSortAssignTopic);
    }
    RedrawFlaggedBars();
    // A press in the drag strip starts moving the whole window.
    if (kDragStrip.contains(point)) {
        m_dragging = true;
        m_dragStart = QPoint(point.x, point.y);
    }
    // The magnifier starts when the press lands in the show box's layout rect or in its current
    // area.
    if (m_showRect.contains(point) || (m_show && m_show->area.contains(point))) {
        magnifierActive = true;
        MagnifierStep(point);
    }
}

void CRankDlg::OnLButtonUp(Point point)
{
    if (!ready)
        return;
    m_manager.OnLButtonUp(point);
    // -1 means no bar was clicked. The action runs only after the drag and magnifier states are
    // cleared.
    int clicked = -1;
    if (!fullScreen) {
        clicked = m_bars.release(point);
        RedrawFlaggedBars();
    }
    m_dragging = false;
    magnifierActive = false;
    if (clicked >= 0)
        DoAction(clicked);
}

void CRankDlg::OnMouseMove(unsigned flags, Point point)
{
    if (!ready)
        return;
    m_manager.OnMouseMove(flags, point);
    if (fullScreen)
        return;
    // The magnifier follows the pointer only while the left button is held; any other move removes
    // it.
    if (magnifierActive && (flags & CUIBar::kLeftButton))
        MagnifierStep(point);
    else
        RemoveMagnifier();
    m_bars.move(flags, point);
    RedrawFlaggedBars();
    if (m_dragging && (flags & CUIBar::kLeftButton))
        move(pos() + QPoint(point.x, point.y) - m_dragStart);
}

void CRankDlg::OnContextMenu(Point point)
{
    // The menu opens only over a show box that holds at least one item.
    if (!m_show || m_show->GetCount() == 0 || !m_show->area.contains(point))
        return;
    QMenu menu(this);
    menu.addAction(QStringLiteral("Set Image as Wallpaper"), this, [this] { RunMenuCommand(kMenuWallpaper); });
    menu.addAction(QStringLiteral("Open enclosing Folder..."), this, [this] { RunMenuCommand(kMenuOpenFolder); });
    menu.exec(globalFromLogical(QPoint(point.x, point.y)));
}

void CRankDlg::RunMenuCommand(int command)
{
    CAssetBase* item = m_show ? m_show->GetCurrentItem() : nullptr;
    if (!item || !g_dirTree)
        return;
    // The command acts on the show box's current item; nothing happens without one or without a
    // directory tree.
    if (command == kMenuWallpaper)
        shell::setWallpaperOrTell(this, *item);
    else if (command == kMenuOpenFolder)
        g_dirTree->ExploreFolderOf(item->path);
}

// --- The magnifier -----------------------------------------------------------------------------

void CRankDlg::MagnifierStep(Point point)
{
    CAssetBase* item = m_show && m_show->GetCount() > 0 ? m_show->GetAt(0) : nullptr;
    // With kMagnifierReach at 45, the centre sits 45 up and 45 left of the pointer, the middle of
    // the 90×90 square drawn below.
    const Point centre{point.x - kMagnifierReach, point.y - kMagnifierReach};
    if (!item || item->GetType() != CAssetBase::kTypeImage || !item->displayImage.hasPixels() || !magnifierActive ||
        !m_show->area.contains(centre)) {
        RemoveMagnifier();
        return;
    }
    // The picture as the edits make it, at its own size, made once while it stays in the box.
    if (!m_magnifierSource || m_magnifierSource->guid != item->guid || m_magnifierEdits != item->edits.size()) {
        m_magnifierSource = CAssetBase::CopyByKind(*item);
        m_magnifierEdits = item->edits.size();
        m_magnifierSource->FreeAll();
        if (!m_magnifierSource->LoadFull() || !m_magnifierSource->EnsureRendered(item->editedWidth, item->editedHeight)) {
            m_magnifierSource.reset();
            RemoveMagnifier();
            return;
        }
        // Only the full picture is freed; the rendered display image is kept for the magnifier.
        m_magnifierSource->FreeFull();
    }
    const Img32& full = m_magnifierSource->displayImage;
    // Where the picture lies in the box (its display image may hold the device pixels).
    const Rect fit = item->FitRect(m_show->ItemAreaWidth(), m_show->ItemAreaHeight())
                         .translated(m_show->itemArea.left, m_show->itemArea.top);
    if (!fit.contains(centre) || fit.isEmpty()) {
        RemoveMagnifier();
        return;
    }
    // The centre's fraction across the fitted picture picks the source pixel. For example, 150
    // into a fit 300 wide gives 0.5, which is pixel 2000 of a picture 4000 wide.
    const float fx = float(centre.x - fit.left) / float(fit.width());
    const float fy = float(centre.y - fit.top) / float(fit.height());
    const int px = int(fx * float(full.width()));
    const int py = int(fy * float(full.height()));
    DrawMagnifier(Rect{point.x - 2 * kMagnifierReach, point.y - 2 * kMagnifierReach, point.x, point.y}, full, px, py);
}

void CRankDlg::DrawMagnifier(const Rect& rect, const Img32& full, int px, int py)
{
    // The magnifier stays inside the show box.
    const Rect& box = m_show->area;
    // The square is clipped to the show box's area.
    const Rect clipped{std::max(rect.left, box.left), std::max(rect.top, box.top), std::min(rect.right, box.right),
                       std::min(rect.bottom, box.bottom)};
    // The old magnifier is removed first, so that the grab below saves the bare background.
    RemoveMagnifier();
    if (clipped.isEmpty())
        return;
    const int w = clipped.width();
    const int h = clipped.height();
    // What it covers goes back as it was, at the surface's own pixels.
    m_magnifierBackground = grabDevice(QRect(clipped.left, clipped.top, w, h));
    if (m_magnifierBackground.isNull())
        return;
    m_magnifierRect = clipped;

    // Pixel (x, y) of the magnifier shows the picture's pixel (px - 45 + x, py - 45 + y); what
    // lies past the picture shows the box's own background. A black frame goes round it.
    std::vector<uint32_t> block(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const int my = clipped.top + y - rect.top;
        for (int x = 0; x < w; ++x) {
            const int mx = clipped.left + x - rect.left;
            uint32_t value = CBucketDisplay::kSingleItemBackground;
            // Positions outside the picture keep the box's background colour.
            const int sx = px - kMagnifierReach + mx;
            const int sy = py - kMagnifierReach + my;
            if (sx >= 0 && sy >= 0 && sx < full.width() && sy < full.height())
                value = full.pixel(sx, sy);
            // The frame follows the unclipped square's edges, so a side cut off by the box shows
            // no frame.
            if (mx == 0 || my == 0 || mx == rect.width() - 1 || my == rect.height() - 1)
                value = 0;
            block[size_t(y) * size_t(w) + size_t(x)] = value;
        }
    }
    blitDib(clipped.left, clipped.top, block.data(), w, h, platform::RowOrder::TopDown);
}

void CRankDlg::RemoveMagnifier()
{
    // With nothing saved, the rect is only forgotten and nothing is restored.
    if (m_magnifierRect.isEmpty() || m_magnifierBackground.isNull()) {
        m_magnifierRect = Rect{};
        return;
    }
    restoreDevice(QRect(m_magnifierRect.left, m_magnifierRect.top, m_magnifierRect.width(), m_magnifierRect.height()),
                  m_magnifierBackground);
    m_magnifierBackground = QImage();
    m_magnifierRect = Rect{};
}

// --- The keys ----------------------------------------------------------------------------------

void CRankDlg::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    // A key held down judges once: its repeats are dropped.
    if (event->isAutoRepeat())
        return;
    // F1 is the help, wherever the focus is on the screen; it never reaches the judging.
    if (event->key() == Qt::Key_F1) {
        DoAction(kActionHelp);
        return;
    }
    const std::optional<platform::KeyMessage> key = platform::keyMessageFor(*event);
    if (!key)
        return;
    // Recorded so that keyReleaseEvent can tell its own presses from presses made elsewhere.
    m_keysDown.insert(key->virtualKey);
    OnKeyDown(key->virtualKey);
}

void CRankDlg::keyReleaseEvent(QKeyEvent* event)
{
    event->accept();
    const std::optional<platform::KeyMessage> key = platform::keyMessageFor(*event);
    if (!key || key->autoRepeat)
        return;
    // A release whose press went elsewhere (it stopped the loading, or was typed into the
    // topic box) is no command.
    if (m_keysDown.erase(key->virtualKey) == 0)
        return;
    OnKeyUp(key->virtualKey);
}

// While the topic bar is pressed, keys go to the bars only and the manager does not receive them.
bool CRankDlg::TopicBarPressed() const
{
    const CUIBar* topic = bar(kTopicBar);
    return topic && topic->state == CUIBar::kStatePressed;
}

void CRankDlg::OnKeyDown(int virtualKey)
{
    if (!ready || loading)
        return;
    if (!fullScreen) {
        for (const auto& element : m_bars.all()) {
            element->OnKeyDown(virtualKey);
            // A pressed text bar takes the combo's text as the current topic and sets it on the
            // show box's current item, if there is one.
            if (element->textBar && element->state == CUIBar::kStatePressed) {
                currentTopic = m_topicBox->currentText().toStdString();
                if (m_show && m_show->GetCount() > 0)
                    m_show->SetCurrentTopic(currentTopic);
            }
        }
    }
    if (!TopicBarPressed())
        m_manager.OnKeyDown(virtualKey);
}

void CRankDlg::OnKeyUp(int virtualKey)
{
    if (!ready || loading)
        return;
    if (!TopicBarPressed())
        m_manager.OnKeyUp(virtualKey);
}

bool CRankDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Enter closes up the box and Escape ends the editing. Both are consumed; all other keys pass
    // on.
    if ((watched == m_topicBox || watched == m_topicBox->lineEdit()) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter ends the typing; the manager never hears it.
            OnTopicCloseUp();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            EndTopicEditing();
            return true;
        }
    }
    return SurfaceDialog::eventFilter(watched, event);
}
