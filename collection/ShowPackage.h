#pragma once

#include <cstdint>
#include <string>

class CAssetBucketDB;

// Reading a packaged show with a choice of what to unpack: the players and the USE screen take
// everything, a saved show's cover the items it draws, a check of its items nothing.
namespace showpackage {

enum class Unpack { Everything, Cover, Nothing };

// A cover draws the show's first three items, pictures or videos alike.
constexpr int kCoverItems = 3;

// The most entries one package may hold: each can unpack a file, and a small package could
// otherwise fill a folder with a hundred thousand of them. A package that claims more is
// refused, and a show with more is not saved as one.
constexpr int32_t kMaxEntries = 10000;

// Reads the package into the list (as CAssetBucketDB::ReadPackage) and unpacks what was asked
// into a fresh folder, whose path goes to folderOut ("" when nothing was unpacked). A failed
// read leaves the list as it was and removes the folder it made.
bool readPackage(CAssetBucketDB& list, const std::string& path, Unpack what, std::string* folderOut);

}  // namespace showpackage
