/*
 * Builds picture files byte by byte for tests, and writes and reads them on disk. makeBmp derives
 * the stride, palette size and pixel offset from a BmpSpec. It then writes the file header, the
 * info block, the palette and the pixel rows through a ByteWriter into a MemorySink, and takes the
 * bytes. makeBandedWmf writes a placeable header, a metafile header and a fixed list of drawing
 * records in the same way.
 */
#include "PictureFixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/ByteStream.h"

namespace testsupport {

std::vector<uint8_t> makeBmp(const BmpSpec& s)
{
    const int rows = s.height < 0 ? -s.height : s.height;
    const uint32_t rowBytes = uint32_t(s.width) * (s.bitCount / 8);
    // Rows are padded to a multiple of four bytes: width 5 at 24 bits gives 15 bytes, and (15 + 3)
    // & ~3 is 16.
    const uint32_t stride = (rowBytes + 3) & ~3u;
    const uint32_t paletteBytes = uint32_t(s.palette.size()) * 4;
    // The 14 bytes are the file header, the 'BM' tag through the data offset.
    const uint32_t dataOffset = 14 + s.infoSize + paletteBytes;
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    w.u8('B');
    w.u8('M');
    w.u32(dataOffset + stride * uint32_t(rows));
    w.u32(0);
    w.u32(dataOffset);
    w.u32(s.infoSize);
    w.i32(s.width);
    w.i32(s.height);
    w.u16(1);
    w.u16(s.bitCount);
    w.u32(s.compression);
    w.u32(0);
    w.i32(2835);
    w.i32(2835);
    w.u32(s.coloursUsed);
    w.u32(0);
    // Zero-fills the info block from the 40 bytes written above out to infoSize, so larger info
    // sizes still put the palette at dataOffset.
    for (uint32_t i = 40; i < s.infoSize; ++i)
        w.u8(0);
    for (uint32_t c : s.palette)
        w.u32(c & 0x00FFFFFF);
    for (int k = 0; k < rows; ++k) {
        // A positive height stores rows bottom-up: with 3 rows, k = 0 writes picture row 2.
        const int row = s.height > 0 ? rows - 1 - k : k;  // file order
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < s.width; ++x) {
            const uint32_t v = s.topDownPixels[size_t(row) * size_t(s.width) + size_t(x)];
            // Any bit count other than 8 is written as three bytes per pixel, low byte first.
            if (s.bitCount == 8) {
                line[size_t(x)] = uint8_t(v);
            } else {
                line[size_t(x) * 3] = uint8_t(v);
                line[size_t(x) * 3 + 1] = uint8_t(v >> 8);
                line[size_t(x) * 3 + 2] = uint8_t(v >> 16);
            }
        }
        w.bytes(line.data(), line.size());
    }
    return sink.take();
}

namespace {

void record(platform::ByteWriter& w, uint16_t function, std::initializer_list<uint16_t> params)
{
    // The size counts 16-bit words: two for the size, one for the function, then one per
    // parameter, so {0, 0} gives 5.
    w.u32(uint32_t(3 + params.size()));
    w.u16(function);
    for (uint16_t p : params)
        w.u16(p);
}

}  // namespace

std::vector<uint8_t> makeBandedWmf()
{
    platform::MemorySink sink;
    platform::ByteWriter w(sink);
    // Placeable header: key, handle, frame (0, 0, 100, 100), 100 units per inch, reserved, checksum.
    w.u32(0x9AC6CDD7);
    w.u16(0);
    for (uint16_t v : {0, 0, 100, 100})
        w.u16(v);
    w.u16(100);
    w.u32(0);
    w.u16(0);
    // Metafile header: memory file, 9 words, version 3.0, size, 3 objects, largest record, no members.
    w.u16(1);
    w.u16(9);
    w.u16(0x0300);
    w.u32(0);
    w.u16(3);
    w.u32(0);
    w.u16(0);
    record(w, 0x020B, {0, 0});                    // window origin
    record(w, 0x020C, {100, 100});                // window extent (height, width)
    record(w, 0x02FA, {5, 0, 0, 0, 0});           // null pen
    record(w, 0x012D, {0});
    record(w, 0x02FC, {0, 0x00FF, 0x0000, 0});    // red brush (colour 0x000000FF)
    record(w, 0x012D, {1});
    record(w, 0x041B, {10, 100, 0, 0});           // rectangle: bottom, right, top, left
    record(w, 0x01F0, {1});
    record(w, 0x02FC, {0, 0x0000, 0x00FF, 0});    // blue brush (colour 0x00FF0000)
    record(w, 0x012D, {1});
    record(w, 0x041B, {100, 100, 90, 0});
    // Function 0 with no parameters ends the record list.
    record(w, 0x0000, {});
    return sink.take();
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // On failure this returns only from writeBytes; the calling test goes on.
    ASSERT_TRUE(out.good()) << path;
}

std::vector<uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A missing file yields an empty vector.
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace testsupport
