#include "imaging/CExif.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <span>

#include "imaging/IntToText.h"
#include "platform/ByteStream.h"

namespace {

constexpr uint16_t kIntelOrder = 0x4949;         // "II"
constexpr uint16_t kExifIfdTag = 0x8769;
constexpr uint16_t kResolutionUnitTag = 0x0128;

enum ExifType : uint16_t {
    kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSByte = 6, kUndefined = 7,
    kSShort = 8, kSLong = 9, kSRational = 10, kFloat = 11, kDouble = 12,
};

struct TagName {
    uint16_t tag;
    const char* name;
};

constexpr TagName kTagNames[] = {
    {0x010E, "Image Desc"},        {0x010F, "Make"},
    {0x0110, "Model"},             {0x0112, "Orientation"},
    {0x011A, "X Resolution"},      {0x011B, "Y Resolution"},
    {0x0128, "Rez Unit"},          {0x0131, "Software"},
    {0x0132, "Date & Time"},       {0x0213, "CbCrPos"},
    {0x8298, "Copyright"},         {0x8769, "EXifIFD"},
    {0x829A, "Exposure Time"},     {0x829D, "F-stop"},
    {0x8822, "Exposure Program"},  {0x8827, "ISO Speed"},
    {0x9000, "Exif Version"},      {0x9003, "Date & Time Original."},
    {0x9004, "Date & Time Digitized"}, {0x9101, "Components Config"},
    {0x9102, "Component BPP"},     {0x9201, "Shutter Speed"},
    {0x9202, "Aperature"},         {0x9203, "Brightness"},
    {0x9204, "Exposure Bias"},     {0x9205, "Max Aperature"},
    {0x9206, "Dist to Subject"},   {0x9207, "Metering Mode"},
    {0x9208, "White Bal. Setting"}, {0x9209, "Flash"},
    {0x920A, "Focal Length"},      {0x927C, "Maker Note"},
    {0x9286, "User Comment"},      {0x9290, "Sub Picture Time"},
    {0x9291, "Sub Time Orig"},     {0x9292, "Sub Time Dig"},
    {0xA000, "Flash Pix Version"}, {0xA001, "Color Space"},
    {0xA002, "Width"},             {0xA003, "Height"},
    {0xA004, "WAV file"},          {0xA005, "Interop Offset"},
    {0xA20E, "CCD X Rez"},         {0xA20F, "CCD Y Rez"},
    {0xA210, "CCD Rez Unit"},      {0xA215, "Exposure Index"},
    {0xA217, "Image Sensor Type"}, {0xA300, "Source"},
    {0xA301, "Scene Type"},        {0xA302, "CFA Pattern"},
};

uint32_t compose(const uint8_t* b, int size, bool bigEndian)
{
    uint32_t v = 0;
    for (int i = 0; i < size; ++i)
        v |= uint32_t(b[i]) << (8 * (bigEndian ? size - 1 - i : i));
    return v;
}

// Markers that carry no length, and those that end the leading segments: frame headers
// (except DHT, DAC and the reserved JPG), the start of scan and the end of image.
bool endsLeadingSegments(uint8_t marker)
{
    if (marker >= 0xC0 && marker <= 0xCF)
        return marker != 0xC4 && marker != 0xCC;
    return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xDA);
}

// The APP1 segment with the EXIF signature, its marker at `at` and `size` bytes long by its own
// length field (which may run past the data held).
struct ExifSegment {
    size_t at = 0;
    size_t size = 0;
};

// The first APP1 segment that starts with "Exif\0\0" among the segments between the start of
// image and the first frame header (a JFIF segment or an XMP APP1 may come first). Every step
// moves forward, so the walk ends within the data.
std::optional<ExifSegment> findExifSegment(std::span<const uint8_t> data)
{
    static constexpr uint8_t kSignature[6] = {'E', 'x', 'i', 'f', 0, 0};
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return std::nullopt;
    size_t at = 2;
    while (at + 4 <= data.size()) {
        if (data[at] != 0xFF)
            return std::nullopt;  // not a marker: the segments are damaged
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // a fill byte before the marker
            continue;
        }
        if (endsLeadingSegments(marker))
            return std::nullopt;
        const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
        if (length < 2)
            return std::nullopt;
        if (marker == 0xE1 && length >= 2 + sizeof kSignature && at + 4 + sizeof kSignature <= data.size()
            && std::equal(std::begin(kSignature), std::end(kSignature), data.begin() + std::ptrdiff_t(at + 4)))
            return ExifSegment{at, 2 + length};
        at += 2 + length;
    }
    return std::nullopt;
}

