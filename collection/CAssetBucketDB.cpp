/*
 * Each position of the list is an Entry in m_entries that owns a copied item, the database index
 * it came from and the transition leading into it. The copy methods build the item with
 * CopyByKind, insert it, and only then derive its transition from the template; the "WithIcon"
 * forms add DisplayFromIcon once the insert has succeeded. Both sorts compute a permutation with a
 * stable sort and hand it to Reorder, which subclasses may override to move their own per-item
 * data along. The removal loops walk from the end so that the positions still to be visited keep
 * their indices.
 */
#include "collection/CAssetBucketDB.h"

#include <sys/stat.h>

#include <algorithm>
#include <numeric>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/CameraTurn.h"
#include "collection/FileKinds.h"
#include "collection/TakenDate.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"

namespace {

// One value per Setting, in enum order: 6 show values, 4 schedule values, 7 weekday flags and 4
// mosaic values make kSettingCount, 21.
constexpr int32_t kDefaultSettings[CAssetBucketDB::kSettingCount] = {
    2000, 6000, 5, 1, 1, 0,     // transition time, display time, transition type, titles, captions, dates
    -1, -1, -1, -1,             // schedule: begin month and day, end month and day
    1, 1, 1, 1, 1, 1, 1,        // Monday to Sunday
    32, 40, 16, 1,              // mosaic tile size, noise, frames, random order
};

// The settings the user's choices in the settings dialog override, by value name.
constexpr const char* kStoredSettings[] = {
    constants::kRegSShowTransitionTime, constants::kRegSShowDisplayTime, constants::kRegSShowTransitionType,
    constants::kRegSShowTitles,         constants::kRegSShowCaptions,    constants::kRegSShowPhotoDates,
};

// Seconds of the file's last change, or 0 when stat fails; ImportFiles passes it to the date
// lookup for files new to the collection.
int64_t lastWriteTime(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_mtime) : 0;
}

}  // namespace

CAssetBucketDB::CAssetBucketDB() { InitSettings(); }

CAssetBucketDB::~CAssetBucketDB() { CAssetBucketDB::Clear(); }

void CAssetBucketDB::InitSettings()
{
    std::copy(std::begin(kDefaultSettings), std::end(kDefaultSettings), settings);
    // Without the directory tree every setting keeps its default.
    if (!g_dirTree)
        return;
    for (int i = 0; i < int(std::size(kStoredSettings)); ++i) {
        uint32_t value = 0;
        // Only the first six settings have stored names; a value that cannot be read leaves its
        // default in place.
        if (g_dirTree->ReadRegDword(value, kStoredSettings[i]))
            settings[i] = int32_t(value);
    }
}

bool CAssetBucketDB::InsertAt(int position, std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition)
{
    // Position == count is refused here, so the by-value item and transition are destroyed on
    // return; InsertCopyAt sends that position to Add instead.
    if (!item || position < 0 || position >= GetCount())
        return false;
    m_entries.insert(m_entries.begin() + position, Entry{std::move(item), dbIndex, std::move(transition)});
    return true;
}

int CAssetBucketDB::Add(std::unique_ptr<CAssetBase> item, int dbIndex, TransitionPtr transition)
{
    if (!item)
        return -1;
    m_entries.push_back(Entry{std::move(item), dbIndex, std::move(transition)});
    return GetCount() - 1;
}

int CAssetBucketDB::InsertCopyAt(int position, const CAssetBase& item, int dbIndex, const CAnimBase* templ)
{
    if (position < 0 || position > GetCount())
        return -1;
    std::unique_ptr<CAssetBase> copy = CAssetBase::CopyByKind(item);
    if (!copy)
        return -1;
    // The transition is made after the insert because MakeTransitionFrom needs the slide that now
    // sits at the position.
    if (position == GetCount())
        position = Add(std::move(copy), dbIndex, nullptr);
    else if (!InsertAt(position, std::move(copy), dbIndex, nullptr))
        position = -1;
    if (position >= 0)
        StoreTransitionFrom(position, templ);
    return position;
}

int CAssetBucketDB::InsertCopyAtWithIcon(int position, const CAssetBase& item, int dbIndex, const CAnimBase* templ)
{
    position = InsertCopyAt(position, item, dbIndex, templ);
    if (position >= 0)
        DisplayFromIcon(position);
    return position;
}

int CAssetBucketDB::AddCopy(const CAssetBase& item, int dbIndex, const CAnimBase* templ)
{
    std::unique_ptr<CAssetBase> copy = CAssetBase::CopyByKind(item);
    if (!copy)
        return -1;
    const int position = Add(std::move(copy), dbIndex, nullptr);
    if (position >= 0)
        StoreTransitionFrom(position, templ);
    return position;
}

int CAssetBucketDB::AddCopyWithIcon(const CAssetBase& item, int dbIndex, const CAnimBase* templ)
{
    const int position = AddCopy(item, dbIndex, templ);
    if (position >= 0)
        DisplayFromIcon(position);
    return position;
}

void CAssetBucketDB::StoreTransitionFrom(int position, const CAnimBase* templ)
{
    // A null template, or one of a kind other than a wipe, yields null, and the position keeps the
    // transition it already has.
    if (TransitionPtr transition = MakeTransitionFrom(templ, GetAt(position)))
        SetTransition(position, std::move(transition));
}

void CAssetBucketDB::RemoveAt(int position)
{
    if (position < 0 || position >= GetCount())
        return;
    // The transition goes first: it may still point at its slide.
    m_entries[size_t(position)].transition.reset();
    m_entries.erase(m_entries.begin() + position);
}

void CAssetBucketDB::Clear()
{
    m_entries.clear();
}

