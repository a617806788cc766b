#pragma once

#include <cstdint>
#include <string>

#include "imaging/formats/PictureFormat.h"

// Pictures that claim far more than their files hold, and a real large photograph beside them,
// for the tests of every path that draws a collection picture; and a probe of the picture
// memory a path takes.
namespace testsupport {

// A real PNG of side x side pixels of one colour, a bit a pixel from a palette, written a row at
// a time: a few kilobytes that hold 25 megapixels, some thousands of pixels a byte, past what
// such a file may be held whole at. Made once per test program and kept.
constexpr int kFlatBombSide = 5000;
constexpr uint32_t kFlatBombColour = 0x005A7896;
const std::string& flatPngBombPath();

// A GIF of a few dozen bytes that claims 16000 x 16000 and whose data ends at once.
constexpr int kGifBombSide = 16000;
const std::string& gifBombPath();

// A photograph as a camera writes it: 5000 x 3750 (past the size up to which any file may be held
// whole), fine grain everywhere and megabytes of JPEG. Columns kStripesLeft and on, rows
// kStripesTop and on (kStripesSide each way) hold black and white stripes one pixel wide: they
// survive only at the picture's full resolution. Made once per test program and kept.
constexpr int kLargePhotoWidth = 5000;
constexpr int kLargePhotoHeight = 3750;
constexpr int kStripesLeft = 1000;
constexpr int kStripesTop = 1000;
constexpr int kStripesSide = 64;
const std::string& largePhotoPath();
// How far apart neighbouring columns of the stripes are in the picture (row 0 its top row),
// when it shows the photo at pixel scale x from (left, top) on: 255 is the stripes as they were,
// a blurred or shrunk picture gives far less.
int stripeContrast(const uint32_t* pixels, int width, int height, int left, int top);

// The picture memory a path takes while one exists: the most its picture blocks held at once,
// and the largest whole picture a decoder asked for (pictures Qt's readers build live outside
// our blocks) on this thread.
class PictureMemoryProbe final : public imaging::DecodeMemory {
public:
    PictureMemoryProbe();
    ~PictureMemoryProbe() override;
    PictureMemoryProbe(const PictureMemoryProbe&) = delete;
    PictureMemoryProbe& operator=(const PictureMemoryProbe&) = delete;

    void reserve(int64_t bytes) override;
    // Bytes: the blocks' peak over what they held when the probe began, or the largest
    // decode asked for, whichever is more.
    int64_t peakBytes() const;
    // The largest picture a decoder asked memory for, in bytes: what a picture was decoded at.
    int64_t largestDecodeBytes() const { return m_largestDecode; }
    // How many pictures were decoded.
    int decodes() const { return m_decodes; }

private:
    int64_t m_before = 0;
    int64_t m_largestDecode = 0;
    int m_decodes = 0;
};

// The process's resident memory from the kernel's own count, which sees what libraries allocate
// as well as our picture blocks: how far its peak rose over what the process held when the probe
// began.
class ResidentPeakProbe {
public:
    ResidentPeakProbe();
    int64_t growthBytes() const;

private:
    int64_t m_before = 0;
};

// A JPEG of a few hundred bytes whose frame header claims side x side; progressive, or baseline
// with one scan for each component (both are decoded from a buffer of the whole picture's
// coefficients), or plain baseline.
enum class JpegLayout { Baseline, Progressive, ScanPerComponent };
std::string jpegClaimingPath(int side, JpegLayout layout);

}  // namespace testsupport
