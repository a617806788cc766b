/*
 * Runs the print dialog: choosing a printer, a kind (pictures, album or mosaic), a layout, text
 * and frame options and a page range, with a preview of the current page, then printing. The
 * constructor builds and wires the controls; once the dialog is shown a timer runs the page setup,
 * whose page size drives MeasurePage, the layout list and the preview. Each change of an option
 * calls SchedulePreview, which gathers changes into one RedrawPreview on a later turn of the event
 * loop. OnOK reads the controls, clamps the range and prints under a PrintingScope that keeps
 * input from the dialog and holds redraws back until the run ends.
 */
#include "output/CPrintDlg.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "output/CODComboBox.h"
#include "output/PrinterSetupDlg.h"
#include "platform/AsciiCase.h"
#include "platform/DeviceContext.h"
#include "platform/Folders.h"
#include "platform/PumpScope.h"
#include "platform/Services.h"
#include "platform/WindowSurface.h"
#include "shell/CBucketDisplay.h"
#include "shell/DialogControls.h"

using namespace output;
using platform::Rect;

namespace {

constexpr const char* kNoPrinters = "There are no printers installed. Cannot print.";
// OnOK fills %1 with the smallest tile size and %2 with the shorter page side, never below that
// smallest size.
constexpr const char* kTileSizeRange = "Please enter a tile size from %1 to %2 pixels.";
constexpr const char* kNoPagesInRange = "Please enter the pages to print.";
constexpr const char* kNothingToPrint = "There is nothing to print.";
constexpr const char* kTileHint = "Pixels a tile is wide on the printed page.";

using shell::button;
using shell::checkBox;
using shell::named;
using shell::radio;

QLabel* label(const char* text) { return new QLabel(QString::fromUtf8(text)); }

std::string systemFolder()
{
    // The folder-and-settings object's system folder when it names one, otherwise the platform's
    // default; the layout pictures are read from it.
    return g_dirTree && !g_dirTree->systemFolder.empty() ? g_dirTree->systemFolder : platform::defaultSystemFolder();
}

// Today in local time, from the clock service.
std::tm today()
{
    // The clock's value is converted straight to time_t and broken down with localtime_r, which
    // fills this function's own tm rather than shared storage.
    const std::time_t now = std::time_t(platform::Services::clock().now());
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

constexpr const char* kPrintingPage = "Page %1 of %2";
constexpr const char* kPdfWritten = "Your pages were saved to the PDF file\n%1";

// Shows a pointer of waiting while it exists.
struct WaitCursor {
    // Override cursors stack, so each WaitCursor undoes only its own, on every early return from
    // OnOK as well.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

bool isUserInput(QEvent::Type type)
{
    // Only these event types are held back; paint, timer and resize events still pass, which lets
    // the dialog redraw during a run.
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

}  // namespace

// While pages are composed the dialog pumps its events, so that it paints and shows the wait
// pointer, but takes no input: a click on its controls would change the page being printed.
// Other windows (a message box about a page that failed) take theirs.
class CPrintDlg::PrintingScope final : public QObject {
public:
    explicit PrintingScope(CPrintDlg& dialog) : m_dialog(dialog)
    {
        // With m_printing set, reject and RedrawPreview hold off until the run ends.
        m_dialog.m_printing = true;
        qApp->installEventFilter(this);
    }
    ~PrintingScope() override
    {
        // The filter goes first and the flag after it, so the preview scheduled below draws
        // normally and input reaches the dialog again.
        qApp->removeEventFilter(this);
        m_dialog.m_printing = false;
        m_dialog.m_printProgress->clear();
        // A preview asked for during the run is drawn once, after it.
        if (m_dialog.m_redrawAfterPrinting) {
            m_dialog.m_redrawAfterPrinting = false;
            m_dialog.SchedulePreview();
        }
    }
    PrintingScope(const PrintingScope&) = delete;
    PrintingScope& operator=(const PrintingScope&) = delete;

    // Called for each page from ShowPrintProgress, so the progress label and the wait pointer get
    // painted.
    void pumpOnce() { m_pump.pumpOnce(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true drops the event: input to any widget whose top-level window is this
        // dialog is dropped, input to other windows goes on.
        if (!isUserInput(event->type()) || !watched->isWidgetType())
            return false;
        return static_cast<QWidget*>(watched)->window() == &m_dialog;
    }

private:
    CPrintDlg& m_dialog;
    platform::PumpScope m_pump;
};

CPrintDlg::CPrintDlg(CBucketDisplay* source, QWidget* parent)
    : QDialog(parent), m_source(source), m_runPageSetup(&PrinterSetupDlg::Run)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    // The controls must exist before OnInitDialog fills them, and the signals are connected last,
    // so the setChecked and setText calls made while filling run no handlers.
    BuildControls();
    OnInitDialog();
    ConnectControls();
}

CPrintDlg::~CPrintDlg()
{
    // The cached renders and both poster images are released together with the dialog.
    ClearRenderCache();
    m_posterImage.Free();
    m_posterPreview.Free();
}

int CPrintDlg::itemCount() const { return m_source ? m_source->GetCount() : 0; }

int CPrintDlg::LayoutFromName(const std::string& name)
{
    // The table ends at its first kInvalidLayout entry, so nothing after it is ever matched; the
    // comparison ignores case.
    for (const PrintLayoutEntry& e : PrintLayoutTable) {
        if (e.id == kInvalidLayout)
            break;
        if (platform::equalNoCase(name, e.name))
            return e.id;
    }
    // An unknown or empty name, as when the list has no current entry, gives kInvalidLayout.
    return kInvalidLayout;
}

// --- Controls ------------------------------------------------------------------------------

void CPrintDlg::BuildControls()
{
    m_print = button("Print", 1);
    m_print->setDefault(true);
    m_cancel = button("Cancel", 2);
    m_selectPrinter = button("Select Printer...", 1007);
    m_help = button("Help...", 1117);
    m_printProgress = new QLabel;
    m_printProgress->setObjectName(QStringLiteral("printProgress"));
    m_kindPictures = radio("Print Pictures", 1067);
    m_kindAlbum = radio("Print Album", 1068);
    m_kindMosaic = radio("Print Mosaic", 1069);
    // The shared group makes the three kind buttons exclusive; the dialog owns it.
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* r : {m_kindPictures, m_kindAlbum, m_kindMosaic})
        kinds->addButton(r);

    m_layoutLabel = label("Layout type:");
    m_layoutList = named(new CODComboBox, 1080);
    // The list asks for the kind each time it draws, so it follows m_printKind without being told
    // of changes.
    m_layoutList->SetKindSource([this] { return m_printKind; });
    m_fontLabel = label("Font:");
    m_fontList = named(new QComboBox, 1091);
    m_fontList->setEditable(true);
    // Typed text is never added to the list of faces.
    m_fontList->setInsertPolicy(QComboBox::NoInsert);
    m_sizeLabel = label("Size:");
    m_sizeList = named(new QComboBox, 1077);
    m_titleLabel = label("Album title:");
    m_title = named(new QLineEdit, 1025);
    m_captions = checkBox("Captions", 1089);
    m_date = checkBox("Date in caption", 1090);
    m_pageNumbers = checkBox("Page numbers", 1028);
    m_shadow = checkBox("Shadow", 1020);
    m_border = checkBox("Border", 1017);
    m_cropMarks = checkBox("Crop marks", 1088);

    m_previousPage = button("<< ", 1023);
    m_nextPage = button(">>", 1021);
    m_pageLabel = named(label("Pg"), 1105);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_pageLabel->setMinimumWidth(60);

    m_rangeGroup = new QGroupBox(QStringLiteral("Page range"));
    m_rangeAll = radio("All", 1029);
    m_rangeCurrent = radio("Current", 1030);
    m_rangeRange = radio("Range", 1031);
    m_startLabel = label("Start:");
    m_start = named(new QLineEdit, 1072);
    m_endLabel = label("End: ");
    m_end = named(new QLineEdit, 1092);
    m_start->setMaximumWidth(60);
    m_end->setMaximumWidth(60);

    m_mosaicGroup = named(new QGroupBox, 1098);
    m_mosaicLabel = named(label("Choose image to make mosaic of:"), 1102);
    m_previousPicture = button("<<", 1100);
    m_nextPicture = button(">>", 1101);
    m_previewButton = button("Preview", 1104);
    m_tileLabel = label("Tile size:");
    m_tileField = named(new QLineEdit, 1143);
    m_tileField->setMaximumWidth(80);
    m_tileHint = named(label(kTileHint), 1145);
    m_tileHint->setWordWrap(true);
    m_mosaicSource = new platform::SurfaceWidget;
    // Both surfaces get fixed sizes from kMosaicSourceRect and kPreviewArea; PlacePreview may
    // later enlarge the preview.
    m_mosaicSource->setFixedSize(kMosaicSourceRect.width(), kMosaicSourceRect.height());

    m_preview = new platform::SurfaceWidget;
    m_preview->setFixedSize(kPreviewArea.width(), kPreviewArea.height());

    // Left: what to print and how; right: the page as it will print.
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_kindPictures);
    kindRow->addWidget(m_kindAlbum);
    kindRow->addWidget(m_kindMosaic);
    kindRow->addStretch();

    auto* layoutRow = new QHBoxLayout;
    layoutRow->addWidget(m_layoutLabel);
    layoutRow->addWidget(m_layoutList, 1);

    auto* options = new QGridLayout;
    options->addWidget(m_fontLabel, 0, 0);
    options->addWidget(m_fontList, 0, 1);
    options->addWidget(m_sizeLabel, 0, 2);
    options->addWidget(m_sizeList, 0, 3);
    options->addWidget(m_titleLabel, 1, 0);
    options->addWidget(m_title, 1, 1, 1, 3);
    auto* checks = new QGridLayout;
    checks->addWidget(m_captions, 0, 0);
    checks->addWidget(m_date, 0, 1);
    checks->addWidget(m_pageNumbers, 0, 2);
    checks->addWidget(m_shadow, 1, 0);
    checks->addWidget(m_border, 1, 1);
    checks->addWidget(m_cropMarks, 1, 2);
    options->addLayout(checks, 2, 0, 1, 4);
    options->setColumnStretch(1, 1);

    auto* pictureButtons = new QHBoxLayout;
    pictureButtons->addWidget(m_previousPicture);
    pictureButtons->addWidget(m_nextPicture);
    pictureButtons->addWidget(m_previewButton);
    auto* tileRow = new QHBoxLayout;
    tileRow->addWidget(m_tileLabel);
    tileRow->addWidget(m_tileField);
    auto* mosaicControls = new QVBoxLayout;
    mosaicControls->addLayout(pictureButtons);
    mosaicControls->addLayout(tileRow);
    mosaicControls->addWidget(m_tileHint);
    mosaicControls->addStretch();
    auto* mosaicRow = new QHBoxLayout;
    mosaicRow->addWidget(m_mosaicSource);
    mosaicRow->addLayout(mosaicControls, 1);
    auto* mosaicColumn = new QVBoxLayout(m_mosaicGroup);
    mosaicColumn->addWidget(m_mosaicLabel);
    mosaicColumn->addLayout(mosaicRow);

    auto* range = new QGridLayout(m_rangeGroup);
    range->addWidget(m_rangeAll, 0, 0);
    range->addWidget(m_rangeCurrent, 0, 1);
    range->addWidget(m_rangeRange, 0, 2);
    range->addWidget(m_startLabel, 1, 0);
    range->addWidget(m_start, 1, 1);
    range->addWidget(m_endLabel, 1, 2);
    range->addWidget(m_end, 1, 3);

    auto* left = new QVBoxLayout;
    left->addLayout(kindRow);
    left->addLayout(layoutRow);
    left->addLayout(options);
    left->addWidget(m_mosaicGroup);
    left->addWidget(m_rangeGroup);
    left->addStretch();

    auto* pageButtons = new QHBoxLayout;
    pageButtons->addStretch();
    pageButtons->addWidget(m_previousPage);
    pageButtons->addWidget(m_pageLabel);
    pageButtons->addWidget(m_nextPage);
    pageButtons->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(m_preview, 0, Qt::AlignHCenter);
    right->addLayout(pageButtons);
    right->addStretch();

    auto* body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_help);
    bottom->addStretch();
    bottom->addWidget(m_printProgress);
    bottom->addWidget(m_selectPrinter);
    bottom->addWidget(m_print);
    bottom->addWidget(m_cancel);

