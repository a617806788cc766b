// The picture edits of the strip's single-item view (the image editor).

#include <algorithm>
#include <cmath>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/EditGeometry.h"
#include "imaging/Matrix3.h"
#include "imaging/XForm.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"

using platform::Rect;

namespace {

// The largest size of a brightness or contrast delta. Both a new delta and the running total are
// clamped to the range -255 to 255, so 250 plus 20 stays at 255.
constexpr int kEditLimit = 255;

// Casts without checking, so the type code passed must be the one that belongs to Edit.
template <typename Edit>
Edit* findEdit(CAssetBase& item, int type)
{
    return static_cast<Edit*>(item.FindEdit(type));
}

// The reference is taken before the move because the unique_ptr is empty once AddEdit owns the
// edit.
template <typename Edit>
Edit& appendEdit(CAssetBase& item)
{
    auto edit = std::make_unique<Edit>();
    Edit& added = *edit;
    item.AddEdit(std::move(edit));
    return added;
}

}  // namespace

// Outside single-item view this is null, so every edit below does nothing unless one picture is
// shown alone.
CAssetBase* CBucketDisplay::SingleViewItem(int index) const { return singleItem ? GetAt(index) : nullptr; }

void CBucketDisplay::RerenderAndDraw(CAssetBase& item)
{
    // The full picture stays loaded: the editor applies one edit after another to it.
    item.EnsureRendered(BufferWidth(), BufferHeight());
    Draw();
}

void CBucketDisplay::RotateCurrent(int degrees)
{
    // Only an exact 90-degree turn is counted for the help statistics; other angles turn the
    // picture without being counted.
    if (degrees == 90 && g_helpSystem)
        g_helpSystem->CountAction(CHelpSystem::kSortRotate90);
    CAssetBase* item = SingleViewItem(0);
    if (!item)
        return;
    // Fixes placed after the turn were placed on the turned picture: they turn with it.
    const editgeometry::Snapshot before = editgeometry::take(*item);
    // Turns accumulate in one edit: two calls with 90 leave a single edit at 180, not two edits.
    if (auto* turn = findEdit<CXFormRotateCCW>(*item, kXFormRotateCCW))
        turn->SetAngle(turn->degrees + degrees);
    else
        appendEdit<CXFormRotateCCW>(*item).SetAngle(degrees);
    editgeometry::carryRedEyeFixes(before, *item);
    RerenderAndDraw(*item);
}

void CBucketDisplay::SetCurrentSRT(float scale, float angle, float offsetX, float offsetY)
{
    // All four values are replaced, not added to. An item without such an edit gets a new one.
    CAssetBase* item = SingleViewItem(0);
    if (!item)
        return;
    // The first zoom-turn-move edit is the one that renders.
    auto* srt = static_cast<CXFormSRT*>(item->FindFirstEdit(kXFormSRT));
    if (!srt)
        srt = &appendEdit<CXFormSRT>(*item);
    srt->scale = scale;
    srt->angle = angle;
    srt->offsetX = offsetX;
    srt->offsetY = offsetY;
    RerenderAndDraw(*item);
}

// Maps a window point in the item area to a pixel of the edited picture. For an area 400 wide with
// a fitted rectangle at left 50, width 300, and a picture 1200 wide, x = 200 gives 150 and then
// 150 / 300 * 1200 = 600.
platform::Point CBucketDisplay::RedEyePoint(int x, int y) const
{
    const CAssetBase* item = GetAt(0);
    const int w = ItemAreaWidth();
    const int h = ItemAreaHeight();
    // No item or an empty area gives a default-constructed point.
    if (!item || w <= 0 || h <= 0)
        return {};
    const Rect p = item->FitRect(w, h);
    if (p.isEmpty())
        return {};
    float px = float(x - p.left);
    float py = float(y - p.top);
    // With a zoom-turn-move edit, the point goes through that edit's mapping in coordinates
    // normalised to the item area (0 to 1). The result is then scaled back to area pixels relative
    // to the fitted rectangle, replacing the plain offset above.
    if (const auto* srt = static_cast<const CXFormSRT*>(item->FindFirstEdit(kXFormSRT))) {
        // The matrix with which the zoom-turn-move edit maps display points to picture points.
        Matrix3 toOffset = Matrix3::Rotation(srt->angle);
        toOffset.Multiply(Matrix3::Scale(srt->scale));
        const Matrix3::Vec2 offset = toOffset.Transform(Matrix3::Vec2{srt->offsetX, srt->offsetY});
        Matrix3 m = Matrix3::Translation(-0.5f, -0.5f);
        m.Multiply(Matrix3::Rotation(srt->angle));
        m.Multiply(Matrix3::Scale(srt->scale));
        m.Multiply(Matrix3::Translation(0.5f, 0.5f));
        m.Multiply(Matrix3::Translation(offset.x, offset.y));
        const Matrix3::Vec2 uv = m.Transform(Matrix3::Vec2{float(x) / float(w), float(y) / float(h)});
        px = float(std::trunc(float(w) * uv.x) - float(p.left));
        py = float(std::trunc(float(h) * uv.y) - float(p.top));
    }
    // Turns a position along the fitted extent into a proportion of the picture's edited extent,
    // truncated toward zero. The clamp keeps the int conversion in range when the point lies far
    // outside a small rectangle.
    auto scaled = [](float along, int extent, int sourceExtent) {
        const double v = std::trunc(double(along) / double(extent) * double(sourceExtent));
        return int(std::clamp(v, -1.0e9, 1.0e9));
    };
    return platform::Point{scaled(px, p.width(), item->editedWidth), scaled(py, p.height(), item->editedHeight)};
}

