#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/FileOps.h"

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

// A show file read for play again and again (a player that loops a show, or comes round to it on
// its play list): a package is unpacked once, and every further read of the same, unchanged file
// gives a copy of what the first read gave, over the same unpacked files. Reading another file
// removes the files of the one before, so that one unpacked copy is on the disk at a time; the
// last goes with the object (and, after a crash, with the next start's cleaning of the work
// folders).
//
//     showpackage::UnpackedShow show;
//     for (;;) { list.Clear(); show.readInto(list, path); play(list); }
class UnpackedShow {
public:
    UnpackedShow();
    ~UnpackedShow();
    UnpackedShow(const UnpackedShow&) = delete;
    UnpackedShow& operator=(const UnpackedShow&) = delete;

    // Reads the show file at path into the list as a reader of its form does (items appended,
    // the head replaced; a list-form file is read as it is each time). False when it cannot be
    // read, the list then as it was.
    bool readInto(CAssetBucketDB& list, const std::string& path);
    // Removes the unpacked files now.
    void drop();
    // Where the files of the show read last lie ("" for none).
    const std::string& folder() const { return m_folder; }

private:

    std::string m_path;
    platform::FileStamp m_stamp;
    std::string m_folder;
    // The list as the package's read gave it.
    std::unique_ptr<CAssetBucketDB> m_read;
};

}  // namespace showpackage
