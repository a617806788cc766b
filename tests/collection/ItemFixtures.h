#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "platform/ProgramKind.h"
#include "platform/Settings.h"
#include "TestEnv.h"

namespace itemtests {

// A collection root of the test's own ("KVT" in a fresh folder named after the test's kind),
// with the folder-and-settings object of the running program (or of the kind given) that names it.
class CollectionTest : public testing::Test {
protected:
    explicit CollectionTest(std::string name = "root", std::optional<platform::ProgramKind> kind = std::nullopt)
        : m_name(std::move(name)), m_kind(kind)
    {
    }

    void SetUp() override
    {
        folder = testsupport::makeTempFolder(m_name);
        root = folder + "/KVT";
        platform::SettingsStore(platform::SettingsStore::Scope::Product)
            .writeString(constants::kRegAssetRootFolder, root);
        tree = m_kind ? std::make_unique<CDirTree>(*m_kind) : std::make_unique<CDirTree>();
        g_dirTree = tree.get();
    }

    void TearDown() override
    {
        g_dirTree = nullptr;
        tree.reset();
    }

    std::string folder;
    std::string root;
    std::unique_ptr<CDirTree> tree;

private:
    std::string m_name;
    std::optional<platform::ProgramKind> m_kind;
};

// Little-endian bytes written one field at a time, for files built by hand in a test.
class Bytes {
public:
    Bytes& i32(int32_t v) { return u32(uint32_t(v)); }
    Bytes& u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Bytes& u16(uint16_t v)
    {
        m_bytes.push_back(uint8_t(v));
        m_bytes.push_back(uint8_t(v >> 8));
        return *this;
    }
    Bytes& i64(int64_t v)
    {
        u32(uint32_t(uint64_t(v)));
        return u32(uint32_t(uint64_t(v) >> 32));
    }
    Bytes& raw(std::initializer_list<uint8_t> b)
    {
        m_bytes.insert(m_bytes.end(), b);
        return *this;
    }
    Bytes& text(const std::string& s)
    {
        u16(uint16_t(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::string str() const { return std::string(m_bytes.begin(), m_bytes.end()); }

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace itemtests
