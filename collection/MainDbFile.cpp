#include "collection/MainDbFile.h"

#include <algorithm>

#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/ItemArena.h"
#include "platform/ByteStream.h"
#include "platform/FileOps.h"

namespace assetdb {

namespace {

std::string inDataFolder(const char* name)
{
    const std::string folder = g_dirTree ? g_dirTree->dataFolder : std::string();
    return folder + "/" + name;
}

bool saveText(const std::string& path, const std::string& text)
{
    return platform::saveFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}).ok();
}

}  // namespace

std::string MainDbPath() { return inDataFolder("maindb.kvd"); }
std::string MainDbTextPath() { return inDataFolder("maindb.txt"); }
std::string IconDbPath() { return inDataFolder("icondb.kvi"); }
std::string NewIconDbPath() { return inDataFolder(kNewIconDbName); }

int removeLeftovers(const std::string& dataFolder)
{
    static const std::vector<std::string> kSavedFiles = {"maindb.kvd", "maindb.txt", "icondb.kvi",
                                                         "Unproc.txt", "slideshow.kvs", "temp1.qvr"};
    int removed = platform::removeLeftoverAsides(dataFolder, kSavedFiles);
    if (platform::removeFile(dataFolder + "/" + kNewIconDbName))
        ++removed;
    return removed;
}

MainDbContents readMainDb(platform::ByteReader& in, const std::string& collectionRoot)
{
    MainDbContents db;
    const int32_t version = in.i32();
    if (!in.ok() || version != kMainDbVersion) {
        db.problem = in.ok() ? "version " + std::to_string(version) + " is not " + std::to_string(kMainDbVersion)
                             : "no version";
        return db;
    }
    db.loaded = true;
    const int32_t count = in.i32();
    // The items go together into large blocks: a record is at least kMinRecordBytes of the
    // file, so the count is believed only as far as the bytes left can hold such records.
    constexpr uint64_t kMinRecordBytes = 48;
    const uint64_t expected = std::min<uint64_t>(uint64_t(std::max(count, 0)), in.remaining() / kMinRecordBytes);
    ItemArena::Scope arena(size_t(expected) * sizeof(CAssetImage));
    db.items.reserve(size_t(expected));
    for (int32_t i = 0; i < count && in.ok(); ++i) {
        const int32_t type = in.i32();
        auto item = CAssetBase::CreateOfType(type);
        if (!item || !in.ok())
            continue;
        if (item->Load(in)) {
            item->markManagedIn(collectionRoot);
            db.items.push_back(std::move(item));
        }
    }
    if (!in.ok())
        db.problem = "entry " + std::to_string(db.items.size()) + ": " + in.error();
    return db;
}

MainDbContents loadMainDb(const std::string& path, const std::string& collectionRoot)
{
    if (!platform::pathExists(path))
        return {};
    MainDbContents db;
    // A database file is read in one go (reading it field by field through the C library
    // costs more than everything else a load does); only a huge one is read as a stream.
    constexpr uint64_t kReadWhole = uint64_t(256) << 20;
    // The data folder's files are never read through a link in their place.
    if (platform::fileSize(path) <= int64_t(kReadWhole)) {
        if (auto bytes = platform::readFile(path, kReadWhole, platform::Links::Refuse)) {
            platform::ByteReader in{std::span<const uint8_t>(*bytes)};
            db = readMainDb(in, collectionRoot);
        } else {
            db.problem = bytes.error();
        }
    } else if (auto reader = platform::ByteReader::openFile(path, platform::Links::Refuse)) {
        db = readMainDb(*reader, collectionRoot);
    } else {
        db.problem = reader.error();
    }
    // A link is put aside as well (never what it points to), so that saves can go on.
    if (!db.problem.empty() && (platform::isRegularFile(path) || platform::isSymbolicLink(path))) {
        if (auto aside = platform::keepAside(path))
            db.keptAside = *aside;
    }
    return db;
}

bool saveMainDb(const std::string& path, const AssetList& items)
{
    return platform::writeFileAtomically(path, [&](platform::ByteWriter& out) {
        out.i32(kMainDbVersion);
        out.i32(int32_t(items.size()));
        for (const auto& item : items)
            item->Save(out);
        return true;
    });
}

std::string mainDbText(const AssetList& items)
{
    std::string text = "Version = " + std::to_string(kMainDbVersion) + "\r\n";
    text += "Number of Assets = " + std::to_string(items.size()) + "\r\n";
    for (const auto& item : items) {
        item->Dump(text);
        text += "\r\n";
    }
    return text;
}

bool saveMainDbText(const std::string& path, const AssetList& items) { return saveText(path, mainDbText(items)); }

}  // namespace assetdb
