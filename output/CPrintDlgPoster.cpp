// Mosaic posters in the print dialog: the chosen picture with a marker over the part that the
// current poster page covers, the page in the preview frame (a plain enlargement, or after
// "Preview" the mosaic at preview scale) and the printing of the poster, one job per page, each
// page's mosaic drawn at the printer's resolution by the mosaic's own screen. The preview and
// the printed pages are made over the same poster: the picture placed on white by
// PosterPicturePlacement, each page its part of it.

#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "collection/CAssetBase.h"
#include "collection/CMainAssetDB.h"
#include "imaging/BoxResample.h"
#include "output/CPrintDlg.h"
#include "output/PagePictures.h"
#include "platform/DeviceContext.h"
#include "platform/Services.h"
#include "platform/WindowSurface.h"
#include "shell/CBucketDisplay.h"
#include "shell/ScreenOpeners.h"

using namespace output;
using platform::DeviceContext;
using platform::Rect;

namespace {

// A poster printed to a PDF folder is one file of its pages: "Photo mosaic.pdf".
constexpr const char* kPosterRunName = "Photo mosaic";
// The poster around the picture, in the preview and on every printed page alike.
constexpr uint32_t kPosterGround = 0xFFFFFF;
// The most pixels of a printed page's target.
constexpr int64_t kPosterTargetPixels = int64_t(4) << 20;

constexpr const char* kNotAPicture = "A mosaic is made of a picture. Please choose a picture, not a video.";
constexpr const char* kTooFewPictures =
    "A mosaic needs at least two pictures in your collection to take the places of its tiles.";

float proportionsOf(const CAssetBase& item)
{
    return item.hasKnownSize() ? SafeProportions(float(item.editedWidth) / float(item.editedHeight)) : 1.0f;
}

int countPictures(const CMainAssetDB& db)
{
    int pictures = 0;
    for (int i = 0; i < db.GetCount(); ++i) {
        const CAssetBase* item = db.GetAt(i);
        if (item && item->GetType() == CAssetBase::kTypeImage)
            ++pictures;
    }
    return pictures;
}

}  // namespace

const CAssetBase* CPrintDlg::ChosenPicture() const
{
    return m_firstItem >= 0 && m_firstItem < itemCount() ? m_source->GetAt(m_firstItem) : nullptr;
}

