/*
 * Loads tips from HelpContents.txt in the system folder, and the action counts plus the last two
 * tips shown from HelpData.txt in the data folder; the destructor writes those back. Contents
 * records are tilde-or-line-break separated fields turned into HlpContentItem entries, and the
 * tips flagged for the two start situations are noted. PickItem moves currentItem, shifting the
 * old value into previousItem, by start flag, random draw or explicit index. ShowTip lays out the
 * current tip's text and picture in the window's CStatusInfoBar, which GetTipBar or SetTipRect
 * must have created first. Panels whose widget is destroyed are dropped.
 */
#include "shell/CHelpSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "collection/CDirTree.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "platform/WindowSurface.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CUIAnim.h"

using platform::Rect;

// Callers test it for null before use, as RotateCurrent does.
CHelpSystem* g_helpSystem = nullptr;

namespace {

// Each name's position must match its action id: counts are kept by id but saved and read back by
// name.
constexpr const char* kActionNames[CHelpSystem::kActionCount] = {
    "Sort_MoveAssetForward",      "Sort_MoveAssetBackward",    "Sort_RankOneStar",
    "Sort_RankTwoStars",          "Sort_RankThreeStars",       "Sort_RankBlueRibbon",
    "Sort_RankThrowaway",         "Sort_Rotate90",             "Sort_AutoFix",
    "Sort_DeleteAsset",           "Sort_AssignTopic",          "Sort_ReRank",
    "Sort_Edit",                  "Sort_MakeSlideshow",        "Sort_Browse",
    "Sort_FullScreen",            "SShow_Preview",             "SShow_MoveRight",
    "SShow_MoveLeft",             "SShow_Delete",              "SShow_AssignTitle",
    "SShow_Transition",           "SShow_OpenDifferent",       "SShow_CreateNew",
    "SShow_MoreOptions",          "SShow_AddSelected",         "SShow_AddAll",
    "SShow_ZoomIn",               "SShow_ZoomOut",             "SShow_RankFilterOneStar",
    "SShow_RankFilterTwoStars",   "SShow_RankFilterThreeStars", "SShow_RankFilterBlueRibbon",
    "SShow_RankFilterUnprocessed", "SShow_Paint",              "SShow_Reset",
};

// Help files are small; anything larger is not one of ours.
constexpr uint64_t kMaxHelpFileBytes = 4 * 1024 * 1024;
// Words of "HelpData.txt" and the tip names after "MRU" are at most this long.
constexpr size_t kMaxWord = 255;
// How often a random pick draws before it chooses among the eligible tips directly.
constexpr int kRandomTries = 100;

// The leading number of a field, as atoi reads one, kept inside an int.
int fieldInt(const std::string& field)
{
    // strtoll stops at the first non-digit, so "12px" gives 12 and "" or "abc" gives 0. Values
    // beyond int are clamped, so "5000000000" gives INT_MAX.
    errno = 0;
    const long long v = std::strtoll(field.c_str(), nullptr, 10);
    return int(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

bool isLineBreak(char c) { return c == '\r' || c == '\n'; }

bool onlyLineBreaksFrom(std::string_view text, size_t pos)
{
    // pos must not exceed text.size(); at the end it is true.
    return std::all_of(text.begin() + std::ptrdiff_t(pos), text.end(), isLineBreak);
}

// One field from pos: up to a "~" (consumed) or a run of line breaks (consumed as one).
std::string readField(std::string_view text, size_t& pos)
{
    // For "Hi~12\r\n\r\nNext", the first call returns "Hi" and the second returns "12" and skips
    // all four break characters, leaving pos at "Next". Past the end, calls return empty fields.
    const size_t start = pos;
    while (pos < text.size() && text[pos] != '~' && !isLineBreak(text[pos]))
        ++pos;
    std::string field(text.substr(start, pos - start));
    if (pos < text.size()) {
        if (text[pos] == '~') {
            ++pos;
        } else {
            while (pos < text.size() && isLineBreak(text[pos]))
                ++pos;
        }
    }
    return field;
}

// Reads indices 0 to 20, so every record must carry at least 21 fields.
std::unique_ptr<CHelpSystem::HlpContentItem> itemFromFields(const std::vector<std::string>& f)
{
    auto item = std::make_unique<CHelpSystem::HlpContentItem>();
    static constexpr std::string_view kBreak = "\\n";
    // Only the first literal backslash-n splits heading from text; later ones stay in the text for
    // tipLines.
    if (const size_t cut = f[0].find(kBreak); cut != std::string::npos) {
        item->heading = f[0].substr(0, cut);
        item->text = f[0].substr(cut + kBreak.size());
    } else {
        item->text = f[0];
    }
    for (int i = 0; i < 4; ++i)
        item->numbers[i] = fieldInt(f[size_t(1 + i)]);
    item->fontFace = f[5].empty() ? CHelpSystem::kDefaultFont : f[5];
    item->fontSize = fieldInt(f[6]);
    if (item->fontSize == 0)
        item->fontSize = CHelpSystem::kDefaultFontSize;
    // The colour is used only when all three channel fields are present, each clamped, so "300"
    // becomes 255.
    if (f[7].empty() || f[8].empty() || f[9].empty()) {
        item->colour = CHelpSystem::kDefaultColour;
    } else {
        auto channel = [](const std::string& s) { return std::clamp(fieldInt(s), 0, 255); };
        item->colour = platform::colourRef(channel(f[7]), channel(f[8]), channel(f[9]));
    }
    item->extra1 = f[10];
    item->extra2 = f[11];
    item->picture = f[12];
    item->pictureRect = Rect{fieldInt(f[13]), fieldInt(f[14]), fieldInt(f[15]), fieldInt(f[16])};
    item->trueFlag = platform::equalNoCase(f[17], "true");
    item->link = f[18];
    item->flags = fieldInt(f[19]);
    item->last = fieldInt(f[20]);
    return item;
}

std::string readWholeFile(const std::string& path)
{
    // A failed read gives empty text, which leaves no tips or no saved counts.
    platform::Result<std::vector<uint8_t>> bytes = platform::readFile(path, kMaxHelpFileBytes);
    if (!bytes)
        return {};
    return std::string(bytes.value().begin(), bytes.value().end());
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// The words of "HelpData.txt" one by one, and the line after a word for the tip names.
class WordReader {
public:
    explicit WordReader(std::string_view text) : m_text(text) {}

    bool next(std::string& word)
    {
        // Words are split at the six C whitespace characters. A longer word is cut to kMaxWord
        // characters, but the position still moves past all of it.
        while (m_pos < m_text.size() && isWhiteSpace(m_text[m_pos]))
            ++m_pos;
        if (m_pos >= m_text.size())
            return false;
        const size_t start = m_pos;
        while (m_pos < m_text.size() && !isWhiteSpace(m_text[m_pos]))
            ++m_pos;
        word.assign(m_text.substr(start, std::min(m_pos - start, kMaxWord)));
        return true;
    }

    // The rest of the line after the word: leading line feeds and tabs skipped, up to the next
    // line feed (a carriage return before it is no part of the name).
    std::string line()
    {
        // Skipping line feeds lets the name sit on the line after "MRU", as HelpDataText writes
        // it.
        while (m_pos < m_text.size() && (m_text[m_pos] == '\n' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r'))
            ++m_pos;
        const size_t start = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] != '\n')
            ++m_pos;
        std::string name(m_text.substr(start, m_pos - start));
        if (!name.empty() && name.back() == '\r')
            name.pop_back();
        if (name.size() > kMaxWord)
            name.resize(kMaxWord);
        return name;
    }

    // A count after an action name; the word is left for the next read when it is none.
    bool number(long long& value)
    {
        // The position is saved so that a word that is not a number, such as the next action name,
        // is left for the next read. "12abc" still counts as 12.
        const size_t saved = m_pos;
        std::string word;
        if (next(word)) {
            char* end = nullptr;
            errno = 0;
            value = std::strtoll(word.c_str(), &end, 10);
            if (end != word.c_str())
                return true;
        }
        m_pos = saved;
        return false;
    }

private:
    std::string_view m_text;
    size_t m_pos = 0;
};

// The text of a tip as the lines of its panel: every further backslash-n pair breaks a line.
std::vector<std::string> tipLines(const CHelpSystem::HlpContentItem& item)
{
    // A heading "Tip" with text "a\nb" (backslash-n) gives the lines "Tip", "a", "b". Empty text
    // still gives one empty line.
    std::vector<std::string> lines;
    if (!item.heading.empty())
        lines.push_back(item.heading);
    size_t start = 0;
    for (;;) {
        const size_t cut = item.text.find("\\n", start);
        lines.push_back(item.text.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        if (cut == std::string::npos)
            break;
        start = cut + 2;
    }
    return lines;
}

bool startsWithNoCase(std::string_view s, std::string_view prefix)
{
    return s.size() >= prefix.size() && platform::equalNoCase(s.substr(0, prefix.size()), prefix);
}

// A help page named by a tip: a relative name inside the "Help" folder that exists there.
bool isHelpPageName(const std::string& name)
{
    // Absolute names and backslashes are rejected. Every slash-separated part must then be
    // non-empty and not "." or "..", so "a/b.html" passes while "../x", "a//b" and "a/" fail.
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

CHelpSystem::CHelpSystem()
{
    // Contents load before data because ReadHelpData resolves the saved tip names against the
    // loaded items.
    LoadContents(ContentsPath());
    LoadHelpData(HelpDataPath());
    platform::Services::random().seed(uint32_t(platform::Services::clock().now()));
    tipsEnabled = true;
}

CHelpSystem::~CHelpSystem()
{
    // Counts and recent tips are saved before the panels and items are released.
    SaveHelpData(HelpDataPath());
    m_panels.clear();
    m_items.clear();
}

// Without g_dirTree both paths are empty, and the loaders and the saver then do nothing.
std::string CHelpSystem::ContentsPath() { return g_dirTree ? g_dirTree->systemFolder + "/HelpContents.txt" : ""; }

std::string CHelpSystem::HelpDataPath() { return g_dirTree ? g_dirTree->dataFolder + "/HelpData.txt" : ""; }

std::vector<std::unique_ptr<CHelpSystem::HlpContentItem>> CHelpSystem::ParseContents(std::string_view text)
{
    std::vector<std::unique_ptr<HlpContentItem>> items;
    size_t pos = 0;
    while (pos < text.size()) {
        // One comment line where a record would begin; what follows it is a record again.
        if (text[pos] == '#') {
            const size_t lineFeed = text.find('\n', pos);
            pos = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
            // Fewer than three characters after a comment line end the parse, so a trailing
            // comment with a little whitespace yields no record.
            if (text.size() - pos < 3)
                break;
        }
        // Line breaks after the last record are the end of the file, not an empty record.
        if (onlyLineBreaksFrom(text, pos))
            break;
        // Each record takes exactly kFieldCount fields, split at "~" and line breaks alike, so one
        // record may span several lines. A short last record gets empty fields.
        std::vector<std::string> fields;
        fields.reserve(kFieldCount);
        for (int f = 0; f < kFieldCount; ++f)
            fields.push_back(readField(text, pos));
        items.push_back(itemFromFields(fields));
    }
    return items;
}

void CHelpSystem::LoadContents(const std::string& path)
{
    SetContents(path.empty() ? std::string() : readWholeFile(path));
}

void CHelpSystem::SetContents(std::string_view text)
{
    m_items = ParseContents(text);
    RememberStartTips();
}

void CHelpSystem::RememberStartTips()
{
    startTipFilesWaiting.clear();
    startTipNoFiles.clear();
    startTipFilesWaitingIndex = -1;
    startTipNoFilesIndex = -1;
    // When several items carry a start flag, the last one wins. With none, the index stays -1 and
    // the text empty. One item may hold both flags.
    for (size_t i = 0; i < m_items.size(); ++i) {
        const HlpContentItem& item = *m_items[i];
        if (item.flags & kFlagStartFilesWaiting) {
            startTipFilesWaiting = item.text;
            startTipFilesWaitingIndex = int(i);
        }
        if (item.flags & kFlagStartNoFiles) {
            startTipNoFiles = item.text;
            startTipNoFilesIndex = int(i);
        }
    }
}

void CHelpSystem::LoadHelpData(const std::string& path)
{
    if (!path.empty())
        ReadHelpData(readWholeFile(path));
}

void CHelpSystem::ReadHelpData(std::string_view text)
{
    WordReader reader(text);
    std::string word;
    std::string currentName;
    std::string previousName;
    bool haveCurrent = false;
    bool havePrevious = false;
    // Words that are neither "MRU", "MRU2" nor an action name are skipped, which is how the
    // heading words and "#" of HelpDataText are passed over. For "Sort_Rotate90" followed by "7",
    // that action's count becomes 7.
    while (reader.next(word)) {
        if (platform::equalNoCase(word, "MRU")) {
            currentName = reader.line();
            haveCurrent = true;
            continue;
        }
        if (platform::equalNoCase(word, "MRU2")) {
            previousName = reader.line();
            havePrevious = true;
            continue;
        }
        for (int id = 0; id < kActionCount; ++id) {
            if (!platform::equalNoCase(word, kActionNames[id]))
                continue;
            long long count = 0;
            if (reader.number(count))
                actionCounts[id] = int32_t(std::clamp<long long>(count, INT32_MIN, INT32_MAX));
            break;
        }
    }
    // Resolved after the whole file is read. A name that matches no tip, or a missing MRU line,
    // gives -1.
    currentItem = haveCurrent ? FindByText(currentName) : -1;
    previousItem = havePrevious ? FindByText(previousName) : -1;
}

int CHelpSystem::FindByText(const std::string& text) const
{
    // The comparison ignores case and the first match wins, so duplicate tip texts resolve to the
    // earliest.
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (platform::equalNoCase(m_items[i]->text, text))
            return int(i);
    }
    return -1;
}

std::string CHelpSystem::HelpDataText() const
{
    std::string out = "# Help system data\n\nCount of each type of action:\n\n";
    for (int id = 0; id < kActionCount; ++id)
        out += std::string("\t") + kActionNames[id] + "\n\t" + std::to_string(actionCounts[id]) + "\n";
    out += "\n\n";
    // A tip without text is not written: its empty name would read back as the next line.
    if (const HlpContentItem* item = Item(currentItem); item && !item->text.empty())
        out += "MRU\n" + item->text + "\n\n\n";
    if (const HlpContentItem* item = Item(previousItem); item && !item->text.empty())
        out += "MRU2\n" + item->text + "\n\n\n";
    return out;
}

bool CHelpSystem::SaveHelpData(const std::string& path) const
{
    if (path.empty())
        return false;
    const std::string text = HelpDataText();
    // Fails on an empty path or a failed atomic write.
    return bool(platform::saveFileAtomically(
        path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
}

const CHelpSystem::HlpContentItem* CHelpSystem::Item(int index) const
{
    // Out-of-range indices, including -1, give null.
    if (index < 0 || index >= int(m_items.size()))
        return nullptr;
    return m_items[size_t(index)].get();
}

const char* CHelpSystem::GetActionName(int id)
{
    if (id < 0 || id >= kActionCount)
        return "InvalidAction";
    return kActionNames[id];
}

void CHelpSystem::CountAction(int id, int64_t times)
{
    if (id < 0 || id >= kActionCount)
        return;
    // The sum is taken in 64 bits and then clamped, so INT32_MAX plus 1 stays INT32_MAX.
    const int64_t sum = int64_t(actionCounts[id]) + times;
    actionCounts[id] = int32_t(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void CHelpSystem::DropClosedPanels()
{
    // QPointer turns null once its widget is destroyed, which marks a panel as closed.
    std::erase_if(m_panels, [](const TipPanel& p) { return p.alive.isNull(); });
}

CStatusInfoBar* CHelpSystem::FindTipBar(const platform::WindowSurface* window)
{
    DropClosedPanels();
    if (!window)
        return nullptr;
    for (const TipPanel& p : m_panels) {
        // The widget must still be the window's current one, so a surface whose widget was
        // replaced does not reuse an older panel. Nothing is created here.
        if (p.window == window && p.alive.data() == window->widget())
            return p.panel.get();
    }
    return nullptr;
}

// Creates the window's panel on first request; later calls return the same one.
CStatusInfoBar* CHelpSystem::GetTipBar(platform::WindowSurface* window)
{
    if (!window || !window->widget())
        return nullptr;
    if (CStatusInfoBar* found = FindTipBar(window))
        return found;
    auto panel = std::make_unique<CStatusInfoBar>();
    panel->Create(Rect{}, window, kLayoutText, "helpbkgd", false);
    CStatusInfoBar* made = panel.get();
    m_panels.push_back(TipPanel{window, QPointer<QWidget>(window->widget()), std::move(panel)});
    return made;
}

void CHelpSystem::SetTipRect(const Rect& rect, platform::WindowSurface* window)
{
    if (CStatusInfoBar* panel = GetTipBar(window))
        panel->bounds = rect;
}

void CHelpSystem::SetTipColor(const platform::WindowSurface* window, int red, int green, int blue)
{
    // Packs the channels as 0xRRGGBB, each cut to its low 8 bits, so 255, 128, 0 gives 0xFF8000.
    // Only an existing panel is changed.
    if (CStatusInfoBar* panel = FindTipBar(window))
        panel->fillColour = (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) | uint32_t(blue & 0xFF);
}

bool CHelpSystem::RandomEligible(int index, int flags) const
{
    const HlpContentItem& item = *m_items[size_t(index)];
    // With fewer than three tips the no-repeat rule is dropped, because with two tips the current
    // and previous indices would exclude both.
    const bool fresh = m_items.size() < 3 || (index != currentItem && index != previousItem);
    const bool startTip = (item.flags & (kFlagStartFilesWaiting | kFlagStartNoFiles)) != 0;
    return fresh && (item.flags & flags) != 0 && !startTip;
}

// Requires at least one tip; PickItem checks this before calling.
int CHelpSystem::RandomIndex(int flags) const
{
    const int count = int(m_items.size());
    int index = 0;
    for (int t = 0; t < kRandomTries; ++t) {
        index = platform::Services::random().next() % count;
        if (RandomEligible(index, flags))
            return index;
    }
    // The draws missed: choose among the eligible tips themselves, so that a screen with few
    // tips of its own still never repeats the last two. With none eligible the last draw stays.
    std::vector<int> eligible;
    for (int i = 0; i < count; ++i) {
        if (RandomEligible(i, flags))
            eligible.push_back(i);
    }
    if (eligible.empty())
        return index;
    return eligible[size_t(platform::Services::random().next()) % eligible.size()];
}

std::string CHelpSystem::PickItem(int mode, int flags)
{
    if (m_items.empty())
        return {};
    // Mode 0 picks a start tip by flag; with neither flag set, the current tip stays. A missing
    // start tip leaves -1, and so an empty string. A positive mode is used as the index as it is,
    // and an out-of-range value also yields an empty string.
    if (mode == 0) {
        if (flags & kFlagStartFilesWaiting) {
            previousItem = currentItem;
            currentItem = startTipFilesWaitingIndex;
        } else if (flags & kFlagStartNoFiles) {
            previousItem = currentItem;
            currentItem = startTipNoFilesIndex;
        }
    } else if (mode < 0) {
        const int index = RandomIndex(flags);
        previousItem = currentItem;
        currentItem = index;
    } else {
        previousItem = currentItem;
        currentItem = mode;
    }
    const HlpContentItem* item = Item(currentItem);
    return item ? item->text : std::string();
}

void CHelpSystem::ShowTip(platform::WindowSurface* window)
{
    if (!window || !tipsEnabled || m_items.empty())
        return;
    // An invalid current index is replaced by a plain random draw, without the eligibility rules
    // of RandomIndex.
    if (!Item(currentItem))
        currentItem = platform::Services::random().next() % int(m_items.size());
    const HlpContentItem& item = *m_items[size_t(currentItem)];
    CStatusInfoBar* panel = FindTipBar(window);
    // FindTipBar creates nothing, so a window without a panel shows no tip.
    if (!panel)
        return;
    // The last tip's picture goes with it: the panel is drawn afresh over its whole area.
    panel->StopFilmstrip();
    panel->lines = tipLines(item);
    // The tip's own colour where it reads on the panel; dark text on a dark panel would not.
    const uint32_t ink = look::readableTextOn(panel->fillColour, platform::pixelFromColourRef(item.colour));
    panel->SetFont(item.fontFace, platform::colourRefFromPixel(ink), 1, item.fontSize);
    // The text stands beside the picture, never under it.
    const Rect picture = PictureRect(item, *panel);
    panel->indentLeft = 0;
    panel->indentRight = 0;
    if (!picture.isEmpty()) {
        // The picture counts as left-hand when its centre is at or before the panel's centre. The
        // text is then indented past its right edge plus kPictureGap; otherwise it stops short of
        // the picture's left edge.
        if (picture.left + picture.right <= panel->bounds.width())
            panel->indentLeft = std::max(0, picture.right + kPictureGap - panel->marginX);
        else
            panel->indentRight = std::max(0, panel->bounds.width() - picture.left + kPictureGap - panel->marginX);
    }
    panel->Draw();
    if (picture.isEmpty())
        return;
    // picture is non-empty here because PictureRect returns an empty rectangle without one. The
    // rectangle is panel-relative and is moved by the panel's origin into window coordinates.
    const std::string script = item.picture[0] == '/' ? item.picture : shell::systemFolderPath(item.picture);
    panel->PlayFilmstrip(script, picture.translated(panel->bounds.left, panel->bounds.top));
}

// With margins of 10 on a 400 by 100 panel, the inside is 10..390 by 10..90. A rectangle
// 0,0,200,160 scales by min(1, 1.9, 0.5) = 0.5 to 0,0,100,80, then moves in to 10,10,110,90.
Rect CHelpSystem::PictureRect(const HlpContentItem& item, const CStatusInfoBar& panel)
{
    const Rect inside{panel.marginX, panel.marginY, panel.bounds.width() - panel.marginX,
                      panel.bounds.height() - panel.marginY};
    Rect r = item.pictureRect;
    if (item.picture.empty() || r.isEmpty() || inside.isEmpty())
        return {};
    // Too large for the panel: smaller, in its own proportions.
    const double scale = std::min({1.0, double(inside.width()) / r.width(), double(inside.height()) / r.height()});
    r.right = r.left + std::max(1, int(r.width() * scale));
    r.bottom = r.top + std::max(1, int(r.height() * scale));
    // Reaching past an edge: moved in.
    r = r.translated(std::min(0, inside.right - r.right), std::min(0, inside.bottom - r.bottom));
    return r.translated(std::max(0, inside.left - r.left), std::max(0, inside.top - r.top));
}

bool CHelpSystem::OpenCurrentItemLink()
{
    const HlpContentItem* item = CurrentItem();
    if (!item || !g_dirTree || item->link.empty())
        return false;
    const std::string& link = item->link;
    // Web links go to the platform shell. Any other link is handed to OpenDocument in its stored
    // relative form, and only once it names an existing regular file under the Help folder.
    if (startsWithNoCase(link, "https://") || startsWithNoCase(link, "http://"))
        return platform::Services::shell().open(link);
    // Anything else must name a page of the help folder: a tip cannot open a program or a
    // file elsewhere on the disk.
    if (!isHelpPageName(link) || !platform::isRegularFile(g_dirTree->systemFolder + "/Help/" + link))
        return false;
    return g_dirTree->OpenDocument(link);
}
