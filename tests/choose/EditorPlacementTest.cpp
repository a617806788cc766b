/*
 * Checks where the image editor opens over a frameless 1024 x 740 parent centred on each of two
 * screens. The fixture requires exactly two screens and applies the program's dialog look before
 * any case runs. For each case the test shows the parent and opens CEditDlg on a freshly saved 800
 * x 600 picture, then pumps events so placement settles. It asserts that the editor's frame lies
 * within that screen's available area and that both buttons are visible inside the screen and the
 * dialog. On the first screen the picture view must keep its default size and be centred over the
 * parent; on the second it must shrink within set limits.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QScreen>

#include <memory>
#include <string>

#include "choose/CEditDlg.h"
#include "collection/CAssetImage.h"
#include "shell/DialogLook.h"
#include "tests/collection/DbFixtures.h"
#include "tests/platform/TwoScreens.h"

namespace {

// Available geometry leaves out the areas the platform reserves for its own bars, and the index
// follows QGuiApplication::screens(), so 0 and 1 are the two screens the cases name.
QRect available(int screen) { return QGuiApplication::screens().at(screen)->availableGeometry(); }

// The widget's top-left is mapped to global coordinates and paired with its own size, so a child
// button can be compared with a screen's area.
QRect globalRect(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

class EditorPlacementTest : public dbtests::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Every case indexes screens 0 and 1, so with any other count the cases could not run;
        // stopping in SetUp gives the clear message instead.
        ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the offscreen platform did not take TwoScreens.json";
        // As every program starts: the dialogs' look and their placement.
        shell::applyDialogLook();
    }

    // A landscape picture outside the collection's folders.
    std::string writePicture()
    {
        // The picture is 800 x 600, wider than tall, as the helper's comment says; an empty file
        // is written at the path first, then SaveAs writes the picture over it.
        Img32 img;
        EXPECT_TRUE(img.Create(800, 600));
        img.Fill(0x507090);
        const std::string path = root + "/../pictures/landscape.bmp";
        testsupport::writeFile(path, "");
        EXPECT_TRUE(img.SaveAs(path, Img32::kFormatBmp));
        img.Free();
        return path;
    }
};

}  // namespace

TEST_F(EditorPlacementTest, TheEditorOpensWholeOverTheChooseScreenWithOkAndCancelOnTheScreen)
{
    CAssetImage item(writePicture());
    item.guid = dbtests::guidOf(5);
    struct Case {
        const char* name;
        int screen;
        bool fullView;  // the picture view keeps the size the screens ask for
    };
    // The first case expects the full default view and centring; the second, on the smaller
    // screen, expects the view to give way.
    for (const Case& c : {Case{"1280 x 1024", 0, true}, Case{"1024 x 768", 1, false}}) {
        SCOPED_TRACE(c.name);
        // The CHOOSE screen that opens it: frameless, 1024 x 740, in the middle of its screen.
        QWidget chooseScreen(nullptr, Qt::FramelessWindowHint);
        const QRect area = available(c.screen);
        // The parent is centred by halving the spare room: for an area 1280 wide, the left edge
        // sits (1280 - 1024) / 2 = 128 px in from the area's left.
        chooseScreen.setGeometry(QRect(area.topLeft() + QPoint((area.width() - 1024) / 2, (area.height() - 740) / 2),
                                       QSize(1024, 740)));
        chooseScreen.show();

        CEditDlg editor(&item, &chooseScreen);
        editor.show();
        // Show and placement arrive as queued events, so without this pump frameGeometry and
        // screen() may not yet reflect where the editor ends up.
        QApplication::processEvents();

        const QRect frame = editor.frameGeometry();
        EXPECT_EQ(editor.screen(), QGuiApplication::screens().at(c.screen));
        EXPECT_TRUE(area.contains(frame)) << "frame at (" << frame.x() << ", " << frame.y() << ") " << frame.width()
                                          << " x " << frame.height();
        // Buttons are found by object name, their dialog id as text; each must lie on the screen
        // and also within the editor's own rect.
        for (const int id : {1, 1008}) {
            const auto* button = editor.findChild<QPushButton*>(QString::number(id));
            ASSERT_NE(button, nullptr) << id;
            EXPECT_TRUE(button->isVisible()) << id;
            EXPECT_TRUE(area.contains(globalRect(*button))) << id;
            EXPECT_TRUE(editor.rect().contains(QRect(button->mapTo(&editor, QPoint(0, 0)), button->size()))) << id;
        }
        const QSize view = editor.findChild<QWidget*>(QStringLiteral("pictureView"))->size();
        const QSize asked(CEditDlg::kDefaultViewRect.width(), CEditDlg::kDefaultViewRect.height());
        if (c.fullView) {
            EXPECT_EQ(view, asked);
            const QPoint off = frame.center() - chooseScreen.frameGeometry().center();
            // A tolerance of one pixel on each axis allows for integer rounding when centres are
            // halved.
            EXPECT_LE(std::max(std::abs(off.x()), std::abs(off.y())), 1) << "centred over the screen that opened it";
        } else {
            // On the small screen only bounds are held: strictly shorter than the default height,
            // yet at least 400 x 300.
            EXPECT_LT(view.height(), asked.height()) << "the picture view gives way on a small screen";
            EXPECT_GE(view.height(), 300);
            EXPECT_GE(view.width(), 400);
        }
    }
}
