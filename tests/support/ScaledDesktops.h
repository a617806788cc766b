#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <memory>

// The screens of ScaledDesktops.json (a test program takes them with quorvane_offscreen_screens),
// and what a dialog on one of them must hold to: whole in the screen's available area, every
// control in it where a click reaches it.
namespace testsupport {

enum ScaledDesktop {
    kSxga150 = 0,     // 1280 x 1024 at 150 %, the primary screen: 853 x 683
    kFullHd175 = 1,   // 1920 x 1080 at 175 %: 1097 x 617
    kLaptop125 = 2,   // 1366 x 768 at 125 %: 1093 x 614
    kFullHd150Panel = 3,  // 1920 x 1080 at 150 % less a panel of 40 pixels: 1280 x 693
};

// The screens' names as the JSON file gives them (the platform lists them in an order of its own).
inline const char* desktopName(int screen)
{
    static const char* const names[] = {"1280 x 1024 at 150 %", "1920 x 1080 at 175 %", "1366 x 768 at 125 %",
                                        "1920 x 1080 at 150 % less a panel of 40 pixels"};
    return names[screen];
}
inline QScreen* desktopScreen(int screen)
{
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate->name() == QLatin1String(desktopName(screen)))
            return candidate;
    }
    ADD_FAILURE() << "no screen named " << desktopName(screen);
    return QGuiApplication::primaryScreen();
}
inline QRect desktopArea(int screen) { return desktopScreen(screen)->availableGeometry(); }

// The window that opens the dialog: frameless over the screen's whole available area, as a
// bitmap screen drawn to fit it stands.
inline std::unique_ptr<QWidget> ownerFilling(int screen)
{
    auto owner = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
    owner->setGeometry(desktopArea(screen));
    owner->show();
    // The window takes its screen from the window system's events.
    QCoreApplication::processEvents();
    return owner;
}

inline QRect globalRect(const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); }

// The window's frame whole in the screen's available area.
inline ::testing::AssertionResult wholeInArea(const QWidget& window, int screen)
{
    const QRect frame = window.frameGeometry();
    if (desktopArea(screen).contains(frame))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << frame.width() << " x " << frame.height() << " at (" << frame.x() << ", "
                                         << frame.y() << ") runs out of the available area of "
                                         << desktopName(screen);
}

// A control of a shown dialog that a click reaches: shown, whole inside its window and the
// screen's available area, and the widget under its middle is the control itself (or a part of
// it), not another that covers it.
inline ::testing::AssertionResult withinReach(const QWidget& control, int screen)
{
    const QWidget& window = *control.window();
    const QRect inWindow(control.mapTo(&window, QPoint(0, 0)), control.size());
    if (!control.isVisible())
        return ::testing::AssertionFailure() << "is hidden";
    if (!window.rect().contains(inWindow))
        return ::testing::AssertionFailure() << "is cut off by its window's edge";
    if (!desktopArea(screen).contains(globalRect(control)))
        return ::testing::AssertionFailure() << "lies outside the available area of " << desktopName(screen);
    const QWidget* hit = window.childAt(inWindow.center());
    if (hit != &control && !control.isAncestorOf(hit))
        return ::testing::AssertionFailure() << "is covered at its middle";
    return ::testing::AssertionSuccess();
}

// Every shown control of a dialog's own (those named by their number) within reach, its text
// no smaller than the smallest size given; returns how many were looked at.
inline int expectNumberedControlsInReach(const QWidget& dialog, int screen, int smallestText)
{
    int controls = 0;
    for (const QWidget* control : dialog.findChildren<QWidget*>()) {
        bool numbered = false;
        control->objectName().toInt(&numbered);
        if (!numbered || !control->isVisible())
            continue;
        ++controls;
        EXPECT_TRUE(withinReach(*control, screen)) << control->objectName().toStdString();
        EXPECT_GE(QFontInfo(control->font()).pixelSize(), smallestText) << control->objectName().toStdString();
    }
    return controls;
}

}  // namespace testsupport
