#include <cstdint>
#include <cstdlib>
#include <string>

#include "MemoryFile.h"
#include "collection/CAssetBucketDB.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"

namespace {

char g_cache[] = "/tmp/quorvane-fuzz-package-XXXXXX";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Unpacked files go to a cache folder of this run's own, never the user's.
    if (::mkdtemp(g_cache)) {
        ::setenv("XDG_CACHE_HOME", g_cache, 1);
        std::atexit([] { platform::removeTree(g_cache); });
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MemoryFile file(data, size);
    {
        CAssetBucketDB list;
        list.ReadPackage(file.path());
    }
    // Every input unpacks into folders of its own; none may pile up over a run.
    platform::WorkFolders::removeOwn();
    return 0;
}
