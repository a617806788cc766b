#pragma once

// Camera pictures for the tests of camera turns: a picture that tells all eight ways of lying
// apart, stored as a camera stores it for each EXIF orientation.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "collection/CAssetBase.h"
#include "imaging/formats/JpegCodec.h"
#include "imaging/Img32.h"
#include "imaging/XForm.h"
#include "TestEnv.h"
#include "tests/imagefiles/ExifBlockBuilder.h"

namespace cameratests {

// The upright picture: the top left quarter red, the top right green, the bottom half blue.
constexpr int kUprightWidth = 60;
constexpr int kUprightHeight = 40;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kTypeShort = 3;

inline uint32_t uprightColour(int x, int y)
{
    if (y >= kUprightHeight / 2)
        return 0x0000FF;
    return x < kUprightWidth / 2 ? 0xFF0000 : 0x00FF00;
}

// The leading block of a camera JPEG whose main directory holds one orientation entry.
inline std::vector<uint8_t> orientationBlock(uint64_t value, bool intel = true, uint16_t type = kTypeShort,
                                             uint32_t count = 1)
{
    return testsupport::ExifBlockBuilder(intel).main(kOrientationTag, type, std::vector<uint64_t>(count, value)).build();
}

// The leading block of a camera JPEG that says when the picture was taken: the EXIF
// sub-directory's "DateTimeOriginal" and "DateTimeDigitized" texts (each left out when empty,
// the terminating zero added), and the main directory's "DateTime" when given.
constexpr uint16_t kDateTimeTag = 0x0132;
constexpr uint16_t kDateTimeOriginalTag = 0x9003;
constexpr uint16_t kDateTimeDigitizedTag = 0x9004;
inline std::vector<uint8_t> takenBlock(const std::string& original, const std::string& digitized = {},
                                       const std::string& modified = {}, bool intel = true)
{
    const auto ascii = [](const std::string& text) {
        std::vector<uint64_t> items(text.begin(), text.end());
        items.push_back(0);
        return items;
    };
    testsupport::ExifBlockBuilder block(intel);
    if (!modified.empty())
        block.main(kDateTimeTag, 2, ascii(modified));
    block.main(kOrientationTag, kTypeShort, {1});
    if (!original.empty())
        block.sub(kDateTimeOriginalTag, 2, ascii(original));
    if (!digitized.empty())
        block.sub(kDateTimeDigitizedTag, 2, ascii(digitized));
    return block.build();
}

// Writes the picture as a camera stores it under the orientation (1 to 8; any other value
// stores it upright): each stored pixel is the upright pixel that the EXIF standard places
// there. `head` (start of image and EXIF segment) replaces the JPEG's start of image; empty,
// the file has no EXIF data.
inline void writeCameraJpeg(const std::string& path, int storedAs, const std::vector<uint8_t>& head)
{
    const bool across = storedAs >= 5 && storedAs <= 8;
    const int w = across ? kUprightHeight : kUprightWidth;
    const int h = across ? kUprightWidth : kUprightHeight;
    Img32 img;
    ASSERT_TRUE(img.Create(w, h));
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) {
            // Where the stored pixel (c, r) lies in the upright picture.
            int x = c, y = r;
            switch (storedAs) {
            case 2: x = w - 1 - c; break;
            case 3: x = w - 1 - c, y = h - 1 - r; break;
            case 4: y = h - 1 - r; break;
            case 5: x = r, y = c; break;
            case 6: x = h - 1 - r, y = c; break;
            case 7: x = h - 1 - r, y = w - 1 - c; break;
            case 8: x = r, y = w - 1 - c; break;
            default: break;
            }
            img.setPixel(c, r, uprightColour(x, y));
        }
    }
    auto jpeg = imaging::encodeJpeg(img.pixels(), w, h);
    img.Free();
    ASSERT_TRUE(jpeg);
    std::string bytes(jpeg->begin(), jpeg->end());
    if (!head.empty())
        bytes = std::string(head.begin(), head.end()) + bytes.substr(2);
    testsupport::writeFile(path, bytes);
}

inline char colourName(uint32_t p)
{
    const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
    if (r > 160 && g < 100 && b < 100)
        return 'R';
    if (g > 160 && r < 100 && b < 100)
        return 'G';
    if (b > 160 && r < 100 && g < 100)
        return 'B';
    return '-';
}

// How the picture lies in an image that shows it (fitted, on any plain background): the
// colours at the middles of its four quarters, "RG/BB" when upright, "GR/BB" mirrored,
// "BB/GR" upside down, "--/--" when the picture is not there.
inline std::string seenIn(const Img32& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (colourName(image.pixel(x, y)) == '-')
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < left)
        return "--/--";
    const auto at = [&](int quarterX, int quarterY) {
        return colourName(image.pixel(left + (right - left) * (2 * quarterX + 1) / 4,
                                      top + (bottom - top) * (2 * quarterY + 1) / 4));
    };
    return std::string{at(0, 0), at(1, 0), '/', at(0, 1), at(1, 1)};
}

// The item's edits in short: "mirror", "turn 90", "other".
inline std::vector<std::string> editsOf(const CAssetBase& item)
{
    std::vector<std::string> out;
    for (const auto& edit : item.edits) {
        if (edit->GetType() == kXFormMirror)
            out.push_back("mirror");
        else if (edit->GetType() == kXFormRotateCCW)
            out.push_back("turn " + std::to_string(static_cast<const CXFormRotateCCW&>(*edit).degrees));
        else
            out.push_back("other");
    }
    return out;
}

}  // namespace cameratests
