// The USE screen over the fixture collection: a new show made from the last topic's best
// pictures in the work area, one topic of the content picker selected and its items offered in
// the icon strip, one of them under the pointer; the same screen with the picker in paint
// mode, the water rippling after a few splashes, also after the settings dialog; shows of an
// hour a slide; and the chart zoomed in.

#include "Screenshots.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <string>
#include <vector>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CGizmoBucketDB.h"
#include "shell/CHelpSystem.h"
#include "shell/CIconDisplay.h"
#include "shows/CGizmoControl.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIBar.h"
#include "shows/CSShowDlg.h"
#include "shows/CSShowSettingsDlg.h"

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

// A click on the bar, as the user makes it.
void clickBar(CSShowDlg& screen, int bar)
{
    const platform::Rect& r = screen.Bar(bar)->bounds;
    const QPointF at((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, screen.mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&screen, &event);
    }
}

// Paint mode, then the settings dialog, left with OK: the screen comes back still painting,
// bar 39 lit and the strip scattered.
QImage shootUsePaintAfterSettings(screenshots::ShotContext& context)
{
    const SpreadDates dates(context.items());
    ShotHelpSystem tips;
    CSShowDlg screen(nullptr, nullptr, 1);
    screen.OnInitDialog();
    screen.show();
    screen.DrawScreen();
    clickBar(screen, CSShowDlg::kBarTwoStars);
    clickBar(screen, CSShowDlg::kBarPaint);
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* settings = dynamic_cast<CSShowSettingsDlg*>(QApplication::activeModalWidget()))
            if (auto* ok = settings->findChild<QPushButton*>(QStringLiteral("1")))
                ok->click();
    });
    closer.start(50);
    screen.DoAction(CSShowDlg::kBarSettings);
    closer.stop();
    CGizmoControl& picker = *screen.picker();
    const platform::Rect& box = picker.GetRect();
    picker.OnLButtonDown({box.left + box.width() / 2, box.top + box.height() / 2});
    picker.OnLButtonUp({box.left + box.width() / 2, box.top + box.height() / 2});
    return context.capture(screen, 400);
}

// A show of an hour a slide: three slides and the running time on one line, twelve and it
// takes two.
QImage shootUseLongRun(screenshots::ShotContext& context, int slides)
{
    ShotHelpSystem tips;
    CSShowDlg screen(nullptr, nullptr, 1);
    screen.OnInitDialog();
    screen.DrawScreen();
    CAssetBucketDB& list = *screen.workArea()->GetBucket();
    for (int i = list.GetCount(); i < slides && list.GetCount() > 0; ++i)
        list.AddCopy(*list.GetAt(i % 3), list.GetDbIndex(i % 3), nullptr);
    list.settings[CAssetBucketDB::kDisplayTime] = 3600000;
    list.settings[CAssetBucketDB::kTransitionTime] = 1500;
    screen.workArea()->Reload(&screen);
    screen.DrawScreen();
    return context.capture(screen);
}

QImage shootUseThreeHours(screenshots::ShotContext& context) { return shootUseLongRun(context, 3); }
QImage shootUseTwelveHours(screenshots::ShotContext& context) { return shootUseLongRun(context, 12); }

// The chart zoomed in eight times and panned a little later: the topics outside the window
// are gone, the one under the pointer is highlighted, the dates stand under the box.
QImage shootUseChartZoomed(screenshots::ShotContext& context)
{
    const SpreadDates dates(context.items());
    ShotHelpSystem tips;
    CSShowDlg screen(nullptr, nullptr, 1);
    screen.OnInitDialog();
    screen.DrawScreen();
    CGizmoControl& picker = *screen.picker();
    const auto press = [&picker](const platform::Rect& zone) {
        const platform::Point at{(zone.left + zone.right) / 2, (zone.top + zone.bottom) / 2};
        picker.OnLButtonDown(at);
        picker.OnLButtonUp(at);
    };
    for (int i = 0; i < 8; ++i)
        press(CGizmoControl::kZoomInZone);
    for (int i = 0; i < 4; ++i)
        press(CGizmoControl::kPanEarlierZone);
    for (const CGizmoControl::TopicRec& topic : picker.Topics()) {
        if (topic.labelRect.isEmpty())
            continue;
        const platform::Rect& box = picker.GetRect();
        picker.OnMouseMove(0, {box.left + (topic.labelRect.left + topic.labelRect.right) / 2,
                               box.top + (topic.labelRect.top + topic.labelRect.bottom) / 2});
        break;
    }
    return context.capture(screen);
}

}  // namespace

QUORVANE_SCREENSHOT("use-screen", shootUseChart);
QUORVANE_SCREENSHOT("use-screen-paint", shootUsePaint);
QUORVANE_SCREENSHOT("use-screen-paint-after-settings", shootUsePaintAfterSettings);
QUORVANE_SCREENSHOT("use-screen-three-hours", shootUseThreeHours);
QUORVANE_SCREENSHOT("use-screen-twelve-hours", shootUseTwelveHours);
QUORVANE_SCREENSHOT("use-screen-chart-zoomed", shootUseChartZoomed);