    auto* column = new QVBoxLayout(this);
    column->addLayout(body);
    column->addLayout(bottom);
}

void CPrintDlg::ConnectControls()
{
    connect(m_print, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The preview is scheduled even when the printer choice was cancelled.
    connect(m_selectPrinter, &QPushButton::clicked, this, [this] {
        SelectPrinter(false);
        SchedulePreview();
    });
    connect(m_help, &QPushButton::clicked, this, [this] { OnHelp(); });
    connect(m_kindPictures, &QRadioButton::clicked, this, [this] { OnPrintPictures(); });
    connect(m_kindAlbum, &QRadioButton::clicked, this, [this] { OnPrintAlbum(); });
    connect(m_kindMosaic, &QRadioButton::clicked, this, [this] { OnPrintMosaic(); });
    connect(m_layoutList, &QComboBox::activated, this, [this] { OnLayoutChange(); });
    connect(m_fontList, &QComboBox::textActivated, this, [this](const QString& face) {
        m_fontFace = face.toStdString();
        SchedulePreview();
    });
    connect(m_sizeList, &QComboBox::textActivated, this, [this](const QString& size) {
        m_fontSize = FieldValue(size.toStdString());
        SchedulePreview();
    });
    connect(m_title, &QLineEdit::editingFinished, this, [this] {
        // The title keeps one character fewer than the field's own maximum set in OnInitDialog,
        // and an empty title clears m_titleNotEmpty.
        m_albumTitle = m_title->text().left(kTitleLimit - 1).toStdString();
        m_titleNotEmpty = !m_albumTitle.empty();
        SchedulePreview();
    });
    // Each box is paired with its flag in Options by a pointer to member, so one handler shape
    // serves all six.
    const std::pair<QCheckBox*, bool Options::*> checks[] = {
        {m_captions, &Options::captions}, {m_date, &Options::dateInCaption}, {m_pageNumbers, &Options::pageNumbers},
        {m_shadow, &Options::shadow},     {m_border, &Options::border},      {m_cropMarks, &Options::cropMarks},
    };
    for (const auto& [box, flag] : checks) {
        // The init-capture copies the member pointer, since a structured binding cannot be
        // captured by name in C++17.
        connect(box, &QCheckBox::toggled, this, [this, flag = flag](bool on) {
            m_options.*flag = on;
            SchedulePreview();
        });
    }
    connect(m_previousPage, &QPushButton::clicked, this, [this] { OnPreviousPage(); });
    connect(m_nextPage, &QPushButton::clicked, this, [this] { OnNextPage(); });
    connect(m_rangeAll, &QRadioButton::clicked, this, [this] { OnRangeAll(); });
    connect(m_rangeCurrent, &QRadioButton::clicked, this, [this] { OnRangeCurrent(); });
    connect(m_rangeRange, &QRadioButton::clicked, this, [this] { OnRangeRange(); });
    // textChanged fires for setText calls made by the code too, so the corrections in
    // OnStartChanged and OnEndChanged also run on those.
    connect(m_start, &QLineEdit::textChanged, this, [this] { OnStartChanged(); });
    connect(m_end, &QLineEdit::textChanged, this, [this] { OnEndChanged(); });
    connect(m_previousPicture, &QPushButton::clicked, this, [this] { OnPreviousPicture(); });
    connect(m_nextPicture, &QPushButton::clicked, this, [this] { OnNextPicture(); });
    connect(m_previewButton, &QPushButton::clicked, this, [this] { OnPreview(); });
}

void CPrintDlg::OnInitDialog()
{
    // The pictures are read before the list is filled, so its first draw finds them.
    m_layoutList->LoadBitmaps(systemFolder());
    // setChecked emits toggled, not clicked, so OnPrintAlbum does not run here.
    m_kindAlbum->setChecked(true);
    SetChecks();
    // The saved set starts equal to the current flags, so the first SwapOptionSets has a full set
    // to trade with.
    m_savedOptions = m_options;
    m_title->setMaxLength(kTitleLimit);
    if (itemCount() > 0) {
        const std::tm now = today();
        // The default title takes the first item's topic and today's date: tm_mon counts from 0,
        // so 1 is added, and tm_year from 1900.
        m_albumTitle = DefaultAlbumTitle(m_source->GetAt(0)->GetTopic(), now.tm_mon + 1, now.tm_mday,
                                         now.tm_year + 1900);
        m_title->setText(QString::fromStdString(m_albumTitle));
    }
    m_rangeCurrent->setChecked(true);

    m_firstItem = 0;
    UpdatePageButtons();
    UpdateControls();
    FillFontLists();
    // Times New Roman is preferred, then Arial; with neither installed the list shows m_fontFace
    // as typed text.
    int font = m_fontList->findText(QStringLiteral("Times New Roman"));
    if (font < 0)
        font = m_fontList->findText(QStringLiteral("Arial"));
    // An index of -1 leaves no entry current when neither face was found.
    m_fontList->setCurrentIndex(font);
    if (font >= 0)
        m_fontFace = m_fontList->itemText(font).toStdString();
    else
        m_fontList->setEditText(QString::fromStdString(m_fontFace));  // the face the text is set in
    // 12 is one of the sizes 6 to 24 that FillFontLists adds.
    m_sizeList->setCurrentIndex(m_sizeList->findText(QStringLiteral("12")));
    m_pageLabel->setEnabled(false);
    // This first preview has no page setup yet; SelectPrinter, run from showEvent, schedules the
    // real one.
    RedrawPreview();
}

void CPrintDlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The printer is chosen once the dialog stands on the screen.
    if (!m_setupStarted) {
        m_setupStarted = true;
        // m_setupStarted keeps a later show from asking again; with closeOnCancel true, cancelling
        // this first setup closes the dialog.
        QTimer::singleShot(kSetupDelayMs, this, [this] {
            SelectPrinter(true);
            SchedulePreview();
        });
    }
}

