#pragma once

#include <cstdint>
#include <string>

#include "platform/FileHandle.h"

class Img16;

// The thumbnail file "icondb.kvi": no header, record i (one 120 x 120 5-6-5 picture, rows in
// the image buffer's order) at byte i x 28800. A record that starts at or past the file's end
// does not exist; one cut short by it keeps what is there. Opened and closed around each use.
class IconDbFile {
public:
    static constexpr int kSide = 120;
    static constexpr int64_t kRecordBytes = int64_t(kSide) * kSide * 2;

    IconDbFile() = default;
    IconDbFile(const IconDbFile&) = delete;
    IconDbFile& operator=(const IconDbFile&) = delete;
    ~IconDbFile();

    // For reading and writing; a missing file is created. A link in the file's place is refused.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return m_file.isOpen(); }

    // Record index of a database of itemCount items into icon; false (and icon freed) when
    // the index is outside the database or the record starts at or past the file's end.
    bool readRecord(int index, int itemCount, Img16& icon);
    // Writes the icon at its record, first growing a short file with zero records up to and
    // including it. An empty icon writes nothing; one of another size is refused, since it
    // would spill into the next record. A write that fails (a full disk) leaves the file as
    // long as it was before the call; errno says why.
    bool writeRecord(int index, int itemCount, const Img16& icon);

    // The file's length in bytes (-1 when it cannot be told), cutting it back to an earlier
    // length, and making what was written reach the disk; errno tells why one fails.
    int64_t size() const { return m_file.size(); }
    bool cutTo(int64_t bytes) { return bytes >= 0 && m_file.resize(uint64_t(bytes)); }
    bool sync() const { return m_file.sync(); }

private:
    platform::FileHandle m_file;
};
