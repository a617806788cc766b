// Mosaic posters: the pages and their jobs, the mosaic's own drawing of each page's part, the
// preview at preview scale, tile sizes, and posters refused before any page starts.

#include <QTest>

#include "PictureBombs.h"
#include "PrintFixtures.h"
#include "platform/DialogPlacement.h"
#include "platform/FileOps.h"
#include "shows/CEffectDlg.h"
#include "shows/MosaicOpener.h"

using namespace printtests;

namespace {

constexpr uint32_t kMagenta = 0xFF00FF;

class Poster : public PrintTest {
protected:
    // A mosaic stand-in that records what it was asked and paints the canvas magenta.
    void fakeMosaic(int result = 1)
    {
        shell::screenOpeners().mosaicPicture = [this, result](const shell::MosaicPictureRequest& r) {
            requests.push_back(r);
            // What the mosaic was to be made over, left and right of the canvas's middle.
            const Img32* t = r.targetPicture;
            targetColours.push_back(t && t->hasPixels() ? std::pair{t->pixel(t->width() / 4, t->height() / 2),
                                                                   t->pixel(t->width() * 3 / 4, t->height() / 2)}
                                                        : std::pair{0u, 0u});
            if (result == 1 && r.picture) {
                r.picture->Create(r.canvasWidth, r.canvasHeight);
                r.picture->Fill(kMagenta);
            }
            return result;
        };
    }

    // A collection of two pictures, so a mosaic can be made.
    void smallCollection()
    {
        addPicture(0xF80000, 0xF80000, 0xF80000);
        addPicture(0x0000F8, 0x0000F8, 0x0000F8);
        writeThumbnails();
    }

    CPrintDlg& mosaicDialog(int layout)
    {
        CPrintDlg& dlg = open();
        clickRadio(1069);
        chooseLayout(layout);
        return dlg;
    }

    // A collection for the real mosaic: near-white and black pictures, and one of each colour
    // of the quarters fixture.
    void colourfulCollection()
    {
        for (uint32_t c : {0xF8F8F8u, 0x000000u, showtests::kTopLeft, showtests::kTopRight, showtests::kBottomLeft,
                           showtests::kBottomRight})
            addPicture(c, c, c);
        writeThumbnails();
        shell::screenOpeners().mosaicPicture = &shows::RunMosaicIntoPicture;
    }

    // The preview frame as the dialog shows it, in its own pixels.
    QImage previewFrame(CPrintDlg& dlg) const
    {
        const platform::Rect f =
            dlg.previewRect().translated(-CPrintDlg::kPreviewArea.left, -CPrintDlg::kPreviewArea.top);
        return dlg.previewWidget().surface().copy(f.left, f.top, f.width(), f.height());
    }

    std::vector<shell::MosaicPictureRequest> requests;
    std::vector<std::pair<uint32_t, uint32_t>> targetColours;
};

}  // namespace