void CPrintDlg::reject()
{
    // Pages being composed finish first (closing the window asks for this too).
    if (!m_printing)
        done(kResultCancel);
}

void CPrintDlg::SetChecks()
{
    const std::pair<QCheckBox*, bool> checks[] = {
        {m_captions, m_options.captions}, {m_date, m_options.dateInCaption}, {m_pageNumbers, m_options.pageNumbers},
        {m_shadow, m_options.shadow},     {m_border, m_options.border},      {m_cropMarks, m_options.cropMarks},
    };
    for (const auto& [box, on] : checks) {
        // Blocking signals keeps toggled from reaching the handlers, which would write each flag
        // back and schedule a preview per box.
        const QSignalBlocker quiet(box);
        box->setChecked(on);
    }
}

void CPrintDlg::ReadOptions()
{
    if (m_fontList->currentIndex() >= 0)
        m_fontFace = m_fontList->currentText().toStdString();
    if (m_sizeList->currentIndex() >= 0)
        m_fontSize = FieldValue(m_sizeList->currentText().toStdString());
    // The same cut as the title field's handler, so a title typed but not yet confirmed still
    // counts.
    m_albumTitle = m_title->text().left(kTitleLimit - 1).toStdString();
    m_titleNotEmpty = !m_albumTitle.empty();
    m_options.captions = m_captions->isChecked();
    m_options.dateInCaption = m_date->isChecked();
    m_options.pageNumbers = m_pageNumbers->isChecked();
    m_options.shadow = m_shadow->isChecked();
    m_options.border = m_border->isChecked();
    m_options.cropMarks = m_cropMarks->isChecked();
}

