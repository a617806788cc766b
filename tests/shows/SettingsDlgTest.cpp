// The slide-show settings dialog, its calendar and the add-to-collection question.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include "ShowsFixtures.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CAssetSlideShow.h"
#include "platform/Settings.h"
#include "shell/CBucketDisplay.h"
#include "shell/CUIAnim.h"
#include "shell/MosaicSettings.h"
#include "shows/CDlgAddSShowToDB.h"
#include "shows/CSShowSettingsDlg.h"
#include "shows/CTextDlg.h"
#include "shows/MonthCalendar.h"

namespace fs = std::filesystem;

namespace {

using showtests::ShowsTest;
using Dlg = CSShowSettingsDlg;

// Each test starts and ends with a default g_mosaicSettings. The dialog writes that global while
// the user types, as MosaicValuesApplyAsTypedAndStayAfterCancel shows, and tests compare it
// against exact values.
class SettingsDlgTest : public ShowsTest {
protected:
    void SetUp() override
    {
        ShowsTest::SetUp();
        // The reset comes after the base SetUp, so every dialog in the test opens against default
        // mosaic values unless the test sets its own, as LoadsTheListsSettingsIntoTheControls
        // does.
        g_mosaicSettings = MosaicSettings{};
    }

    void TearDown() override
    {
        // The reset is repeated on the way out so that values typed in one test never reach a
        // later one, including the plain TEST cases that do not use this fixture.
        g_mosaicSettings = MosaicSettings{};
        ShowsTest::TearDown();
    }

    // A work area of two pictures of the topic "Harbour" (files that exist, so a show can be
    // saved from them).
    void fillWorkArea()
    {
        // Adds two items, built from the written bitmaps w0.bmp and w1.bmp of 64 by 48, with ids
        // 7000 and 7001.
        for (int i = 0; i < 2; ++i) {
            auto item = pictureAt(writeQuarters("w" + std::to_string(i) + ".bmp", 64, 48), uint32_t(7000 + i));
            // With an unnamed list, the dialog takes this topic as the default title, which
            // TitleComesFromTheListOrItsFirstTopic expects.
            item->topic = "Harbour";
            workArea.Add(*item);
        }
    }

    // The settings, name, schedule and audio file that the dialog reads and writes are held on the
    // work area's bucket. This returns it by reference without any check.
    CAssetBucketDB& list() { return *workArea.GetBucket(); }

    // Controls are found by object name, which is their numeric id written as text. A missing
    // control records a non-fatal failure that names the id, and the null result is still returned
    // to the caller.
    template <typename T>
    static T* control(const QWidget& dialog, int id)
    {
        T* found = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }
    static QLineEdit* edit(const QWidget& dialog, int id) { return control<QLineEdit>(dialog, id); }
    // A QLineEdit of the id is tried first and then a QLabel. One helper therefore reads both
    // editable boxes and fixed texts such as the date texts and the help dialog's paragraphs.
    static std::string text(const QWidget& dialog, int id)
    {
        if (auto* box = dialog.findChild<QLineEdit*>(QString::number(id)))
            return box->text().toStdString();
        return control<QLabel>(dialog, id)->text().toStdString();
    }
    // Types into a box as a user would: the box is emptied first, then each key arrives.
    static void type(QLineEdit* box, const char* keys)
    {
        // Emptying the box through a real Delete key lets the dialog's change handling see the
        // empty text. keyClicks then sends each character on its own, so per-key filtering runs
        // after every one: "12a" ends as "12" because the 'a' is rejected when it arrives.
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromUtf8(keys));
    }