TEST_F(Poster, TwoPagesAcrossPrintsFourJobsEachWithItsQuarter)
{
    // The collection's pictures carry the quarters' colours, so each tile takes the colour of
    // the part of the picture under it.
    const uint32_t quarters[] = {showtests::kTopLeft, showtests::kTopRight, showtests::kBottomLeft,
                                 showtests::kBottomRight};
    for (uint32_t c : quarters)
        addPicture(c, c, c);
    writeThumbnails();
    shell::screenOpeners().mosaicPicture = &shows::RunMosaicIntoPicture;
    // The picture has the page's own shape, so it fills the poster.
    Img32 picture;
    ASSERT_TRUE(picture.LoadBmp(writeQuarters("poster.bmp", 102, 132)));
    const std::string png = folder + "/poster.png";
    ASSERT_TRUE(picture.SaveAs(png, Img32::kFormatPng));
    picture.Free();
    addItem(png, 102, 132);
    CPrintDlg& dlg = mosaicDialog(output::kMosaicTwoAcross);
    clickRadio(1029);
    dlg.RedrawPreview();
    testsupport::PictureMemoryProbe probe;
    print();
    EXPECT_EQ(probe.decodes(), 1) << "the picture is read once for the four pages";

    EXPECT_EQ(dlg.result(), CPrintDlg::kResultOk);
    ASSERT_EQ(pages().jobs.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const auto& job = pages().jobs[i];
        EXPECT_EQ(job.name, "Photo mosaic page:" + std::to_string(i + 1));
        ASSERT_EQ(job.pages.size(), 1u);
        // The middle of the first tile (256 pixels a side at the printer's resolution).
        EXPECT_TRUE(near(at(job.pages[0], 128, 128), quarters[i], 40))
            << "page " << i + 1 << ": " << std::hex << at(job.pages[0], 128, 128);
        EXPECT_TRUE(near(at(job.pages[0], 700, 1100), quarters[i], 40)) << "page " << i + 1;
        // Three whole tiles across (768 pixels): the strip past them, where the pages meet
        // when the poster is put together, is the page's white paper.
        const QImage& page = job.pages[0];
        EXPECT_EQ(boxOf(page, CEffectDlg::kCallerBackground, 0), (platform::Rect{page.width(), page.height(), 0, 0}))
            << "page " << i + 1 << " has no grey";
        EXPECT_EQ(rectAround(page, 900, 600, kWhite, 0), (platform::Rect{768, 0, page.width(), page.height()}))
            << "page " << i + 1;
    }
    // The mosaic's warning about a small collection comes once for the whole poster.
    int warnings = 0;
    for (const std::string& text : testsupport::messageBoxes().texts)
        warnings += text.find("You have only") != std::string::npos;
    EXPECT_EQ(warnings, 1);
}

// A poster draws its picture at the page's size: a small file that claims a huge picture is
// never decoded at what it claims. A flat one is decoded no larger than its bytes allow and still
// makes its page; one that claims more than any file may is not decoded at all.
TEST_F(Poster, APictureBombIsNeverDecodedAtWhatItClaims)
{
    smallCollection();
    shell::screenOpeners().mosaicPicture = &shows::RunMosaicIntoPicture;
    struct Case {
        const char* name;
        std::string path;
        int side;
        int64_t mostBytes;  // the largest decode the poster may ask for
    };
    const std::string flat = testsupport::flatPngBombPath();
    const Case cases[] = {
        {"flat PNG", flat, testsupport::kFlatBombSide,
         imaging::reducedPictureAllowance(uint64_t(platform::fileSize(flat)),
                                          int64_t(testsupport::kFlatBombSide) * testsupport::kFlatBombSide) * 4},
        {"GIF claiming 16000 x 16000", testsupport::gifBombPath(), testsupport::kGifBombSide, 0},
    };
    for (const Case& c : cases) {
        dialog.reset();
        strip = std::make_unique<CBucketDisplay>();
        addItem(c.path, c.side, c.side);
        pages().jobs.clear();
        mosaicDialog(output::kMosaicOnePage);
        clickRadio(1029);
        testsupport::PictureMemoryProbe probe;
        print();
        EXPECT_LE(probe.largestDecodeBytes(), c.mostBytes) << c.name;
        if (c.mostBytes > 0)
            EXPECT_EQ(pages().jobs.size(), 1u) << c.name;
    }
}

// A page at the printer's resolution is held once: its mosaic is drawn into the page itself,
// over a target of a few megapixels.
TEST_F(Poster, APrintedPageIsTheOnlyPictureOfItsSize)
{
    smallCollection();
    shell::screenOpeners().mosaicPicture = &shows::RunMosaicIntoPicture;
    pages().metrics = {4800, 6300};  // a letter page's printable area at 600 dots an inch
    addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
    mosaicDialog(output::kMosaicOnePage);
    clickRadio(1029);
    testsupport::PictureMemoryProbe probe;
    print();
    ASSERT_EQ(pages().jobs.size(), 1u);
    ASSERT_EQ(pages().jobs[0].pages.size(), 1u);
    const QImage& page = pages().jobs[0].pages[0];
    ASSERT_EQ(page.width(), 4800);
    const int64_t pageBytes = int64_t(page.width()) * page.height() * 4;
    EXPECT_LT(probe.peakBytes(), pageBytes / 2) << "pictures besides a page of " << pageBytes / (1 << 20) << " MB";
    // Every tile is one of the collection's two pictures.
    for (const platform::Point p : {platform::Point{128, 128}, platform::Point{page.width() - 300, page.height() - 300}})
        EXPECT_TRUE(near(at(page, p.x, p.y), 0xF80000, 8) || near(at(page, p.x, p.y), 0x0000F8, 8))
            << std::hex << at(page, p.x, p.y);
}

