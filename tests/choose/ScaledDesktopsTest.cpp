// The image editor on desktops whose scale leaves little room (tests/support/ScaledDesktops.json):
// whole on its screen with every control where a click reaches it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>

#include <filesystem>
#include <memory>
#include <string>

#include "Fakes.h"
#include "ScaledDesktops.h"
#include "choose/CEditDlg.h"
#include "collection/CAssetImage.h"
#include "shell/CHelpSystem.h"
#include "shell/CUIAnim.h"
#include "shell/DialogLook.h"
#include "shell/Look.h"
#include "shell/ScreenOpeners.h"
#include "tests/collection/DbFixtures.h"

namespace fs = std::filesystem;

namespace {

using namespace testsupport;

class ScaledDesktopsTest : public dbtests::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_EQ(QGuiApplication::screens().size(), 4) << "the offscreen platform did not take ScaledDesktops.json";
        shell::applyDialogLook();
        for (const auto& entry : fs::directory_iterator(root + "/_New"))
            fs::remove_all(entry.path());
        shell::screenOpeners() = shell::ScreenOpeners{};
    }

    void TearDown() override
    {
        CUIAnimList::StopAll();
        DbTest::TearDown();
    }

    // A landscape picture of one dark colour.
    std::string writePicture(const std::string& path)
    {
        Img32 img;
        EXPECT_TRUE(img.Create(800, 600));
        img.Fill(0x304050);
        testsupport::writeFile(path, "");
        EXPECT_TRUE(img.SaveAs(path, Img32::kFormatBmp));
        img.Free();
        return path;
    }
};

}  // namespace

TEST_F(ScaledDesktopsTest, TheImageEditorLiesInsideTheWorkAreaWithItsTipAndEveryControlInReach)
{
    CAssetImage item(writePicture(root + "/../pictures/landscape.bmp"));
    item.guid = dbtests::guidOf(5);
    // The tips' panel is part of what must fit.
    CHelpSystem help;
    g_helpSystem = &help;
    for (const int screen : {kFullHd150Panel, kFullHd175, kLaptop125, kSxga150}) {
        SCOPED_TRACE(desktopName(screen));
        const std::unique_ptr<QWidget> chooseScreen = ownerFilling(screen);
        CEditDlg editor(&item, chooseScreen.get());
        editor.show();
        QApplication::processEvents();
        EXPECT_EQ(editor.screen(), desktopScreen(screen));
        EXPECT_TRUE(wholeInArea(editor, screen));

        int controls = 0;
        for (const QWidget* control : editor.findChildren<QWidget*>()) {
            bool numbered = false;
            control->objectName().toInt(&numbered);
            if (!numbered || !control->isVisible())
                continue;
            ++controls;
            EXPECT_TRUE(withinReach(*control, screen)) << control->objectName().toStdString();
            EXPECT_GE(QFontInfo(control->font()).pixelSize(), look::kTextMin) << control->objectName().toStdString();
        }
        EXPECT_GE(controls, 25) << "every control of the editor is looked at";
        for (const char* part : {"helpTip", "pictureView"}) {
            const auto* shown = editor.findChild<QWidget*>(QString::fromLatin1(part));
            ASSERT_NE(shown, nullptr) << part;
            EXPECT_TRUE(withinReach(*shown, screen)) << part;
        }
        const QSize view = editor.findChild<QWidget*>(QStringLiteral("pictureView"))->size();
        EXPECT_GE(view.width(), 400);
        EXPECT_GE(view.height(), 300);
    }
    g_helpSystem = nullptr;
}