    // QuickSave writes its .qvr files into this folder under the asset root. The QuickSave tests
    // compare paths and file listings against it.
    static std::string slideshowFolder() { return g_dirTree->assetRoot + "/_Slideshow"; }
    // Returns the file names in the show folder, sorted so that comparisons do not depend on
    // directory iteration order. The result is empty when the folder is missing.
    static std::vector<std::string> showFiles()
    {
        std::vector<std::string> names;
        // The is_directory check also covers a plain file standing at that path, as in
        // QuickSaveNeedsItemsAndSaysWhenItFails. In that case no directory_iterator is created and
        // the list stays empty.
        if (fs::is_directory(slideshowFolder())) {
            for (const auto& entry : fs::directory_iterator(slideshowFolder()))
                names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Counts the main collection's items of kTypeSlideShow. The QuickSave tests use it to check
    // that each saved file adds exactly one collection item.
    static int showItemsInCollection()
    {
        int count = 0;
        for (int i = 0; i < g_mainDB->GetCount(); ++i)
            count += g_mainDB->GetAt(i)->GetType() == CAssetBase::kTypeSlideShow ? 1 : 0;
        return count;
    }

    // Each dialog is built with a pointer to this member. It lives for the whole test, so dialogs
    // created after fillWorkArea see the added items, and a later dialog sees what an earlier one
    // stored.
    CBucketDisplay workArea;
};

// --- The seconds boxes ---

TEST(SettingsFields, SecondsBoxesKeepDigitsAndOneDecimalAndClampTheirLimits)
{
    // Each case gives the text typed, the largest number of seconds allowed, and what the filter
    // keeps.
    struct Case {
        const char* typed;
        double maximum;
        const char* kept;
    };
    // Traced from the table: digits and one dot are kept with one digit after the dot, truncated
    // so "2.75" gives "2.7". Everything from the first rejected character on is dropped, so
    // "12.a5" gives "12.". A value above the maximum becomes the maximum with one decimal, while
    // exactly the maximum stays as typed ("60"). A leading minus or letter leaves nothing, and
    // twenty digits still clamp to "60.0".
    const Case cases[] = {
        {"2.75", 60, "2.7"},      {"12a", 60, "12"},        {"75", 60, "60.0"},     {"75.5", 60, "60.0"},
        {"60", 60, "60"},         {"60.5", 60, "60.0"},     {"3601", 3600, "3600.0"}, {"3600.9", 3600, "3600.0"},
        {"3599.9", 3600, "3599.9"}, {"2..5", 60, "2."},     {"12.a5", 60, "12."},   {".5", 60, ".5"},
        {"-3", 60, ""},           {"a12", 60, ""},          {"", 60, ""},           {"99999999999999999999", 60, "60.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Dlg::FilterSeconds(c.typed, c.maximum), c.kept) << c.typed;
}

TEST(SettingsFields, SecondsBecomeRoundedMilliseconds)
{
    // 2.3 x 1000 is 2299.99... in binary: truncating would lose a millisecond.
    EXPECT_EQ(Dlg::SecondsToMs("2.3"), 2300);
    // 0.1 and 4.6 are further decimal values that a binary double does not hold exactly. Each must
    // still give its exact millisecond count.
    EXPECT_EQ(Dlg::SecondsToMs("0.1"), 100);
    EXPECT_EQ(Dlg::SecondsToMs("4.6"), 4600);
    EXPECT_EQ(Dlg::SecondsToMs("3600.0"), 3600000);
    // "12.", the form that FilterSeconds can leave mid-typing, reads as 12 seconds. Empty text and
    // a lone dot both read as zero.
    EXPECT_EQ(Dlg::SecondsToMs("12."), 12000);
    EXPECT_EQ(Dlg::SecondsToMs(""), 0);
    EXPECT_EQ(Dlg::SecondsToMs("."), 0);
}

TEST(SettingsFields, MonthAndDayTextsGoBothWays)
{
    // The format is the English month name, a blank, then the day.
    EXPECT_EQ(Dlg::FormatMonthDay(1, 5), "January 5");
    EXPECT_EQ(Dlg::FormatMonthDay(12, 31), "December 31");
    // A month outside 1 to 12 gives only the day. Day 0 still gives the name followed by a
    // trailing blank.
    EXPECT_EQ(Dlg::FormatMonthDay(13, 5), "5");
    EXPECT_EQ(Dlg::FormatMonthDay(2, 0), "February ");

    // Each case gives the text parsed and the month and day left afterwards.
    struct Case {
        const char* text;
        int month;
        int day;
    };
    // Starting from month 4 and day 9: what each text leaves.
    const Case cases[] = {
        {"November 20", 11, 20}, {"May 1", 5, 1},      {"September 0", 9, 0}, {"June 32", 6, 9},
        {"20", 4, 20},           {"Someday 3", 4, 3},  {"march 3", 4, 3},     {"", 4, 9},
        {"July", 7, 9},          {"August 1234", 8, 9},
    };
    // Month and day are reset to 4 and 9 before every case, so each expected pair shows exactly
    // what that text left untouched.
    for (const Case& c : cases) {
        int month = 4;
        int day = 9;
        Dlg::ParseMonthDay(c.text, month, day);
        EXPECT_EQ(month, c.month) << c.text;
        EXPECT_EQ(day, c.day) << c.text;
    }
    // This round trip covers every month at day 28, a day that every month has, so Format and
    // Parse agree on all twelve names.
    for (int month = 1; month <= 12; ++month) {
        int parsedMonth = 0;
        int parsedDay = 0;
        Dlg::ParseMonthDay(Dlg::FormatMonthDay(month, 28), parsedMonth, parsedDay);
        EXPECT_EQ(parsedMonth, month);
        EXPECT_EQ(parsedDay, 28);
    }
}

TEST(SettingsFields, QuickSaveNamesAreFileNamesOfTheCollection)
{
    // A plain title passes through unchanged. Slashes, backslashes, colons and tabs become blanks.
    EXPECT_EQ(Dlg::ShowFileName("Trip"), "Trip");
    EXPECT_EQ(Dlg::ShowFileName("a/b\\c:d"), "a b c d");
    // Dot segments disappear once the slashes are blanks and leading dots and blanks are removed.
    // A leading dot alone is removed the same way, as ".hidden" shows.
    EXPECT_EQ(Dlg::ShowFileName("../../etc/passwd"), "etc passwd");
    EXPECT_EQ(Dlg::ShowFileName(".hidden"), "hidden");
    EXPECT_EQ(Dlg::ShowFileName("tab\there"), "tab here");
    // When nothing usable is left, as with "", ".." or "?", the name falls back to "Slideshow".
    EXPECT_EQ(Dlg::ShowFileName(""), "Slideshow");
    EXPECT_EQ(Dlg::ShowFileName(".."), "Slideshow");
    EXPECT_EQ(Dlg::ShowFileName("?"), "Slideshow");
    // Long titles are cut on a character boundary.
    std::string longTitle;
    for (int i = 0; i < 150; ++i)
        longTitle += "\xC3\xA9";  // é
    // 150 two-byte characters make 300 bytes. The name must be at most 200 bytes and of even
    // length, so no character is split, and the QString round trip confirms it is still valid
    // UTF-8.
    const std::string name = Dlg::ShowFileName(longTitle);
    EXPECT_LE(name.size(), 200u);
    EXPECT_EQ(name.size() % 2, 0u);
    EXPECT_EQ(QString::fromUtf8(name).toUtf8().toStdString(), name);
}

TEST_F(SettingsDlgTest, TypedSecondsAreCorrectedInTheBoxes)
{
    // The same filter as FilterSeconds runs while typing. Box 1111 caps at 60.0 and box 1127 at
    // 3600.0, as the cases show.
    Dlg dialog(&workArea);
    struct Case {
        int box;
        const char* typed;
        const char* shown;
    };
    const Case cases[] = {{1111, "2.75", "2.7"}, {1111, "12a", "12"},  {1111, "75", "60.0"},
                          {1127, "3601", "3600.0"}, {1127, "9.99", "9.9"}};
    for (const Case& c : cases) {
        type(edit(dialog, c.box), c.typed);
        EXPECT_EQ(text(dialog, c.box), c.shown) << c.box << " " << c.typed;
    }
    // 75.5 arrives when a digit goes in front of 5.5.
    QLineEdit* transition = edit(dialog, 1111);
    // Typing 7, 5, ., 5 left to right would clamp at "75" already. Inserting 7 in front of "5.5"
    // reaches "75.5" in one key, which must still clamp to "60.0".
    type(transition, "5.5");
    transition->setCursorPosition(0);
    QTest::keyClick(transition, Qt::Key_7);
    EXPECT_EQ(transition->text(), "60.0");
}

// --- Title ---

TEST_F(SettingsDlgTest, ForbiddenTitleCharactersAreReplacedAndTold)
{
    Dlg dialog(&workArea);
    // Box 1025 holds the title.
    QLineEdit* title = edit(dialog, 1025);
    // Pasted whole: the colon becomes a blank, the question mark at the end goes.
    title->insert(QStringLiteral("trip: day 1?"));
    // The colon became a blank, so two blanks stand before "day". The trailing question mark went,
    // and one message covered the whole paste.
    EXPECT_EQ(text(dialog, 1025), "trip  day 1");
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0],
              "The following characters cannot be used in the slideshow title: \\/?*:\"<>|");
    // Key by key each one arrives at the end and goes, told each time.
    type(title, "a|b*");
    // The '|' and the '*' are each removed as they arrive at the end, each with its own message,
    // which makes three in all.
    EXPECT_EQ(text(dialog, 1025), "ab");
    EXPECT_EQ(testsupport::messageBoxes().texts.size(), 3u);
    // In the middle it becomes a blank.
    title->setCursorPosition(1);
    // The cursor sits between "a" and "b", so the '<' lands in the middle and turns into a blank
    // rather than being removed.
    QTest::keyClick(title, Qt::Key_Less);
    EXPECT_EQ(text(dialog, 1025), "a b");
}

TEST_F(SettingsDlgTest, TitleComesFromTheListOrItsFirstTopic)
{
    fillWorkArea();
    {
        Dlg dialog(&workArea);
        EXPECT_EQ(text(dialog, 1025), "Harbour");
    }
    // The slash in the stored name is replaced by a blank when the dialog loads it, and no message
    // box appears.
    list().SetName("Winter/Spring");
    Dlg dialog(&workArea);
    // A title that came in a show file is cleaned without a word.
    EXPECT_EQ(text(dialog, 1025), "Winter Spring");
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

// --- Loading ---

TEST_F(SettingsDlgTest, LoadsTheListsSettingsIntoTheControls)
{
    fillWorkArea();
    // The list's settings are given values that differ from the ones the later checks would see by
    // default, so each control's state can be traced back to its setting.
    list().settings[CAssetBucketDB::kTransitionType] = CSShowSettingsDlg::kTypeCrossfade;
    list().settings[CAssetBucketDB::kTransitionTime] = 1500;
    list().settings[CAssetBucketDB::kDisplayTime] = 4250;
    list().settings[CAssetBucketDB::kShowTitles] = 0;
    list().settings[CAssetBucketDB::kShowCaptions] = 1;
    list().settings[CAssetBucketDB::kShowPhotoDates] = 1;
    list().settings[CAssetBucketDB::kPlaySunday] = 0;
    list().settings[CAssetBucketDB::kPlayMonday + 2] = 0;  // Wednesday
    list().SetAudioFile("/music/song.mp3");
    list().timespanFlag = 1;
    // The mosaic boxes 1015, 1016 and 1112 and check box 1019 are filled from this global, not
    // from the list.
    g_mosaicSettings = MosaicSettings{48, 20.0f, 12, false};

    Dlg dialog(&workArea);
    EXPECT_TRUE(control<QRadioButton>(dialog, 1053)->isChecked());
    // Selecting a transition on load also starts its preview, so previewAnimation holds a
    // non-negative handle.
    EXPECT_GE(dialog.previewAnimation(), 0);
    // 1500 ms is shown as "1.5" in box 1111.
    EXPECT_EQ(text(dialog, 1111), "1.5");
    EXPECT_EQ(text(dialog, 1127), "4.2");  // one decimal, as the box keeps it
    EXPECT_FALSE(control<QCheckBox>(dialog, 1017)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, 1020)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, 1045)->isChecked());
    EXPECT_EQ(text(dialog, 1072), "/music/song.mp3");
    EXPECT_FALSE(control<QCheckBox>(dialog, 1046)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, 1028)->isChecked());
    EXPECT_FALSE(control<QCheckBox>(dialog, 1048)->isChecked());
    EXPECT_TRUE(control<QCheckBox>(dialog, 1135)->isChecked());
    // timespanFlag 1 enables calendar 1041. TimespanBoxEnablesTheScheduleControls shows that it is
    // disabled while the time-span box is unchecked.
    EXPECT_TRUE(control<QWidget>(dialog, 1041)->isEnabled());
    EXPECT_EQ(text(dialog, 1015), "48");
    EXPECT_EQ(text(dialog, 1016), "20");
    EXPECT_EQ(text(dialog, 1112), "12");
    EXPECT_FALSE(control<QCheckBox>(dialog, 1019)->isChecked());
    // Loading changed nothing of the mosaic settings.
    EXPECT_EQ(g_mosaicSettings.tileSize, 48);
    EXPECT_EQ(g_mosaicSettings.frameCount, 20.0f);
}

