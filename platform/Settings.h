#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/ProgramKind.h"

namespace platform {

// The settings store: the product key (application "Quorvane", top-level values) shared by
// all four programs, and each program's own profile key (group "Settings").
// Value names are case-sensitive: always pass the constants.
class SettingsStore {
public:
    enum class Scope { Product, Profile };

    explicit SettingsStore(Scope scope, ProgramKind kind = programKind());

    std::optional<std::string> readString(const std::string& name) const;
    void writeString(const std::string& name, const std::string& value);
    std::optional<uint32_t> readDword(const std::string& name) const;
    void writeDword(const std::string& name, uint32_t value);
    std::optional<int> readInt(const std::string& name) const;
    void writeInt(const std::string& name, int value);
    bool contains(const std::string& name) const;
    void remove(const std::string& name);
    void sync();

    static const char* organisation() { return "Zentrova"; }
    static const char* profileApplication(ProgramKind kind);

private:
    std::string key(const std::string& name) const;

    std::string m_application;
    std::string m_group;
};

}  // namespace platform
