#include "imaging/formats/PngCodec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "imaging/formats/PictureSource.h"

namespace imaging {

namespace {

constexpr size_t kSignatureBytes = 8;
constexpr size_t kHeaderEnd = 24;  // signature, IHDR length and type, width, height

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void readFrom(png_structp png, png_bytep out, size_t length)
{
    if (static_cast<SourceReader*>(png_get_io_ptr(png))->read(out, length) != length)
        png_error(png, "PNG data cut short");
}

[[noreturn]] void onError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Damaged ancillary chunks make the library warn and read on, as viewers show such pictures.
void onWarning(png_structp, png_const_charp) {}

struct Decoder {
    png_structp png = nullptr;
    png_infop info = nullptr;
    SourceReader* reader = nullptr;
};

// The decoding proper: 0 done, 1 refused (too large, or no memory), 2 a library error (which
// jumps out through setjmp), 3 not a layout this streams. No object with a destructor lives
// here.
int runDecode(Decoder& d, RowSink& sink, bool& begun)
{
    png_structp png = d.png;
    png_infop info = d.info;
    if (setjmp(png_jmpbuf(png)))
        return 2;
    png_set_read_fn(png, d.reader, readFrom);
    png_set_user_limits(png, platform::kMaxPictureSide, platform::kMaxPictureSide);
    png_read_info(png, info);
    const int width = int(png_get_image_width(png, info));
    const int height = int(png_get_image_height(png, info));
    if (!pictureSizeAllowed(width, height))
        return 1;
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        return 3;

    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return 3;

    if (!sink.begin(width, height, 0))
        return 1;
    begun = true;
    for (int y = 0; y < height; ++y) {
        uint32_t* out = sink.rowBuffer(y);
        png_read_row(png, reinterpret_cast<png_bytep>(out), nullptr);
        sink.rowDone(y);
    }
    return 0;
}

}  // namespace

platform::Result<PixelSize> readPngSize(const PictureSource& source)
{
    const std::span<const uint8_t> bytes = source.head();
    static constexpr uint8_t kHeaderChunk[4] = {'I', 'H', 'D', 'R'};
    if (bytes.size() < kHeaderEnd || std::memcmp(bytes.data() + kSignatureBytes + 4, kHeaderChunk, 4) != 0)
        return platform::fail("PNG header unreadable");
    const uint32_t width = be32(bytes.data() + 16);
    const uint32_t height = be32(bytes.data() + 20);
    if (width == 0 || height == 0 || width > uint32_t(platform::kMaxPictureSide) ||
        height > uint32_t(platform::kMaxPictureSide))
        return platform::fail("PNG size out of range");
    return PixelSize{int(width), int(height)};
}

bool pngChunksWithinFile(const PictureSource& source, PngChunks which)
{
    const uint64_t size = source.size();
    uint64_t at = kSignatureBytes;
    while (at + 8 <= size) {
        uint8_t header[8];
        if (source.readAt(at, header, sizeof header) != sizeof header)
            return false;
        const uint64_t length = be32(header);
        if (length > size - at - 8)
            return false;
        if (std::memcmp(header + 4, "IEND", 4) == 0 ||
            (which == PngChunks::BeforePixels && std::memcmp(header + 4, "IDAT", 4) == 0))
            return true;
        at += 12 + length;
    }
    return true;
}

PngDecode decodePng(const PictureSource& source, RowSink& sink)
{
    // The library takes (and clears) the room a chunk claims before it reads it; the chunks
    // after the pixels are never read here.
    if (!pngChunksWithinFile(source, PngChunks::BeforePixels))
        return PngDecode::Failed;
    SourceReader reader(source);
    Decoder d;
    d.reader = &reader;
    d.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onError, onWarning);
    if (!d.png)
        return PngDecode::Failed;
    d.info = png_create_info_struct(d.png);
    if (!d.info) {
        png_destroy_read_struct(&d.png, nullptr, nullptr);
        return PngDecode::Failed;
    }
    bool begun = false;
    const int result = runDecode(d, sink, begun);
    png_destroy_read_struct(&d.png, &d.info, nullptr);
    switch (result) {
    case 0: return PngDecode::Done;
    case 3: return PngDecode::NotStreamed;
    // A header this library will not read may still be one another reader takes.
    case 2: return begun ? PngDecode::Failed : PngDecode::NotStreamed;
    default: return PngDecode::Failed;
    }
}

}  // namespace imaging
