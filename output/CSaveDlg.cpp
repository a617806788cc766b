/*
 * Runs the Save/Share dialog for the work area's bucket. It saves the bucket as one show file
 * (slideshow, tilegame or mosaic kind) or as separate pictures, e-mails what it saved, quick-saves
 * a show into the collection, or renders a photo mosaic of the current picture to a bitmap.
 * DoDataExchange moves the chosen kind and size class between the controls and the saveKind,
 * sizeClass, sizeWidth and sizeHeight fields, and the size list and estimate follow each change.
 * Each long job runs inside a Work scope, which disables the controls and shows progress, while
 * Step pumps events and reports cancellation. Closing while busy only cancels; the handler that
 * ran the work closes the dialog once the work has returned.
 */
#include "output/CSaveDlg.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/FileDialogs.h"
#include "collection/SafeNames.h"
#include "imaging/Constants.h"
#include "imaging/Img32.h"
#include "mosaic/MosaicRender.h"
#include "output/CEMailDlg.h"
#include "output/CMailMgr.h"
#include "output/CMapiSession.h"
#include "output/Exports.h"
#include "platform/FileOps.h"
#include "platform/PictureLimits.h"
#include "platform/PumpScope.h"
#include "platform/Services.h"
#include "shell/CBucketDisplay.h"
#include "shell/DialogControls.h"
#include "shell/MosaicSettings.h"

namespace {

// Used both as the window title and as the title of every message box that tell shows.
constexpr const char* kTitle = "Save/Share";
constexpr const char* kClassHint =
    "Small suits e-mail and the web, Medium a computer screen, Large a big screen or a projector.";
// QuickSave lives in the USE screen's settings dialog (its "QuickSave Slideshow" button).
constexpr const char* kQuickSaveHint =
    "To keep the show in your collection, click Settings on the USE screen, then QuickSave "
    "Slideshow: it files the show in the collection's _Slideshow folder.";
// Pipe-separated filters, passed unchanged in the request to the platform file picker.
constexpr const char* kShowFilter = "Slideshow... (*.qvr)|*.qvr|All Files (*.*)|*.*||";
constexpr const char* kBitmapFilter = "Bitmap... (*.bmp)|*.bmp|All Files (*.*)|*.*||";
constexpr const char* kNotPositive = "Tile width and image width must be greater than zero.";
// Matches the check in OnSaveMosaic: a tile is at least 10 pixels and no wider than the whole
// image.
constexpr const char* kBadTileWidth =
    "The tile width is not valid.\nIt must be no less than 10 and no more than the image width.";
constexpr const char* kNoPicture = "You must have an image in the work area frame to make a mosaic.";
constexpr const char* kMosaicSaved = "Mosaic file saved.";
constexpr const char* kNoMailServices = "Cannot access mail services on this computer.";
constexpr const char* kFooter = "\n\n\nGet the free Quorvane slideshow player and Lullen at ";
// Our own reports of what went wrong, where the work would otherwise fail without a word.
constexpr const char* kShowNotSaved = "The slideshow could not be saved.";
constexpr const char* kItemsNotSaved = "These items could not be saved:";
// The limit in this text is written out by hand; OnSaveMosaic itself checks kMaxMosaicSide and the
// picture budget.
constexpr const char* kMosaicTooLarge = "The mosaic would be too large. It can be at most 20000 pixels on each side.";
constexpr const char* kMosaicNoSize = "The size of this picture is not known, so no mosaic was made of it.";
constexpr const char* kMosaicNotSaved = "The mosaic file could not be saved.";
constexpr const char* kMosaicTooFew = "The collection needs at least two other pictures to make a mosaic.";
constexpr const char* kMosaicNoTarget = "The picture could not be read, so no mosaic was made of it.";
constexpr const char* kMosaicUnavailable = "Mosaics cannot be made here.";
constexpr const char* kSavedUnder = "A file of that name already exists, so the new file was saved as:\n";
constexpr const char* kQuickSaved = "The slideshow is saved in your collection as:\n";
// QString::arg fills %1 with the one-based item number and %2 with the total.
constexpr const char* kSavingItems = "Saving %1 of %2...";
// Here %1 is the count exactly as drawMosaic reports it, not shifted by one.
constexpr const char* kMakingMosaic = "Making the mosaic: %1 of %2 tiles...";

// Put into the mosaic fields each time the dialog opens: 3000 / 100 makes 30 tiles across.
constexpr int kDefaultImageWidth = 3000;
constexpr int kDefaultTileWidth = 100;

using shell::button;
using shell::named;
using shell::radio;

// Every message of this dialog goes through here: the platform message box with only OK, no icon
// and the kTitle caption.
void tell(QWidget* parent, const std::string& text)
{
    platform::Services::messageBox().show(parent, text, kTitle, platform::Buttons::Ok, platform::Icon::None);
}

}  // namespace

