#pragma once

#include <cstdint>
#include <string>

namespace platform {
class ByteReader;
class ByteWriter;
}  // namespace platform

// The files a packaged show carries: an int32 byte count followed by the bytes. Payloads are
// copied in chunks, so a video never has to fit in memory, and files unpacked from a package
// land only in the folder of that read, under names that cannot leave it.
namespace showfiles {

// The largest file a payload can carry: its count is an int32.
constexpr int64_t kMaxPayload = 0x7FFFFFFF;

// Writes the file as a payload. A file that cannot be opened, is empty or is too large for the
// count is written as count 0 (false). A file that ends early while it is copied fails the
// writer, since its count promised more.
bool writeFilePayload(platform::ByteWriter& out, const std::string& path);

// The name an entry's file is unpacked under: the stored path's file name (after its last '\'
// or '/') up to its last '.', then "_" and the index, then the extension (the stored one, from
// the last '.', when extension is null). A stored name that could leave a folder ("", ".",
// "..", control characters, ':') counts as empty; overlong parts are shortened.
std::string unpackedName(const std::string& storedPath, int index, const char* extension);

// The name the music is unpacked under: the stored path's file name (an overlong one shortened,
// its extension kept), or "" when it could leave a folder. Music of any type travels.
std::string unpackedMusicName(const std::string& storedPath);

// The stored path as a package records it: its file name only.
std::string storedFileName(const std::string& path);

// Reads a payload into a new file of the name in the folder: never replacing anything there
// (a taken name gets the next free one) and never following a link. Returns the file's path,
// or "" when the count is 0, the folder or name is empty (the bytes are skipped) or the file
// cannot be made. A count that is negative or past the data fails the reader.
std::string unpackPayload(platform::ByteReader& in, const std::string& folder, const std::string& name);

}  // namespace showfiles
