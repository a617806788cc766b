/*
 * Feeds arbitrary bytes to the EXIF parser and, on success, reads every name and value of both
 * item lists.
 */
#include <cstdint>
#include <vector>

#include "imaging/CExif.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CExif exif;
    exif.SetBuffer(data, size);
    if (exif.Parse()) {
        size_t total = 0;
        for (const auto& item : exif.Ifd0Items())
            total += item.name.size() + item.value.size();
        for (const auto& item : exif.SubIfdItems())
            total += item.name.size() + item.value.size();
        (void)total;
    }
    // Runs after failed parses too; the copy must fit the reported size.
    std::vector<uint8_t> kept(exif.GetRawHeaderSize());
    exif.CopyRawHeader(kept.data());
    return 0;
}