TEST_F(SettingsDlgTest, AnUnknownTransitionSelectsNoneAndPlaysNoPreview)
{
    // Kind 3 matches none of the four radio buttons checked below.
    list().settings[CAssetBucketDB::kTransitionType] = 3;
    Dlg dialog(&workArea);
    for (int id : {1052, 1053, 1054, 1042})
        EXPECT_FALSE(control<QRadioButton>(dialog, id)->isChecked()) << id;
    // -1 means that no preview animation is running.
    EXPECT_EQ(dialog.previewAnimation(), -1);
    // Checking one starts its preview, and OK then stores its kind.
    control<QRadioButton>(dialog, 1054)->click();
    EXPECT_GE(dialog.previewAnimation(), 0);
    EXPECT_EQ(CUIAnimList::IsPlaying(dialog.previewAnimation()) != 0, true);
    QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);  // OK
    EXPECT_EQ(list().settings[CAssetBucketDB::kTransitionType], CSShowSettingsDlg::kTypeSlideIn);
}

TEST_F(SettingsDlgTest, StoredScheduleOpensInTheComingYear)
{
    // Today is January 5, 2004 (the fake clock).
    struct Case {
        int beginMonth, beginDay, endMonth, endDay;
        QDate begin, end;
    };
    // Traced from the cases: a begin on or after today's month and day stays in 2004, and an
    // earlier one moves to 2005. An end that falls before its begin goes one year further.
    const Case cases[] = {
        // November 20 to February 10: the end lies in the year after the begin.
        {11, 20, 2, 10, QDate(2004, 11, 20), QDate(2005, 2, 10)},
        // Begin before today's date: next year.
        {1, 4, 1, 20, QDate(2005, 1, 4), QDate(2005, 1, 20)},
        {1, 5, 1, 5, QDate(2004, 1, 5), QDate(2004, 1, 5)},
        // Same month, end day before the begin day: the end goes a year on.
        {3, 10, 3, 9, QDate(2004, 3, 10), QDate(2005, 3, 9)},
        // No schedule yet, or a month no calendar has: today.
        {-1, -1, -1, -1, QDate(2004, 1, 5), QDate(2004, 1, 5)},
        {13, 1, 2, 2, QDate(2004, 1, 5), QDate(2004, 1, 5)},
        // Days a month does not have fall on its last day.
        {2, 31, 4, 0, QDate(2004, 2, 29), QDate(2004, 4, 1)},
    };
    // The schedule is written into the list before each dialog is built, because the dialog reads
    // it only when it opens.
    for (const Case& c : cases) {
        list().settings[CAssetBucketDB::kBeginMonth] = c.beginMonth;
        list().settings[CAssetBucketDB::kBeginDay] = c.beginDay;
        list().settings[CAssetBucketDB::kEndMonth] = c.endMonth;
        list().settings[CAssetBucketDB::kEndDay] = c.endDay;
        Dlg dialog(&workArea);
        EXPECT_EQ(dialog.beginDate(), c.begin) << c.beginMonth << "/" << c.beginDay;
        EXPECT_EQ(dialog.endDate(), c.end) << c.endMonth << "/" << c.endDay;
        // On open, the anchor that Shift-clicks extend from is the begin date.
        EXPECT_EQ(dialog.anchorDate(), c.begin);
        auto* calendar = control<shows::MonthCalendar>(dialog, 1041);
        EXPECT_EQ(calendar->selectionBegin(), c.begin);
        EXPECT_EQ(calendar->selectionEnd(), c.end);
        // The first limit is today. The last limit is one year from yesterday, 2005-01-04, widened
        // to a stored end that lies beyond it, such as 2005-03-09 in the March case.
        EXPECT_EQ(calendar->firstLimit(), QDate(2004, 1, 5));
        EXPECT_EQ(calendar->lastLimit(), std::max(QDate(2005, 1, 4), c.end));
        // The two date texts show the dates the dialog chose, after any year shift or clamping.
        EXPECT_EQ(text(dialog, 1058), Dlg::FormatMonthDay(c.begin.month(), c.begin.day()));
        EXPECT_EQ(text(dialog, 1059), Dlg::FormatMonthDay(c.end.month(), c.end.day()));
    }
}

