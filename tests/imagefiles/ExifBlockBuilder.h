#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Builds the leading block of a camera JPEG: start of image, an APP1 segment with "Exif",
// a TIFF header in Intel or Motorola order, the main directory and, when it has entries,
// the Exif sub-directory. Values longer than four bytes go into a data area after the
// directories, as cameras store them.
class ExifBlockBuilder {
public:
    explicit ExifBlockBuilder(bool intel) : m_intel(intel) {}

    // The value's items, each given as a number and stored in the block's byte order.
    ExifBlockBuilder& main(uint16_t tag, uint16_t type, std::vector<uint64_t> items);
    ExifBlockBuilder& sub(uint16_t tag, uint16_t type, std::vector<uint64_t> items);
    // An ASCII value: the characters as given (include the terminator yourself).
    ExifBlockBuilder& mainText(uint16_t tag, const std::string& text);
    // An entry whose value field is the given offset, with nothing stored there.
    ExifBlockBuilder& mainAt(uint16_t tag, uint16_t type, uint32_t count, uint32_t offset);
    // Points the Exif sub-directory entry at this offset instead of the directory.
    ExifBlockBuilder& subDirectoryAt(uint32_t offset);

    std::vector<uint8_t> build() const;

private:
    struct Entry {
        uint16_t tag;
        uint16_t type;
        uint32_t count;
        std::vector<uint8_t> data;  // file order; empty with a fixed offset
        bool fixedOffset = false;
        uint32_t offset = 0;
    };

    std::vector<uint8_t> encode(uint16_t type, const std::vector<uint64_t>& items) const;
    void put16(std::vector<uint8_t>& out, uint32_t v) const;
    void put32(std::vector<uint8_t>& out, uint32_t v) const;
    void writeDirectory(std::vector<uint8_t>& tiff, const std::vector<Entry>& entries, size_t dataStart,
                        std::vector<uint8_t>& data) const;

    bool m_intel;
    std::vector<Entry> m_main;
    std::vector<Entry> m_sub;
    bool m_subAtFixed = false;
    uint32_t m_subOffset = 0;
};

}  // namespace testsupport
