#include "collection/CDirTree.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "collection/FileKinds.h"
#include "collection/Rank.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/LogHook.h"
#include "platform/Services.h"
#include "platform/Settings.h"

CDirTree* g_dirTree = nullptr;
bool g_muteSoundEffects = false;
int g_helpDuration = 60000;

namespace {

constexpr const char* kSpecialNames[CDirTree::kSpecialFolderCount] = {
    "KVT", "_Data", "_Delete", "_Export", "_Slideshow", "_New", "",
};


std::string formatFilter(const char* format, const char* patterns)
{
    std::string out;
    for (const char* p = format; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            out += patterns;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

bool makeFolder(const std::string& path, bool& failed)
{
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST)
        return true;
    failed = true;
    return false;
}

// A collection root of "/" or of the home folder itself would file the user's whole disk.
bool acceptableRoot(const std::string& root)
{
    if (root.empty() || root[0] != '/')
        return false;
    std::string r = root;
    while (r.size() > 1 && r.back() == '/')
        r.pop_back();
    return r != "/" && r != platform::homeFolder();
}

}  // namespace

CDirTree::CDirTree(platform::ProgramKind kind) : m_kind(kind)
{
    productName = "Quorvane";
    for (int i = 0; i < kSpecialFolderCount; ++i)
        specialFolders[i] = kSpecialNames[i];

    readRootFolders();
    WriteRegString(constants::kRegProductUpdateHTML, MakerWebPage(""));

    using platform::ProgramKind;
    if (m_kind == ProgramKind::Main || m_kind == ProgramKind::Gallery) {
        // The gallery makes its data folder (its log and the folders to search) and the show
        // folder its file dialog opens in. Made on a root nothing had set up yet, the data
        // folder would tell the main program its first start is over, so there the gallery
        // puts the samples in as that first start would have.
        firstRun = testFirstRun();
    } else {
        scanEnabled = false;
        firstRun = !platform::isDirectory(assetRoot + "/" + specialFolders[kSlideshowFolder]);
    }
    createFolders();
    // What the start writes into the collection waits for the collection's lock: a second main
    // program, or another program while the main program runs, leaves the files alone.
    std::unique_ptr<CollectionLock> lock;
    const bool mayWrite = mayWriteCollection(lock);
    if (!mayWrite)
        saveListOnExit = false;
    if (firstRun && mayWrite)
        copySamples();

    AddUnprocessedFolder(assetRoot + "/" + specialFolders[kNewFolder]);
    readUnprocessedList();
    if (mayWrite)
        RenameLegacySlideShows();

    if (m_kind == ProgramKind::Main) {
        uint32_t duration = 0;
        if (ReadRegDword(duration, constants::kRegHelpDuration))
            g_helpDuration = static_cast<int>(std::clamp(duration, uint32_t(kMinHelpDuration), uint32_t(kMaxHelpDuration)));
    }
}

bool CDirTree::mayWriteCollection(std::unique_ptr<CollectionLock>& lock)
{
    if (m_kind == platform::ProgramKind::Main) {
        if (!m_lock)
            m_lock = std::make_unique<CollectionLock>(dataFolder);
        return m_lock->held();
    }
    lock = std::make_unique<CollectionLock>(dataFolder);
    return lock->held();
}

CDirTree::~CDirTree()
{
    if (!saveListOnExit)
        return;
    std::unique_ptr<CollectionLock> lock;
    if (m_kind != platform::ProgramKind::Main && unprocessedFolders == m_listAsRead)
        return;
    if (!mayWriteCollection(lock))
        return;
    if (const platform::Status saved = SaveUnprocessedList(); !saved) {
        const std::string line = "Unproc.txt not saved: " + saved.error();
        platform::logLine(line);
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void CDirTree::readRootFolders()
{
    const bool mayWrite = m_kind == platform::ProgramKind::Main;
    std::string root = ReadRegString(constants::kRegAssetRootFolder);
    if (root.empty()) {
        root = platform::defaultCollectionRoot();
        if (mayWrite)
            WriteRegString(constants::kRegAssetRootFolder, root);
    }
    if (!acceptableRoot(root))
        root = platform::defaultCollectionRoot();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    assetRoot = root;
    dataFolder = assetRoot + "/" + specialFolders[kDataFolder];

    // The program data is looked up at every start (QUORVANE_SYSTEM_DIR, the installed folder,
    // the build tree): a stored folder, perhaps a build tree an installed copy once ran from,
    // stands in only when the one found holds no program data and it still does.
    std::string system = platform::defaultSystemFolder();
    const std::string stored = ReadRegString(constants::kRegSystemRootFolder);
    if (stored.empty()) {
        if (mayWrite)
            WriteRegString(constants::kRegSystemRootFolder, system);
    } else if (!platform::holdsProgramData(system) && platform::holdsProgramData(stored)) {
        system = stored;
    }
    systemFolder = system;
}

bool CDirTree::testFirstRun() const
{
    for (int i = kDataFolder; i <= kExportFolder; ++i) {
        if (platform::isDirectory(assetRoot + "/" + specialFolders[i]))
            return false;
    }
    for (const std::string& entry : platform::listDirectory(assetRoot, platform::ListFlags::Folders)) {
        const std::string folder = assetRoot + "/" + entry;
        for (const char* rank : kRankNames) {
            if (platform::pathExists(folder + "/" + rank))
                return false;
        }
    }
    return true;
}

void CDirTree::createFolders()
{
    bool failed = false;
    makeFolder(systemFolder, failed);
    // A fresh desktop may not have its pictures folder yet, so the root comes with its parents.
    std::error_code ec;
    std::filesystem::create_directories(assetRoot, ec);
    if (ec || !platform::isDirectory(assetRoot))
        return;
    using platform::ProgramKind;
    if (m_kind == ProgramKind::Gallery) {
        makeFolder(dataFolder, failed);
        makeFolder(assetRoot + "/" + specialFolders[kSlideshowFolder], failed);
        return;
    }
    if (m_kind == ProgramKind::ScreenSaver || m_kind == ProgramKind::Player) {
        makeFolder(assetRoot + "/" + specialFolders[kSlideshowFolder], failed);
        return;
    }
    for (int i = kDataFolder; i <= kNewFolder; ++i)
        makeFolder(assetRoot + "/" + specialFolders[i], failed);
}

void CDirTree::copySamples()
{
    // The screen saver and the player do not make "_New" otherwise; the samples need it.
    bool failed = false;
    makeFolder(assetRoot + "/" + specialFolders[kNewFolder], failed);
    char name[32];
    for (int n = 1; n <= 10; ++n) {
        std::snprintf(name, sizeof name, "sample%02d.jpg", n);
        platform::copyFile(systemFolder + "/" + name, assetRoot + "/" + specialFolders[kNewFolder] + "/" + name, true);
    }
}

const std::string& CDirTree::GetFolderName(int index) const
{
    static const std::string empty;
    if (index < 0 || index >= kSpecialFolderCount)
        return empty;
    return specialFolders[index];
}

bool CDirTree::settingWritten(const std::string& name, const platform::Status& written)
{
    if (written)
        return true;
    m_settingsError = written.error();
    // The log may lie on the same full disk: the reason goes to standard error as well.
    const std::string line = "Setting " + name + " not saved: " + written.error();
    platform::logLine(line);
    std::fprintf(stderr, "%s\n", line.c_str());
    return false;
}

bool CDirTree::WriteRegString(const std::string& name, const std::string& text, const std::string&, bool)
{
    if (text.empty())
        return true;
    return settingWritten(name, platform::SettingsStore(platform::SettingsStore::Scope::Product).writeString(name, text));
}

std::string CDirTree::ReadRegString(const std::string& name, const std::string&, bool)
{
    std::string value =
        platform::SettingsStore(platform::SettingsStore::Scope::Product).readString(name).value_or(std::string());
    // Readers always saw at most 1023 characters.
    if (value.size() > 1023)
        value.resize(1023);
    return value;
}

bool CDirTree::WriteRegDword(const std::string& name, uint32_t value, const std::string&, bool)
{
    return settingWritten(name, platform::SettingsStore(platform::SettingsStore::Scope::Product).writeDword(name, value));
}

bool CDirTree::ReadRegDword(uint32_t& value, const std::string& name, const std::string&, bool)
{
    const auto v = platform::SettingsStore(platform::SettingsStore::Scope::Product).readDword(name);
    if (!v)
        return false;
    value = *v;
    return true;
}

bool CDirTree::AddUnprocessedFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    for (const std::string& f : unprocessedFolders) {
        if (platform::equalNoCase(f, folder))
            return false;
    }
    unprocessedFolders.push_back(folder);
    return true;
}

void CDirTree::RemoveUnprocessedFolder(const std::string& folder)
{
    std::erase_if(unprocessedFolders, [&](const std::string& f) { return platform::equalNoCase(f, folder); });
}

namespace {

// "Unproc.txt" holds each folder followed by a comma. A folder whose name holds a comma, a
// quote or a line break is written in double quotes, a quote inside doubled ("Rome, 2024" as
// "/home/u/Rome, 2024" in quotes): every path begins with '/', so a leading quote can only
// mean this, and a list without such folders is written exactly as before.
std::vector<std::string> parseFolderList(const std::string& text)
{
    std::vector<std::string> folders;
    std::string piece;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && piece.empty()) {
            // A quoted folder runs to the quote that is not doubled.
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    piece += '"';
                    ++i;
                } else if (text[i] == '"') {
                    break;
                } else {
                    piece += text[i];
                }
            }
            folders.push_back(piece);
            piece.clear();
            // Whatever stands between the closing quote and the next comma is no folder.
            while (i + 1 < text.size() && text[i + 1] != ',' && text[i + 1] != '\r' && text[i + 1] != '\n')
                ++i;
        } else if (c == ',' || c == '\r' || c == '\n') {
            if (!piece.empty())
                folders.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty())
        folders.push_back(piece);
    std::erase(folders, std::string());
    return folders;
}

