// The print dialog's controls: opening, the page set-up, kinds and their option sets, layouts,
// the page range fields and page buttons, the layout list's entries.

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include "PrintFixtures.h"

using namespace printtests;
using output::GetLayoutName;

namespace {

class PrintDialog : public PrintTest {};

// The six arguments fill Options in the order they are listed, so that order must match the order
// of its members; otherwise every comparison below checks the wrong switch.
CPrintDlg::Options optionsOf(bool border, bool shadow, bool cropMarks, bool captions, bool date, bool numbers)
{
    return {border, shadow, cropMarks, captions, date, numbers};
}

}  // namespace

// Each case starts from an empty strip, so only the item count decides which layout is chosen by
// default. One item gives the one-per-page landscape layout and three items give two per page.
TEST_F(PrintDialog, OpensOnTheLayoutForItsItemCountOnceThePrinterIsChosen)
{
    struct Case {
        int items;
        const char* layout;
    };
    for (const Case& c : {Case{1, "1 per page -- landscape"}, Case{3, "2 per page -- landscape"}}) {
        // The dialog goes before the strip is replaced, because open built it over the old strip's
        // pointer.
        dialog.reset();
        strip = std::make_unique<CBucketDisplay>();
        for (int i = 0; i < c.items; ++i)
            addItem(writeSolid("p" + std::to_string(i) + ".bmp", 30, 20, kRed), 30, 20, "Beach");
        // The printer is left unchosen here, so the kind, title and empty layout list can be
        // checked before the page set-up has run.
        CPrintDlg& dlg = open(false);
        EXPECT_EQ(dlg.printKind(), output::kPrintAlbum);
        EXPECT_TRUE(control<QRadioButton>(1068)->isChecked());
        EXPECT_EQ(dlg.layoutList().count(), 0) << "the list waits for the printer";
        // The fake clock stands at January 5, 2004.
        EXPECT_EQ(dlg.albumTitle(), "Beach  1/ 5/2004");
        EXPECT_EQ(control<QLineEdit>(1025)->text().toStdString(), "Beach  1/ 5/2004");

        // SelectPrinter runs the fixture's set-up runner, which returns the PDF page set-up. The
        // layout list is filled only after that.
        ASSERT_TRUE(dlg.SelectPrinter(true));
        EXPECT_EQ(dlg.layoutList().currentText().toStdString(), c.layout) << c.items;
        EXPECT_STREQ(GetLayoutName(dlg.layout()), c.layout);
        EXPECT_EQ(dlg.pageWidth(), pages().metrics.width);
        // The frame expected is the one MeasurePage gives for a 1020 x 1320 page, the size the
        // test expects the printer output to measure.
        EXPECT_EQ(dlg.previewRect(), output::MeasurePage(1020, 1320).previewRect);
        // The page set-up leaves the range fields and "Range" off.
        EXPECT_FALSE(control<QRadioButton>(1031)->isEnabled());
        EXPECT_FALSE(control<QLineEdit>(1072)->isEnabled());
    }
}

