/*
 * Reads arbitrary bytes as a slide show list through an in-memory file and, when reading succeeds,
 * saves each item and its transition, if it has one, to a memory sink.
 */
#include <cstdint>

#include "MemoryFile.h"
#include "collection/CAssetBucketDB.h"
#include "platform/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MemoryFile file(data, size);
    CAssetBucketDB list;
    if (list.ReadSlideShowList(file.path())) {
        // What was read can be written again, transitions included.
        platform::MemorySink sink;
        platform::ByteWriter out(sink);
        for (int i = 0; i < list.GetCount(); ++i) {
            list.GetAt(i)->Save(out);
            if (const CAnimBase* transition = list.GetTransition(i))
                transition->Save(out);
        }
    }
    return 0;
}