void CPrintDlg::SetPageLabel(int page) { m_pageLabel->setText(QStringLiteral("Pg %1").arg(page)); }

// --- The printer -------------------------------------------------------------------------

bool CPrintDlg::SelectPrinter(bool closeOnCancel)
{
    // The previous setup is offered to the setup dialog as its starting choice; m_pageSetup stays
    // empty while it runs and after a cancel, so OnOK prints nothing until a printer is chosen
    // again.
    const std::optional<platform::PageSetup> previous = m_pageSetup;
    m_pageSetup.reset();
    std::optional<platform::PageSetup> choice = m_runPageSetup ? m_runPageSetup(this, previous) : std::nullopt;
    if (!choice) {
        if (closeOnCancel)
            done(kResultCancel);
        return false;
    }
    // A setup that cannot be measured is treated as no printer installed, and the dialog closes.
    const std::optional<platform::PageMetrics> metrics = platform::Services::pageOutput().measure(*choice);
    if (!metrics) {
        m_haveDevice = false;
        platform::messageBox(this, kNoPrinters, kTitle, platform::Buttons::Ok, platform::Icon::Error);
        done(kResultCancel);
        return false;
    }
    m_pageSetup = std::move(choice);
    m_haveDevice = true;
    m_pageWidth = metrics->width;
    m_pageHeight = metrics->height;
    // The page size comes first, then the measurement, the list fill and the layout change, which
    // resets the range and schedules the preview for the new page.
    MeasurePage();
    FillLayoutList(true);
    OnLayoutChange();
    m_start->setEnabled(false);
    m_end->setEnabled(false);
    m_rangeRange->setEnabled(false);
    return true;
}