// --- The calendar ---

class CalendarTest : public SettingsDlgTest {
protected:
    // Clicks the centre of a day's cell. An empty rect means the day is not drawn in the shown
    // month. ASSERT_FALSE then records a fatal failure and leaves this helper without clicking,
    // while the calling test carries on.
    static void click(shows::MonthCalendar& calendar, const QDate& day, Qt::KeyboardModifiers keys = {})
    {
        const QRect cell = calendar.dayRect(day);
        ASSERT_FALSE(cell.isEmpty()) << day.toString().toStdString();
        QTest::mouseClick(&calendar, Qt::LeftButton, keys, cell.center());
    }
};

TEST_F(CalendarTest, ClickDragAndShiftChooseTheRange)
{
    Dlg dialog(&workArea);
    // Checking the time-span box enables the calendar. show() gives it the geometry that dayRect
    // needs.
    control<QCheckBox>(dialog, 1135)->click();
    dialog.show();
    auto& calendar = *control<shows::MonthCalendar>(dialog, 1041);
    // The calendar opens on today's month, January 2004.
    ASSERT_EQ(calendar.shownMonth(), QDate(2004, 1, 1));

    // A click: one day, the new anchor.
    click(calendar, QDate(2004, 1, 12));
    EXPECT_EQ(dialog.beginDate(), QDate(2004, 1, 12));
    EXPECT_EQ(dialog.endDate(), QDate(2004, 1, 12));
    EXPECT_EQ(dialog.anchorDate(), QDate(2004, 1, 12));
    EXPECT_EQ(text(dialog, 1058), "January 12");

    // A drag within the month, backwards: ordered.
    QTest::mousePress(&calendar, Qt::LeftButton, {}, calendar.dayRect(QDate(2004, 1, 22)).center());
    QTest::mouseMove(&calendar, calendar.dayRect(QDate(2004, 1, 15)).center());
    QTest::mouseRelease(&calendar, Qt::LeftButton, {}, calendar.dayRect(QDate(2004, 1, 15)).center());
    EXPECT_EQ(dialog.beginDate(), QDate(2004, 1, 15));
    EXPECT_EQ(dialog.endDate(), QDate(2004, 1, 22));
    EXPECT_EQ(dialog.anchorDate(), QDate(2004, 1, 12));  // a range names no new anchor

    // Shift on a day of a later month: from the anchor to that day.
    calendar.showMonth(2004, 3);
    click(calendar, QDate(2004, 3, 3), Qt::ShiftModifier);
    EXPECT_EQ(dialog.beginDate(), QDate(2004, 1, 12));
    EXPECT_EQ(dialog.endDate(), QDate(2004, 3, 3));
    EXPECT_EQ(calendar.selectionBegin(), QDate(2004, 1, 12));
    EXPECT_EQ(calendar.selectionEnd(), QDate(2004, 3, 3));
    EXPECT_EQ(text(dialog, 1059), "March 3");

    // Shift within the anchor's month: from the anchor as well.
    calendar.showMonth(2004, 1);
    // Within January too, the range runs from the anchor on the 12th, not from the 15th where the
    // drag began.
    click(calendar, QDate(2004, 1, 30), Qt::ShiftModifier);
    EXPECT_EQ(dialog.beginDate(), QDate(2004, 1, 12));
    EXPECT_EQ(dialog.endDate(), QDate(2004, 1, 30));

    // Days before today cannot be chosen.
    click(calendar, QDate(2004, 1, 2));
    EXPECT_EQ(dialog.beginDate(), QDate(2004, 1, 12));

    // OK stores the months and days the texts show.
    QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);  // OK
    // The stored values are the months and days of the range left by the last Shift-click, January
    // 12 to 30.
    EXPECT_EQ(list().settings[CAssetBucketDB::kBeginMonth], 1);
    EXPECT_EQ(list().settings[CAssetBucketDB::kBeginDay], 12);
    EXPECT_EQ(list().settings[CAssetBucketDB::kEndMonth], 1);
    EXPECT_EQ(list().settings[CAssetBucketDB::kEndDay], 30);
}

