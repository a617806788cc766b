// The screenshot program: builds a small fixture collection, opens each registered screen over
// it, lets the screen paint and writes what it shows as <out>/<name>.png. Every screen has one
// source file here that registers its shot (QUORVANE_SCREENSHOT).
//
//   screenshots [--out DIR] [--panel PIXELS] [--list] [NAME...]
//
// With names, only those shots are taken. With --panel, a panel of that many of the screen's
// pixels stands along its bottom, as on a desktop (under a window manager that takes panels). The run fails when a shot cannot be taken, comes
// back empty or of one colour, or cannot be written, and when a window shown for it lies
// partly off the screen. Each line of the report names where the shot's window stood.

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Screenshots.h"
#include "ShotFixture.h"
#include "ShotPanel.h"
#include "shell/CUIAnim.h"
#include "shell/DialogLook.h"

namespace screenshots {

namespace {

std::vector<Shot>& table()
{
    static std::vector<Shot> shots;
    return shots;
}

bool isOneColour(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = rgb.pixel(0, 0);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        if (std::any_of(row, row + rgb.width(), [first](QRgb p) { return p != first; }))
            return false;
    }
    return true;
}

// One shot, with what went wrong in error.
bool takeShot(const Shot& shot, ShotFixture& context, const QString& outFolder, std::string& error)
{
    error.clear();
    QImage picture;
    try {
        picture = shot.shoot(context);
    } catch (const std::exception& e) {
        error = std::string("threw: ") + e.what();
    }
    const std::string placement = context.takePlacement();
    const std::vector<std::string> offScreen = context.takeWindowsOffScreen();
    if (!error.empty())
        return false;
    CUIAnimList::StopAll();
    if (picture.isNull()) {
        error = "no picture";
        return false;
    }
    if (isOneColour(picture)) {
        error = "the picture is of one colour: nothing was drawn";
        return false;
    }
    const QString path = outFolder + "/" + QString::fromStdString(shot.name) + ".png";
    if (!picture.save(path, "PNG")) {
        error = "cannot write " + path.toStdString();
        return false;
    }
    std::printf("%-28s %4d x %-4d %s\n", shot.name.c_str(), picture.width(), picture.height(),
                path.toLocal8Bit().constData());
    if (!placement.empty())
        std::printf("%-28s %s\n", "", placement.c_str());
    // The picture is written all the same, to be looked at.
    if (!offScreen.empty()) {
        error = "partly off the screen:";
        for (const std::string& window : offScreen)
            error += " " + window + ";";
        return false;
    }
    return true;
}

}  // namespace

bool registerShot(const char* name, ShootFunction shoot)
{
    table().push_back(Shot{name, shoot});
    return true;
}

const std::vector<Shot>& registeredShots()
{
    std::sort(table().begin(), table().end(), [](const Shot& a, const Shot& b) { return a.name < b.name; });
    return table();
}

}  // namespace screenshots

int main(int argc, char** argv)
{
    using namespace screenshots;
    std::string outFolder = QUORVANE_SHOTS_OUT_DIR;
    std::vector<std::string> wanted;
    bool listOnly = false;
    int panelPixels = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--out" && i + 1 < argc) {
            outFolder = argv[++i];
        } else if (arg == "--panel" && i + 1 < argc) {
            panelPixels = std::atoi(argv[++i]);
        } else if (arg == "--list") {
            listOnly = true;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "usage: %s [--out DIR] [--panel PIXELS] [--list] [NAME...]\n", argv[0]);
            return 2;
        } else {
            wanted.push_back(arg);
        }
    }

    if (listOnly) {
        for (const Shot& shot : registeredShots())
            std::printf("%s\n", shot.name.c_str());
        return 0;
    }
    for (const std::string& name : wanted) {
        const auto& shots = registeredShots();
        if (std::none_of(shots.begin(), shots.end(), [&](const Shot& s) { return s.name == name; })) {
            std::fprintf(stderr, "no shot named %s\n", name.c_str());
            return 2;
        }
    }

    const std::string tempRoot = ShotFixture::prepareEnvironment();
    if (tempRoot.empty()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    // The dialogs as the programs show them.
    shell::applyDialogLook();
    if (!QDir().mkpath(QString::fromStdString(outFolder))) {
        std::fprintf(stderr, "cannot make %s\n", outFolder.c_str());
        return 1;
    }

    ShotFixture fixture(tempRoot);
    std::string error;
    if (!fixture.build(error)) {
        std::fprintf(stderr, "fixture collection: %s\n", error.c_str());
        return 1;
    }
    std::unique_ptr<QWidget> panel;
    if (panelPixels > 0) {
        panel = showPanel(panelPixels, error);
        if (!panel) {
            std::fprintf(stderr, "panel: %s\n", error.c_str());
            return 1;
        }
        fixture.leaveOut(panel->windowHandle());
        const QRect area = panel->screen()->availableGeometry();
        std::printf("a panel of %d pixels: the work area is %d x %d\n", panelPixels, area.width(), area.height());
    }

    int written = 0;
    int failed = 0;
    for (const Shot& shot : registeredShots()) {
        if (!wanted.empty() && std::find(wanted.begin(), wanted.end(), shot.name) == wanted.end())
            continue;
        if (takeShot(shot, fixture, QString::fromStdString(outFolder), error)) {
            ++written;
        } else {
            ++failed;
            std::fprintf(stderr, "%s: %s\n", shot.name.c_str(), error.c_str());
        }
    }
    std::printf("screenshots: %d written, %d could not be taken\n", written, failed);
    return failed == 0 && written > 0 ? 0 : 1;
}