void CPrintDlg::MeasurePage()
{
    m_measure = output::MeasurePage(m_pageWidth, m_pageHeight);
    PlacePreview();
    // A poster made for the old page size no longer fits, so it is dropped.
    DropPoster();
}

void CPrintDlg::PlacePreview()
{
    // The frame of a wide page may reach past the default area: the area grows with it.
    const Rect& p = m_measure.previewRect;
    // The area keeps 15 pixels around the page frame: a frame whose right edge is 420, against a
    // default right edge of 400, widens the area to 435.
    m_previewArea = {std::min(kPreviewArea.left, p.left - 15), std::min(kPreviewArea.top, p.top - 15),
                     std::max(kPreviewArea.right, p.right + 15), std::max(kPreviewArea.bottom, p.bottom + 15)};
    m_preview->setFixedSize(m_previewArea.width(), m_previewArea.height());
}

// --- Layouts and kinds ----------------------------------------------------------------------

void CPrintDlg::FillLayoutList(bool selectDefault)
{
    // Signals are blocked while the list is rebuilt; OnLayoutChange runs only when a caller calls
    // it.
    const QSignalBlocker quiet(m_layoutList);
    m_layoutList->clear();
    for (int layout : LayoutsOfKind(m_printKind))
        m_layoutList->addItem(QString::fromUtf8(output::GetLayoutName(layout)));
    if (selectDefault) {
        // The entry whose text starts with the default layout's name, in any case, becomes
        // current; with no match the first entry stays current, since adding to an empty combo box
        // makes entry 0 current.
        m_layout = DefaultLayout(m_printKind, itemCount());
        const QString name = QString::fromUtf8(output::GetLayoutName(m_layout));
        for (int i = 0; i < m_layoutList->count(); ++i) {
            if (m_layoutList->itemText(i).startsWith(name, Qt::CaseInsensitive)) {
                m_layoutList->setCurrentIndex(i);
                break;
            }
        }
    }
    UpdatePageButtons();
}

void CPrintDlg::OnLayoutChange()
{
    // The layout is read back from the shown name, so it matches the list, or is kInvalidLayout
    // when the list is empty.
    m_layout = LayoutFromName(m_layoutList->currentText().toStdString());
    UpdateControls();
    ResetPageRange();
    UpdatePageButtons();
    UpdateMosaicButtons();
    m_pageLabel->setEnabled(true);
    // A mosaic starts again at poster page 1 with its layout's default tile size, and the old
    // poster is dropped.
    if (m_printKind == kPrintMosaic) {
        DropPoster();
        m_posterPage = 1;
        SetPageLabel(m_posterPage);
        UpdatePageButtons();
        SetDefaultTileSize();
    } else {
        if (m_printKind == kPrintPictures) {
            // The three-large layout takes no crop marks: the flag and its box are cleared quietly
            // and the box is greyed.
            const bool large = m_layout == kPicturesThreeLarge;
            if (large) {
                m_options.cropMarks = false;
                const QSignalBlocker quiet(m_cropMarks);
                m_cropMarks->setChecked(false);
            }
            m_cropMarks->setEnabled(!large);
        }
        SetPageLabel(CurrentPage(m_printKind, m_firstItem, m_itemsPerPage, m_posterPage));
    }
    SchedulePreview();
}

void CPrintDlg::OnPrintPictures() { SwitchToPageKind(kPrintPictures); }

void CPrintDlg::OnPrintAlbum() { SwitchToPageKind(kPrintAlbum); }

void CPrintDlg::SwitchToPageKind(int kind)
{
    if (m_printKind == kind)
        return;  // the chosen kind again changes nothing
    // SwapOptionSets needs the kind left to know whose flags are on the boxes.
    const int previous = m_printKind;
    m_printKind = kind;
    m_layout = kInvalidLayout;
    UpdateControls();
    FillLayoutList(true);
    ResetPageRange();
    SwapOptionSets(previous);
    SetPageLabel(CurrentPage(m_printKind, m_firstItem, m_itemsPerPage, m_posterPage));
    // The page label stays greyed until OnLayoutChange runs for a chosen layout.
    m_pageLabel->setEnabled(false);
    SchedulePreview();
}

void CPrintDlg::OnPrintMosaic()
{
    if (m_printKind == kPrintMosaic)
        return;
    m_printKind = kPrintMosaic;
    m_layout = kInvalidLayout;
    m_posterPage = 1;
    DropPoster();
    SetPageLabel(m_posterPage);
    UpdateControls();
    FillLayoutList(true);
    ResetPageRange();
    UpdateMosaicButtons();
    SetDefaultTileSize();
    m_pageLabel->setEnabled(false);
    SchedulePreview();
}