std::string writeFolderList(const std::vector<std::string>& folders)
{
    std::string text;
    for (const std::string& folder : folders) {
        if (folder.find_first_of(",\"\r\n") == std::string::npos) {
            text += folder;
        } else {
            text += '"';
            for (const char c : folder)
                text += c == '"' ? std::string("\"\"") : std::string(1, c);
            text += '"';
        }
        text += ',';
    }
    return text;
}

}  // namespace

void CDirTree::readUnprocessedList()
{
    auto bytes = platform::readFile(dataFolder + "/Unproc.txt", 16u << 20);
    if (!bytes) {
        // No list yet (the main program has not run): the one this program starts from is the
        // list the main program would begin with, and only a change of it is written back.
        m_listAsRead = unprocessedFolders;
        return;
    }
    m_listAsRead = parseFolderList(std::string(bytes->begin(), bytes->end()));
    for (const std::string& folder : m_listAsRead)
        AddUnprocessedFolder(folder);
}

platform::Status CDirTree::SaveUnprocessedList() const
{
    const std::string text = writeFolderList(unprocessedFolders);
    // Written aside and renamed over the old list, so a failed write never leaves it cut short;
    // a list the file holds already is not written again (a full disk then costs nothing).
    const std::string path = dataFolder + "/Unproc.txt";
    if (const auto stored = platform::readFile(path, text.size());
        stored && std::equal(stored->begin(), stored->end(), text.begin(), text.end()))
        return {};
    const platform::Status saved =
        platform::saveFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!saved)
        return platform::fail(path + ": " + saved.error());
    return {};
}