TEST_F(CalendarTest, PageUpAndPageDownIntoTheFocusedCalendarTurnTheMonth)
{
    Dlg dialog(&workArea);
    control<QCheckBox>(dialog, 1135)->click();
    dialog.show();
    // The window must be active for the click below to give keyboard focus to the calendar.
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    auto& calendar = *control<shows::MonthCalendar>(dialog, 1041);
    ASSERT_EQ(calendar.shownMonth(), QDate(2004, 1, 1));
    // A click on the month's name, between the arrows, gives the calendar the focus and
    // chooses no day.
    QTest::mouseClick(&calendar, Qt::LeftButton, {},
                      QPoint(calendar.width() / 2, calendar.previousArrowRect().center().y()));
    ASSERT_EQ(QApplication::focusWidget(), &calendar);
    const QDate begin = dialog.beginDate();
    // The January picture is kept so that each step can check the drawn month as well as
    // shownMonth, which catches a month change that is not repainted.
    const QImage january = calendar.grab().toImage();

    // The keys go where a user's keys go: to the control that has the focus.
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    struct Step {
        Qt::Key key;
        QDate shown;
    };
    // The last Page Up at January stays put, because the first limit, January 5, lies in that
    // month.
    const Step steps[] = {
        {Qt::Key_PageDown, QDate(2004, 2, 1)}, {Qt::Key_PageDown, QDate(2004, 3, 1)},
        {Qt::Key_PageUp, QDate(2004, 2, 1)},   {Qt::Key_PageUp, QDate(2004, 1, 1)},
        {Qt::Key_PageUp, QDate(2004, 1, 1)},  // the first month that holds a day to choose
    };
    for (const Step& step : steps) {
        press(step.key);
        EXPECT_EQ(calendar.shownMonth(), step.shown) << (step.key == Qt::Key_PageUp ? "Page Up" : "Page Down");
        // The picture matches January's exactly when the shown month is January, and differs for
        // February and March.
        EXPECT_EQ(calendar.grab().toImage() == january, step.shown == QDate(2004, 1, 1)) << "the month drawn";
    }
    // Fourteen Page Downs from January 2004 would reach March 2005. The calendar stops at January
    // 2005, the month of the last limit, 2005-01-04.
    for (int i = 0; i < 14; ++i)
        press(Qt::Key_PageDown);
    EXPECT_EQ(calendar.shownMonth(), QDate(2005, 1, 1)) << "the last month that holds a day to choose";
    EXPECT_EQ(QApplication::focusWidget(), &calendar);
    EXPECT_EQ(dialog.beginDate(), begin) << "turning the month chooses no day";
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(CalendarTest, NavigationStaysWithinTheLimitsAndSelectionsWithinAYear)
{
    // This calendar stands alone, without a dialog, so its limits are set directly.
    shows::MonthCalendar calendar;
    calendar.setLimits(QDate(2004, 1, 5), QDate(2005, 1, 4));
    calendar.showMonth(2004, 1);
    // There is no month before the first limit's month, so the shown month stays January 2004.
    calendar.showPreviousMonth();
    EXPECT_EQ(calendar.shownMonth(), QDate(2004, 1, 1));
    for (int i = 0; i < 20; ++i)
        calendar.showNextMonth();
    EXPECT_EQ(calendar.shownMonth(), QDate(2005, 1, 1));
    // Resizing and showing give the arrows real geometry for the click. The click turns January
    // 2005 back to December 2004.
    calendar.resize(calendar.sizeHint());
    calendar.show();
    QTest::mouseClick(&calendar, Qt::LeftButton, {}, calendar.previousArrowRect().center());
    EXPECT_EQ(calendar.shownMonth(), QDate(2004, 12, 1));

    // The two dates are given in reverse order and more than a year apart. The begin comes out as
    // the earlier date, and the span is cut to kMaxSelectionDays, counting both ends.
    calendar.setSelection(QDate(2006, 1, 1), QDate(2004, 1, 1));
    EXPECT_EQ(calendar.selectionBegin(), QDate(2004, 1, 1));
    EXPECT_EQ(calendar.selectionBegin().daysTo(calendar.selectionEnd()) + 1, shows::MonthCalendar::kMaxSelectionDays);
    // Every day of the grid maps back to itself.
    for (int i = 0; i < 42; ++i) {
        const QDate day = QDate(2004, 11, 28).addDays(i);
        EXPECT_EQ(calendar.dayAt(calendar.dayRect(day).center()), day);
    }
}

TEST_F(SettingsDlgTest, TimespanBoxEnablesTheScheduleControls)
{
    Dlg dialog(&workArea);
    // While the time-span box is unchecked, the five schedule controls are disabled and 1046 stays
    // enabled.
    auto* timespan = control<QCheckBox>(dialog, 1135);
    EXPECT_FALSE(timespan->isChecked());
    for (int id : {1136, 1130, 1058, 1059, 1041})
        EXPECT_FALSE(control<QWidget>(dialog, id)->isEnabled()) << id;
    EXPECT_TRUE(control<QWidget>(dialog, 1046)->isEnabled());
    timespan->click();
    for (int id : {1136, 1130, 1058, 1059, 1041})
        EXPECT_TRUE(control<QWidget>(dialog, id)->isEnabled()) << id;
    // After the click, OK stores the checked box as timespanFlag 1.
    QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);  // OK
    EXPECT_EQ(list().timespanFlag, 1);
}

// --- Mosaic settings ---