// With no items the title stays empty and the preview composes no cells. Print then shows one
// message, starts no job and leaves the dialog open with result 0.
TEST_F(PrintDialog, AnEmptyWorkAreaHasNoTitleAndDrawsNoPage)
{
    CPrintDlg& dlg = open();
    EXPECT_EQ(dlg.albumTitle(), "");
    dlg.RedrawPreview();
    EXPECT_EQ(dlg.composition().cellCount(), 0);
    print();
    EXPECT_TRUE(pages().jobs.empty());
    EXPECT_EQ(testsupport::messageBoxes().texts, (std::vector<std::string>{"There is nothing to print."}));
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(PrintDialog, TheSetUpOpensShortlyAfterTheDialog)
{
    addItem(writeSolid("a.bmp", 30, 20, kRed), 30, 20);
    CPrintDlg& dlg = open(false);
    dlg.show();
    // Just after show the set-up has not run yet, because it waits on a timer.
    EXPECT_EQ(setupsRun, 0);
    // A busy machine may take longer than the delay to run the timer.
    QTRY_COMPARE_WITH_TIMEOUT(setupsRun, 1, 5000);
    // Waiting a further two delays shows the timer fires only once: the count stays at one.
    QTest::qWait(CPrintDlg::kSetupDelayMs * 2);
    EXPECT_EQ(setupsRun, 1) << "once";
    EXPECT_GT(dlg.layoutList().count(), 0);
    EXPECT_TRUE(dlg.pageSetup().has_value());
}

TEST_F(PrintDialog, CancellingTheFirstSetUpClosesTheDialogALaterOneDoesNot)
{
    addItem(writeSolid("a.bmp", 30, 20, kRed), 30, 20);
    cancelSetup = true;
    CPrintDlg& first = open(false);
    // Passing true marks the set-up that opens the dialog, so cancelling it ends the dialog with
    // kResultCancel.
    EXPECT_FALSE(first.SelectPrinter(true));
    EXPECT_EQ(first.result(), CPrintDlg::kResultCancel);

    cancelSetup = false;
    CPrintDlg& later = open();
    cancelSetup = true;
    // Passing false marks a later set-up. Cancelling it returns false, keeps the dialog open and
    // drops the page set-up chosen before.
    EXPECT_FALSE(later.SelectPrinter(false));
    EXPECT_EQ(later.result(), 0) << "still open";
    EXPECT_FALSE(later.pageSetup().has_value());
    // Print does nothing until a printer is chosen again.
    print();
    EXPECT_TRUE(pages().jobs.empty());
    cancelSetup = false;
    // Once a printer is chosen again, Print makes exactly one job and closes the dialog with
    // kResultOk.
    ASSERT_TRUE(later.SelectPrinter(false));
    print();
    EXPECT_EQ(pages().jobs.size(), 1u);
    EXPECT_EQ(later.result(), CPrintDlg::kResultOk);
}

TEST_F(PrintDialog, NoPrinterToPrintOnEndsTheDialog)
{
    addItem(writeSolid("a.bmp", 30, 20, kRed), 30, 20);
    // A failed page measure is reported as no printer installed: one message box, and the dialog
    // is cancelled.
    pages().measureFails = true;
    CPrintDlg& dlg = open(false);
    EXPECT_FALSE(dlg.SelectPrinter(true));
    EXPECT_EQ(dlg.result(), CPrintDlg::kResultCancel);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "There are no printers installed. Cannot print.");
}

TEST_F(PrintDialog, EachKindKeepsItsOwnOptions)
{
    for (int i = 0; i < 2; ++i)
        addItem(writeSolid("p" + std::to_string(i) + ".bmp", 30, 20, kRed), 30, 20);
    CPrintDlg& dlg = open();
    // The album starts with border, captions and page numbers on.
    const CPrintDlg::Options albumStart = optionsOf(true, false, false, true, false, true);
    EXPECT_EQ(dlg.options(), albumStart);

    // The album's own choices: a shadow, no captions.
    control<QCheckBox>(1020)->click();
    control<QCheckBox>(1089)->click();
    const CPrintDlg::Options album = optionsOf(true, true, false, false, false, true);
    EXPECT_EQ(dlg.options(), album);

    clickRadio(1067);  // pictures: the album's switches are off, crop marks as pictures had them
    EXPECT_EQ(dlg.options(), optionsOf(false, false, false, false, false, false));
    // The crop mark option belongs to the pictures set, so it changes only while pictures is the
    // kind.
    control<QCheckBox>(1088)->click();
    EXPECT_TRUE(dlg.options().cropMarks);

    clickRadio(1068);  // back to the album
    EXPECT_EQ(dlg.options(), album);
    EXPECT_TRUE(control<QCheckBox>(1020)->isChecked());
    // On return to the album, the pictures' crop mark is no longer shown as checked.
    EXPECT_FALSE(control<QCheckBox>(1088)->isChecked());

    // The same round through the mosaic keeps both sets apart.
    clickRadio(1069);
    clickRadio(1067);
    // Passing through the mosaic leaves the pictures set as it was, with its crop mark still on.
    EXPECT_EQ(dlg.options(), optionsOf(false, false, true, false, false, false));
    clickRadio(1069);
    clickRadio(1068);
    EXPECT_EQ(dlg.options(), album);
    clickRadio(1069);
    clickRadio(1068);
    EXPECT_EQ(dlg.options(), album);

    // Clicking the chosen kind again changes nothing.
    clickRadio(1068);
    clickRadio(1068);
    EXPECT_EQ(dlg.options(), album);
    // Two items pick the two-per-page landscape album layout, and clicking the kind again does not
    // reset it.
    EXPECT_EQ(dlg.layout(), output::kAlbumLandscapeTwo);
}

