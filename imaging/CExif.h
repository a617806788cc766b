#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/CFileMem.h"

// One raw directory entry, tag, type and count in machine order. The value field holds the
// value itself when it fits in four bytes (its items in machine order, the first item in the
// low bits), otherwise the offset of the value from the TIFF header.
struct TAGSTRUCT {
    uint16_t tag = 0;
    uint16_t type = 0;
    uint32_t count = 0;
    uint32_t value = 0;
};

// One decoded entry: the tag's name and its value as text.
struct IMAGEDATAITEM {
    std::string name;
    uint16_t type = 0;
    uint32_t count = 0;
    uint64_t size = 0;  // item size x count, in bytes
    std::string value;
};

// Reads the EXIF data of a JPEG file: cuts the block that a picture item keeps (the start of
// image followed by the whole APP1 segment holding the EXIF data, wherever it stands among the
// segments before the picture), and lists the tags of the main directory and of the Exif
// sub-directory by name and value.
class CExif {
public:
    CExif() = default;
    virtual ~CExif();
    CExif(const CExif&) = delete;
    CExif& operator=(const CExif&) = delete;

    // Reads the start of a file, as much as three leading segments of the largest size can take
    // (never the whole of a large picture). True when all of that was read; the file's size
    // goes to size.
    bool LoadFile(const std::string& path, int64_t* size = nullptr);
    // Holds a copy of a block (nothing for length 0).
    void SetBuffer(const uint8_t* block, size_t length);
    // Header, main directory and Exif sub-directory; true only when all three succeed.
    bool Parse();
    // The size of the block to keep: 2 for the start of image and the whole EXIF segment; 0
    // when the data holds no such segment before the picture, or only part of one.
    uint32_t GetRawHeaderSize() const;
    // Writes that block: the start-of-image marker, then the EXIF segment.
    void CopyRawHeader(uint8_t* destination) const;
    void Clear();

    bool IsParsed() const { return m_parsed; }
    bool IsLittleEndian() const { return m_littleEndian != 0; }
    const std::vector<TAGSTRUCT>& Ifd0Tags() const { return m_ifd0Tags; }
    const std::vector<TAGSTRUCT>& SubIfdTags() const { return m_subIfdTags; }
    const std::vector<IMAGEDATAITEM>& Ifd0Items() const { return m_ifd0Items; }
    const std::vector<IMAGEDATAITEM>& SubIfdItems() const { return m_subIfdItems; }

    // The bytes of one item of an EXIF type (0 for types outside the table).
    static int ItemSize(uint16_t type);
    // "Make", "F-stop", ... or "Unknown: a433".
    static std::string TagName(uint16_t tag);

    // A JFIF segment and an XMP APP1 may stand before the EXIF one.
    static constexpr uint64_t kHeaderReadLimit = 2 + 3 * (2 + 65535);
    // The most text one value, and all values of one parse, may make: a value's count can reach
    // to the end of the data, and thousands of entries can point at the same bytes.
    static constexpr size_t kMaxValueText = 64 * 1024;
    static constexpr size_t kMaxParseText = 1024 * 1024;

private:
    bool ParseHeader();
    void ReadEntries(uint32_t count, std::vector<TAGSTRUCT>& tags);
    void DecodeEntries(const std::vector<TAGSTRUCT>& tags, std::vector<IMAGEDATAITEM>& items);
    std::string ValueText(const TAGSTRUCT& entry, uint64_t byteSize, size_t limit) const;

    CFileMem m_file;
    uint32_t m_app1Length = 0;
    uint64_t m_app1Offset = 0;
    uint64_t m_tiffBase = 0;  // every directory and value offset counts from here
    int m_littleEndian = 0;
    uint32_t m_ifd0Offset = 0;
    std::vector<TAGSTRUCT> m_ifd0Tags;
    std::vector<TAGSTRUCT> m_subIfdTags;
    std::vector<IMAGEDATAITEM> m_ifd0Items;
    std::vector<IMAGEDATAITEM> m_subIfdItems;
    bool m_parsed = false;
    size_t m_textLeft = kMaxParseText;  // of the values of the parse under way
};