TEST_F(Poster, ARangeOfThreeAcrossPrintsThoseOfTheFirstRow)
{
    smallCollection();
    fakeMosaic();
    addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
    CPrintDlg& dlg = open(false);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTRY_COMPARE(setupsRun, 1);
    clickRadioMark(1069);
    chooseLayout(output::kMosaicThreeAcross);
    clickRadioMark(1031);
    control<QLineEdit>(1072)->setText("2");
    control<QLineEdit>(1092)->setText("3");
    PaintedTexts painted(dlg.findChild<QLabel*>(QStringLiteral("printProgress")));
    std::vector<std::string> shown;
    pages().onPageStart = [&] { shown.push_back(painted.last()); };
    QTest::mouseClick(control<QPushButton>(1), Qt::LeftButton);
    pages().onPageStart = nullptr;
    EXPECT_EQ(shown, (std::vector<std::string>{"Page 1 of 2", "Page 2 of 2"}));

    ASSERT_EQ(pages().jobs.size(), 2u);
    EXPECT_EQ(pages().jobs[0].name, "Photo mosaic page:2");
    EXPECT_EQ(pages().jobs[1].name, "Photo mosaic page:3");
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.canvasWidth, 1020);
        EXPECT_EQ(r.canvasHeight, 1320);
        EXPECT_EQ(r.tileSize, 256);
        EXPECT_FALSE(r.targetAreaOnly);
        EXPECT_TRUE(r.crop.isEmpty()) << "each page's mosaic is made over that page's part of the poster";
    }
    // The picture has the page's shape and fills the poster: page 2 is the top row's middle
    // (the top-left quarter's right end, then the top-right's start), page 3 its right end.
    ASSERT_EQ(targetColours.size(), 2u);
    EXPECT_EQ(targetColours[0], (std::pair{showtests::kTopLeft, showtests::kTopRight}));
    EXPECT_EQ(targetColours[1], (std::pair{showtests::kTopRight, showtests::kTopRight}));
    EXPECT_TRUE(requests[0].warnFewPictures);
    EXPECT_FALSE(requests[1].warnFewPictures);
    EXPECT_EQ(at(pages().jobs[1].pages[0], 500, 600), kMagenta);
}

