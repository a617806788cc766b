/*
 * Opens a picture file through the picture-format layer and keeps the open source and its probed
 * header. The pixel size is converted to hundredths of a millimetre at 96 dots per inch and back
 * again; Load runs LoadStream and then UpdateSize. Render allocates a w x h scratch buffer, has
 * RenderPixels decode into it and copies it into the caller's context. Failures go through Report,
 * which logs and shows a message box once per path and result.
 */
#include "imaging/CImageLoad.h"

#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <utility>

#include "imaging/Constants.h"
#include "imaging/formats/PictureFormat.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"
#include "platform/LogHook.h"
#include "platform/Services.h"

namespace {

// 2540 hundredths of a millimetre make one inch, so at 96 pixels per inch a 96-pixel side is 2540
// units.
constexpr int64_t kHimetricPerInch = 2540;
constexpr int64_t kScreenDpi = 96;

// A bar draws its picture on every paint: a picture that cannot be drawn is reported once.
bool firstReport(const std::string& path, int result)
{
    // The static set is shared by every loader and every thread and holds each (path, result) pair
    // already reported. emplace's second is true only the first time; the mutex covers paints that
    // run at the same time.
    static std::mutex mutex;
    static std::set<std::pair<std::string, int>> reported;
    std::lock_guard lock(mutex);
    return reported.emplace(path, result).second;
}

}  // namespace

CImageLoad::~CImageLoad() = default;

const char* CImageLoad::ResultName(int result)
{
    switch (result) {
    case kRenderFailed: return "E_FAIL";
    case kRenderOutOfMemory: return "E_OUTOFMEMORY";
    case kRenderInvalidArgument: return "E_INVALIDARG";
    default: return "";
    }
}

bool CImageLoad::Load(const std::string& path)
{
    if (path.empty())
        return false;
    if (!LoadStream(path))
        return false;
    UpdateSize();
    return width > 0 && height > 0;
}

bool CImageLoad::LoadStream(const std::string& path)
{
    // The state is cleared before anything is opened, so a failed load leaves m_loaded false and
    // no source, even after an earlier success.
    m_loaded = false;
    m_source = {};
    m_himetricWidth = m_himetricHeight = 0;
    auto source = imaging::PictureSource::openFile(path);
    if (!source || source->size() == 0)
        return false;
    auto info = imaging::probePicture(*source);
    if (!info)
        return false;
    m_path = path;
    m_source = std::move(*source);
    m_info = *info;
    // Rounded to the nearest unit: a 100-pixel width gives (254000 + 48) / 96 = 2646.
    m_himetricWidth = (int64_t(m_info.width) * kHimetricPerInch + kScreenDpi / 2) / kScreenDpi;
    m_himetricHeight = (int64_t(m_info.height) * kHimetricPerInch + kScreenDpi / 2) / kScreenDpi;
    m_loaded = true;
    return true;
}

void CImageLoad::UpdateSize()
{
    if (!m_loaded)
        return;
    // Rounded back to pixels: 2646 gives (254016 + 1270) / 2540 = 100. width and height keep -1
    // until a load has succeeded.
    width = int((m_himetricWidth * kScreenDpi + kHimetricPerInch / 2) / kHimetricPerInch);
    height = int((m_himetricHeight * kScreenDpi + kHimetricPerInch / 2) / kHimetricPerInch);
}

int CImageLoad::Render(platform::DeviceContext* dc, int w, int h)
{
    // Nothing to draw is not a failure: this returns kRenderOk and reports nothing.
    if (!m_loaded || !dc || m_himetricWidth <= 0 || m_himetricHeight <= 0 || w <= 0 || h <= 0)
        return kRenderOk;
    if (!imaging::pictureSizeAllowed(w, h))
        return Report(kRenderInvalidArgument);
    // The nothrow new gives null instead of throwing when the size is too large, and that is
    // reported as out of memory. The size_t product keeps w x h from overflowing int.
    std::unique_ptr<uint32_t[]> scratch(new (std::nothrow) uint32_t[size_t(w) * size_t(h)]);
    if (!scratch)
        return Report(kRenderOutOfMemory);
    const int result = RenderPixels(imaging::PixelView{scratch.get(), w, h});
    if (result == kRenderOk) {
        // A copy between two bottom-up contexts keeps memory rows in order: the picture's top
        // row lands in the first of the h rows it covers.
        const platform::DeviceContext picture(scratch.get(), w, h);
        dc->bitBlt(0, 0, w, h, picture, 0, 0);
    }
    return result;
}

int CImageLoad::RenderPixels(const imaging::PixelView& target)
{
    if (!m_loaded || !target)
        return kRenderOk;
    if (!imaging::renderPicture(m_source, target))
        return Report(kRenderFailed);
    return kRenderOk;
}

int CImageLoad::Report(int result) const
{
    // Returns the result unchanged, so callers can write return Report(...) whether or not a
    // message was shown.
    if (firstReport(m_path, result)) {
        platform::logLine(std::string("Cannot draw picture (") + ResultName(result) + "): " + m_path);
        platform::messageBox(nullptr, ResultName(result), constants::kTitleMain);
    }
    return result;
}
