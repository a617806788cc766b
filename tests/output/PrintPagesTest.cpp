// Printed pages: one job per page, failures, turned pictures, borders, shadows and crop marks
// at print and preview resolution, album texts, pages of many pictures, and PDF files written
// through the real page output.

#include <QTest>

#include "ChildRun.h"
#include "PictureBombs.h"
#include "PrintFixtures.h"
#include "platform/FileOps.h"
#include "platform/WindowSurface.h"

using namespace printtests;

namespace {

class PrintPages : public PrintTest {
protected:
    // Runs the steps of a scan from a start pixel: how many pixels in a row have each colour.
    static std::vector<std::pair<uint32_t, int>> runs(const QImage& page, int x, int y, int dx, int dy, int steps)
    {
        std::vector<std::pair<uint32_t, int>> out;
        for (int i = 0; i < steps; ++i, x += dx, y += dy) {
            const uint32_t p = at(page, x, y);
            if (!out.empty() && out.back().first == p)
                ++out.back().second;
            else
                out.emplace_back(p, 1);
        }
        return out;
    }

    const QImage& printedPage(size_t job = 0)
    {
        static const QImage none;
        if (pages().jobs.size() <= job || pages().jobs[job].pages.empty()) {
            ADD_FAILURE() << "no page printed in job " << job;
            return none;
        }
        return pages().jobs[job].pages[0];
    }
};

constexpr uint32_t kGreen = 0x30A050;
const uint32_t kItemColours[] = {0xC03030, 0x30A050, 0x3050C0, 0xC0A030, 0x9040B0};

}  // namespace

// A printed picture fills its cell at the printer's resolution: a small file that claims a
// huge picture is decoded no larger than its bytes allow, and a camera's photograph at no less
// than the page shows of it.
TEST_F(PrintPages, APictureBombPrintsFromASmallDecodeAndALargePhotoInFull)
{
    const std::string bomb = testsupport::flatPngBombPath();
    addItem(bomb, testsupport::kFlatBombSide, testsupport::kFlatBombSide);
    addItem(testsupport::largePhotoPath(), testsupport::kLargePhotoWidth, testsupport::kLargePhotoHeight);
    CPrintDlg& dlg = open();
    clickRadio(1067);
    chooseLayout(output::kPicturesOne);
    clickRadio(1029);
    ASSERT_EQ(dlg.pageCount(), 2);
    control<QLineEdit>(1072)->setText("1");
    control<QLineEdit>(1092)->setText("1");
    clickRadio(1031);
    {
        testsupport::PictureMemoryProbe probe;
        print();
        ASSERT_EQ(pages().jobs.size(), 1u);
        EXPECT_LE(probe.largestDecodeBytes(),
                  imaging::reducedPictureAllowance(uint64_t(platform::fileSize(bomb)),
                                                   int64_t(testsupport::kFlatBombSide) * testsupport::kFlatBombSide) * 4);
        const QImage& page = printedPage(0);
        EXPECT_TRUE(near(at(page, page.width() / 2, page.height() / 2), testsupport::kFlatBombColour, 4));
    }
    control<QLineEdit>(1072)->setText("2");
    control<QLineEdit>(1092)->setText("2");
    testsupport::PictureMemoryProbe probe;
    print();
    ASSERT_EQ(pages().jobs.size(), 2u);
    // The landscape photo lies turned on the portrait page; it is decoded at least at the size it
    // is printed at (the page's pixels that are not white).
    const QImage& page = printedPage(1);
    int left = page.width(), top = page.height(), right = 0, bottom = 0;
    for (int y = 0; y < page.height(); y += 4) {
        for (int x = 0; x < page.width(); x += 4) {
            if ((at(page, x, y) & 0xFFFFFF) != 0xFFFFFF) {
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x + 1);
                bottom = std::max(bottom, y + 1);
            }
        }
    }
    ASSERT_LT(left, right);
    EXPECT_GE(probe.largestDecodeBytes(), int64_t(right - left - 8) * (bottom - top - 8) * 4);
}

