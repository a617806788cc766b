#include <cstdint>
#include <span>

#include "collection/MainDbFile.h"
#include "platform/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::ByteReader in(std::span<const uint8_t>(data, size));
    auto db = assetdb::readMainDb(in, "/collection");
    // What was read must be writable and dumpable as it is.
    platform::MemorySink sink;
    platform::ByteWriter out(sink);
    for (const auto& item : db.items) {
        item->Save(out);
        std::string line;
        item->Dump(line);
    }
    return 0;
}