TEST_F(SettingsDlgTest, MosaicValuesApplyAsTypedAndStayAfterCancel)
{
    {
        // The dialog is scoped so that it is destroyed before the after-Cancel checks run.
        Dlg dialog(&workArea);
        // A tile size of 5 is raised to 10 in the global, but the box still shows the 5.
        type(edit(dialog, 1015), "5");
        EXPECT_EQ(g_mosaicSettings.tileSize, 10);
        EXPECT_EQ(text(dialog, 1015), "5");  // the box keeps what was typed
        type(edit(dialog, 1015), "64");
        EXPECT_EQ(g_mosaicSettings.tileSize, 64);
        // A frame count of 0 becomes 1, and a noise of 300 becomes 255. Each value reaches the
        // global as soon as it is typed.
        type(edit(dialog, 1016), "0");
        EXPECT_EQ(g_mosaicSettings.frameCount, 1.0f);
        type(edit(dialog, 1016), "24");
        EXPECT_EQ(g_mosaicSettings.frameCount, 24.0f);
        type(edit(dialog, 1112), "300");
        EXPECT_EQ(g_mosaicSettings.noise, 255);
        type(edit(dialog, 1112), "7x");  // the boxes take digits only
        EXPECT_EQ(text(dialog, 1112), "7");
        EXPECT_EQ(g_mosaicSettings.noise, 7);
        // The click turns randomOrder off, so it was on in the reset global.
        control<QCheckBox>(dialog, 1019)->click();
        EXPECT_FALSE(g_mosaicSettings.randomOrder);
        // Button 2 is Cancel. The values already typed remain in the global, as the checks after
        // the scope show.
        control<QPushButton>(dialog, 2)->click();
        EXPECT_EQ(dialog.result(), Dlg::kResultCancel);
    }
    EXPECT_EQ(g_mosaicSettings.tileSize, 64);
    EXPECT_EQ(g_mosaicSettings.frameCount, 24.0f);
    EXPECT_EQ(g_mosaicSettings.noise, 7);
    EXPECT_FALSE(g_mosaicSettings.randomOrder);
    // Cancel stored nothing of the show.
    EXPECT_EQ(list().settings[CAssetBucketDB::kMosaicTileSize], 32);
}

// --- OK ---

TEST_F(SettingsDlgTest, OkStoresTheShowAndWritesTheSixDefaults)
{
    fillWorkArea();
    Dlg dialog(&workArea);
    type(edit(dialog, 1025), "Summer");
    // Radio button 1042 selects kTypeWipe.
    control<QRadioButton>(dialog, 1042)->click();
    type(edit(dialog, 1111), "2.3");
    type(edit(dialog, 1127), "4.6");
    control<QCheckBox>(dialog, 1017)->setChecked(false);
    control<QCheckBox>(dialog, 1020)->setChecked(true);
    control<QCheckBox>(dialog, 1045)->setChecked(true);
    edit(dialog, 1072)->setText("/music/a.wav");
    control<QCheckBox>(dialog, 1051)->setChecked(false);  // Saturdays
    type(edit(dialog, 1015), "40");
    type(edit(dialog, 1112), "9");
    // OK both stores the show and writes the six defaults checked below.
    control<QPushButton>(dialog, 1)->click();
    EXPECT_EQ(dialog.result(), Dlg::kResultOk);

    const CAssetBucketDB& show = list();
    EXPECT_EQ(show.GetName(), "Summer");
    EXPECT_EQ(show.settings[CAssetBucketDB::kTransitionType], CSShowSettingsDlg::kTypeWipe);
    EXPECT_EQ(show.settings[CAssetBucketDB::kTransitionTime], 2300);
    EXPECT_EQ(show.settings[CAssetBucketDB::kDisplayTime], 4600);
    EXPECT_EQ(show.settings[CAssetBucketDB::kShowTitles], 0);
    EXPECT_EQ(show.settings[CAssetBucketDB::kShowCaptions], 1);
    EXPECT_EQ(show.settings[CAssetBucketDB::kShowPhotoDates], 1);
    EXPECT_EQ(show.GetAudioFile(), "/music/a.wav");
    EXPECT_EQ(show.settings[CAssetBucketDB::kPlayMonday + 5], 0);
    EXPECT_EQ(show.settings[CAssetBucketDB::kPlaySunday], 1);
    // The begin date is today, January 5, even though the time span stays off (timespanFlag 0).
    EXPECT_EQ(show.settings[CAssetBucketDB::kBeginMonth], 1);
    EXPECT_EQ(show.settings[CAssetBucketDB::kBeginDay], 5);
    EXPECT_EQ(show.settings[CAssetBucketDB::kMosaicTileSize], 40);
    EXPECT_EQ(show.settings[CAssetBucketDB::kMosaicNoise], 9);
    // The frames box was never typed into, so its 16 and the random order come from the reset
    // global.
    EXPECT_EQ(show.settings[CAssetBucketDB::kMosaicFrames], 16);
    EXPECT_EQ(show.settings[CAssetBucketDB::kMosaicRandomOrder], 1);
    EXPECT_EQ(show.timespanFlag, 0);

    struct Stored {
        const char* name;
        uint32_t value;
    };
    // The six values are read back from settings storage. The transition kind is stored as 7.
    const Stored stored[] = {
        {constants::kRegSShowTransitionType, 7}, {constants::kRegSShowTransitionTime, 2300},
        {constants::kRegSShowDisplayTime, 4600}, {constants::kRegSShowTitles, 0},
        {constants::kRegSShowCaptions, 1},       {constants::kRegSShowPhotoDates, 1},
    };
    for (const Stored& s : stored) {
        // The value is preset to 99 so that a read which reports success without writing is caught
        // by the value check.
        uint32_t value = 99;
        EXPECT_TRUE(g_dirTree->ReadRegDword(value, s.name)) << s.name;
        EXPECT_EQ(value, s.value) << s.name;
    }
    // A new list starts from them.
    CAssetBucketDB next;
    // A fresh list takes its transition kind and display time from the stored defaults.
    EXPECT_EQ(next.settings[CAssetBucketDB::kTransitionType], 7);
    EXPECT_EQ(next.settings[CAssetBucketDB::kDisplayTime], 4600);
}