TEST_F(PrintPages, PagesTwoToThreeOfAnAlbumAreTwoJobsOfOnePage)
{
    for (int i = 0; i < 5; ++i)
        addItem(writeSolid("p" + std::to_string(i) + ".bmp", 60, 40, kItemColours[i]), 60, 40, "Beach",
                "Caption " + std::to_string(i));
    CPrintDlg& dlg = open();
    chooseLayout(output::kAlbumPortraitTwo);
    clickRadio(1031);
    control<QLineEdit>(1072)->setText("2");
    control<QLineEdit>(1092)->setText("3");
    print();

    EXPECT_EQ(dlg.result(), CPrintDlg::kResultOk);
    ASSERT_EQ(pages().jobs.size(), 2u);
    for (const auto& job : pages().jobs) {
        EXPECT_EQ(job.name, "");
        EXPECT_EQ(job.pages.size(), 1u);
        EXPECT_TRUE(job.ended);
    }
    // Page 2 holds items 2 and 3; page 3 item 4 alone.
    EXPECT_FALSE(boxOf(printedPage(0), kItemColours[2], 4).isEmpty());
    EXPECT_FALSE(boxOf(printedPage(0), kItemColours[3], 4).isEmpty());
    EXPECT_TRUE(boxOf(printedPage(0), kItemColours[1], 4).isEmpty());
    EXPECT_FALSE(boxOf(printedPage(1), kItemColours[4], 4).isEmpty());
    EXPECT_TRUE(boxOf(printedPage(1), kItemColours[3], 4).isEmpty());
    EXPECT_EQ(dlg.firstItem(), 0) << "the dialog's page comes back";
    EXPECT_TRUE(testsupport::messageBoxes().texts.empty());
}

TEST_F(PrintPages, FailedJobsAreReportedOnceAndTheDialogStays)
{
    struct Case {
        const char* name;
        std::vector<int> refuseDocuments;
        std::vector<int> refusePages;
        std::vector<int> failEnds;
        size_t jobs;           // jobs that started
        size_t printedPages;   // pages that reached the output
        const char* message;
    };
    const Case cases[] = {
        // A page that cannot start is dropped with its job; the later pages still print.
        {"page refused", {}, {0, 1}, {}, 3, 1, "Could not start page."},
        {"printer refuses", {1}, {}, {}, 1, 1, "Printer would not initialize."},
        {"job not finished", {}, {}, {0, 2}, 3, 3, "A page could not be printed."},
    };
    for (const Case& c : cases) {
        testsupport::installFakes();
        dialog.reset();
        strip = std::make_unique<CBucketDisplay>();
        for (int i = 0; i < 3; ++i)
            addItem(writeSolid("p" + std::to_string(i) + ".bmp", 60, 40, kItemColours[i]), 60, 40);
        pages().refuseDocuments = c.refuseDocuments;
        pages().refusePages = c.refusePages;
        pages().failEnds = c.failEnds;
        CPrintDlg& dlg = open();
        chooseLayout(output::kAlbumPortraitOne);
        clickRadio(1029);
        print();

        EXPECT_EQ(pages().jobs.size(), c.jobs) << c.name;
        EXPECT_EQ(printedPages(), c.printedPages) << c.name;
        EXPECT_EQ(testsupport::messageBoxes().texts, (std::vector<std::string>{c.message})) << c.name;
        EXPECT_EQ(dlg.result(), 0) << c.name << ": a failed job keeps the dialog open";
    }
}

