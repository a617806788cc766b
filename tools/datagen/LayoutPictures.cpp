// The print dialog's layout pictures, "Print/Layout00.bmp" to "Print/Layout15.bmp": a small
// page for each layout, laid out by the print dialog's own geometry (output/PrintGeometry.h), so
// each picture shows exactly the arrangement its layout prints. Album layouts that lie across
// the page are shown as the reader holds them: 99 x 77, their texts upright. The others are
// portrait pages of 77 x 99. Pictures are little landscapes (sky above, meadow below), so a
// turned picture shows which way it lies.

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cstdio>

#include "Generator.h"
#include "output/PrintGeometry.h"

namespace datagen {

namespace {

constexpr int kPageWidth = 77;
constexpr int kPageHeight = 99;

const QColor kPaper(255, 255, 255);
const QColor kPageEdge(120, 126, 134);
const QColor kSky(120, 176, 232);
const QColor kMeadow(86, 160, 80);
const QColor kSun(246, 206, 70);
const QColor kTextLine(150, 154, 160);
const QColor kCut(200, 60, 60);

// A sample picture's width / height for the layout pictures: landscape, as most photos are.
constexpr float kSampleProportions = 1.5f;
// "All in one page" shows a handful of pictures of both shapes.
constexpr int kAllInOneCount = 7;
float sampleProportions(int item) { return item % 3 == 2 ? 0.75f : kSampleProportions; }

QRect toQRect(const platform::Rect& r) { return QRect(r.left, r.top, r.width(), r.height()); }

// A small landscape filling the rectangle; turned, its sky lies at the left, as a turned
// picture lies on the printed page.
void drawPicture(QPainter& p, const platform::Rect& r, bool turned)
{
    const QRect box = toQRect(r);
    if (box.width() <= 0 || box.height() <= 0)
        return;
    p.save();
    p.setClipRect(box);
    p.setPen(Qt::NoPen);
    if (!turned) {
        const int horizon = box.top() + box.height() * 3 / 5;
        p.fillRect(QRect(box.left(), box.top(), box.width(), horizon - box.top()), kSky);
        p.fillRect(QRect(box.left(), horizon, box.width(), box.bottom() + 1 - horizon), kMeadow);
        const int sun = std::max(2, std::min(box.width(), box.height()) / 5);
        p.setBrush(kSun);
        p.drawEllipse(QRect(box.right() - sun * 2, box.top() + sun / 2, sun, sun));
    } else {
        const int horizon = box.left() + box.width() * 3 / 5;
        p.fillRect(QRect(box.left(), box.top(), horizon - box.left(), box.height()), kSky);
        p.fillRect(QRect(horizon, box.top(), box.right() + 1 - horizon, box.height()), kMeadow);
        const int sun = std::max(2, std::min(box.width(), box.height()) / 5);
        p.setBrush(kSun);
        p.drawEllipse(QRect(box.left() + sun / 2, box.top() + sun, sun, sun));
    }
    p.restore();
}

// Lines of text as grey strokes along the box, across a turned page.
void drawTextLines(QPainter& p, const platform::Rect& r, bool turned, int lines)
{
    const QRect box = toQRect(r);
    const int across = turned ? box.width() : box.height();
    const int count = std::max(1, std::min(lines, across / 3));
    for (int i = 0; i < count; ++i) {
        const int offset = (across - (count * 3 - 2)) / 2 + i * 3;
        if (turned)
            p.fillRect(QRect(box.left() + offset, box.top(), 1, box.height()), kTextLine);
        else
            p.fillRect(QRect(box.left(), box.top() + offset, box.width(), 1), kTextLine);
    }
}

// The widths of the print dialog's page drawing, brought down to this size.
output::PageScale iconScale()
{
    output::PageScale s;
    s.originX = 0;
    s.originY = 0;
    s.scale = float(kPageHeight);
    s.borderWidth = 1;
    s.shadowWidth = 2;
    s.shadowOffset = 2;
    s.cropMarkGap = 1;
    s.cropMarkLength = 2;
    return s;
}

constexpr float kPageAspect = float(kPageWidth) / float(kPageHeight);

void drawCells(QPainter& p, int layout)
{
    const int kind = output::LayoutKind(layout);
    output::ComposeInput in;
    in.layout = layout;
    in.pageAspect = kPageAspect;
    in.firstItem = 0;
    in.itemCount = layout == output::kPicturesAllInOne ? kAllInOneCount : 2;
    in.proportions = layout == output::kPicturesAllInOne ? std::function<float(int)>(sampleProportions)
                                                         : [](int) { return kSampleProportions; };
    in.caption = [](int) { return std::string("caption"); };
    in.title = "title";
    const output::ComposedPage page = output::ComposePage(in);
    const output::PageScale s = iconScale();
    const output::AlbumOptions album{true, true};
    for (int k = 0; k < page.cellCount(); ++k) {
        platform::Rect cell = output::CellToPixels(page.cells[size_t(k)], s);
        const float a = page.cellShowsOwnItem ? sampleProportions(k) : kSampleProportions;
        if (kind == output::kPrintAlbum) {
            const bool turned = page.cellRotated[size_t(k)] != 0;
            const float pre = float(cell.width()) / float(std::max(1, cell.height()));
            cell = output::InsetAlbumCell(cell, turned, album, s);
            const platform::Rect picture = output::FitAlbumCell(layout, a, turned, cell, pre);
            const output::Frame frame = output::ShadowAndBorder(picture, turned, album, s);
            for (const platform::Rect& r : frame.shadow)
                p.fillRect(toQRect(r), QColor(76, 76, 76));
            drawPicture(p, picture, turned);
            for (const platform::Rect& r : frame.border)
                p.fillRect(toQRect(r), Qt::black);
        } else {
            const platform::Rect area = output::ToPixels(page.pictureAreas[size_t(k)], s);
            const output::Fitted fitted = output::FitPictureCell(a, cell, area);
            drawPicture(p, fitted.rect, fitted.turned);
        }
    }
    for (const output::PrintTextBox& box : page.textBoxes) {
        const platform::Rect r = output::ToPixels(box.rect, s);
        const int lines = box.kind == output::PrintTextBox::kPageNumber ? 1 : 2;
        drawTextLines(p, r, page.pageTurned(), lines);
    }
}

// A poster over n x n pages: the picture built of small tiles across all of them, with the
// cuts between the pages.
void drawPoster(QPainter& p, int layout)
{
    const int n = output::GetPagesAcross(layout);
    const QRect area(3, 3, kPageWidth - 6, kPageHeight - 6);
    const int tile = std::max(2, 12 / n);
    for (int y = area.top(); y <= area.bottom(); y += tile) {
        for (int x = area.left(); x <= area.right(); x += tile) {
            const double v = double(y - area.top()) / area.height();
            QColor c = v < 0.55 ? kSky : kMeadow;
            const int shade = ((x / tile) * 7 + (y / tile) * 13) % 5 * 9 - 18;
            c = QColor(std::clamp(c.red() + shade, 0, 255), std::clamp(c.green() + shade, 0, 255),
                       std::clamp(c.blue() + shade, 0, 255));
            p.fillRect(QRect(x, y, tile, tile).intersected(area), c);
        }
    }
    const platform::Rect whole{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    for (int page = 2; page <= n * n; ++page) {
        const platform::Rect r = output::GetPosterPageRect(whole, page, n);
        p.fillRect(QRect(r.left, r.top, 1, r.height()), kCut);
        p.fillRect(QRect(r.left, r.top, r.width(), 1), kCut);
    }
}

QImage drawLayout(int layout)
{
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    page.fill(kPaper);
    {
        QPainter p(&page);
        p.setRenderHint(QPainter::Antialiasing, false);
        if (output::LayoutKind(layout) == output::kPrintMosaic)
            drawPoster(p, layout);
        else
            drawCells(p, layout);
        p.setPen(kPageEdge);
        p.setBrush(Qt::NoBrush);
        p.drawRect(0, 0, kPageWidth - 1, kPageHeight - 1);
    }
    // A page whose pictures and texts lie across it is shown the way it is read.
    const bool across = layout == output::kAlbumLandscapeOne || layout == output::kAlbumLandscapeTwo ||
                        layout == output::kAlbumPanorama;
    return across ? page.transformed(QTransform().rotate(90)) : page;
}

}  // namespace

bool makeLayoutPictures(const QString& systemFolder)
{
    const QString folder = systemFolder + "/Print";
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return false;
    }
    bool ok = true;
    for (int layout = 0; layout < output::kLayoutCount; ++layout) {
        const QString path = QString("%1/Layout%2.bmp").arg(folder).arg(layout, 2, 10, QChar('0'));
        if (!drawLayout(layout).convertToFormat(QImage::Format_RGB888).save(path, "BMP")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ok = false;
        }
    }
    return ok;
}

}  // namespace datagen
