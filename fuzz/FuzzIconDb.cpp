#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "collection/IconDbFile.h"
#include "imaging/Img16.h"

// The thumbnail file is read in place, so the input goes into a file of this process's own.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = "/tmp/fuzz-icondb-" + std::to_string(getpid()) + ".kvi";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    IconDbFile file;
    if (!file.open(path))
        return 0;
    // The first bytes choose which records to read and how large the database claims to be.
    const int count = size > 0 ? data[0] % 8 : 0;
    for (int i = -1; i <= count; ++i) {
        Img16 icon;
        if (file.readRecord(i, count, icon))
            file.writeRecord(i, count, icon);
    }
    file.close();
    std::remove(path.c_str());
    return 0;
}