void CPrintDlg::SwapOptionSets(int previousKind)
{
    // Mosaic mode keeps no options: coming back from it, the flags still belong to the kind
    // before it, so they are swapped only when the kind after it is the other one.
    const int leaving = previousKind == kPrintMosaic ? m_optionKind : previousKind;
    if (m_printKind != kPrintMosaic && leaving != m_printKind) {
        Options& o = m_options;
        Options& s = m_savedOptions;
        if (leaving == kPrintAlbum) {
            // Leaving album saves and clears the five text and frame flags and brings crop marks
            // back from the saved set; leaving pictures does the reverse, so one kind's flags are
            // on the boxes and the other's wait in m_savedOptions.
            o.cropMarks = s.cropMarks;
            s.shadow = o.shadow;
            s.border = o.border;
            s.captions = o.captions;
            s.dateInCaption = o.dateInCaption;
            s.pageNumbers = o.pageNumbers;
            o.shadow = o.border = o.captions = o.dateInCaption = o.pageNumbers = false;
        } else if (leaving == kPrintPictures) {
            o.shadow = s.shadow;
            o.border = s.border;
            o.captions = s.captions;
            o.dateInCaption = s.dateInCaption;
            o.pageNumbers = s.pageNumbers;
            s.cropMarks = o.cropMarks;
            o.cropMarks = false;
        }
    }
    // m_optionKind is never set to mosaic, so it names the kind whose flags are on the boxes.
    if (m_printKind != kPrintMosaic)
        m_optionKind = m_printKind;
    SetChecks();
}

void CPrintDlg::ShowModeControls()
{
    const bool mosaic = m_printKind == kPrintMosaic;
    // A mosaic shows only its group's controls; the other kinds show the font, title and flag
    // controls instead.
    for (QWidget* w : std::initializer_list<QWidget*>{m_fontList, m_sizeList, m_title, m_captions, m_date,
                                                      m_pageNumbers, m_shadow, m_border, m_cropMarks, m_fontLabel,
                                                      m_sizeLabel, m_titleLabel})
        w->setVisible(!mosaic);
    for (QWidget* w : std::initializer_list<QWidget*>{m_mosaicGroup, m_mosaicLabel, m_previousPicture, m_nextPicture,
                                                      m_previewButton, m_tileHint, m_tileLabel, m_tileField,
                                                      m_mosaicSource})
        w->setVisible(mosaic);
}

void CPrintDlg::UpdateControls()
{
    ShowModeControls();
    // With no layout entry current, only the mode's visibility changes, and every option and
    // printing control is greyed.
    if (m_layoutList->currentIndex() < 0) {
        EnableControls(false, false);
        return;
    }
    switch (m_printKind) {
    case kPrintPictures:
        // Pictures grey the font, title and flags but keep crop marks; album is the reverse for
        // crop marks alone.
        EnableControls(false, true);
        m_cropMarks->setEnabled(true);
        break;
    case kPrintAlbum:
        EnableControls(true, true);
        m_cropMarks->setEnabled(false);
        break;
    default: EnableControls(true, true); break;
    }
}

void CPrintDlg::EnableControls(bool options, bool printing)
{
    // The options switch reaches only the controls of the mode being shown; the page, range and
    // print controls follow printing in every mode.
    if (m_printKind != kPrintMosaic) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_fontList, m_sizeList, m_title, m_fontLabel, m_sizeLabel,
                                                          m_titleLabel, m_captions, m_date, m_pageNumbers, m_shadow,
                                                          m_border, m_cropMarks})
            w->setEnabled(options);
    } else {
        for (QWidget* w : std::initializer_list<QWidget*>{m_previousPicture, m_nextPicture, m_previewButton,
                                                          m_mosaicLabel})
            w->setEnabled(options);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{m_previousPage, m_nextPage, m_print, m_selectPrinter,
                                                      m_rangeGroup, m_rangeAll, m_rangeCurrent, m_rangeRange, m_start,
                                                      m_end, m_startLabel, m_endLabel})
        w->setEnabled(printing);
}

// --- Pages and the range ---------------------------------------------------------------------

int CPrintDlg::UpdateItemsPerPage()
{
    // OnPreviousPage and OnNextPage refresh this before stepping an album page, as the count
    // depends on kind, layout and item count.
    m_itemsPerPage = ItemsPerPage(m_printKind, m_layout, itemCount());
    return m_itemsPerPage;
}

void CPrintDlg::ResetPageRange()
{
    m_rangeCurrent->setEnabled(true);
    m_rangeCurrent->setChecked(true);
    m_startLabel->setEnabled(false);
    m_endLabel->setEnabled(false);
    // With no items, outside a mosaic, the page count and the fields keep their last values.
    if (m_printKind == kPrintMosaic || itemCount() > 0) {
        UpdateItemsPerPage();
        m_pageCount = PageCount(m_printKind, m_layout, itemCount());
        // The flag is held over both setText calls, each of which runs its field's textChanged
        // handler.
        m_rangeUpdating = true;
        m_start->setText(QStringLiteral("1"));
        m_end->setText(QString::number(m_pageCount));
        m_rangeUpdating = false;
    }
    m_start->setEnabled(false);
    m_end->setEnabled(false);
    // All and Range need at least two pages; a single page can only be printed as Current.
    const bool several = m_pageCount >= 2;
    m_rangeAll->setEnabled(several);
    m_rangeRange->setEnabled(several);
}

