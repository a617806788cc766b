#include "collection/CAssetImage.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "collection/AssetEdits.h"
#include "imaging/BoxResample.h"
#include "imaging/CExif.h"
#include "imaging/XForm.h"
#include "imaging/formats/Orientation.h"
#include "imaging/formats/PictureFormat.h"
#include "platform/Folders.h"
#include "platform/AsciiCase.h"

using platform::Rect;

namespace {

constexpr uint32_t kOutsideSource = 0xFFFFFFFF;

bool hasBmpExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && platform::equalNoCase(std::string_view(path).substr(dot), ".bmp");
}

}  // namespace

CAssetImage::CAssetImage(const CAssetImage& other)
    : CAssetBase(other),
      cropRect(other.cropRect),
      averageColour(other.averageColour),
      freeSatAfterRender(other.freeSatAfterRender)
{
}

CAssetImage::~CAssetImage()
{
    if (m_picture) {
        m_picture->sat.Free();
        m_picture->renderedImage.Free();
    }
}

CAssetImage::PictureState& CAssetImage::pictureState()
{
    if (!m_picture)
        m_picture = std::make_unique<PictureState>();
    return *m_picture;
}

void CAssetImage::CopyKindFields(const CAssetBase& source)
{
    const auto& picture = static_cast<const CAssetImage&>(source);
    cropRect = picture.cropRect;
    averageColour = picture.averageColour;
}

void CAssetImage::CopyPrintInfo(const CAssetImage& source, CAssetImage& target)
{
    target.CopyFrom(source);
    target.cropRect = source.cropRect;
    target.averageColour = source.averageColour;
    target.freeSatAfterRender = source.freeSatAfterRender;
}

void CAssetImage::ReadExifOnce()
{
    if (!exifBlock.empty())
        return;
    CExif exif;
    int64_t size = 0;
    if (exif.LoadFile(path, &size)) {
        sourceFileSize = int32_t(std::min<int64_t>(size, INT32_MAX));
        const uint32_t header = exif.GetRawHeaderSize();
        if (header > 0) {
            exifBlock.resize(size_t(header));
            exif.CopyRawHeader(exifBlock.data());
        }
    }
}

namespace {

// Pictures that arrive inside show files (unpacked into a work folder) are held to a budget of
// their own: show files come by e-mail, and a few hundred bytes may claim gigabytes. Our own
// writers store pictures fitted to a screen, or a camera's own size at most.
constexpr int64_t kShowPictureBudget = int64_t(40) << 20;

bool cameInShowFile(const std::string& path)
{
    const std::string work = platform::WorkFolders::base() + "/";
    return path.size() > work.size() && path.compare(0, work.size(), work) == 0;
}

// The lower budget on this thread while a picture from a show file loads.
struct ShowPictureBudget {
    explicit ShowPictureBudget(const std::string& path)
    {
        if (cameInShowFile(path))
            scope.emplace(kShowPictureBudget);
    }
    std::optional<imaging::PictureBudgetScope> scope;
};

}  // namespace

bool CAssetImage::LoadFull()
{
    FreeFull();
    const ShowPictureBudget budget(path);
    Img32& full = fullImage();
    bool loaded = hasBmpExtension(path) && full.LoadBmp(path);
    if (!loaded) {
        ReadExifOnce();
        loaded = full.LoadAny(path);
    }
    if (!loaded)
        return false;
    cropRect = Rect{0, 0, full.width(), full.height()};
    editedWidth = full.width();
    editedHeight = full.height();
    return true;
}

namespace {

// The edits as one turn, when they are quarter turns and mirrors alone: those give the same
// pixels drawn from a picture fitted to the box as from the whole picture.
std::optional<imaging::Orientation> turnOfEdits(const std::vector<std::unique_ptr<CXFormBase>>& edits)
{
    imaging::Orientation turn;
    for (const auto& edit : edits) {
        if (edit->GetType() == kXFormRotateCCW)
            turn = turn.turned(static_cast<const CXFormRotateCCW&>(*edit).degrees);
        else if (edit->GetType() == kXFormMirror)
            turn = turn.mirrored();
        else
            return std::nullopt;
    }
    return turn;
}

}  // namespace

