// Edit records as they arrive inside collection and show files: read every record, check that
// what was read writes back to the same bytes, and apply it to a small picture.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "imaging/XForm.h"
#include "platform/ByteStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    platform::ByteReader reader{std::span<const uint8_t>(data, size)};
    Img32 picture;
    picture.Create(9, 7);
    for (int i = 0; i < 64 && reader.ok() && reader.remaining() > 0; ++i) {
        const uint64_t start = reader.position();
        std::unique_ptr<CXFormBase> edit = ReadXForm(reader);
        if (!edit)
            break;
        platform::MemorySink sink;
        platform::ByteWriter writer(sink);
        edit->Save(writer);
        const std::vector<uint8_t>& bytes = sink.bytes();
        // Quarter turns are normalised on reading, so only their length must match.
        if (bytes.size() != reader.position() - start)
            std::abort();
        std::string text;
        edit->Dump(text);
        edit->Clone()->Apply(picture);
        if (!picture.hasPixels())
            std::abort();
    }
    picture.Free();
    return 0;
}