void CAssetBucketDB::SortByDate(int flag)
{
    std::vector<int> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0);
    // Example with flag 0 and dates 5, 3, 5 at positions 0, 1, 2: the newest come first and stay
    // in their old order, giving the order 0, 2, 1.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int64_t da = m_entries[size_t(a)].item->date;
        const int64_t db = m_entries[size_t(b)].item->date;
        return flag == 0 ? db < da : da < db;
    });
    Reorder(order);
}

void CAssetBucketDB::SortByName(int flag)
{
    std::vector<std::string> keys;
    keys.reserve(m_entries.size());
    // The keys are computed once per entry instead of inside the comparator. Upper-casing makes
    // the order ignore ASCII case.
    for (const Entry& entry : m_entries)
        keys.push_back(platform::toUpperAscii(platform::fileNameOf(entry.item->path)));
    std::vector<int> order(m_entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return flag != 0 ? keys[size_t(a)] < keys[size_t(b)] : keys[size_t(b)] < keys[size_t(a)];
    });
    Reorder(order);
}

void CAssetBucketDB::Reorder(const std::vector<int>& order)
{
    std::vector<Entry> entries;
    entries.reserve(order.size());
    // The order must name each old position exactly once. A repeated index would move from an
    // already-emptied entry and leave a position with no item.
    for (const int from : order)
        entries.push_back(std::move(m_entries[size_t(from)]));
    m_entries = std::move(entries);
}

void CAssetBucketDB::CopyFrom(const CAssetBucketDB& other)
{
    // Without this guard, Clear would empty the source before its entries could be copied.
    if (&other == this)
        return;
    Clear();
    for (const Entry& entry : other.m_entries)
        AddCopy(*entry.item, entry.dbIndex, entry.transition.get());
    displayWidth = other.displayWidth;
    displayHeight = other.displayHeight;
    showKind = other.showKind;
    musicPath = other.musicPath;
    std::copy(std::begin(other.settings), std::end(other.settings), settings);
    timespanFlag = other.timespanFlag;
    title = other.title;
}

CAssetBase* CAssetBucketDB::GetAt(int position) const
{
    return position >= 0 && position < GetCount() ? m_entries[size_t(position)].item.get() : nullptr;
}

int CAssetBucketDB::GetDbIndex(int position) const
{
    return position >= 0 && position < GetCount() ? m_entries[size_t(position)].dbIndex : -1;
}

void CAssetBucketDB::SetDbIndex(int position, int dbIndex)
{
    if (position >= 0 && position < GetCount())
        m_entries[size_t(position)].dbIndex = dbIndex;
}

CAnimBase* CAssetBucketDB::GetTransition(int position) const
{
    return position >= 0 && position < GetCount() ? m_entries[size_t(position)].transition.get() : nullptr;
}

TransitionPtr CAssetBucketDB::SetTransition(int position, TransitionPtr transition)
{
    if (position < 0 || position >= GetCount())
        return transition;
    // The replaced transition goes back to the caller, who then owns it; discarding the result
    // deletes it.
    std::swap(m_entries[size_t(position)].transition, transition);
    return transition;
}

int CAssetBucketDB::FindByGuid(const AssetGuid& guid) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_entries[size_t(i)].item->guid == guid)
            return i;
    }
    return -1;
}

void CAssetBucketDB::ResolveIcons()
{
    for (Entry& entry : m_entries)
        entry.dbIndex = g_mainDB ? g_mainDB->FindByGuid(entry.item->guid) : -1;
}

void CAssetBucketDB::DropMissingFiles()
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (!platform::pathExists(m_entries[size_t(i)].item->path))
            RemoveAt(i);
    }
}

void CAssetBucketDB::RemoveThrowAway()
{
    for (int i = GetCount() - 1; i >= 0; --i) {
        if (m_entries[size_t(i)].item->rank == kRankThrowAway)
            RemoveAt(i);
    }
}

void CAssetBucketDB::TruncateFrom(int position)
{
    // A negative position clears the whole list; a position at or beyond the count removes
    // nothing.
    for (int i = GetCount() - 1; i >= std::max(position, 0); --i)
        RemoveAt(i);
}

int CAssetBucketDB::ImportFiles(const std::string& pattern, bool managed)
{
    std::vector<std::string> paths;
    if (platform::isRegularFile(pattern)) {
        paths.push_back(pattern);
    } else {
        const size_t slash = pattern.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string() : pattern.substr(0, slash + 1);
        const std::string wildcard = pattern.substr(folder.size());
        // A name without '*' or '?' that is not a file matches nothing, so nothing is added.
        if (wildcard.find_first_of("*?") == std::string::npos)
            return 0;
        for (const std::string& name : platform::listDirectory(folder, platform::ListFlags::Files, wildcard))
            paths.push_back(folder + name);
    }

    int added = 0;
    for (const std::string& path : paths) {
        std::unique_ptr<CAssetBase> item = filekinds::makeItem(filekinds::kindOf(path), path);
        // Files whose kind has no item type are skipped.
        if (!item)
            continue;
        item->managedFile = managed;
        const int stored = g_mainDB ? g_mainDB->FindByPath(path) : -1;
        if (stored >= 0) {
            // A file the collection already holds takes its stored record, GUID included, and
            // keeps the stored index as its database index.
            item->CopyFrom(*g_mainDB->GetAt(stored));
        } else {
            // A file the collection does not hold gets a new GUID, a date taken from the file or
            // its last change, and its camera's turn applied.
            item->guid = AssetGuid::create();
            item->date = takendate::itemDate(path, lastWriteTime(path));
            cameraturn::applyTo(*item);
        }
        if (Add(std::move(item), stored, nullptr) >= 0)
            ++added;
    }
    return added;
}