// The cursor hands out plain files only; folders, hidden entries and "thumbs.db" are passed over.
std::string CDirTree::nextCursorFile()
{
    while (cursorFolder < int(unprocessedFolders.size())) {
        if (!m_cursorOpen) {
            m_cursorNames = platform::listDirectory(unprocessedFolders[size_t(cursorFolder)], platform::ListFlags::Files);
            m_cursorIndex = 0;
            m_cursorOpen = true;
        }
        while (m_cursorIndex < m_cursorNames.size()) {
            const std::string& name = m_cursorNames[m_cursorIndex++];
            if (!filekinds::isThumbsDb(name))
                return unprocessedFolders[size_t(cursorFolder)] + "/" + name;
        }
        m_cursorOpen = false;
        ++cursorFolder;
    }
    return {};
}

std::string CDirTree::FirstUnprocessedFile()
{
    cursorFolder = 0;
    m_cursorOpen = false;
    return nextCursorFile();
}

std::string CDirTree::NextUnprocessedFile()
{
    if (cursorFolder >= int(unprocessedFolders.size()))
        return {};
    return nextCursorFile();
}

int CDirTree::CountUnprocessedFiles()
{
    int count = 0;
    for (const std::string& folder : unprocessedFolders) {
        for (const std::string& name : platform::listDirectory(folder, platform::ListFlags::Files)) {
            if (!filekinds::isThumbsDb(name) && filekinds::kindOf(folder + "/" + name) != filekinds::FileKind::None)
                ++count;
        }
    }
    return count;
}

