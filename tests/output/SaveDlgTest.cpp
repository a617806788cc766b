// The save-and-share dialog driven through its controls: size classes and the estimate, exports
// that never replace a file, the mosaic file, quick save and the e-mail of the work area.

#include "OutputFixtures.h"
#include "PictureBombs.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "collection/CAssetBucketDB.h"
#include "collection/MainDbFile.h"
#include "output/CEMailDlg.h"
#include "output/CSaveDlg.h"
#include "output/Exports.h"
#include "shell/ScreenOpeners.h"
#include "shows/CSShowSettingsDlg.h"

namespace outputtests {
namespace {

// Drives the save-and-share dialog through its controls, which it finds by numeric object name,
// and checks the files, message boxes, file-picker requests and collection entries that result.
// The fixture fills the work area either with records that have only an edited size or with real
// picture files, and the test-support recorders capture what would otherwise be shown to the user.
// Static helpers of CSaveDlg (size classes, fitting, estimates) are checked directly. Dialog tests
// build a fresh CSaveDlg per case because each case's choices persist in the dialog.
constexpr uint32_t kRed = 0xE02020;
constexpr uint32_t kBlue = 0x2040E0;

// Looks a control up by its object name, the id written as decimal text; a missing control records
// a test failure and yields null.
template <typename Control>
Control* control(QWidget& dialog, int id)
{
    auto* found = dialog.findChild<Control*>(QString::number(id));
    EXPECT_TRUE(found) << "control " << id;
    return found;
}

// A missing control has already been reported by control(), so the click is simply skipped.
void click(QWidget& dialog, int id)
{
    if (auto* b = control<QAbstractButton>(dialog, id))
        b->click();
}

// Collects every item text of the combo box in order, so a whole list can be compared at once.
std::vector<std::string> entries(QComboBox* box)
{
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(box->itemText(i).toStdString());
    return out;
}

void chooseSize(QWidget& dialog, int index)
{
    auto* sizes = control<QComboBox>(dialog, 1073);
    // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so the
    // signal is raised by hand to run the dialog's handler as a user pick would.
    sizes->setCurrentIndex(index);
    emit sizes->activated(index);
}

// Builds an accepted picker result naming one file, with folder set to that file's folder, to be
// queued on the fake file picker.
platform::FileDialogResult chosenFile(const std::string& path)
{
    platform::FileDialogResult result;
    result.accepted = true;
    result.files = {path};
    result.folder = platform::folderOf(path);
    return result;
}

// Returns -1 when the file cannot be loaded; otherwise fills width and height and returns the
// pixel count.
int64_t pictureSize(const std::string& path, int& width, int& height)
{
    Img32 img;
    if (!img.LoadAny(path))
        return -1;
    width = img.width();
    height = img.height();
    img.Free();
    // Multiplies in 64 bits so a large picture cannot overflow, e.g. 50000 x 50000 =
    // 2,500,000,000, which is above the int range.
    return int64_t(width) * height;
}

// rfind with start 0 can only match at position 0, so this is a prefix test on the file's bytes; a
// shorter or empty file fails it.
bool isJpeg(const std::string& path) { return fileBytes(path).rfind("\xFF\xD8\xFF", 0) == 0; }

// Fixture shared by the dialog tests: it adds work-area content and reads back the recorded
// message boxes and the export folder.
class SaveDlgTest : public OutputTest {
protected:
    void TearDown() override
    {
        OutputTest::TearDown();
    }

    // Ten pictures of 1600 x 1200 that exist only as records (enough for the estimate).
    void fillWithRecords(int count = 10)
    {
        for (int i = 0; i < count; ++i) {
            // Each record gets a distinct name under the fixture folder but no file on disk, so
            // only its edited size feeds the estimate.
            CAssetImage item(folder + "/record" + std::to_string(i) + ".jpg");
            item.editedWidth = 1600;
            item.editedHeight = 1200;
            workArea.Add(item);
        }
    }

    // Joins the size label and the download-time label with " / ", the form the expectations below
    // are written in.
    std::string estimate(CSaveDlg& dialog)
    {
        return control<QLabel>(dialog, 1118)->text().toStdString() + " / " +
               control<QLabel>(dialog, 1132)->text().toStdString();
    }

    // Three pictures of 800 x 600 on disk.
    void addThreePictures()
    {
        for (int i = 0; i < 3; ++i)
            workArea.Add(pictureItem(folder + "/p" + std::to_string(i) + ".jpg", 800, 600));
    }

