#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "collection/CDirTree.h"
#include "imaging/Constants.h"
#include "platform/Settings.h"

// A collection of the benchmark run's own: a home folder under /tmp (settings and program data
// go there too), the collection root "KVT" inside it, and the folder-and-settings object over
// it as the process-wide g_dirTree. Everything goes again when the run ends.
class BenchCollectionRoot {
public:
    BenchCollectionRoot()
    {
        char pattern[] = "/tmp/quorvane-bench-XXXXXX";
        if (!::mkdtemp(pattern))
            std::abort();
        m_folder = pattern;
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
            ::setenv(variable, m_folder.c_str(), 1);
        platform::SettingsStore(platform::SettingsStore::Scope::Product)
            .writeString(constants::kRegAssetRootFolder, root());
        m_tree = std::make_unique<CDirTree>(platform::ProgramKind::Main);
        g_dirTree = m_tree.get();
    }
    ~BenchCollectionRoot()
    {
        g_dirTree = nullptr;
        m_tree.reset();
        std::filesystem::remove_all(m_folder);
    }
    BenchCollectionRoot(const BenchCollectionRoot&) = delete;
    BenchCollectionRoot& operator=(const BenchCollectionRoot&) = delete;

    std::string root() const { return m_folder + "/KVT"; }
    CDirTree& tree() { return *m_tree; }

private:
    std::string m_folder;
    std::unique_ptr<CDirTree> m_tree;
};