// The dialog's state while long work runs; the work ends with the scope.
class CSaveDlg::Work {
public:
    // The dialog's size is taken first so the destructor can restore it. Then the dialog is marked
    // busy, any earlier cancel is cleared, the pump is published for Step, and every listed
    // control is disabled. The 0..0 range makes the bar indeterminate until a Step brings a total,
    // and the single pump paints all this before the work blocks.
    explicit Work(CSaveDlg& dialog) : m_dialog(dialog), m_pump(platform::PumpPolicy::Plain), m_size(dialog.size())
    {
        m_dialog.m_busy = true;
        m_dialog.m_cancelled = false;
        m_dialog.m_pump = &m_pump;
        for (QWidget* control : m_dialog.m_busyControls)
            control->setEnabled(false);
        m_dialog.m_progressText->clear();
        m_dialog.m_progress->setRange(0, 0);
        m_dialog.m_progressText->setVisible(true);
        m_dialog.m_progress->setVisible(true);
        m_dialog.m_cancelWork->setVisible(true);
        m_dialog.m_cancelWork->setEnabled(true);
        m_dialog.setCursor(Qt::BusyCursor);
        m_pump.pumpOnce();
    }
    // Undoes the constructor. Once m_pump is null, Step stops pumping. m_busy is cleared before
    // SetKindButtons, so the kind buttons come back only when "Treat as a slideshow" is checked.
    ~Work()
    {
        m_dialog.m_pump = nullptr;
        m_dialog.m_busy = false;
        for (QWidget* control : m_dialog.m_busyControls)
            control->setEnabled(true);
        m_dialog.SetKindButtons(m_dialog.m_show->isChecked());
        m_dialog.m_progressText->setVisible(false);
        m_dialog.m_progress->setVisible(false);
        m_dialog.m_cancelWork->setVisible(false);
        m_dialog.unsetCursor();
        // The rows shown for the work made the dialog taller: it goes back to its size.
        if (m_dialog.isVisible() && m_dialog.layout()) {
            m_dialog.layout()->activate();
            m_dialog.resize(m_size.expandedTo(m_dialog.minimumSizeHint()));
        }
    }
    // Copies are deleted because each copy's destructor would re-enable the dialog on its own.
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;

private:
    // A reference, so a Work must not outlive its dialog; it is only made as a local inside the
    // dialog's handlers.
    CSaveDlg& m_dialog;
    platform::PumpScope m_pump;
    QSize m_size;  // the dialog's size before the work
};

// OnInitDialog writes into the fields that BuildControls creates, so the order of these two calls
// matters.
CSaveDlg::CSaveDlg(CBucketDisplay* area, QWidget* parent) : QDialog(parent), workArea(area)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    BuildControls();
    OnInitDialog();
}

CSaveDlg::~CSaveDlg() = default;

// exec returns whatever code reached done: kResultDone from accept or a finished Quick Save,
// kResultClosed from reject or from a close after cancelled work.
int CSaveDlg::DoModal() { return exec(); }

