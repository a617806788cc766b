#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shell/CHelpSystem.h"

// The help tips' contents and usage files: the input is split at its first zero byte into a
// contents text and a usage text, and the usage is read against the contents' tips.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t cut = input.find('\0');
    const std::string_view contents = input.substr(0, cut);
    const std::string_view usage = cut == std::string_view::npos ? std::string_view() : input.substr(cut + 1);

    CHelpSystem help;
    help.SetContents(contents);
    for (int i = 0; i < help.ItemCount(); ++i) {
        const CHelpSystem::HlpContentItem& item = *help.Item(i);
        // A field never holds the characters that end one.
        for (const std::string* field : {&item.text, &item.heading, &item.link, &item.picture, &item.fontFace}) {
            if (field->find_first_of("~\r\n") != std::string::npos)
                std::abort();
        }
    }
    help.ReadHelpData(usage);
    if (help.currentItem < -1 || help.currentItem >= help.ItemCount() || help.previousItem < -1 ||
        help.previousItem >= help.ItemCount())
        std::abort();
    (void)help.HelpDataText();
    (void)help.PickItem(-1, 0x7E);
    return 0;
}
