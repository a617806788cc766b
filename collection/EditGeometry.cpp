#include "collection/EditGeometry.h"

#include <utility>

#include "collection/CAssetBase.h"
#include "imaging/XForm.h"

using platform::Point;

namespace editgeometry {

namespace {

struct Size {
    int width = 0;
    int height = 0;
};

int quarterTurns(const Step& step) { return step.type == kXFormRotateCCW ? (step.degrees / 90) % 4 : 0; }

Step stepOf(const CXFormBase& edit)
{
    Step step{&edit, edit.GetType(), 0};
    if (step.type == kXFormRotateCCW)
        step.degrees = static_cast<const CXFormRotateCCW&>(edit).degrees;
    return step;
}

// The picture as a turn by 90 degrees leaves it: new (column j, row i) is old (column
// width - 1 - i, row j).
void turnForward(Point& p, Size& size)
{
    p = Point{p.y, size.width - 1 - p.x};
    std::swap(size.width, size.height);
}

void turnBack(Point& p, Size& size)
{
    p = Point{size.height - 1 - p.y, p.x};
    std::swap(size.width, size.height);
}

void forward(const Step& step, Point& p, Size& size)
{
    if (step.type == kXFormMirror)
        p.x = size.width - p.x;
    for (int i = quarterTurns(step); i > 0; --i)
        turnForward(p, size);
}

void back(const Step& step, Point& p, Size& size)
{
    if (step.type == kXFormMirror)
        p.x = size.width - p.x;
    for (int i = quarterTurns(step); i > 0; --i)
        turnBack(p, size);
}

// The size of the picture before the steps, from its size after them.
Size sizeBefore(const std::vector<Step>& steps, Size size)
{
    for (const Step& step : steps) {
        if (quarterTurns(step) % 2 == 1)
            std::swap(size.width, size.height);
    }
    return size;
}

}  // namespace

Snapshot take(const CAssetBase& item)
{
    Snapshot snapshot;
    for (const auto& edit : item.edits)
        snapshot.steps.push_back(stepOf(*edit));
    if (item.hasKnownSize()) {
        const Size original = sizeBefore(snapshot.steps, Size{item.editedWidth, item.editedHeight});
        snapshot.width = original.width;
        snapshot.height = original.height;
    }
    return snapshot;
}

void carryRedEyeFixes(const Snapshot& before, CAssetBase& item)
{
    if (before.width <= 0 || before.height <= 0)
        return;
    // The picture's size in front of each step of the old list.
    std::vector<Size> sizes{Size{before.width, before.height}};
    for (const Step& step : before.steps) {
        Size size = sizes.back();
        Point unused;
        forward(step, unused, size);
        sizes.push_back(size);
    }

    for (size_t now = 0; now < item.edits.size(); ++now) {
        if (item.edits[now]->GetType() != kXFormRedEye)
            continue;
        auto* fix = static_cast<CXFormRedEye*>(item.edits[now].get());
        size_t then = 0;
        while (then < before.steps.size() && before.steps[then].edit != fix)
            ++then;
        if (then == before.steps.size())
            continue;

        // Back to the unedited picture through the old list, then forward through the new one.
        Point p = fix->point;
        for (size_t i = then; i-- > 0;) {
            Size size = sizes[i + 1];
            back(before.steps[i], p, size);
        }
        Size size = sizes.front();
        for (size_t i = 0; i < now; ++i)
            forward(stepOf(*item.edits[i]), p, size);
        fix->point = p;
    }
}

}  // namespace editgeometry