void CSaveDlg::BuildControls()
{
    m_separate = radio("Treat as separate images", 1142);
    m_show = radio("Treat as a slideshow", 1143);
    // The two groups are separate, so that picking a kind never unchecks the choice between
    // separate images and a show.
    auto* treatGroup = new QButtonGroup(this);
    treatGroup->addButton(m_separate);
    treatGroup->addButton(m_show);
    m_kindShow = radio("Save as Slideshow", 1134);
    m_kindTileGame = radio("Save as Tilegame", 1136);
    m_kindMosaic = radio("Save as Photo Mosaic", 1135);
    m_kindMosaic->setVisible(false);  // offered by the program only where it is asked for
    m_kindGroup = new QButtonGroup(this);
    m_kindGroup->addButton(m_kindShow);
    m_kindGroup->addButton(m_kindTileGame);
    m_kindGroup->addButton(m_kindMosaic);

    m_sizes = named(new QComboBox, 1073);
    m_sizes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_sizeText = named(new QLabel(QStringLiteral("0 MB")), 1118);
    m_downloadText = named(new QLabel(QStringLiteral("Estimated time to download on a 56K modem:")), 1132);
    auto* classHint = named(new QLabel(QString::fromUtf8(kClassHint)), 1141);
    classHint->setWordWrap(true);
    m_export = button("Save to Export Folder...", 1007);
    m_email = button("Email...", 1023);
    m_quickSave = button("Quick Save", 1133);
    m_quickSave->setVisible(false);
    auto* quickSaveHint = new QLabel(QString::fromUtf8(kQuickSaveHint));
    quickSaveHint->setWordWrap(true);

    m_tileWidth = named(new QLineEdit, 1072);
    m_imageWidth = named(new QLineEdit, 1074);
    for (QLineEdit* field : {m_tileWidth, m_imageWidth}) {
        // Only whole numbers from 0 to 999999 can be typed, so toInt in OnSaveMosaic cannot
        // overflow; an empty field reads as 0 and is caught by the positive check.
        field->setValidator(new QIntValidator(0, 999999, field));
        field->setMaximumWidth(90);
    }
    m_saveMosaic = button("Save As...", 1148);
    m_help = button("Help...", 1101);
    // Being the default button, Done answers Enter through accept, which stores the choices.
    m_done = button("Done", 1);
    m_done->setDefault(true);

    m_progressText = new QLabel;
    m_progressText->setObjectName(QStringLiteral("progressText"));
    // The counts never widen the dialog: the line takes the width the dialog has.
    m_progressText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setTextVisible(false);
    m_cancelWork = new QPushButton(QStringLiteral("Cancel"));
    m_cancelWork->setObjectName(QStringLiteral("cancelWork"));
    // These rows stay hidden until a Work scope shows them.
    for (QWidget* w : {static_cast<QWidget*>(m_progressText), static_cast<QWidget*>(m_progress),
                       static_cast<QWidget*>(m_cancelWork)})
        w->setVisible(false);

    // What to save, its size and where it goes.
    auto* kinds = new QVBoxLayout;
    kinds->setContentsMargins(24, 0, 0, 0);
    kinds->addWidget(m_kindShow);
    kinds->addWidget(m_kindTileGame);
    kinds->addWidget(m_kindMosaic);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("Size of saved Items")));
    sizeRow->addWidget(m_sizes, 1);
    auto* estimate = new QGridLayout;
    estimate->addWidget(new QLabel(QStringLiteral("Approx. size on disk:")), 0, 0);
    estimate->addWidget(m_sizeText, 0, 1);
    estimate->addWidget(m_downloadText, 1, 0, 1, 2);
    estimate->setColumnStretch(1, 1);
    auto* actions = new QHBoxLayout;
    actions->addWidget(m_export);
    actions->addWidget(m_email);
    actions->addWidget(m_quickSave);
    actions->addStretch(1);
    auto* saveBox = new QGroupBox(QStringLiteral("Save or Share the Work Area"));
    auto* save = new QVBoxLayout(saveBox);
    save->addWidget(m_show);
    save->addLayout(kinds);
    save->addWidget(m_separate);
    save->addLayout(sizeRow);
    save->addWidget(classHint);
    save->addLayout(estimate);
    save->addLayout(actions);
    save->addWidget(quickSaveHint);

    auto* mosaicBox = new QGroupBox(QStringLiteral("Save a Mosaic as a File"));
    auto* mosaic = new QGridLayout(mosaicBox);
    mosaic->addWidget(new QLabel(QStringLiteral("Tile width (pixels):")), 0, 0);
    mosaic->addWidget(m_tileWidth, 0, 1);
    mosaic->addWidget(new QLabel(QStringLiteral("Image width (pixels):")), 1, 0);
    mosaic->addWidget(m_imageWidth, 1, 1);
    mosaic->addWidget(m_saveMosaic, 1, 2);
    mosaic->setColumnStretch(3, 1);

    auto* progressBar = new QHBoxLayout;
    progressBar->addWidget(m_progress, 1);
    progressBar->addWidget(m_cancelWork);
    auto* progressRow = new QVBoxLayout;
    progressRow->addWidget(m_progressText);
    progressRow->addLayout(progressBar);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_help);
    bottom->addStretch(1);
    bottom->addWidget(m_done);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(saveBox);
    layout->addWidget(mosaicBox);
    layout->addLayout(progressRow);
    layout->addLayout(bottom);

    // This is the list Work disables. m_cancelWork is left out so that cancelling stays possible
    // while everything else is off.
    m_busyControls = {m_separate, m_show,     m_kindShow,   m_kindTileGame, m_kindMosaic, m_sizes, m_export,
                      m_email,    m_quickSave, m_tileWidth, m_imageWidth,   m_saveMosaic, m_help,  m_done};

    connect(m_separate, &QRadioButton::clicked, this, &CSaveDlg::OnTreatAsSeparate);
    connect(m_show, &QRadioButton::clicked, this, &CSaveDlg::OnTreatAsShow);
    connect(m_kindShow, &QRadioButton::clicked, this, &CSaveDlg::OnSaveAsSlideShow);
    connect(m_kindTileGame, &QRadioButton::clicked, this, &CSaveDlg::OnSaveAsTileGame);
    connect(m_kindMosaic, &QRadioButton::clicked, this, &CSaveDlg::OnSaveAsMosaic);
    // Only a choice of the user's: filling the list in code selects without this.
    connect(m_sizes, &QComboBox::activated, this, &CSaveDlg::OnSizeSelected);
    connect(m_export, &QPushButton::clicked, this, &CSaveDlg::OnSaveToExportFolder);
    connect(m_email, &QPushButton::clicked, this, &CSaveDlg::OnEmail);
    connect(m_quickSave, &QPushButton::clicked, this, &CSaveDlg::OnQuickSave);
    connect(m_saveMosaic, &QPushButton::clicked, this, &CSaveDlg::OnSaveMosaic);
    connect(m_help, &QPushButton::clicked, this, &CSaveDlg::OnHelp);
    // This goes to the overridden accept, which does nothing while work runs.
    connect(m_done, &QPushButton::clicked, this, &CSaveDlg::accept);
    connect(m_cancelWork, &QPushButton::clicked, this, &CSaveDlg::OnCancelWork);
}