bool CAssetImage::LoadForDisplay(int width, int height)
{
    // The plain bitmap reader keeps its own ways: those load in full. A picture whose edits
    // only turn or mirror it (a camera's turn) is decoded fitted into the box, by the boxes of
    // the turned picture. Other edits work on the picture's own pixels (crops, red-eye points),
    // and load it in full; not so a picture from a show file: our writers store its edits in its
    // pixels, and whatever edits one carries must not make it cost its full size.
    const std::optional<imaging::Orientation> turn = turnOfEdits(edits);
    const bool fromShow = cameInShowFile(path);
    if ((!turn && !fromShow) || hasBmpExtension(path) || width <= 0 || height <= 0)
        return LoadFull();
    FreeFull();
    const ShowPictureBudget budget(path);
    ReadExifOnce();
    int ownWidth = 0, ownHeight = 0;
    Img32& full = fullImage();
    const bool loaded = turn ? full.LoadFitted(path, width, height, *turn, &ownWidth, &ownHeight)
                             : full.LoadForBox(path, width, height, &ownWidth, &ownHeight);
    if (!loaded)
        return false;
    if (full.width() != ownWidth || full.height() != ownHeight) {
        pictureState().reducedFromWidth = ownWidth;
        pictureState().reducedFromHeight = ownHeight;
    }
    cropRect = Rect{0, 0, ownWidth, ownHeight};
    editedWidth = ownWidth;
    editedHeight = ownHeight;
    return true;
}

bool CAssetImage::FreeFull()
{
    if (m_picture)
        m_picture->reducedFromWidth = m_picture->reducedFromHeight = 0;
    return CAssetBase::FreeFull();
}

Img32 CAssetImage::ApplyEdits(const CXFormSRT** srt)
{
    *srt = nullptr;
    Img32 working(fullImage());
    // The edited size is the whole picture's, also while the full image holds it reduced: a
    // quarter turn is the one edit that changes the shape.
    const bool reduced = m_picture && m_picture->reducedFromWidth > 0;
    int wholeWidth = reduced ? m_picture->reducedFromWidth : working.width();
    int wholeHeight = reduced ? m_picture->reducedFromHeight : working.height();
    for (const auto& edit : edits) {
        if (edit->GetType() == kXFormSRT) {
            // Only the first zoom-turn-move edit shapes the picture.
            if (!*srt)
                *srt = static_cast<const CXFormSRT*>(edit.get());
            continue;
        }
        edit->Apply(working);
        if (edit->GetType() == kXFormRotateCCW && static_cast<const CXFormRotateCCW&>(*edit).degrees % 180 == 90)
            std::swap(wholeWidth, wholeHeight);
    }
    cropRect = Rect{0, 0, wholeWidth, wholeHeight};
    editedWidth = wholeWidth;
    editedHeight = wholeHeight;
    return working;
}

void CAssetImage::FitInto(Img32& target, const Img32& source, int ownWidth, int ownHeight)
{
    averageColour = int32_t(imaging::averageColourOf(source));
    const Rect fit = FitRectKeepAspect(Rect{0, 0, target.width(), target.height()}, ownWidth, ownHeight);
    if (source.width() == fit.width() && source.height() == fit.height() && fit.left >= 0 && fit.top >= 0)
        Img32::CopyRows(source, 0, 0, target, fit.left, fit.top, fit.width(), fit.height());  // decoded fitted
    else if (target.width() >= ownWidth || target.height() >= ownHeight)
        target.StretchFit(source);
    else if (source.width() == ownWidth && source.height() == ownHeight)
        imaging::resampleBoxes(source, target, fit);
    else
        imaging::resampleBoxesScaled(source, target, fit, ownWidth, ownHeight);
}

void CAssetImage::Render(int width, int height)
{
    const Img32& full = fullImage();
    if (!full.hasPixels())
        return;
    if (edits.empty()) {
        const bool reduced = m_picture && m_picture->reducedFromWidth > 0;
        editedWidth = reduced ? m_picture->reducedFromWidth : full.width();
        editedHeight = reduced ? m_picture->reducedFromHeight : full.height();
        RenderFitted(width, height, full, editedWidth, editedHeight);
        return;
    }
    const CXFormSRT* srt = nullptr;
    const bool reduced = m_picture && m_picture->reducedFromWidth > 0;
    Img32 working = ApplyEdits(&srt);
    if (srt)
        RenderFromSRT(width, height, working, *srt);
    else if (reduced)
        RenderFitted(width, height, working, editedWidth, editedHeight);  // fitted by the whole picture's size
    else
        RenderFrom(width, height, working);
    working.Free();
}

void CAssetImage::RenderFrom(int width, int height, const Img32& source)
{
    RenderFitted(width, height, source, source.width(), source.height());
}

