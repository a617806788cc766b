// Loading a working list's display images while the window stays alive: a progress text, and
// a key that stops the loading. Pictures are rendered on every core through the import
// pipeline; the list's own items are touched only on this thread.

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "collection/ImportPipeline.h"
#include "platform/DeviceContext.h"
#include "platform/PumpScope.h"

namespace {

constexpr platform::ColourRef kProgressBackground = platform::colourRef(197, 234, 238);
constexpr int kProgressX = 580;
constexpr int kProgressY = 400;
constexpr int kStopHintY = 420;
// How far antialiased glyphs may reach past their text cells.
constexpr int kGlyphOverhang = 4;

// What rendering a copy of an item found out and made, moved onto the item itself. The rest
// of the item (texts, rank, edits) stays as the list holds it: handlers may have changed it
// while the copy was away.
void takeRendering(CAssetBase& item, CAssetBase& rendered)
{
    item.SetDisplayImage(std::move(rendered.displayImage));
    item.editedWidth = rendered.editedWidth;
    item.editedHeight = rendered.editedHeight;
    if (rendered.sourceFileSize != 0)
        item.sourceFileSize = rendered.sourceFileSize;
    if (item.exifBlock.empty())
        item.exifBlock = std::move(rendered.exifBlock);
    if (item.GetType() == CAssetBase::kTypeImage && rendered.GetType() == CAssetBase::kTypeImage) {
        auto& picture = static_cast<CAssetImage&>(item);
        const auto& source = static_cast<const CAssetImage&>(rendered);
        picture.cropRect = source.cropRect;
        picture.averageColour = source.averageColour;
    }
}

}  // namespace

platform::Rect CAssetBucketDB::DrawLoadingProgress(platform::DeviceContext& dc, int index, int count)
{
    const QString counted = QString::fromStdString("Loading Content: " + std::to_string(index) + " of " +
                                                   std::to_string(count));
    const QString hint = QStringLiteral("Hit any key to STOP");
    dc.setBackgroundMode(platform::BackgroundMode::Opaque);
    dc.setBackgroundColour(kProgressBackground);
    dc.textOut(kProgressX, kProgressY, counted);
    dc.textOut(kProgressX, kStopHintY, hint);
    // The cells of both lines, and the glyphs' edges that reach past them.
    const platform::Point first = dc.textExtent(counted);
    const platform::Point second = dc.textExtent(hint);
    return platform::Rect{kProgressX - kGlyphOverhang, kProgressY - kGlyphOverhang,
                          kProgressX + std::max(first.x, second.x) + kGlyphOverhang,
                          std::max(kProgressY + first.y, kStopHintY + second.y) + kGlyphOverhang};
}

int CAssetBucketDB::LoadDisplayImagesWithProgress(const ProgressShow& showProgress)
{
    platform::PumpScope scope(platform::PumpPolicy::SwallowKeys);

    // Pictures without a thumbnail to show go to the workers as copies; the rest (thumbnails,
    // videos and shows) is made here when its turn comes.
    const int count = GetCount();
    std::vector<CAssetBase*> given(static_cast<size_t>(count));
    std::vector<ImportJob> jobs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        given[size_t(i)] = GetAt(i);
        if (GetAt(i)->GetType() == CAssetBase::kTypeImage && !HasUsableIcon(i))
            jobs[size_t(i)].item = CAssetBase::CopyByKind(*GetAt(i));
    }
    auto changedAt = [&](int i) { return i >= GetCount() || GetAt(i) != given[size_t(i)]; };

    ImportPipeline pipeline(displayWidth, displayHeight);
    int waitingFor = 0;
    int stoppedAt = -1;  // a key stopped the loading before this item
    int resumeAt = -1;   // the list changed under the loop from this item on
    ImportPipeline::Handlers handlers;
    handlers.before = [&](int i, int) {
        waitingFor = i;
        if (showProgress)
            showProgress(i, GetCount());
        scope.pumpOnce();
        if (scope.keySeen()) {
            stoppedAt = i;
            return false;
        }
        if (changedAt(i)) {
            resumeAt = i;
            return false;
        }
        return true;
    };
    handlers.idle = [&] {
        scope.pumpOnce();
        if (scope.keySeen())
            pipeline.cancel();
    };
    handlers.ready = [&](ImportResult& result) {
        const int i = result.index;
        if (changedAt(i)) {
            resumeAt = i;
            return false;
        }
        if (!result.item)
            LoadDisplayImage(i);
        else if (result.rendered)
            takeRendering(*GetAt(i), *result.item);
        return true;
    };
    pipeline.run(std::move(jobs), handlers);
    if (stoppedAt < 0 && pipeline.cancelled())
        stoppedAt = waitingFor;
    if (stoppedAt >= 0) {
        TruncateFrom(stoppedAt);
        return 0;
    }
    // The count ends at the last item: "20 of 20", not the "19 of 20" shown before it loaded.
    const auto showDone = [&] {
        if (showProgress && GetCount() > 0)
            showProgress(GetCount(), GetCount());
        scope.pumpOnce();
    };
    if (resumeAt < 0) {
        showDone();
        return 1;
    }

    // What the events did to the list is taken as it is: one item after the other from here.
    for (int i = resumeAt; i < GetCount(); ++i) {
        if (showProgress)
            showProgress(i, GetCount());
        scope.pumpOnce();
        if (scope.keySeen()) {
            TruncateFrom(i);
            return 0;
        }
        if (i >= GetCount())
            break;
        LoadDisplayImage(i);
    }
    showDone();
    return 1;
}
