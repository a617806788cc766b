// The USE screen over the fixture collection: a new show made from the last topic's best
// pictures in the work area, one topic of the content picker selected and its items offered in
// the icon strip, one of them under the pointer; and the same screen with the picker in paint
// mode, the water rippling after a few splashes.

#include "Screenshots.h"

#include <string>
#include <vector>

#include "collection/CAssetBase.h"
#include "collection/CGizmoBucketDB.h"
#include "shell/CHelpSystem.h"
#include "shell/CIconDisplay.h"
#include "shows/CGizmoControl.h"
#include "shows/CSShowDlg.h"

namespace {

constexpr int64_t kDay = 24 * 3600;
constexpr int64_t kJune2019 = 1559347200;

// Spreads the fixture's items over three years, a topic at a time, so that the chart has
// spans of its own; gives the dates back when it goes.
class SpreadDates {
public:
    explicit SpreadDates(const std::vector<CAssetBase*>& items) : m_items(items)
    {
        int inTopic = 0;
        std::string topic;
        for (CAssetBase* item : m_items) {
            m_saved.push_back(item->date);
            inTopic = item->topic == topic ? inTopic + 1 : 0;
            topic = item->topic;
            const int64_t start = topic == "Holiday" ? kJune2019 : topic == "Garden" ? kJune2019 + 300 * kDay
                                                                                     : kJune2019 + 900 * kDay;
            const int64_t step = topic == "Garden" ? 120 * kDay : 9 * kDay;
            item->date = start + inTopic * step;
        }
    }
    ~SpreadDates()
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i]->date = m_saved[i];
    }

private:
    std::vector<CAssetBase*> m_items;
    std::vector<int64_t> m_saved;
};

// The help tips live from start-up to teardown in the program; here for one shot.
struct ShotHelpSystem {
    ShotHelpSystem() { g_helpSystem = &help; }
    ~ShotHelpSystem() { g_helpSystem = nullptr; }
    CHelpSystem help;
};

QImage shootUse(screenshots::ShotContext& context, bool paint)
{
    const SpreadDates dates(context.items());
    ShotHelpSystem tips;
    CSShowDlg screen(nullptr, nullptr, 1);
    screen.OnInitDialog();
    screen.DrawScreen();
    CGizmoControl& picker = *screen.picker();
    for (CGizmoControl::TopicRec& topic : picker.Topics())
        topic.selected = topic.name == "Holiday" ? 1 : 0;
    picker.RebuildIconStrip();
    if (paint) {
        picker.ToggleRipple();
        const platform::Rect& box = picker.GetRect();
        for (const auto& [fx, fy] : {std::pair{0.3f, 0.4f}, std::pair{0.62f, 0.55f}, std::pair{0.8f, 0.3f}}) {
            picker.OnLButtonDown({box.left + int(fx * box.width()), box.top + int(fy * box.height())});
            picker.OnLButtonUp({box.left + int(fx * box.width()), box.top + int(fy * box.height())});
        }
    } else {
        CIconDisplay& strip = *screen.iconStrip();
        if (strip.PictureRects().size() > 1) {
            const platform::Rect& p = strip.PictureRects()[1];
            const platform::Rect& r = strip.GetRect();
            strip.OnMouseMove(0, {r.left + (p.left + p.right) / 2, r.top + (p.top + p.bottom) / 2});
        }
    }
    return context.capture(screen, paint ? 400 : 200);
}

QImage shootUseChart(screenshots::ShotContext& context) { return shootUse(context, false); }
QImage shootUsePaint(screenshots::ShotContext& context) { return shootUse(context, true); }

}  // namespace

QUORVANE_SCREENSHOT("use-screen", shootUseChart);
QUORVANE_SCREENSHOT("use-screen-paint", shootUsePaint);
