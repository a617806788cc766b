// The size classes of the save-and-share dialog and its estimate of the size on disk and the
// download time.

#include <QString>

#include <cstdio>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "output/CSaveDlg.h"
#include "platform/FileHandle.h"

namespace {

struct SizeClassInfo {
    const char* name;
    int width;
    int height;
};

constexpr SizeClassInfo kClasses[] = {
    {"Small", 320, 240},
    {"Medium", 640, 480},
    {"Large", 1024, 768},
    {"Original image size", -1, -1},
};

// KB per item of a class (Large differs between separate pictures and a show).
constexpr int kSmallKilobytes = 20;
constexpr int kMediumKilobytes = 60;
constexpr int kLargeImageKilobytes = 150;
constexpr int kLargeShowKilobytes = 140;
// A full-size picture's compressed size: pixels / 4096 KB below this many pixels, else / 5120.
constexpr int64_t kSmallPictureLimit = 150000;
// The proportion up to which the box's height decides a fitted size (4:3 as a float).
constexpr float kFourToThree = 4.0f / 3.0f;
// Minutes per KB on a 56K modem, as the estimate counts them: 2.5 minutes per MB.
constexpr double kMinutesPerKilobyte = 2.5 / 1024.0;

std::string lowerAscii(const std::string& text)
{
    std::string out = text;
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

int CSaveDlg::ParseSizeClass(const std::string& text)
{
    const std::string t = lowerAscii(text);
    if (t.find("small") != std::string::npos)
        return kSmall;
    if (t.find("medium") != std::string::npos)
        return kMedium;
    if (t.find("large") != std::string::npos)
        return kLarge;
    if (t.find("original") != std::string::npos)
        return kFullSize;
    return kInvalidSize;
}

std::string CSaveDlg::FormatSizeClass(int sizeClass, bool withSize)
{
    if (sizeClass < kSmall || sizeClass > kFullSize)
        return "Invalid";
    const SizeClassInfo& info = kClasses[sizeClass];
    if (!withSize || sizeClass == kFullSize)
        return info.name;
    return std::string(info.name) + " (" + std::to_string(info.width) + " x " + std::to_string(info.height) + ")";
}

CSaveDlg::PictureSize CSaveDlg::SizeClassBox(int sizeClass)
{
    if (sizeClass < kSmall || sizeClass > kFullSize)
        return {-1, -1};
    return {kClasses[sizeClass].width, kClasses[sizeClass].height};
}

CSaveDlg::PictureSize CSaveDlg::FitItemSize(const CAssetBase& item, int sizeClass)
{
    if (sizeClass == kFullSize)
        return {item.editedWidth, item.editedHeight};
    if (item.editedWidth <= 0 || item.editedHeight <= 0)
        return {0, 0};
    const PictureSize box = SizeClassBox(sizeClass);
    if (box.width <= 0 || box.height <= 0)
        return {0, 0};
    const float aspect = float(item.editedWidth) / float(item.editedHeight);
    if (aspect <= kFourToThree)
        return {int(aspect * float(box.height)), box.height};
    return {box.width, int(float(box.width) / aspect)};
}

int64_t CSaveDlg::EstimateKilobytes(const CAssetBucketDB& list, int saveKind, int sizeClass)
{
    const int64_t count = list.GetCount();
    int64_t kilobytes = 0;
    switch (sizeClass) {
    case kSmall: kilobytes = count * kSmallKilobytes; break;
    case kMedium: kilobytes = count * kMediumKilobytes; break;
    case kLarge: kilobytes = count * (saveKind == kSeparateImages ? kLargeImageKilobytes : kLargeShowKilobytes); break;
    case kFullSize:
        for (int i = 0; i < list.GetCount(); ++i) {
            const PictureSize size = FitItemSize(*list.GetAt(i), kFullSize);
            const int64_t pixels = int64_t(std::max(0, size.width)) * std::max(0, size.height);
            kilobytes += pixels < kSmallPictureLimit ? pixels / 4096 : pixels / 5120;
        }
        break;
    default: break;
    }
    if (saveKind != kSeparateImages && !list.GetAudioFile().empty()) {
        // The music counts only when it can be read.
        if (platform::Result<platform::FileHandle> music = platform::openForReading(list.GetAudioFile())) {
            if (const int64_t bytes = music->size(); bytes > 0)
                kilobytes += bytes / 1024;
        }
    }
    return kilobytes;
}

std::string CSaveDlg::SizeText(int64_t kilobytes)
{
    if (kilobytes >= 1024)
        return QString::number(double(kilobytes) / 1024.0, 'f', 1).toStdString() + " MB";
    return std::to_string(kilobytes) + " KB";
}

std::string CSaveDlg::DownloadText(int64_t kilobytes)
{
    const int64_t minutes = int64_t(double(kilobytes) * kMinutesPerKilobyte + 0.5);
    return std::string("Estimated download time on a 56K modem: ") +
           (minutes >= 2 ? " " + std::to_string(minutes) + " minutes" : std::string(" 1 minute"));
}