TEST_F(Poster, PreviewAtPreviewScaleAndItsTileSizes)
{
    smallCollection();
    fakeMosaic();
    addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
    struct Case {
        int layout;
        const char* field;
        int previewTile;
    };
    for (const Case& c : {Case{output::kMosaicOnePage, "128", 8}, Case{output::kMosaicTwoAcross, "256", 16}}) {
        requests.clear();
        CPrintDlg& dlg = mosaicDialog(c.layout);
        EXPECT_EQ(control<QLineEdit>(1143)->text(), c.field);
        dlg.RedrawPreview();
        QPushButton* preview = control<QPushButton>(1104);
        ASSERT_TRUE(preview->isEnabled());
        preview->click();
        ASSERT_EQ(requests.size(), 1u);
        const platform::Rect frame = dlg.previewRect();
        EXPECT_EQ(requests[0].tileSize, c.previewTile);
        EXPECT_EQ(requests[0].canvasWidth, frame.width());
        EXPECT_EQ(requests[0].canvasHeight, frame.height());
        ASSERT_NE(requests[0].targetPicture, nullptr);
        EXPECT_TRUE(dlg.mosaicPreviewMade());
        EXPECT_FALSE(preview->isEnabled()) << "the page's mosaic is shown";
        const platform::Point o{CPrintDlg::kPreviewArea.left, CPrintDlg::kPreviewArea.top};
        const QImage& shown = dlg.previewWidget().surface();
        EXPECT_EQ(at(shown, frame.left - o.x + 20, frame.top - o.y + 20), kMagenta);
    }
    // Another poster page drops the made preview: the frame shows the plain enlargement again.
    CPrintDlg& dlg = *dialog;
    control<QPushButton>(1021)->click();
    dlg.RedrawPreview();
    EXPECT_EQ(dlg.posterPage(), 2);
    EXPECT_FALSE(dlg.mosaicPreviewMade());
    EXPECT_TRUE(control<QPushButton>(1104)->isEnabled());
    const platform::Rect frame = dlg.previewRect().translated(-CPrintDlg::kPreviewArea.left, -CPrintDlg::kPreviewArea.top);
    // Page 2 of 2 x 2 is the picture's top-right quarter.
    EXPECT_TRUE(near(at(dlg.previewWidget().surface(), frame.left + frame.width() / 2, frame.top + frame.height() / 2),
                     showtests::kTopRight));
}

TEST_F(Poster, ThePreviewsMosaicHasTilesOfASixteenthOfThePrintedSize)
{
    colourfulCollection();
    addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
    CPrintDlg& dlg = mosaicDialog(output::kMosaicOnePage);
    ASSERT_EQ(control<QLineEdit>(1143)->text(), "128");
    dlg.RedrawPreview();
    control<QPushButton>(1104)->click();
    ASSERT_TRUE(dlg.mosaicPreviewMade());

    const QImage frame = previewFrame(dlg);
    constexpr int kTile = 128 / 16;
    const int covered = frame.width() / kTile * kTile;
    ASSERT_NE(covered, frame.width()) << "the fixture's page leaves a last column no whole tile covers";
    // Along a row through the picture's top half, the colour changes only where tiles meet.
    const int y = frame.height() / 4;
    int changes = 0;
    for (int x = 1; x < covered; ++x) {
        if (at(frame, x, y) != at(frame, x - 1, y)) {
            EXPECT_EQ(x % kTile, 0) << "a change of colour at " << x;
            ++changes;
        }
    }
    EXPECT_GE(changes, 1) << "the top-left quarter's tiles meet the top-right's";
    // Whole tiles only: the columns past the last one are the page's white paper, down to the
    // frame's bottom right corner.
    EXPECT_NE(at(frame, covered - 1, y), kWhite);
    for (const int row : {y, frame.height() - 1})
        for (int x = covered; x < frame.width(); ++x)
            ASSERT_EQ(at(frame, x, row), kWhite) << x << ", " << row;
}

TEST_F(Poster, ThePreviewsMosaicWindowOpensOverThePrintDialog)
{
    // Dialogs stand where the programs' placement puts them.
    platform::installDialogPlacement();
    colourfulCollection();
    addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
    // The print dialog on the screen, its printer chosen as it first shows, where a user left
    // it: away from the screen's middle.
    CPrintDlg& dlg = open(false);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitFor([this] { return setupsRun > 0; }));
    dlg.move(0, 0);
    clickRadio(1069);
    chooseLayout(output::kMosaicOnePage);
    QApplication::processEvents();
    const QRect printDialog = dlg.frameGeometry();
    const QRect screen = dlg.screen()->availableGeometry();
    ASSERT_GT((printDialog.center() - screen.center()).manhattanLength(), 40);

    // Where the mosaic's window stands while it runs (its warning about a small collection
    // comes up inside it).
    std::vector<QRect> mosaicWindow;
    showtests::ModalDriver watch([&](QWidget* modal) {
        if (auto* mosaic = dynamic_cast<CEffectDlg*>(modal); mosaic && mosaic->isVisible())
            mosaicWindow.push_back(mosaic->frameGeometry());
    });
    control<QPushButton>(1104)->click();
    ASSERT_TRUE(dlg.mosaicPreviewMade());
    EXPECT_EQ(testsupport::messageBoxes().texts.size(), 1u);
    ASSERT_FALSE(mosaicWindow.empty()) << "the mosaic ran in a window";
    for (const QRect& window : mosaicWindow) {
        const QPoint off = window.center() - printDialog.center();
        EXPECT_LE(std::max(std::abs(off.x()), std::abs(off.y())), 1)
            << "at (" << window.x() << ", " << window.y() << ") " << window.width() << " x " << window.height();
        EXPECT_TRUE(screen.contains(window));
    }
}

