#include "collection/CAssetSlideShow.h"

#include "collection/ShowFile.h"
#include "collection/ShowPackage.h"
#include "imaging/BoxResample.h"
#include "platform/DeviceContext.h"
#include "platform/FileOps.h"

using platform::Rect;

namespace {

constexpr uint32_t kCoverGrey = 0x007F7F7F;
constexpr int kMarkRadius = 50;

// The picture area-averaged into the target's centred aspect-fit rectangle when it shrinks both
// ways, else stretched there by nearest pixel. The picture may be one of ownWidth x ownHeight
// decoded at a reduced scale; its own size decides the fit.
void fitInto(Img32& target, const Img32& picture, int ownWidth, int ownHeight)
{
    if (target.width() >= ownWidth || target.height() >= ownHeight) {
        target.StretchFit(picture);
        return;
    }
    const Rect fit = FitRectKeepAspect(Rect{0, 0, target.width(), target.height()}, ownWidth, ownHeight);
    if (picture.width() == ownWidth && picture.height() == ownHeight)
        imaging::resampleBoxes(picture, target, fit);
    else
        imaging::resampleBoxesScaled(picture, target, fit, ownWidth, ownHeight);
}

// A one-pixel black outline just inside the rectangle, clipped to the image.
void outline(Img32& image, const Rect& r)
{
    const Rect clip = r.intersected(Rect{0, 0, image.width(), image.height()});
    if (clip.isEmpty())
        return;
    for (int x = clip.left; x < clip.right; ++x) {
        if (r.top == clip.top)
            image.setPixel(x, r.top, 0);
        if (r.bottom == clip.bottom)
            image.setPixel(x, r.bottom - 1, 0);
    }
    for (int row = clip.top; row < clip.bottom; ++row) {
        if (r.left == clip.left)
            image.setPixel(r.left, row, 0);
        if (r.right == clip.right)
            image.setPixel(r.right - 1, row, 0);
    }
}

}  // namespace

CAssetSlideShow::CAssetSlideShow(const CAssetSlideShow& other) : CAssetBase(other)
{
    if (other.m_list)
        EmbeddedList().CopyFrom(*other.m_list);
}

CAssetSlideShow::~CAssetSlideShow()
{
    m_list.reset();
    RemoveUnpacked();
}

CAssetBucketDB& CAssetSlideShow::EmbeddedList()
{
    if (!m_list)
        m_list = std::make_unique<CAssetBucketDB>();
    return *m_list;
}

Rect CAssetSlideShow::FitRect(int width, int height) const
{
    if (width <= 0 || height <= 0)
        return {};
    return Rect{0, 0, width, height};
}

void CAssetSlideShow::RemoveUnpacked()
{
    if (!m_unpackFolder.empty())
        platform::removeTree(m_unpackFolder);
    m_unpackFolder.clear();
}

void CAssetSlideShow::ReadShowFile()
{
    CAssetBucketDB& embeddedList = EmbeddedList();
    embeddedList.Clear();
    RemoveUnpacked();
    const int32_t version = showfiles::readVersion(path);
    if (version < 0)
        return;
    if (version < showfiles::kFirstPackageVersion)
        embeddedList.ReadSlideShowList(path);
    else
        showpackage::readPackage(embeddedList, path, showpackage::Unpack::Cover, &m_unpackFolder);
}

bool CAssetSlideShow::LoadFull()
{
    Img32& full = fullImage();
    full.Free();
    ReadShowFile();
    if (m_list->GetCount() == 0)
        return false;
    CAssetBase* first = m_list->GetAt(0);
    if (!first->LoadFull())
        return false;
    const bool copied = full.CopyFromImage(first->fullImage());
    first->FreeFull();
    if (!copied)
        return false;
    {
        // A fresh context's pen and brush: a black outline around a white disc.
        platform::DeviceContext dc(full.pixels(), full.width(), full.height());
        const int cx = full.width() / 2;
        const int cy = full.height() / 2;
        dc.ellipse(Rect{cx - kMarkRadius, cy - kMarkRadius, cx + kMarkRadius, cy + kMarkRadius});
    }
    // The painter marks what it touched in the fourth byte; pixels carry colour only.
    for (int64_t k = 0; k < full.pixelCount(); ++k)
        full.pixels()[k] &= 0x00FFFFFF;
    editedWidth = full.width();
    editedHeight = full.height();
    return true;
}

bool CAssetSlideShow::LoadForDisplay(int width, int height)
{
    // The cover is drawn from the show's pictures, not from this item's full image: enough
    // that the first one can be read.
    fullImage().Free();
    ReadShowFile();
    if (m_list->GetCount() == 0)
        return false;
    CAssetBase* first = m_list->GetAt(0);
    const bool readable = first->LoadForDisplay(width, height);
    first->FreeFull();
    return readable;
}

void CAssetSlideShow::Render(int width, int height)
{
    if (width <= 0 || height <= 0 || !displayImage.Create(width, height))
        return;
    displayImage.Fill(kCoverGrey);
    ReadShowFile();
    const int cw = 2 * width / 3;
    const int ch = 2 * height / 3;
    const int sx = (width - cw) / 2;
    const int sy = (height - ch) / 2;
    Img32 card;
    if (cw <= 0 || ch <= 0 || !card.Create(cw, ch))
        return;
    // The third item at the back, lowest and furthest right; the first at the front.
    for (int k = 2; k >= 0; --k) {
        if (m_list->GetCount() <= k)
            continue;
        CAssetBase* item = m_list->GetAt(k);
        // A card needs no more of a picture than it shows.
        if (!item->LoadForDisplay(cw, ch))
            continue;
        card.Clear();
        fitInto(card, item->fullImage(), item->editedWidth, item->editedHeight);
        const Rect r = item->FitRect(cw, ch);
        const Rect placed = r.translated(k * sx, k * sy);
        Img32::CopyRows(card, r.left, r.top, displayImage, placed.left, placed.top, r.width(), r.height());
        item->FreeFull();
        if (k < 2)
            outline(displayImage, placed);
    }
    card.Free();
}

void CAssetSlideShow::RenderFrom(int width, int height, const Img32& source)
{
    if (width <= 0 || height <= 0 || !displayImage.Create(width, height))
        return;
    if (source.hasPixels())
        fitInto(displayImage, source, source.width(), source.height());
}
