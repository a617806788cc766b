#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DeviceContext.h"
#include "platform/Geometry.h"
#include "shell/Look.h"

namespace platform {
class WindowSurface;
}
class CStatusInfoBar;

// The help tips: short texts shown in a panel of each screen, chosen from "HelpContents.txt"
// of the system folder, and the counts of what the user did, kept with the last two tips shown
// in "HelpData.txt" of the data folder across runs. One process-wide object (g_helpSystem),
// created at start-up and deleted at exit.
class CHelpSystem {
public:
    static constexpr int kActionCount = 36;
    // Where a tip may be chosen at random; the start tips are never chosen so.
    static constexpr int kFlagUseScreen = 0x02;
    static constexpr int kFlagChooseScreen = 0x04;
    static constexpr int kFlagImageEditor = 0x08;
    static constexpr int kFlagVideoEditor = 0x10;
    static constexpr int kFlagStartFilesWaiting = 0x20;
    static constexpr int kFlagStartNoFiles = 0x40;
    static constexpr int kFieldCount = 21;

    // The action ids the screens count.
    enum Action {
        kSortMoveAssetForward = 0,
        kSortMoveAssetBackward,
        kSortRankOneStar,
        kSortRankTwoStars,
        kSortRankThreeStars,
        kSortRankBlueRibbon,
        kSortRankThrowaway,
        kSortRotate90,
        kSortAutoFix,
        kSortDeleteAsset,
        kSortAssignTopic,
        kSortReRank,
        kSortEdit,
        kSortMakeSlideshow,
        kSortBrowse,
        kSortFullScreen,
        kSShowPreview,
        kSShowMoveRight,
        kSShowMoveLeft,
        kSShowDelete,
        kSShowAssignTitle,
        kSShowTransition,
        kSShowOpenDifferent,
        kSShowCreateNew,
        kSShowMoreOptions,
        kSShowAddSelected,
        kSShowAddAll,
        kSShowZoomIn,
        kSShowZoomOut,
        kSShowRankFilterOneStar,
        kSShowRankFilterTwoStars,
        kSShowRankFilterThreeStars,
        kSShowRankFilterBlueRibbon,
        kSShowRankFilterUnprocessed,
        kSShowPaint,
        kSShowReset,
    };

    // One tip, its fields in file order. The four numbers after the text, the two further
    // texts, the "true" flag and the last number are kept as read; nothing uses them.
    struct HlpContentItem {
        std::string text;
        std::string heading;
        int numbers[4] = {};
        std::string fontFace;
        int fontSize = 0;
        platform::ColourRef colour;
        std::string extra1;
        std::string extra2;
        std::string picture;  // a filmstrip script; empty for none
        platform::Rect pictureRect;  // relative to the panel's top-left corner
        bool trueFlag = false;
        std::string link;
        int flags = 0;
        int last = 0;
    };

    // A tip that names no font of its own is drawn in the screens' typeface. Whatever its
    // colour, a tip is shown in a colour that reads on its panel (look::readableTextOn).
    static constexpr const char* kDefaultFont = look::kTypeface;
    static constexpr int kDefaultFontSize = 10;
    static constexpr platform::ColourRef kDefaultColour = platform::colourRef(58, 55, 36);

    // Reads "HelpContents.txt" and "HelpData.txt", seeds the random source with the time and
    // switches tips on.
    CHelpSystem();
    // Writes "HelpData.txt".
    virtual ~CHelpSystem();
    CHelpSystem(const CHelpSystem&) = delete;
    CHelpSystem& operator=(const CHelpSystem&) = delete;

    // The tips of a contents text: records of 21 fields, each ended by "~" or by a run of line
    // breaks; a line beginning with "#" where a record would begin is a comment.
    static std::vector<std::unique_ptr<HlpContentItem>> ParseContents(std::string_view text);

    void LoadContents(const std::string& path);
    void LoadHelpData(const std::string& path);
    // The same from the files' text.
    void SetContents(std::string_view text);
    void ReadHelpData(std::string_view text);
    bool SaveHelpData(const std::string& path) const;
    // The text SaveHelpData writes.
    std::string HelpDataText() const;

    // The window's tip panel, created on first use; FindTipBar never creates one. A panel
    // goes when its window does.
    CStatusInfoBar* GetTipBar(platform::WindowSurface* window);
    CStatusInfoBar* FindTipBar(const platform::WindowSurface* window);
    void SetTipRect(const platform::Rect& rect, platform::WindowSurface* window);
    void SetTipColor(const platform::WindowSurface* window, int red, int green, int blue);

    // Chooses the current tip and returns its text. Mode 0: the start tip the flags name
    // (0x20 files waiting, 0x40 none); below 0: a random tip of the flags' screens that is
    // neither of the last two shown; above 0: that tip.
    std::string PickItem(int mode, int flags);
    // Shows the current tip (a random one when none is current) in the window's panel, its
    // picture inside the panel and its text beside the picture.
    void ShowTip(platform::WindowSurface* window);
    // Where a tip's picture stands in the panel, relative to the panel's top-left corner: the
    // tip's rectangle, made smaller and moved in as far as the panel needs; empty without one.
    static platform::Rect PictureRect(const HlpContentItem& item, const CStatusInfoBar& panel);
    // Between a tip's picture and its text.
    static constexpr int kPictureGap = 8;
    // Opens the current tip's link: a web address (http or https) or a page of the system
    // folder's "Help" folder; anything else is refused.
    bool OpenCurrentItemLink();

    // Adds to an action's counter; counts stop at the largest value instead of wrapping.
    void CountAction(int id, int64_t times = 1);
    static const char* GetActionName(int id);

    int ItemCount() const { return int(m_items.size()); }
    const HlpContentItem* Item(int index) const;
    const HlpContentItem* CurrentItem() const { return Item(currentItem); }

    // The screens add to these; CountAction keeps them from wrapping.
    int32_t actionCounts[kActionCount] = {};
    int currentItem = -1;
    int previousItem = -1;
    bool tipsEnabled = true;
    std::string startTipFilesWaiting;
    int startTipFilesWaitingIndex = -1;
    std::string startTipNoFiles;
    int startTipNoFilesIndex = -1;

    // Where the help files are: the system folder's contents and the data folder's usage.
    static std::string ContentsPath();
    static std::string HelpDataPath();

private:
    struct TipPanel {
        const platform::WindowSurface* window;  // compared only
        QPointer<QWidget> alive;
        std::unique_ptr<CStatusInfoBar> panel;
    };

    void RememberStartTips();
    int RandomIndex(int flags) const;
    bool RandomEligible(int index, int flags) const;
    int FindByText(const std::string& text) const;
    // Forgets the panels of windows that are gone.
    void DropClosedPanels();

    std::vector<std::unique_ptr<HlpContentItem>> m_items;
    std::vector<TipPanel> m_panels;
};

extern CHelpSystem* g_helpSystem;