    // The texts of every message box shown so far, recorded instead of displayed; tests clear them
    // where one case must not see another's.
    const std::vector<std::string>& boxes() const { return testsupport::messageBoxes().texts; }
    // Files only, unlike allEntries, which the tests use when any leftover entry must count.
    std::vector<std::string> exported() const { return platform::listDirectory(exportFolder, platform::ListFlags::Files); }
};

// The two ways of saving the work area: one show file, or each picture a file of its own.
struct SaveKind {
    const char* name;
    bool separate;
};
// Iterated by the tests that run the same check for a show and for separate pictures.
constexpr SaveKind kSaveKinds[] = {{"show", false}, {"separate images", true}};

// Parsing is by word and ignores case and extra text; anything without a known word, including the
// empty string, maps to 4, and formatting an unknown class gives "Invalid".
TEST(SaveDlgSizes, ClassesParseAndFormat)
{
    struct Case {
        const char* text;
        int parsed;
    };
    for (const Case c : {Case{"Small (320 x 240)", 0}, Case{"MEDIUM", 1}, Case{"a large one", 2},
                         Case{"Original image size", 3}, Case{"huge", 4}, Case{"", 4}})
        EXPECT_EQ(CSaveDlg::ParseSizeClass(c.text), c.parsed) << c.text;
    EXPECT_EQ(CSaveDlg::FormatSizeClass(0, true), "Small (320 x 240)");
    EXPECT_EQ(CSaveDlg::FormatSizeClass(2, false), "Large");
    EXPECT_EQ(CSaveDlg::FormatSizeClass(3, true), "Original image size");
    // With true, the texts of classes 0 to 2 carry their pixel box, while the original size has
    // none to show.
    EXPECT_EQ(CSaveDlg::FormatSizeClass(7, true), "Invalid");
    // Every text with its size parses back to its class.
    for (int c = 0; c <= 3; ++c)
        EXPECT_EQ(CSaveDlg::ParseSizeClass(CSaveDlg::FormatSizeClass(c, true)), c);
}

// The fit scales, up or down, until the picture touches the box of its class, keeping its
// proportions.
TEST(SaveDlgSizes, FitItemSizeKeepsProportionsInsideTheBox)
{
    struct Case {
        const char* name;
        int width, height, sizeClass, fittedWidth, fittedHeight;
    };
    // E.g. portrait in Medium's 640 x 480 box: height is the limit, so 1200 x 480 / 1600 = 360
    // wide; a 500 square grows to 768 in Large's 1024 x 768 box.
    const Case cases[] = {
        {"4:3 landscape, Medium", 1600, 1200, 1, 640, 480},
        {"portrait, Medium", 1200, 1600, 1, 360, 480},
        {"wide, Small", 2000, 1000, 0, 320, 160},
        {"square, Large", 500, 500, 2, 768, 768},
        {"full size keeps the edited size", 4000, 3000, 3, 4000, 3000},
        {"unknown size", 0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        CAssetImage item;
        item.editedWidth = c.width;
        item.editedHeight = c.height;
        const CSaveDlg::PictureSize fitted = CSaveDlg::FitItemSize(item, c.sizeClass);
        EXPECT_EQ(fitted.width, c.fittedWidth) << c.name;
        EXPECT_EQ(fitted.height, c.fittedHeight) << c.name;
    }
}

// One record is enough for the dialog to build its labels.
TEST_F(SaveDlgTest, TheQuickSaveHintNamesTheButtonThatDoesIt)
{
    fillWithRecords(1);
    CSaveDlg dialog(&workArea);
    std::string hint;
    // The hint is found by its text, not by id, so any label mentioning QuickSave will do.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("QuickSave")))
            hint = label->text().toStdString();
    }
    // The button of the USE screen's settings dialog, by its own text, and where it files.
    EXPECT_NE(hint.find(std::string("Settings on the USE screen, then ") + CSShowSettingsDlg::kQuickSaveText),
              std::string::npos)
        << hint;
    EXPECT_NE(hint.find("_Slideshow"), std::string::npos) << hint;
}

// Ten records of 1600 x 1200 make the totals, e.g. Small's 200 KB is 20 KB per picture.
TEST_F(SaveDlgTest, EstimatesReadAsTheTableSays)
{
    fillWithRecords();
    CAssetBucketDB& list = *workArea.GetBucket();
    struct Case {
        const char* name;
        int kind, sizeClass;
        const char* size;
        const char* minutes;
    };
    const Case cases[] = {
        {"Small", CSaveDlg::kSlideShow, 0, "200 KB", " 1 minute"},
        {"Medium", CSaveDlg::kSlideShow, 1, "600 KB", " 1 minute"},
        {"Large, separate images", CSaveDlg::kSeparateImages, 2, "1.5 MB", " 4 minutes"},
        {"Large, a show", CSaveDlg::kSlideShow, 2, "1.4 MB", " 3 minutes"},
        // 1600 x 1200 = 1,920,000 pixels: 375 KB each.
        {"full size", CSaveDlg::kSeparateImages, 3, "3.7 MB", " 9 minutes"},
    };
    for (const Case& c : cases) {
        // The same kilobyte figure feeds both texts, so each row checks both renderings of one
        // estimate.
        const int64_t kb = CSaveDlg::EstimateKilobytes(list, c.kind, c.sizeClass);
        EXPECT_EQ(CSaveDlg::SizeText(kb), c.size) << c.name;
        EXPECT_EQ(CSaveDlg::DownloadText(kb), std::string("Estimated download time on a 56K modem: ") + c.minutes)
            << c.name;
    }

    // 3 MB of music counts for a show, not for separate pictures, and not when it cannot be read.
    testsupport::writeFile(folder + "/music.mp3", std::string(3145728, 'm'));
    // 3,145,728 bytes is 3072 KB; with the 200 KB of Small pictures that makes the 3272 below.
    list.SetAudioFile(folder + "/music.mp3");
    const int64_t withMusic = CSaveDlg::EstimateKilobytes(list, CSaveDlg::kSlideShow, 0);
    EXPECT_EQ(withMusic, 3272);
    EXPECT_EQ(CSaveDlg::SizeText(withMusic), "3.2 MB");
    EXPECT_EQ(CSaveDlg::DownloadText(withMusic), "Estimated download time on a 56K modem:  8 minutes");
    // Separate pictures carry no music, so the audio file leaves the estimate at the pictures' 200
    // KB.
    EXPECT_EQ(CSaveDlg::EstimateKilobytes(list, CSaveDlg::kSeparateImages, 0), 200);
    // An audio file that cannot be read adds nothing.
    list.SetAudioFile(folder + "/gone.mp3");
    EXPECT_EQ(CSaveDlg::EstimateKilobytes(list, CSaveDlg::kSlideShow, 0), 200);
}

// The dialog opens on a slide show at Medium, with a tile width of 100 and an image width of 3000
// filled in.
TEST_F(SaveDlgTest, OriginalSizeIsOfferedOnlyForSeparateImages)
{
    fillWithRecords();
    CSaveDlg dialog(&workArea);
    EXPECT_EQ(control<QLineEdit>(dialog, 1074)->text(), "3000");
    EXPECT_EQ(control<QLineEdit>(dialog, 1072)->text(), "100");
    auto* sizes = control<QComboBox>(dialog, 1073);
    EXPECT_EQ(entries(sizes), (std::vector<std::string>{"Small (320 x 240)", "Medium (640 x 480)", "Large (1024 x 768)"}));
    EXPECT_EQ(sizes->currentIndex(), 1);
    EXPECT_TRUE(control<QRadioButton>(dialog, 1134)->isChecked());
    EXPECT_EQ(estimate(dialog), "600 KB / Estimated download time on a 56K modem:  1 minute");

    // Choosing separate images adds the original size as a fourth class and disables and clears
    // the three show-kind radio buttons.
    click(dialog, 1142);
    EXPECT_EQ(entries(sizes).size(), 4u);
    EXPECT_EQ(entries(sizes).back(), "Original image size");
    for (int id : {1134, 1136, 1135}) {
        EXPECT_FALSE(control<QRadioButton>(dialog, id)->isEnabled()) << id;
        EXPECT_FALSE(control<QRadioButton>(dialog, id)->isChecked()) << id;
    }
    // Picking the fourth entry switches the estimate to the full-size row of the table test.
    chooseSize(dialog, 3);
    EXPECT_EQ(dialog.sizeClass, CSaveDlg::kFullSize);
    EXPECT_EQ(estimate(dialog), "3.7 MB / Estimated download time on a 56K modem:  9 minutes");

    // Leaving separate images drops the original size; since it can no longer be chosen, Medium
    // becomes current again and the slide show kind is checked once more.
    click(dialog, 1143);
    EXPECT_EQ(entries(sizes).size(), 3u);
    EXPECT_EQ(sizes->currentIndex(), 1);
    EXPECT_EQ(dialog.sizeClass, CSaveDlg::kMedium);
    EXPECT_EQ(dialog.saveKind, CSaveDlg::kSlideShow);
    EXPECT_TRUE(control<QRadioButton>(dialog, 1134)->isChecked());
    EXPECT_TRUE(control<QRadioButton>(dialog, 1136)->isEnabled());

    click(dialog, 1136);
    chooseSize(dialog, 2);
    // Button 1 closes the dialog with kResultDone, keeping the chosen kind and size, whose width
    // is read back as 1024 for Large.
    click(dialog, 1);
    EXPECT_EQ(dialog.result(), CSaveDlg::kResultDone);
    EXPECT_EQ(dialog.saveKind, CSaveDlg::kTileGame);
    EXPECT_EQ(dialog.sizeClass, CSaveDlg::kLarge);
    EXPECT_EQ(dialog.sizeWidth, 1024);
}

// The target picture is 160 x 120; each case sets the tile width and image width fields and asks
// for a mosaic.
TEST_F(SaveDlgTest, MosaicFieldsAreCheckedBeforeAnythingIsAsked)
{
    workArea.Add(pictureItem(folder + "/target.jpg", 160, 120));
    struct Case {
        const char* tile;
        const char* width;
        bool picture;
        const char* message;  // nullptr: accepted (the file dialog is asked)
    };
    const Case cases[] = {
        {"0", "3000", true, "Tile width and image width must be greater than zero."},
        {"100", "", true, "Tile width and image width must be greater than zero."},
        {"9", "3000", true, "The tile width is not valid.\nIt must be no less than 10 and no more than the image width."},
        {"3001", "3000", true, "The tile width is not valid.\nIt must be no less than 10 and no more than the image width."},
        {"3000", "3000", true, nullptr},
        {"10", "3000", true, nullptr},
        {"100", "3000", false, "You must have an image in the work area frame to make a mosaic."},
    };
    // An empty display stands for a work area with no picture, for the last case.
    CBucketDisplay empty;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tile) + " / " + c.width);
        CSaveDlg dialog(c.picture ? &workArea : &empty);
        // Both recorders are cleared so each case sees only its own boxes and picker requests.
        testsupport::messageBoxes().texts.clear();
        testsupport::filePicker().requests.clear();
        control<QLineEdit>(dialog, 1072)->setText(c.tile);
        control<QLineEdit>(dialog, 1074)->setText(c.width);
        click(dialog, 1148);
        if (c.message) {
            EXPECT_EQ(boxes(), std::vector<std::string>{c.message});
            EXPECT_TRUE(testsupport::filePicker().requests.empty());
        } else {
            EXPECT_TRUE(boxes().empty());  // the picker's script is empty: cancelled, nothing saved
            ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
            EXPECT_EQ(testsupport::filePicker().requests[0].defaultSuffix, "bmp");
            EXPECT_EQ(testsupport::filePicker().requests[0].startFolder, exportFolder);
        }
    }
}