TEST_F(SettingsDlgTest, OkWithoutATransitionKeepsTheTypeAndWritesNone)
{
    // Kind 4 matches no radio button, so none is checked when OK is pressed.
    list().settings[CAssetBucketDB::kTransitionType] = 4;
    Dlg dialog(&workArea);
    QTest::mouseClick(control<QPushButton>(dialog, 1), Qt::LeftButton);  // OK
    // The list keeps its kind 4, and no transition default is written. The display-time default is
    // still written.
    EXPECT_EQ(list().settings[CAssetBucketDB::kTransitionType], 4);
    uint32_t value = 0;
    EXPECT_FALSE(g_dirTree->ReadRegDword(value, constants::kRegSShowTransitionType));
    EXPECT_TRUE(g_dirTree->ReadRegDword(value, constants::kRegSShowDisplayTime));
}

// --- Music, help ---

TEST_F(SettingsDlgTest, AudioButtonPicksAFileAndRemembersItsFolder)
{
    Dlg dialog(&workArea);
    // The queued answer accepts the file and names its folder. The picker records each request for
    // the checks below.
    testsupport::filePicker().results.push_back({true, {"/home/me/Music/tune.wav"}, "/home/me/Music"});
    control<QPushButton>(dialog, 1007)->click();
    ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
    const platform::FileDialogRequest& request = testsupport::filePicker().requests[0];
    // The request asks for .wav files with the audio filter.
    EXPECT_EQ(request.defaultSuffix, "wav");
    EXPECT_EQ(request.filter, g_dirTree->GetAudioFilter(false));
    EXPECT_EQ(text(dialog, 1072), "/home/me/Music/tune.wav");
    // The picked folder becomes the initial folder for the next audio pick.
    EXPECT_EQ(g_dirTree->GetInitialAudioFolder(), "/home/me/Music");
    // A cancelled dialog changes nothing.
    control<QPushButton>(dialog, 1007)->click();
    EXPECT_EQ(text(dialog, 1072), "/home/me/Music/tune.wav");
}

TEST_F(SettingsDlgTest, ScheduleHelpShowsItsThreeTexts)
{
    Dlg dialog(&workArea);
    std::vector<std::string> shown;
    // The driver hands over each modal widget as it opens. Anything other than the help dialog is
    // ignored. The help's three paragraphs are read, and then its button "1" closes it.
    showtests::ModalDriver driver([&](QWidget* modal) {
        auto* help = dynamic_cast<CTextDlg*>(modal);
        if (!help)
            return;
        for (int id : {1139, 1140, 1147})
            shown.push_back(text(*help, id));
        help->findChild<QPushButton*>("1")->click();
    });
    control<QPushButton>(dialog, 1138)->click();
    ASSERT_EQ(shown.size(), 3u);
    // rfind with position 0 returns 0 only when the text starts with the given words.
    EXPECT_EQ(shown[0].rfind("To select a range of dates within the currently displayed month:\n1.Click", 0), 0u);
    EXPECT_EQ(shown[1].rfind("To select a range that spans multiple months:", 0), 0u);
    EXPECT_NE(shown[1].find("3. Hold the SHIFT key"), std::string::npos);
    EXPECT_EQ(shown[2], "You can select a range from today's date to one year from yesterday's date, and the "
                        "slideshow will play during this range every year.");
}

// --- QuickSave ---

TEST_F(SettingsDlgTest, QuickSaveWritesTheShowAndEntersIt)
{
    fillWorkArea();
    // The mosaic kind is set so that the checks can see QuickSave switch the show to
    // kShowSlideShow.
    list().showKind = kShowMosaic;
    Dlg dialog(&workArea);
    type(edit(dialog, 1025), "Harbour Walk");
    type(edit(dialog, 1127), "3");
    // Button 1134 is QuickSave. It saves without closing the dialog, so result() stays 0.
    control<QPushButton>(dialog, 1134)->click();

    // The file is named from the title plus ".qvr".
    EXPECT_EQ(showFiles(), std::vector<std::string>{"Harbour Walk.qvr"});
    EXPECT_EQ(dialog.lastQuickSavePath(), slideshowFolder() + "/Harbour Walk.qvr");
    EXPECT_EQ(showItemsInCollection(), 1);
    // The main collection is also written to the data folder.
    EXPECT_TRUE(fs::exists(g_dirTree->dataFolder + "/maindb.kvd"));
    EXPECT_EQ(control<QPushButton>(dialog, 1134)->text(), "QuickSave Slideshow");
    EXPECT_EQ(testsupport::messageBoxes().texts,
              std::vector<std::string>{std::string(Dlg::kQuickSaved) + slideshowFolder() + "/Harbour Walk.qvr"})
        << "the user is told what was saved, and where";
    EXPECT_EQ(dialog.result(), 0);  // the dialog stays open
    EXPECT_EQ(list().showKind, kShowSlideShow);
    // The "3" typed into box 1127 is stored as 3000 ms.
    EXPECT_EQ(list().settings[CAssetBucketDB::kDisplayTime], 3000);

    // The file holds the show as stored.
    CAssetBucketDB read;
    // Reading the package back shows the two items, the title, the display time and the slide-show
    // kind exactly as stored.
    ASSERT_TRUE(read.ReadPackage(dialog.lastQuickSavePath()));
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_EQ(read.GetName(), "Harbour Walk");
    EXPECT_EQ(read.settings[CAssetBucketDB::kDisplayTime], 3000);
    EXPECT_EQ(read.showKind, kShowSlideShow);
    // QuickSave writes no defaults.
    uint32_t value = 0;
    EXPECT_FALSE(g_dirTree->ReadRegDword(value, constants::kRegSShowDisplayTime));
}

