// The CHOOSE screen's actions: the bars' action table, leaving with its question, the editors,
// the topic box, full-screen viewing, and what leaving files and hands on.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

#include <string>
#include <vector>

#include "choose/CRankDlg.h"
#include "choose/TopicText.h"
#include "collection/CAssetBase.h"
#include "collection/CAssetBucketDB.h"
#include "collection/CDirTree.h"
#include "collection/CLogger.h"
#include "collection/CMainAssetDB.h"
#include "collection/FileDialogs.h"
#include "collection/FileKinds.h"
#include "imaging/Constants.h"
#include "platform/FileOps.h"
#include "platform/Services.h"
#include "shell/BitmapScreen.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/COptionsDlg.h"
#include "shell/CTavinApp.h"
#include "shell/CUIBar.h"
#include "shell/ScreenOpeners.h"

using platform::Rect;

namespace {

// The wait cursor while the work of one action runs.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

// --- The action table --------------------------------------------------------------------------

void CRankDlg::DoAction(int index)
{
    if (index < 0)
        return;
    switch (index) {
    case kActionMakeShow:
        if (!ConfirmLeave())
            return;
        shell::playSound(constants::kSoundModeSwitch, true);
        Count(CHelpSystem::kSortMakeSlideshow);
        EndWithMode(CTavinApp::kModeUseNew, true);
        return;
    case kActionAutoFix:
        if (m_show)
            m_show->ApplyAutoCorrect();
        return;
    case kActionQuit:
    case kActionQuitToo:
        if (!ConfirmLeave(true))
            return;
        shell::playSound(constants::kSoundShutdown, false);
        EndWithMode(CTavinApp::kModeQuit, false);
        return;
    case kActionThrowAway:
        shell::playSound(constants::kSoundThrownAway, false);
        RankCurrent(kRankThrowAway);
        Count(CHelpSystem::kSortDeleteAsset);
        return;
    case kActionEdit:
        shell::playSound(constants::kSoundEdit, true);
        Count(CHelpSystem::kSortEdit);
        EditCurrentItem();
        return;
    case kActionFullScreen: m_manager.ToggleFullScreen(); return;
    case kActionAddFiles: AddFiles(); return;
    case kActionMainScreen:
        if (!ConfirmLeave())
            return;
        shell::playSound(constants::kSoundModeSwitch, true);
        Count(CHelpSystem::kSortMakeSlideshow);
        EndWithMode(CTavinApp::kModeMain, false);
        return;
    case kActionMinimise: showMinimized(); return;
    case kActionNext: m_manager.MoveToDestination(true, true); return;
    case kActionOptions:
        shell::playSound(constants::kSoundModeSwitch, true);
        RunOptions();
        return;
    case kActionBack: m_manager.MoveBack(true); return;
    case kActionOneStar: RankCurrent(kRankOneStar); return;
    case kActionTwoStars: RankCurrent(kRankTwoStars); return;
    case kActionThreeStars: RankCurrent(kRankThreeStars); return;
    case kActionBlueRibbon: RankCurrent(kRankBlueRibbon); return;
    case kActionHelp:
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
        return;
    case kActionTurnLeft:
    case kActionTurnRight:
        if (m_show)
            m_show->RotateCurrent(index == kActionTurnLeft ? 90 : -90);
        UpdateItemStatus();  // a quarter turn swaps the picture's sides
        return;
    case kActionFileJudged: FileJudged(); return;
    case kActionUndoEdits:
        if (m_show)
            m_show->RestoreCurrent();
        UpdateItemStatus();
        return;
    case kActionUseScreen: EndWithMode(CTavinApp::kModeUse, false); return;
    default: return;
    }
}

void CRankDlg::RankCurrent(int rank)
{
    if (!m_show)
        return;
    // The strip counts a first star for the tips itself.
    m_show->SetCurrentRank(rank);
    m_show->Draw();
    UpdateStatistics();
}

void CRankDlg::EndWithMode(int mode, bool makeShow)
{
    nextMode = mode;
    if (makeShow)
        makeShowFlag = 1;
    if (g_app) {
        g_app->nextMode = CTavinApp::NextMode(mode);
        if (makeShow)
            g_app->makeShow = 1;
    }
    accept();
}

bool CRankDlg::ConfirmLeave(bool quitting)
{
    // A program ending on a signal asks nobody: every judged item is filed, the one in the show
    // box too (OnDestroy).
    if (CTavinApp::EndingOnSignal())
        return true;
    // Waiting items stay where they are, but a judgement made on the item in the show box would
    // be lost: both are asked about.
    const bool waiting = m_source && m_source->GetCount() > 0;
    const CAssetBase* shown = m_show ? m_show->GetAt(0) : nullptr;
    const bool judgedInShow = shown && shown->rank != kRankUnranked;
    if (!waiting && !judgedInShow)
        return true;
    const platform::Answer answer =
        platform::messageBox(this, quitting ? kQuitQuestion : kLeaveQuestion, constants::kTitleChoose,
                             platform::Buttons::YesNo, platform::Icon::Error);
    return answer == platform::Answer::Yes || answer == platform::Answer::Ok;
}

void CRankDlg::reject()
{
    // Closing the window quits as the quit actions do, with the same question.
    if (!ConfirmLeave(true))
        return;
    SurfaceDialog::reject();
}

void CRankDlg::RunOptions()
{
    {
        COptionsDlg dialog(this);
        dialog.exec();
    }
    if (g_helpDuration != tipInterval) {
        tipInterval = g_helpDuration;
        StartTipTimer();
    }
}

// --- Filing ------------------------------------------------------------------------------------

void CRankDlg::DropVanishedNewItems()
{
    // A new item whose file went away meanwhile has nothing to file: storing it would only
    // leave a record that names no file.
    CAssetBucketDB* list = m_dest ? m_dest->GetBucket() : nullptr;
    if (!list)
        return;
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        const CAssetBase* item = list->GetAt(i);
        const bool stored = g_mainDB && g_mainDB->FindByGuid(item->guid) >= 0;
        if (!stored && !platform::isRegularFile(item->path)) {
            CLogger::Note("Not filed, the file is gone: " + item->path);
            list->RemoveAt(i);
        }
    }
    m_dest->Layout();
}

