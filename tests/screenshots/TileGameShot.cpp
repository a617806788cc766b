// The tile game over the collection's first picture: scrambled at 8 tiles a side, and solved, in
// the window the game opens (as large as the desktop's work area lets it be); and in a window
// 800 pixels wide, where the whole button row still shows.

#include "Screenshots.h"

#include "collection/CAssetBase.h"
#include "platform/DialogPlacement.h"
#include "shows/CTileGameDlg.h"

namespace {

const CAssetBase* firstPicture(screenshots::ShotContext& context)
{
    for (CAssetBase* item : context.items()) {
        if (item->GetType() == CAssetBase::kTypeImage)
            return item;
    }
    return nullptr;
}

QImage shootTileGame(screenshots::ShotContext& context, bool solved, int width = 0, int height = 0)
{
    CTileGameDlg game(nullptr, CTileGameDlg::Variant::Main);
    game.SetPictureItem(firstPicture(context));
    game.SetPicture(false, false, nullptr);
    // A size asked for is the work area's at most, as a window the user sizes.
    if (width > 0)
        game.resize(QSize(width, height).boundedTo(platform::dialogRoom(game)));
    game.show();
    context.settle(50);
    game.MoreTiles();
    if (solved) {
        // Solved by hand: every logged move undone by a click, the last first.
        const auto log = game.board().moveLog();
        for (auto it = log.rbegin(); it != log.rend(); ++it) {
            const platform::Rect r = game.board().cellRect(*it);
            game.OnBoardClick({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        }
    }
    return context.capture(game);
}

QImage shootScrambled(screenshots::ShotContext& context) { return shootTileGame(context, false); }
QImage shootSolved(screenshots::ShotContext& context) { return shootTileGame(context, true); }
QImage shootNarrow(screenshots::ShotContext& context) { return shootTileGame(context, false, 800, 600); }

}  // namespace

QUORVANE_SCREENSHOT("tile-game-scrambled", shootScrambled);
QUORVANE_SCREENSHOT("tile-game-solved", shootSolved);
QUORVANE_SCREENSHOT("tile-game-800", shootNarrow);
