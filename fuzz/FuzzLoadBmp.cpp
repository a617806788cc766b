#include <cstdint>

#include "MemoryFile.h"
#include "imaging/Img32.h"
#include "imaging/formats/PictureFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Headers may ask for anything; keep what a hostile one can make us allocate small.
    imaging::setPictureBudget(int64_t(4) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MemoryFile file(data, size);
    Img32 img;
    if (img.LoadBmp(file.path()))
        img.Free();
    return 0;
}