TEST_F(SettingsDlgTest, QuickSaveOverATakenNameAsks)
{
    fillWorkArea();
    Dlg dialog(&workArea);
    type(edit(dialog, 1025), "Trip");
    QPushButton* quickSave = control<QPushButton>(dialog, 1134);
    // The name is free on the first save, so no question appears, only the confirmation naming the
    // path.
    quickSave->click();
    ASSERT_EQ(showFiles(), std::vector<std::string>{"Trip.qvr"});
    EXPECT_EQ(testsupport::messageBoxes().texts,
              std::vector<std::string>{std::string(Dlg::kQuickSaved) + slideshowFolder() + "/Trip.qvr"})
        << "no question, only where it went";

    // No: a unique name beside it, and the confirmation names that one.
    testsupport::messageBoxes().texts.clear();
    // Queued answers are used in order by the next question. No keeps the old file and saves
    // beside it under a new name.
    testsupport::messageBoxes().answers.push_back(platform::Answer::No);
    quickSave->click();
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 2u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "A file with that name already exists. Do you want to overwrite it?");
    EXPECT_EQ(showFiles().size(), 2u);
    // The confirmation names the new path, and the collection gains a second item.
    EXPECT_NE(dialog.lastQuickSavePath(), slideshowFolder() + "/Trip.qvr");
    EXPECT_TRUE(fs::exists(dialog.lastQuickSavePath()));
    EXPECT_EQ(testsupport::messageBoxes().texts[1], Dlg::kQuickSaved + dialog.lastQuickSavePath());
    EXPECT_EQ(showItemsInCollection(), 2);

    // Cancel: nothing saved.
    testsupport::messageBoxes().answers.push_back(platform::Answer::Cancel);
    // Cancel must leave the existing file untouched, so its write time is kept for comparison.
    const auto before = fs::last_write_time(slideshowFolder() + "/Trip.qvr");
    quickSave->click();
    EXPECT_EQ(showFiles().size(), 2u);
    EXPECT_EQ(fs::last_write_time(slideshowFolder() + "/Trip.qvr"), before);
    EXPECT_EQ(showItemsInCollection(), 2);
    EXPECT_EQ(quickSave->text(), "QuickSave Slideshow");

    // Yes: the file is replaced and the collection keeps one item for it.
    testsupport::messageBoxes().answers.push_back(platform::Answer::Yes);
    quickSave->click();
    EXPECT_EQ(showFiles().size(), 2u);
    EXPECT_EQ(dialog.lastQuickSavePath(), slideshowFolder() + "/Trip.qvr");
    int forTrip = 0;
    for (int i = 0; i < g_mainDB->GetCount(); ++i)
        forTrip += g_mainDB->GetAt(i)->path == slideshowFolder() + "/Trip.qvr" ? 1 : 0;
    EXPECT_EQ(forTrip, 1);
    EXPECT_EQ(showItemsInCollection(), 2);
}

TEST_F(SettingsDlgTest, CancelAfterQuickSaveKeepsWhatQuickSaveStored)
{
    fillWorkArea();
    Dlg dialog(&workArea);
    type(edit(dialog, 1025), "Kept");
    type(edit(dialog, 1111), "1.2");
    type(edit(dialog, 1015), "50");
    control<QPushButton>(dialog, 1134)->click();
    // This title is typed after the QuickSave. Cancel stores none of it.
    type(edit(dialog, 1025), "Changed later");
    control<QPushButton>(dialog, 2)->click();
    EXPECT_EQ(dialog.result(), Dlg::kResultCancel);
    // The show keeps what QuickSave stored in it, and nothing typed after.
    EXPECT_EQ(list().GetName(), "Kept");
    // The 1.2 seconds typed before QuickSave is stored as 1200 ms.
    EXPECT_EQ(list().settings[CAssetBucketDB::kTransitionTime], 1200);
    // The mosaic settings are the program's, not yet the show's; no defaults were written.
    EXPECT_EQ(list().settings[CAssetBucketDB::kMosaicTileSize], 32);
    EXPECT_EQ(g_mosaicSettings.tileSize, 50);
    uint32_t value = 0;
    // Neither QuickSave nor Cancel writes the defaults.
    EXPECT_FALSE(g_dirTree->ReadRegDword(value, constants::kRegSShowTransitionTime));
    EXPECT_EQ(showFiles(), std::vector<std::string>{"Kept.qvr"});
}

TEST_F(SettingsDlgTest, QuickSaveNeedsItemsAndSaysWhenItFails)
{
    {
        Dlg dialog(&workArea);
        // With an empty work area, the QuickSave button is disabled.
        EXPECT_FALSE(control<QPushButton>(dialog, 1134)->isEnabled());
    }
    fillWorkArea();
    // The collection's show folder is a file: nothing can be saved there.
    fs::remove_all(slideshowFolder());
    // A plain file takes the place of the show folder.
    testsupport::writeFile(slideshowFolder(), "in the way");
    Dlg dialog(&workArea);
    type(edit(dialog, 1025), "Nowhere");
    control<QPushButton>(dialog, 1134)->click();
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    // The failure gets this message, no collection item is added, and the button keeps its label.
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "The slideshow could not be saved.");
    EXPECT_EQ(showItemsInCollection(), 0);
    EXPECT_EQ(control<QPushButton>(dialog, 1134)->text(), "QuickSave Slideshow");
}

// --- Add to your Collection ---

TEST(AddToCollectionDlg, OkAndCancelAnswerWithTheirResults)
{
    {
        // The title and the two fixed texts identify the question dialog.
        CDlgAddSShowToDB dialog;
        EXPECT_EQ(dialog.windowTitle(), "Add to your Collection");
        std::vector<std::string> texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts.push_back(label->text().toStdString());
        EXPECT_NE(std::find(texts.begin(), texts.end(), CDlgAddSShowToDB::kItemsText), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), CDlgAddSShowToDB::kTopicText), texts.end());
        // A zero-delay timer fires once exec() starts its event loop, so the click lands on the
        // open dialog. Button "1" is OK.
        QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("1")->click(); });
        EXPECT_EQ(dialog.exec(), CDlgAddSShowToDB::kResultOk);
    }
    {
        CDlgAddSShowToDB dialog;
        // Button "2" is Cancel.
        QTimer::singleShot(0, &dialog, [&] { dialog.findChild<QPushButton*>("2")->click(); });
        EXPECT_EQ(dialog.exec(), CDlgAddSShowToDB::kResultCancel);
    }
    {
        // Escape and closing the window are Cancel too.
        CDlgAddSShowToDB dialog;
        // Escape ends exec with the Cancel result.
        QTimer::singleShot(0, &dialog, [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        EXPECT_EQ(dialog.exec(), CDlgAddSShowToDB::kResultCancel);
        CDlgAddSShowToDB closed;
        // Closing the window also yields Cancel.
        QTimer::singleShot(0, &closed, [&] { closed.close(); });
        EXPECT_EQ(closed.exec(), CDlgAddSShowToDB::kResultCancel);
    }
}

}  // namespace