void CSaveDlg::OnInitDialog()
{
    // The defaults are written before DoDataExchange(false), which loads the radio buttons and the
    // size list from saveKind and sizeClass.
    m_imageWidth->setText(QString::number(kDefaultImageWidth));
    m_tileWidth->setText(QString::number(kDefaultTileWidth));
    DoDataExchange(false);
}

// Null when the dialog has no work area.
CAssetBucketDB* CSaveDlg::List() const { return workArea ? workArea->GetBucket() : nullptr; }

// An empty string when there is no directory tree; otherwise the asset root and the export
// folder's name joined by '/'.
std::string CSaveDlg::ExportFolder() const
{
    if (!g_dirTree)
        return {};
    return g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kExportFolder);
}

// The buttons are enabled only when asked and not busy, so a call made during work cannot turn
// them back on.
void CSaveDlg::SetKindButtons(bool enabled)
{
    for (QRadioButton* kind : {m_kindShow, m_kindTileGame, m_kindMosaic})
        kind->setEnabled(enabled && !m_busy);
}

// With save true, the controls are read into the fields: "separate" wins over any kind, and no
// checked kind means a slideshow. With save false, the fields are shown in the controls and the
// size list is refilled.
void CSaveDlg::DoDataExchange(bool save)
{
    if (save) {
        UpdateSizeClass();
        if (m_separate->isChecked())
            saveKind = kSeparateImages;
        else if (m_kindMosaic->isChecked())
            saveKind = kPhotoMosaic;
        else if (m_kindTileGame->isChecked())
            saveKind = kTileGame;
        else
            saveKind = kSlideShow;
        return;
    }
    // In separate mode the kind buttons are only disabled; they keep whatever check they had.
    if (saveKind == kSeparateImages) {
        m_separate->setChecked(true);
        SetKindButtons(false);
    } else {
        m_show->setChecked(true);
        SetKindButtons(true);
        QRadioButton* kind = saveKind == kTileGame ? m_kindTileGame : saveKind == kPhotoMosaic ? m_kindMosaic : m_kindShow;
        kind->setChecked(true);
    }
    FillSizeCombo();
}

void CSaveDlg::FillSizeCombo()
{
    m_sizes->clear();
    // Separate images offer one more class, kFullSize, while shows stop before it.
    const int classes = saveKind == kSeparateImages ? kFullSize + 1 : kFullSize;
    for (int c = kSmall; c < classes; ++c)
        m_sizes->addItem(QString::fromStdString(FormatSizeClass(c, true)));
    // A show remembered at full size is shown as Medium instead. sizeClass itself is unchanged
    // until UpdateSizeClass reads the list.
    const int shown = sizeClass == kFullSize && saveKind != kSeparateImages ? kMedium : sizeClass;
    // The class is used as the list index, which holds because the list is filled from kSmall
    // upward starting at index 0. A class out of range leaves no selection, and UpdateSizeClass
    // then keeps the old sizeClass.
    m_sizes->setCurrentIndex(shown >= 0 && shown < classes ? shown : -1);
    UpdateEstimate();
}