std::string CDirTree::FindFirstInFolder(const std::string& folder, const std::string& pattern)
{
    const std::string p = (pattern == "*.*" || pattern.empty()) ? std::string("*") : pattern;
    m_findNames = platform::listDirectory(folder, platform::ListFlags::All, p);
    m_findIndex = 0;
    return FindNextInFolder();
}

std::string CDirTree::FindNextInFolder()
{
    if (m_findIndex >= m_findNames.size()) {
        m_findNames.clear();
        m_findIndex = 0;
        return {};
    }
    return m_findNames[m_findIndex++];
}

bool CDirTree::FileExists(const std::string& path) const { return platform::pathExists(path); }

bool CDirTree::IsSpecialFolder(const std::string& name) const
{
    for (const std::string& s : specialFolders) {
        if (platform::equalNoCase(s, name))
            return true;
    }
    return false;
}

int CDirTree::CountTopicFolders() const
{
    int n = 0;
    for (const std::string& name : platform::listDirectory(assetRoot, platform::ListFlags::Folders)) {
        if (!IsSpecialFolder(name))
            ++n;
    }
    return n;
}

void CDirTree::MakeUniquePath(std::string& path) const { path = platform::makeUniquePath(path); }

void CDirTree::RenameLegacySlideShows(const std::string& folder)
{
    const std::string base = folder.empty() ? assetRoot : folder;
    for (const std::string& name : platform::listDirectory(base, platform::ListFlags::Folders))
        RenameLegacySlideShows(base + "/" + name);
    for (const std::string& name : platform::listDirectory(base, platform::ListFlags::Files)) {
        const size_t dot = name.rfind('.');
        if (dot == std::string::npos || name.compare(dot, std::string::npos, ".sld") != 0)
            continue;
        const std::string from = base + "/" + name;
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;  // links and other entries are left alone
        const std::string stem = name.substr(0, name.find('.'));
        if (stem.empty())
            continue;
        platform::moveNoReplace(from, base + "/" + stem + ".qvr");
    }
}

std::string CDirTree::filter(const char* shortFormat, const char* fullFormat, const char* patterns, bool shortForm) const
{
    return formatFilter(shortForm ? shortFormat : fullFormat, patterns);
}

std::string CDirTree::GetImageFilter(bool shortForm) const
{
    return filter("Image file types...(%s)|%s", "Image file types... (%s)|%s|All Files (*.*)|*.*||",
                  constants::kImagePatterns, shortForm);
}

