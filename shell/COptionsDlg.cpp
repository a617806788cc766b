/*
 * Runs the advanced options dialog over the program's global state. The constructor builds every
 * control, and OnInitDialog then fills them from the globals and the directory tree's stored
 * values. OK validates the help interval, writes the options back to the globals and the stored
 * values, and also saves the list of folders to search. A collection update runs synchronously
 * inside RunUpdate. The update reports through this dialog's ScanProgress overrides, which update
 * the bar and text and pump one round of events so that the window paints and its Cancel can be
 * pressed. m_request is non-null exactly while an update runs.
 */
#include "shell/COptionsDlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/FileDialogs.h"
#include "collection/FileKinds.h"
#include "collection/SafeNames.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/FileOps.h"
#include "platform/Folders.h"
#include "platform/PumpScope.h"
#include "platform/Services.h"
#include "shell/CTavinApp.h"
#include "shell/CollectionChanges.h"
#include "shell/DialogControls.h"
#include "shell/MosaicSettings.h"
#include "shell/ProgramOptions.h"

namespace {

constexpr const char* kTitle = "Advanced Options";
constexpr const char* kPartOne = "Reconciling database: part 1 of 2.";
constexpr const char* kPartTwo = "Reconciling database: part 2 of 2.";
constexpr const char* kCancelled = "Reconcile cancelled.";
constexpr const char* kFinished = "Reconcile finished.";
// %1 is filled with the percentage through QString::arg in onProgress.
constexpr const char* kPartOneProgress = "Reconciling database, part 1: %1%.";
constexpr const char* kPartTwoProgress = "Reconciling database, part 2: %1%.";
constexpr const char* kNotANumber = "Please enter an integer.";
// How files reach the collection, beside the list of folders where they wait.
constexpr const char* kFoldersHint =
    "Pictures and videos in these folders wait on the CHOOSE screen. When you sort them there, they are "
    "moved out of these folders into the collection's topic and rank folders. Files you add by hand "
    "with Add files are copied; the originals stay where they are.";
// What the user hears of options that could not be written (a full disk): what and why.
constexpr const char* kNotSaved = "Your options could not all be saved:\n%1\n\nThey hold until the program ends. "
                                  "Make room on the disk or make the folder writable, then press OK again.";

// The phases the dialog remembers from the update's reports.
constexpr int kPhaseVerify = 1;
constexpr int kPhaseImport = 2;
// onPhase shows the cancelled text when the update reports this state, and OnCancelUpdate sets it
// itself; RunUpdate reads it to choose between the cancelled and finished texts.
constexpr int kPhaseCancelled = 4;

using shell::button;
using shell::checkBox;
using shell::named;

// A topic as typed, as the name of its folder: at most kTopicMax characters, no separators,
// nothing that could name another folder. "" when it cannot be one.
std::string typedTopicFolder(const CDirTree& tree, const QString& typed)
{
    // The typed text is cut to kTopicMax characters first, so a longer entry is judged by its
    // first 255 characters only.
    const std::string topic = typed.left(COptionsDlg::kTopicMax).toStdString();
    // A slash or backslash could point into another folder, so such text yields "", and
    // findTopicFolder then returns "" as well.
    if (topic.find('/') != std::string::npos || topic.find('\\') != std::string::npos)
        return {};
    // topicFolderName judges the topic against the collection's special folder names; its result,
    // possibly "", goes straight to findTopicFolder.
    return safenames::topicFolderName(topic, tree.specialFolders);
}

// The topic's folder in the collection root, whatever its case; "" when there is none.
std::string findTopicFolder(const CDirTree& tree, const std::string& topic)
{
    // An empty name matches nothing and stands for "no folder" at every caller.
    if (topic.empty())
        return {};
    // Only folders directly in the asset root are searched. A special folder is skipped even when
    // its name matches, the comparison ignores ASCII case (typed "beach" finds "Beach"), and the
    // first match wins.
    for (const std::string& name : platform::listDirectory(tree.assetRoot, platform::ListFlags::Folders)) {
        if (!tree.IsSpecialFolder(name) && platform::equalNoCase(name, topic))
            return tree.assetRoot + "/" + name;
    }
    return {};
}

std::string extensionOf(const std::string& name)
{
    // rfind takes the last dot: "a.b.TXT" gives ".TXT" and "README" gives "".
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

}  // namespace

COptionsDlg::COptionsDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QString::fromUtf8(kTitle));
    // Controls must exist before OnInitDialog fills them.
    BuildControls();
    OnInitDialog();
}

