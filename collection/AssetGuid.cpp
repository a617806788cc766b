/*
 * Builds, converts and stores identities field by field, so the struct, the four-word form and the
 * written bytes agree. read gathers all four words before deciding, and a reader that failed
 * anywhere yields an empty GUID rather than a partial one.
 */
#include "collection/AssetGuid.h"

#include <QUuid>

#include <cstdio>

#include "platform/ByteStream.h"

AssetGuid AssetGuid::create()
{
    // Field by field: QUuid's own byte forms are big-endian and would not match the files.
    const QUuid u = QUuid::createUuid();
    AssetGuid g;
    g.data1 = u.data1;
    g.data2 = u.data2;
    g.data3 = u.data3;
    for (int i = 0; i < 8; ++i)
        g.data4[i] = u.data4[i];
    return g;
}

AssetGuid AssetGuid::fromWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
{
    AssetGuid g;
    g.data1 = w0;
    // Low half first: w1 = 0x22221111 gives data2 0x1111 and data3 0x2222.
    g.data2 = uint16_t(w1);
    g.data3 = uint16_t(w1 >> 16);
    for (int i = 0; i < 4; ++i) {
        // Lowest byte first: w2 = 0x44332211 fills data4[0..3] with 11 22 33 44.
        g.data4[i] = uint8_t(w2 >> (8 * i));
        g.data4[4 + i] = uint8_t(w3 >> (8 * i));
    }
    return g;
}

bool AssetGuid::isNull() const { return *this == AssetGuid{}; }

std::string AssetGuid::toText() const
{
    // 32 hex digits and four dashes make 36 characters, which fit in 40 with the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", data1, data2, data3,
                  data4[0], data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return text;
}

void AssetGuid::write(platform::ByteWriter& out) const
{
    out.u32(data1);
    out.u16(data2);
    out.u16(data3);
    // data4 goes out as raw bytes in index order, the same order fromWords fills them in.
    out.bytes(data4, sizeof data4);
}

AssetGuid AssetGuid::read(platform::ByteReader& in)
{
    // Four words through the reader's inline fields: every database record starts with one.
    const uint32_t w0 = in.u32();
    const uint32_t w1 = in.u32();
    const uint32_t w2 = in.u32();
    const uint32_t w3 = in.u32();
    return in.ok() ? fromWords(w0, w1, w2, w3) : AssetGuid{};
}
