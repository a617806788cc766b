/*
 * Drives the video edit dialog through its accessors and through real mouse and key events. Most
 * tests use a counter video whose frames each carry their own index, so a shown or exported frame
 * can be checked by number. The fixture writes that video and builds a video item with a known
 * rank, topic and caption; open() makes and shows a dialog for that item with any file path.
 * Controls are found by their numeric id, and drag() presses, moves and releases on the bar
 * widget. Playback moves only when a test advances the shared test clock and waits for the loop;
 * message boxes, file picker requests and screen saver requests are read back from testsupport
 * recorders.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Fakes.h"
#include "choose/CVidEdit.h"
#include "choose/CVidEditDlg.h"
#include "collection/CAssetVideo.h"
#include "platform/WindowSurface.h"
#include "platform/media/AudioDecoder.h"
#include "platform/media/MediaWriter.h"
#include "platform/media/SoundOnly.h"
#include "platform/media/VideoReader.h"
#include "tests/collection/DbFixtures.h"
#include "tests/media/MediaFixtures.h"

using platform::Rect;

namespace {

constexpr Rect kBar = CVidEditDlg::kBarRect;
// Each rest rectangle is 10 pixels square, just below the bar, and starts 2 pixels left of its bar
// end. The clear-edit and broken-file tests compare against these.
constexpr Rect kStartHandleAtRest{kBar.left - 2, kBar.bottom + 2, kBar.left + 8, kBar.bottom + 12};
constexpr Rect kEndHandleAtRest{kBar.right - 2, kBar.bottom + 2, kBar.right + 8, kBar.bottom + 12};

// Sends the event synchronously. The held-buttons state stays LeftButton for press and move, so a
// move counts as a drag. After the release the state is NoButton. Moves report no changing button.
void mouse(QWidget* widget, QEvent::Type type, QPoint at)
{
    const bool held = type != QEvent::MouseButtonRelease;
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button,
                      held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A press on the handle (or the bar) at from, a drag to x, a release.
void drag(QWidget* bar, QPoint from, int x)
{
    mouse(bar, QEvent::MouseButtonPress, from);
    mouse(bar, QEvent::MouseMove, QPoint(x, from.y()));
    mouse(bar, QEvent::MouseButtonRelease, QPoint(x, from.y()));
}

// Integer centre of a rectangle. Pressing there hits that handle rather than an edge it may share
// with the other one.
QPoint middleOf(const Rect& r) { return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2); }

// The indices of every frame of a video, in order, and its codec.
std::vector<int> frameIndices(const std::string& path, std::string* codec = nullptr)
{
    std::vector<int> indices;
    auto reader = platform::VideoReader::open(path);
    EXPECT_TRUE(reader.ok()) << path;
    if (!reader.ok())
        return indices;
    if (codec)
        *codec = (*reader)->codecName();
    platform::VideoFrame32 frame;
    while ((*reader)->next(frame).value())
        indices.push_back(mediatest::frameIndexOf(frame));
    return indices;
}

// Builds on DbTest, which provides the database setup and the root folder that the export test
// uses.
class VidEditDlgTest : public dbtests::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        videos = testsupport::makeTempFolder("videos");
        // 64 x 48, 10 frames a second, 3 seconds.
        videoPath = mediatest::writeCounterVideo(videos + "/counter.mp4");
        // The item's rank, topic and caption are the starting values that the OK and Cancel test
        // expects to survive a Cancel.
        item = std::make_unique<CAssetVideo>(videoPath);
        item->guid = dbtests::guidOf(9);
        item->topic = "Garden";
        item->caption = "Bees";
        item->rank = kRankTwoStars;
    }

    // The dialog always edits the fixture's item. Only the media path varies, so tests can open
    // broken or sound-only files.
    std::unique_ptr<CVidEditDlg> open(const std::string& path)
    {
        auto dialog = std::make_unique<CVidEditDlg>(item.get(), path);
        dialog->show();
        return dialog;
    }

    template <typename T = QPushButton>
    static T* control(const CVidEditDlg& dialog, int id)
    {
        // Controls are looked up by object name, which is the id written as decimal text. A
        // missing control is reported with its id.
        T* found = dialog.findChild<T*>(QString::number(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    // Reads the index that the counter video painted into the frame the player currently shows.
    static int shownIndex(const CVidEditDlg& dialog) { return mediatest::frameIndexOf(dialog.Player()->ShownFrame()); }

    std::string videos;
    std::string videoPath;
    std::unique_ptr<CAssetVideo> item;
};

TEST_F(VidEditDlgTest, SetPositionAndSeekingOnTheBarShowTheFrameAtThatTime)
{
    auto dialog = open(videoPath);
    CVidEdit* player = dialog->Player();
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->HasVideo());
    EXPECT_NEAR(player->duration, 3.0, 1e-6);
    // The 3 s clip is spread over 401 bar pixels, so one pixel is 3/401 ≈ 0.00748 s.
    EXPECT_FLOAT_EQ(dialog->SecondsPerPixel(), 3.0f / 401.0f);
    EXPECT_EQ(player->endMark, player->duration);

    // 2.0 s at 10 frames a second is frame 20.
    player->SetPosition(2.0, false);
    EXPECT_EQ(shownIndex(*dialog), 20);
    // The window shows that frame, fitted: its middle has the frame's colour.
    auto& window = dynamic_cast<platform::SurfaceWidget&>(*dialog->VideoWindow());
    // The centre of the window must match the centre pixel of the 64 x 48 frame, with the alpha
    // byte masked off.
    EXPECT_EQ(window.pixel(window.width() / 2, window.height() / 2), player->ShownFrame().pixel(32, 24) & 0xFFFFFFu);

    struct Case {
        int offset;  // pixels from the bar's left end
        int frame;
    };
    // Each offset is multiplied by 3/401. 134 gives 1.0025 s, frame 10. 267 gives 1.9975 s, frame
    // 19. 400 gives 2.9925 s, frame 29, the last of 30. 600 lies past the bar, so the position is
    // clamped and frame 29 is shown again. The press point is inside the bar, not on a handle, so
    // each drag seeks.
    for (const Case c : {Case{0, 0}, Case{134, 10}, Case{267, 19}, Case{400, 29}, Case{600, 29}}) {
        drag(dialog->BarWindow(), QPoint(kBar.left + 5, kBar.top + 5), kBar.left + c.offset);
        EXPECT_EQ(shownIndex(*dialog), c.frame) << c.offset;
        // The marker follows the release x but stops at the bar's last pixel.
        EXPECT_EQ(dialog->Marker().left, std::min(kBar.left + c.offset, kBar.right - 1)) << c.offset;
    }
}

TEST_F(VidEditDlgTest, TheHandlesStopAtEachOthersCentresAndInsideTheBar)
{
    auto dialog = open(videoPath);
    CVidEdit* player = dialog->Player();
    QWidget* bar = dialog->BarWindow();
    const float spp = dialog->SecondsPerPixel();

    // An end handle at pixel 200 gives endMark = 200 × 3/401 = 1.496 s. The player then shows that
    // frame, 14.
    drag(bar, middleOf(dialog->EndHandle()), kBar.left + 200);
    EXPECT_EQ(dialog->EndHandle().left, kBar.left + 200);
    EXPECT_FLOAT_EQ(float(player->endMark), 200 * spp);
    EXPECT_EQ(shownIndex(*dialog), 14);  // 200 x 3 / 401 = 1.496 s

    drag(bar, middleOf(dialog->StartHandle()), kBar.left + 350);
    // The end handle's left edge is at 200 and a handle is 10 wide, so its centre is at 205, and
    // the start handle stops there. The start handle's centre is then at 210, which is where the
    // end handle stops below.
    EXPECT_EQ(dialog->StartHandle().left, kBar.left + 205) << "stopped at the end handle's centre";
    EXPECT_EQ(dialog->StartHandle().width(), CVidEditDlg::kHandleSide);
    EXPECT_FLOAT_EQ(float(player->startMark), 205 * spp);

    drag(bar, middleOf(dialog->EndHandle()), 0);
    EXPECT_EQ(dialog->EndHandle().left, kBar.left + 210) << "stopped at the start handle's centre";

    // The handles overlap now: a press where both are takes the end handle, so press the start
    // handle's left edge.
    drag(bar, QPoint(dialog->StartHandle().left + 1, kBar.bottom + 6), -50);
    // Dragging to x = -50 clamps the start handle to the bar's left end and sets the start mark
    // back to zero.
    EXPECT_EQ(dialog->StartHandle().left, kBar.left) << "stopped at the bar's left end";
    EXPECT_EQ(player->startMark, 0.0);
    drag(bar, middleOf(dialog->EndHandle()), 2000);
    EXPECT_EQ(dialog->EndHandle().left, kBar.right - 1) << "stopped at the bar's right end";
}

TEST_F(VidEditDlgTest, ClearEditPutsBothHandlesAndTheMarkerBackAtTheBarsEnds)
{
    auto dialog = open(videoPath);
    CVidEdit* player = dialog->Player();
    QWidget* bar = dialog->BarWindow();
    drag(bar, middleOf(dialog->EndHandle()), kBar.left + 300);
    drag(bar, middleOf(dialog->StartHandle()), kBar.left + 100);
    ASSERT_GT(player->startMark, 0.0);

    // After two handle drags, the click must restore both rest rectangles, stop the player and
    // show frame 0 again.
    control(*dialog, 1104)->click();
    EXPECT_EQ(dialog->StartHandle(), kStartHandleAtRest);
    EXPECT_EQ(dialog->EndHandle(), kEndHandleAtRest);
    EXPECT_EQ(dialog->Marker().left, kBar.left);
    EXPECT_EQ(player->startMark, 0.0);
    EXPECT_NEAR(player->endMark, 3.0, 1e-5);
    EXPECT_EQ(player->state, CVidEdit::kStopped);
    EXPECT_EQ(shownIndex(*dialog), 0);
}

TEST_F(VidEditDlgTest, PlayRunsFromTheStartMarkAndTheLoopEndsAtTheEndMark)
{
    auto dialog = open(videoPath);
    CVidEdit* player = dialog->Player();
    player->startMark = 1.0;
    player->endMark = 1.5;
    // The marks are set on the player directly, so play starts from 1.0 s, which is frame 10.
    control(*dialog, 1029)->click();
    EXPECT_EQ(player->state, CVidEdit::kRunning);
    // The transport buttons show pictures and keep their names; pause shows what it does next.
    for (int id : {1029, 1030, 1034}) {
        EXPECT_FALSE(control(*dialog, id)->icon().isNull()) << id;
        EXPECT_TRUE(control(*dialog, id)->text().isEmpty()) << id;
    }
    EXPECT_EQ(control(*dialog, 1029)->accessibleName(), QStringLiteral(">"));
    EXPECT_EQ(control(*dialog, 1030)->accessibleName(), QStringLiteral("[]"));
    EXPECT_EQ(control(*dialog, 1034)->accessibleName(), QStringLiteral("||"));
    // The pause button's picture is captured while running, so it can be compared after the button
    // switches to showing play.
    const QImage pausePicture = control(*dialog, 1034)->icon().pixmap(16).toImage();
    // Frames advance only when the test clock moves. The wait gives the event loop up to 60 s to
    // paint the first frame at the start mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIndex(*dialog) == 10; }, 60000));

    // 1.0 s + 0.25 s = 1.25 s, which is frame 12. The marker then sits at int(1.25 × 401 / 3) =
    // 167 pixels.
    testsupport::clock().advance(0.25);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownIndex(*dialog) == 12; }, 60000));
    EXPECT_TRUE(dialog->PlaybackLoopRunning());
    EXPECT_EQ(dialog->Marker().left, kBar.left + int(1.25 / dialog->SecondsPerPixel()));

    control(*dialog, 1034)->click();  // pause
    EXPECT_EQ(player->state, CVidEdit::kPaused);
    EXPECT_EQ(control(*dialog, 1034)->accessibleName(), QStringLiteral(">"));
    EXPECT_EQ(control(*dialog, 1034)->icon().pixmap(16).toImage(), control(*dialog, 1029)->icon().pixmap(16).toImage())
        << "paused, the button shows play";
    EXPECT_NE(control(*dialog, 1034)->icon().pixmap(16).toImage(), pausePicture);
    // Five seconds on the clock while paused must leave frame 12 on screen.
    testsupport::clock().advance(5.0);
    QTest::qWait(50);
    EXPECT_EQ(shownIndex(*dialog), 12) << "a paused clip does not move on";
    control(*dialog, 1034)->click();  // on again
    EXPECT_EQ(player->state, CVidEdit::kRunning);

    // Playback resumes at 1.25 s, and one more second passes the 1.5 s end mark. The loop ends and
    // the player pauses on frame 14, because 1.5 s would already be frame 15. 1.5 / spp = 200.5,
    // which bounds the marker at 201.
    testsupport::clock().advance(1.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->PlaybackLoopRunning(); }, 60000));
    EXPECT_EQ(player->state, CVidEdit::kPaused);
    EXPECT_EQ(shownIndex(*dialog), 14) << "the last frame before the end mark stays";
    EXPECT_LE(dialog->Marker().left, kBar.left + 201);
}

TEST_F(VidEditDlgTest, AFileThatCannotBePlayedSaysSoAndLeavesTheControlsInert)
{
    const std::string broken = videos + "/broken.avi";
    testsupport::writeFile(broken, "not a video at all");
    auto dialog = open(broken);
    // Opening the file produces exactly one message, and it names the path. With no duration,
    // SecondsPerPixel falls back to 1.0.
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_NE(testsupport::messageBoxes().texts[0].find(broken), std::string::npos);
    EXPECT_FALSE(dialog->Player()->HasVideo());
    EXPECT_EQ(dialog->SecondsPerPixel(), 1.0f);

    // These are the clicks on play, pause, stop, the full screen button (1007) and the export
    // button (1021). None may start the player, ask for a file or raise another message box.
    for (int id : {1029, 1034, 1030, 1007, 1021})
        control(*dialog, id)->click();
    drag(dialog->BarWindow(), middleOf(dialog->StartHandle()), kBar.left + 100);
    EXPECT_EQ(dialog->Player()->state, CVidEdit::kStopped);
    EXPECT_TRUE(dialog->Player()->ShownFrame().empty());
    EXPECT_EQ(dialog->StartHandle(), kStartHandleAtRest);
    EXPECT_TRUE(testsupport::filePicker().requests.empty());
    EXPECT_EQ(testsupport::messageBoxes().texts.size(), 1u);
}

TEST_F(VidEditDlgTest, ASoundWithoutPicturesPlaysBetweenTheMarksAndExportsItsSound)
{
    // Three seconds of known samples at 8000 a second: a WAV file, and the same sound alone in
    // an AVI (a film container without pictures).
    const std::string wav = mediatest::writeWav(videos + "/song.wav", 3.0);
    const std::string avi = videos + "/voice.avi";
    {
        platform::MediaWriterSettings settings;
        settings.container = platform::MediaWriterSettings::Container::Avi;
        settings.sampleRate = 8000;
        auto writer = platform::MediaWriter::create(avi, settings);
        ASSERT_TRUE(writer.ok());
        // 24000 samples at 8000 a second make 3 s, the same length as the WAV.
        std::vector<int16_t> samples(24000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = mediatest::sampleValue(i, 0);
        ASSERT_TRUE((*writer)->writeAudio(samples).ok());
        ASSERT_TRUE((*writer)->finish().ok());
    }
    // Both files go through the same steps, and SCOPED_TRACE tags any failure with the path.
    for (const std::string& path : {wav, avi}) {
        SCOPED_TRACE(path);
        auto dialog = open(path);
        CVidEdit* player = dialog->Player();
        ASSERT_TRUE(testsupport::messageBoxes().texts.empty()) << testsupport::messageBoxes().texts[0];
        EXPECT_TRUE(player->audioOnly);
        EXPECT_FALSE(player->HasVideo());
        EXPECT_NEAR(player->duration, 3.0, 0.01);
        EXPECT_FLOAT_EQ(dialog->SecondsPerPixel(), float(player->duration) / 401.0f);
        EXPECT_EQ(player->state, CVidEdit::kRunning) << "it starts playing, as a video does";

        // Full screen stays off: the button is off and F does nothing.
        EXPECT_FALSE(control(*dialog, 1007)->isEnabled());
        QTest::keyClick(dialog.get(), Qt::Key_F);
        EXPECT_FALSE(player->fullScreen);

        // The handles mark the clip; play runs from its start to its end, the marker following.
        const float spp = dialog->SecondsPerPixel();
        // 1.0 / spp = 133.67, which rounds to 134 px, and 134 px is 1.0025 s. 1.5 / spp = 200.5,
        // which rounds to 201 px, which is 1.5037 s. Both are within the 0.01 tolerance.
        drag(dialog->BarWindow(), middleOf(dialog->StartHandle()), kBar.left + int(std::lround(1.0 / spp)));
        drag(dialog->BarWindow(), middleOf(dialog->EndHandle()), kBar.left + int(std::lround(1.5 / spp)));
        EXPECT_NEAR(player->startMark, 1.0, 0.01);
        EXPECT_NEAR(player->endMark, 1.5, 0.01);
        // The end handle was dragged last, so the paused player stands at the end mark.
        EXPECT_EQ(player->state, CVidEdit::kPaused) << "dragging a handle shows where it stands";
        EXPECT_NEAR(player->CurrentPosition(), player->endMark, 1e-6);
        control(*dialog, 1029)->click();
        EXPECT_EQ(player->state, CVidEdit::kRunning);
        // Play restarts from the start mark, not from where the drag left the player.
        EXPECT_NEAR(player->CurrentPosition(), player->startMark, 1e-6);
        testsupport::clock().advance(0.2);
        // The marker passes the start handle only after the 0.2 s clock advance has been
        // processed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->Marker().left > dialog->StartHandle().left; }, 60000));
        control(*dialog, 1034)->click();  // pause
        const double paused = player->CurrentPosition();
        testsupport::clock().advance(5.0);
        EXPECT_EQ(player->CurrentPosition(), paused) << "a paused sound does not move on";
        control(*dialog, 1034)->click();  // on again
        testsupport::clock().advance(1.0);
        // One more second carries the position past the end mark. The loop ends with the position
        // held exactly at the end mark.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog->PlaybackLoopRunning(); }, 60000));
        EXPECT_EQ(player->state, CVidEdit::kPaused);
        EXPECT_NEAR(player->CurrentPosition(), player->endMark, 1e-6) << "the sound stops at the end mark";
        // Play and then stop leave the player stopped at zero, not at a mark.
        control(*dialog, 1029)->click();
        control(*dialog, 1030)->click();  // stop
        EXPECT_EQ(player->state, CVidEdit::kStopped);
        EXPECT_EQ(player->CurrentPosition(), 0.0);

        // The clip's sound, and nothing else, goes into the new file.
        const std::string target = videos + "/clip.avi";
        // ExportTo takes the path directly, so no file picker is involved.
        dialog->ExportTo(target);
        EXPECT_EQ(dialog->ExportText(), "Export Complete.");
        EXPECT_TRUE(platform::isSoundOnly(target));
        auto decoder = platform::AudioDecoder::open(target);
        ASSERT_TRUE(decoder.ok());
        std::vector<int16_t> read(20000);
        // The buffer holds 20000 samples, more than the clip. With marks near 1.0025 s and 1.5037
        // s the clip is about 0.5012 s, which is lround(4010) samples starting at source sample
        // 8020. The sample count may differ from this by one.
        const size_t frames = (*decoder)->read(read).value();
        const auto first = size_t(std::lround(player->startMark * 8000));
        const auto expected = size_t(std::lround((player->endMark - player->startMark) * 8000));
        EXPECT_LE(frames > expected ? frames - expected : expected - frames, 1u);
        // Up to the first 100 samples must equal the source samples at the same offset, which
        // shows the clip begins at the start mark.
        for (size_t i = 0; i < std::min<size_t>(frames, 100); ++i)
            ASSERT_EQ(read[i], mediatest::sampleValue(first + i, 0)) << i;
        std::filesystem::remove(target);
        // Control 2 closes the dialog as Cancel (see the OK and Cancel test) before the next path
        // is opened.
        control(*dialog, 2)->click();
    }
}

TEST_F(VidEditDlgTest, ExportWritesTheClipBetweenTheMarksAsMjpegAvi)
{
    auto dialog = open(videoPath);
    dialog->Player()->startMark = 1.0;
    dialog->Player()->endMark = 2.0;
    const std::string target = videos + "/clip.avi";
    // From 1.0 s to 2.0 s at 10 frames a second gives frames 10 to 19. The frame at the end mark
    // is not included, and the frames are re-encoded as mjpeg although the source is mp4.
    dialog->ExportTo(target);

    std::string codec;
    const std::vector<int> frames = frameIndices(target, &codec);
    EXPECT_EQ(codec, "mjpeg");
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_EQ(frames.front(), 10);
    EXPECT_EQ(frames.back(), 19);
    EXPECT_EQ(dialog->ExportText(), "Export Complete.");
    // The export control is enabled again once the export has finished.
    EXPECT_TRUE(control(*dialog, 1021)->isEnabled());
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST_F(VidEditDlgTest, ExportOffersUntitledInNewAndNeverReplacesAFileThere)
{
    const std::string newFolder = root + "/_New";
    const std::string taken = newFolder + "/Untitled.avi";
    testsupport::writeFile(taken, "someone's clip");
    platform::FileDialogResult chosen;
    chosen.accepted = true;
    chosen.files = {taken};
    // The queued picker result returns the existing file's path, as if the user had chosen it.
    testsupport::filePicker().results.push_back(chosen);

    auto dialog = open(videoPath);
    // An end mark of 0.5 s gives a clip of 5 frames, 0 to 4.
    dialog->Player()->endMark = 0.5;
    control(*dialog, 1021)->click();

    ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
    const platform::FileDialogRequest& request = testsupport::filePicker().requests[0];
    EXPECT_EQ(request.mode, platform::FileDialogRequest::Mode::Save);
    EXPECT_EQ(request.fileName, "Untitled.avi");
    EXPECT_EQ(request.defaultSuffix, "avi");
    EXPECT_EQ(request.startFolder, newFolder);
    EXPECT_EQ(request.filter, "Video File (*.avi)|*.avi|All Files (*.*)|*.*||");
    // The chosen file keeps its contents, and the clip goes to Untitled_2.avi beside it.
    EXPECT_EQ(testsupport::readFileText(taken), "someone's clip");
    EXPECT_EQ(frameIndices(newFolder + "/Untitled_2.avi").size(), 5u);
}

TEST_F(VidEditDlgTest, AnExportNeedsTheStartBeforeTheEnd)
{
    auto dialog = open(videoPath);
    // Equal marks make an empty clip, which is refused: no file is written, one message box
    // appears and the export text stays empty.
    dialog->Player()->startMark = 2.0;
    dialog->Player()->endMark = 2.0;
    const std::string target = videos + "/empty.avi";
    dialog->ExportTo(target);
    EXPECT_FALSE(std::filesystem::exists(target));
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_TRUE(dialog->ExportText().empty());
}

TEST_F(VidEditDlgTest, EscapeDuringAnExportStopsItAndLeavesNoFile)
{
    mediatest::VideoSpec longer;
    // 900 frames make the export long enough for the timer below to fire while it runs.
    longer.frames = 900;
    const std::string path = mediatest::writeCounterVideo(videos + "/long.mp4", longer);
    auto dialog = open(path);
    const std::string target = videos + "/stopped.avi";
    bool busyWhileExporting = false;
    // A zero-delay single shot runs only when ExportTo lets events through. It therefore sees the
    // export in progress, records whether OK (1) is disabled, and then sends Escape.
    QTimer::singleShot(0, [&] {
        busyWhileExporting = dialog->Exporting() && !control(*dialog, 1)->isEnabled();
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
    });
    dialog->ExportTo(target);

    EXPECT_TRUE(busyWhileExporting) << "the controls are off while the clip is written";
    EXPECT_FALSE(std::filesystem::exists(target));
    // Only the two .mp4 sources may remain in the folder, so no partly written file is left
    // behind.
    for (const auto& entry : std::filesystem::directory_iterator(videos))
        EXPECT_EQ(entry.path().extension(), ".mp4") << "nothing written aside is left: " << entry.path();
    EXPECT_TRUE(dialog->isVisible()) << "Escape stopped the export, not the dialog";
    EXPECT_TRUE(control(*dialog, 1)->isEnabled());
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST_F(VidEditDlgTest, OkWritesRankTopicAndCaptionAndCancelKeepsThem)
{
    // Cancel (2) runs first, so the OK pass starts from the item's unchanged values. Both passes
    // make the same edits to the radios, the topic combo and the caption field.
    for (int closeId : {2, 1}) {
        auto dialog = open(videoPath);
        EXPECT_TRUE(control<QRadioButton>(*dialog, 1042)->isChecked());
        EXPECT_EQ(control<QComboBox>(*dialog, 1077)->currentText(), QStringLiteral("Garden"));
        EXPECT_EQ(control<QLineEdit>(*dialog, 1025)->text(), QStringLiteral("Bees"));
        control<QRadioButton>(*dialog, 1032)->click();
        control<QRadioButton>(*dialog, 1040)->click();
        control<QComboBox>(*dialog, 1077)->setEditText(QStringLiteral("Meadow"));
        control<QLineEdit>(*dialog, 1025)->setText(QStringLiteral("Wasps"));
        control(*dialog, closeId)->click();
        if (closeId == 1) {
            EXPECT_EQ(dialog->result(), CVidEditDlg::kResultOk);
            EXPECT_EQ(item->rank, kRankThrowAway);
            EXPECT_EQ(item->topic, "Meadow");
            EXPECT_EQ(item->caption, "Wasps");
        } else {
            EXPECT_EQ(dialog->result(), CVidEditDlg::kResultCancel);
            EXPECT_EQ(item->rank, kRankTwoStars);
            EXPECT_EQ(item->topic, "Garden");
            EXPECT_EQ(item->caption, "Bees");
        }
    }
}

// active holds the requests currently keeping the saver off. There is one while the dialog exists,
// still one after OK closes it, and none once the dialog is destroyed at the end of the block.
TEST_F(VidEditDlgTest, TheScreenSaverStaysOffWhileTheDialogExistsOnly)
{
    auto& saver = testsupport::screenSaver();
    {
        auto dialog = open(videoPath);
        EXPECT_EQ(saver.active.size(), 1u);
        control(*dialog, 1)->click();
        EXPECT_EQ(saver.active.size(), 1u);
    }
    EXPECT_TRUE(saver.active.empty());
}

// The preview shows a video in the shape it was made for and upright: a PAL video made for a
// 16:9 screen is wide, a phone's upright video stored on its side stands.
TEST_F(VidEditDlgTest, TheVideoShowsInItsShapeAndUpright)
{
    struct Case {
        const char* name;
        int width;
        int height;
        int aspectNumerator;
        int aspectDenominator;
        int turn;
        double shownAspect;
        const char* quarters;
    };
    // 720 stored pixels × 64/45 = 1024 shown, and 1024 : 576 is 16 : 9. A 320 x 180 frame turned
    // 90 degrees stands as 180 x 320, which is 9 : 16. The quarters string is what quartersOf must
    // read from the shown picture.
    constexpr Case kCases[] = {
        {"16:9 anamorphic PAL", 720, 576, 64, 45, 0, 16.0 / 9.0, "RG/BW"},
        {"phone, upright", 320, 180, 1, 1, 90, 9.0 / 16.0, "BR/WG"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = videos + "/" + c.name + ".mp4";
        // All ten frames carry the same picture, whose quarters quarterColour paints in different
        // colours.
        const mediatest::StillVideo spec{.container = platform::MediaWriterSettings::Container::Mp4,
                                         .codec = platform::MediaWriterSettings::VideoCodec::Mpeg4,
                                         .width = c.width,
                                         .height = c.height,
                                         .frames = 10,
                                         .quality = 2,
                                         .framesPerSecond = 10,
                                         .aspectNumerator = c.aspectNumerator,
                                         .aspectDenominator = c.aspectDenominator,
                                         .turn = c.turn};
        ASSERT_TRUE(mediatest::writeStillVideo(
            path, spec, [&](int x, int row) { return mediatest::quarterColour(x, row, c.width, c.height); }));
        auto dialog = open(path);
        // Any position shows the same picture. 0.5 s simply puts a decoded frame on the window.
        dialog->Player()->SetPosition(0.5, false);
        // What the window shows: the picture's box on black, and its quarters.
        const QImage shown = dynamic_cast<platform::WindowSurface&>(*dialog->VideoWindow()).surface().copy();
        // The picture is drawn on black, so the bounding box of every non-black pixel (alpha
        // masked) is the fitted picture.
        QRect picture;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if ((shown.pixel(x, y) & 0xFFFFFF) != 0)
                    picture |= QRect(x, y, 1, 1);
        ASSERT_FALSE(picture.isEmpty());
        // The 0.03 tolerance absorbs rounding from scaling the picture to the window.
        EXPECT_NEAR(double(picture.width()) / picture.height(), c.shownAspect, 0.03);
        platform::VideoFrame32 frame;
        // The box is copied into a frame so that quartersOf can check which colour lies in each
        // quarter, and so whether the picture is upright.
        frame.width = frame.stride = picture.width();
        frame.height = picture.height();
        for (int y = picture.top(); y <= picture.bottom(); ++y)
            for (int x = picture.left(); x <= picture.right(); ++x)
                frame.pixels.push_back(shown.pixel(x, y) & 0xFFFFFF);
        EXPECT_EQ(mediatest::quartersOf(frame), c.quarters);
    }
}

TEST_F(VidEditDlgTest, FullScreenShowsItsNoteAndTheFKeyTakesItBack)
{
    auto dialog = open(videoPath);
    CVidEdit* player = dialog->Player();
    // F on the dialog enters full screen and raises one message with the way back.
    QTest::keyClick(dialog.get(), Qt::Key_F);
    ASSERT_TRUE(player->fullScreen);
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0], "Type F to exit fullscreen.");
    QWidget* full = player->FullScreenWindow();
    ASSERT_NE(full, nullptr);
    EXPECT_TRUE(full->isVisible());

    player->SetPosition(0.0, false);
    // Keys now go to the full screen window. Space starts play from the position set just before.
    QTest::keyClick(full, Qt::Key_Space);
    EXPECT_EQ(player->state, CVidEdit::kRunning) << "Space plays while full screen";
    // F in the full screen window leaves full screen, and the player no longer holds a window.
    QTest::keyClick(full, Qt::Key_F);
    EXPECT_FALSE(player->fullScreen);
    EXPECT_EQ(player->FullScreenWindow(), nullptr);
}

}  // namespace