// The tile pictures are solid red and solid blue, and the target is red over blue, so the mosaic's
// halves reveal its orientation.
TEST_F(SaveDlgTest, MosaicFileIsRoundedUpToWholeTilesUprightAndNeverOverAnotherFile)
{
    addPicture(kRed, kRed, kRed);
    addPicture(kBlue, kBlue, kBlue);
    writeThumbnails();
    workArea.Add(pictureItem(folder + "/target.bmp", 160, 120, "Trip", kRed, kBlue));
    const std::string wanted = exportFolder + "/mosaic.bmp";
    // A file already takes the chosen name; the dialog must save beside it, not over it.
    testsupport::writeFile(wanted, "an older file");
    testsupport::filePicker().results.push_back(chosenFile(wanted));

    CSaveDlg dialog(&workArea);
    click(dialog, 1148);

    // The older file keeps its bytes and the mosaic gets the next free name with "_2".
    EXPECT_EQ(fileBytes(wanted), "an older file");
    const std::string written = exportFolder + "/mosaic_2.bmp";
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "A file of that name already exists, so the new file was saved as:\n" + written});
    Img32 mosaic;
    ASSERT_TRUE(mosaic.LoadAny(written));
    // 3000 x 2250 raised to whole tiles of 100.
    EXPECT_EQ(mosaic.width(), 3000);
    // 160 x 120 at 3000 wide gives 2250 high, i.e. 22.5 tiles of 100, rounded up to 23 tiles,
    // which is 2300.
    EXPECT_EQ(mosaic.height(), 2300);
    // A pixel counts as red when its red channel (bits 16 to 23) is high and its blue (bits 0 to
    // 7) low, and as blue the other way round.
    auto reddish = [](uint32_t p) { return (p >> 16 & 0xFF) > 150 && (p & 0xFF) < 120; };
    auto bluish = [](uint32_t p) { return (p & 0xFF) > 150 && (p >> 16 & 0xFF) < 120; };
    EXPECT_TRUE(reddish(mosaic.pixel(1500, 500)));
    EXPECT_TRUE(bluish(mosaic.pixel(1500, 1800)));
    mosaic.Free();
    EXPECT_EQ(allEntries(exportFolder), (std::vector<std::string>{"mosaic.bmp", "mosaic_2.bmp"}));
}

