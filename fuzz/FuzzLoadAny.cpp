#include <QCoreApplication>

#include <cstdint>
#include <memory>
#include <string>

#include "MemoryFile.h"
#include "imaging/Img32.h"
#include "imaging/formats/Orientation.h"
#include "imaging/formats/PictureFormat.h"
#include "platform/Services.h"

namespace {

// A picture that cannot be drawn is reported in a message box; here nobody is there to answer.
class SilentMessageBox final : public platform::MessageBoxService {
public:
    platform::Answer show(QWidget*, const std::string&, const std::string&, platform::Buttons,
                          platform::Icon) override
    {
        return platform::Answer::Ok;
    }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Qt finds its image plugins through the application object.
    static QCoreApplication app(*argc, *argv);
    imaging::setPictureBudget(int64_t(4) << 20);
    platform::Services::setMessageBox(std::make_unique<SilentMessageBox>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const MemoryFile file(data, size);
    Img32 img;
    if (img.LoadAny(file.path()))
        img.Free();
    // The scaled path: DCT scaling for JPEG, area scaling for the rest, metafiles drawn.
    if (img.LoadScaled(file.path(), 37, 23))
        img.Free();
    // The reduced decode of thumbnails and display images: shrunk while rows are read, with the
    // picture's own size reported beside it.
    int ownWidth = 0, ownHeight = 0;
    if (img.LoadForBox(file.path(), 11, 7, &ownWidth, &ownHeight)) {
        if (img.width() > ownWidth || img.height() > ownHeight)
            __builtin_trap();
        img.Free();
    }
    // The fitted decode of a collection picture with a camera's turn: the boxes of the turned
    // picture taken while rows are read, never more than the fitted size.
    const int seed = size > 0 ? data[size - 1] : 0;
    const imaging::Orientation turn = imaging::Orientation{}.turned(90 * (seed & 3));
    const imaging::Orientation mirrored = (seed & 4) ? turn.mirrored() : turn;
    if (img.LoadFitted(file.path(), 13, 9, mirrored, &ownWidth, &ownHeight)) {
        if (img.width() > ownWidth || img.height() > ownHeight)
            __builtin_trap();
        img.Free();
    }
    return 0;
}