int CRankDlg::DropItemsWithoutFiles()
{
    int dropped = 0;
    for (CBucketDisplay* box : {m_source.get(), m_show.get(), m_dest.get()}) {
        for (int i = box ? box->GetCount() - 1 : -1; i >= 0; --i) {
            const std::string path = box->GetAt(i)->path;
            if (platform::isRegularFile(path))
                continue;
            CLogger::Note("Taken off the screen, the file is gone: " + path);
            box->RemoveAt(i);
            ++dropped;
        }
    }
    return dropped;
}

void CRankDlg::RebuildFromCollection()
{
    // Before the first loading there is nothing to rebuild: it reads the collection as it is.
    if (!contentLoaded || m_destroyed)
        return;
    if (loading) {
        QTimer::singleShot(0, this, [this] { RebuildFromCollection(); });
        return;
    }
    RemoveMagnifier();
    m_magnifierSource.reset();
    DropItemsWithoutFiles();
    // The collection's topics are read again; the topic in use stays the one in use.
    const std::string topic = currentTopic;
    FillTopicBox();
    if (topic != constants::kNoTopic && !topic.empty())
        SelectTopic(topic);
    {
        WaitCursor wait;
        LoadContent();
    }
    ready = true;
}

void CRankDlg::StoreJudged()
{
    if (!m_dest || !g_mainDB)
        return;
    DropVanishedNewItems();
    m_dest->StoreProcessed(true);
}

void CRankDlg::KeepShownJudgement()
{
    // A rank given to the item on show counts as soon as it is given: it joins the judged items
    // as the next move would have taken it there.
    const CAssetBase* shown = m_show ? m_show->GetCurrentItem() : nullptr;
    if (!shown || shown->rank == kRankUnranked || !m_dest)
        return;
    m_dest->InsertAt(*shown, 0);
    m_show->RemoveAt(m_show->currentIndex);
}

void CRankDlg::FileJudged()
{
    StoreJudged();
    if (m_dest) {
        m_dest->ClearBucket();
        m_dest->Draw();
    }
    {
        WaitCursor wait;
        // What still waits is counted as the statistics count it: an item judged and then
        // sent back to the waiting strip (Backspace) keeps its rank and is no unprocessed
        // item; the loading passes over every file that is on the screen already.
        if (m_source && CountUnprocessed(m_source.get()) == 0)
            LoadContent();
        else
            platform::messageBox(this, kItemsLeftMessage, constants::kTitleChoose);
    }
    ready = true;
    UpdateStatistics();
}