// Saving a mosaic shows its progress in the dialog, and leaves the dialog as large as it was:
// the counts never widen it, and the progress rows go again with the work.
TEST_F(SaveDlgTest, TheDialogKeepsItsSizeThroughAMosaicsProgress)
{
    // The same red and blue tiles and red-over-blue target as the mosaic file test, here to watch
    // the dialog while it works.
    addPicture(kRed, kRed, kRed);
    addPicture(kBlue, kBlue, kBlue);
    writeThumbnails();
    workArea.Add(pictureItem(folder + "/target.bmp", 160, 120, "Trip", kRed, kBlue));
    testsupport::filePicker().results.push_back(chosenFile(exportFolder + "/mosaic.bmp"));
    CSaveDlg dialog(&workArea);
    // The dialog is shown and events processed first so its size has settled before it is
    // measured.
    dialog.show();
    QApplication::processEvents();
    const QSize before = dialog.size();
    QSize during;
    QString said;
    // A zero-interval timer fires each time the event loop runs, which happens during the click's
    // work, so it can sample the progress line while the mosaic is made.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* text = dialog.findChild<QLabel*>("progressText");
        if (text && text->isVisible() && !text->text().isEmpty()) {
            during = dialog.size();
            said = text->text();
        }
    });
    watch.start(0);
    click(dialog, 1148);
    watch.stop();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Making the mosaic: "))) << said.toStdString();
    EXPECT_EQ(during.width(), before.width()) << "the counts do not widen the dialog";
    // Pending layout events are processed so the dialog can return to its size once the progress
    // rows are hidden.
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), before) << "and it is its old size once the work is done";
    EXPECT_EQ(boxes(), std::vector<std::string>{"Mosaic file saved."});
}