TEST_F(PrintPages, OnOnePerPageALandscapePictureIsTurnedAPortraitOneIsNot)
{
    addItem(writeRedTop("wide.bmp", 300, 200), 300, 200);
    addItem(writeRedTop("tall.bmp", 200, 300), 200, 300);
    open();
    clickRadio(1067);
    chooseLayout(output::kPicturesOne);
    clickRadio(1029);
    print();
    ASSERT_EQ(pages().jobs.size(), 2u);

    // Turned a quarter: the picture's top lies at the page's left.
    const platform::Rect red = boxOf(printedPage(0), kRed);
    const platform::Rect blue = boxOf(printedPage(0), kBlue);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_LE(red.right, blue.left);
    EXPECT_GT(red.height(), red.width()) << "the red band runs down the page";
    // Filling the portrait page: the turned picture is taller than wide.
    const platform::Rect whole{red.left, std::min(red.top, blue.top), blue.right, std::max(red.bottom, blue.bottom)};
    EXPECT_GT(whole.height(), whole.width());
    EXPECT_GT(whole.height(), printedPage(0).height() * 9 / 10);

    const platform::Rect upright = boxOf(printedPage(1), kRed);
    EXPECT_LE(upright.bottom, boxOf(printedPage(1), kBlue).top);
    EXPECT_GT(upright.width(), upright.height());
}

TEST_F(PrintPages, BorderShadowAndOffsetWidthsAtPrintAndPreview)
{
    addItem(writeSolid("green.bmp", 300, 200, kGreen), 300, 200);
    CPrintDlg& dlg = open();
    chooseLayout(output::kAlbumPortraitOne);
    control<QCheckBox>(1020)->click();  // shadow on; the border is on already
    dlg.RedrawPreview();
    const QImage preview = dlg.previewWidget().surface().copy();
    clickRadio(1030);
    print();

    struct Case {
        const char* name;
        const QImage& page;
        int border, shadow, offset;
    };
    for (const Case& c : {Case{"printed", printedPage(), 10, 38, 50}, Case{"preview", preview, 4, 8, 10}}) {
        const platform::Rect p = boxOf(c.page, kGreen, 4);
        ASSERT_FALSE(p.isEmpty()) << c.name;
        const int middleRow = (p.top + p.bottom) / 2;
        const int middleColumn = (p.left + p.right) / 2;
        // Right of the picture: the black border, then the grey shadow to the shadow's width.
        auto right = runs(c.page, p.right, middleRow, 1, 0, c.shadow + 4);
        ASSERT_GE(right.size(), 3u) << c.name;
        EXPECT_EQ(right[0], std::make_pair(kBlack, c.border)) << c.name;
        EXPECT_EQ(right[1], std::make_pair(kShadow, c.shadow - c.border)) << c.name;
        EXPECT_EQ(right[2].first, kWhite) << c.name;
        auto below = runs(c.page, middleColumn, p.bottom, 0, 1, c.shadow + 4);
        ASSERT_GE(below.size(), 3u) << c.name;
        EXPECT_EQ(below[0], std::make_pair(kBlack, c.border)) << c.name;
        EXPECT_EQ(below[1], std::make_pair(kShadow, c.shadow - c.border)) << c.name;
        // The shadow below the border starts the offset in from the picture's left edge.
        auto along = runs(c.page, p.left, p.bottom + c.border + 1, 1, 0, c.offset + 2);
        ASSERT_GE(along.size(), 2u) << c.name;
        EXPECT_EQ(along[0], std::make_pair(kWhite, c.offset)) << c.name;
        EXPECT_EQ(along[1].first, kShadow) << c.name;
        // Left of the picture only the border (and at most one column of the picture's fitting).
        auto left = runs(c.page, p.left - 1, middleRow, -1, 0, c.border + 3);
        ASSERT_GE(left.size(), 2u) << c.name;
        EXPECT_EQ(left[0].first, kBlack) << c.name;
        EXPECT_GE(left[0].second, c.border) << c.name;
        EXPECT_LE(left[0].second, c.border + 1) << c.name;
        EXPECT_EQ(left[1].first, kWhite) << c.name;
    }
}