void CRankDlg::OnDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    timers().kill(kTipTimer);
    // Nobody was asked whether the judgement on show may go: it is kept.
    if (CTavinApp::EndingOnSignal())
        KeepShownJudgement();
    StoreJudged();
    if (makeShowFlag)
        WriteShowHandOff();
}

void CRankDlg::WriteShowHandOff()
{
    if (!m_dest || !g_dirTree)
        return;
    CAssetBucketDB& list = *m_dest->GetBucket();
    list.showKind = kShowSlideShow;
    for (int i = list.GetCount() - 1; i >= 0; --i) {
        if (list.GetAt(i)->GetType() == CAssetBase::kTypeSlideShow)
            list.RemoveAt(i);
    }
    const std::string path = g_dirTree->GetTempSlideShowPath();
    if (!list.SaveSlideShowList(path)) {
        CLogger::Note("The new show could not be written: " + path);
        platform::messageBox(this, "The new slide show could not be written to " + path + ".",
                             constants::kTitleChoose, platform::Buttons::Ok, platform::Icon::Error);
    }
}

// --- The editors -------------------------------------------------------------------------------

void CRankDlg::TakeTopicFrom(const CAssetBase& item)
{
    if (item.topic.empty())
        return;
    currentTopic = item.topic;
    m_manager.topic = item.topic;
    SelectTopic(item.topic);
    if (CUIBar* topic = bar(kTopicBar))
        topic->text = item.topic;
}

void CRankDlg::EditCurrentItem()
{
    if (editorOpen || !m_show)
        return;
    CAssetBase* item = m_show->GetCurrentItem();
    if (!item)
        return;
    const bool picture = item->GetType() == CAssetBase::kTypeImage;
    const bool video = item->GetType() == CAssetBase::kTypeVideo;
    const auto& opener = picture ? shell::screenOpeners().imageEditor : shell::screenOpeners().videoEditor;
    if ((!picture && !video) || !opener)
        return;

    // The editor works on a copy; the show box's item changes only when it ends with OK.
    std::unique_ptr<CAssetBase> copy = CAssetBase::CopyByKind(*item);
    shell::EditRequest request;
    request.item = copy.get();
    request.owner = this;
    editorOpen = true;
    const shell::EditResult result = opener(request);
    editorOpen = false;

    if (picture && result.result == kResultOk) {
        m_show->RemoveAt(m_show->currentIndex);
        TakeTopicFrom(*copy);
        m_manager.IntoShowBox(*copy, true);
    } else if (video && result.result == kResultOk) {
        item->CopyFrom(*copy);
        TakeTopicFrom(*item);
    }
    // The editor may have changed the item's pictures, rank and topic, and a closing dialog
    // leaves nothing to go by: the whole screen shows the item as it is now, with its panels
    // and the counts of the ranks.
    DrawScreen();
}

// --- The topic box -----------------------------------------------------------------------------

void CRankDlg::FillTopicBox()
{
    m_topicBox->setEnabled(true);
    m_topicBox->clear();
    std::vector<std::string> topics;
    if (g_mainDB)
        g_mainDB->GetTopics(topics);
    for (const std::string& topic : topics) {
        if (!topic.empty())
            m_topicBox->addItem(QString::fromStdString(topic));
    }
    if (m_topicBox->count() == 0)
        m_topicBox->addItem(QString::fromLatin1(choose::kNoTopic));
    m_topicBox->setEditText(QString::fromLatin1(choose::kNoTopic));
    m_topicBox->setEnabled(topicBoxActive);
}

void CRankDlg::ActivateTopicBox()
{
    if (fullScreen || !m_topicBox->isVisible())
        return;
    topicBoxActive = true;
    m_topicBox->setEnabled(true);
    m_topicBox->setFocus();
    m_topicBox->lineEdit()->selectAll();
}

void CRankDlg::EndTopicEditing()
{
    topicBoxActive = false;
    m_topicBox->setEnabled(false);
    setFocus();
}

void CRankDlg::SelectTopic(const std::string& topic)
{
    // Exactly this topic: "Trip" never selects "Trips".
    const QString text = QString::fromStdString(topic);
    const int found = m_topicBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found < 0) {
        m_topicBox->addItem(text);
        m_topicBox->setEditText(text);
    } else {
        m_topicBox->setCurrentIndex(found);
        m_topicBox->setEditText(text);
    }
}