// "Saving N of M..." counts the items from 1 to M as each is saved, in the dialog's progress
// line, with the bar beside it.
TEST_F(SaveDlgTest, TheSavesProgressCountsFromOneToTheWhole)
{
    // Three pictures on disk give a count of three for both kinds.
    addThreePictures();
    for (const SaveKind& c : kSaveKinds) {
        SCOPED_TRACE(c.name);
        CSaveDlg dialog(&workArea);
        dialog.show();
        if (c.separate)
            click(dialog, 1142);
        // For separate images the picker returns a folder with no files, so the pictures go into
        // the export folder.
        platform::FileDialogResult target = chosenFile(exportFolder + "/" + c.name + ".qvr");
        if (c.separate) {
            target.files.clear();
            target.folder = exportFolder;
        }
        testsupport::filePicker().results.push_back(target);
        std::vector<std::string> said;
        bool barFollows = true;
        QTimer watch;
        // Each sample records a progress line only when it differs from the last one seen, so the
        // lines are compared once each.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* text = dialog.findChild<QLabel*>("progressText");
            auto* bar = dialog.findChild<QProgressBar*>("progress");
            if (!text || !bar || !text->isVisible() || text->text().isEmpty())
                return;
            const std::string line = text->text().toStdString();
            // E.g. when "Saving 2 of 3..." first shows, said has two lines and the bar must read 1
            // of 3; a single wrong sample turns barFollows false for good.
            if (said.empty() || said.back() != line) {
                said.push_back(line);
                // "Saving N of M...": N - 1 items are saved, the bar shows as many of M.
                barFollows = barFollows && bar->maximum() == 3 && bar->value() == int(said.size()) - 1;
            }
        });
        watch.start(0);
        click(dialog, 1007);
        watch.stop();
        EXPECT_EQ(said, (std::vector<std::string>{"Saving 1 of 3...", "Saving 2 of 3...", "Saving 3 of 3..."}));
        EXPECT_TRUE(barFollows);
    }
}

// A picture three times as tall as wide, at the image width set below, gives a side over the cap.
TEST_F(SaveDlgTest, MosaicLargerThanTheCapIsRefused)
{
    workArea.Add(pictureItem(folder + "/tall.jpg", 100, 300));
    testsupport::filePicker().results.push_back(chosenFile(exportFolder + "/big.bmp"));
    CSaveDlg dialog(&workArea);
    control<QLineEdit>(dialog, 1074)->setText("8000");  // 8000 x 24000
    click(dialog, 1148);
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "The mosaic would be too large. It can be at most 20000 pixels on each side."});
    EXPECT_FALSE(platform::pathExists(exportFolder + "/big.bmp"));
}

// Two pictures named IMG.jpg from different folders, a PNG and a video check the naming, the
// format and the copying of non-pictures.
TEST_F(SaveDlgTest, SeparateImagesArriveAsJpegFilesUnderTheirOwnNamesBesideEachOther)
{
    workArea.Add(pictureItem(root + "/Holiday/Unranked/IMG.jpg", 1600, 1200, "Holiday"));
    workArea.Add(pictureItem(root + "/Garden/Unranked/IMG.jpg", 800, 600, "Garden"));
    const std::string png = folder + "/scan.png";
    // The PNG is written as red and blue halves at 1600 x 1200, so its export is fitted by Medium
    // to 640 x 480.
    writeHalves(png, 1600, 1200, kRed, kBlue, Img32::kFormatPng);
    workArea.Add(pictureItem(png, 1600, 1200));
    testsupport::writeFile(folder + "/clip.avi", "RIFF video bytes");
    CAssetVideo video(folder + "/clip.avi");
    workArea.Add(video);
    // Kept to show later that saving into the original's folder leaves it untouched.
    const std::string original = fileBytes(root + "/Holiday/Unranked/IMG.jpg");

    CSaveDlg dialog(&workArea);
    click(dialog, 1142);  // Medium stays chosen
    platform::FileDialogResult target;
    target.accepted = true;
    target.folder = exportFolder;
    testsupport::filePicker().results.push_back(target);
    click(dialog, 1007);

    // Same names get "_2" rather than overwriting, the PNG becomes a JPEG under its own stem, and
    // the video is copied as it is.
    EXPECT_EQ(exported(), (std::vector<std::string>{"clip.avi", "IMG.jpg", "IMG_2.jpg", "scan.jpg"}));
    int width = 0, height = 0;
    for (const char* name : {"IMG.jpg", "IMG_2.jpg", "scan.jpg"})
        EXPECT_TRUE(isJpeg(exportFolder + "/" + name)) << name;
    ASSERT_GT(pictureSize(exportFolder + "/scan.jpg", width, height), 0);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(fileBytes(exportFolder + "/clip.avi"), "RIFF video bytes");
    EXPECT_TRUE(boxes().empty());

    // Into the folder of an original: the original stays as it was.
    target.folder = root + "/Holiday/Unranked";
    // The same picker result is queued again with the original's folder; the new picture takes
    // IMG_2.jpg there.
    testsupport::filePicker().results.push_back(target);
    click(dialog, 1007);
    EXPECT_EQ(fileBytes(root + "/Holiday/Unranked/IMG.jpg"), original);
    EXPECT_TRUE(isJpeg(root + "/Holiday/Unranked/IMG_2.jpg"));
}

