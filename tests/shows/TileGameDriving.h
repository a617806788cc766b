#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "Fakes.h"
#include "shows/CTileGameDlg.h"

namespace showtests {

// Solves the game as a player would: the logged moves clicked back, last first.
inline void solveByHand(CTileGameDlg& game)
{
    const std::vector<shows::TileCell> log = game.board().moveLog();
    for (auto it = log.rbegin(); it != log.rend(); ++it) {
        const platform::Rect cell = game.board().cellRect(*it);
        game.OnBoardClick(platform::Point{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2});
    }
}

// A modal driver's step for a series of tile games: a solved game's wait is clocked through,
// and play runs once for each game (a later game may live at the same address).
inline std::function<void(QWidget*)> eachTileGame(std::function<void(CTileGameDlg&)> play)
{
    return [play = std::move(play)](QWidget* modal) {
        auto* game = dynamic_cast<CTileGameDlg*>(modal);
        if (!game)
            return;
        if (game->solvedWaiting()) {
            testsupport::clock().advance(CTileGameDlg::kSolvedWaitSeconds);
            return;
        }
        if (game->property("played").toBool())
            return;
        game->setProperty("played", true);
        play(*game);
    };
}

}  // namespace showtests
