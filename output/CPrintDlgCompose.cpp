// Page composition and printing of the print dialog: the current page of a picture or album
// layout laid out by the geometry (PrintGeometry.h) and drawn into the preview frame or onto a
// printed page, and the printing of a range of pages, each a print job of its own.

#include <QImage>

#include <cmath>

#include "collection/CAssetBase.h"
#include "output/CPrintDlg.h"
#include "output/PagePictures.h"
#include "platform/DeviceContext.h"
#include "platform/Services.h"
#include "shell/CBucketDisplay.h"

using namespace output;
using platform::DeviceContext;
using platform::Rect;

namespace {

constexpr const char* kNotInitialized = "Printer would not initialize.";
constexpr const char* kCannotStartPage = "Could not start page.";
constexpr const char* kPageNotFinished = "A page could not be printed.";
// What a run of pages printed to a PDF folder is called ("Printed page.pdf"): the pages' own
// jobs have no name.
constexpr const char* kPagesRunName = "";

// The platform's MulDiv for positive values: a * b / c, rounded.
int mulDiv(int a, int b, int c) { return c == 0 ? 0 : int((int64_t(a) * b + c / 2) / c); }

float proportionsOf(const CAssetBase* item)
{
    if (!item || !item->hasKnownSize())
        return 1.0f;
    return SafeProportions(float(item->editedWidth) / float(item->editedHeight));
}

}  // namespace

// Returns the date of the item in the given cell of the page that holds m_firstItem, or an empty
// string when that cell has no item. With cellsPerPage 4 and m_firstItem 6, the page starts at 6 -
// 6 % 4 = 4, so cell 2 is item 6.
std::string CPrintDlg::GetItemDateText(int cellsPerPage, int cell) const
{
    // A cell count of zero or less counts as one cell per page, which also keeps the modulo below
    // from dividing by zero.
    const int cells = std::max(1, cellsPerPage);
    const int index = m_firstItem - m_firstItem % cells + cell;
    const CAssetBase* item = index >= 0 && index < itemCount() ? m_source->GetAt(index) : nullptr;
    return item ? DateText(item->date) : std::string();
}

// Composes the page through the geometry and draws it. kInvalidLayout stands for the dialog's own
// layout.
void CPrintDlg::ComposePage(int layout, DeviceContext& dc, bool printing)
{
    // Reset first, so that any early return leaves an empty page that faces portrait.
    m_page = ComposedPage{};
    m_composedFacing = platform::PageFacing::Portrait;
    if (layout == kInvalidLayout)
        layout = m_layout;
    const int kind = LayoutKind(layout);
    if (itemCount() <= 0 || (kind != kPrintPictures && kind != kPrintAlbum))
        return;
    ComposeInput in;
    in.layout = layout;
    in.pageAspect = m_measure.pageAspect;
    in.firstItem = m_firstItem;
    in.itemCount = itemCount();
    // The geometry asks for proportions and captions by item index. Each lambda reads m_source at
    // the time it is called.
    in.proportions = [this](int i) { return proportionsOf(m_source->GetAt(i)); };
    in.caption = [this](int i) {
        const CAssetBase* item = m_source->GetAt(i);
        if (!item)
            return std::string();
        std::string text = item->GetCaption();
        // The date goes on its own line under the caption.
        if (m_options.dateInCaption)
            text += "\n" + DateText(item->date);
        return text;
    };
    in.title = m_titleNotEmpty ? m_albumTitle : std::string();
    m_page = output::ComposePage(in);
    DrawCells(dc, printing);
    // Rendered pictures are kept only for the length of one composition and freed here.
    ClearRenderCache();
}