// An export renders the picture at the size asked: at its own size a small file that claims a
// huge picture is refused before anything is decoded, at the large size it comes out small; a
// camera's photograph exports whole at its own size.
TEST_F(SaveDlgTest, APictureBombExportsSmallOrNotAtAllAndALargePhotoWhole)
{
    // Builds an image item for a file with the edited size set, as the work area would hold it.
    auto itemOf = [](const std::string& path, int width, int height) {
        CAssetImage item(path);
        item.editedWidth = width;
        item.editedHeight = height;
        return item;
    };
    const CAssetImage bomb = itemOf(testsupport::flatPngBombPath(), testsupport::kFlatBombSide, testsupport::kFlatBombSide);
    {
        testsupport::PictureMemoryProbe probe;
        // At full size the fit keeps the item's own size, so the whole declared picture would have
        // to be made.
        const CSaveDlg::PictureSize own = CSaveDlg::FitItemSize(bomb, CSaveDlg::kFullSize);
        EXPECT_FALSE(output::exportPictureAsJpeg(bomb, own.width, own.height, exportFolder));
        // The probe's peak must stay below 8 MB (8 << 20 bytes), so the refusal comes before the
        // picture is decoded.
        EXPECT_LT(probe.peakBytes(), int64_t(8) << 20);
    }
    {
        testsupport::PictureMemoryProbe probe;
        const CSaveDlg::PictureSize large = CSaveDlg::FitItemSize(bomb, CSaveDlg::kLarge);
        const auto written = output::exportPictureAsJpeg(bomb, large.width, large.height, exportFolder);
        ASSERT_TRUE(written);
        int width = 0, height = 0;
        // The written file has exactly the fitted pixel count, so the large size is honoured even
        // from the oversized source.
        EXPECT_EQ(pictureSize(*written, width, height), int64_t(large.width) * large.height);
        EXPECT_LT(probe.peakBytes(), int64_t(32) << 20) << "a picture of the large size, from a decode of twice that";
    }
    const CAssetImage photo = itemOf(testsupport::largePhotoPath(), testsupport::kLargePhotoWidth,
                                     testsupport::kLargePhotoHeight);
    const auto written = output::exportPictureAsJpeg(photo, photo.editedWidth, photo.editedHeight, exportFolder);
    ASSERT_TRUE(written);
    Img32 saved;
    ASSERT_TRUE(saved.LoadAny(*written));
    EXPECT_EQ(saved.width(), testsupport::kLargePhotoWidth);
    EXPECT_EQ(saved.height(), testsupport::kLargePhotoHeight);
    // Stripe contrast above 100 in the saved photo shows its detail came through at full size.
    EXPECT_GT(testsupport::stripeContrast(saved.pixels(), saved.width(), saved.height(), testsupport::kStripesLeft,
                                          testsupport::kStripesTop),
              100);
    saved.Free();
}

// A tile game chosen with 1136 is saved to a name that is already taken.
TEST_F(SaveDlgTest, ShowSavedToAChosenFileTakesTheKindAndAFreeName)
{
    workArea.Add(pictureItem(folder + "/a.jpg", 800, 600));
    workArea.Add(pictureItem(folder + "/b.jpg", 600, 800));
    const std::string wanted = exportFolder + "/Trip.qvr";
    // The existing file must keep its bytes and the show must take "_2".
    testsupport::writeFile(wanted, "someone's show");
    testsupport::filePicker().results.push_back(chosenFile(wanted));

    CSaveDlg dialog(&workArea);
    click(dialog, 1136);
    click(dialog, 1007);

    ASSERT_EQ(testsupport::filePicker().requests.size(), 1u);
    // The picker is not asked to confirm overwriting, since the dialog never writes over a file.
    EXPECT_FALSE(testsupport::filePicker().requests[0].confirmOverwrite);
    EXPECT_EQ(fileBytes(wanted), "someone's show");
    const std::string written = exportFolder + "/Trip_2.qvr";
    EXPECT_EQ(boxes(), std::vector<std::string>{
                           "A file of that name already exists, so the new file was saved as:\n" + written});
    CAssetBucketDB readBack;
    ASSERT_TRUE(readBack.ReadPackage(written));
    EXPECT_EQ(readBack.GetCount(), 2);
    // The kind chosen in the dialog is stored in the package.
    EXPECT_EQ(readBack.showKind, kShowTileGame);
    // Entered into the collection, and the collection saved.
    EXPECT_GE(g_mainDB->FindByPath(written), 0);
    EXPECT_TRUE(platform::isRegularFile(tree->dataFolder + "/maindb.kvd"));
}