void CPrintDlg::UpdatePageButtons()
{
    const PageButtons b = PageButtonStates(m_printKind, m_layout, m_firstItem, itemCount(), m_posterPage);
    m_previousPage->setEnabled(b.previous);
    m_nextPage->setEnabled(b.next);
}

void CPrintDlg::OnPreviousPage()
{
    if (m_printKind == kPrintMosaic) {
        if (m_posterPage <= 1)
            return;
        DropPoster();
        --m_posterPage;
        SetPageLabel(m_posterPage);
    } else {
        if (m_printKind == kPrintAlbum)
            m_firstItem = std::max(0, m_firstItem - UpdateItemsPerPage());
        else if (m_firstItem > 0)
            --m_firstItem;
        SetPageLabel(CurrentPage(m_printKind, m_firstItem, m_itemsPerPage, m_posterPage));
    }
    SchedulePreview();
    UpdatePageButtons();
}

void CPrintDlg::OnNextPage()
{
    if (m_printKind == kPrintMosaic) {
        const int n = GetPagesAcross(m_layout);
        // A poster n pages across has n × n pages: with 3 across, page 9 is the last.
        if (m_posterPage >= n * n)
            return;
        DropPoster();
        ++m_posterPage;
        SetPageLabel(m_posterPage);
    } else {
        if (m_printKind == kPrintAlbum) {
            const int step = UpdateItemsPerPage();
            // The album moves on only when the next page starts on an existing item: with 10 items
            // and 6 a page, 0 goes to 6, and 6 stays since 12 is past the end.
            if (m_firstItem + step < itemCount())
                m_firstItem += step;
        } else if (m_firstItem < itemCount() - 1) {
            // Pictures stop at the last item.
            ++m_firstItem;
        }
        SetPageLabel(CurrentPage(m_printKind, m_firstItem, m_itemsPerPage, m_posterPage));
    }
    SchedulePreview();
    UpdatePageButtons();
}

void CPrintDlg::SetRange(int from, int to)
{
    m_printFrom = from;
    m_printTo = to;
}

void CPrintDlg::OnRangeAll()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_end, m_startLabel, m_endLabel})
        w->setEnabled(false);
    SetRange(1, m_pageCount);
}

void CPrintDlg::OnRangeCurrent()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_end, m_startLabel, m_endLabel})
        w->setEnabled(false);
    const int page = CurrentPage(m_printKind, m_firstItem, m_itemsPerPage, m_posterPage);
    SetRange(page, page);
}

void CPrintDlg::OnRangeRange()
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_start, m_end, m_startLabel, m_endLabel})
        w->setEnabled(true);
    // The range is taken from the fields as they stand; OnOK reads them again before printing.
    SetRange(FieldValue(m_start->text().toStdString()), FieldValue(m_end->text().toStdString()));
}

void CPrintDlg::OnStartChanged()
{
    const std::string text = m_start->text().toStdString();
    const std::string corrected = CorrectedStartField(text, m_pageCount);
    if (corrected != text) {
        m_start->setText(QString::fromStdString(corrected));  // which runs this handler again
        return;
    }
    // An empty field leaves the start as it was.
    if (!text.empty())
        m_printFrom = FieldValue(text);
}

void CPrintDlg::OnEndChanged()
{
    const std::string text = m_end->text().toStdString();
    // While the range is reset, the end is set before the start catches up.
    const std::string corrected = m_rangeUpdating ? text : CorrectedEndField(text, m_pageCount, m_printFrom);
    if (corrected != text) {
        m_end->setText(QString::fromStdString(corrected));
        return;
    }
    if (!text.empty())
        m_printTo = FieldValue(text);
}

// --- Fonts, tile size, help --------------------------------------------------------------------

void CPrintDlg::FillFontLists()
{
    m_fontList->clear();
    QStringList families = QFontDatabase::families();
    // Families are sorted ignoring case, so the list reads alphabetically whatever the capitals.
    families.sort(Qt::CaseInsensitive);
    m_fontList->addItems(families);
    m_sizeList->clear();
    // Ten sizes: 6, 8 and so on up to 24.
    for (int size = 6; size <= 24; size += 2)
        m_sizeList->addItem(QString::number(size));
}

void CPrintDlg::SetDefaultTileSize()
{
    m_tileField->setText(QString::number(DefaultTileSize(m_layout)));
}

void CPrintDlg::OnHelp()
{
    if (g_dirTree)
        g_dirTree->ShowHelpFile();
}

bool CPrintDlg::ValidTileSize(int value) const
{
    // A tile runs from kMinPosterTileSize up to the shorter page side in page pixels: on a 2400 by
    // 3300 page, up to 2400.
    return value >= kMinPosterTileSize && value <= std::min(m_pageWidth, m_pageHeight);
}

int CPrintDlg::MosaicTileFromField() const { return FieldValue(m_tileField->text().toStdString()); }

void CPrintDlg::ReportFailure(const char* text)
{
    platform::messageBox(this, text, kTitle, platform::Buttons::Ok, platform::Icon::Error);
}

// --- Print -----------------------------------------------------------------------------------

