/*
 * Drives the image editor dialog through its controls, found by their numeric object names, and
 * through mouse events sent to its view. It then checks the edits on the copy the editor works on,
 * its scale, offsets and angle, its rendered pixels and the messages it shows. Each test writes a
 * picture file with the fixture and wraps it in an item with known topic, caption, rank and guid.
 * It opens an editor on that item with a fixed 400 x 300 view. The caller's item is compared after
 * each close to show that only the copy changed, and the opener test checks that edits come back
 * on OK only.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "Fakes.h"
#include "PictureBombs.h"
#include "choose/CEditDlg.h"
#include "choose/EditorOpeners.h"
#include "choose/TopicText.h"
#include "collection/CAssetImage.h"
#include "imaging/XForm.h"
#include "platform/WindowSurface.h"
#include "shell/CBucketDisplay.h"
#include "tests/collection/DbFixtures.h"

using platform::Rect;

namespace {

// Every editor gets this view. The drag cases read their numbers against its 400 width, 300 height
// and centre (200, 150).
constexpr Rect kViewRect{0, 0, 400, 300};
// Its red byte 0xD8 is above 150 and its green byte 0x20 is below 80, so each eye pixel passes the
// redPixels test. A fixed eye then counts zero.
constexpr uint32_t kEyeRed = 0xD82020;

// An effect check box's object name paired with the edit type it adds and removes.
struct BoxCase {
    int id;
    int type;
};
// These are the six effect boxes. The box tests run through each one, and the restore test expects
// all of them unchecked.
constexpr BoxCase kBoxes[] = {
    {1019, kXFormHistAdjust}, {1022, kXFormSharpen}, {1020, kXFormDespeckle},
    {1018, kXFormSepia},      {1017, kXFormDesaturate}, {1024, kXFormMirror},
};

// Creates a default edit and keeps a reference to it before ownership moves into AddEdit. The test
// can then set the edit's fields, such as a point or an angle, after it is added.
template <typename Edit>
Edit& append(CAssetBase& item)
{
    auto edit = std::make_unique<Edit>();
    Edit& added = *edit;
    item.AddEdit(std::move(edit));
    return added;
}

// Counts by type, so two sharpen edits count as 2. This is how the tests see duplicates removed
// together.
int countEdits(const CAssetBase& item, int type)
{
    int n = 0;
    for (const auto& edit : item.edits)
        n += edit->GetType() == type;
    return n;
}

// Mouse events on the view with the buttons held, as a drag delivers them.
void mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButtons held)
{
    // Only a press or release names a button; a move reports just the buttons held, as during a
    // drag.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), widget->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    // sendEvent delivers the event synchronously, so the editor's scale, angle or edits can be
    // checked right after each call.
    QApplication::sendEvent(widget, &event);
}

// Adds helpers that write pictures, build items and open editors on top of the database test base.
class EditDlgTest : public dbtests::DbTest {
protected:
    // A grey picture of width x height with a red eye of radius 6 at (eyeX, eyeY), filed outside
    // the collection's folders.
    std::string writeEyePicture(int width, int height, int eyeX, int eyeY, uint32_t ground = 0x646464)
    {
        Img32 img;
        EXPECT_TRUE(img.Create(width, height));
        img.Fill(ground);
        // Paints every pixel within distance 6 of the eye centre, where (x - eyeX)^2 + (y -
        // eyeY)^2 <= 36. This gives a disc 13 pixels across.
        for (int y = eyeY - 6; y <= eyeY + 6; ++y) {
            for (int x = eyeX - 6; x <= eyeX + 6; ++x) {
                if ((x - eyeX) * (x - eyeX) + (y - eyeY) * (y - eyeY) <= 36)
                    img.setPixel(x, y, kEyeRed);
            }
        }
        // Each call takes the next number, so several pictures in one test do not overwrite each
        // other.
        const std::string path = root + "/../pictures/eye" + std::to_string(m_pictures++) + ".bmp";
        testsupport::writeFile(path, "");
        EXPECT_TRUE(img.SaveAs(path, Img32::kFormatBmp));
        img.Free();
        return path;
    }

    // The topic Garden, caption Roses and two-star rank are the starting values the OK/Cancel and
    // rank tests compare against. Guid 77 is checked unchanged by the opener test.
    CAssetImage makeItem(const std::string& path)
    {
        CAssetImage item(path);
        item.guid = dbtests::guidOf(77);
        item.topic = "Garden";
        item.caption = "Roses";
        item.rank = kRankTwoStars;
        return item;
    }

    // The copy-only request is set before show(), and the view rect is set before the editor is
    // shown. The editor stays non-modal so the test can reach its controls directly.
    std::unique_ptr<CEditDlg> open(CAssetBase& item, bool copyOnlyRequest = false)
    {
        auto editor = std::make_unique<CEditDlg>(&item);
        editor->SetViewRect(kViewRect);
        editor->SetCopyOnlyRequest(copyOnlyRequest);
        editor->show();
        return editor;
    }

    // Finds a child by its numeric object name. A missing control fails the test with its id and
    // returns null.
    template <typename T = QPushButton>
    static T* control(const CEditDlg& editor, int id)
    {
        T* found = editor.findChild<T*>(QString::number(id));
        EXPECT_NE(found, nullptr) << id;
        return found;
    }

    // Strongly red pixels of the copy rendered with all its edits at full size.
    static int redPixels(CAssetBase& copy)
    {
        // The reference form of dynamic_cast throws std::bad_cast if the copy is not a picture.
        auto& picture = dynamic_cast<CAssetImage&>(copy);
        // Loads the full picture only when none is held yet; either way it must end up with pixels
        // to render.
        EXPECT_TRUE(picture.fullImage().hasPixels() || picture.LoadFull());
        picture.RenderEdited();
        int n = 0;
        const Img32& out = picture.renderedImage();
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 0; x < out.width(); ++x) {
                const uint32_t p = out.pixel(x, y);
                // Counts a pixel when its red byte exceeds 150 and its green byte is under 80. The
                // grey ground of 100 per channel never counts.
                n += ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80;
            }
        }
        return n;
    }

    // Numbers the eye pictures this fixture writes, starting from 0 in each test.
    int m_pictures = 0;
};

// The editor holds its copy's picture whole, for the edits work on its own pixels: a small
// file that claims a huge picture is refused (the view stays empty, the user is told why, and
// every tool does nothing), and a camera's photograph is held at its full size, without a word.
TEST_F(EditDlgTest, APictureBombIsRefusedAndALargePhotoHeldWhole)
{
    // Both bomb files go through the same checks. The message list is cleared each round so
    // exactly one message is expected per file.
    for (const std::string& bomb : {testsupport::flatPngBombPath(), testsupport::gifBombPath()}) {
        testsupport::messageBoxes().texts.clear();
        CAssetImage item = makeItem(bomb);
        // Created before the editor opens, so its peak covers opening and both tool clicks. The
        // peak must stay under 8 MiB.
        testsupport::PictureMemoryProbe probe;
        auto editor = open(item);
        ASSERT_NE(editor->GetEditedItem(), nullptr) << bomb;
        EXPECT_FALSE(editor->GetEditedItem()->displayImage.hasPixels()) << bomb;
        // The refusal message is only counted after pending events have run.
        QApplication::processEvents();
        ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u) << bomb;
        EXPECT_EQ(testsupport::messageBoxes().texts[0], "This picture is too large to be edited.") << bomb;
        // Clicking tools on the refused picture must neither show more messages nor decode it.
        control<QAbstractButton>(*editor, 1022)->click();  // sharpen
        control<QAbstractButton>(*editor, 1114)->click();  // a quarter turn
        EXPECT_LT(probe.peakBytes(), int64_t(8) << 20) << bomb;
    }
    testsupport::messageBoxes().texts.clear();
    // The large photo must open without any message and keep its full width and height in
    // fullImage.
    CAssetImage photo = makeItem(testsupport::largePhotoPath());
    auto editor = open(photo);
    auto& copy = dynamic_cast<CAssetImage&>(*editor->GetEditedItem());
    EXPECT_TRUE(copy.displayImage.hasPixels());
    QApplication::processEvents();
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
    EXPECT_EQ(copy.fullImage().width(), testsupport::kLargePhotoWidth);
    EXPECT_EQ(copy.fullImage().height(), testsupport::kLargePhotoHeight);
}

TEST_F(EditDlgTest, EachEffectBoxAddsItsEditAndTheNextClickRemovesEveryOneOfIt)
{
    // Each box gets a fresh editor on the same item, so one round's clicks on its copy never carry
    // into the next.
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.id);
        auto editor = open(item);
        QCheckBox* box = control<QCheckBox>(*editor, c.id);
        CAssetBase* copy = editor->GetEditedItem();
        ASSERT_NE(copy, nullptr);

        // Three clicks add the edit, remove it and add it again, and the check state follows each
        // click.
        box->click();
        EXPECT_EQ(countEdits(*copy, c.type), 1);
        EXPECT_TRUE(box->isChecked());
        box->click();
        EXPECT_EQ(countEdits(*copy, c.type), 0);
        EXPECT_FALSE(box->isChecked());
        box->click();
        EXPECT_EQ(countEdits(*copy, c.type), 1);
        EXPECT_TRUE(box->isChecked());
    }
}

TEST_F(EditDlgTest, BoxesOpenCheckedForTheEditsTheItemHasAndFollowTheEditsNotTheClick)
{
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    // Two sharpen edits and a mirror: the sharpen and mirror boxes must open checked and the other
    // four unchecked.
    append<CXFormSharpen>(item);
    append<CXFormSharpen>(item);
    append<CXFormMirror>(item);
    auto editor = open(item);
    for (const BoxCase& c : kBoxes) {
        const bool expected = c.type == kXFormSharpen || c.type == kXFormMirror;
        EXPECT_EQ(control<QCheckBox>(*editor, c.id)->isChecked(), expected) << c.id;
    }
    // Both sharpen edits go with one click.
    control<QCheckBox>(*editor, 1022)->click();
    EXPECT_EQ(countEdits(*editor->GetEditedItem(), kXFormSharpen), 0);
    EXPECT_EQ(countEdits(item, kXFormSharpen), 2) << "the caller's item is not the copy";
}

TEST_F(EditDlgTest, UncheckingMirrorMovesFixesPlacedOnTheMirroredPictureOnly)
{
    // Fix one is placed before the mirror and fix two after it. Once the mirror goes, the first
    // stays at (50, 10), and the second moves to x = 700, its place on the unmirrored 800-wide
    // picture.
    CAssetImage item = makeItem(writeEyePicture(800, 600, 400, 300));
    append<CXFormRedEye>(item).point = {50, 10};
    append<CXFormMirror>(item);
    append<CXFormRedEye>(item).point = {100, 20};
    auto editor = open(item);
    // 1024 is the mirror box; unchecking it removes the mirror and leaves only the two red-eye
    // edits.
    control<QCheckBox>(*editor, 1024)->click();

    const CAssetBase& copy = *editor->GetEditedItem();
    ASSERT_EQ(copy.edits.size(), 2u);
    EXPECT_EQ(static_cast<const CXFormRedEye&>(*copy.edits[0]).point, (platform::Point{50, 10}));
    EXPECT_EQ(static_cast<const CXFormRedEye&>(*copy.edits[1]).point, (platform::Point{700, 20}));
}

// A fix placed on the picture after a mirror and a quarter turn stays on the eye when the
// mirror goes, and when the turn changes.
TEST_F(EditDlgTest, RedEyeFixesStayOnTheEyeWhenEarlierMirrorsAndTurnsChange)
{
    // Picture 200 x 120, eye at (40, 30). Mirrored: (159, 30) (mirror maps x to 199 - x);
    // then turned a quarter (200 x 120 becomes 120 x 200, (x, y) -> (y, 199 - x)): (30, 40).
    CAssetImage item = makeItem(writeEyePicture(200, 120, 40, 30));
    append<CXFormMirror>(item);
    append<CXFormRotateCCW>(item).SetAngle(90);
    append<CXFormRedEye>(item).point = {30, 40};
    auto editor = open(item);
    CAssetBase& copy = *editor->GetEditedItem();
    ASSERT_EQ(redPixels(copy), 0) << "the fixture's fix sits on the eye";

    // If the fix did not move back when the mirror goes, the eye would render red again and the
    // count would be above 0.
    control<QCheckBox>(*editor, 1024)->click();
    EXPECT_EQ(redPixels(copy), 0) << "the fix followed the eye when the mirror went";

    control(*editor, 1114)->click();  // a further quarter turn left: the turn edit becomes 180
    ASSERT_EQ(countEdits(copy, kXFormRotateCCW), 1);
    EXPECT_EQ(static_cast<const CXFormRotateCCW*>(copy.FindEdit(kXFormRotateCCW))->degrees, 180);
    EXPECT_EQ(redPixels(copy), 0) << "the fix followed the eye through the turn";

    // Button 1115 turns the other way, and the fix must follow each of the two steps.
    control(*editor, 1115)->click();
    control(*editor, 1115)->click();  // back through 90 to none
    EXPECT_EQ(redPixels(copy), 0);
}

TEST_F(EditDlgTest, ZoomDragIsAbsoluteFromThePressPointAndStopsAtTheSmallestScale)
{
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    auto editor = open(item);
    QWidget* view = editor->ViewWindow();
    // Button 1021 chooses the zoom tool.
    control(*editor, 1021)->click();
    ASSERT_EQ(editor->CurrentTool(), CEditDlg::kZoomTool);

    // The press at x = 390 and the move to 190 are 200 pixels apart, half of the 400-wide view.
    // From scale 1.0 this gives 1.5.
    mouse(view, QEvent::MouseButtonPress, {390, 100}, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, {190, 100}, Qt::LeftButton);
    EXPECT_FLOAT_EQ(editor->Scale(), 1.5f);  // 200 to the left of the press on a 400-wide view
    // A move 450 pixels right of the press, more than the view's width, stops the scale at
    // kMinimumScale.
    mouse(view, QEvent::MouseMove, {390 + 400 + 50, 100}, Qt::LeftButton);
    EXPECT_FLOAT_EQ(editor->Scale(), CEditDlg::kMinimumScale);
    mouse(view, QEvent::MouseButtonRelease, {840, 100}, Qt::NoButton);

    // A new drag is measured from its own press point and not added to the last drag. A purely
    // vertical move has no horizontal distance and gives 1.0, even after the minimum was reached.
    mouse(view, QEvent::MouseButtonPress, {10, 100}, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, {10, 150}, Qt::LeftButton);
    EXPECT_FLOAT_EQ(editor->Scale(), 1.0f);
    mouse(view, QEvent::MouseButtonRelease, {10, 150}, Qt::NoButton);

    // The drag's result ends up in the copy's first zoom-turn-move edit.
    const auto* srt = static_cast<const CXFormSRT*>(editor->GetEditedItem()->FindFirstEdit(kXFormSRT));
    ASSERT_NE(srt, nullptr);
    EXPECT_FLOAT_EQ(srt->scale, 1.0f);
}

TEST_F(EditDlgTest, MoveAndRotateDragsSetTheOffsetsAndTheAngle)
{
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    auto editor = open(item);
    QWidget* view = editor->ViewWindow();

    // Button 1023 is the move tool. The drag ends 100 pixels left and 60 pixels down of its press.
    // That is 100/400 = 0.25 of the width and 60/300 = 0.2 of the height, with the signs the
    // editor gives them.
    control(*editor, 1023)->click();
    mouse(view, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, {100, 180}, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, {100, 210}, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, {100, 210}, Qt::NoButton);
    EXPECT_FLOAT_EQ(editor->OffsetX(), 0.25f);
    EXPECT_FLOAT_EQ(editor->OffsetY(), -0.2f);

    // The turning centre is the view's centre less the offsets: (200 - 100, 150 + 60).
    control(*editor, 1007)->click();
    struct Case {
        QPoint at;
        double angle;
    };
    // The angle runs from the turning centre to the pointer, with screen y downward read as up
    // being positive. Right of the centre gives 0, above gives pi/2, left gives pi, and below
    // gives -pi/2.
    const Case cases[] = {{{300, 210}, 0.0}, {{100, 110}, M_PI / 2}, {{0, 210}, M_PI}, {{100, 299}, -M_PI / 2}};
    for (const Case& c : cases) {
        mouse(view, QEvent::MouseButtonPress, c.at, Qt::LeftButton);
        EXPECT_NEAR(editor->Angle(), c.angle, 1e-5) << c.at.x() << "," << c.at.y();
        mouse(view, QEvent::MouseButtonRelease, c.at, Qt::NoButton);
    }
    // The last press, below the centre, leaves -pi/2 in the edit, and the move's offset is kept
    // beside it.
    const auto* srt = static_cast<const CXFormSRT*>(editor->GetEditedItem()->FindFirstEdit(kXFormSRT));
    ASSERT_NE(srt, nullptr);
    EXPECT_NEAR(srt->angle, -M_PI / 2, 1e-5);
    EXPECT_FLOAT_EQ(srt->offsetX, 0.25f);
}

TEST_F(EditDlgTest, ATurnDragKeepsTheSummedAreaTableUntilTheButtonIsReleased)
{
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    auto editor = open(item);
    auto& copy = dynamic_cast<CAssetImage&>(*editor->GetEditedItem());
    QWidget* view = editor->ViewWindow();
    control(*editor, 1007)->click();
    // Choosing the turn tool alone does not build the summed-area table.
    EXPECT_FALSE(copy.sat().isBuilt());

    // The table is built during the drag and stays built with freeSatAfterRender off until the
    // release.
    mouse(view, QEvent::MouseButtonPress, {300, 100}, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, {310, 150}, Qt::LeftButton);
    EXPECT_TRUE(copy.sat().isBuilt());
    EXPECT_FALSE(copy.freeSatAfterRender);
    // The white line from the centre (200, 150) to the pointer lies over the picture.
    EXPECT_EQ(dynamic_cast<platform::SurfaceWidget&>(*view).pixel(250, 150), 0xFFFFFFu);
    // A pixel ten rows above the line is not white, so the white comes from the line and not from
    // the picture.
    EXPECT_NE(dynamic_cast<platform::SurfaceWidget&>(*view).pixel(250, 140), 0xFFFFFFu);

    // Release frees the table and sets freeSatAfterRender, while the turn tool stays chosen.
    mouse(view, QEvent::MouseButtonRelease, {310, 150}, Qt::NoButton);
    EXPECT_FALSE(copy.sat().isBuilt());
    EXPECT_TRUE(copy.freeSatAfterRender);
    EXPECT_EQ(editor->CurrentTool(), CEditDlg::kRotateTool) << "the tool stays chosen";
}

TEST_F(EditDlgTest, PressingAToolWithoutADragGivesTheCopyItsZoomTurnMoveEdit)
{
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    // Zoom, turn and move each get a fresh editor. A click alone must add exactly one
    // zoom-turn-move edit, at scale 1 and angle 0.
    for (int id : {1021, 1007, 1023}) {
        auto editor = open(item);
        control(*editor, id)->click();
        const auto* srt = static_cast<const CXFormSRT*>(editor->GetEditedItem()->FindFirstEdit(kXFormSRT));
        ASSERT_NE(srt, nullptr) << id;
        EXPECT_EQ(srt->scale, 1.0f);
        EXPECT_EQ(srt->angle, 0.0f);
        EXPECT_EQ(countEdits(*editor->GetEditedItem(), kXFormSRT), 1);
    }
}

TEST_F(EditDlgTest, TheToolsStartFromAndChangeTheFirstZoomTurnMoveEditTheOneThatRenders)
{
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    // There are two zoom-turn-move edits, and the editor opens showing the first one's scale of 2.
    append<CXFormSRT>(item).scale = 2.0f;
    append<CXFormSRT>(item).scale = 3.0f;
    auto editor = open(item);
    EXPECT_FLOAT_EQ(editor->Scale(), 2.0f);

    QWidget* view = editor->ViewWindow();
    control(*editor, 1021)->click();
    // The press at 300 and the move to 200 are 100 pixels apart on the 400-wide view. Starting
    // from the first edit's 2.0 this gives 1.25, and the second edit keeps 3.0.
    mouse(view, QEvent::MouseButtonPress, {300, 100}, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, {200, 100}, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, {200, 100}, Qt::NoButton);
    const CAssetBase& copy = *editor->GetEditedItem();
    EXPECT_FLOAT_EQ(static_cast<const CXFormSRT&>(*copy.edits[0]).scale, 1.25f);
    EXPECT_FLOAT_EQ(static_cast<const CXFormSRT&>(*copy.edits[1]).scale, 3.0f);
}

TEST_F(EditDlgTest, RedEyeArmsOneClickInThePictureAndAnyOtherPressDisarmsIt)
{
    // A 400 x 300 picture fills the 400 x 300 view: view points are picture points.
    CAssetImage item = makeItem(writeEyePicture(400, 300, 120, 80));
    auto editor = open(item);
    CAssetBase& copy = *editor->GetEditedItem();
    QWidget* view = editor->ViewWindow();
    // The eye must render red before the fix, or the zero after it would prove nothing.
    ASSERT_GT(redPixels(copy), 0);

    // Button 1101 arms the red-eye tool with a cross cursor. One click on the eye centre adds a
    // single fix at that point and disarms the tool.
    control(*editor, 1101)->click();
    EXPECT_TRUE(editor->RedEyeArmed());
    EXPECT_EQ(view->cursor().shape(), Qt::CrossCursor);
    mouse(view, QEvent::MouseButtonPress, {120, 80}, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, {120, 80}, Qt::NoButton);
    EXPECT_FALSE(editor->RedEyeArmed());
    ASSERT_EQ(countEdits(copy, kXFormRedEye), 1);
    EXPECT_EQ(static_cast<const CXFormRedEye*>(copy.FindEdit(kXFormRedEye))->point, (platform::Point{120, 80}));
    EXPECT_EQ(redPixels(copy), 0);

    // After the tool is armed again, a press on the caption field 1025 disarms it, so the later
    // click in the view adds no fix.
    control(*editor, 1101)->click();
    mouse(control<QLineEdit>(*editor, 1025), QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton);
    EXPECT_FALSE(editor->RedEyeArmed());
    mouse(view, QEvent::MouseButtonPress, {10, 10}, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, {10, 10}, Qt::NoButton);
    EXPECT_EQ(countEdits(copy, kXFormRedEye), 1) << "a disarmed click adds nothing";
}

TEST_F(EditDlgTest, RestoreLeavesNoEditsSixUncheckedBoxesAndTheToolsAtTheirStart)
{
    // The item brings a despeckle edit. Sepia, mirror, a turn, brightness and a move drag add
    // more, giving at least five edits before the restore.
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    append<CXFormDespeckle>(item);
    auto editor = open(item);
    control<QCheckBox>(*editor, 1018)->click();
    control<QCheckBox>(*editor, 1024)->click();
    control(*editor, 1114)->click();
    control(*editor, 1124)->click();
    control(*editor, 1023)->click();
    QWidget* view = editor->ViewWindow();
    mouse(view, QEvent::MouseButtonPress, {200, 150}, Qt::LeftButton);
    mouse(view, QEvent::MouseMove, {100, 150}, Qt::LeftButton);
    mouse(view, QEvent::MouseButtonRelease, {100, 150}, Qt::NoButton);
    ASSERT_GE(editor->GetEditedItem()->edits.size(), 5u);

    // Button 1116 restores the picture. It removes every edit on the copy, including the despeckle
    // the item came with.
    control(*editor, 1116)->click();
    EXPECT_TRUE(editor->GetEditedItem()->edits.empty());
    for (const BoxCase& c : kBoxes)
        EXPECT_FALSE(control<QCheckBox>(*editor, c.id)->isChecked()) << c.id;
    EXPECT_EQ(editor->CurrentTool(), CEditDlg::kNoTool);
    EXPECT_EQ(editor->Scale(), 1.0f);
    EXPECT_EQ(editor->OffsetX(), 0.0f);
    EXPECT_FALSE(control(*editor, 1023)->isChecked());
}

TEST_F(EditDlgTest, TheCopyOnlyBoxShowsOnlyForACollectionItemWhoseCallerAskedForIt)
{
    // A stored item is one added to the main database before the editor opens.
    const std::string path = writeEyePicture(64, 48, 20, 20);
    struct Case {
        const char* name;
        bool stored;
        bool requested;
        bool shown;
    };
    const Case cases[] = {
        {"stored and asked for", true, true, true},
        {"outside the collection", false, true, false},
        {"not asked for", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the database so an earlier case's stored copy cannot make this case's item count
        // as stored.
        g_mainDB->Clear();
        CAssetImage item = makeItem(path);
        if (c.stored)
            g_mainDB->AddCopy(item);
        auto editor = open(item, c.requested);
        QCheckBox* box = control<QCheckBox>(*editor, 1142);
        EXPECT_EQ(box->isVisible(), c.shown);
        EXPECT_EQ(box->isChecked(), c.shown) << "a shown box starts checked";
        // Button 1 is OK. CopyOnlyResult must equal whether the box was shown, and a hidden box
        // reports false.
        control(*editor, 1)->click();
        EXPECT_EQ(editor->result(), CEditDlg::kResultOk);
        EXPECT_EQ(editor->CopyOnlyResult(), c.shown);
    }
}

TEST_F(EditDlgTest, OkWritesTopicCaptionAndRankIntoTheCopyAndCancelLeavesTheItemAsItWas)
{
    // A stored picture with topic Holiday gives the topic list a second entry to find.
    g_mainDB->AddCopy(*dbtests::picture(5, "Holiday", kRankOneStar));
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    append<CXFormSharpen>(item);

    // 1008 is Cancel and 1 is OK. Both rounds make the same changes to the copy before closing.
    for (int closeId : {1008, 1}) {
        auto editor = open(item);
        auto* topic = control<QComboBox>(*editor, 1120);
        EXPECT_EQ(topic->currentText(), QStringLiteral("Garden"));
        EXPECT_NE(topic->findText(QStringLiteral("Holiday")), -1);
        EXPECT_EQ(control<QLineEdit>(*editor, 1025)->text(), QStringLiteral("Roses"));
        EXPECT_TRUE(control<QRadioButton>(*editor, 1030)->isChecked());

        // 1040 is the throwaway rank. 1018 adds sepia and 1114 adds a turn, both on the copy only.
        control<QRadioButton>(*editor, 1040)->click();
        control<QCheckBox>(*editor, 1018)->click();
        control(*editor, 1114)->click();
        topic->setEditText(QStringLiteral("Holiday"));
        control<QLineEdit>(*editor, 1025)->setText(QStringLiteral("Tulips"));
        control(*editor, closeId)->click();

        const CAssetBase& copy = *editor->GetEditedItem();
        if (closeId == 1) {
            EXPECT_EQ(editor->result(), CEditDlg::kResultOk);
            EXPECT_EQ(copy.topic, "Holiday");
            EXPECT_EQ(copy.caption, "Tulips");
            EXPECT_EQ(copy.rank, kRankThrowAway);
        } else {
            EXPECT_EQ(editor->result(), CEditDlg::kResultCancel);
        }
        // Either way the caller's own item is untouched.
        EXPECT_EQ(item.topic, "Garden");
        EXPECT_EQ(item.caption, "Roses");
        EXPECT_EQ(item.rank, kRankTwoStars);
        ASSERT_EQ(item.edits.size(), 1u);
        EXPECT_EQ(item.edits[0]->GetType(), kXFormSharpen);
    }
}

TEST_F(EditDlgTest, TheBrightnessAndContrastButtonsMoveThePictureTheWayTheySay)
{
    // A dark grey left half and a light grey right half, filling the view.
    Img32 halves;
    ASSERT_TRUE(halves.Create(64, 48));
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            halves.setPixel(x, y, x < 32 ? 0x3C3C3C : 0xBEBEBE);
    const std::string path = root + "/../pictures/halves.bmp";
    testsupport::writeFile(path, "");
    ASSERT_TRUE(halves.SaveAs(path, Img32::kFormatBmp));
    halves.Free();

    struct Case {
        const char* name;
        int id;
        int darkMoves;   // the sign of the dark half's change
        int lightMoves;  // the sign of the light half's change
    };
    // Brightness moves both halves the same way. Contrast + spreads the halves apart and Contrast
    // - draws them together.
    const Case cases[] = {
        {"Brightness +", 1124, +1, +1},
        {"Brightness -", 1123, -1, -1},
        {"Contrast +", 1125, -1, +1},
        {"Contrast -", 1126, +1, -1},
    };
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CAssetImage item = makeItem(path);
        auto editor = open(item);
        auto& view = dynamic_cast<platform::SurfaceWidget&>(*editor->ViewWindow());
        // Reads the blue byte on the view's middle row. Both halves are grey, so one byte stands
        // for all three channels.
        const auto grey = [&](int x) { return int(view.pixel(x, kViewRect.height() / 2) & 0xFF); };
        const int dark = grey(kViewRect.width() / 4);
        const int light = grey(kViewRect.width() * 3 / 4);
        ASSERT_LT(dark, 100);
        ASSERT_GT(light, 150);
        // Each button is clicked three times, then only the sign of each half's change is
        // compared.
        for (int click = 0; click < 3; ++click)
            control(*editor, c.id)->click();
        EXPECT_EQ(sign(grey(kViewRect.width() / 4) - dark), c.darkMoves);
        EXPECT_EQ(sign(grey(kViewRect.width() * 3 / 4) - light), c.lightMoves);
    }
}

TEST_F(EditDlgTest, RankRadiosFollowTheItemsRankAndSetTheCopysRank)
{
    const std::string path = writeEyePicture(64, 48, 20, 20);
    // The six rank radios, in the order of ranks 0 to 4 and then 6. Rank 5 checks none of them.
    const int ids[] = {1033, 1029, 1030, 1031, 1032, 1040};
    struct Case {
        int rank;
        int checkedId;  // 0: none
    };
    const Case cases[] = {{0, 1033}, {1, 1029}, {2, 1030}, {3, 1031}, {4, 1032}, {5, 0}, {6, 1040}};
    for (const Case& c : cases) {
        CAssetImage item = makeItem(path);
        item.rank = c.rank;
        auto editor = open(item);
        for (int id : ids)
            EXPECT_EQ(control<QRadioButton>(*editor, id)->isChecked(), id == c.checkedId) << c.rank << " " << id;
    }
    CAssetImage item = makeItem(path);
    auto editor = open(item);
    // 1032 is the radio checked at rank 4. Choosing it sets the copy's rank and unchecks the
    // two-star radio 1030 the item started with.
    control<QRadioButton>(*editor, 1032)->click();
    EXPECT_EQ(editor->GetEditedItem()->rank, kRankBlueRibbon);
    EXPECT_FALSE(control<QRadioButton>(*editor, 1030)->isChecked());
}

TEST_F(EditDlgTest, SepiaChosenInTheEditorShowsInTheItemsOwnRenderingAfterOk)
{
    const std::string path = root + "/../pictures/flat.bmp";
    dbtests::writePicture(path, 40, 30, 0x646464);  // B = G = R = 100
    CAssetImage item = makeItem(path);
    auto editor = open(item);
    control<QCheckBox>(*editor, 1018)->click();
    control(*editor, 1)->click();
    ASSERT_EQ(editor->result(), CEditDlg::kResultOk);

    // The edited copy is taken into the item and the editor is dropped before rendering, so the
    // sepia must come from the item's own edits.
    item.CopyFrom(*editor->GetEditedItem());
    editor.reset();
    ASSERT_TRUE(item.PrepareDisplay(80, 60));
    EXPECT_EQ(item.displayImage.pixel(40, 30) & 0xFFFFFFu, 0x806C46u);  // red 128, green 108, blue 70
}

TEST_F(EditDlgTest, ThePictureIsDecodedOnceWhileTheEditorIsOpen)
{
    const std::string path = root + "/../pictures/flat.bmp";
    dbtests::writePicture(path, 40, 30, 0x646464);
    CAssetImage item = makeItem(path);
    auto editor = open(item);
    CAssetBase& copy = *editor->GetEditedItem();
    ASSERT_TRUE(copy.fullImage().hasPixels());
    // Keeps the decoded buffer's address, to show the same buffer is still used after all the
    // edits.
    const uint32_t* decoded = copy.fullImage().pixels();

    // Without its file the picture can only be edited from what was decoded at the start.
    std::filesystem::remove(path);
    // Sepia, sharpen and mirror boxes, then brightness, a turn and the zoom tool; none of them may
    // decode the file again.
    for (int id : {1018, 1022, 1024})
        control<QCheckBox>(*editor, id)->click();
    control(*editor, 1124)->click();
    control(*editor, 1115)->click();
    control(*editor, 1021)->click();
    EXPECT_EQ(copy.fullImage().pixels(), decoded);
    // The centre pixel must show the edits applied to the kept pixels, although the file itself is
    // gone.
    EXPECT_EQ(copy.displayImage.pixel(copy.displayImage.width() / 2, copy.displayImage.height() / 2) & 0xFFFFFFu,
              0x85714Bu);
}

TEST_F(EditDlgTest, ForbiddenCharactersInTheTopicAreCleanedWithAMessage)
{
    struct Case {
        const char* typed;
        const char* cleaned;
        bool found;
    };
    // found reports whether anything was changed. "Trip" is left as typed and reports false.
    const Case cases[] = {
        {"Trip", "Trip", false},     {"a/b", "a b", true},  {"a\\b|c", "a b c", true},
        {"Trip?", "Trip", true},     {"?*", " ", true},     {"<x>:\"", " x  ", true},
    };
    for (const Case& c : cases) {
        std::string text = c.typed;
        EXPECT_EQ(choose::cleanTopicText(text), c.found) << c.typed;
        EXPECT_EQ(text, c.cleaned) << c.typed;
    }

    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    auto editor = open(item);
    // Setting the edit text alone triggers the cleaning, which shows one message and leaves a
    // blank where the slash was.
    control<QComboBox>(*editor, 1120)->setEditText(QStringLiteral("Sea/Sun"));
    ASSERT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    EXPECT_EQ(testsupport::messageBoxes().texts[0],
              "The following characters cannot be used in the subject name: \\/?*:\"<>|");
    EXPECT_EQ(control<QComboBox>(*editor, 1120)->currentText(), QStringLiteral("Sea Sun"));
}

TEST_F(EditDlgTest, TheOpenerHandsTheEditsBackOnOkOnly)
{
    CAssetImage item = makeItem(writeEyePicture(64, 48, 20, 20));
    for (int closeId : {1008, 1}) {
        // The editor runs modal inside runImageEditor. The clicks are therefore queued on a zero
        // timer that fires inside its event loop and finds the editor as the active modal widget.
        QTimer::singleShot(0, [closeId] {
            auto* editor = dynamic_cast<CEditDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(editor, nullptr);
            editor->findChild<QCheckBox*>(QStringLiteral("1018"))->click();
            editor->findChild<QPushButton*>(QString::number(closeId))->click();
        });
        // Only OK brings the sepia edit back into the caller's item. The guid stays 77 either way.
        const shell::EditResult result = choose::runImageEditor(shell::EditRequest{&item, nullptr, false});
        EXPECT_EQ(result.result, closeId == 1 ? CEditDlg::kResultOk : CEditDlg::kResultCancel);
        EXPECT_EQ(countEdits(item, kXFormSepia), closeId == 1 ? 1 : 0);
        EXPECT_EQ(item.guid, dbtests::guidOf(77));
    }
}

}  // namespace
