// The slide-show settings dialog on desktops whose scale leaves it little room
// (tests/support/ScaledDesktops.json): every control, OK and Cancel included, whole on the screen
// where a click reaches it, its text no smaller than the screens' smallest.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>

#include <string>

#include "ScaledDesktops.h"
#include "ShowsFixtures.h"
#include "collection/CAssetBucketDB.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIAnim.h"
#include "shell/DialogLook.h"
#include "shell/Look.h"
#include "shows/CSShowSettingsDlg.h"
#include "shows/MonthCalendar.h"

namespace {

using namespace testsupport;

class ScaledSettingsTest : public showtests::ShowsTest {
protected:
    void SetUp() override
    {
        ShowsTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 4) << "the offscreen platform did not take ScaledDesktops.json";
        // As every program starts: the dialogs' look and their placement.
        shell::applyDialogLook();
        for (int i = 0; i < 2; ++i)
            workArea.Add(*pictureAt(writeQuarters("w" + std::to_string(i) + ".bmp", 64, 48), uint32_t(7000 + i)));
        workArea.GetBucket()->SetName("Summer in the Garden");
    }

    // A schedule across the turn of the year: the calendar opens on November, its six weeks
    // all days that can be chosen.
    void setSchedule()
    {
        CAssetBucketDB& show = *workArea.GetBucket();
        show.settings[CAssetBucketDB::kBeginMonth] = 11;
        show.settings[CAssetBucketDB::kBeginDay] = 20;
        show.settings[CAssetBucketDB::kEndMonth] = 2;
        show.settings[CAssetBucketDB::kEndDay] = 10;
        show.timespanFlag = 1;
    }

    void TearDown() override
    {
        CUIAnimList::StopAll();
        ShowsTest::TearDown();
    }

    CBucketDisplay workArea;
};

}  // namespace

TEST_F(ScaledSettingsTest, EveryControlLiesInsideTheWorkAreaWhereAClickReachesIt)
{
    for (const int screen : {kFullHd175, kLaptop125, kFullHd150Panel, kSxga150}) {
        SCOPED_TRACE(desktopName(screen));
        setSchedule();
        const std::unique_ptr<QWidget> useScreen = ownerFilling(screen);
        CSShowSettingsDlg dialog(&workArea, useScreen.get());
        dialog.show();
        QApplication::processEvents();
        EXPECT_EQ(dialog.screen(), desktopScreen(screen));
        EXPECT_TRUE(wholeInArea(dialog, screen));

        EXPECT_GE(expectNumberedControlsInReach(dialog, screen, look::kTextMin), 35) << "every control of the dialog is looked at";

        // The calendar's last row, its last day included, where a click chooses it.
        auto& calendar = *dialog.findChild<shows::MonthCalendar*>(QStringLiteral("1041"));
        const QDate lastDay = calendar.dayAt(QPoint(calendar.width() - 2, calendar.height() - 3));
        ASSERT_TRUE(lastDay.isValid()) << "the last row is in the calendar";
        const QRect lastCell = calendar.dayRect(lastDay);
        EXPECT_TRUE(calendar.rect().contains(lastCell));
        EXPECT_TRUE(desktopArea(screen).contains(QRect(calendar.mapToGlobal(lastCell.topLeft()), lastCell.size())));
        QTest::mouseClick(&calendar, Qt::LeftButton, {}, lastCell.center());
        EXPECT_EQ(dialog.beginDate(), lastDay);

        // "Saturdays" and OK answer a click.
        auto* saturdays = dialog.findChild<QCheckBox*>(QStringLiteral("1051"));
        const bool saturdaysOn = saturdays->isChecked();
        QTest::mouseClick(saturdays, Qt::LeftButton);
        EXPECT_NE(saturdays->isChecked(), saturdaysOn);
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), CSShowSettingsDlg::kResultOk);
    }
}