void CPrintDlg::DrawCells(DeviceContext& dc, bool printing)
{
    const platform::Point o = PreviewOrigin();
    // The printer's scale follows the page height. The preview's scale comes from the preview
    // frame, moved into the preview surface's own coordinates.
    const PageScale s = printing ? PrinterScale(m_pageHeight)
                                 : PreviewScale(m_measure.previewRect.translated(-o.x, -o.y));
    const bool album = LayoutKind(m_page.layout) == kPrintAlbum;
    const AlbumOptions albumOptions{m_options.border, m_options.shadow};
    bool lacksSecondItem = false;
    // A turned album page reads landscape, and so does a page whose every picture is turned.
    int drawnCells = 0;
    int turnedCells = 0;
    for (int k = 0; k < m_page.cellCount(); ++k) {
        // Album cells show consecutive items from the page's first item. A picture layout whose
        // cells show their own item uses k as the index. Otherwise every cell repeats m_firstItem.
        const int item = album ? m_page.pageFirstItem + k : m_page.cellShowsOwnItem ? k : m_firstItem;
        // Drawing stops at the first index past the end, and lacksSecondItem then hides the second
        // caption.
        if (item >= itemCount()) {
            // The last page of a two-per-page album: its second cell stays empty.
            lacksSecondItem = true;
            break;
        }
        const CAssetBase* source = item >= 0 ? m_source->GetAt(item) : nullptr;
        // A missing item leaves its cell undrawn and out of the facing count.
        if (!source)
            continue;
        const float a = proportionsOf(source);
        const Rect area = ToPixels(m_page.pictureAreas[size_t(k)], s);
        Rect cell = CellToPixels(m_page.cells[size_t(k)], s);
        Rect picture;
        bool turned = false;
        if (album) {
            // The cell's proportions before the inset, with its height kept at one or more.
            const float preInset = float(cell.width()) / float(std::max(1, cell.height()));
            turned = m_page.cellRotated[size_t(k)] != 0;
            cell = InsetAlbumCell(cell, turned, albumOptions, s);
            picture = FitAlbumCell(m_page.layout, a, turned, cell, preInset);
        } else {
            const Fitted f = FitPictureCell(a, cell, area);
            picture = f.rect;
            turned = f.turned;
        }
        ++drawnCells;
        turnedCells += turned ? 1 : 0;
        // The white ground leaves a one-pixel margin inside the cell on every side.
        dc.fillRect({cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1}, platform::colourRef(255, 255, 255));
        // Rendered at the pixels it is shown at: the page's, or the preview's device pixels.
        const Rect shown = dc.deviceRect(picture);
        // A turned picture is rendered with its sides swapped and turned a quarter afterwards. A
        // shown rect of 300 by 200 is rendered at 200 by 300.
        const int renderWidth = turned ? shown.height() : shown.width();
        const int renderHeight = turned ? shown.width() : shown.height();
        if (const Img32* rendered = RenderedPicture(item, renderWidth, renderHeight, turned))
            pagepictures::blit(dc, picture, *rendered);
        if (album) {
            const Frame frame = ShadowAndBorder(picture, turned, albumOptions, s);
            for (const Rect& r : frame.shadow)
                dc.fillRect(r, platform::colourRefFromPixel(kShadowRgb));
            for (const Rect& r : frame.border)
                dc.fillRect(r, platform::colourRef(0, 0, 0));
        } else if (m_options.cropMarks) {
            for (const Rect& stroke : CropMarks(picture, s))
                dc.fillRect(stroke, platform::colourRef(0, 0, 0));
        }
    }
    // A picture page faces landscape only when at least one cell was drawn and every drawn cell
    // was turned, so a page with nothing drawn stays portrait.
    m_composedFacing = (album ? m_page.pageTurned() : drawnCells > 0 && turnedCells == drawnCells)
                           ? platform::PageFacing::Landscape
                           : platform::PageFacing::Portrait;
    // Only album pages carry text boxes.
    if (album)
        DrawTextBoxes(dc, printing, lacksSecondItem);
}

// Renders are kept in m_rendered, keyed by item, size and turn. A render that fails is not stored,
// so it is tried again on the next call.
const Img32* CPrintDlg::RenderedPicture(int item, int width, int height, bool turned)
{
    const auto key = std::make_tuple(item, width, height, turned);
    if (const auto found = m_rendered.find(key); found != m_rendered.end())
        return &found->second;
    const CAssetBase* source = m_source->GetAt(item);
    if (!source)
        return nullptr;
    Img32 picture = pagepictures::renderItem(*source, width, height);
    if (!picture.hasPixels())
        return nullptr;
    // The turn comes after rendering at the swapped size, so the result has the shown width and
    // height.
    if (turned)
        pagepictures::turnQuarter(picture);
    return &m_rendered.emplace(key, std::move(picture)).first->second;
}

void CPrintDlg::ClearRenderCache()
{
    // Each picture's pixels are freed before the entries are dropped.
    for (auto& [key, picture] : m_rendered)
        picture.Free();
    m_rendered.clear();
}