// For each kind, a cancel clicked during the export must leave the export folder empty and the
// dialog usable.
TEST_F(SaveDlgTest, CancelledExportLeavesNothingBehind)
{
    addThreePictures();
    for (const SaveKind& c : kSaveKinds) {
        SCOPED_TRACE(c.name);
        CSaveDlg dialog(&workArea);
        if (c.separate)
            click(dialog, 1142);
        platform::FileDialogResult target = chosenFile(exportFolder + "/show.qvr");
        if (c.separate)
            target.files.clear();
        testsupport::filePicker().results.push_back(target);
        // The click lands while the export's first step delivers events.
        QTimer::singleShot(0, [&dialog] {
            // Runs from the event loop the export drives, so the cancel button must already be
            // visible; a failed assert only ends this lambda.
            auto* cancel = dialog.findChild<QPushButton*>("cancelWork");
            ASSERT_TRUE(cancel && !cancel->isHidden());
            cancel->click();
        });
        // The save button is clicked after the single shot is queued, so the cancel lands inside
        // this call.
        click(dialog, 1007);
        EXPECT_TRUE(allEntries(exportFolder).empty());
        EXPECT_TRUE(boxes().empty());
        // Save is enabled again after the cancelled work.
        EXPECT_TRUE(control<QPushButton>(dialog, 1007)->isEnabled());
    }
}

// Both pictures have the topic "Beach", which names the quick-saved show; the second round finds
// Beach.qvr taken.
TEST_F(SaveDlgTest, QuickSaveFilesTheShowUnderItsTopicBesideAnEarlierOne)
{
    workArea.Add(pictureItem(folder + "/a.jpg", 800, 600, "Beach"));
    workArea.Add(pictureItem(folder + "/b.jpg", 800, 600, "Beach"));
    const std::string shows = root + "/" + tree->GetFolderName(CDirTree::kSlideshowFolder);
    for (int round = 0; round < 2; ++round) {
        CSaveDlg dialog(&workArea);
        // Quick save needs no picker; it writes straight into the slideshow folder of the tree.
        click(dialog, 1133);
        EXPECT_EQ(dialog.result(), CSaveDlg::kResultDone);
        // Round 0 writes Beach.qvr, round 1 Beach_2.qvr beside it.
        const std::string name = round == 0 ? "/Beach.qvr" : "/Beach_2.qvr";
        EXPECT_EQ(boxes().back(), "The slideshow is saved in your collection as:\n" + shows + name)
            << "the user is told what was saved, and where";
    }
    EXPECT_EQ(platform::listDirectory(shows, platform::ListFlags::Files),
              (std::vector<std::string>{"Beach.qvr", "Beach_2.qvr"}));
    // The shows and the work area's pictures are in the collection now.
    EXPECT_GE(g_mainDB->FindByPath(shows + "/Beach.qvr"), 0);
    EXPECT_GE(g_mainDB->FindByPath(shows + "/Beach_2.qvr"), 0);
    EXPECT_GE(g_mainDB->FindByPath(folder + "/a.jpg"), 0);
}

// The file transport writes each message as a file in the export folder, so its recipients, body
// and attachments can be read back.
TEST_F(SaveDlgTest, EmailSendsTheExportsOfTheChosenKindWithTheFooter)
{
    chooseTransport("file");
    workArea.Add(pictureItem(folder + "/a.jpg", 800, 600));
    workArea.Add(pictureItem(root + "/Garden/a.png", 800, 600));
    struct Case {
        const char* name;
        int kindButton;
        const char* message;
        std::vector<std::string> attachments;
    };
    const Case cases[] = {
        {"a tile game", 1136, "Have a go", {"slideshow.qvr"}},
        {"separate pictures, no message", 1142, "", {"a.jpg", "a_2.jpg"}},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::messageBoxes().texts.clear();
        CSaveDlg dialog(&workArea);
        click(dialog, c.kindButton);
        // Registered before the click, it fills and accepts the e-mail dialog when that opens
        // modally during the share button's work.
        whenModal<CEMailDlg>([&](CEMailDlg& mail) {
            control<QPlainTextEdit>(mail, 1025)->setPlainText("a@x.org; b@y.org");
            control<QLineEdit>(mail, 1072)->setText(QStringLiteral("Trip"));
            control<QPlainTextEdit>(mail, 1111)->setPlainText(c.message);
            click(mail, 1);
        });
        click(dialog, 1023);

        // sent is 0 for the first case, giving Trip.eml; the second finds that name taken and gets
        // Trip_2.eml.
        const std::string message = exportFolder + "/Trip" + (sent++ ? "_2" : "") + ".eml";
        ASSERT_TRUE(platform::isRegularFile(message));
        const QJsonObject mail = parseMail(message);
        EXPECT_EQ(mail["to"].toArray().size(), 2);
        std::string body = text(mail["text"]);
        // Carriage returns are removed so the body can be compared with plain newlines.
        for (size_t at = body.find('\r'); at != std::string::npos; at = body.find('\r'))
            body.erase(at, 1);
        // The message, even an empty one, is followed by three newlines before the footer text
        // begins.
        EXPECT_EQ(body.substr(0, body.find("Get")),
                  std::string(c.message) + "\n\n\n");
        EXPECT_NE(body.find("Get the free Quorvane slideshow player and Lullen at https://quorvane.example"),
                  std::string::npos);
        const QJsonArray files = mail["attachments"].toArray();
        ASSERT_EQ(size_t(files.size()), c.attachments.size());
        for (size_t i = 0; i < c.attachments.size(); ++i) {
            const std::string name = c.attachments[i];
            EXPECT_EQ(text(files[int(i)].toObject()["filename"]), name);
            // Each attachment's hash must match the file left in the export folder, so the mail
            // carries exactly what was saved.
            EXPECT_EQ(text(files[int(i)].toObject()["sha256"]), sha256(fileBytes(exportFolder + "/" + name)));
        }
    }
    // The show went out as the kind chosen in the dialog; the work area's list is a slide show again.
    CAssetBucketDB show;
    ASSERT_TRUE(show.ReadPackage(exportFolder + "/slideshow.qvr"));
    EXPECT_EQ(show.showKind, kShowTileGame);
    // The tile-game kind applies only to the exported show; the work area's own list is back to a
    // slide show.
    EXPECT_EQ(workArea.GetBucket()->showKind, kShowSlideShow);
}

