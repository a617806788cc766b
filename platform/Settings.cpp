/*
 * Reads and writes the settings file as sectioned text, parsing it with ini::parse into a Document
 * and turning it back with ini::write. A Document is an ordered list of sections, each holding key
 * and text pairs, and keys and values carry escapes so that any text survives a write and a read.
 * SettingsStore turns a value's name, with its group if it has one, into a section and key. Each
 * read parses the whole file afresh. Each change takes a lock file, re-reads the file, applies
 * every change in the batch and saves only when something differs.
 */
#include "platform/Settings.h"

#include <QLockFile>
#include <QStandardPaths>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <optional>
#include <filesystem>

#include "platform/FileOps.h"

namespace platform {

namespace ini {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Returns -1 for a byte that is no hex digit; callers test for >= 0.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int octValue(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// A UTF-16 code unit that an escape names, as UTF-8 (a lone surrogate becomes U+FFFD, as a
// decoder makes of it).
void appendCodeUnit(std::string& out, uint32_t unit)
{
    // Only the low 16 bits count, so an escape naming 0x1F600 yields 0xF600.
    unit &= 0xFFFF;
    if (unit >= 0xD800 && unit <= 0xDFFF)
        unit = 0xFFFD;
    // Example: 0xE9 becomes 0xC3 then 0xA9, since 0xE9 >> 6 is 3 and 0xE9 & 0x3F is 0x29.
    if (unit < 0x80) {
        out += char(unit);
    } else if (unit < 0x800) {
        out += char(0xC0 | (unit >> 6));
        out += char(0x80 | (unit & 0x3F));
    } else {
        out += char(0xE0 | (unit >> 12));
        out += char(0x80 | ((unit >> 6) & 0x3F));
        out += char(0x80 | (unit & 0x3F));
    }
}

// One logical line from pos: its text without the line end or a comment, and where its first
// '=' outside quotes is (npos when none). Lines continue past an escaped line end and inside
// quotes; a line that starts with ';' is a comment. False at the end of the data.
bool readLine(const std::string& data, size_t& pos, std::string_view& line, size_t& equals)
{
    // Leading whitespace, blank lines included, is skipped, so a returned line never starts with a
    // space or line end.
    const size_t size = data.size();
    bool inQuotes = false;
    equals = std::string::npos;
    size_t start = pos;
    while (start < size && isSpace(data[start]))
        ++start;
    size_t i = start;
    while (i < size) {
        const char ch = data[i++];
        // equals is an offset into the returned line, not into data, which is why start is
        // subtracted.
        if (ch == '=') {
            if (!inQuotes && equals == std::string::npos)
                equals = i - 1 - start;
        } else if (ch == '\n' || ch == '\r') {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // Steps back so pos rests on the line end, which the next call's leading skip
                // passes over.
                --i;
                break;
            }
        } else if (ch == '\\') {
            // A backslash takes the next byte with it, so an escaped '=', quote, ';' or line end
            // neither splits nor ends the line; an escaped CR LF or LF CR pair is taken whole.
            if (i < size) {
                const char escaped = data[i++];
                if (i < size) {
                    const char next = data[i];
                    if ((escaped == '\n' && next == '\r') || (escaped == '\r' && next == '\n'))
                        ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else if (ch == ';') {
            // A ';' as the line's first byte makes a whole-line comment: it and the space after it
            // are skipped and the line starts afresh. A later unquoted ';' ends the line, and pos
            // is left on it, so the next call meets it first and skips the rest as a comment.
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < size && isSpace(data[i]))
                    ++i;
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line = std::string_view(data).substr(start, i - start);
    // The line is empty only when nothing but spaces and comments was left, which ends parse's
    // loop.
    return !line.empty();
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// A key or section name: '\' stands for '/', "%XX" and "%UXXXX" for the character of that code.
std::string unescapeKey(std::string_view key)
{
    // Example: "a\b%20c" gives "a/b c", and "%U00E9" gives the two UTF-8 bytes of that code. A '%'
    // that is last, or whose digits are too few or not hex, stays as a literal '%'.
    std::string out;
    for (size_t i = 0; i < key.size();) {
        const char ch = key[i];
        if (ch == '\\') {
            out += '/';
            ++i;
            continue;
        }
        if (ch != '%' || i + 1 == key.size()) {
            out += ch;
            ++i;
            continue;
        }
        size_t first = i + 1;
        size_t digits = 2;
        if (key[first] == 'U') {
            ++first;
            digits = 4;
        }
        uint32_t value = 0;
        bool ok = first + digits <= key.size();
        for (size_t d = 0; ok && d < digits; ++d) {
            const int h = hexValue(key[first + d]);
            ok = h >= 0;
            // max keeps the arithmetic defined for a -1 digit; the value is then dropped because
            // ok is false.
            value = value * 16 + uint32_t(std::max(h, 0));
        }
        if (!ok) {
            out += '%';
            ++i;
            continue;
        }
        appendCodeUnit(out, value);
        i = first + digits;
    }
    return out;
}

void escapeKey(std::string_view key, std::string& out)
{
    // Example: "Settings/Loop Time" becomes "Settings\Loop%20Time", which unescapeKey turns back.
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : key) {
        const auto ch = static_cast<unsigned char>(c);
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_'
                   || ch == '-' || ch == '.') {
            out += char(ch);
        } else {
            // Bytes of a UTF-8 name each as a code of their own: names here are ASCII.
            out += '%';
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
        }
    }
}

// A value: quotes keep spaces and commas, escapes stand for characters; unquoted text loses
// the spaces at its ends. Several values separated by commas are one list, kept here as the
// text with its commas (a list is nothing this store writes).
std::string unescapeValue(std::string_view s)
{
    // chopLimit marks where trailing-space trimming may stop, so spaces from escapes or inside
    // quotes are never cut. Example: '  "a b" , c  ' gives "a b, c": the quoted part stays whole
    // and only the unquoted ends lose their spaces.
    std::string out;
    bool inQuotes = false;
    bool quoted = false;
    size_t chopLimit = 0;
    size_t i = 0;
    const auto skipSpaces = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t'))
            ++i;
        chopLimit = out.size();
    };
    const auto chopTrailingSpaces = [&] {
        size_t end = out.size();
        while (end > chopLimit && (out[end - 1] == ' ' || out[end - 1] == '\t'))
            --end;
        out.resize(end);
    };
    skipSpaces();
    while (i < s.size()) {
        const char ch = s[i];
        if (ch == '\\') {
            ++i;
            if (i >= s.size())
                break;
            const char code = s[i++];
            static constexpr char kEscapes[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},
                                                   {'r', '\r'}, {'t', '\t'}, {'v', '\v'}, {'"', '"'},
                                                   {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            const auto* named = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                             [code](const char (&e)[2]) { return e[0] == code; });
            if (named != std::end(kEscapes)) {
                out += named[0][1];
            } else if (code == 'x' && i < s.size() && hexValue(s[i]) >= 0) {
                uint32_t value = 0;
                while (i < s.size() && hexValue(s[i]) >= 0)
                    value = (value << 4) + uint32_t(hexValue(s[i++]));
                appendCodeUnit(out, value);
            } else if (octValue(code) >= 0) {
                uint32_t value = uint32_t(octValue(code));
                while (i < s.size() && octValue(s[i]) >= 0)
                    value = (value << 3) + uint32_t(octValue(s[i++]));
                appendCodeUnit(out, value);
            } else if (code == '\n' || code == '\r') {
                if (i < s.size() && (s[i] == '\n' || s[i] == '\r') && s[i] != code)
                    ++i;
            }
            // Moving the limit past an escape keeps an escaped tab or space at the end from being
            // trimmed.
            chopLimit = out.size();
        } else if (ch == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipSpaces();
        } else if (ch == ',' && !inQuotes) {
            if (!quoted)
                chopTrailingSpaces();
            out += ", ";
            quoted = false;
            ++i;
            skipSpaces();
        } else {
            out += ch;
            ++i;
        }
    }
    if (!quoted)
        chopTrailingSpaces();
    return out;
}

void escapeValue(std::string_view text, std::string& out)
{
    // Control bytes become escapes. After "\0" or a \x escape, a following hex digit is written as
    // \x too, because the reader would otherwise take it into that escape. Example: bytes 0x01
    // then 'A' give "\x1\x41".
    const size_t start = out.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    static constexpr char kHex[] = "0123456789abcdef";
    for (const char c : text) {
        const auto ch = static_cast<unsigned char>(c);
        if (ch == ';' || ch == ',' || ch == '=')
            needsQuotes = true;
        if (escapeNextIfDigit && hexValue(char(ch)) >= 0) {
            out += "\\x";
            out += kHex[ch >> 4];
            out += kHex[ch & 15];
            // The flag stays set here, so a run of digits such as "AB" after an escape is all
            // escaped.
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        default:
            if (ch <= 0x1F) {
                out += "\\x";
                if (ch >= 16)
                    out += kHex[ch >> 4];
                out += kHex[ch & 15];
                escapeNextIfDigit = true;
            } else {
                out += char(ch);
            }
        }
    }
    // Quotes are added when the reader would otherwise split or trim the value: at ';', ',' or
    // '=', or at a space at either end.
    if (needsQuotes || (out.size() > start && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, 1, '"');
        out += '"';
    }
}

// What a stored text means: "@@" stands for a leading '@', "@String(...)" and "@ByteArray(...)"
// hold their text; any other '@' form is a type this store does not keep and stays as written.
std::optional<std::string> valueOf(std::string text)
{
    // Example: "@@x" gives "@x" and "@String(a)" gives "a". The lengths cut are those of the
    // prefix plus the closing ')'. "@Invalid()" gives no value, which parse treats as a removal.
    if (text.empty() || text[0] != '@')
        return text;
    if (text.back() == ')') {
        if (text.starts_with("@ByteArray("))
            return text.substr(11, text.size() - 12);
        if (text.starts_with("@String("))
            return text.substr(8, text.size() - 9);
        if (text == "@Invalid()")
            return std::nullopt;
    }
    if (text.starts_with("@@"))
        return text.substr(1);
    return text;
}

// "General" in any ASCII case is the top level (empty name); "%General" names a real section
// called "General", keeping its case.
std::string sectionName(std::string_view raw)
{
    std::string name(trimmed(raw));
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    if (lower == "general")
        return {};
    if (lower == "%general")
        return name.substr(1);
    return unescapeKey(name);
}

}  // namespace

// The pointer stays valid only until the document next changes; the first matching key, in file
// order, wins.
const std::string* Document::find(const std::string& section, const std::string& key) const
{
    for (const Section& s : sections) {
        if (s.name != section)
            continue;
        for (const Value& v : s.values) {
            if (v.key == key)
                return &v.text;
        }
    }
    return nullptr;
}

// A new section goes at the end, and a new key at the end of its section, so a parsed file keeps
// its order when it is written back.
void Document::set(const std::string& section, const std::string& key, const std::string& text)
{
    auto s = std::find_if(sections.begin(), sections.end(), [&](const Section& e) { return e.name == section; });
    if (s == sections.end()) {
        sections.push_back({section, {}});
        s = sections.end() - 1;
    }
    for (Value& v : s->values) {
        if (v.key == key) {
            v.text = text;
            return;
        }
    }
    s->values.push_back({key, text});
}

// Removes every matching key in every section of that name, then drops every section left empty,
// not just this one.
bool Document::erase(const std::string& section, const std::string& key)
{
    bool erased = false;
    for (Section& s : sections) {
        if (s.name == section)
            erased = std::erase_if(s.values, [&](const Value& v) { return v.key == key; }) > 0 || erased;
    }
    std::erase_if(sections, [](const Section& s) { return s.values.empty(); });
    return erased;
}

Document parse(const std::string& bytes)
{
    Document document;
    std::string data = bytes;
    // A UTF-8 byte-order mark is dropped before parsing.
    if (data.starts_with("\xEF\xBB\xBF"))
        data.erase(0, 3);
    std::string section;
    size_t pos = 0;
    std::string_view line;
    size_t equals = 0;
    while (readLine(data, pos, line, equals)) {
        // A header names the section up to its first ']' (or to the line's end when there is
        // none); it holds for every line until the next header.
        if (line.front() == '[') {
            const size_t close = line.find(']');
            section = sectionName(close == std::string::npos ? line.substr(1) : line.substr(1, close - 1));
            continue;
        }
        // Lines without an unquoted '=' are skipped.
        if (equals == std::string::npos)
            continue;
        // A key is its section's path on from the section, so "a/b" under "[s]" is "s/a/b".
        std::string key = unescapeKey(trimmed(line.substr(0, equals)));
        std::string fullSection = section;
        // Only a top-level key splits at its first slash: "s/a=1" before any header goes to
        // section "s" as key "a", matching how sectionAndKey looks names up.
        if (const size_t slash = key.find('/'); section.empty() && slash != std::string::npos) {
            fullSection = key.substr(0, slash);
            key.erase(0, slash + 1);
        }
        // Example: "=x", or top-level "s/=x", has an empty key and is skipped.
        if (key.empty())
            continue;
        // A later line for the same key replaces the earlier one through set.
        if (std::optional<std::string> value = valueOf(unescapeValue(line.substr(equals + 1))))
            document.set(fullSection, key, *value);
        else
            document.erase(fullSection, key);
    }
    return document;
}

std::string write(const Document& document)
{
    std::string out;
    for (const Document::Section& section : document.sections) {
        if (section.values.empty())
            continue;
        // A blank line separates one section from the next.
        if (!out.empty())
            out += '\n';
        std::string name;
        escapeKey(section.name, name);
        // An escaped name of seven bytes that reads back as the top level gets a '%': section
        // "general" is written "[%general]" and parses back as "general".
        if (name.empty())
            name = "General";
        else if (name.size() == 7 && sectionName(name).empty())
            name.insert(0, 1, '%');
        out += "[" + name + "]\n";
        for (const Document::Value& value : section.values) {
            escapeKey(value.key, out);
            out += '=';
            // Text starting with '@' is doubled to "@@" so that valueOf returns it unchanged.
            escapeValue(value.text.starts_with('@') ? "@" + value.text : value.text, out);
            out += '\n';
        }
    }
    return out;
}

}  // namespace ini

namespace {

// Settings files are small: anything larger is no file of ours and is not read.
constexpr uint64_t kMaxSettingsBytes = uint64_t(4) << 20;
// How long a write waits for another program's write of the same file.
constexpr int kLockWaitMs = 5000;

struct Contents {
    ini::Document document;
    std::string error;  // the file is there but could not be read
};

// A missing file gives an empty document and no error. A failed read of a file that exists sets
// error, so change refuses to write over it.
Contents readSettings(const std::string& path)
{
    Contents contents;
    Result<std::vector<uint8_t>> bytes = readFile(path, kMaxSettingsBytes);
    if (!bytes) {
        if (pathExists(path))
            contents.error = bytes.error();
        return contents;
    }
    contents.document = ini::parse(std::string(bytes->begin(), bytes->end()));
    return contents;
}

// Takes an optional '+', then requires the whole text to be a decimal int64. Example: "+7" gives
// 7, while "", "7 " and numbers beyond int64 give none.
std::optional<int64_t> integerOf(const std::string& text)
{
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+')
        ++first;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || first == last)
        return std::nullopt;
    return value;
}

// The group and the name of a value as a section and a key: "Settings/RovettaLoop" is key
// "RovettaLoop" of section "Settings", a name without a group a top-level value.
std::pair<std::string, std::string> sectionAndKey(const std::string& group, const std::string& name)
{
    if (!group.empty())
        return {group, name};
    const size_t slash = name.find('/');
    if (slash == std::string::npos)
        return {std::string(), name};
    return {name.substr(0, slash), name.substr(slash + 1)};
}

}  // namespace

// The return after the switch covers values outside the enum's named cases.
const char* SettingsStore::profileApplication(ProgramKind kind)
{
    switch (kind) {
    case ProgramKind::Main: return "Quorvane";
    case ProgramKind::Gallery: return "gallery";
    case ProgramKind::ScreenSaver: return "Lullen";
    case ProgramKind::Player: return "Rovetta";
    }
    return "Quorvane";
}

// Product scope keeps top-level values in the product's file; the other scope uses the program's
// own file, under section "Settings".
SettingsStore::SettingsStore(Scope scope, ProgramKind kind)
{
    if (scope == Scope::Product) {
        m_application = "Quorvane";
    } else {
        m_application = profileApplication(kind);
        m_group = "Settings";
    }
}

std::string SettingsStore::folder()
{
    // Falls back to $HOME/.config when Qt reports no config location.
    QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (config.isEmpty())
        config = QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.config");
    return config.toStdString() + "/" + organisation();
}

std::string SettingsStore::filePath() const { return folder() + "/" + m_application + ".conf"; }

std::optional<std::string> SettingsStore::readString(const std::string& name) const
{
    // Each call re-reads the file, so another program's writes show at once. An unreadable file
    // reads as if the value were absent.
    const Contents contents = readSettings(filePath());
    const auto [section, key] = sectionAndKey(m_group, name);
    if (const std::string* text = contents.document.find(section, key))
        return *text;
    return std::nullopt;
}

std::optional<uint32_t> SettingsStore::readDword(const std::string& name) const
{
    const std::optional<std::string> text = readString(name);
    if (!text)
        return std::nullopt;
    const std::optional<int64_t> n = integerOf(*text);
    if (!n)
        return std::nullopt;
    // The conversion wraps modulo 2^32, so a stored "-1" reads as 4294967295.
    return static_cast<uint32_t>(*n);
}

std::optional<int> SettingsStore::readInt(const std::string& name) const
{
    const std::optional<std::string> text = readString(name);
    if (!text)
        return std::nullopt;
    const std::optional<int64_t> n = integerOf(*text);
    // Values outside 32 bits, such as "3000000000", read as absent rather than wrapping.
    if (!n || *n < INT32_MIN || *n > INT32_MAX)
        return std::nullopt;
    return static_cast<int>(*n);
}

// True even for a value that readInt or readDword would reject.
bool SettingsStore::contains(const std::string& name) const { return readString(name).has_value(); }

Status SettingsStore::writeString(const std::string& name, const std::string& value) { return change({{name, value}}); }

Status SettingsStore::writeDword(const std::string& name, uint32_t value)
{
    return change({{name, std::to_string(value)}});
}

Status SettingsStore::writeInt(const std::string& name, int value) { return change({{name, std::to_string(value)}}); }

// All values go through one change call, so one lock, one read and at most one save.
Status SettingsStore::writeInts(const std::vector<std::pair<std::string, int>>& values)
{
    std::vector<Change> changes;
    changes.reserve(values.size());
    for (const auto& [name, value] : values)
        changes.emplace_back(name, std::to_string(value));
    return change(changes);
}

Status SettingsStore::remove(const std::string& name) { return change({{name, std::nullopt}}); }

Status SettingsStore::change(const std::vector<Change>& changes)
{
    const std::string path = filePath();
    std::error_code ignored;
    // A failure here is left for the save below to report.
    std::filesystem::create_directories(folder(), ignored);
    // The lock QSettings takes around its writes: two programs changing values at once each
    // keep the other's.
    QLockFile lock(QString::fromStdString(path + ".lock"));
    // A lock file that cannot be made at all (a full disk) is no reason to stop: the save
    // below says what is wrong, or goes through.
    if (!lock.tryLock(kLockWaitMs) && lock.error() == QLockFile::LockFailedError)
        return fail(path + ": another program holds its lock");
    // The file is read only after locking, so values another program saved meanwhile are kept.
    Contents contents = readSettings(path);
    // A file that is there but cannot be read is never written over.
    if (!contents.error.empty())
        return fail(contents.error);
    bool changed = false;
    for (const auto& [name, value] : changes) {
        const auto [section, key] = sectionAndKey(m_group, name);
        const std::string* stored = contents.document.find(section, key);
        // Skips a value equal to what is stored, and a removal of a key that is not there.
        if (value ? stored && *stored == *value : !stored)
            continue;
        if (value)
            contents.document.set(section, key, *value);
        else
            contents.document.erase(section, key);
        changed = true;
    }
    // Values that are stored as they stand cost no save.
    if (!changed)
        return {};
    const std::string text = ini::write(contents.document);
    // The whole document is written each time, every section and value included, not only the
    // changed ones.
    const Status saved = saveFileAtomically(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    if (!saved)
        return fail(path + ": " + saved.error());
    return {};
}

}  // namespace platform
