// The main screen's collage of four collection pictures and its statistics.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/Rank.h"
#include "imaging/ImgSAT32.h"
#include "platform/Services.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CTavinDlg.h"
#include "shell/CollageFrames.h"

namespace {

constexpr int kMinimumItems = 10;
constexpr int kRenderSide = 256;
constexpr int kPreferredRank = kRankThreeStars;

bool isPicture(const CAssetBase* item) { return item && item->GetType() == CAssetBase::kTypeImage; }

bool taken(const std::vector<int>& used, int index) { return std::find(used.begin(), used.end(), index) != used.end(); }

// A picture item for the next frame: a few random draws for one ranked ThreeStars or better,
// else the first picture in database order, whatever its rank; -1 when every picture is used.
int chooseItem(const CMainAssetDB& db, const std::vector<int>& used)
{
    const int count = db.GetCount();
    for (int attempt = 0; attempt < count / 2; ++attempt) {
        const int index = platform::Services::random().next() % count;
        const CAssetBase* item = db.GetAt(index);
        if (isPicture(item) && item->rank >= kPreferredRank && !taken(used, index))
            return index;
    }
    for (int index = 0; index < count; ++index) {
        if (isPicture(db.GetAt(index)) && !taken(used, index))
            return index;
    }
    return -1;
}

// The centred square of the item's picture, rendered at 256 x 256, top row first; empty when
// the item cannot be rendered. The database's item keeps no picture it did not have before.
Img32 centredSquare(CAssetBase& item)
{
    const bool hadDisplay = item.displayImage.hasPixels();
    Img32 square;
    if (item.PrepareDisplay(kRenderSide, kRenderSide) && item.displayImage.hasPixels()) {
        const platform::Rect fit = item.FitRect(kRenderSide, kRenderSide);
        const int side = std::min(fit.width(), fit.height());
        if (side > 0 && square.Create(side, side)) {
            const int left = fit.left + (fit.width() - side) / 2;
            const int top = fit.top + (fit.height() - side) / 2;
            const Img32& display = item.displayImage;
            for (int r = 0; r < side; ++r) {
                const int sourceRow = std::clamp(top + r, 0, display.height() - 1);
                const uint32_t* from = display.row(sourceRow) + std::clamp(left, 0, display.width() - side);
                std::copy(from, from + side, square.row(r));
            }
        }
    }
    if (!hadDisplay)
        item.displayImage.Free();
    item.FreeFull();
    return square;
}

}  // namespace

void CTavinDlg::BuildCollage()
{
    if (!m_framesLoaded || !m_frames.hasPixels() || !g_mainDB || g_mainDB->GetCount() < kMinimumItems)
        return;
    platform::Services::random().seed(uint32_t(platform::Services::clock().now()));
    std::vector<int> used;
    for (const shell::CollageFrame& frame : shell::kCollageFrames) {
        const int index = chooseItem(*g_mainDB, used);
        if (index < 0)
            return;  // the remaining frames stay empty
        used.push_back(index);
        Img32 square = centredSquare(*g_mainDB->GetAt(index));
        if (!square.hasPixels())
            continue;
        ImgSAT32 table;
        if (table.Build(square)) {
            ImgSAT32::Quad quad;
            for (int c = 0; c < 4; ++c)
                quad[c] = {frame.corners[c][0], frame.corners[c][1]};
            table.Resample2(quad, frame.opening, m_frames);
        }
        table.Free();
        square.Free();
    }
}

void CTavinDlg::UpdateStatsText()
{
    if (isMinimized() || !g_dirTree)
        return;
    g_dirTree->CountCollection();
    if (!m_statsBox)
        return;
    const int* stats = g_dirTree->stats;
    const auto byRank = [stats](int rank) {
        return stats[CDirTree::kStatImagesByRank + rank] + stats[CDirTree::kStatVideosByRank + rank] +
               stats[CDirTree::kStatSlideShowsByRank + rank];
    };
    // The counts are of the files in the collection's folders, not of the database's records.
    char line[3][128];
    std::snprintf(line[0], sizeof line[0], "Total assets in collection folders:  %d",
                  stats[CDirTree::kStatImages] + stats[CDirTree::kStatVideos] + stats[CDirTree::kStatSlideShows]);
    std::snprintf(line[1], sizeof line[1], "Blue Ribbon assets: %d   Three Star assets: %d", byRank(kRankBlueRibbon),
                  byRank(kRankThreeStars));
    std::snprintf(line[2], sizeof line[2], "Unranked assets: %d    Slideshows: %d", byRank(kRankUnranked),
                  stats[CDirTree::kStatSlideShows]);
    m_statsBox->lines = {line[0], line[1], line[2]};
    m_statsBox->Draw();
}
