// Display images of a working list made from the collection's thumbnails, so that a list of
// stored items shows without decoding their files.

#include "collection/CAssetBucketDB.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Img16.h"
#include "imaging/BoxResample.h"

namespace {

constexpr int kIconSide = CMainAssetDB::kIconSide;

// The picture area-averaged into the aspect-fitted rectangle of a new width x height picture
// with black margins.
Img32 shrunk(const Img32& source, int width, int height)
{
    Img32 target;
    if (!target.Create(width, height))
        return target;
    imaging::resampleBoxes(source, target, FitRectKeepAspect(platform::Rect{0, 0, width, height}, source.width(), source.height()));
    return target;
}

Img32 widened(const Img16& icon)
{
    Img32 picture;
    Convert16To32(icon, picture);
    return picture;
}

}  // namespace

int CAssetBucketDB::IconIndex(int position)
{
    Entry& entry = m_entries[size_t(position)];
    int32_t& index = entry.dbIndex;
    if (index >= 0)
        index = g_mainDB ? g_mainDB->CheckedIndex(index, *entry.item) : -1;
    return index;
}

void CAssetBucketDB::DisplayFromLargerIcon(CAssetBase& item, const Img16& icon) const
{
    Img32 picture = widened(icon);
    if (icon.width() == displayWidth && icon.height() == displayHeight) {
        item.SetDisplayImage(std::move(picture));
        return;
    }
    Img32 display = shrunk(picture, displayWidth, displayHeight);
    picture.Free();
    item.SetDisplayImage(std::move(display));
}

void CAssetBucketDB::DisplayFromIcon(int position)
{
    Entry& entry = m_entries[size_t(position)];
    CAssetBase& item = *entry.item;
    if (entry.dbIndex == -1 && g_mainDB)
        entry.dbIndex = g_mainDB->FindByGuid(item.guid);
    const int index = IconIndex(position);
    Img16* icon = index >= 0 ? g_mainDB->GetIcon(index) : nullptr;
    if (!icon || !icon->pixels()) {
        item.PrepareDisplay(displayWidth, displayHeight);
        return;
    }
    // A working copy that already shows the picture at thumbnail size or larger refreshes the
    // thumbnail in memory (it reaches the file with the next WriteIcons).
    const Img32& shown = item.displayImage;
    if (shown.hasPixels() && shown.width() == kIconSide && shown.height() == kIconSide) {
        Convert32To16(shown, *icon);
    } else if (shown.hasPixels() && shown.width() > kIconSide && shown.height() > kIconSide) {
        Img32 fitted = shrunk(shown, kIconSide, kIconSide);
        if (fitted.hasPixels())
            Convert32To16(fitted, *icon);
        fitted.Free();
    }
    if (icon->width() >= displayWidth && icon->height() >= displayHeight)
        DisplayFromLargerIcon(item, *icon);
    else
        item.PrepareDisplay(displayWidth, displayHeight);
}

void CAssetBucketDB::SetDisplaySize(int width, int height)
{
    displayWidth = width;
    displayHeight = height;
    for (int p = 0; p < GetCount(); ++p)
        LoadDisplayImage(p);
}

bool CAssetBucketDB::HasUsableIcon(int position)
{
    const int index = IconIndex(position);
    const Img16* icon = index >= 0 ? g_mainDB->GetIcon(index) : nullptr;
    return icon && icon->pixels() && icon->width() >= displayWidth && icon->height() >= displayHeight;
}

void CAssetBucketDB::LoadDisplayImage(int position)
{
    if (position < 0 || position >= GetCount())
        return;
    // HasUsableIcon brings the entry's index up to date first.
    Entry& entry = m_entries[size_t(position)];
    if (HasUsableIcon(position))
        DisplayFromLargerIcon(*entry.item, *g_mainDB->GetIcon(entry.dbIndex));
    else
        entry.item->PrepareDisplay(displayWidth, displayHeight);
}

bool CAssetBucketDB::DisplayImagesFromIcons()
{
    bool complete = true;
    for (int p = 0; p < GetCount(); ++p) {
        CAssetBase& item = *m_entries[size_t(p)].item;
        const int index = IconIndex(p);
        const Img16* icon = index >= 0 ? g_mainDB->GetIcon(index) : nullptr;
        if (!icon || !icon->pixels()) {
            complete = false;
            continue;
        }
        // A thumbnail is never enlarged: a larger display size shows it at its own size.
        if (displayWidth >= icon->width() && displayHeight >= icon->height())
            item.SetDisplayImage(widened(*icon));
        else
            item.SetDisplayImage(shrunk(widened(*icon), displayWidth, displayHeight));
    }
    return complete;
}