// The value text of the whole items among the bytes, each composed in the given byte order,
// up to limit bytes of text: a count that reaches to the end of the data must not make a text
// many times the size of the file.
std::string formatItems(uint16_t type, std::span<const uint8_t> bytes, bool bigEndian, size_t limit)
{
    const int itemSize = CExif::ItemSize(type);
    std::string text;
    if (itemSize == 0)
        return text;
    for (size_t at = 0; at + size_t(itemSize) <= bytes.size() && text.size() < limit; at += size_t(itemSize)) {
        const uint8_t* item = bytes.data() + at;
        switch (type) {
        case kByte:
        case kSByte:
        case kUndefined: text += IntToText(item[0]); break;
        case kAscii: text += char(item[0]); break;
        case kShort:
        case kSShort: text += IntToText(int32_t(compose(item, 2, bigEndian))); break;
        case kLong:
        case kSLong:
        case kFloat: text += IntToText(int32_t(compose(item, 4, bigEndian))); break;
        case kRational:
        case kSRational: {
            text += IntToText(int32_t(compose(item, 4, bigEndian)));
            const int32_t denominator = int32_t(compose(item + 4, 4, bigEndian));
            if (denominator != 1)
                text += "/" + IntToText(denominator) + " ";
            break;
        }
        default: break;  // DOUBLE: no text
        }
    }
    if (text.size() > limit)
        text.resize(platform::utf8SafeLength(text, limit));
    return text;
}

}  // namespace

CExif::~CExif() = default;

int CExif::ItemSize(uint16_t type)
{
    switch (type) {
    case kByte:
    case kAscii:
    case kSByte:
    case kUndefined: return 1;
    case kShort:
    case kSShort: return 2;
    case kLong:
    case kSLong:
    case kFloat: return 4;
    case kRational:
    case kSRational:
    case kDouble: return 8;
    default: return 0;
    }
}

std::string CExif::TagName(uint16_t tag)
{
    for (const auto& entry : kTagNames) {
        if (entry.tag == tag)
            return entry.name;
    }
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (uint32_t v = tag; v != 0 || hex.empty(); v >>= 4)
        hex.insert(hex.begin(), kHex[v & 0xF]);
    return "Unknown: " + hex;
}

bool CExif::LoadFile(const std::string& path, int64_t* size)
{
    Clear();
    auto reader = platform::ByteReader::openFile(path);
    if (!reader)
        return false;
    if (size)
        *size = int64_t(reader->size());
    std::vector<uint8_t> head(size_t(std::min(reader->size(), kHeaderReadLimit)));
    if (!reader->bytes(head.data(), head.size()))
        return false;
    m_file.Assign(std::move(head));
    return true;
}

void CExif::SetBuffer(const uint8_t* block, size_t length)
{
    m_parsed = false;
    if (length == 0 || !block)
        m_file.Free();
    else
        m_file.Assign(std::span<const uint8_t>(block, length));
}

void CExif::Clear()
{
    m_file.Free();
    m_ifd0Tags.clear();
    m_subIfdTags.clear();
    m_ifd0Items.clear();
    m_subIfdItems.clear();
    m_parsed = false;
}

uint32_t CExif::GetRawHeaderSize() const
{
    const std::optional<ExifSegment> segment = findExifSegment({m_file.Data(), size_t(m_file.Size())});
    if (!segment || segment->at + segment->size > m_file.Size())
        return 0;  // no EXIF, or a segment cut off
    return uint32_t(2 + segment->size);
}

void CExif::CopyRawHeader(uint8_t* destination) const
{
    if (GetRawHeaderSize() == 0)
        return;
    const ExifSegment segment = *findExifSegment({m_file.Data(), size_t(m_file.Size())});
    destination[0] = 0xFF;
    destination[1] = 0xD8;
    std::copy_n(m_file.Data() + segment.at, segment.size, destination + 2);
}

bool CExif::Parse()
{
    m_parsed = false;
    m_ifd0Tags.clear();
    m_subIfdTags.clear();
    m_ifd0Items.clear();
    m_subIfdItems.clear();
    m_textLeft = kMaxParseText;
    if (m_file.Empty())
        return false;
    m_file.bigEndian = 1;
    m_file.Seek(0);
    if (!ParseHeader())
        return false;

    m_file.Seek(m_tiffBase + m_ifd0Offset);
    uint16_t count = 0;
    if (m_file.Read16(count) != 2)
        count = 0;  // a directory past the end simply has no entries
    ReadEntries(count, m_ifd0Tags);
    DecodeEntries(m_ifd0Tags, m_ifd0Items);

    const auto exifIfd = std::find_if(m_ifd0Tags.begin(), m_ifd0Tags.end(),
                                      [](const TAGSTRUCT& t) { return t.tag == kExifIfdTag; });
    if (exifIfd != m_ifd0Tags.end()) {
        m_file.Seek(m_tiffBase + exifIfd->value);
        uint8_t b[2];
        if (m_file.Read(b, 1) != 1 || m_file.Read(b + 1, 1) != 1)
            return false;
        ReadEntries(uint16_t(compose(b, 2, m_file.bigEndian != 0)), m_subIfdTags);
        DecodeEntries(m_subIfdTags, m_subIfdItems);
    }
    m_parsed = true;
    return true;
}

