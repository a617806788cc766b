#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "imaging/formats/PictureDecoder.h"

namespace platform {
class DeviceContext;
}

// Loads a picture file once and renders it at any size asked for: the screen framework's
// bar pictures and pictures wanted at display size straight away. Any of our picture formats
// is taken, told by its content (bar pictures are named ".dat").
class CImageLoad {
public:
    // Results of Render besides success (0), each with the name a message box shows.
    enum RenderResult : int {
        kRenderOk = 0,
        kRenderFailed = 1,       // "E_FAIL": the data could not be decoded
        kRenderOutOfMemory = 2,  // "E_OUTOFMEMORY"
        kRenderInvalidArgument = 3,  // "E_INVALIDARG"
    };

    CImageLoad() = default;
    virtual ~CImageLoad();
    CImageLoad(const CImageLoad&) = delete;
    CImageLoad& operator=(const CImageLoad&) = delete;

    // True when the file was read and its pixel size is known. An empty path fails at once.
    bool Load(const std::string& path);
    // Opens the file and reads the picture's header; the picture is read as it is rendered.
    bool LoadStream(const std::string& path);
    // The pixel size from the picture's size in hundredths of a millimetre.
    void UpdateSize();
    // Draws the picture stretched to width x height into the context, its top row in memory
    // row 0. 0 without a picture, without a context or for a size that is not positive. A
    // failure is shown in a message box once per file and failure, and logged.
    int Render(platform::DeviceContext* dc, int width, int height);
    // The same straight into pixels of the target's size, rows top row first.
    int RenderPixels(const imaging::PixelView& target);

    static const char* ResultName(int result);

    int width = -1;
    int height = -1;

private:
    int Report(int result) const;

    std::string m_path;
    imaging::PictureSource m_source;  // the open file, held while the loader lives
    imaging::PictureInfo m_info;
    bool m_loaded = false;
    int64_t m_himetricWidth = 0;
    int64_t m_himetricHeight = 0;
};
