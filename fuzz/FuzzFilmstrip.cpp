#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/CUIAnim.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto frames = shell::parseFilmstripScript(std::string_view(reinterpret_cast<const char*>(data), size));
    if (frames && frames->empty())
        std::abort();  // a script without frames must not start
    return 0;
}
