#pragma once

#include <QImage>
#include <QPoint>
#include <QPointer>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "choose/CRankMgr.h"
#include "imaging/Img32.h"
#include "platform/FullScreen.h"
#include "platform/Geometry.h"
#include "platform/SurfaceDialog.h"
#include "shell/ScreenBars.h"

class CAssetBase;
class CBucketDisplay;
class CStatusInfoBar;
class CUIBar;
class QComboBox;
class QMenu;

// The CHOOSE screen: where new pictures and videos are judged. Three boxes side by side: the
// waiting strip (the files that wait in the folders to search), the show box (the one item
// being judged) and the judged strip. The user ranks, turns, edits and gives topics, moves
// items along with the input manager (CRankMgr), and leaves either to the main screen or to the
// USE screen with a new show; leaving files the judged items into the collection. Nothing else
// is ever filed: waiting files that were not judged stay where they are.
//
// Every bar comes from "RankMode.txt"; a bar's place among the layout's bars is its action
// (DoAction). The only standard control is the topic box over bar 39.
//
//     CRankDlg screen(owner, waitingWindow);
//     screen.exec();       // loads the waiting files at its first showing
//     screen.OnDestroy();  // files the judged items, writes the show hand-off (also run by the
//                          // destructor when nobody called it)
class CRankDlg : public platform::SurfaceDialog {
public:
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 740;

    // The bars' actions.
    enum Action : int {
        kActionMakeShow = 2,
        kActionAutoFix = 3,
        kActionQuit = 6,
        kActionThrowAway = 7,
        kActionEdit = 9,
        kActionQuitToo = 10,
        kActionFullScreen = 11,
        kActionAddFiles = 13,
        kActionMainScreen = 14,
        kActionMinimise = 19,
        kActionNext = 20,
        kActionOptions = 21,
        kActionBack = 22,
        kActionOneStar = 23,
        kActionTwoStars = 24,
        kActionThreeStars = 25,
        kActionBlueRibbon = 26,
        kActionHelp = 28,
        kActionTurnLeft = 32,
        kActionTurnRight = 33,
        kActionFileJudged = 36,
        kActionUndoEdits = 42,
        kActionUseScreen = 3001,
    };
    // The bar the topic box covers.
    static constexpr int kTopicBar = 39;
    static constexpr int kTipTimer = 2;
    static constexpr int kHelpCategory = 4;
    // Boxes the layout leaves out.
    static constexpr platform::Rect kDefaultSource{10, 10, 210, 600};
    static constexpr platform::Rect kDefaultShow{220, 10, 540, 330};
    static constexpr platform::Rect kDefaultDest{550, 10, 750, 600};
    // The strip along the top by which the window is dragged.
    static constexpr platform::Rect kDragStrip{0, 0, 360, 30};
    // The context menu's commands.
    static constexpr int kMenuOpenFolder = 32787;
    static constexpr int kMenuWallpaper = 32791;
    static constexpr int kMagnifierSide = 90;

    static constexpr char kLeaveQuestion[] =
        "You still have items that have not been sorted. Do you want to leave anyway?";
    // Asked instead when answering Yes ends the program (the quit bars, closing the window).
    static constexpr char kQuitQuestion[] =
        "You still have items that have not been sorted. Do you want to quit Quorvane anyway?";
    static constexpr char kItemsLeftMessage[] = "There are still items to be processed.";

    // The waiting window (the mode loop's "Setting up next mode") is hidden once the screen
    // shows its own progress.
    explicit CRankDlg(QWidget* parent = nullptr, QWidget* waitingWindow = nullptr);
    ~CRankDlg() override;

    void OnInitDialog();
    // Reads "RankMode.txt" once.
    void LoadLayout();
    // Creates the boxes on first use and fills the waiting strip with the waiting files that
    // are not on the screen yet, with progress; a key stops it.
    void LoadContent();
    void DoAction(int index);
    void EditCurrentItem();
    // The item panel shows the item (none: the show box's current item).
    void UpdateItemStatus(const CAssetBase* item = nullptr);
    void UpdateStatistics();
    // Items not judged yet ("Unprocessed assets": unranked) in the box, or in all three boxes
    // when none is given: the statistics and "File judged" count them alike.
    int CountUnprocessed(const CBucketDisplay* box = nullptr) const;
    // The rank buttons show the show box's item's rank: the one of its rank is lit (in the
    // accent, as the current choice is everywhere), the others are not. Called with every move
    // and every change of rank.
    void ShowItemRank();
    // True when the screen may be left: asked when waiting items or a judged item in the show
    // box would stay behind. quitting: Yes ends the program, and the question says so.
    bool ConfirmLeave(bool quitting = false);
    // Leaving: the judged items are filed, the collection saved, thrown-away files moved to
    // "_Delete", and for a new show the hand-off list written. Runs once.
    void OnDestroy();
    // The collection changed under the screen (an options run moved files back to the folders
    // to search, or threw items away): items whose files are gone leave the boxes, the files
    // that wait now join the waiting strip, and the topics are read again.
    void RebuildFromCollection();

    // The topic box.
    void ActivateTopicBox();
    void EndTopicEditing();
    // The topic chosen in the box (after a close-up), as typed (after an edit change), cleaned
    // of the characters a folder name cannot hold (after an edit update).
    void OnTopicCloseUp();
    void OnTopicEditChange();
    void OnTopicEditUpdate();
    // Selects the topic in the box (exactly; added first when it is not listed).
    void SelectTopic(const std::string& topic);
    void FillTopicBox();