void CPrintDlg::DrawTextBoxes(DeviceContext& dc, bool printing, bool lacksSecondItem)
{
    // Box positions are worked out from the page height, so a page without a height gets no text.
    if (m_pageHeight <= 0)
        return;
    // The preview's text is drawn at a fraction of the printer's resolution and shrunk into the
    // frame; its font is sized for that resolution, so it keeps the printed proportions.
    const float factor = printing ? 1.0f : kPreviewTextScale;
    const int dpi = int(std::lround(factor * float(platform::kPrintDpi)));
    platform::FontSpec font;
    font.face = m_fontFace;
    // The point size is turned into pixels at that resolution and stored negated. A 12-point font
    // at 300 dpi gives (3600 + 36) / 72 = 50, so the height is -50.
    font.height = -mulDiv(m_fontSize, dpi, 72);
    const platform::Point o = PreviewOrigin();
    const PageScale preview = PreviewScale(m_measure.previewRect.translated(-o.x, -o.y));
    const bool turned = m_page.pageTurned();

    for (const PrintTextBox& box : m_page.textBoxes) {
        std::string text = box.text;
        // A box is skipped when its text is empty, when its option is off, when the title is
        // empty, or when it is the second caption of a page that has no second item.
        const bool skip = text.empty() || (box.kind == PrintTextBox::kPageNumber && !m_options.pageNumbers) ||
                          (box.kind == PrintTextBox::kTitle && !m_titleNotEmpty) ||
                          ((box.kind == PrintTextBox::kFirstCaption || box.kind == PrintTextBox::kSecondCaption) &&
                           !m_options.captions) ||
                          (box.kind == PrintTextBox::kSecondCaption && lacksSecondItem);
        if (skip)
            continue;
        if (box.kind == PrintTextBox::kPageNumber)
            text = PageNumberText(m_firstItem, m_page.cellCount());
        const Rect px = TextBoxPixels(box.rect, factor, m_pageHeight);
        const bool wideLayout = m_page.layout == kAlbumLandscapeTwo;
        // On a turned page the text is laid out with the box's sides swapped, then turned a
        // quarter like the pictures.
        Img32 bitmap = pagepictures::textPicture(text, font, box.flags, turned ? px.height() : px.width(),
                                                 turned ? px.width() : px.height(), wideLayout);
        if (!bitmap.hasPixels())
            continue;
        if (turned)
            pagepictures::turnQuarter(bitmap);
        // On paper the bitmap goes at its own size at the box's corner. In the preview it is
        // stretched into the box's rect at preview scale.
        if (printing)
            pagepictures::blit(dc, {px.left, px.top, px.left + bitmap.width(), px.top + bitmap.height()}, bitmap);
        else
            pagepictures::blit(dc, ToPixels(box.rect, preview), bitmap);
        bitmap.Free();
    }
}

bool CPrintDlg::StartPrintRun(PrintRun& run, const std::string& runName)
{
    // A run that cannot start is reported and marked failed, and no page is tried.
    run.output = platform::Services::pageOutput().startRun(*m_pageSetup, runName);
    if (!run.output) {
        ReportFailure(kNotInitialized);
        run.failed = true;
        return false;
    }
    return true;
}

bool CPrintDlg::FinishPrintRun(PrintRun& run)
{
    // A failure to finish is reported only if no end failure was reported earlier in the run.
    if (run.output && !run.output->finish()) {
        if (!run.reportedEnd)
            ReportFailure(kPageNotFinished);
        run.reportedEnd = true;
        run.failed = true;
    }
    // The written file is recorded even when finishing failed.
    if (run.output)
        m_writtenPdf = run.output->writtenFile();
    run.output.reset();
    // The result is false if anything in the run failed, including pages that were skipped.
    return !run.failed;
}

// Prints one page as a job of its own. It returns false only when the run should stop: the job did
// not start, or draw gave no facing.
bool CPrintDlg::PrintJobPage(PrintRun& run, const std::string& jobName,
                             const std::function<std::optional<platform::PageFacing>(QImage& page)>& draw)
{
    std::unique_ptr<platform::PageJob> job = run.output->startDocument(jobName);
    if (!job) {
        ReportFailure(kNotInitialized);
        run.failed = true;
        return false;
    }
    QImage* page = job->startPage();
    if (!page) {
        if (!run.reportedPage)
            ReportFailure(kCannotStartPage);
        run.reportedPage = true;
        job->abort();
        run.failed = true;
        // A page that could not start is aborted but does not stop the run, so the remaining pages
        // are still tried.
        return true;
    }
    const std::optional<platform::PageFacing> facing = draw(*page);
    if (!facing) {
        job->abort();
        run.failed = true;
        return false;
    }
    // endPage is called before end(), so both always run. A failure in either marks the run
    // failed.
    const bool sent = job->endPage(*facing);
    if (!job->end() || !sent) {
        if (!run.reportedEnd)
            ReportFailure(kPageNotFinished);
        run.reportedEnd = true;
        run.failed = true;
    }
    return true;
}

bool CPrintDlg::PrintPages()
{
    PrintRun run;
    if (!StartPrintRun(run, kPagesRunName))
        return false;
    const int rememberedFirst = m_firstItem;
    // Pages are numbered from one. Progress shows the page's place in the range, out of the
    // range's size.
    for (int p = m_printFrom; p <= m_printTo; ++p) {
        ShowPrintProgress(p - m_printFrom + 1, m_printTo - m_printFrom + 1);
        // The page's first item: with 4 items per page, page 3 starts at item 8.
        m_firstItem = m_itemsPerPage * (p - 1);
        const bool goOn = PrintJobPage(run, std::string(), [this](QImage& page) {
            DeviceContext dc(page);
            ComposePage(kInvalidLayout, dc, true);
            dc.flush();
            // The lambda always returns a facing, so the loop stops early only when a job cannot
            // start.
            return std::optional<platform::PageFacing>(m_composedFacing);
        });
        if (!goOn)
            break;
    }
    // The first item is restored, so the preview shows the page it showed before printing.
    m_firstItem = rememberedFirst;
    return FinishPrintRun(run);
}