// The class is read back by parsing the shown text rather than by index. All three fields stay
// unchanged when nothing is selected or the text does not parse.
void CSaveDlg::UpdateSizeClass()
{
    if (m_sizes->currentIndex() < 0)
        return;
    const int parsed = ParseSizeClass(m_sizes->currentText().toStdString());
    if (parsed == kInvalidSize)
        return;
    sizeClass = parsed;
    // This box's width and height become the maximum dimensions of an exported show.
    const PictureSize box = SizeClassBox(sizeClass);
    sizeWidth = box.width;
    sizeHeight = box.height;
}

void CSaveDlg::UpdateEstimate()
{
    // Without a bucket the two labels keep their previous text.
    const CAssetBucketDB* list = List();
    if (!list)
        return;
    const int64_t kilobytes = EstimateKilobytes(*list, saveKind, sizeClass);
    m_sizeText->setText(QString::fromStdString(SizeText(kilobytes)));
    m_downloadText->setText(QString::fromStdString(DownloadText(kilobytes)));
}

void CSaveDlg::OnTreatAsSeparate()
{
    saveKind = kSeparateImages;
    // An exclusive group keeps one button checked: it steps aside while they are cleared.
    m_kindGroup->setExclusive(false);
    for (QRadioButton* kind : {m_kindShow, m_kindTileGame, m_kindMosaic})
        kind->setChecked(false);
    m_kindGroup->setExclusive(true);
    // FillSizeCombo runs before UpdateSizeClass so that the class is read from the refreshed list.
    SetKindButtons(false);
    FillSizeCombo();
    UpdateSizeClass();
    UpdateEstimate();
}

void CSaveDlg::OnTreatAsShow()
{
    // Full size drops out of the list here; if it was chosen, Medium is shown and UpdateSizeClass
    // moves sizeClass to Medium.
    saveKind = kSlideShow;
    SetKindButtons(true);
    m_kindShow->setChecked(true);
    FillSizeCombo();
    UpdateSizeClass();
    UpdateEstimate();
}

// The kind buttons only change saveKind; the size list and the estimate stay as they are.
void CSaveDlg::OnSaveAsSlideShow() { saveKind = kSlideShow; }
void CSaveDlg::OnSaveAsTileGame() { saveKind = kTileGame; }
void CSaveDlg::OnSaveAsMosaic() { saveKind = kPhotoMosaic; }

void CSaveDlg::OnSizeSelected()
{
    UpdateSizeClass();
    UpdateEstimate();
}

void CSaveDlg::OnHelp()
{
    if (g_dirTree)
        g_dirTree->ShowHelpFile();
}

// The progress callback for long work. The range is set only for a positive total, and done is
// clamped into it, so Step(5, 3) simply shows a full bar. Empty text keeps the previous line.
// Pumping lets Cancel and close clicks through, and false tells the caller to stop.
bool CSaveDlg::Step(int done, int total, const QString& text)
{
    if (total > 0) {
        m_progress->setRange(0, total);
        m_progress->setValue(std::clamp(done, 0, total));
    }
    if (!text.isEmpty())
        m_progressText->setText(text);
    if (m_pump)
        m_pump->pumpOnce();
    return !m_cancelled;
}

void CSaveDlg::OnCancelWork()
{
    // The flag is set only while busy; the next Work constructor clears it in any case.
    if (m_busy)
        m_cancelled = true;
}

void CSaveDlg::accept()
{
    // Ignored while busy; otherwise the choices are stored and the dialog ends with kResultDone.
    if (m_busy)
        return;
    DoDataExchange(true);
    done(kResultDone);
}

// Both Escape and the close box end up here.
void CSaveDlg::reject()
{
    // While work runs, closing stops it first; the dialog closes once the work has returned.
    if (m_busy) {
        m_cancelled = true;
        m_closeAfterWork = true;
        return;
    }
    done(kResultClosed);
}