TEST_F(Poster, PreviewAndPrintedPageAgreeAroundALandscapePicture)
{
    colourfulCollection();
    addItem(writeQuarters("wide.bmp", 200, 100), 200, 100);
    CPrintDlg& dlg = mosaicDialog(output::kMosaicOnePage);
    dlg.RedrawPreview();
    // Before the mosaic: the plain enlargement, on white.
    const QImage plain = previewFrame(dlg);
    EXPECT_EQ(at(plain, plain.width() / 2, plain.height() / 10), kWhite);
    control<QPushButton>(1104)->click();
    ASSERT_TRUE(dlg.mosaicPreviewMade());
    const QImage preview = previewFrame(dlg);
    print();
    ASSERT_EQ(pages().jobs.size(), 1u);
    ASSERT_EQ(pages().jobs[0].pages.size(), 1u);
    const QImage& printed = pages().jobs[0].pages[0];

    // The picture, 2:1, lies across the middle of the portrait page (0.31 to 0.69 of its
    // height); the poster around it is white, and so are the tiles that take its place.
    struct Spot {
        const char* name;
        double x, y;
        uint32_t colour;
    } const spots[] = {
        {"above the picture", 0.5, 0.12, 0xF8F8F8},
        {"below the picture", 0.5, 0.9, 0xF8F8F8},
        {"the picture's top left", 0.25, 0.42, showtests::kTopLeft},
        {"the picture's bottom right", 0.75, 0.6, showtests::kBottomRight},
    };
    for (const Spot& s : spots) {
        const uint32_t p = at(preview, int(s.x * preview.width()), int(s.y * preview.height()));
        const uint32_t q = at(printed, int(s.x * printed.width()), int(s.y * printed.height()));
        EXPECT_TRUE(near(p, s.colour, 8)) << s.name << " in the preview: " << std::hex << p;
        EXPECT_TRUE(near(q, s.colour, 8)) << s.name << " on the page: " << std::hex << q;
    }
}

TEST_F(Poster, TheMarkerShowsThePagesPartOfThePicture)
{
    smallCollection();
    addItem(writeQuarters("poster.bmp", 140, 180), 140, 180);
    CPrintDlg& dlg = mosaicDialog(output::kMosaicTwoAcross);
    dlg.RedrawPreview();
    EXPECT_EQ(dlg.posterMarker(), (platform::Rect{58, 205, 128, 295}));
    EXPECT_EQ(dlg.posterImage().width(), 2 * dlg.previewRect().width());
    // The outline inverts what lies under it.
    const QImage& source = dlg.mosaicSourceWidget().surface();
    EXPECT_EQ(at(source, 10, 0), showtests::kTopLeft ^ 0xFFFFFFu);
    EXPECT_EQ(at(source, 10, 5), showtests::kTopLeft);
    EXPECT_EQ(at(source, 130, 170), showtests::kBottomRight);
    control<QPushButton>(1021)->click();
    dlg.RedrawPreview();
    EXPECT_EQ(dlg.posterMarker(), (platform::Rect{128, 205, 198, 295}));
    EXPECT_EQ(at(source, 10, 0), showtests::kTopLeft);
}