COptionsDlg::~COptionsDlg() = default;

void COptionsDlg::BuildControls()
{
    m_ok = button("OK", 1);
    m_ok->setDefault(true);
    m_cancel = button("Cancel", 2);
    m_clean = button("Clean database", 1116);
    m_cleanAndAdd = button("Clean db and add assets", 1021);
    m_progress = named(new QProgressBar, 1108);
    m_progress->setRange(0, 100);
    m_progress->setTextVisible(false);
    m_cancelUpdate = button("Cancel", 1147);
    m_status = named(new QLabel, 1109);
    m_status->setMinimumWidth(260);
    m_status->setWordWrap(true);
    m_helpSeconds = named(new QLineEdit, 1025);
    m_helpSeconds->setMaximumWidth(80);
    m_mute = checkBox("Mute all sound effects", 1112);
    m_loopInPreview = checkBox("Loop when previewing slideshow", 1142);
    m_introVideo = checkBox("Play Intro Video When Program Starts", 1131);
    m_folders = named(new QListWidget, 1087);
    m_add = button("Add...", 1084);
    m_remove = button("Remove", 1085);
    m_topic = named(new QLineEdit, 1072);
    // Limits typing to the same length that typedTopicFolder keeps.
    m_topic->setMaxLength(kTopicMax);
    m_unprocess = button("Unprocess", 1117);
    m_unprocessAll = button("Unprocess All Items", 1023);
    m_help = button("Help...", 1101);

    auto* collection = new QGroupBox(QStringLiteral("Collection Options"));
    auto* collectionLayout = new QGridLayout(collection);
    collectionLayout->addWidget(m_clean, 0, 0);
    collectionLayout->addWidget(m_cleanAndAdd, 0, 1);
    collectionLayout->addWidget(m_progress, 1, 0);
    collectionLayout->addWidget(m_cancelUpdate, 1, 1);
    collectionLayout->addWidget(m_status, 2, 0, 1, 2);

    auto* assistance = new QGroupBox(QStringLiteral("User Assistance Options"));
    auto* assistanceLayout = new QGridLayout(assistance);
    assistanceLayout->addWidget(new QLabel(QStringLiteral("Duration of help strings:")), 0, 0);
    assistanceLayout->addWidget(m_helpSeconds, 0, 1);
    assistanceLayout->addWidget(m_help, 0, 2);
    assistanceLayout->setColumnStretch(3, 1);

    auto* interface = new QGroupBox(QStringLiteral("Interface Options"));
    auto* interfaceLayout = new QVBoxLayout(interface);
    interfaceLayout->addWidget(m_mute);
    interfaceLayout->addWidget(m_loopInPreview);
    interfaceLayout->addWidget(m_introVideo);

    auto* newItems = new QGroupBox(QStringLiteral("New Items Options"));
    auto* newItemsLayout = new QGridLayout(newItems);
    newItemsLayout->addWidget(new QLabel(QStringLiteral("Folders to search for new image and video files:")), 0, 0, 1, 3);
    newItemsLayout->addWidget(m_folders, 1, 0, 1, 3);
    auto* foldersHint = new QLabel(QString::fromUtf8(kFoldersHint));
    foldersHint->setWordWrap(true);
    newItemsLayout->addWidget(foldersHint, 2, 0, 1, 3);
    newItemsLayout->addWidget(m_add, 3, 1);
    newItemsLayout->addWidget(m_remove, 3, 2);
    newItemsLayout->setColumnStretch(0, 1);

    auto* restore = new QGroupBox(QStringLiteral("Restore Options"));
    auto* restoreLayout = new QGridLayout(restore);
    restoreLayout->addWidget(new QLabel(QStringLiteral("Unprocess one topic folder (enter topic name only):")), 0, 0, 1, 2);
    restoreLayout->addWidget(m_topic, 1, 0);
    restoreLayout->addWidget(m_unprocess, 1, 1);
    restoreLayout->addWidget(m_unprocessAll, 2, 1);
    restoreLayout->addWidget(new QLabel(QStringLiteral("Warning: this deletes database files on disk.")), 2, 0);
    restoreLayout->setColumnStretch(0, 1);

    // Developer settings: filled, stored where OK stores them, never shown.
    m_autoReconcile = checkBox("Reconcile DB automatically at startup", 1020);
    // Disabled even though its group is never shown; its checked state is still read and stored by
    // DoDataExchange.
    m_autoReconcile->setEnabled(false);
    m_tileSize = named(new QLineEdit, 1015);
    m_frameCount = named(new QLineEdit, 1016);
    m_noise = named(new QLineEdit, 1111);
    m_randomDisplay = checkBox("Toggle Random Display", 1017);
    auto* developer = new QGroupBox(QStringLiteral("Photo Mosaic Preferences"));
    auto* developerLayout = new QGridLayout(developer);
    developerLayout->addWidget(new QLabel(QStringLiteral("Tile Size (=2^n)")), 0, 0);
    developerLayout->addWidget(m_tileSize, 0, 1);
    developerLayout->addWidget(new QLabel(QStringLiteral("Num Frames")), 1, 0);
    developerLayout->addWidget(m_frameCount, 1, 1);
    developerLayout->addWidget(new QLabel(QStringLiteral("Noise (0-255)")), 2, 0);
    developerLayout->addWidget(m_noise, 2, 1);
    developerLayout->addWidget(m_randomDisplay, 3, 0, 1, 2);
    developerLayout->addWidget(m_autoReconcile, 4, 0, 1, 2);
    // The hidden group keeps its controls alive, so OnInitDialog and DoDataExchange can still use
    // them.
    developer->setVisible(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* left = new QVBoxLayout;
    left->addWidget(collection);
    left->addWidget(assistance);
    left->addWidget(interface);
    left->addStretch(1);
    auto* right = new QVBoxLayout;
    right->addWidget(newItems, 1);
    right->addWidget(restore);
    auto* columns = new QHBoxLayout;
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addWidget(developer);
    all->addLayout(buttons);

    // The update's own Cancel and the status label are left out, so an update can always be
    // stopped and can report while everything else is locked.
    m_busyControls = {m_ok,  m_cancel, m_clean,     m_cleanAndAdd, m_helpSeconds, m_help,         m_mute,
                      m_loopInPreview, m_introVideo, m_folders,     m_add,         m_remove,       m_topic,
                      m_unprocess,     m_unprocessAll};

    connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_clean, &QPushButton::clicked, this, [this] { OnCleanDatabase(); });
    connect(m_cleanAndAdd, &QPushButton::clicked, this, [this] { OnCleanAndAdd(); });
    connect(m_cancelUpdate, &QPushButton::clicked, this, [this] { OnCancelUpdate(); });
    connect(m_unprocess, &QPushButton::clicked, this, [this] { OnUnprocess(); });
    connect(m_unprocessAll, &QPushButton::clicked, this, [this] { OnUnprocessAll(); });
    connect(m_add, &QPushButton::clicked, this, [this] { OnAddFolder(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveFolder(); });
    // Every row change updates m_selectedFolder; FillFolderList blocks this signal while it
    // rebuilds the list.
    connect(m_folders, &QListWidget::currentRowChanged, this, [this] { OnFolderSelected(); });
    connect(m_help, &QPushButton::clicked, this, [this] { OnHelp(); });

    // The template's size (428 x 287 dialog units) as a starting point; the layouts decide.
    resize(642, 466);
}

void COptionsDlg::OnInitDialog()
{
    m_tileSize->setText(QString::number(g_mosaicSettings.tileSize));
    m_frameCount->setText(QString::number(int(g_mosaicSettings.frameCount)));
    m_noise->setText(QString::number(g_mosaicSettings.noise));
    // g_helpDuration is in milliseconds and is shown in whole seconds, so 2500 shows as 2.
    m_helpSeconds->setText(QString::number(g_helpDuration / 1000));
    m_randomDisplay->setChecked(g_mosaicSettings.randomOrder);
    // Without an application object the box stays unchecked.
    m_autoReconcile->setChecked(g_app && g_app->autoReconcile);

    // The bar and the update's Cancel are shown only while SetBusy(true) holds.
    m_progress->setVisible(false);
    m_cancelUpdate->setVisible(false);

    FillFolderList();
    // Defaults to the first folder, the one Remove never takes.
    m_selectedFolder = m_folders->count() > 0 ? m_folders->item(0)->text().toStdString() : std::string();

    m_mute->setChecked(g_muteSoundEffects);
    uint32_t loop = 0;
    // A missing tree or an unreadable value both leave looping off.
    if (!g_dirTree || !g_dirTree->ReadRegDword(loop, constants::kRegLoopInPreview))
        loop = 0;
    m_loopInPreview->setChecked(loop != 0);
    m_introVideo->setChecked(g_introVideoOnStart);
}

void COptionsDlg::FillFolderList()
{
    // Without the blocker, clear() and addItem() would fire currentRowChanged and change
    // m_selectedFolder halfway through the fill.
    const QSignalBlocker quiet(m_folders);
    m_folders->clear();
    if (g_dirTree) {
        for (const std::string& folder : g_dirTree->unprocessedFolders)
            m_folders->addItem(QString::fromStdString(folder));
    }
    // Remove needs a second folder: the first entry is never removable, because it is the folder
    // that unprocessing moves files into.
    m_remove->setEnabled(m_folders->count() > 1);
}

void COptionsDlg::OnOK()
{
    // Enter reaches accept() even while the buttons are disabled, so OK is ignored outright during
    // an update.
    if (updateRunning())
        return;
    // An invalid interval keeps the dialog open, with focus already on the field.
    if (!DoDataExchange())
        return;
    // The folders to search are written now too, not only when the program ends: a program
    // that is killed, or a machine that stops, keeps the folders the user added.
    std::vector<std::string> failures;
    if (g_dirTree) {
        // DoDataExchange cleared this error before its writes, so what remains here comes only
        // from the writes it just made.
        if (!g_dirTree->LastSettingsError().empty())
            failures.push_back(g_dirTree->LastSettingsError());
        if (const platform::Status saved = g_dirTree->SaveUnprocessedList(); !saved)
            failures.push_back(saved.error());
    }
    if (!failures.empty()) {
        std::string text;
        for (const std::string& failure : failures)
            text += (text.empty() ? "" : "\n") + failure;
        platform::Services::messageBox().show(this, QString::fromUtf8(kNotSaved).arg(QString::fromStdString(text)).toStdString(),
                                              kTitle, platform::Buttons::Ok, platform::Icon::Warning);
    }
    // The dialog closes with OK even after a failure, because the values already stand in the
    // globals.
    done(kResultOk);
}

bool COptionsDlg::DoDataExchange()
{
    bool number = false;
    // Surrounding spaces are dropped, so " 5 " passes; empty text, letters or "2.5" fail toInt.
    const int seconds = m_helpSeconds->text().trimmed().toInt(&number);
    if (!number) {
        platform::Services::messageBox().show(this, kNotANumber, kTitle, platform::Buttons::Ok,
                                              platform::Icon::Warning);
        m_helpSeconds->setFocus();
        m_helpSeconds->selectAll();
        return false;
    }
    // atoi takes the leading digits and gives 0 when there are none.
    g_mosaicSettings.noise = std::atoi(m_noise->text().toStdString().c_str());

    const bool autoReconcile = m_autoReconcile->isChecked();
    if (g_app)
        g_app->autoReconcile = autoReconcile;
    g_muteSoundEffects = m_mute->isChecked();
    // An interval of zero would flip tips at once; one past a day never shows the next.
    const int helpMs = std::clamp(seconds, kMinHelpSeconds, kMaxHelpSeconds) * 1000;
    g_helpDuration = helpMs;
    g_introVideoOnStart = m_introVideo->isChecked();
    if (g_dirTree) {
        // This is cleared first so that OnOK sees only errors from the writes below.
        g_dirTree->ClearSettingsError();
        g_dirTree->WriteRegDword(constants::kRegAutoReconcile, autoReconcile ? 1 : 0);
        g_dirTree->WriteRegDword(constants::kRegMuteSoundEffects, g_muteSoundEffects ? 1 : 0);
        g_dirTree->WriteRegDword(constants::kRegLoopInPreview, m_loopInPreview->isChecked() ? 1 : 0);
        // The value is stored in milliseconds, the same unit as g_helpDuration.
        g_dirTree->WriteRegDword(constants::kRegHelpDuration, uint32_t(helpMs));
        g_dirTree->WriteRegDword(constants::kRegIntroVideoOnStart, g_introVideoOnStart ? 1 : 0);
    }
    return true;
}

void COptionsDlg::reject()
{
    // During an update, Escape, Cancel and closing the frame stop the update but leave the dialog
    // open; a second press closes it.
    if (updateRunning()) {
        OnCancelUpdate();
        return;
    }
    done(kResultCancel);
}

void COptionsDlg::done(int result)
{
    // The base class hides the dialog and sets the result first, so screens rebuilding on the
    // announcement run with the dialog already gone.
    QDialog::done(result);
    // What stood on the screens before may be gone now: they hear it once the dialog is closed.
    if (m_collectionTouched) {
        // The flag is cleared before announcing, so a repeated done() announces nothing more.
        m_collectionTouched = false;
        shell::collectionChanges().announce();
    }
}

void COptionsDlg::closeEvent(QCloseEvent* event)
{
    // Closing from the frame is Cancel, and never ends the dialog under a running update.
    event->ignore();
    // The event is ignored so Qt does not close the window by itself; reject() decides between
    // stopping an update and closing.
    reject();
}

void COptionsDlg::OnCleanDatabase() { RunUpdate(false); }

void COptionsDlg::OnCleanAndAdd() { RunUpdate(true); }

void COptionsDlg::RunUpdate(bool import)
{
    // This stops re-entry: a click pumped during an update cannot start a second one inside it.
    if (!g_dirTree || updateRunning())
        return;
    SetBusy(true);
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    // These are the values the callbacks read, reset for this run.
    m_importing = import;
    m_finished = false;
    m_phase = 0;

    ScanRequest request;
    request.window = this;
    request.import = import;
    // The collection is marked touched before the run, since even a cancelled update may have
    // changed it.
    m_collectionTouched = true;
    // The pump and the request live on this stack frame, and the members point at them only while
    // the update call lasts; both pointers are cleared before the objects go out of scope.
    platform::PumpScope pump;
    m_request = &request;
    m_pump = &pump;
    // The call returns only when the update ends. Meanwhile the dialog, handed over as
    // request.window, hears phases and progress through onPhase and onProgress.
    g_dirTree->RunCollectionUpdate(request);
    m_pump = nullptr;
    m_request = nullptr;

    // An update that stopped early (cancelled, or a verify that could not run) sends no last
    // progress for its last phase; the dialog must not stay disabled.
    if (!m_finished)
        FinishUpdate(request.state == kScanCancelled || m_phase == kPhaseCancelled ? kCancelled : kFinished);
}

void COptionsDlg::SetBusy(bool busy)
{
    // Every control in m_busyControls follows the opposite of busy.
    for (QWidget* control : m_busyControls)
        control->setEnabled(!busy);
    m_progress->setVisible(busy);
    m_cancelUpdate->setVisible(busy);
    m_cancelUpdate->setEnabled(busy);
    if (!busy)
        m_remove->setEnabled(m_folders->count() > 1 && m_folders->currentRow() != 0);
}

void COptionsDlg::FinishUpdate(const char* text)
{
    // Set first, so any later phase or progress report neither changes the bar nor pumps events.
    m_finished = true;
    m_progress->setValue(100);
    m_status->setText(QString::fromUtf8(text));
    SetBusy(false);
    // This clears any cursor set on the dialog itself.
    unsetCursor();
}

void COptionsDlg::onPhase(int state)
{
    // The phase is remembered for onProgress's texts and for RunUpdate's cancelled check; other
    // states leave the text unchanged.
    m_phase = state;
    if (state == kPhaseVerify)
        m_status->setText(QString::fromUtf8(kPartOne));
    else if (state == kPhaseImport)
        m_status->setText(QString::fromUtf8(kPartTwo));
    else if (state == kPhaseCancelled)
        m_status->setText(QString::fromUtf8(kCancelled));
    // Pumping once per report lets the window paint and lets a click on the update's Cancel reach
    // OnCancelUpdate.
    if (m_pump && !m_finished)
        m_pump->pumpOnce();
}

void COptionsDlg::onProgress(int value, int)
{
    if (m_finished)
        return;
    // Values are clamped for the bar, so 130 shows 100 and -5 shows 0. In an import run, 100
    // during phase 1 changes nothing and 100 during phase 2 finishes; a clean-only run finishes at
    // 100 in phase 1.
    m_progress->setValue(std::clamp(value, 0, 100));
    if (value < 100) {
        if (m_phase == kPhaseVerify)
            m_status->setText(QString::fromUtf8(kPartOneProgress).arg(value));
        else if (m_phase == kPhaseImport)
            m_status->setText(QString::fromUtf8(kPartTwoProgress).arg(value));
        else
            m_status->clear();
    } else if (m_phase == (m_importing ? kPhaseImport : kPhaseVerify)) {
        // Files the import found but could not take stay where they are: say how many.
        std::string text = kFinished;
        // This is added only for an import that left files out.
        if (m_importing && g_dirTree && g_dirTree->leftOutFiles > 0)
            text += " " + filekinds::leftOutText(g_dirTree->leftOutFiles) + ".";
        FinishUpdate(text.c_str());
    }
    // Once finished the dialog takes no more input until the update has returned.
    if (m_pump && !m_finished)
        m_pump->pumpOnce();
}

void COptionsDlg::OnCancelUpdate()
{
    // Setting this ensures RunUpdate shows the cancelled text even if the update returns without
    // reporting the cancel.
    m_phase = kPhaseCancelled;
    // The update itself reads this state to stop; m_request is null when no update is running.
    if (m_request)
        m_request->state = kScanCancelled;
    m_cleanAndAdd->setEnabled(true);
    m_cancel->setEnabled(true);
    m_ok->setEnabled(true);
}

void COptionsDlg::OnUnprocess()
{
    // Unprocessing needs a folder to search, and the first one in the list receives the files.
    if (!g_dirTree || g_dirTree->unprocessedFolders.empty())
        return;
    const std::string target = g_dirTree->unprocessedFolders.front();
    m_collectionTouched = true;
    // Typed text becomes a safe folder name, and that name becomes an existing topic folder
    // matched regardless of case; "" skips straight to the verify below.
    const std::string folder = findTopicFolder(*g_dirTree, typedTopicFolder(*g_dirTree, m_topic->text()));
    if (!folder.empty()) {
        // The files of each rank subfolder of the topic are moved into the first folder to search.
        for (int rank = 0; rank < kRankCount; ++rank)
            g_dirTree->MoveFolderFiles(folder + "/" + RankName(rank), target, true);
        for (const std::string& name : platform::listDirectory(folder, platform::ListFlags::Files)) {
            // Thumbs.db files are deleted so they cannot keep the folder from being empty.
            if (filekinds::isThumbsDb(name))
                ::unlink((folder + "/" + name).c_str());
        }
        // Only an empty folder goes: whatever else lies in it stays with it.
        ::rmdir(folder.c_str());
    }
    // This runs whether or not a topic folder was found.
    g_dirTree->VerifyDatabaseFiles(true, nullptr, nullptr);
}

void COptionsDlg::OnUnprocessAll()
{
    if (!g_dirTree || g_dirTree->unprocessedFolders.empty())
        return;
    const std::string target = g_dirTree->unprocessedFolders.front();
    m_collectionTouched = true;
    // Every sorted file goes back to the first folder to search.
    g_dirTree->ReturnAllToUnprocessed(target);
    if (g_mainDB)
        g_mainDB->CloseIconFile();

    // The databases go; the text files (log, lists, help data, dump) stay. A picture or video
    // that was put into the data folder goes back with the others rather than being deleted.
    const std::string& data = g_dirTree->dataFolder;
    for (const std::string& name : platform::listDirectory(data, platform::ListFlags::Files)) {
        // The extension compare ignores case, so "LOG.TXT" stays too.
        if (platform::equalNoCase(extensionOf(name), ".txt"))
            continue;
        const std::string path = data + "/" + name;
        // Pictures and videos move into the first folder to search instead of being deleted.
        if (CDirTree::IsImageFile(path) || CDirTree::IsVideoFile(path))
            g_dirTree->MoveFileTo(name, target, data);
        else
            ::unlink(path.c_str());
    }

    // The records in memory describe files that have just moved: an empty collection takes
    // their place, and nothing saves them over the files deleted above.
    delete g_mainDB;
    // The old database is replaced by an empty one, so the records of moved files are gone from
    // memory.
    g_mainDB = new CMainAssetDB;
}

void COptionsDlg::OnAddFolder()
{
    if (!g_dirTree)
        return;
    CFolderAddDlg picker(true, this);
    // Where a desktop keeps its pictures, not wherever the program was started from.
    picker.startFolder = platform::picturesFolder();
    // When there is no pictures folder, the picker starts in the home folder.
    if (!platform::isDirectory(picker.startFolder))
        picker.startFolder = platform::homeFolder();
    // Any result other than 1 leaves everything as it was.
    if (picker.DoModal() != 1)
        return;
    // The list shows the folder only when the tree accepts it.
    if (g_dirTree->AddUnprocessedFolder(picker.chosenFolder))
        m_folders->addItem(QString::fromStdString(picker.chosenFolder));
    m_remove->setEnabled(m_folders->count() > 1);
}

void COptionsDlg::OnRemoveFolder()
{
    const int index = m_folders->currentRow();
    // Row 0, or no row at all, is never removed.
    if (!g_dirTree || index <= 0)
        return;
    // The removal goes by the name OnFolderSelected stored, not by the row.
    g_dirTree->RemoveUnprocessedFolder(m_selectedFolder);
    FillFolderList();
    // After the refill the selection falls back to the first entry, as on opening.
    m_selectedFolder = m_folders->count() > 0 ? m_folders->item(0)->text().toStdString() : std::string();
}

void COptionsDlg::OnFolderSelected()
{
    const int index = m_folders->currentRow();
    // currentRow is -1 when the list was cleared or has no current item.
    if (index < 0)
        return;
    m_selectedFolder = m_folders->item(index)->text().toStdString();
    // The first folder receives unprocessed files, so Remove stays off for it.
    m_remove->setEnabled(index != 0);
}

void COptionsDlg::OnHelp()
{
    if (g_dirTree)
        g_dirTree->ShowHelpFile();
}