// Each click appends a new red-eye edit, so clicking the same eye twice gives two edits at that
// point.
void CBucketDisplay::AddRedEyeAt(int x, int y)
{
    CAssetBase* item = SingleViewItem(0);
    if (!item)
        return;
    const platform::Point at = RedEyePoint(x, y);
    appendEdit<CXFormRedEye>(*item).point = at;
    RerenderAndDraw(*item);
}

// Keeps a single brightness edit that later calls add to. With 200 stored, a delta of 100 gives
// 255. A new edit starts at strength 100; an existing edit keeps its strength.
void CBucketDisplay::AddBrightness(int delta)
{
    CAssetBase* item = SingleViewItem(currentIndex);
    if (!item)
        return;
    if (auto* edit = findEdit<CXFormBrightness>(*item, kXFormBrightness)) {
        edit->delta = std::clamp(edit->delta + delta, -kEditLimit, kEditLimit);
    } else {
        auto& added = appendEdit<CXFormBrightness>(*item);
        added.delta = std::clamp(delta, -kEditLimit, kEditLimit);
        added.strength = 100;
    }
    RerenderAndDraw(*item);
}

// Works like AddBrightness, on the contrast value of a single contrast edit.
void CBucketDisplay::AddContrast(int delta)
{
    CAssetBase* item = SingleViewItem(currentIndex);
    if (!item)
        return;
    if (auto* edit = findEdit<CXFormContrast>(*item, kXFormContrast)) {
        edit->contrast = std::clamp(edit->contrast + delta, -kEditLimit, kEditLimit);
    } else {
        auto& added = appendEdit<CXFormContrast>(*item);
        added.contrast = std::clamp(delta, -kEditLimit, kEditLimit);
        added.strength = 100;
    }
    RerenderAndDraw(*item);
}

// Auto-correct is added at most once; further calls only render and draw again.
void CBucketDisplay::ApplyAutoCorrect()
{
    CAssetBase* item = SingleViewItem(currentIndex);
    if (!item)
        return;
    if (!item->FindEdit(kXFormHistAdjust))
        appendEdit<CXFormHistAdjust>(*item);
    RerenderAndDraw(*item);
}

// Every call appends another desaturate edit, so repeated presses stack edits. The same holds for
// sepia, mirror, sharpen and despeckle below.
void CBucketDisplay::ApplyBlackWhite()
{
    if (CAssetBase* item = SingleViewItem(currentIndex)) {
        appendEdit<CXFormDesaturate>(*item);
        RerenderAndDraw(*item);
    }
}

void CBucketDisplay::ApplySepia()
{
    if (CAssetBase* item = SingleViewItem(currentIndex)) {
        appendEdit<CXFormSepia>(*item);
        RerenderAndDraw(*item);
    }
}

void CBucketDisplay::ApplyMirror()
{
    if (CAssetBase* item = SingleViewItem(currentIndex)) {
        appendEdit<CXFormMirror>(*item).strength = 100;
        RerenderAndDraw(*item);
    }
}

void CBucketDisplay::ApplySharpen()
{
    if (CAssetBase* item = SingleViewItem(currentIndex)) {
        appendEdit<CXFormSharpen>(*item);
        RerenderAndDraw(*item);
    }
}

void CBucketDisplay::ApplyDespeckle()
{
    if (CAssetBase* item = SingleViewItem(currentIndex)) {
        appendEdit<CXFormDespeckle>(*item).strength = 100;
        RerenderAndDraw(*item);
    }
}

// After the current item's edits are cleared, every item in the list is rendered again before a
// single draw, not just the current one.
void CBucketDisplay::RestoreCurrent()
{
    CAssetBase* item = SingleViewItem(currentIndex);
    if (!item)
        return;
    item->ClearEdits();
    for (int i = 0; i < GetCount(); ++i)
        GetAt(i)->EnsureRendered(BufferWidth(), BufferHeight());
    Draw();
}