void CSaveDlg::closeEvent(QCloseEvent* event)
{
    if (m_busy) {
        // The window is kept open; reject marks the work cancelled and asks for a close once it
        // returns.
        event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(event);
}

void CSaveDlg::ReportFailures(const std::vector<std::string>& failures)
{
    if (failures.empty())
        return;
    // The failures are listed one per line below the heading, in the order they occurred.
    std::string text = kItemsNotSaved;
    for (const std::string& name : failures)
        text += "\n" + name;
    tell(this, text);
}

// Sets written to the path that was actually written, which can differ from path when the name is
// taken; empty means nothing was saved. No message is shown after a cancel, because stopping is
// not reported as a failure.
bool CSaveDlg::ExportShow(int maxWidth, int maxHeight, const std::string& path, bool throwAwayOld,
                          std::string& written)
{
    written = workArea->ExportSlideShowFile(maxWidth, maxHeight, path, throwAwayOld, [this](int done, int total) {
        // Items are counted from one for display, and Step's answer is passed back so that a
        // cancel stops the export.
        return Step(done, total, QString::fromUtf8(kSavingItems).arg(done + 1).arg(total));
    });
    if (written.empty()) {
        if (!m_cancelled)
            tell(this, kShowNotSaved);
        return false;
    }
    return true;
}

// Step runs before each item, so a cancel takes effect between items. Pictures are exported as
// JPEG, and videos are copied only when videos is true; anything else is skipped without counting
// as a failure. Returns true only when there was no cancel and no failure.
bool CSaveDlg::ExportItems(const std::string& folder, bool videos, bool fitToItem, std::vector<std::string>& written)
{
    CAssetBucketDB* list = List();
    std::vector<std::string> failures;
    // The list must not be null; both callers reach this only after checking List().
    const int total = list->GetCount();
    for (int i = 0; i < total; ++i) {
        if (!Step(i, total, QString::fromUtf8(kSavingItems).arg(i + 1).arg(total)))
            break;
        const CAssetBase* item = list->GetAt(i);
        if (!item)
            continue;
        // A placeholder that each branch reaching the check below replaces.
        platform::Result<std::string> result = platform::fail("skipped");
        if (item->GetType() == CAssetBase::kTypeImage) {
            // At full size the edited dimensions override both choices: a 4000x3000 edit is
            // exported at 4000x3000 even when fitToItem is set.
            PictureSize box = fitToItem ? FitItemSize(*item) : SizeClassBox(sizeClass);
            if (sizeClass == kFullSize)
                box = {item->editedWidth, item->editedHeight};
            result = RunAside([&] { return output::exportPictureAsJpeg(*item, box.width, box.height, folder); });
        } else if (videos && item->GetType() == CAssetBase::kTypeVideo) {
            result = RunAside([&] { return output::exportFileCopy(*item, folder); });
        } else {
            continue;  // shows travel in no folder of pictures
        }
        if (result)
            written.push_back(*result);
        else
            failures.push_back(platform::fileNameOf(item->path) + " (" + result.error() + ")");
    }
    // Fills the bar once the loop ends, whether it finished or was cancelled.
    Step(total, total, {});
    ReportFailures(failures);
    return !m_cancelled && failures.empty();
}

// With write false, only exportPaths is worked out: the folder for a show, or the predicted
// picture names. With write true, the work is also written to the export folder, and the written
// paths are appended to made. exportPaths is the ';'-joined list that OnEmail later attaches.
bool CSaveDlg::PrepareExport(bool write, std::vector<std::string>* made)
{
    CAssetBucketDB* list = List();
    if (!list)
        return false;
    const std::string folder = ExportFolder();
    bool ok = true;
    if (saveKind != kSeparateImages) {
        exportPaths = folder;
        if (write) {
            UpdateSizeClass();
            // The e-mail's show is of the kind chosen in the dialog.
            list->showKind = saveKind == kPhotoMosaic ? kShowMosaic : saveKind == kTileGame ? kShowTileGame : kShowSlideShow;
            std::string written;
            if (!output::ensureFolder(folder)) {
                tell(this, kShowNotSaved);
                ok = false;
            } else {
                // The file name is fixed, but written may come back with a free name if this one
                // is taken.
                ok = ExportShow(sizeWidth, sizeHeight, folder + "/slideshow.qvr", false, written);
            }
            if (ok) {
                exportPaths = written;
                if (made)
                    made->push_back(written);
            }
        }
        // The kind is reset whether or not anything was written.
        list->showKind = kShowSlideShow;
        return ok;
    }
    exportPaths.clear();
    if (!write) {
        for (int i = 0; i < list->GetCount(); ++i) {
            if (list->GetAt(i)->GetType() == CAssetBase::kTypeImage)
                exportPaths += folder + "/" + output::exportFileName(*list->GetAt(i), true) + ";";
        }
        return true;
    }
    if (!output::ensureFolder(folder)) {
        tell(this, kShowNotSaved);
        return false;
    }
    std::vector<std::string> written;
    // Videos are left out, and each picture is sized by the size class rather than fitted to the
    // item.
    ok = ExportItems(folder, false, false, written);
    for (const std::string& path : written)
        exportPaths += path + ";";
    if (made)
        made->insert(made->end(), written.begin(), written.end());
    return ok;
}

void CSaveDlg::OnSaveToExportFolder()
{
    // A show is saved to a file the user picks, and separate items go to a folder the user picks,
    // with videos included and each item fitted to its own size. PrepareExport(false) only sets
    // exportPaths here.
    DoDataExchange(true);
    if (!List() || !g_dirTree)
        return;
    const std::string folder = ExportFolder();
    // The result is not checked; the folder only serves as the picker's starting place.
    output::ensureFolder(folder);
    if (saveKind != kSeparateImages) {
        platform::FileDialogRequest request;
        request.mode = platform::FileDialogRequest::Mode::Save;
        request.defaultSuffix = "qvr";
        request.filter = kShowFilter;
        request.startFolder = folder;
        request.confirmOverwrite = false;  // nothing is replaced: a taken name gets a free one
        const platform::FileDialogResult chosen = platform::Services::filePicker().run(this, request);
        if (!chosen.accepted || chosen.files.empty())
            return;
        Work work(*this);
        PrepareExport(false);
        CAssetBucketDB* list = List();
        list->showKind = saveKind == kPhotoMosaic ? kShowMosaic : saveKind == kTileGame ? kShowTileGame : kShowSlideShow;
        UpdateSizeClass();
        std::string written;
        if (ExportShow(sizeWidth, sizeHeight, chosen.files.front(), false, written)) {
            // The collection is saved only after the show file was written.
            CMainAssetDB::PurgeAndSave();
            if (written != chosen.files.front())
                tell(this, kSavedUnder + written);
        }
    } else {
        CFolderAddDlg picker(false, this);
        picker.startFolder = folder;
        // The picker must return 1 and a non-empty folder, or nothing is done.
        if (picker.DoModal() != 1 || picker.chosenFolder.empty())
            return;
        Work work(*this);
        PrepareExport(false);
        std::vector<std::string> written;
        ExportItems(picker.chosenFolder, true, true, written);
    }
    // Both branches end their Work scope before this point, so a close asked for during the work
    // happens only after it.
    if (m_closeAfterWork)
        done(kResultClosed);
}

void CSaveDlg::OnQuickSave()
{
    CAssetBucketDB* list = List();
    if (!list || list->GetCount() == 0 || !g_dirTree)
        return;
    // The first item's cleaned topic names the file. Leading dots are stripped, so if cleaning
    // leaves "..Beach", the file is Beach.qvr; "NO TOPIC" is used if nothing remains.
    std::string name = safenames::cleanEntryName(list->GetAt(0)->topic);
    while (!name.empty() && name.front() == '.')
        name.erase(0, 1);
    if (name.empty())
        name = "NO TOPIC";
    const std::string folder = g_dirTree->assetRoot + "/" + g_dirTree->GetFolderName(CDirTree::kSlideshowFolder);
    // In separate-images mode the bucket's show kind is left as it is.
    if (saveKind == kPhotoMosaic)
        list->showKind = kShowMosaic;
    else if (saveKind == kTileGame)
        list->showKind = kShowTileGame;
    else if (saveKind == kSlideShow)
        list->showKind = kShowSlideShow;
    std::string written;
    {
        Work work(*this);
        if (!output::ensureFolder(folder) ||
            !ExportShow(kQuickSaveWidth, kQuickSaveHeight, folder + "/" + name + ".qvr", true, written)) {
            // The close asked for during the work happens here, before the Work scope has ended.
            if (m_closeAfterWork)
                done(kResultClosed);
            return;
        }
        // The collection steps run only with a main database; without one, the file is still
        // reported as saved.
        if (g_mainDB) {
            g_mainDB->StoreProcessedFromAssetBucket(*list, false);
            CMainAssetDB::PurgeAndSave();
            workArea->RemoveThrowAway();
        }
    }
    // Reached only after the Work scope has ended, so the controls are restored before the message
    // appears.
    tell(this, kQuickSaved + written);
    done(kResultDone);
}

void CSaveDlg::OnSaveMosaic()
{
    // The checks run in order: the numbers, the picture, the target file, the final size and the
    // database. Only then is the mosaic drawn and written as a BMP through writeNewFile, which may
    // pick another name.
    const int tile = m_tileWidth->text().toInt();
    const int width = m_imageWidth->text().toInt();
    CAssetBase* current = workArea ? workArea->GetCurrentItem() : nullptr;
    const CAssetBase* picture = current && current->GetType() == CAssetBase::kTypeImage ? current : nullptr;
    if (tile < 1 || width < 1) {
        tell(this, kNotPositive);
        return;
    }
    if (tile < 10 || tile > width) {
        tell(this, kBadTileWidth);
        return;
    }
    if (!picture) {
        tell(this, kNoPicture);
        return;
    }
    platform::FileDialogRequest request;
    request.mode = platform::FileDialogRequest::Mode::Save;
    request.defaultSuffix = "bmp";
    request.filter = kBitmapFilter;
    request.startFolder = ExportFolder();
    request.confirmOverwrite = false;
    const platform::FileDialogResult chosen = platform::Services::filePicker().run(this, request);
    if (!chosen.accepted || chosen.files.empty())
        return;

    if (picture->editedWidth <= 0 || picture->editedHeight <= 0) {
        tell(this, kMosaicNoSize);
        return;
    }
    // The height is the width scaled by the picture's aspect ratio, truncated, then rounded up to
    // a whole number of tiles. For a 4000x3000 picture, width 3000 and tile 100: 2250 becomes
    // 2300.
    int64_t height = int64_t(double(picture->editedHeight) / double(picture->editedWidth) * double(width));
    if (height % tile != 0)
        height += tile - height % tile;
    // The product is taken in 64 bits, since 20000 by 20000 does not fit in an int.
    if (width > kMaxMosaicSide || height > kMaxMosaicSide || int64_t(width) * height > platform::kPictureBudget) {
        tell(this, kMosaicTooLarge);
        return;
    }
    if (!g_mainDB) {
        tell(this, kMosaicUnavailable);
        return;
    }

    Img32 made;
    mosaic::MosaicOutcome drawn;
    {
        Work work(*this);
        mosaic::MosaicOptions options;
        options.canvasWidth = width;
        // The cast to int is safe at this point because the height passed the side limit above.
        options.canvasHeight = int(std::max<int64_t>(1, height));
        options.tileSize = tile;
        options.noise = g_mosaicSettings.noise;
        // Nothing arrives on screen while the file's mosaic is made, so order plays no part.
        options.randomOrder = false;
        // The callback returns Step's answer, so Cancel stops the drawing.
        drawn = mosaic::drawMosaic(*g_mainDB, *picture, options.validated(), made, [this](int done, int total) {
            return Step(done, total, QString::fromUtf8(kMakingMosaic).arg(done).arg(total));
        });
        if (drawn == mosaic::MosaicOutcome::Done) {
            Step(1, 1, {});
            platform::Result<std::string> saved = RunAside([&] {
                // writeNewFile hands SaveAs a temporary path and returns the final name, which
                // differs from the chosen one when that name is taken.
                return platform::writeNewFile(chosen.files.front(), [&](const std::string& temporary) {
                    return made.SaveAs(temporary, Img32::kFormatBmp);
                });
            });
            made.Free();
            if (!saved)
                tell(this, kMosaicNotSaved);
            else if (*saved != chosen.files.front())
                tell(this, kSavedUnder + *saved);
            else
                tell(this, kMosaicSaved);
        }
        made.Free();
    }
    // Failures are reported after the Work scope has ended; a cancel is silent.
    switch (drawn) {
    case mosaic::MosaicOutcome::TooFewPictures:
    // Both of these outcomes are reported with the same message.
    case mosaic::MosaicOutcome::NoPictureFound: tell(this, kMosaicTooFew); break;
    case mosaic::MosaicOutcome::NoTarget: tell(this, kMosaicNoTarget); break;
    case mosaic::MosaicOutcome::Done:
    case mosaic::MosaicOutcome::Cancelled: break;
    }
    if (m_closeAfterWork)
        done(kResultClosed);
}

// A trial session checks for mail first. Then the choices are stored and the work is written to
// the export folder under Work, with the made files handed to CMailFiles. After a close request or
// a failed export no e-mail dialog opens; otherwise the exported paths are sent as attachments.
void CSaveDlg::OnEmail()
{
    {
        // Whether a session can be had at all: its own messages appear when it cannot.
        CMapiSession session;
        session.Initialise();
        const bool available = CMapiSession::MailAvailable();
        session.Unload();
        if (!available) {
            tell(this, kNoMailServices);
            return;
        }
    }
    DoDataExchange(true);
    bool prepared = false;
    std::vector<std::string> made;
    {
        Work work(*this);
        prepared = PrepareExport(true, &made);
    }
    // What was saved for the e-mail goes again unless the e-mail is sent.
    CMailFiles files(std::move(made));
    if (m_closeAfterWork) {
        done(kResultClosed);
        return;
    }
    if (!prepared)
        return;
    CEMailDlg mail(this);
    if (mail.DoModal() != CEMailDlg::kResultOk)
        return;
    const std::string web = g_dirTree ? g_dirTree->MakerWebPage(constants::kWebPathHome)
                                      : std::string(constants::kDefaultMakerWebAddress);
    // The body is the user's message followed by the footer and a web address, taken from the
    // directory tree when there is one and otherwise from the default.
    if (CMailMgr().SendMail(mail.recipients, mail.subject, mail.message + kFooter + web, exportPaths))
        files.Sent();
}
