#pragma once

#include <cstdint>
#include <string>

namespace platform {
class ByteReader;
class ByteWriter;
}  // namespace platform

// An item's identity, kept in the layout the collection files store: a 32-bit word, two 16-bit
// words and eight bytes. A GUID of all zeros means "no identity".
struct AssetGuid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    // A fresh random identity.
    static AssetGuid create();
    // From four 32-bit words in memory order: the words' little-endian bytes are the 16 bytes.
    static AssetGuid fromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3);

    bool isNull() const;
    // Lower-case hexadecimal in five groups: 8-4-4-4-12 digits.
    std::string toText() const;

    void write(platform::ByteWriter& out) const;
    static AssetGuid read(platform::ByteReader& in);

    friend bool operator==(const AssetGuid&, const AssetGuid&) = default;
};