TEST_F(PrintDialog, FourBySixClearsCropMarksOtherPictureLayoutsOfferThem)
{
    addItem(writeSolid("a.bmp", 30, 20, kRed), 30, 20);
    CPrintDlg& dlg = open();
    QCheckBox* crop = control<QCheckBox>(1088);
    EXPECT_FALSE(crop->isEnabled()) << "albums have no crop marks";
    clickRadio(1067);
    chooseLayout(output::kPicturesOne);
    EXPECT_TRUE(crop->isEnabled());
    crop->click();
    EXPECT_TRUE(dlg.options().cropMarks);

    // The three-large layout (the 4 x 6 one) disables the crop mark box and also unchecks it,
    // clearing the option.
    chooseLayout(output::kPicturesThreeLarge);
    EXPECT_FALSE(crop->isEnabled());
    EXPECT_FALSE(crop->isChecked());
    EXPECT_FALSE(dlg.options().cropMarks);

    // The next layout enables the box again but does not bring the check back.
    chooseLayout(output::kPicturesThreeSmall);
    EXPECT_TRUE(crop->isEnabled());
    EXPECT_FALSE(crop->isChecked());
}

TEST_F(PrintDialog, PageRangeFieldsHoldTheirValuesWithinThePages)
{
    for (int i = 0; i < 5; ++i)
        addItem(writeSolid("p" + std::to_string(i) + ".bmp", 30, 20, kRed), 30, 20);
    CPrintDlg& dlg = open();
    chooseLayout(output::kAlbumPortraitTwo);
    // Five items at two a page make three pages (the last holds one item), and the end field
    // starts at the page count.
    EXPECT_EQ(dlg.pageCount(), 3);
    EXPECT_EQ(control<QLineEdit>(1092)->text(), "3");
    EXPECT_TRUE(control<QRadioButton>(1029)->isEnabled());

    // "Range" (1031) enables the start and end fields.
    clickRadio(1031);
    QLineEdit* start = control<QLineEdit>(1072);
    QLineEdit* end = control<QLineEdit>(1092);
    EXPECT_TRUE(start->isEnabled());
    struct Typed {
        QLineEdit* field;
        const char* text;
        const char* shown;
    };
    // Each entry lists the field, the keys typed and what the field shows afterwards. End 4 is
    // over the 3 pages and drops to 3. Start 0 rises to 1. End 1 is below start 2 and becomes 2.
    // Trailing letters are dropped. An empty field stays empty.
    const Typed typing[] = {
        {end, "4", "3"}, {start, "0", "1"}, {start, "2", "2"}, {end, "1", "2"}, {end, "3x", "3"}, {end, "", ""},
    };
    for (const Typed& t : typing) {
        t.field->clear();
        QTest::keyClicks(t.field, QString::fromUtf8(t.text));
        EXPECT_EQ(t.field->text().toStdString(), t.shown) << t.text;
    }
    // The range ends at 2 to 3, even though the end field was emptied last.
    EXPECT_EQ(dlg.printFrom(), 2);
    EXPECT_EQ(dlg.printTo(), 3);

    // 1029 disables the fields and takes all pages, 1 to 3. 1030 takes only the page on show, the
    // first here.
    clickRadio(1029);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(dlg.printFrom(), 1);
    EXPECT_EQ(dlg.printTo(), 3);
    clickRadio(1030);
    EXPECT_EQ(dlg.printFrom(), 1);
    EXPECT_EQ(dlg.printTo(), 1);
}

// With two items a page, each click on the next button moves the first item on by two.
TEST_F(PrintDialog, PageButtonsStepByTheItemsOfAPage)
{
    for (int i = 0; i < 5; ++i)
        addItem(writeSolid("p" + std::to_string(i) + ".bmp", 30, 20, kRed), 30, 20);
    CPrintDlg& dlg = open();
    chooseLayout(output::kAlbumPortraitTwo);
    QPushButton* previous = control<QPushButton>(1023);
    QPushButton* next = control<QPushButton>(1021);
    QLabel* label = control<QLabel>(1105);
    EXPECT_FALSE(previous->isEnabled());
    next->click();
    EXPECT_EQ(dlg.firstItem(), 2);
    EXPECT_EQ(label->text(), "Pg 2");
    next->click();
    EXPECT_EQ(dlg.firstItem(), 4);
    EXPECT_EQ(label->text(), "Pg 3");
    // Item 4 starts the third and last page, so next is disabled and previous is enabled.
    EXPECT_FALSE(next->isEnabled());
    EXPECT_TRUE(previous->isEnabled());
    clickRadio(1030);
    // 1030 now takes the page on show, the third.
    EXPECT_EQ(dlg.printFrom(), 3);

    clickRadio(1067);  // pictures: one picture a page
    // All in one puts the five pictures on a single page, so both buttons are off.
    chooseLayout(output::kPicturesAllInOne);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(dlg.pageCount(), 1);
}

