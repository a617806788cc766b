// The print dialog on a 3840 x 2160 screen at 200 % (tests/support/Screen4k200.json): the page
// preview's pictures are drawn at the screen's own pixels.

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "FinePhoto.h"
#include "PrintFixtures.h"
#include "output/PagePictures.h"

using namespace printtests;

namespace {

class ScaledPrint : public PrintTest {};

// Where a photo's grain lies: the columns and rows in which at least half as many pixels as in
// the grainiest one differ from the pixel to their right and the one under them. The page around
// the photo is plain paper, frames, marks and a little text.
QRect grainyRegion(const QImage& shown)
{
    std::vector<int> columns(size_t(shown.width()), 0);
    std::vector<int> rows(size_t(shown.height()), 0);
    for (int y = 0; y + 1 < shown.height(); ++y) {
        for (int x = 0; x + 1 < shown.width(); ++x) {
            const QRgb p = shown.pixel(x, y) & 0xFFFFFF;
            if (p != (shown.pixel(x + 1, y) & 0xFFFFFF) && p != (shown.pixel(x, y + 1) & 0xFFFFFF)) {
                ++columns[size_t(x)];
                ++rows[size_t(y)];
            }
        }
    }
    const auto span = [](const std::vector<int>& counts) {
        const int most = *std::max_element(counts.begin(), counts.end());
        int first = -1;
        int last = -1;
        for (int i = 0; i < int(counts.size()); ++i) {
            if (most > 0 && counts[size_t(i)] * 2 >= most) {
                first = first < 0 ? i : first;
                last = i;
            }
        }
        return std::pair{first, last};
    };
    const auto [left, right] = span(columns);
    const auto [top, bottom] = span(rows);
    return left < 0 || top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

TEST_F(ScaledPrint, ThePagePreviewsPictureShowsEveryDevicePixel)
{
    CAssetImage& item = addItem(testsupport::writeFinePhoto(folder + "/fine.jpg", 2000, 3000), 2000, 3000);
    CPrintDlg& dlg = open();
    // No border over the picture's edge, no shadow beside it: the picture's own rectangle shows.
    for (const int id : {1017, 1020}) {
        if (control<QCheckBox>(id)->isChecked())
            control<QCheckBox>(id)->click();
    }
    dlg.RedrawPreview();
    ASSERT_DOUBLE_EQ(dlg.devicePixelRatioF(), 2.0);

    // The preview as the window shows it, at its device pixels.
    const QImage shown = dlg.previewWidget().surface().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.width(), 2 * dlg.previewWidget().width()) << "the preview holds the screen's pixels";
    const QRect picture = grainyRegion(shown);
    // The page's preview is some 600 pixels across; the picture lies across half of it.
    ASSERT_GT(picture.width(), 250) << "the picture is drawn";
    ASSERT_GT(picture.height(), 250);

    // Every pixel is the photo's own at that size: rendered from the file at the preview's
    // device pixels (a quarter turned, as the album page lies), not enlarged from a picture of
    // its logical ones. Where the picture's edge falls to the pixel, its size may be one more.
    const QRect inside = picture.adjusted(3, 3, -3, -3);
    int fewest = inside.width() * inside.height();
    for (int dw : {0, 1}) {
        for (int dh : {0, 1}) {
            for (bool turned : {false, true}) {
                const QSize size = QSize(picture.width() + dw, picture.height() + dh);
                Img32 own = output::pagepictures::renderItem(item, turned ? size.height() : size.width(),
                                                             turned ? size.width() : size.height());
                ASSERT_TRUE(own.hasPixels());
                if (turned)
                    output::pagepictures::turnQuarter(own);
                fewest = std::min(fewest, testsupport::differingFrom(shown, inside, own, picture.topLeft()));
                own.Free();
            }
        }
    }
    EXPECT_EQ(fewest, 0) << "of " << (inside.width() / 3) * (inside.height() / 3) << " pixels looked at";
    EXPECT_EQ(testsupport::repeatedColumns(shown, inside), 0);
}