    // Full-screen viewing of the show box (the manager's toggle calls these).
    void EnterFullScreenView();
    void LeaveFullScreenView();

    void RunMenuCommand(int command);

    CBucketDisplay* sourceBox() const { return m_source.get(); }
    CBucketDisplay* showBox() const { return m_show.get(); }
    CBucketDisplay* destBox() const { return m_dest.get(); }
    CRankMgr& manager() { return m_manager; }
    RankInputRecord& input() { return m_input; }
    CUIBar* bar(int index) const;
    int barCount() const { return m_bars.count(); }
    QComboBox* topicBox() const { return m_topicBox; }
    CStatusInfoBar* itemPanel() const { return m_itemPanel.get(); }
    CStatusInfoBar* statsPanel() const { return m_statsPanel.get(); }
    const platform::Rect& sourceRect() const { return m_sourceRect; }
    const platform::Rect& showRect() const { return m_showRect; }
    const platform::Rect& destRect() const { return m_destRect; }
    const platform::Rect& moreInfoRect() const { return m_moreInfoRect; }
    const platform::Rect& magnifierRect() const { return m_magnifierRect; }

    std::string currentTopic = "NO TOPIC";
    bool layoutLoaded = false;
    bool contentLoaded = false;
    bool ready = false;
    bool loading = false;
    bool fullScreen = false;
    bool topicBoxActive = false;
    bool magnifierActive = false;
    bool editorOpen = false;
    int tipInterval = 60000;
    // What leaving asks of the mode loop (also set in the application object when there is one).
    int nextMode = 7;
    int makeShowFlag = 0;

    void onTimer(int id) override;
    void onMessage(const platform::WindowMessage& message) override;

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    friend class CRankMgr;

    void AddLayoutRecord(const struct ModeLayoutItem& record);
    void CreateBoxes();
    // The topic box over its bar, in the window as the screen is drawn now.
    void PlaceTopicBox();
    // The whole screen: ground, bars, panels, boxes.
    void DrawScreen();
    void DrawBars();
    void RedrawFlaggedBars();
    // Sets the rank buttons' states from the show box's item; the buttons whose state changed.
    std::vector<CUIBar*> SetRankBars();
    // The first showing: the screen is drawn, then the waiting files load.
    void StartLoading();
    // The paths of the list that are on none of the three boxes, each once.
    std::vector<std::string> NotShown(const std::vector<std::string>& paths) const;
    // Makes items of the files and renders them on every core into the waiting strip, oldest
    // first, with progress; a key stops it. Returns the number of items added.
    int LoadFiles(const std::vector<std::string>& paths, bool managed);
    void AddWaitingItem(std::unique_ptr<CAssetBase> item, bool managed);
    void ShowProgress(int loaded, int total);
    void AddFiles();
    void Count(int action) const;
    void EndWithMode(int mode, bool makeShow);
    void FileJudged();
    void DropVanishedNewItems();
    // Removes the items whose files are no longer there from every box; their count.
    int DropItemsWithoutFiles();
    void StoreJudged();
    // The item on show, when it was given a rank, joins the judged items (a run ending on a
    // signal, where nobody is asked whether that judgement may go).
    void KeepShownJudgement();
    void TakeTopicFrom(const CAssetBase& item);
    void RankCurrent(int rank);
    void RunOptions();
    void StartTipTimer();
    void ShowTip();
    void WriteShowHandOff();

    void OnKeyDown(int virtualKey);
    void OnKeyUp(int virtualKey);
    void OnLButtonDown(platform::Point point);
    void OnLButtonUp(platform::Point point);
    void OnMouseMove(unsigned buttonFlags, platform::Point point);
    void OnContextMenu(platform::Point point);
    // The topic bar is pressed (the keys then type into it, not into the manager).
    bool TopicBarPressed() const;

    void MagnifierStep(platform::Point point);
    void DrawMagnifier(const platform::Rect& rect, const Img32& full, int px, int py);
    void RemoveMagnifier();

    // Declared before the boxes: the boxes' items may still be used by the manager's last
    // calls, never the other way round.
    CRankMgr m_manager;
    RankInputRecord m_input;
    ScreenBars m_bars;
    std::unique_ptr<CBucketDisplay> m_source;
    std::unique_ptr<CBucketDisplay> m_show;
    std::unique_ptr<CBucketDisplay> m_dest;
    platform::Rect m_sourceRect;
    platform::Rect m_showRect;
    platform::Rect m_destRect;
    std::string m_sourceName;
    std::string m_showName;
    std::string m_destName;
    platform::Rect m_moreInfoRect;
    std::string m_moreInfoName;
    std::unique_ptr<CStatusInfoBar> m_itemPanel;
    std::unique_ptr<CStatusInfoBar> m_statsPanel;
    QComboBox* m_topicBox = nullptr;  // a child of the window
    QPointer<QWidget> m_waitingWindow;
    platform::FullScreenHost m_fullScreenHost;

    // Keys whose press this window received: a release without its press (the press went to
    // the loading, or to another window) is no command.
    std::set<int> m_keysDown;
    bool m_dragging = false;
    QPoint m_dragStart;
    // What the magnifier shows: the show box's picture with its edits at its own size, kept
    // while the same item with the same edits stays in the box.
    std::unique_ptr<CAssetBase> m_magnifierSource;
    size_t m_magnifierEdits = 0;
    QImage m_magnifierBackground;
    platform::Rect m_magnifierRect;
    bool m_firstShow = true;
    bool m_destroyed = false;
};