TEST_F(PrintDialog, ModeControlsFollowTheKind)
{
    addItem(writeSolid("a.bmp", 30, 20, kRed), 30, 20);
    CPrintDlg& dlg = open();
    dlg.show();
    // The tile field (1143) shows only for the mosaic, and the combo box (1091) only for the other
    // kinds.
    QLineEdit* tile = control<QLineEdit>(1143);
    EXPECT_FALSE(tile->isVisible());
    EXPECT_TRUE(control<QComboBox>(1091)->isVisible());

    clickRadio(1069);
    EXPECT_TRUE(tile->isVisible());
    EXPECT_TRUE(control<QPushButton>(1104)->isVisible());
    EXPECT_FALSE(control<QComboBox>(1091)->isVisible());
    // The mosaic opens on "1 page" with a tile size of 128. Three across sets the tile size to 256
    // and makes 9 pages, three by three.
    EXPECT_EQ(dlg.layoutList().currentText(), "1 page");
    EXPECT_EQ(tile->text(), "128");
    chooseLayout(output::kMosaicThreeAcross);
    EXPECT_EQ(tile->text(), "256");
    EXPECT_EQ(dlg.pageCount(), 9);
    EXPECT_EQ(control<QLineEdit>(1092)->text(), "9");

    clickRadio(1068);
    EXPECT_FALSE(tile->isVisible());
    // Back on the album, the list again holds the five album layouts.
    EXPECT_EQ(dlg.layoutList().count(), 5);
}

TEST_F(PrintDialog, LayoutListEntriesShowTheirPictureAndName)
{
    addItem(writeSolid("a.bmp", 30, 20, kRed), 30, 20);
    CPrintDlg& dlg = open();
    CODComboBox& list = dlg.layoutList();
    // Album: the landscape layouts have pictures lying across, 99 x 77.
    const int albumHeights[] = {101, 79, 101, 79, 79};
    for (int position = 0; position < 5; ++position) {
        EXPECT_EQ(list.GetItemText(position), GetLayoutName(output::LayoutAtPosition(output::kPrintAlbum, position)));
        EXPECT_EQ(list.MeasureItem(position), albumHeights[position]) << position;
    }
    // A position past the list, or -1, gives empty text and zero height.
    EXPECT_EQ(list.GetItemText(5), "");
    EXPECT_EQ(list.MeasureItem(-1), 0);

    clickRadio(1069);
    EXPECT_EQ(list.GetItemText(1), "2 pages across");
    EXPECT_EQ(list.MeasureItem(1), 101);

    // The picture at the entry's left, its name from 105 pixels in, nothing between.
    QImage entry(320, list.MeasureItem(1), QImage::Format_RGB32);
    entry.fill(Qt::white);
    {
        QPainter p(&entry);
        list.DrawItem(p, entry.rect(), 1, false);
    }
    const QImage& picture = list.PictureAt(1);
    ASSERT_FALSE(picture.isNull());
    // The picture's row 29 shows up at row 30 of the entry, so the picture is drawn one pixel down
    // from the entry's top.
    EXPECT_EQ(at(entry, 10, 30), picture.pixel(10, 29) & 0xFFFFFFu);
    // The strip from just past the picture to x = 105 is searched for black at the default
    // tolerance and must hold none.
    const platform::Rect gap = boxOf(entry.copy(picture.width() + 1, 0, 105 - picture.width() - 1, entry.height()), 0);
    EXPECT_TRUE(gap.isEmpty()) << "no ink between picture and name";
    // The name's strip is searched with a wide tolerance of 120, so grey antialiased text still
    // counts as written.
    const platform::Rect name = boxOf(entry.copy(105, 0, 215, entry.height()), 0, 120);
    EXPECT_FALSE(name.isEmpty()) << "the name is written";
}