std::string CDirTree::GetAudioFilter(bool shortForm) const
{
    return filter("Audio file types... (%s)|%s", "Audio file types... (%s)|%s|All Files (*.*)|*.*||",
                  constants::kAudioPatterns, shortForm);
}

std::string CDirTree::GetVideoFilter(bool shortForm) const
{
    return filter("Video file types... (%s)|%s", "Video file types... (%s)|%s|All Files (*.*)|*.*||",
                  constants::kVideoPatterns, shortForm);
}

std::string CDirTree::GetDefaultBrowseFolder() const
{
    if (!browseFolder.empty())
        return browseFolder;
    return platform::folderOf(assetRoot);
}

std::string CDirTree::GetTempSlideShowPath() const { return dataFolder + "/temp1.qvr"; }

std::string CDirTree::GetInitialAudioFolder()
{
    std::string folder = ReadRegString(constants::kRegInitialSSAudioFolder);
    if (!folder.empty())
        return folder;
    const std::string music = platform::musicFolder();
    if (!music.empty() && platform::isDirectory(music))
        return music;
    return platform::folderOf(platform::folderOf(assetRoot));
}

void CDirTree::SetInitialAudioFolder(const std::string& folder)
{
    WriteRegString(constants::kRegInitialSSAudioFolder, folder);
}

std::string CDirTree::HelpFilePath() const
{
    const char* page = m_kind == platform::ProgramKind::Player ? "QuorvanePlayer.html" : "Quorvane.html";
    return systemFolder + "/Help/" + page;
}

void CDirTree::ShowHelpFile()
{
    const std::string path = HelpFilePath();
    platform::Services::shell().openOrReport(path, [path] {
        const std::string text = platform::isRegularFile(path)
                                     ? "No program could open the help. It is the file " + path + ": open it in a web browser."
                                     : "The help file is missing: " + path + ".";
        platform::messageBox(nullptr, text, constants::kTitleMain, platform::Buttons::Ok, platform::Icon::Information);
    });
}

bool CDirTree::OpenDocument(const std::string& page)
{
    if (page.empty())
        return false;
    if (page[0] == '/' || page.find("http") != std::string::npos)
        return platform::Services::shell().open(page);
    return platform::Services::shell().open(systemFolder + "/Help/" + page);
}

bool CDirTree::ExploreFolderOf(const std::string& path)
{
    // Judged by what happened: a missing folder, or a desktop without a file manager, is told.
    // The report may come after this returns, when the opener ends.
    const std::string folder = platform::folderOf(path);
    auto shown = std::make_shared<bool>(true);
    platform::Services::shell().openFolderOrReport(folder, [folder, shown] {
        *shown = false;
        const std::string text = platform::isDirectory(folder)
                                     ? "No file manager opened the folder " + folder + "."
                                     : "The folder " + folder + " is not there.";
        platform::messageBox(nullptr, text, constants::kTitleMain, platform::Buttons::Ok, platform::Icon::Information);
    });
    return *shown;
}

void CDirTree::PlaySoundFile(const std::string& name, bool asynchronous)
{
    using platform::ProgramKind;
    // The screen saver and the gallery play no sounds; the stand-alone player always does.
    if (m_kind == ProgramKind::ScreenSaver || m_kind == ProgramKind::Gallery)
        return;
    if (g_muteSoundEffects && m_kind == ProgramKind::Main)
        return;
    platform::Services::sound().play(systemFolder + "/" + name, asynchronous);
}

std::string CDirTree::MakerWebPage(const std::string& path) const
{
    std::string site = platform::SettingsStore(platform::SettingsStore::Scope::Product)
                           .readString(constants::kRegMakerWebAddress)
                           .value_or(constants::kDefaultMakerWebAddress);
    if (site.empty())
        site = constants::kDefaultMakerWebAddress;
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return site + path;
}