TEST_F(PrintPages, CropMarksStandOffTheCornersAtPrintAndPreview)
{
    addItem(writeSolid("green.bmp", 300, 200, kGreen), 300, 200);
    CPrintDlg& dlg = open();
    clickRadio(1067);
    chooseLayout(output::kPicturesThreeSmall);
    control<QCheckBox>(1088)->click();
    dlg.RedrawPreview();
    const QImage preview = dlg.previewWidget().surface().copy();
    print();

    struct Case {
        const char* name;
        const QImage& page;
        int gap, length;
    };
    for (const Case& c : {Case{"printed", printedPage(), 60, 28}, Case{"preview", preview, 2, 2}}) {
        // The third picture, across the page's lower part: its marks go left and up from the
        // top-left corner of its rectangle grown by the gap.
        const platform::Rect frame = boxOf(c.page, kWhite, 0);
        const platform::Rect p = rectAround(c.page, (frame.left + frame.right) / 2,
                                            frame.top + frame.height() * 3 / 4, kGreen);
        ASSERT_FALSE(p.isEmpty()) << c.name;
        EXPECT_GT(p.width(), p.height()) << c.name;
        const int x = p.left - c.gap;
        const int y = p.top - c.gap;
        auto leftward = runs(c.page, x, y, -1, 0, c.length + 2);
        ASSERT_GE(leftward.size(), 2u) << c.name;
        EXPECT_EQ(leftward[0], std::make_pair(kBlack, c.length)) << c.name;
        EXPECT_EQ(leftward[1].first, kWhite) << c.name;
        auto upward = runs(c.page, x, y, 0, -1, c.length + 2);
        ASSERT_GE(upward.size(), 2u) << c.name;
        EXPECT_EQ(upward[0], std::make_pair(kBlack, c.length)) << c.name;
        // Nothing between the mark and the picture.
        EXPECT_EQ(runs(c.page, x + 1, y + 1, 1, 1, c.gap - 1)[0].first, kWhite) << c.name;
    }
}

TEST_F(PrintPages, AlbumTextsFollowTheSwitchesAndTurnWithThePage)
{
    addItem(writeSolid("green.bmp", 300, 200, kGreen), 300, 200, "Beach", "By the sea");
    CPrintDlg& dlg = open();
    chooseLayout(output::kAlbumPortraitOne);
    const int pageHeight = dlg.pageHeight();

    auto inkIn = [&](const QImage& page, int kind) {
        for (const output::PrintTextBox& box : dlg.composition().textBoxes) {
            if (box.kind == kind) {
                const platform::Rect r = output::TextBoxPixels(box.rect, 1.0f, pageHeight);
                return boxOf(page.copy(r.left, r.top, r.width(), r.height()), kBlack, 100);
            }
        }
        ADD_FAILURE() << "no text box of kind " << kind;
        return platform::Rect{};
    };

    print();
    EXPECT_FALSE(inkIn(printedPage(0), output::PrintTextBox::kTitle).isEmpty());
    EXPECT_FALSE(inkIn(printedPage(0), output::PrintTextBox::kFirstCaption).isEmpty());
    EXPECT_FALSE(inkIn(printedPage(0), output::PrintTextBox::kPageNumber).isEmpty());

    control<QCheckBox>(1028)->click();  // no page numbers
    control<QCheckBox>(1089)->click();  // no captions
    print();
    EXPECT_TRUE(inkIn(printedPage(1), output::PrintTextBox::kPageNumber).isEmpty());
    EXPECT_TRUE(inkIn(printedPage(1), output::PrintTextBox::kFirstCaption).isEmpty());
    EXPECT_FALSE(inkIn(printedPage(1), output::PrintTextBox::kTitle).isEmpty());

    // A page whose pictures lie across it runs its title down the page.
    chooseLayout(output::kAlbumLandscapeOne);
    print();
    const platform::Rect title = inkIn(printedPage(2), output::PrintTextBox::kTitle);
    ASSERT_FALSE(title.isEmpty());
    EXPECT_GT(title.height(), title.width() * 2);
}