// An e-mail that is cancelled, or cannot go, leaves nothing of what was saved for it: no show or
// picture in "_Export", and no show in the collection (a show joins it as it is written).
TEST_F(SaveDlgTest, AnEmailThatDoesNotGoLeavesNothingBehind)
{
    // One picture under the fixture folder and one under Garden, the same mix as the sending test,
    // for both kinds.
    workArea.Add(pictureItem(folder + "/a.jpg", 800, 600));
    workArea.Add(pictureItem(root + "/Garden/a.png", 800, 600));
    struct Case {
        const char* name;
        int kindButton;
        const char* transport;
        const char* to;  // null: the e-mail is cancelled
        std::vector<std::string> boxes;
    };
    const Case cases[] = {
        {"a show, cancelled", 1136, "file", nullptr, {}},
        {"separate pictures, cancelled", 1142, "file", nullptr, {}},
        {"a show sendmail refuses", 1134, "sendmail", "a@x.org", {"Could not send mail message."}},
        {"separate pictures, no names", 1142, "file", "", {"There were no names on the 'To' line."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseTransport(c.transport);
        // The fake sendmail is installed for every case, though only the case that picks the
        // sendmail transport uses it.
        installFakeSendmail(1);
        testsupport::messageBoxes().texts.clear();
        // The collection's count before the case, to show that no show stays in it afterwards.
        const int stored = g_mainDB->GetCount();
        bool asked = false;
        CSaveDlg dialog(&workArea);
        click(dialog, c.kindButton);
        whenModal<CEMailDlg>([&](CEMailDlg& mail) {
            asked = true;
            // Checked inside the e-mail dialog: the saved files exist then and must be gone after
            // it.
            EXPECT_FALSE(exported().empty()) << "the attachments are saved before the e-mail is written";
            if (!c.to) {
                click(mail, 2);
                return;
            }
            control<QPlainTextEdit>(mail, 1025)->setPlainText(QString::fromUtf8(c.to));
            click(mail, 1);
        });
        click(dialog, 1023);
        EXPECT_TRUE(asked);
        // The export folder ends empty whether the e-mail was cancelled, refused or had no
        // recipients.
        EXPECT_TRUE(allEntries(exportFolder).empty());
        EXPECT_EQ(g_mainDB->GetCount(), stored) << "the collection is as it was";
        EXPECT_LT(g_mainDB->FindByPath(exportFolder + "/slideshow.qvr"), 0);
        EXPECT_EQ(boxes(), c.boxes);
    }
    // The collection's file was saved without the shows.
    EXPECT_FALSE(g_mainDB->HasUnsavedChanges());
    const assetdb::MainDbContents saved = assetdb::loadMainDb(tree->dataFolder + "/maindb.kvd", root);
    // No item of the saved collection file lies under the export folder; rfind at 0 is a prefix
    // test.
    for (const auto& item : saved.items)
        EXPECT_EQ(item->path.rfind(exportFolder, 0), std::string::npos) << item->path;
}

// With no mail transport, sharing shows two messages in a row and saves nothing.
TEST_F(SaveDlgTest, EmailWithoutMailSaysSoTwiceAndSavesNothing)
{
    // The transport "0" leaves the dialog with no way to send mail.
    chooseTransport("0");
    workArea.Add(pictureItem(folder + "/a.jpg", 800, 600));
    CSaveDlg dialog(&workArea);
    click(dialog, 1023);
    EXPECT_EQ(boxes(), (std::vector<std::string>{
                           "MAPI is not installed on this computer.\nCannot send email from Quorvane on this computer.",
                           "Cannot access mail services on this computer."}));
    EXPECT_TRUE(exported().empty());
}

}  // namespace
}  // namespace outputtests