void CAssetImage::RenderFitted(int width, int height, const Img32& source, int ownWidth, int ownHeight)
{
    displayImage.Free();
    if (!source.hasPixels() || !displayImage.Create(width, height))
        return;
    FitInto(displayImage, source, ownWidth, ownHeight);
    DrawStrips(width, height);
}

void CAssetImage::DrawSRT(Img32& target, const Img32& source, const CXFormSRT& srt)
{
    ImgSAT32& sat = pictureState().sat;
    if (!sat.isBuilt())
        sat.Build(source);
    averageColour = int32_t(sat.AverageColour());

    const int width = target.width();
    const int height = target.height();
    const Rect fit = FitRectKeepAspect(Rect{0, 0, width, height}, source.width(), source.height());
    const float m = float(std::max(width, height));
    const float sx = m / float(fit.width());
    const float sy = m / float(fit.height());

    Matrix3 b1 = Matrix3::Rotation(srt.angle);
    b1.Multiply(Matrix3::ScaleAxes(sx, sy));
    b1.Multiply(Matrix3::Scale(srt.scale));
    const Matrix3::Vec2 offset = b1.Transform(Matrix3::Vec2{srt.offsetX, srt.offsetY});

    Matrix3 m3 = Matrix3::Translation(-0.5f, -0.5f);
    m3.Multiply(Matrix3::Rotation(srt.angle));
    m3.Multiply(Matrix3::ScaleAxes(sx, sy));
    m3.Multiply(Matrix3::Scale(srt.scale));
    m3.Multiply(Matrix3::Translation(0.5f, 0.5f));
    m3.Multiply(Matrix3::Translation(offset.x, offset.y));

    const ImgSAT32::Quad quad{m3.Transform(Matrix3::Vec2{0, 0}), m3.Transform(Matrix3::Vec2{1, 0}), m3.Transform(Matrix3::Vec2{1, 1}),
                    m3.Transform(Matrix3::Vec2{0, 1})};
    sat.BoxFilter(quad, target, kOutsideSource);
    if (freeSatAfterRender)
        sat.Free();
}

void CAssetImage::RenderFromSRT(int width, int height, const Img32& source, const CXFormSRT& srt)
{
    displayImage.Free();
    if (!source.hasPixels() || !displayImage.Create(width, height))
        return;
    DrawSRT(displayImage, source, srt);

    // The transform may reach past the picture's fitted place: the bands beside it stay black.
    const Rect fit = FitRectKeepAspect(Rect{0, 0, width, height}, source.width(), source.height());
    if (fit.left != 0) {
        for (int r = 0; r < height; ++r) {
            uint32_t* row = displayImage.row(r);
            std::fill(row, row + fit.left, 0u);
            std::fill(row + std::min(fit.right, width), row + width, 0u);
        }
    } else {
        for (int r = 0; r < height; ++r) {
            if (r < fit.top || r >= fit.bottom)
                std::fill(displayImage.row(r), displayImage.row(r) + width, 0u);
        }
    }
    DrawStrips(width, height);
}

void CAssetImage::RenderPlain(int width, int height, const Img32& source)
{
    displayImage.Free();
    if (!source.hasPixels() || !displayImage.Create(width, height))
        return;
    displayImage.StretchFit(source);
}

void CAssetImage::RenderPlainFromFull(int width, int height)
{
    if (!edits.empty()) {
        Render(width, height);
        return;
    }
    const Img32& full = fullImage();
    if (!full.hasPixels())
        return;
    editedWidth = full.width();
    editedHeight = full.height();
    RenderPlain(width, height, full);
}

Img32 CAssetImage::EditedPicture()
{
    if (!fullImage().hasPixels())
        return {};
    if (edits.empty())
        return Img32(fullImage());
    const CXFormSRT* srt = nullptr;
    Img32 working = ApplyEdits(&srt);
    if (!srt)
        return working;
    working.Free();
    RenderEdited();
    return std::move(renderedImage());
}

void CAssetImage::RenderEdited()
{
    const Img32& full = fullImage();
    if (!full.hasPixels())
        return;
    const CXFormSRT* srt = nullptr;
    Img32 working;
    if (edits.empty()) {
        editedWidth = full.width();
        editedHeight = full.height();
    } else {
        working = ApplyEdits(&srt);
    }
    const Img32& source = edits.empty() ? full : working;
    Img32& renderedImage = pictureState().renderedImage;
    renderedImage.Free();
    if (renderedImage.Create(editedWidth, editedHeight)) {
        if (srt)
            DrawSRT(renderedImage, source, *srt);
        else
            FitInto(renderedImage, source, source.width(), source.height());
    }
    working.Free();
}
