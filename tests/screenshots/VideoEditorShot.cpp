// The video preview and clip maker over a short video made from a picture of the fixture
// collection (a slow pan), with a clip marked on the position bar and a help tip shown.

#include "Screenshots.h"

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "choose/CVidEdit.h"
#include "choose/CVidEditDlg.h"
#include "collection/CAssetBase.h"
#include "collection/CAssetVideo.h"
#include "platform/SurfaceDialog.h"
#include "platform/media/MediaWriter.h"
#include "shell/CHelpSystem.h"
#include "shell/Look.h"

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kFrames = 40;

// A pan across the picture, kFrames frames at 10 a second.
bool writePan(const std::string& picture, const std::string& path)
{
    const QImage source = QImage(QString::fromStdString(picture)).convertToFormat(QImage::Format_RGB32);
    if (source.isNull())
        return false;
    const QImage wide = source.scaled(kWidth * 3 / 2, kHeight, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    platform::MediaWriterSettings settings;
    settings.container = platform::MediaWriterSettings::Container::Avi;
    settings.videoCodec = platform::MediaWriterSettings::VideoCodec::Mjpeg;
    settings.width = kWidth;
    settings.height = kHeight;
    settings.frameRate = {10, 1};
    auto writer = platform::MediaWriter::create(path, settings);
    if (!writer)
        return false;
    platform::VideoFrame32 frame;
    frame.width = kWidth;
    frame.height = kHeight;
    frame.stride = kWidth;
    frame.pixels.resize(size_t(kWidth) * kHeight);
    for (int i = 0; i < kFrames; ++i) {
        const int x = (wide.width() - kWidth) * i / (kFrames - 1);
        const QImage window = wide.copy(x, (wide.height() - kHeight) / 2, kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(window.constScanLine(y));
            for (int c = 0; c < kWidth; ++c)
                frame.pixels[size_t(y) * kWidth + size_t(c)] = row[c] & 0x00FFFFFFu;
        }
        if (!(*writer)->writeVideo(frame))
            return false;
    }
    return bool((*writer)->finish());
}

void dragOnBar(QWidget* bar, QPoint from, int x)
{
    auto send = [bar](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), bar->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPoint(x, from.y()), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPoint(x, from.y()), Qt::LeftButton, Qt::NoButton);
}

// The pan over the collection's first item written to the path; that item, or none where there
// is no item or no video could be written.
const CAssetBase* panOfFirstItem(screenshots::ShotContext& context, const std::string& path)
{
    const std::vector<CAssetBase*> items = context.items();
    if (items.empty() || !writePan(items.front()->path, path))
        return nullptr;
    return items.front();
}

QImage shootVideoEditor(screenshots::ShotContext& context)
{
    const std::string path = context.collectionRoot() + "/_New/pan.avi";
    const CAssetBase* picture = panOfFirstItem(context, path);
    if (!picture)
        return {};
    CAssetVideo video(path);
    video.topic = picture->topic;
    video.caption = "Along the hills";
    video.rank = 3;

    auto help = std::make_unique<CHelpSystem>();
    g_helpSystem = help.get();
    QImage shot;
    {
        CVidEditDlg preview(&video, path);
        preview.show();
        constexpr platform::Rect bar = CVidEditDlg::kBarRect;
        const platform::Rect end = preview.EndHandle();
        dragOnBar(preview.BarWindow(), QPoint(end.left + 5, end.top + 5), bar.left + 300);
        const platform::Rect start = preview.StartHandle();
        dragOnBar(preview.BarWindow(), QPoint(start.left + 5, start.top + 5), bar.left + 90);
        dragOnBar(preview.BarWindow(), QPoint(bar.left + 5, bar.top + 5), bar.left + 190);
        shot = context.capture(preview);
    }
    g_helpSystem = nullptr;
    // The fixture stays as it was for the shots after this one.
    std::remove(path.c_str());
    return shot;
}

// "Fullscreen" from the editor running modally over its screen, as CHOOSE opens it: the whole
// screen as it shows then. Under a window manager the full-screen window must stand above the
// modal editor and the screen below it.
QImage shootVideoEditorFullScreen(screenshots::ShotContext& context)
{
    const std::string path = context.collectionRoot() + "/_New/pan.avi";
    const CAssetBase* picture = panOfFirstItem(context, path);
    if (!picture)
        return {};
    CAssetVideo video(path);
    video.topic = picture->topic;

    // The screen the editor is opened from, of CHOOSE's size: drawn smaller where the desktop's
    // work area cannot hold it, as CHOOSE is.
    platform::SurfaceDialog screen;
    screen.setWindowTitle(QStringLiteral("CHOOSE - Quorvane"));
    screen.setDesignSize(QSize(1024, 740), true);
    screen.surface().fill(look::qColour(look::kGround));
    context.settle(0);
    screen.show();
    context.settle(100);

    QImage shot;
    {
        CVidEditDlg preview(&video, path, &screen);
        // The note full screen shows first is read and closed, as a user does.
        QTimer notes;
        QObject::connect(&notes, &QTimer::timeout, [] {
            if (auto* note = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                note->accept();
        });
        notes.start(50);
        QTimer::singleShot(0, &preview, [&] {
            context.settle(300);
            // F, typed where the focus is, as the note it shows says.
            QTest::keyClick(preview.windowHandle(), Qt::Key_F);
            if (QWidget* full = preview.Player() ? preview.Player()->FullScreenWindow() : nullptr) {
                shot = context.captureOnScreen(*full, true, 400);
                QTest::keyClick(full->windowHandle(), Qt::Key_F);
            }
            preview.reject();
        });
        preview.exec();
    }
    std::remove(path.c_str());
    return shot;
}

// Four seconds of a soft tone, as a WAV file.
bool writeTone(const std::string& path)
{
    platform::MediaWriterSettings settings;
    settings.container = platform::MediaWriterSettings::Container::Wav;
    settings.sampleRate = 8000;
    auto writer = platform::MediaWriter::create(path, settings);
    if (!writer)
        return false;
    std::vector<int16_t> samples(4 * 8000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(3000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * double(i) / 8000.0));
    return (*writer)->writeAudio(samples) && (*writer)->finish();
}

// A sound file without pictures: the sound plays through the marks, full screen is off.
QImage shootVideoEditorSound(screenshots::ShotContext& context)
{
    const std::string path = context.collectionRoot() + "/../tone.wav";
    if (!writeTone(path))
        return {};
    CAssetVideo sound(path);
    sound.caption = "A tone";
    QImage shot;
    {
        CVidEditDlg preview(&sound, path);
        preview.show();
        constexpr platform::Rect bar = CVidEditDlg::kBarRect;
        const platform::Rect start = preview.StartHandle();
        dragOnBar(preview.BarWindow(), QPoint(start.left + 5, start.top + 5), bar.left + 100);
        shot = context.capture(preview);
    }
    std::remove(path.c_str());
    return shot;
}

}  // namespace

QUORVANE_SCREENSHOT("video-editor", shootVideoEditor);
QUORVANE_SCREENSHOT("video-editor-sound", shootVideoEditorSound);
QUORVANE_SCREENSHOT("video-editor-full-screen", shootVideoEditorFullScreen);
