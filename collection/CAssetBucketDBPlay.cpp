// Turning a working list's settings into what the player needs: the title slide (a collage of
// four of the show's pictures with the title written over it), each slide's caption and date
// switches, and a fresh transition of the chosen kind in front of every slide.

#include <cmath>

#include "collection/CAssetBucketDB.h"
#include "collection/CAssetImage.h"
#include "imaging/Anim.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/Services.h"

using platform::Rect;

namespace {

struct Tile {
    int item;
    double x0, x1, y0, y1;  // fractions of the collage's width and height, from its top
};

// The items of the four tiles for n items: the first, N, H and the last.
void collageItems(int n, int& upperRight, int& lowerLeft)
{
    if (n == 1) {
        upperRight = lowerLeft = 0;
    } else if (n <= 3) {
        upperRight = lowerLeft = 1;
    } else if (n == 4) {
        upperRight = 1;
        lowerLeft = 2;
    } else {
        // Single precision, as the collage always chose them (7 items give 3 and 5).
        const float last = float(n - 1);
        upperRight = int(std::floor(last / 3.0f + 1.0f + 0.5f));
        lowerLeft = int(std::floor(last * 0.6666667f + 1.0f + 0.5f));
    }
}

// The tiles from left to right and top to bottom: upper left, upper right, lower left, lower
// right. Every bound is the product truncated.
Rect tileBounds(int width, int height, int tile)
{
    static constexpr double kBounds[4][4] = {
        {0.1, 0.4, 0.06, 0.51},
        {0.6, 0.9, 0.06, 0.51},
        {0.1, 0.4, 0.535, 0.985},
        {0.6, 0.9, 0.535, 0.985},
    };
    const double* b = kBounds[tile];
    return Rect{int(b[0] * width), int(b[2] * height), int(b[1] * width), int(b[3] * height)};
}

// The collage of the title slide, saved as a bitmap in the scratch folder; "" when it cannot
// be made.
std::string makeTitleCollage(CAssetBucketDB& list)
{
    const std::string folder = platform::WorkFolders::scratchFolder();
    if (!platform::isDirectory(folder))
        return {};
    Img32 collage;
    if (!collage.Create(list.displayWidth, list.displayHeight))
        return {};
    const int n = list.GetCount();
    int upperRight = 0;
    int lowerLeft = 0;
    collageItems(n, upperRight, lowerLeft);
    const int items[4] = {0, upperRight, lowerLeft, n - 1};
    for (int tile = 0; tile < 4; ++tile) {
        CAssetBase* item = list.GetAt(items[tile]);
        const Rect r = tileBounds(collage.width(), collage.height(), tile);
        if (!item || r.isEmpty())
            continue;
        // A tile whose item cannot be rendered stays black.
        if (item->PrepareDisplay(r.width(), r.height()) && item->displayImage.width() == r.width() &&
            item->displayImage.height() == r.height())
            Img32::CopyRows(item->displayImage, 0, 0, collage, r.left, r.top, r.width(), r.height());
        item->FreeAll();
    }
    // A second title slide of the same run gets a file of its own.
    const std::string file = platform::makeUniquePath(folder + "/titleslide.bmp");
    const bool saved = collage.SaveAs(file, Img32::kFormatBmp);
    collage.Free();
    return saved ? file : std::string();
}

// A new transition of the type for the slide; null for type 1 and unknown types.
TransitionPtr transitionFor(int type, float seconds, CAssetBase* slide)
{
    // Wipes and reveals enter from a random edge.
    auto random = [] { return platform::Services::random().next() % 4; };
    switch (type) {
    case 0: return TransitionPtr(new CAnimFadeIn(slide, 0.0f));
    case 2: return TransitionPtr(new CAnimWipe(slide, seconds, random()));
    case 3: return TransitionPtr(new CAnimFadeIn(slide, seconds));
    case 4: return TransitionPtr(new CAnimFadeOut(slide, seconds));
    case 5: return TransitionPtr(new CAnimFadeOutIn(slide, seconds));
    case 6: return TransitionPtr(new CAnimCrossFade(slide, seconds));
    case 7: return TransitionPtr(new CAnimReveal(slide, seconds, random()));
    default: return nullptr;
    }
}

}  // namespace

void CAssetBucketDB::PrepareForPlay()
{
    if (GetCount() == 0)
        return;
    // The slides play in a new order each run.
    platform::Services::seedRandomFromClockOnce();
    const bool titles = settings[kShowTitles] != 0;
    if (titles) {
        const std::string collage = makeTitleCollage(*this);
        if (!collage.empty()) {
            CAssetImage slide(collage);
            InsertCopyAt(0, slide, -1, nullptr);
            CAssetBase* first = GetAt(0);
            first->showTitle = true;
            first->titleText() = title;
            first->showCaption = false;
            first->showDate = false;
        }
    }
    // Out-of-range times from a file are brought into range by the transitions themselves.
    const float seconds = float(settings[kTransitionTime]) / 1000.0f;
    const int type = settings[kTransitionType];
    for (int i = 0; i < GetCount(); ++i) {
        CAssetBase* item = GetAt(i);
        item->stripScale = displayScale;
        if (!titles || i > 0) {
            item->showTitle = false;
            item->titleText().clear();
            item->showCaption = settings[kShowCaptions] != 0;
            item->showDate = settings[kShowPhotoDates] != 0;
        }
        // Type 1 and unknown types keep each slide's own transition.
        if (TransitionPtr made = transitionFor(type, seconds, item))
            SetTransition(i, std::move(made));
    }
}
