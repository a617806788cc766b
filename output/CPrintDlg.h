#pragma once

#include <QDialog>
#include <QSize>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "imaging/Img32.h"
#include "output/PrintGeometry.h"
#include "platform/PageOutput.h"

class CAssetBase;
class CBucketDisplay;
class CODComboBox;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace platform {
class DeviceContext;
class SurfaceWidget;
}

// "Print Your Items": prints the items of the USE screen's work area as pictures (one picture
// per page in several sizes, or all on one page), as an album (one or two pictures a page with
// a title, captions, page numbers, borders and shadows) or as a photo mosaic poster over 1, 4, 9
// or 16 pages. Every control's object name is its control id.
//
//     CPrintDlg dialog(&workAreaStrip, parentWindow);
//     const int result = dialog.exec();  // 1 pages were printed, 2 otherwise
//
// Shortly after it opens, the dialog asks where to print ("Select Printer"); cancelling that
// first choice closes it. Pages are composed at 600 dpi and sent through the page-output
// service, each page a print job of its own. The geometry is output/PrintGeometry.h; the page
// drawing is CPrintDlgCompose.cpp, the mosaic poster CPrintDlgPoster.cpp.
class CPrintDlg : public QDialog {
public:
    static constexpr int kResultOk = 1;
    static constexpr int kResultCancel = 2;
    static constexpr const char* kTitle = "Print Your Items";
    static constexpr int kTitleLimit = 256;
    // The page set-up opens this long after the dialog.
    static constexpr int kSetupDelayMs = 50;
    // The preview area: the default frame widened by 15 pixels on each side (dialog pixels).
    static constexpr platform::Rect kPreviewArea{620, 54, 925, 442};

    // Runs the page set-up: the choice, or none when the user cancels.
    using PageSetupRunner = std::function<std::optional<platform::PageSetup>(
        QWidget* parent, const std::optional<platform::PageSetup>& previous)>;

    struct Options {
        bool border = true;
        bool shadow = false;
        bool cropMarks = false;
        bool captions = true;
        bool dateInCaption = false;
        bool pageNumbers = true;
        friend bool operator==(const Options&, const Options&) = default;
    };

    explicit CPrintDlg(CBucketDisplay* source, QWidget* parent = nullptr);
    ~CPrintDlg() override;

    // The page set-up the dialog runs (PrinterSetupDlg by default).
    void SetPageSetupRunner(PageSetupRunner runner) { m_runPageSetup = std::move(runner); }

    static const char* GetLayoutName(int layout) { return output::GetLayoutName(layout); }
    // Compared without regard to case; 16 when no name matches.
    static int LayoutFromName(const std::string& name);

    // --- The dialog's own operations, as its controls run them -----------------------------
    // The page set-up; false when no printer was confirmed (with closeOnCancel the dialog ends).
    bool SelectPrinter(bool closeOnCancel);
    void MeasurePage();
    void FillLayoutList(bool selectDefault);
    void OnLayoutChange();
    void OnPrintPictures();
    void OnPrintAlbum();
    void OnPrintMosaic();
    // Pictures or album: the layouts, page range and option set of that kind.
    void SwitchToPageKind(int kind);
    void SwapOptionSets(int previousKind);
    void UpdateControls();
    void ShowModeControls();
    void EnableControls(bool options, bool printing);
    int UpdateItemsPerPage();
    void ResetPageRange();
    void UpdatePageButtons();
    void OnPreviousPage();
    void OnNextPage();
    void OnRangeAll();
    void OnRangeCurrent();
    void OnRangeRange();
    void OnStartChanged();
    void OnEndChanged();
    void FillFontLists();
    void SetDefaultTileSize();
    void OnHelp();
    // Print: prints and ends the dialog with 1; a job that failed is reported and the dialog
    // stays open.
    void OnOK();
    // The preview as the dialog shows it now (the paint's work, done outside any paint).
    void RedrawPreview();
    // While pages are printed: "Page 7 of 30" beside the buttons, and the dialog painted.
    void ShowPrintProgress(int page, int pages);

    // --- Page composition and printing (CPrintDlgCompose.cpp) ------------------------------
    // Lays out the current page of the layout (16: the current one) and draws it, into the
    // preview frame or onto a printed page.
    void ComposePage(int layout, platform::DeviceContext& dc, bool printing);
    // Each page from printFrom to printTo as a print job of its own; false when any failed.
    bool PrintPages();
    // The date of the item in that cell of the current page, or "".
    std::string GetItemDateText(int cellsPerPage, int cell) const;