bool CPrintDlg::CanMakePoster()
{
    const CAssetBase* item = ChosenPicture();
    if (!item)
        return false;
    if (item->GetType() != CAssetBase::kTypeImage) {
        platform::messageBox(this, kNotAPicture, kTitle, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    if (!g_mainDB || g_mainDB->GetCount() < 2 || countPictures(*g_mainDB) < 2) {
        platform::messageBox(this, kTooFewPictures, kTitle, platform::Buttons::Ok, platform::Icon::Warning);
        return false;
    }
    return true;
}

void CPrintDlg::DrawMosaicSource()
{
    QImage& surface = m_mosaicSource->surface();
    surface.fill(Qt::white);
    m_marker = {};  // a fresh picture carries no marker
    m_mosaicSource->invalidate();
    const int n = GetPagesAcross(m_layout);
    const CAssetBase* item = ChosenPicture();
    if (n <= 0 || !item) {
        DrawPosterPage();
        return;
    }
    const Rect& s = kMosaicSourceRect;
    const Rect fitted = FitMosaicSource(proportionsOf(*item), s);
    const int pw = m_measure.previewRect.width();
    const int ph = m_measure.previewRect.height();
    const Rect place = PosterPicturePlacement(proportionsOf(*item), n, pw, ph);
    if (!m_posterImage.hasPixels() && m_posterImage.Create(n * pw, n * ph)) {
        m_posterImage.Fill(kPosterGround);
        Img32 picture = pagepictures::renderItem(*item, place.width(), place.height());
        if (picture.hasPixels())
            m_posterImage.StretchInto(place, picture);
        picture.Free();
    }
    // The picture beside the preview is the poster's, made smaller: its file is read once.
    Img32 small;
    Img32 placed;
    if (m_posterImage.hasPixels() && placed.Create(place.width(), place.height()) &&
        small.Create(fitted.width(), fitted.height())) {
        Img32::CopyRows(m_posterImage, place.left, place.top, placed, 0, 0, place.width(), place.height());
        imaging::resampleBoxes(placed, small, {0, 0, small.width(), small.height()});
    } else {
        small.Free();
        small = pagepictures::renderItem(*item, fitted.width(), fitted.height());
    }
    placed.Free();
    {
        DeviceContext dc(surface);
        pagepictures::blit(dc, fitted.translated(-s.left, -s.top), small);
    }
    small.Free();
    DrawPosterMarker(true);
}

QSize CPrintDlg::PosterTargetSize(int pageWidth, int pageHeight)
{
    // The mosaic takes no more than each tile's colour from its target: a page at the printer's
    // resolution has one of a few megapixels, drawn over the same poster at a smaller scale.
    const int64_t pagePixels = int64_t(std::max(1, pageWidth)) * std::max(1, pageHeight);
    const double scale =
        pagePixels > kPosterTargetPixels ? std::sqrt(double(kPosterTargetPixels) / double(pagePixels)) : 1.0;
    return {std::max(1, int(pageWidth * scale)), std::max(1, int(pageHeight * scale))};
}

Img32 CPrintDlg::PosterPicture(const CAssetBase& item, int pageWidth, int pageHeight)
{
    // The picture at a page's size (of the target), to be enlarged over each page's part of the
    // poster as the preview's canvas enlarges it over its own.
    const QSize size = PosterTargetSize(pageWidth, pageHeight);
    const Rect onePage = PosterPicturePlacement(proportionsOf(item), 1, size.width(), size.height());
    return pagepictures::renderItem(item, onePage.width(), onePage.height());
}

Img32 CPrintDlg::PosterPageTarget(const Img32& picture, const CAssetBase& item, int n, int pageIndex, int pageWidth,
                                  int pageHeight)
{
    Img32 target;
    const QSize size = PosterTargetSize(pageWidth, pageHeight);
    if (n <= 0 || pageWidth <= 0 || pageHeight <= 0 || !target.Create(size.width(), size.height()))
        return target;
    target.Fill(kPosterGround);
    if (picture.hasPixels()) {
        const Rect part = GetPosterPageRect({0, 0, n * size.width(), n * size.height()}, pageIndex + 1, n);
        const Rect place = PosterPicturePlacement(proportionsOf(item), n, size.width(), size.height());
        target.StretchInto(place.translated(-part.left, -part.top), picture);
    }
    return target;
}

void CPrintDlg::XorMarker(const Rect& marker)
{
    if (marker.isEmpty())
        return;
    // A one-pixel outline that drawing again removes.
    QImage& surface = m_mosaicSource->surface();
    const platform::PixelScale scale = m_mosaicSource->pixelScale();
    const Rect r = marker.translated(-kMosaicSourceRect.left, -kMosaicSourceRect.top);
    // Each logical pixel of the outline flips the device pixels it covers.
    auto flip = [&surface, &scale](int x, int y) {
        const QRect device = scale.deviceRect(QRect(x, y, 1, 1)).intersected(surface.rect());
        for (int dy = device.top(); dy <= device.bottom(); ++dy)
            for (int dx = device.left(); dx <= device.right(); ++dx)
                reinterpret_cast<uint32_t*>(surface.scanLine(dy))[dx] ^= 0x00FFFFFF;
    };
    for (int x = r.left; x < r.right; ++x) {
        flip(x, r.top);
        if (r.bottom - 1 > r.top)
            flip(x, r.bottom - 1);
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y) {
        flip(r.left, y);
        if (r.right - 1 > r.left)
            flip(r.right - 1, y);
    }
    m_mosaicSource->invalidate();
}

void CPrintDlg::DrawPosterMarker(bool draw)
{
    const int n = GetPagesAcross(m_layout);
    if (n <= 0)
        return;
    XorMarker(m_marker);
    m_marker = draw && ChosenPicture() ? PosterMarker(kMosaicSourceRect, m_posterPage, n) : Rect{};
    XorMarker(m_marker);
    DrawPosterPage();
}

void CPrintDlg::DrawPosterPage()
{
    QImage& surface = m_preview->surface();
    const platform::Point o = PreviewOrigin();
    const Rect frame = m_measure.previewRect.translated(-o.x, -o.y);
    DeviceContext dc(surface);
    dc.fillRect(frame, platform::colourRef(255, 255, 255));
    const int n = GetPagesAcross(m_layout);
    if (m_mosaicPreviewMade && m_posterPreview.hasPixels()) {
        pagepictures::blit(dc, {frame.left, frame.top, frame.left + m_posterPreview.width(),
                                frame.top + m_posterPreview.height()}, m_posterPreview);
    } else if (m_posterImage.hasPixels() && n > 0) {
        const Rect part = GetPosterPageRect({0, 0, m_posterImage.width(), m_posterImage.height()}, m_posterPage, n);
        QImage view = pagepictures::viewOf(m_posterImage);
        const DeviceContext canvas(view);
        dc.bitBlt(frame.left, frame.top, part.width(), part.height(), canvas, part.left, part.top);
    }
    dc.flush();
    m_preview->invalidate();
}

bool CPrintDlg::BuildPosterPreview()
{
    if (m_posterPreview.hasPixels())
        return true;
    const auto& mosaic = shell::screenOpeners().mosaicPicture;
    const int n = GetPagesAcross(m_layout);
    const CAssetBase* item = ChosenPicture();
    if (!mosaic || n <= 0 || !item)
        return false;
    const int pw = m_measure.previewRect.width();
    const int ph = m_measure.previewRect.height();
    Img32 target;
    if (!target.Create(pw, ph))
        return false;
    target.Fill(kPosterGround);
    if (m_posterImage.hasPixels()) {
        const Rect part = GetPosterPageRect({0, 0, n * pw, n * ph}, m_posterPage, n);
        Img32::CopyRows(m_posterImage, part.left, part.top, target, 0, 0, pw, ph);
    }
    shell::MosaicPictureRequest request;
    // The page at preview scale: white paper the tiles are drawn on, as on a printed page.
    m_posterPreview.Free();
    if (!m_posterPreview.Create(pw, ph)) {
        target.Free();
        return false;
    }
    m_posterPreview.Fill(kPosterGround);
    request.target = item;
    request.targetPicture = &target;
    request.picture = &m_posterPreview;
    request.owner = this;
    request.canvasWidth = pw;
    request.canvasHeight = ph;
    request.tileSize = MosaicTileFromField() / kPreviewTileDivisor;
    request.targetAreaOnly = false;
    const bool made = mosaic(request) == kResultOk && m_posterPreview.hasPixels();
    target.Free();
    if (!made) {
        m_posterPreview.Free();
        m_posterPreview = Img32();
    }
    return made;
}

void CPrintDlg::OnPreview()
{
    const int tile = MosaicTileFromField();
    if (!ValidTileSize(tile)) {
        platform::messageBox(this,
                             "Please enter a tile size from " + std::to_string(kMinPosterTileSize) + " to " +
                                 std::to_string(std::max(kMinPosterTileSize, std::min(m_pageWidth, m_pageHeight))) +
                                 " pixels.",
                             kTitle, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    if (!CanMakePoster())
        return;
    m_previewButton->setEnabled(false);
    m_mosaicPreviewMade = BuildPosterPreview();
    // A preview that was not made can be asked for again.
    if (!m_mosaicPreviewMade)
        m_previewButton->setEnabled(true);
    DrawPosterPage();
}

void CPrintDlg::UpdateMosaicButtons()
{
    m_previousPicture->setEnabled(m_firstItem > 0);
    m_nextPicture->setEnabled(m_firstItem < itemCount() - 1);
}

void CPrintDlg::OnPreviousPicture()
{
    if (m_firstItem <= 0)
        return;
    DropPoster();
    --m_firstItem;
    UpdateMosaicButtons();
    DrawPosterMarker(false);
    SchedulePreview();
}

void CPrintDlg::OnNextPicture()
{
    if (m_firstItem >= itemCount() - 1)
        return;
    DropPoster();
    ++m_firstItem;
    UpdateMosaicButtons();
    DrawPosterMarker(false);
    SchedulePreview();
}

bool CPrintDlg::PrintPoster(int across, int down)
{
    // Pages that could only come out blank are not started at all.
    if (!CanMakePoster())
        return false;
    const auto& mosaic = shell::screenOpeners().mosaicPicture;
    const CAssetBase* item = ChosenPicture();
    bool warned = false;
    PrintRun run;
    if (!StartPrintRun(run, kPosterRunName))
        return false;
    // The picture is read once for all the poster's pages (of one size, as a run's pages are).
    Img32 posterPicture;
    QSize pictureFor;
    const std::vector<int> pagesInRange = PosterPagesInRange(across, down, m_printFrom, m_printTo);
    for (size_t k = 0; k < pagesInRange.size(); ++k) {
        const int i = pagesInRange[k];
        ShowPrintProgress(int(k) + 1, int(pagesInRange.size()));
        const bool goOn = PrintJobPage(run, PosterJobName(i), [&](QImage& page) {
            if (pictureFor != page.size()) {
                posterPicture.Free();
                posterPicture = PosterPicture(*item, page.width(), page.height());
                pictureFor = page.size();
            }
            Img32 target = PosterPageTarget(posterPicture, *item, across, i, page.width(), page.height());
            // The mosaic is drawn into the page's own pixels: a page at the printer's resolution
            // is too large to be held twice.
            const bool plainRows = page.format() == QImage::Format_RGB32 && page.bytesPerLine() == page.width() * 4;
            uint32_t* const pagePixels = plainRows ? reinterpret_cast<uint32_t*>(page.bits()) : nullptr;
            Img32 picture = pagePixels ? Img32(page.width(), page.height(), pagePixels) : Img32();
            shell::MosaicPictureRequest request;
            request.target = item;
            request.targetPicture = &target;
            request.picture = &picture;
            request.owner = this;
            request.canvasWidth = page.width();
            request.canvasHeight = page.height();
            request.tileSize = m_tileSize;
            request.targetAreaOnly = false;
            request.warnFewPictures = !warned;
            warned = true;
            const bool made = target.hasPixels() && mosaic && mosaic(request) == kResultOk;
            target.Free();
            if (!made) {
                // Cancelled, or the mosaic said why it could not be made: nothing more is printed.
                picture.Free();
                return std::optional<platform::PageFacing>();
            }
            if (picture.pixels() != pagePixels) {
                DeviceContext dc(page);
                pagepictures::blit(dc, {0, 0, picture.width(), picture.height()}, picture);
            }
            picture.Free();
            return std::optional<platform::PageFacing>(platform::PageFacing::Portrait);
        });
        if (!goOn) {
            posterPicture.Free();
            FinishPrintRun(run);
            return false;
        }
    }
    posterPicture.Free();
    return FinishPrintRun(run);
}