TEST_F(Poster, BadTileSizesAndBlankPostersAreRefusedBeforeAnyPage)
{
    struct Case {
        const char* name;
        const char* tile;
        bool video;
        bool collection;
        const char* message;
    };
    const Case cases[] = {
        {"tile below 16", "15", false, true, "Please enter a tile size from 16 to 1020 pixels."},
        {"tile above the page", "1021", false, true, "Please enter a tile size from 16 to 1020 pixels."},
        {"no number", "big", false, true, "Please enter a tile size from 16 to 1020 pixels."},
        {"a video", "128", true, true, "A mosaic is made of a picture. Please choose a picture, not a video."},
        {"too few pictures", "128", false, false,
         "A mosaic needs at least two pictures in your collection to take the places of its tiles."},
    };
    for (const Case& c : cases) {
        testsupport::installFakes();
        dialog.reset();
        delete g_mainDB;
        g_mainDB = new CMainAssetDB;
        strip = std::make_unique<CBucketDisplay>();
        requests.clear();
        if (c.collection)
            smallCollection();
        else
            addPicture(0xF80000, 0xF80000, 0xF80000);
        fakeMosaic();
        if (c.video) {
            CAssetVideo video(folder + "/clip.avi");
            video.guid = AssetGuid::create();
            strip->Add(video);
        } else {
            addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
        }
        CPrintDlg& dlg = mosaicDialog(output::kMosaicTwoAcross);
        control<QLineEdit>(1143)->setText(QString::fromUtf8(c.tile));
        print();
        EXPECT_EQ(testsupport::messageBoxes().texts, (std::vector<std::string>{c.message})) << c.name;
        EXPECT_EQ(pages().documentsAsked, 0) << c.name;
        EXPECT_TRUE(requests.empty()) << c.name;
        EXPECT_EQ(dlg.result(), 0) << c.name;
    }
}

TEST_F(Poster, ACancelledMosaicStopsThePoster)
{
    smallCollection();
    fakeMosaic(2);
    addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
    CPrintDlg& dlg = mosaicDialog(output::kMosaicTwoAcross);
    clickRadio(1029);
    print();
    EXPECT_EQ(requests.size(), 1u);
    ASSERT_EQ(pages().jobs.size(), 1u);
    EXPECT_TRUE(pages().jobs[0].aborted);
    EXPECT_TRUE(pages().jobs[0].pages.empty());
    EXPECT_EQ(dlg.result(), 0);
}

TEST_F(Poster, FailedJobsAreReportedOnceAndOnlyARefusingPrinterStopsThePoster)
{
    struct Case {
        const char* name;
        std::vector<int> refuseDocuments;
        std::vector<int> refusePages;
        std::vector<int> failEnds;
        size_t jobs;          // jobs that started
        size_t mosaics;       // pages the mosaic was asked to draw
        size_t printedPages;  // pages that reached the output
        const char* message;
    };
    const Case cases[] = {
        // A page that cannot start is dropped with its job, before its mosaic is made.
        {"page refused", {}, {0, 1}, {}, 4, 2, 2, "Could not start page."},
        {"printer refuses", {1}, {}, {}, 1, 1, 1, "Printer would not initialize."},
        {"job not finished", {}, {}, {0, 3}, 4, 4, 4, "A page could not be printed."},
    };
    smallCollection();
    fakeMosaic();
    addItem(writeQuarters("poster.bmp", 102, 132), 102, 132);
    for (const Case& c : cases) {
        testsupport::installFakes();
        dialog.reset();
        requests.clear();
        pages().refuseDocuments = c.refuseDocuments;
        pages().refusePages = c.refusePages;
        pages().failEnds = c.failEnds;
        CPrintDlg& dlg = mosaicDialog(output::kMosaicTwoAcross);
        clickRadio(1029);
        print();

        EXPECT_EQ(pages().jobs.size(), c.jobs) << c.name;
        EXPECT_EQ(requests.size(), c.mosaics) << c.name;
        EXPECT_EQ(printedPages(), c.printedPages) << c.name;
        EXPECT_EQ(testsupport::messageBoxes().texts, (std::vector<std::string>{c.message})) << c.name;
        EXPECT_EQ(dlg.result(), 0) << c.name << ": a failed job keeps the dialog open";
    }
}