    // --- Mosaic posters (CPrintDlgPoster.cpp) -----------------------------------------------
    // The chosen picture at the left with the marker over the current page's part, the poster
    // canvas built when it is missing, and the page in the preview frame.
    void DrawMosaicSource();
    // Moves the marker (off: removes it) and shows the marked page in the preview frame.
    void DrawPosterMarker(bool draw);
    void DrawPosterPage();
    // The current page's mosaic at preview scale; false when none was made.
    bool BuildPosterPreview();
    // The range of the n x n pages, one job each; false when any failed or none could start.
    bool PrintPoster(int across, int down);
    void UpdateMosaicButtons();
    void OnPreviousPicture();
    void OnNextPicture();
    void OnPreview();

    // --- State --------------------------------------------------------------------------
    int printKind() const { return m_printKind; }
    int layout() const { return m_layout; }
    int firstItem() const { return m_firstItem; }
    int itemsPerPage() const { return m_itemsPerPage; }
    int pageCount() const { return m_pageCount; }
    int printFrom() const { return m_printFrom; }
    int printTo() const { return m_printTo; }
    int posterPage() const { return m_posterPage; }
    int tileSize() const { return m_tileSize; }
    int pageWidth() const { return m_pageWidth; }
    int pageHeight() const { return m_pageHeight; }
    const platform::Rect& previewRect() const { return m_measure.previewRect; }
    float pageAspect() const { return m_measure.pageAspect; }
    const Options& options() const { return m_options; }
    const Options& savedOptions() const { return m_savedOptions; }
    const std::string& albumTitle() const { return m_albumTitle; }
    const std::string& fontFace() const { return m_fontFace; }
    int fontSize() const { return m_fontSize; }
    const std::optional<platform::PageSetup>& pageSetup() const { return m_pageSetup; }
    // The composition of the page drawn last.
    const output::ComposedPage& composition() const { return m_page; }
    bool mosaicPreviewMade() const { return m_mosaicPreviewMade; }
    const Img32& posterImage() const { return m_posterImage; }
    // The marker over the chosen picture, in dialog pixels (empty when none shows).
    const platform::Rect& posterMarker() const { return m_marker; }
    int itemCount() const;

