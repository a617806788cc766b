/*
 * Writes the test pictures the header declares and measures what decoding them costs. The three
 * fixed pictures are made on the first call into a temporary folder and kept for the program's
 * life. The PNG is built through libpng, the GIF byte by byte, the large photo through the code's
 * own JPEG encoder, and the claiming JPEGs through picturemakers. PictureMemoryProbe registers
 * itself as the decoders' memory reporter for its lifetime and reads the block counters of
 * platform/Memory.h. ResidentPeakProbe reads the kernel's counts from /proc.
 */
#include "PictureBombs.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PictureMakers.h"
#include "TestEnv.h"
#include "imaging/formats/JpegCodec.h"
#include "platform/Memory.h"

namespace testsupport {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// A file that cannot be opened, or any libpng error (libpng jumps back to the setjmp point),
// aborts the program.
void writeFlatPngBomb(const std::string& path)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        std::abort();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
        std::abort();
    png_init_io(png, file.get());
    png_set_compression_level(png, 9);
    // One bit a pixel from a palette of one colour: a few kilobytes for 25 megapixels.
    png_set_IHDR(png, info, kFlatBombSide, kFlatBombSide, 1, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // kFlatBombColour is 0xRRGGBB: bits 16 to 23 are red, 8 to 15 green and 0 to 7 blue.
    png_color colour{png_byte(kFlatBombColour >> 16), png_byte(kFlatBombColour >> 8), png_byte(kFlatBombColour)};
    png_set_PLTE(png, info, &colour, 1);
    png_write_info(png, info);
    // (5000 + 7) / 8 = 625 bytes, all zero, so every pixel takes palette index 0, the only colour,
    // and the same row is written 5000 times.
    std::vector<uint8_t> row((size_t(kFlatBombSide) + 7) / 8, 0);
    for (int y = 0; y < kFlatBombSide; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void writeGifBomb(const std::string& path)
{
    constexpr int kSide = kGifBombSide;
    std::string g = "GIF89a";
    // GIF stores 16-bit numbers low byte first: 16000 is 0x3E80, pushed as 0x80 then 0x3E.
    auto put16 = [&](int v) {
        g.push_back(char(v & 0xFF));
        g.push_back(char((v >> 8) & 0xFF));
    };
    put16(kSide);
    put16(kSide);
    g += std::string("\x80\x00\x00", 3);             // a global table of two colours
    g += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);  // black, white
    // The image descriptor: position (0, 0), the full claimed size, then a zero flags byte.
    g += ',';
    put16(0);
    put16(0);
    put16(kSide);
    put16(kSide);
    g += '\0';
    g += std::string("\x02\x01\x2C\x00", 4);  // code size 2, one block: clear and end
    // The trailer follows straight after a data block that yields no pixels, so none of the 256
    // million claimed pixels is in the file.
    g += ';';
    writeFile(path, g);
}

}  // namespace

const std::string& flatPngBombPath()
{
    // A function-local static is built once, on the first call, even when tests run on several
    // threads.
    static const std::string path = [] {
        const std::string file = makeTempFolder("flatbomb") + "/flat.png";
        writeFlatPngBomb(file);
        return file;
    }();
    return path;
}

const std::string& gifBombPath()
{
    static const std::string path = [] {
        const std::string file = makeTempFolder("gifbomb") + "/claims.gif";
        writeGifBomb(file);
        return file;
    }();
    return path;
}

const std::string& largePhotoPath()
{
    static const std::string path = [] {
        const std::string file = makeTempFolder("largephoto") + "/camera.jpg";
        std::vector<uint32_t> pixels(size_t(kLargePhotoWidth) * kLargePhotoHeight);
        uint32_t seed = 12345;
        for (int y = 0; y < kLargePhotoHeight; ++y) {
            for (int x = 0; x < kLargePhotoWidth; ++x) {
                // A linear congruential step advanced once per pixel, so the grain is the same on
                // every run.
                seed = seed * 1664525u + 1013904223u;
                uint32_t p;
                if (x >= kStripesLeft && x < kStripesLeft + kStripesSide && y >= kStripesTop &&
                    y < kStripesTop + kStripesSide) {
                    // Inside the 64 x 64 square, odd columns are white and even ones black, so
                    // neighbouring columns differ by 255 in every channel.
                    p = x % 2 ? 0x00FFFFFFu : 0u;
                } else {
                    // Light that changes across the picture, and grain on every pixel.
                    const uint32_t grain = seed >> 26;
                    // For example, x = 2500 gives 2500 * 200 / 5000 = 100, plus grain of 0 to 63
                    // (the seed's top 6 bits).
                    const uint32_t r = (x * 200 / kLargePhotoWidth + grain) & 0xFF;
                    const uint32_t g = (y * 200 / kLargePhotoHeight + grain) & 0xFF;
                    p = r << 16 | g << 8 | ((r + g) / 2);
                }
                pixels[size_t(y) * kLargePhotoWidth + size_t(x)] = p;
            }
        }
        auto jpeg = imaging::encodeJpeg(pixels.data(), kLargePhotoWidth, kLargePhotoHeight);
        if (!jpeg)
            std::abort();
        writeFile(file, std::string(jpeg->begin(), jpeg->end()));
        return file;
    }();
    return path;
}

int stripeContrast(const uint32_t* pixels, int width, int height, int left, int top)
{
    int64_t sum = 0;
    int count = 0;
    // The mean green difference between each pixel and its right neighbour, over the square less 8
    // on every side. At (1000, 1000) on the full photo it reads rows and columns 1008 to 1055,
    // which is 48 x 48 = 2304 pairs, each 255 apart, giving 255. A square cut off entirely by
    // width or height gives 0.
    for (int y = top + 8; y < top + kStripesSide - 8 && y < height; ++y) {
        for (int x = left + 8; x < left + kStripesSide - 8 && x + 1 < width; ++x) {
            const int a = int(pixels[size_t(y) * size_t(width) + size_t(x)] >> 8 & 0xFF);
            const int b = int(pixels[size_t(y) * size_t(width) + size_t(x) + 1] >> 8 & 0xFF);
            sum += std::abs(a - b);
            ++count;
        }
    }
    return count > 0 ? int(sum / count) : 0;
}

// m_before is read before the peak is reset, so peakBytes measures growth over what blocks already
// held. Registering comes last, so every later decode reports to reserve.
PictureMemoryProbe::PictureMemoryProbe() : m_before(platform::blockBytesInUse())
{
    platform::resetBlockBytesPeak();
    imaging::setDecodeMemory(this);
}

PictureMemoryProbe::~PictureMemoryProbe() { imaging::setDecodeMemory(nullptr); }

// A decoder passes the bytes of the whole picture it is about to decode; the largest is kept and
// calls are counted.
void PictureMemoryProbe::reserve(int64_t bytes)
{
    m_largestDecode = std::max(m_largestDecode, bytes);
    ++m_decodes;
}

int64_t PictureMemoryProbe::peakBytes() const
{
    // For example, blocks that rose by 40 MB while a decode reserved 100 MB give 100 MB.
    return std::max(platform::blockBytesPeak() - m_before, m_largestDecode);
}

namespace {

// A field of /proc/self/status, in bytes.
int64_t statusBytes(const char* field)
{
    // Lines read like "VmHWM:   81234 kB". atoll skips the spaces and stops at " kB", and the
    // count is in kibibytes, hence the 1024. A missing field or an unreadable file gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atoll(line.c_str() + prefix.size()) * 1024;
    }
    return 0;
}

}  // namespace

ResidentPeakProbe::ResidentPeakProbe()
{
    // Writing 5 resets the peak to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    // VmRSS is read after the reset, so growthBytes is the peak's rise above this level.
    m_before = statusBytes("VmRSS");
}

int64_t ResidentPeakProbe::growthBytes() const { return statusBytes("VmHWM") - m_before; }

std::string jpegClaimingPath(int side, JpegLayout layout)
{
    picturemakers::JpegOptions options;
    options.progressive = layout == JpegLayout::Progressive;
    options.scanPerComponent = layout == JpegLayout::ScanPerComponent;
    const char* names[] = {"baseline", "progressive", "scans"};
    // Names follow the enum's order, so a new layout needs a name here; Progressive with side
    // 16000 gives progressive16000.jpg. Unlike the other paths, this one writes its file on every
    // call.
    const std::string path = makeTempFolder("jpegclaim") + "/" + names[int(layout)] + std::to_string(side) + ".jpg";
    picturemakers::writeFile(path, picturemakers::jpegClaiming(side, options));
    return path;
}

}  // namespace testsupport