TEST_F(PrintPages, AllInOnePagePrintsMoreThanFourHundredPictures)
{
    const std::string path = writeSolid("small.bmp", 12, 8, kGreen);
    for (int i = 0; i < 401; ++i)
        addItem(path, 12, 8);
    addItem(writeSolid("last.bmp", 12, 8, kBlue), 12, 8);
    CPrintDlg& dlg = open();
    clickRadio(1067);
    chooseLayout(output::kPicturesAllInOne);
    print();
    EXPECT_EQ(dlg.composition().cellCount(), 402);
    ASSERT_EQ(pages().jobs.size(), 1u);
    // The last picture (item 401) sits in the last used square of the 21 x 21 grid: row 19,
    // column 2.
    const QImage& page = printedPage();
    const platform::Rect last = boxOf(page, kBlue, 4);
    ASSERT_FALSE(last.isEmpty());
    const double square = double(page.height()) / 21;
    EXPECT_EQ(int(last.top / square), 19);
    EXPECT_EQ(int(last.left / (square * dlg.pageAspect())), 2);
}

// Thirty pages take a while: the dialog says which page is being composed, at every page, under
// the wait pointer, and takes no click or key that would change or end the print meanwhile.
TEST_F(PrintPages, EachPageIsShownWhileItIsComposedUnderTheWaitPointer)
{
    const std::string path = writeSolid("small.bmp", 12, 8, kGreen);
    for (int i = 0; i < 30; ++i)
        addItem(path, 12, 8);
    pages().metrics = {255, 330};  // small pages: the run is long in pages, not in pixels
    CPrintDlg& dlg = open(false);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    QTRY_COMPARE(setupsRun, 1);  // the printer is chosen shortly after the dialog opens
    clickRadioMark(1067);
    chooseLayout(output::kPicturesOne);
    clickRadioMark(1029);
    ASSERT_EQ(dlg.printTo(), 30);
    auto* progress = dlg.findChild<QLabel*>(QStringLiteral("printProgress"));
    ASSERT_NE(progress, nullptr);
    PaintedTexts painted(progress);
    struct Step {
        std::string shown;
        Qt::CursorShape pointer;
        bool open;
    };
    std::vector<Step> steps;
    pages().onPageStart = [&] {
        const QCursor* pointer = QApplication::overrideCursor();
        steps.push_back({painted.last(), pointer ? pointer->shape() : Qt::ArrowCursor, dlg.isVisible()});
        if (steps.size() == 5) {
            // The user gives up waiting: Cancel, Escape, another layout kind, Print again.
            QTest::mouseClick(control<QPushButton>(2), Qt::LeftButton);
            QTest::keyClick(control<QPushButton>(1), Qt::Key_Escape);
            clickRadioMark(1068);
            QTest::mouseClick(control<QPushButton>(1), Qt::LeftButton);
        }
    };
    QTest::mouseClick(control<QPushButton>(1), Qt::LeftButton);
    pages().onPageStart = nullptr;

    ASSERT_EQ(steps.size(), 30u);
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_EQ(steps[k].shown, "Page " + std::to_string(k + 1) + " of 30");
        EXPECT_EQ(steps[k].pointer, Qt::WaitCursor) << "page " << k + 1;
        EXPECT_TRUE(steps[k].open) << "page " << k + 1;
    }
    EXPECT_EQ(printedPages(), 30u);
    EXPECT_EQ(dlg.printKind(), output::kPrintPictures);
    EXPECT_EQ(dlg.result(), CPrintDlg::kResultOk);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the pointer is the user's again";
}