void CPrintDlg::OnOK()
{
    const WaitCursor waiting;
    ReadOptions();
    // Without a chosen and measured printer the button does nothing.
    if (!m_pageSetup || !m_haveDevice)
        return;
    if (itemCount() == 0) {
        platform::messageBox(this, kNothingToPrint, kTitle, platform::Buttons::Ok, platform::Icon::Information);
        return;
    }
    if (m_rangeAll->isChecked()) {
        SetRange(1, m_pageCount);
    } else if (m_rangeRange->isChecked()) {
        SetRange(FieldValue(m_start->text().toStdString()), FieldValue(m_end->text().toStdString()));
    } else {
        const int page = CurrentPage(m_printKind, m_firstItem, m_itemsPerPage, m_posterPage);
        SetRange(page, page);
    }
    // Pages outside the document would print pictures that are not there.
    m_printFrom = std::max(m_printFrom, 1);
    // With 5 pages, a range of 0 to 9 prints 1 to 5; a start past the last page leaves from above
    // to and brings the warning.
    m_printTo = std::min(m_printTo, m_pageCount);
    if (m_printFrom > m_printTo) {
        platform::messageBox(this, kNoPagesInRange, kTitle, platform::Buttons::Ok, platform::Icon::Warning);
        return;
    }
    if (m_printKind == kPrintMosaic) {
        const int tile = MosaicTileFromField();
        if (!ValidTileSize(tile)) {
            const QString text = QString::fromUtf8(kTileSizeRange)
                                     .arg(kMinPosterTileSize)
                                     .arg(std::max(kMinPosterTileSize, std::min(m_pageWidth, m_pageHeight)));
            platform::messageBox(this, text.toStdString(), kTitle, platform::Buttons::Ok, platform::Icon::Warning);
            return;
        }
        m_tileSize = tile;
    }
    bool printed = false;
    m_writtenPdf.clear();
    {
        PrintingScope printing(*this);
        // ShowPrintProgress pumps events through this pointer; it is cleared before the scope
        // ends, so it never outlives the scope.
        m_printingScope = &printing;
        if (m_printKind == kPrintMosaic) {
            const int n = GetPagesAcross(m_layout);
            // A layout with no pages across prints nothing and counts as a failed run.
            printed = n > 0 && PrintPoster(n, n);
        } else {
            printed = PrintPages();
        }
        m_printingScope = nullptr;
    }
    // A failed run leaves the dialog open with its choices as they were.
    if (!printed)
        return;
    // When the run wrote a PDF file, its full path is shown before the dialog closes.
    if (!m_writtenPdf.empty()) {
        const QString path = QFileInfo(QString::fromStdString(m_writtenPdf)).absoluteFilePath();
        platform::messageBox(this, QString::fromUtf8(kPdfWritten).arg(path).toStdString(), kTitle,
                             platform::Buttons::Ok, platform::Icon::Information);
    }
    done(kResultOk);
}

void CPrintDlg::ShowPrintProgress(int page, int pages)
{
    m_printProgress->setText(QString::fromUtf8(kPrintingPage).arg(page).arg(pages));
    if (m_printingScope)
        m_printingScope->pumpOnce();
}

// --- The preview -----------------------------------------------------------------------------

void CPrintDlg::SchedulePreview()
{
    // Several changes before the event loop turns give a single redraw.
    if (m_previewPending)
        return;
    m_previewPending = true;
    // A zero delay runs the redraw once control is back in the event loop, after the current
    // handler ends.
    QTimer::singleShot(0, this, [this] { RedrawPreview(); });
}

void CPrintDlg::RedrawPreview()
{
    // Cleared first, so a change made during the redraw schedules another.
    m_previewPending = false;
    if (m_printing) {
        // The page being printed is the dialog's page now: the preview waits for the run.
        m_redrawAfterPrinting = true;
        return;
    }
    QImage& surface = m_preview->surface();
    platform::DeviceContext dc(surface);
    const QColor ground = palette().color(QPalette::Window);
    dc.fillRect({0, 0, dc.width(), dc.height()}, platform::colourRef(ground.red(), ground.green(), ground.blue()));
    // Page coordinates are shifted by the preview origin so the frame lands inside the widget; the
    // white sheet reaches 8 pixels past the frame at the sides and 10 above and below.
    const platform::Point o = PreviewOrigin();
    const Rect frame = m_measure.previewRect.translated(-o.x, -o.y);
    const Rect sheet{frame.left - 8, frame.top - 10, frame.right + 8, frame.bottom + 10};
    dc.fillRect(sheet, platform::colourRef(255, 255, 255));
    dc.frameRect(sheet, platform::colourRef(0, 0, 0));
    if (m_printKind != kPrintMosaic)
        ComposePage(kInvalidLayout, dc, false);
    // The context's drawing reaches the surface before the widget is told to show it.
    dc.flush();
    if (m_printKind == kPrintMosaic)
        DrawMosaicSource();
    m_preview->invalidate();
}

void CPrintDlg::DropPoster()
{
    m_posterImage.Free();
    // Each image is freed and then replaced by an empty one, so later checks see no poster.
    m_posterImage = Img32();
    m_posterPreview.Free();
    m_posterPreview = Img32();
    // The mosaic preview has to be made again; the Preview button works only for a mosaic with a
    // layout chosen.
    m_mosaicPreviewMade = false;
    m_previewButton->setEnabled(m_printKind == kPrintMosaic && m_layoutList->currentIndex() >= 0);
}
