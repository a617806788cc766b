// The small pictures of the dialogs on scaled screens (tests/support/TwoScaledScreens.json): the
// message boxes' signs and the dialog buttons' icons are drawn at the screen's own pixels.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <cmath>

#include "shell/DialogLook.h"

namespace {

// Returns the first screen whose name matches, or nullptr when none does.
QScreen* screenNamed(const char* name)
{
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

// Whether the pixmap holds the device pixels of a picture of that many logical pixels.
::testing::AssertionResult atDevicePixels(const QPixmap& pixmap, int logical, double ratio)
{
    // The expected side is logical times ratio, rounded: for example 20 logical pixels at 1.5 need
    // 30 device pixels.
    const int device = int(std::lround(logical * ratio));
    // Both the pixel size and the recorded ratio must match. A pixmap of the right size tagged
    // with another ratio would be laid out at a different logical size.
    if (pixmap.size() == QSize(device, device) && pixmap.devicePixelRatio() == ratio)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << pixmap.width() << " x " << pixmap.height() << " pixels at a ratio of "
                                         << pixmap.devicePixelRatio() << ", not " << device << " x " << device
                                         << " at " << ratio;
}

}  // namespace

TEST(ScaledDialogIcons, TheSignsOfMessageBoxesAndTheIconsOfDialogButtonsHoldTheScreensPixels)
{
    // Sizes and icons are read only after applyDialogLook has run, so they come from the style in
    // effect from then on.
    shell::applyDialogLook();
    QStyle* style = QApplication::style();
    const int sign = style->pixelMetric(QStyle::PM_MessageBoxIconSize);
    const int small = style->pixelMetric(QStyle::PM_ButtonIconSize);
    struct Case {
        const char* name;
        QStyle::StandardPixmap picture;
        int logical;
    };
    const Case cases[] = {
        {"information", QStyle::SP_MessageBoxInformation, sign}, {"warning", QStyle::SP_MessageBoxWarning, sign},
        {"error", QStyle::SP_MessageBoxCritical, sign},          {"question", QStyle::SP_MessageBoxQuestion, sign},
        {"OK", QStyle::SP_DialogOkButton, small},                {"Cancel", QStyle::SP_DialogCancelButton, small},
        {"Yes", QStyle::SP_DialogYesButton, small},              {"No", QStyle::SP_DialogNoButton, small},
        {"Retry", QStyle::SP_DialogRetryButton, small},
    };
    // Each icon is checked at a fractional ratio and at an integer ratio.
    for (double ratio : {1.5, 2.0}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(ratio);
            // The ratio is passed explicitly, so the pixmap is made for that ratio whatever screen
            // the test runs on.
            const QPixmap pixmap = style->standardIcon(c.picture).pixmap(QSize(c.logical, c.logical), ratio);
            EXPECT_TRUE(atDevicePixels(pixmap, c.logical, ratio));
            const QImage drawn = pixmap.toImage();
            // Counts pixels with any alpha, so a transparent pixmap of the right size still fails.
            // For example, a 30 x 30 icon needs more than 90 visible pixels.
            int opaque = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x)
                    opaque += qAlpha(drawn.pixel(x, y)) > 0;
            EXPECT_GT(opaque, drawn.width() * drawn.height() / 10) << "something is drawn";
        }
    }
}

TEST(ScaledDialogIcons, AMessageBoxOnTheScreenAt200PercentShowsItsSignAtTwiceItsPixels)
{
    shell::applyDialogLook();
    QWidget owner;
    // winId creates the native window, so windowHandle is not null when the screen is set on it.
    owner.winId();
    owner.windowHandle()->setScreen(screenNamed("Ratio2"));
    QMessageBox box(&owner);
    box.setText(QStringLiteral("The following characters cannot be used in the subject name"));
    box.setIcon(QMessageBox::Warning);
    box.setStandardButtons(QMessageBox::Ok);
    // Passing the box as the widget asks for the size the style gives this box.
    const int sign = box.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &box);
    EXPECT_TRUE(atDevicePixels(box.iconPixmap(), sign, 2.0));
}