bool CExif::ParseHeader()
{
    const std::optional<ExifSegment> segment = findExifSegment({m_file.Data(), size_t(m_file.Size())});
    if (!segment)
        return false;
    m_app1Offset = segment->at;
    m_app1Length = uint32_t(segment->size - 2);
    m_tiffBase = segment->at + 10;  // marker, length and "Exif\0\0"
    m_file.Seek(m_tiffBase);
    uint16_t v16 = 0;
    if (m_file.Read16(v16) != 2)
        return false;
    m_littleEndian = v16 == kIntelOrder ? 1 : 0;
    m_file.bigEndian = m_littleEndian ? 0 : 1;
    if (m_file.Read16(v16) != 2 || m_file.Read32(m_ifd0Offset) != 4)
        return false;
    return true;
}

void CExif::ReadEntries(uint32_t count, std::vector<TAGSTRUCT>& tags)
{
    const bool bigEndian = m_file.bigEndian != 0;
    for (uint32_t i = 0; i < count; ++i) {
        TAGSTRUCT t;
        std::array<uint8_t, 4> field{};
        if (m_file.Read16(t.tag) != 2 || m_file.Read16(t.type) != 2 || m_file.Read32(t.count) != 4
            || m_file.Read(field.data(), 4) != 4)
            break;  // the directory is cut off: keep the whole entries before it
        const int itemSize = ItemSize(t.type);
        const uint64_t byteSize = uint64_t(itemSize) * t.count;
        if (byteSize > 4 || itemSize == 4 || itemSize == 8) {
            // An offset (or one 32-bit item): composed in the file's order whatever the item size.
            t.value = compose(field.data(), 4, bigEndian);
        } else if (itemSize == 2) {
            t.value = compose(field.data(), 2, bigEndian) | compose(field.data() + 2, 2, bigEndian) << 16;
        } else {
            t.value = compose(field.data(), 4, false);  // single bytes stay in file order
        }
        tags.push_back(t);
    }
}

void CExif::DecodeEntries(const std::vector<TAGSTRUCT>& tags, std::vector<IMAGEDATAITEM>& items)
{
    for (const TAGSTRUCT& t : tags) {
        // Once a picture's values have used up their share of text, the rest are not decoded.
        if (m_textLeft == 0)
            break;
        IMAGEDATAITEM item;
        item.name = TagName(t.tag);
        item.type = t.type;
        item.count = t.count;
        item.size = uint64_t(ItemSize(t.type)) * t.count;
        item.value = ValueText(t, item.size, std::min(kMaxValueText, m_textLeft));
        m_textLeft -= std::min(m_textLeft, item.value.size());
        if (!item.value.empty() && item.value.back() == '\0')
            item.value.pop_back();
        if (t.tag == kResolutionUnitTag) {
            const long unit = std::strtol(item.value.c_str(), nullptr, 10);
            item.value = unit == 1 ? "" : unit == 3 ? "cm" : "inches";
        }
        items.push_back(std::move(item));
    }
}

std::string CExif::ValueText(const TAGSTRUCT& entry, uint64_t byteSize, size_t limit) const
{
    if (byteSize <= 4) {
        // The value field, its items already in machine order with the first in the low bits.
        const std::array<uint8_t, 4> field = {uint8_t(entry.value), uint8_t(entry.value >> 8),
                                              uint8_t(entry.value >> 16), uint8_t(entry.value >> 24)};
        return formatItems(entry.type, std::span<const uint8_t>(field.data(), size_t(byteSize)), false, limit);
    }
    // A value only partly present (a block cut short) would show a wrong number: it shows nothing.
    const uint64_t offset = m_tiffBase + entry.value;
    if (offset >= m_file.Size() || byteSize > m_file.Size() - offset)
        return {};
    return formatItems(entry.type, std::span<const uint8_t>(m_file.Data() + offset, size_t(byteSize)),
                       m_file.bigEndian != 0, limit);
}