// The real page output's PDF files, read back by poppler's tools.
namespace {

// "pdfinfo"'s page count of the file, or -1. The tools are spawned, not forked through QProcess,
// which the threads build cannot follow in a process that runs threads (tests/support/ChildRun.h).
int pdfPageCount(const std::string& pdf)
{
    const testsupport::ChildRun info = testsupport::runProgram({"pdfinfo", pdf}, {}, 60);
    if (info.failed()) {
        ADD_FAILURE() << "pdfinfo (poppler-utils) must be installed and read the file: " << info.errors;
        return -1;
    }
    for (const QByteArray& line : QByteArray::fromStdString(info.output).split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Page k (1-based) of the file rendered at a low resolution.
QImage renderPdfPage(const std::string& pdf, int page, const std::string& stem)
{
    const std::string number = std::to_string(page);
    const testsupport::ChildRun render =
        testsupport::runProgram({"pdftoppm", "-r", "20", "-png", "-singlefile", "-f", number, "-l", number, pdf, stem}, {}, 60);
    if (render.failed()) {
        ADD_FAILURE() << "pdftoppm: " << render.errors;
        return {};
    }
    const QImage image(QString::fromStdString(stem + ".png"));
    platform::removeFile(stem + ".png");
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

TEST_F(PrintPages, ARunPrintedToPdfIsOneFileWithItsPagesUprightAndInOrder)
{
    platform::Services::setPageOutput(platform::makeSystemPageOutput());
    addItem(writeRedTop("tall.bmp", 200, 300), 200, 300, "Beach");
    addItem(writeRedTop("tall2.bmp", 200, 300), 200, 300, "Beach");
    CPrintDlg& dlg = open(false);
    dlg.SetPageSetupRunner([this](QWidget*, const std::optional<platform::PageSetup>&) {
        platform::PageSetup setup = pdfSetup();
        setup.paper = "A5";
        return std::optional<platform::PageSetup>(setup);
    });
    ASSERT_TRUE(dlg.SelectPrinter(true));
    chooseLayout(output::kAlbumPortraitOne);
    clickRadio(1029);
    print();
    EXPECT_EQ(dlg.result(), CPrintDlg::kResultOk);

    // Printed again, the run writes a file of its own beside the first.
    CPrintDlg& again = open(false);
    again.SetPageSetupRunner([this](QWidget*, const std::optional<platform::PageSetup>&) {
        platform::PageSetup setup = pdfSetup();
        setup.paper = "A5";
        return std::optional<platform::PageSetup>(setup);
    });
    ASSERT_TRUE(again.SelectPrinter(true));
    chooseLayout(output::kAlbumPortraitOne);
    print();  // the current page only

    const std::vector<std::string> files = platform::listDirectory(pdfFolder, platform::ListFlags::Files);
    ASSERT_EQ(files, (std::vector<std::string>{"Printed page.pdf", "Printed page_2.pdf"}))
        << "no spool or other file is left beside them";
    // Each print tells where its file went, by its full path.
    ASSERT_EQ(pdfFolder.front(), '/');
    EXPECT_EQ(testsupport::messageBoxes().texts,
              (std::vector<std::string>{"Your pages were saved to the PDF file\n" + pdfFolder + "/Printed page.pdf",
                                        "Your pages were saved to the PDF file\n" + pdfFolder + "/Printed page_2.pdf"}));
    EXPECT_EQ(pdfPageCount(pdfFolder + "/Printed page_2.pdf"), 1);
    const std::string pdf = pdfFolder + "/Printed page.pdf";
    ASSERT_EQ(pdfPageCount(pdf), 2);
    for (int page : {1, 2}) {
        const QImage rgb = renderPdfPage(pdf, page, pdfFolder + "/render");
        ASSERT_FALSE(rgb.isNull()) << page;
        const platform::Rect red = boxOf(rgb, kRed, 40);
        const platform::Rect blue = boxOf(rgb, kBlue, 40);
        ASSERT_FALSE(red.isEmpty()) << page;
        ASSERT_FALSE(blue.isEmpty()) << page;
        EXPECT_LE(red.bottom, blue.top) << "page " << page << ": the picture's red top row is at the top";
        EXPECT_GT(red.width(), red.height()) << page;
    }
}

TEST_F(PrintPages, ATwelvePageAlbumPrintedToPdfIsOneFileOfTwelvePages)
{
    platform::Services::setPageOutput(platform::makeSystemPageOutput());
    // Twelve pictures, each its own colour, so every page tells which item it shows.
    std::vector<uint32_t> colours;
    for (int i = 0; i < 12; ++i) {
        const uint32_t c = uint32_t((40 + 17 * i) << 16 | (200 - 13 * i) << 8 | (i % 2 ? 60 : 180));
        colours.push_back(c);
        addItem(writeSolid("album" + std::to_string(i) + ".bmp", 60, 80, c), 60, 80, "Garden");
    }
    CPrintDlg& dlg = open(false);
    dlg.SetPageSetupRunner([this](QWidget*, const std::optional<platform::PageSetup>&) {
        platform::PageSetup setup = pdfSetup();
        setup.paper = "A5";
        return std::optional<platform::PageSetup>(setup);
    });
    ASSERT_TRUE(dlg.SelectPrinter(true));
    chooseLayout(output::kAlbumPortraitOne);
    ASSERT_EQ(dlg.pageCount(), 12);
    clickRadio(1029);
    print();
    EXPECT_EQ(dlg.result(), CPrintDlg::kResultOk);

    ASSERT_EQ(platform::listDirectory(pdfFolder, platform::ListFlags::Files),
              std::vector<std::string>{"Printed page.pdf"});
    const std::string pdf = pdfFolder + "/Printed page.pdf";
    ASSERT_EQ(pdfPageCount(pdf), 12);
    for (int page = 1; page <= 12; ++page) {
        const QImage rgb = renderPdfPage(pdf, page, pdfFolder + "/render");
        ASSERT_FALSE(rgb.isNull()) << page;
        const uint32_t middle = at(rgb, rgb.width() / 2, rgb.height() / 2);
        EXPECT_TRUE(near(middle, colours[size_t(page - 1)], 12))
            << "page " << page << " shows item " << page << ": " << std::hex << middle;
    }
}

TEST_F(PrintPages, APdfRunKeepsTheJobsThatEndedAndDropsTheAbortedOnes)
{
    auto output = platform::makeSystemPageOutput();
    platform::PageSetup setup = pdfSetup();
    setup.paper = "A5";

    // A run that printed nothing writes nothing.
    std::unique_ptr<platform::PageRun> empty = output->startRun(setup, "Nothing");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->finish());
    EXPECT_TRUE(platform::listDirectory(pdfFolder, platform::ListFlags::Files).empty());

    std::unique_ptr<platform::PageRun> run = output->startRun(setup, "Three jobs");
    ASSERT_NE(run, nullptr);
    const uint32_t colours[] = {kRed, kGreen, kBlue};
    for (int j = 0; j < 3; ++j) {
        std::unique_ptr<platform::PageJob> job = run->startDocument("job " + std::to_string(j));
        ASSERT_NE(job, nullptr);
        QImage* page = job->startPage();
        ASSERT_NE(page, nullptr);
        page->fill(QColor::fromRgb(colours[j]));
        ASSERT_TRUE(job->endPage());
        if (j == 1)
            job->abort();
        else
            EXPECT_TRUE(job->end());
    }
    EXPECT_TRUE(platform::listDirectory(pdfFolder, platform::ListFlags::Files).empty())
        << "the file is written when the run finishes";
    ASSERT_TRUE(run->finish());
    const std::string pdf = pdfFolder + "/Three jobs.pdf";
    ASSERT_EQ(pdfPageCount(pdf), 2);
    EXPECT_TRUE(near(at(renderPdfPage(pdf, 1, pdfFolder + "/render"), 40, 60), kRed, 12));
    EXPECT_TRUE(near(at(renderPdfPage(pdf, 2, pdfFolder + "/render"), 40, 60), kBlue, 12));

    // A folder the run cannot write to starts no run.
    platform::PageSetup nowhere = setup;
    nowhere.destination.folder = pdfFolder + "/missing";
    EXPECT_EQ(output->startRun(nowhere, "Lost"), nullptr);
}

// Pages of landscape layouts, and pages whose every picture is turned, are composed turned on
// portrait paper: a printer gets them so. A PDF file gives them landscape paper, upright.
TEST_F(PrintPages, PagesThatReadLandscapeAreToldSo)
{
    addItem(writeRedTop("wide.bmp", 300, 200), 300, 200);
    addItem(writeRedTop("tall.bmp", 200, 300), 200, 300);
    struct Case {
        const char* name;
        int kind;
        int layout;
        std::vector<platform::PageFacing> facings;  // of pages 1 and 2
    };
    using F = platform::PageFacing;
    const Case cases[] = {
        {"album, 1 per page -- portrait", 1068, output::kAlbumPortraitOne, {F::Portrait, F::Portrait}},
        {"album, 1 per page -- landscape", 1068, output::kAlbumLandscapeOne, {F::Landscape, F::Landscape}},
        {"album, 2 per page -- landscape", 1068, output::kAlbumLandscapeTwo, {F::Landscape}},
        {"album, panorama", 1068, output::kAlbumPanorama, {F::Landscape, F::Landscape}},
        {"pictures, 1 per page: the wide one turned", 1067, output::kPicturesOne, {F::Landscape, F::Portrait}},
        {"pictures, 4 per page", 1067, output::kPicturesFour, {F::Landscape, F::Portrait}},
        {"pictures, 3 per page: turned in two cells of three", 1067, output::kPicturesThreeSmall,
         {F::Portrait, F::Portrait}},
    };
    for (const Case& c : cases) {
        pages().jobs.clear();
        open();
        clickRadio(c.kind);
        chooseLayout(c.layout);
        clickRadio(1029);
        print();
        std::vector<platform::PageFacing> facings;
        for (const auto& job : pages().jobs) {
            facings.insert(facings.end(), job.facings.begin(), job.facings.end());
            for (const QImage& page : job.pages)
                EXPECT_LT(page.width(), page.height()) << c.name << ": the printer's page is portrait";
        }
        EXPECT_EQ(facings, c.facings) << c.name;
    }
}

TEST_F(PrintPages, LandscapePagesOfAPdfReadUprightBesidePortraitOnes)
{
    platform::Services::setPageOutput(platform::makeSystemPageOutput());
    addItem(writeRedTop("tall.bmp", 200, 300), 200, 300);
    addItem(writeRedTop("wide.bmp", 300, 200), 300, 200);
    addItem(writeRedTop("tall2.bmp", 200, 300), 200, 300);
    struct Case {
        const char* name;
        int kind;
        int layout;
        int range;                    // "All" or "Current"
        std::vector<bool> landscape;  // each page of the file
    };
    const Case cases[] = {
        {"album, 1 per page -- landscape", 1068, output::kAlbumLandscapeOne, 1030, {true}},
        {"pictures, 1 per page", 1067, output::kPicturesOne, 1029, {false, true, false}},
    };
    for (const Case& c : cases) {
        for (const std::string& file : platform::listDirectory(pdfFolder, platform::ListFlags::Files))
            platform::removeFile(pdfFolder + "/" + file);
        CPrintDlg& dlg = open(false);
        dlg.SetPageSetupRunner([this](QWidget*, const std::optional<platform::PageSetup>&) {
            platform::PageSetup setup = pdfSetup();
            setup.paper = "A5";
            return std::optional<platform::PageSetup>(setup);
        });
        ASSERT_TRUE(dlg.SelectPrinter(true));
        clickRadio(c.kind);
        chooseLayout(c.layout);
        clickRadio(c.range);
        print();
        const std::string pdf = pdfFolder + "/Printed page.pdf";
        ASSERT_EQ(pdfPageCount(pdf), int(c.landscape.size())) << c.name;
        for (size_t page = 0; page < c.landscape.size(); ++page) {
            const QImage rgb = renderPdfPage(pdf, int(page) + 1, pdfFolder + "/render");
            ASSERT_FALSE(rgb.isNull()) << c.name << page;
            EXPECT_EQ(rgb.width() > rgb.height(), c.landscape[page]) << c.name << ", page " << page + 1;
            const platform::Rect red = boxOf(rgb, kRed, 40);
            const platform::Rect blue = boxOf(rgb, kBlue, 40);
            ASSERT_FALSE(red.isEmpty() || blue.isEmpty()) << c.name << ", page " << page + 1;
            EXPECT_LE(red.bottom, blue.top) << c.name << ", page " << page + 1 << ": the red top row is at the top";
            EXPECT_GT(red.width(), red.height()) << c.name << ", page " << page + 1;
        }
    }
}