void CRankDlg::OnTopicCloseUp()
{
    const QString text = m_topicBox->currentText();
    if (!text.isEmpty() && m_topicBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) < 0)
        m_topicBox->addItem(text);
    if (!text.isEmpty())
        m_topicBox->setCurrentIndex(m_topicBox->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
    EndTopicEditing();
    if (m_show && m_show->GetCount() > 0) {
        currentTopic = text.toStdString();
        m_manager.topic = currentTopic;
        if (!currentTopic.empty())
            m_show->SetCurrentTopic(currentTopic);
        if (!fullScreen)
            UpdateItemStatus();
    }
}

void CRankDlg::OnTopicEditUpdate()
{
    std::string text = m_topicBox->currentText().toStdString();
    if (!choose::cleanTopicText(text))
        return;
    platform::messageBox(this, choose::forbiddenTopicMessage(), constants::kTitleChoose);
    const int cursor = m_topicBox->lineEdit()->cursorPosition();
    m_topicBox->setEditText(QString::fromStdString(text));
    m_topicBox->lineEdit()->setCursorPosition(std::min(cursor, int(text.size())));
    m_topicBox->setFocus();
}

void CRankDlg::OnTopicEditChange()
{
    currentTopic = m_topicBox->currentText().toStdString();
    m_manager.topic = currentTopic;
    if (m_show && m_show->GetCount() > 0) {
        m_show->SetCurrentTopic(currentTopic);
        if (!fullScreen)
            UpdateItemStatus();
    }
}

// --- Full-screen viewing -----------------------------------------------------------------------

void CRankDlg::EnterFullScreenView()
{
    if (!m_show || fullScreen)
        return;
    RemoveMagnifier();
    if (m_source)
        m_source->drawing = false;
    if (m_dest)
        m_dest->drawing = false;
    m_topicBox->hide();
    fullScreen = true;
    m_fullScreenHost.enter(*this);
    const QRect screen = platform::FullScreenHost::primaryScreenRect();
    surface().fill(Qt::black);
    m_show->fullScreen = true;
    m_show->SetBucket(Rect{0, 0, screen.width(), screen.height() - 1});
    invalidate();
}

void CRankDlg::LeaveFullScreenView()
{
    if (!m_show || !fullScreen)
        return;
    m_fullScreenHost.leave(*this);
    restoreDesignSize();
    if (m_source)
        m_source->drawing = true;
    if (m_dest)
        m_dest->drawing = true;
    fullScreen = false;
    m_show->fullScreen = false;
    m_show->SetBucket(m_showRect.width() > 0 ? m_showRect : kDefaultShow);
    if (bar(kTopicBar))
        m_topicBox->show();
    DrawScreen();
    setFocus();
}

// --- Adding files ------------------------------------------------------------------------------

void CRankDlg::AddFiles()
{
    Count(CHelpSystem::kSortBrowse);
    if (!m_source || !m_show || !g_dirTree)
        return;
    const std::string filter = filekinds::addFilesFilter(g_dirTree->GetImageFilter(true), g_dirTree->GetVideoFilter(true));
    CImportFileDialog dialog(filter, this);
    dialog.startFolder = g_dirTree->GetDefaultBrowseFolder();
    if (dialog.DoModal() != 1) {
        g_dirTree->browseFolder.clear();
        return;
    }
    const std::vector<std::string>& files = dialog.GetFiles();
    g_dirTree->browseFolder = files.empty() ? dialog.currentFolder : platform::folderOf(files.front());
    std::vector<std::string> taken;
    std::vector<std::string> leftOut;
    for (const std::string& file : NotShown(files)) {
        if (filekinds::kindOf(file) == filekinds::FileKind::None)
            leftOut.push_back(file);
        else
            taken.push_back(file);
    }
    {
        WaitCursor wait;
        // Files picked from elsewhere are copied into the collection when filed.
        LoadFiles(taken, false);
    }
    // The first picked file comes into an empty show box; an item being judged stays there.
    if (m_show->GetCount() == 0)
        m_manager.MoveToDestination(true, true);
    UpdateStatistics();
    if (!leftOut.empty())
        platform::messageBox(this, filekinds::leftOutText(leftOut), constants::kTitleChoose);
}
