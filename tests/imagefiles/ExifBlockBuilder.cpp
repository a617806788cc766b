/*
 * Implements the test builder for Exif JPEG headers. main, sub and mainText record entries whose
 * values are already encoded in the chosen byte order; mainAt and subDirectoryAt record raw
 * offsets. build lays everything out in one pass: the TIFF header, the main directory at TIFF
 * offset 8, the sub-directory after it, and a shared data area last. Every offset is therefore
 * known before any byte is written. writeDirectory appends long values to that data area as it
 * goes, so the main directory's values come before the sub-directory's.
 */
#include "ExifBlockBuilder.h"

#include "imaging/CExif.h"

namespace testsupport {

ExifBlockBuilder& ExifBlockBuilder::main(uint16_t tag, uint16_t type, std::vector<uint64_t> items)
{
    // Types 5 and 10 are rationals, given as numerator and denominator items, so the count is half
    // the items: {300, 7} gives count 1.
    const uint32_t count = type == 5 || type == 10 ? uint32_t(items.size() / 2) : uint32_t(items.size());
    m_main.push_back({tag, type, count, encode(type, items)});
    return *this;
}

ExifBlockBuilder& ExifBlockBuilder::sub(uint16_t tag, uint16_t type, std::vector<uint64_t> items)
{
    const uint32_t count = type == 5 || type == 10 ? uint32_t(items.size() / 2) : uint32_t(items.size());
    m_sub.push_back({tag, type, count, encode(type, items)});
    return *this;
}

ExifBlockBuilder& ExifBlockBuilder::mainText(uint16_t tag, const std::string& text)
{
    // The count is the text's size as given; no terminator is added.
    m_main.push_back({tag, 2, uint32_t(text.size()), std::vector<uint8_t>(text.begin(), text.end())});
    return *this;
}

ExifBlockBuilder& ExifBlockBuilder::mainAt(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset)
{
    Entry e{tag, type, count, {}};
    // A fixed entry carries no data, so writeDirectory writes this offset as the value field and
    // nothing is stored there.
    e.fixedOffset = true;
    e.offset = offset;
    m_main.push_back(e);
    return *this;
}

ExifBlockBuilder& ExifBlockBuilder::subDirectoryAt(uint32_t offset)
{
    // Makes build add the sub-directory pointer entry even when there are no sub entries. The
    // sub-directory itself is written only when m_sub is not empty.
    m_subAtFixed = true;
    m_subOffset = offset;
    return *this;
}

void ExifBlockBuilder::put16(std::vector<uint8_t>& out, uint32_t v) const
{
    if (m_intel) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    } else {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
}

void ExifBlockBuilder::put32(std::vector<uint8_t>& out, uint32_t v) const
{
    // Intel order writes the low half first and each half low byte first, so 0x11223344 becomes 44
    // 33 22 11. Motorola order gives 11 22 33 44.
    if (m_intel) {
        put16(out, v & 0xFFFF);
        put16(out, v >> 16);
    } else {
        put16(out, v >> 16);
        put16(out, v & 0xFFFF);
    }
}

std::vector<uint8_t> ExifBlockBuilder::encode(uint16_t type, const std::vector<uint64_t>& items) const
{
    std::vector<uint8_t> out;
    // The element size comes from CExif's own table. ASCII is written one byte per item whatever
    // that table reports for type 2.
    const int size = CExif::ItemSize(type);
    for (uint64_t item : items) {
        if (size == 1 || type == 2)
            out.push_back(uint8_t(item));
        else if (size == 2)
            put16(out, uint32_t(item));
        else
            put32(out, uint32_t(item));  // rationals come as two items
    }
    return out;
}

void ExifBlockBuilder::writeDirectory(std::vector<uint8_t>& tiff, const std::vector<Entry>& entries,
                                      size_t dataStart, std::vector<uint8_t>& data) const
{
    // Each entry is 12 bytes: tag, type, count, and a 4-byte field. The field holds the value
    // itself or an offset into the data area, measured from the TIFF header.
    put16(tiff, uint32_t(entries.size()));
    for (const Entry& e : entries) {
        put16(tiff, e.tag);
        put16(tiff, e.type);
        put32(tiff, e.count);
        if (e.fixedOffset) {
            put32(tiff, e.offset);
        } else if (e.data.size() <= 4) {
            std::vector<uint8_t> field = e.data;
            field.resize(4, 0);
            tiff.insert(tiff.end(), field.begin(), field.end());
        } else {
            // dataStart plus what is already in the data area is where this value will land once
            // data is appended after both directories.
            put32(tiff, uint32_t(dataStart + data.size()));
            data.insert(data.end(), e.data.begin(), e.data.end());
        }
    }
    put32(tiff, 0);  // no next directory
}

std::vector<uint8_t> ExifBlockBuilder::build() const
{
    std::vector<Entry> mainEntries = m_main;
    // A pointer entry is needed either for real sub entries or for an offset forced by
    // subDirectoryAt.
    const bool hasSub = !m_sub.empty() || m_subAtFixed;
    if (hasSub)
        mainEntries.push_back({0x8769, 4, 1, {}, true, 0});  // offset filled in below
    // A directory is 2 bytes of count, 12 per entry and 4 for the next-directory link. Eight main
    // entries plus the pointer give 2 + 108 + 4 = 114, so the sub-directory starts at 8 + 114 =
    // 122.
    const size_t mainSize = 2 + 12 * mainEntries.size() + 4;
    const size_t subStart = 8 + mainSize;
    // Zero when m_sub is empty, even with a forced offset, matching the skipped write below.
    const size_t subSize = m_sub.empty() ? 0 : 2 + 12 * m_sub.size() + 4;
    if (hasSub)
        mainEntries.back().offset = m_subAtFixed ? m_subOffset : uint32_t(subStart);
    const size_t dataStart = subStart + subSize;

    std::vector<uint8_t> tiff;
    std::vector<uint8_t> data;
    // The byte-order mark, then 42 and the offset 8 of the first directory, all in the chosen
    // order.
    tiff.push_back(m_intel ? 'I' : 'M');
    tiff.push_back(m_intel ? 'I' : 'M');
    put16(tiff, 42);
    put32(tiff, 8);
    writeDirectory(tiff, mainEntries, dataStart, data);
    if (!m_sub.empty())
        writeDirectory(tiff, m_sub, dataStart, data);
    tiff.insert(tiff.end(), data.begin(), data.end());

    // Start of image followed by the APP1 marker.
    std::vector<uint8_t> block = {0xFF, 0xD8, 0xFF, 0xE1};
    // The segment length counts its own two bytes, the six signature bytes and the TIFF data, but
    // not the marker. It is written high byte first whatever the TIFF order.
    const size_t length = 2 + 6 + tiff.size();
    block.push_back(uint8_t(length >> 8));
    block.push_back(uint8_t(length));
    for (char c : std::string("Exif", 4))
        block.push_back(uint8_t(c));
    // Two zero bytes complete the six-byte signature after "Exif".
    block.push_back(0);
    block.push_back(0);
    block.insert(block.end(), tiff.begin(), tiff.end());
    return block;
}

}  // namespace testsupport
