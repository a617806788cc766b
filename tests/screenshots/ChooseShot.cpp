// The CHOOSE screen over the fixture's waiting pictures: loaded, the first one ranked and moved
// into the judged strip, the next one in the show box. And the screen as the video editor
// leaves it: a short video waits first, is ranked Blue Ribbon in the editor and closed with OK.

#include "Screenshots.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <utime.h>

#include <cstdio>

#include "choose/CRankDlg.h"
#include "choose/CVidEditDlg.h"
#include "choose/EditorOpeners.h"
#include "collection/CAssetBase.h"
#include "platform/media/MediaWriter.h"
#include "shell/CBucketDisplay.h"
#include "shell/ScreenOpeners.h"

namespace {

QImage shootChoose(screenshots::ShotContext& context)
{
    CRankDlg screen;
    screen.show();
    context.settle(300);
    screen.manager().RankShowItem(3);
    screen.manager().MoveToDestination(true, true);
    const QImage picture = context.capture(screen, 600);
    // The shot files nothing: the fixture stays as it is for the shots after it.
    if (CBucketDisplay* judged = screen.destBox())
        judged->ClearBucket();
    return picture;
}

// Two seconds of a picture of the collection, slowly brightening, as an MJPEG AVI.
bool writeClip(const std::string& picture, const std::string& path)
{
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    const QImage source = QImage(QString::fromStdString(picture))
                              .scaled(kWidth, kHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return false;
    platform::MediaWriterSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = {10, 1};
    auto writer = platform::MediaWriter::create(path, settings);
    if (!writer)
        return false;
    platform::VideoFrame32 frame;
    frame.width = frame.stride = kWidth;
    frame.height = kHeight;
    frame.pixels.resize(size_t(kWidth) * kHeight);
    for (int i = 0; i < 20; ++i) {
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(source.constScanLine(y));
            for (int x = 0; x < kWidth; ++x)
                frame.pixels[size_t(y) * kWidth + size_t(x)] = row[x] & 0x00FFFFFFu;
        }
        if (!(*writer)->writeVideo(frame))
            return false;
    }
    return bool((*writer)->finish());
}

QImage shootChooseAfterVideoEditor(screenshots::ShotContext& context)
{
    const std::vector<CAssetBase*> items = context.items();
    if (items.empty())
        return {};
    // The oldest file waiting: the video comes into the show box first.
    const std::string path = context.collectionRoot() + "/_New/hills.avi";
    if (!writeClip(items.front()->path, path))
        return {};
    const utimbuf oldest{1000, 1000};
    ::utime(path.c_str(), &oldest);
    auto& openers = shell::screenOpeners();
    const auto before = openers.videoEditor;
    openers.videoEditor = &choose::runVideoEditor;

    QImage picture;
    {
        CRankDlg screen;
        screen.show();
        context.settle(300);
        // The editor shows its first frames, takes the rank and closes with OK.
        QTimer::singleShot(600, [] {
            auto* editor = dynamic_cast<CVidEditDlg*>(QApplication::activeModalWidget());
            if (!editor)
                return;
            if (auto* blue = editor->findChild<QRadioButton*>("1032"))
                blue->click();
            if (auto* ok = editor->findChild<QPushButton*>("1"))
                ok->click();
        });
        screen.EditCurrentItem();
        picture = context.capture(screen, 600);
        // Nothing is filed, and the video goes again.
        if (CBucketDisplay* judged = screen.destBox())
            judged->ClearBucket();
    }
    openers.videoEditor = before;
    std::remove(path.c_str());
    return picture;
}

}  // namespace

QUORVANE_SCREENSHOT("choose", shootChoose);
QUORVANE_SCREENSHOT("choose-after-video-editor", shootChooseAfterVideoEditor);
