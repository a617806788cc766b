#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/ModeLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const ModeLayoutItem& item : shell::parseLayoutText(text)) {
        // Every number stays in the range that keeps a width or height from overflowing.
        for (int v : {item.left, item.top, item.right, item.bottom}) {
            if (v > shell::kLayoutNumberLimit || v < -shell::kLayoutNumberLimit)
                std::abort();
        }
        (void)(int64_t(item.right) - item.left);
        if (item.flag != 1 || item.kind == kLayoutIgnored || item.name.size() > shell::kLayoutWordMax)
            std::abort();
    }
    return 0;
}