    platform::SurfaceWidget& previewWidget() const { return *m_preview; }
    platform::SurfaceWidget& mosaicSourceWidget() const { return *m_mosaicSource; }
    CODComboBox& layoutList() const { return *m_layoutList; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void ConnectControls();
    void OnInitDialog();
    void SetPageLabel(int page);
    void SetChecks();
    void ReadOptions();
    void SetRange(int from, int to);
    // Drops the poster canvas and the made preview (picture, layout or page changed).
    void DropPoster();
    void SchedulePreview();
    // Where the preview widget's (0, 0) lies in dialog pixels.
    platform::Point PreviewOrigin() const { return {m_previewArea.left, m_previewArea.top}; }
    void PlacePreview();
    void ReportFailure(const char* text);
    // Whether the chosen item can become a mosaic; says why not when it cannot.
    bool CanMakePoster();
    const CAssetBase* ChosenPicture() const;
    void XorMarker(const platform::Rect& marker);
    // A printed page's target: the page's size or, past a few megapixels, smaller.
    static QSize PosterTargetSize(int pageWidth, int pageHeight);
    // The item's picture at the size it takes on one page's target: rendered once for a poster.
    static Img32 PosterPicture(const CAssetBase& item, int pageWidth, int pageHeight);
    // The part of the whole poster (the picture placed on white, PosterPicturePlacement) that
    // page pageIndex (0-based) of n x n covers, at PosterTargetSize, made from PosterPicture:
    // what a printed page's mosaic is made over, as the preview's is made over its part of the
    // poster canvas.
    static Img32 PosterPageTarget(const Img32& picture, const CAssetBase& item, int pagesAcross, int pageIndex,
                                  int pageWidth, int pageHeight);
    bool ValidTileSize(int value) const;
    int MosaicTileFromField() const;

    // A run of print jobs, one page each: every kind of failure is reported once in a run.
    // A printer takes each job on its own; printed to a PDF folder, the run is one file.
    struct PrintRun {
        std::unique_ptr<platform::PageRun> output;
        bool failed = false;
        bool reportedPage = false;
        bool reportedEnd = false;
    };
    // Starts a run named runName (the PDF file's name); false when the destination cannot
    // print (reported).
    bool StartPrintRun(PrintRun& run, const std::string& runName);
    // One page as a print job of its own (CPrintDlgCompose.cpp), drawn by draw, which tells how
    // the page reads. False when the run must stop: no job could start (reported), or draw
    // returned none (the job is abandoned); a page that could not start or finish is reported and the run goes on.
    bool PrintJobPage(PrintRun& run, const std::string& jobName,
                      const std::function<std::optional<platform::PageFacing>(QImage& page)>& draw);
    // Ends the run, whatever stopped it: the pages printed so far stay printed. False when the
    // run failed anywhere.
    bool FinishPrintRun(PrintRun& run);
    class PrintingScope;

    // Composition (CPrintDlgCompose.cpp).
    void DrawCells(platform::DeviceContext& dc, bool printing);
    void DrawTextBoxes(platform::DeviceContext& dc, bool printing, bool lacksSecondItem);
    const Img32* RenderedPicture(int item, int width, int height, bool turned);
    void ClearRenderCache();

    CBucketDisplay* m_source;
    PageSetupRunner m_runPageSetup;
    std::optional<platform::PageSetup> m_pageSetup;
    bool m_haveDevice = false;
    int m_pageWidth = -1;
    int m_pageHeight = -1;
    output::PageMeasure m_measure;
    platform::Rect m_previewArea = kPreviewArea;

    int m_printKind = output::kPrintAlbum;
    int m_layout = output::kInvalidLayout;
    // The last kind other than mosaic, whose options the check boxes hold while in mosaic mode.
    int m_optionKind = output::kPrintAlbum;
    int m_firstItem = 0;
    int m_itemsPerPage = 1;
    int m_pageCount = 0;
    int m_printFrom = 1;
    int m_printTo = 1;
    Options m_options;
    Options m_savedOptions;
    std::string m_fontFace = "Times New Roman";
    int m_fontSize = 12;
    std::string m_albumTitle;
    bool m_titleNotEmpty = true;

    output::ComposedPage m_page;
    // How the page composed last reads: landscape when it was drawn turned on the paper.
    platform::PageFacing m_composedFacing = platform::PageFacing::Portrait;
    // Pictures rendered for the page being drawn, by item, size and turn: a page of copies of
    // one picture renders it once.
    std::map<std::tuple<int, int, int, bool>, Img32> m_rendered;

    // Mosaic posters.
    int m_posterPage = 1;
    int m_tileSize = 256;
    Img32 m_posterImage;    // the poster canvas at preview scale, n * pw by n * ph
    Img32 m_posterPreview;  // the current page's mosaic at preview scale, once made
    bool m_mosaicPreviewMade = false;
    platform::Rect m_marker;  // what the source picture shows outlined now
    // Per job: the mosaic's few-pictures warning shows once.
    bool m_mosaicWarned = false;

    bool m_previewPending = false;
    bool m_setupStarted = false;
    bool m_rangeUpdating = false;
    // Failure messages show once per print job.
    bool m_reportedPageStart = false;
    // A print run is composing its pages (the dialog takes no input), in this scope.
    bool m_printing = false;
    PrintingScope* m_printingScope = nullptr;
    bool m_redrawAfterPrinting = false;
    // The full path of the PDF file the last print wrote, or "".
    std::string m_writtenPdf;

    // Controls, all children of the dialog.
    QPushButton* m_print = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_selectPrinter = nullptr;
    QRadioButton* m_kindPictures = nullptr;
    QRadioButton* m_kindAlbum = nullptr;
    QRadioButton* m_kindMosaic = nullptr;
    QLabel* m_layoutLabel = nullptr;
    CODComboBox* m_layoutList = nullptr;
    QLabel* m_fontLabel = nullptr;
    QComboBox* m_fontList = nullptr;
    QLabel* m_sizeLabel = nullptr;
    QComboBox* m_sizeList = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_captions = nullptr;
    QCheckBox* m_date = nullptr;
    QCheckBox* m_pageNumbers = nullptr;
    QCheckBox* m_shadow = nullptr;
    QCheckBox* m_border = nullptr;
    QCheckBox* m_cropMarks = nullptr;
    QPushButton* m_previousPage = nullptr;
    QPushButton* m_nextPage = nullptr;
    QLabel* m_pageLabel = nullptr;
    QGroupBox* m_rangeGroup = nullptr;
    QRadioButton* m_rangeAll = nullptr;
    QRadioButton* m_rangeCurrent = nullptr;
    QRadioButton* m_rangeRange = nullptr;
    QLabel* m_startLabel = nullptr;
    QLineEdit* m_start = nullptr;
    QLabel* m_endLabel = nullptr;
    QLineEdit* m_end = nullptr;
    QGroupBox* m_mosaicGroup = nullptr;
    QLabel* m_mosaicLabel = nullptr;
    QPushButton* m_previousPicture = nullptr;
    QPushButton* m_nextPicture = nullptr;
    QPushButton* m_previewButton = nullptr;
    QLabel* m_tileLabel = nullptr;
    QLineEdit* m_tileField = nullptr;
    QLabel* m_tileHint = nullptr;
    QPushButton* m_help = nullptr;
    QLabel* m_printProgress = nullptr;
    platform::SurfaceWidget* m_preview = nullptr;
    platform::SurfaceWidget* m_mosaicSource = nullptr;
};
