#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProgramKind.h"
#include "platform/Result.h"

namespace platform {

// The settings store: the product key (application "Quorvane", top-level values) shared by
// all four programs, and each program's own profile key (group "Settings").
// Value names are case-sensitive: always pass the constants.
//
// The values live where QSettings keeps a user's settings in its native format on Linux: the INI
// file "<config>/Zentrova/<application>.conf", top-level values in its "[General]" section. We
// read and write that file ourselves, in the form QSettings reads and writes, because a write
// must never cost what is stored: every write takes the file's latest contents, changes its
// values and saves the whole file aside and renamed into place (AtomicFile), under the lock file
// QSettings uses, so that a full disk or a crash leaves the old file whole and the failure is
// told. Reads take the file as it is on the disk at that moment.
class SettingsStore {
public:
    enum class Scope { Product, Profile };

    explicit SettingsStore(Scope scope, ProgramKind kind = programKind());

    std::optional<std::string> readString(const std::string& name) const;
    Status writeString(const std::string& name, const std::string& value);
    std::optional<uint32_t> readDword(const std::string& name) const;
    Status writeDword(const std::string& name, uint32_t value);
    std::optional<int> readInt(const std::string& name) const;
    Status writeInt(const std::string& name, int value);
    bool contains(const std::string& name) const;
    Status remove(const std::string& name);
    // Several values in one write: one lock, one read and one save for all of them, so that
    // values that belong together (a window's place) cost one save and are stored together.
    Status writeInts(const std::vector<std::pair<std::string, int>>& values);
    // Every write is on the disk when it returns; there is nothing left to flush.
    void sync() {}

    // The file this store reads and writes.
    std::string filePath() const;
    // The folder of every program's settings files.
    static std::string folder();

    static const char* organisation() { return "Zentrova"; }
    static const char* profileApplication(ProgramKind kind);

private:
    // A value's new text, or no value.
    using Change = std::pair<std::string, std::optional<std::string>>;
    Status change(const std::vector<Change>& changes);

    std::string m_application;
    std::string m_group;
};

// The INI form of QSettings, for the texts this store keeps: sections of "key=value" lines, keys
// and values escaped as QSettings escapes them.
namespace ini {

// Section name ("" for the top level, written as "[General]") to its values, each key to its text.
struct Document {
    struct Value {
        std::string key;
        std::string text;
    };
    struct Section {
        std::string name;
        std::vector<Value> values;
    };
    std::vector<Section> sections;

    const std::string* find(const std::string& section, const std::string& key) const;
    void set(const std::string& section, const std::string& key, const std::string& text);
    bool erase(const std::string& section, const std::string& key);
};

Document parse(const std::string& bytes);
std::string write(const Document& document);

}  // namespace ini

}  // namespace platform
