#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CXFormBase;

namespace platform {
class ByteReader;
class ByteWriter;
}  // namespace platform

// How an item's edit list meets the edit family: copies, records and dump text.
namespace assetedits {

// A new edit of the same kind with the same values; null for a type id outside the family.
std::unique_ptr<CXFormBase> clone(const CXFormBase& edit);

// Reads count edit records. An unknown type id makes no edit and consumes nothing further;
// reading stops where the data ends. A count above kMaxEditsPerItem fails the reader.
void readList(platform::ByteReader& in, int32_t count, std::vector<std::unique_ptr<CXFormBase>>& edits);

void write(const CXFormBase& edit, platform::ByteWriter& out);

// One blank, the kind's dump name and the edit's own text.
void dump(const CXFormBase& edit, std::string& line);

}  // namespace assetedits
