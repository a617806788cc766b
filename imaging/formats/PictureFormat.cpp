/*
 * Tells a picture's format from its first bytes and keeps the caps every decode is held to. A
 * relaxed atomic holds the process budget, and a thread-local value lowers it per thread, nested
 * by PictureBudgetScope. The allowances turn a file's byte count into the most pixels a decode may
 * hold, and each is cut down to pictureBudget(). A thread-local gate, when one is set, makes
 * reserveDecodeMemory wait before a decoder takes its memory.
 */
#include "imaging/formats/PictureFormat.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

namespace imaging {

namespace {

// Read by every cap check through processPictureBudget; setPictureBudget is the only writer.
std::atomic<int64_t> g_budget{platform::kPictureBudget};

bool startsWith(std::span<const uint8_t> bytes, std::initializer_list<uint8_t> magic)
{
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.begin(), magic.size()) == 0;
}

// The caller makes sure bytes at and at + 1 exist.
uint16_t le16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

bool isWmf(std::span<const uint8_t> bytes)
{
    if (startsWith(bytes, {0xD7, 0xCD, 0xC6, 0x9A}))
        return true;  // placeable header
    // A bare metafile header: file type 1 or 2, header size 9 words, version 1.0 or 3.0.
    return bytes.size() >= 18 && (le16(bytes, 0) == 1 || le16(bytes, 0) == 2) && le16(bytes, 2) == 9
        && (le16(bytes, 4) == 0x0100 || le16(bytes, 4) == 0x0300);
}

}  // namespace

PictureFormat sniffPictureFormat(std::span<const uint8_t> bytes)
{
    if (startsWith(bytes, {0xFF, 0xD8, 0xFF}))
        return PictureFormat::Jpeg;
    if (startsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}))
        return PictureFormat::Png;
    if (startsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}) || startsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'}))
        return PictureFormat::Gif;
    if (startsWith(bytes, {'B', 'M'}))
        return PictureFormat::Bmp;
    if (startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42}))
        return PictureFormat::Tiff;
    // startsWith only proves four bytes, so the size check must come before le16 reads bytes 4 and
    // 5.
    if (startsWith(bytes, {0, 0, 1, 0}) && bytes.size() >= 6 && le16(bytes, 4) > 0)
        return PictureFormat::Ico;
    // Checked last, since a bare metafile header is recognised only by field values rather than by
    // a fixed signature.
    if (isWmf(bytes))
        return PictureFormat::Wmf;
    return PictureFormat::Unknown;
}

namespace {

// A thread's own lower budget (0: none).
thread_local int64_t t_budget = 0;
// Null means reserveDecodeMemory never waits on this thread.
thread_local DecodeMemory* t_decodeMemory = nullptr;

}  // namespace

int64_t processPictureBudget() { return g_budget.load(std::memory_order_relaxed); }

int64_t pictureBudget()
{
    const int64_t process = processPictureBudget();
    // A thread's budget can only lower the process budget, never raise it.
    return t_budget > 0 ? std::min(process, t_budget) : process;
}

PictureBudgetScope::PictureBudgetScope(int64_t pixels) : m_previous(t_budget)
{
    // A nested scope can only tighten: with 1,000,000 in force, a scope of 4,000,000 still leaves
    // 1,000,000. The destructor restores the value it found, so scopes must end in reverse order.
    t_budget = m_previous > 0 ? std::min(m_previous, pixels) : pixels;
}

PictureBudgetScope::~PictureBudgetScope() { t_budget = m_previous; }

void setDecodeMemory(DecodeMemory* gate) { t_decodeMemory = gate; }

// Zero or negative requests are dropped without reaching the gate.
void reserveDecodeMemory(int64_t bytes)
{
    if (t_decodeMemory && bytes > 0)
        t_decodeMemory->reserve(bytes);
}

void setPictureBudget(int64_t pixels) { g_budget.store(pixels, std::memory_order_relaxed); }

namespace {

int64_t timesBytes(uint64_t fileBytes, int64_t pixelsPerByte)
{
    // Saturates instead of overflowing: a file past INT64_MAX / pixelsPerByte bytes gets
    // INT64_MAX. pixelsPerByte must be positive.
    const uint64_t most = uint64_t(INT64_MAX) / uint64_t(pixelsPerByte);
    return fileBytes > most ? INT64_MAX : int64_t(fileBytes) * pixelsPerByte;
}

}  // namespace

int64_t wholePictureAllowance(uint64_t fileBytes)
{
    // For a 1,048,576-byte file, flat = min(37,748,736, 1,073,741,824) = 37,748,736 and photo =
    // 67,108,864, so the allowance is 67,108,864 unless the budget is lower.
    const int64_t flat = std::min(kFlatPicturePixels, timesBytes(fileBytes, kFlatPixelsPerByte));
    const int64_t photo = timesBytes(fileBytes, kPhotoPixelsPerByte);
    return std::min(pictureBudget(), std::max({kAnyFilePixels, flat, photo}));
}

int64_t decodeMemoryAllowance(uint64_t fileBytes) { return 4 * wholePictureAllowance(fileBytes); }

int64_t reducedPictureAllowance(uint64_t fileBytes, int64_t ownPixels)
{
    const int64_t whole = wholePictureAllowance(fileBytes);
    // A 100,000-byte file claiming a billion pixels has a whole allowance of 37,748,736, but it is
    // reduced to min(37,748,736, max(4,194,304, 1,600,000)) = 4,194,304.
    if (ownPixels <= whole)
        return whole;
    return std::min(whole, std::max(kReducedFloor, timesBytes(fileBytes, 16)));
}

int64_t pictureClaimAllowance(uint64_t fileBytes)
{
    // Counts 64 pixels per byte, floored at kClaimFloor and capped by the budget.
    return std::min(pictureBudget(), std::max(kClaimFloor, timesBytes(fileBytes, 64)));
}

bool pictureSizeAllowed(int64_t width, int64_t height)
{
    // The side checks come first, so the area is only multiplied from bounded sides.
    return width > 0 && height > 0 && width <= platform::kMaxPictureSide && height <= platform::kMaxPictureSide
        && width * height <= pictureBudget();
}

void clearFourthBytes(uint32_t* pixels, int64_t count)
{
    for (int64_t i = 0; i < count; ++i)
        pixels[i] &= 0x00FFFFFFu;
}

}  // namespace imaging
