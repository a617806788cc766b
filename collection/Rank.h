#pragma once

// Ranks of collection items. The names of ranks 0 to 4 are also the rank folders inside
// every topic folder; thrown-away items' files go to "_Delete".
enum Rank { kRankUnranked = 0, kRankOneStar, kRankTwoStars, kRankThreeStars, kRankBlueRibbon, kRankOldFiveStars, kRankThrowAway };

inline constexpr int kRankCount = 7;
// What a rank name that names no rank stands for; passed to the importer it keeps an item's rank.
inline constexpr int kRankUnknown = 7;

inline constexpr const char* kRankNames[kRankCount] = {
    "Unranked", "OneStar", "TwoStars", "ThreeStars", "BlueRibbon", "old_FiveStars", "ThrowAway",
};
