#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "platform/PictureLimits.h"

namespace imaging {

// The kinds of picture file we read, told by their first bytes, never by the file's name
// (the screens' ".dat" pictures are ordinary pictures).
enum class PictureFormat { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Ico, Wmf };

PictureFormat sniffPictureFormat(std::span<const uint8_t> bytes);

// Decoded pictures are capped before anything is allocated: a side of at most
// platform::kMaxPictureSide pixels and at most pictureBudget() pixels in all, which is
// platform::kPictureBudget unless a fuzzer or test lowered it.
int64_t pictureBudget();
// Fuzzers and tests lower the budget so that hostile headers stay cheap.
void setPictureBudget(int64_t pixels);
// The budget of the whole process, whatever a thread's scope says (Qt's one allocation limit
// follows it).
int64_t processPictureBudget();
bool pictureSizeAllowed(int64_t width, int64_t height);

// What a file may be held at. A decode never holds more than its file may (within
// pictureBudget()):
//  - any file, kAnyFilePixels pixels;
//  - a file of a byte for every kFlatPixelsPerByte pixels, up to kFlatPicturePixels: flat scans
//    and diagrams compress that well (a few hundred pixels a byte), while the small files that
//    claim huge pictures claim tens of thousands and more;
//  - past that, a file of a byte for every kPhotoPixelsPerByte pixels: photographs of any size.
constexpr int64_t kAnyFilePixels = int64_t(16) << 20;
constexpr int64_t kFlatPicturePixels = int64_t(36) << 20;
constexpr int64_t kFlatPixelsPerByte = 1024;
constexpr int64_t kPhotoPixelsPerByte = 64;
// The most pixels a file of that many bytes may be held whole at (decoded at its own size).
int64_t wholePictureAllowance(uint64_t fileBytes);
// The memory a decode of such a file may hold, in bytes: four for every pixel it may be held
// whole at, counting the picture the decode delivers and whatever its library keeps of the
// whole picture beside it (a progressive JPEG's coefficients, the picture Qt's readers build).
int64_t decodeMemoryAllowance(uint64_t fileBytes);
// A reduced decode of a picture of ownPixels delivers at most this many: as many as a picture
// that may be held whole may have, and from a file that claims more than that, no more than a
// pixel for each sixteenth of a byte (and kReducedFloor pixels whatever its file). A file holds
// no more detail than its bytes, so a small one that claims a huge picture is drawn small.
constexpr int64_t kReducedFloor = int64_t(4) << 20;
int64_t reducedPictureAllowance(uint64_t fileBytes, int64_t ownPixels);
// A picture is read at all, even reduced as its rows arrive, only when it claims at most a pixel
// for each sixty-fourth of a byte (and kClaimFloor pixels whatever its file): every row a file
// claims costs the time to read it.
constexpr int64_t kClaimFloor = int64_t(64) << 20;
int64_t pictureClaimAllowance(uint64_t fileBytes);

// While one exists, pictures decoded on its thread are held to a lower budget: pictures that
// arrive inside show files, where a file of a few hundred bytes may claim gigabytes.
class PictureBudgetScope {
public:
    explicit PictureBudgetScope(int64_t pixels);
    ~PictureBudgetScope();
    PictureBudgetScope(const PictureBudgetScope&) = delete;
    PictureBudgetScope& operator=(const PictureBudgetScope&) = delete;

private:
    int64_t m_previous;
};

// Where a decoder writes: rows top row first, width words each, 0x00RRGGBB.
struct PixelView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;

    uint32_t* row(int r) const { return pixels + int64_t(r) * width; }
    explicit operator bool() const { return pixels != nullptr; }
};

// Called once a decoder knows the size it will deliver (already checked against the caps);
// returns the buffer to fill, or an empty view to give up.
using PixelAllocator = std::function<PixelView(int width, int height)>;

// Where a thread that decodes alongside others asks for the memory of a picture before it takes
// it: a pool of workers shares one budget, so that pictures decoded whole do not add up to one
// per core. Decoders ask through reserveDecodeMemory; a thread without a gate never waits.
class DecodeMemory {
public:
    virtual ~DecodeMemory() = default;
    // Returns once bytes more may be held (at once when nothing else is held).
    virtual void reserve(int64_t bytes) = 0;
};
void setDecodeMemory(DecodeMemory* gate);
void reserveDecodeMemory(int64_t bytes);

struct PixelSize {
    int width = 0;
    int height = 0;
};

// Receives a decoded picture row by row, top to bottom: a whole picture in memory, or a scaler
// that keeps a few lines (so a decoder never needs the whole picture at its decoded size).
class RowSink {
public:
    virtual ~RowSink() = default;
    // The decoder will deliver width x height (already checked against the caps) and holds
    // libraryBytes of the picture's data beside it while it does (a progressive JPEG's
    // coefficients, the picture Qt's readers build; 0 for decoders that keep a few rows). Called
    // before the library takes that memory; false refuses, and nothing more is delivered.
    virtual bool begin(int width, int height, int64_t libraryBytes) = 0;
    // Where row y is to be written: width pixels, every one of which the decoder writes.
    virtual uint32_t* rowBuffer(int y) = 0;
    // Row y is written, its fourth bytes 0.
    virtual void rowDone(int y) = 0;
};

// Clears the fourth byte of every pixel: libraries write 0xFF there, our pictures carry 0.
void clearFourthBytes(uint32_t* pixels, int64_t count);

}  // namespace imaging
