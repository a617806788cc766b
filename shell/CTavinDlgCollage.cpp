// The main screen's collage of four collection pictures and its statistics.

#include <algorithm>
#include <cmath>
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

// The centred square of the item's picture, rendered at renderSide x renderSide, top row first;
// empty when the item cannot be rendered. The database's item keeps no picture it did not have
// before.
Img32 centredSquare(CAssetBase& item, int renderSide)
{
    const bool hadDisplay = item.displayImage.hasPixels();
    Img32 square;
    if (item.PrepareDisplay(renderSide, renderSide) && item.displayImage.hasPixels()) {
        const platform::Rect fit = item.FitRect(renderSide, renderSide);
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
    // The frames picture may hold more device pixels than its design size: the openings and
    // the pictures grow with it.
    const double sx = double(m_frames.width()) / shell::kCollageWidth;
    const double sy = double(m_frames.height()) / shell::kCollageHeight;
    const bool enlarged = sx != 1.0 || sy != 1.0;
    const int renderSide = enlarged ? int(std::lround(kRenderSide * std::max(sx, sy))) : kRenderSide;
    std::vector<int> used;
    for (const shell::CollageFrame& frame : shell::kCollageFrames) {
        const int index = chooseItem(*g_mainDB, used);
        if (index < 0)
            return;  // the remaining frames stay empty
        used.push_back(index);
        const platform::Rect opening =
            enlarged ? platform::Rect{int(std::lround(frame.opening.left * sx)), int(std::lround(frame.opening.top * sy)),
                                      int(std::lround(frame.opening.right * sx)),
                                      int(std::lround(frame.opening.bottom * sy))}
                     : frame.opening;
        Img32 square = centredSquare(*g_mainDB->GetAt(index), renderSide);
        if (!square.hasPixels())
            continue;
        ImgSAT32 table;
        if (table.Build(square)) {
            ImgSAT32::Quad quad;
            for (int c = 0; c < 4; ++c)
                quad[c] = {frame.corners[c][0], frame.corners[c][1]};
            table.Resample2(quad, opening, m_frames);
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
    // Pictures and videos are counted as files of the collection's folders. Shows are counted
    // as the collection holds them: the ones USE offers (a show saved for export or e-mail joins
    // the collection from "_Export", one saved elsewhere from there), where the folders would
    // see only "_Slideshow".
    int shows = stats[CDirTree::kStatSlideShows];
    int showsByRank[kRankCount] = {};
    for (int rank = 0; rank < kRankCount; ++rank)
        showsByRank[rank] = stats[CDirTree::kStatSlideShowsByRank + rank];
    if (g_mainDB) {
        shows = 0;
        std::fill(std::begin(showsByRank), std::end(showsByRank), 0);
        for (int i = 0; i < g_mainDB->GetCount(); ++i) {
            const CAssetBase* item = g_mainDB->GetAt(i);
            if (!item || item->GetType() != CAssetBase::kTypeSlideShow || item->rank == kRankThrowAway)
                continue;
            ++shows;
            if (item->rank >= 0 && item->rank < kRankCount)
                ++showsByRank[item->rank];
        }
    }
    const auto byRank = [&](int rank) {
        return stats[CDirTree::kStatImagesByRank + rank] + stats[CDirTree::kStatVideosByRank + rank] +
               showsByRank[rank];
    };
    char line[3][128];
    std::snprintf(line[0], sizeof line[0], "Total assets in collection folders:  %d",
                  stats[CDirTree::kStatImages] + stats[CDirTree::kStatVideos] + shows);
    std::snprintf(line[1], sizeof line[1], "Blue Ribbon assets: %d   Three Star assets: %d", byRank(kRankBlueRibbon),
                  byRank(kRankThreeStars));
    std::snprintf(line[2], sizeof line[2], "Unranked assets: %d    Slideshows: %d", byRank(kRankUnranked), shows);
    m_statsBox->lines = {line[0], line[1], line[2]};
    m_statsBox->Draw();
}
