// The main screen: start-up, layout, drawing, input and the bars' actions. The mode loop and
// the gallery start are in CTavinDlgModes.cpp, the collage and the statistics in
// CTavinDlgCollage.cpp.

#include "shell/CTavinDlg.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "imaging/Constants.h"
#include "platform/AsciiCase.h"
#include "platform/WindowMessages.h"
#include "shell/BitmapScreen.h"
#include "shell/CAboutDlg.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"
#include "shell/CInterModeDlg.h"
#include "shell/CStatusInfoBar.h"
#include "shell/CUIBar.h"
#include "shell/CollageFrames.h"
#include "shell/CollectionChanges.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"
#include "shell/ProgramOptions.h"

using platform::Point;
using platform::clientPoint;
using platform::Rect;

namespace {

constexpr char kLayoutFile[] = "TOCMode.txt";
constexpr char kFramesFile[] = "TOCGalleryFrames.bmp";
constexpr char kIntroShowFile[] = "startup.qvr";
constexpr char kTipBoxName[] = "TOCtextboxHELPCONTENTBOX";
constexpr char kStatsBoxName[] = "TOCtextboxauthortextboxSTATUS_SSFILESIZE";

}  // namespace

CTavinDlg::CTavinDlg(QWidget* parent) : SurfaceDialog(parent)
{
    shell::frameScreen(*this, kWidth, kHeight, true);
    // Hidden behind another screen or not, the main window hears of an options run.
    connect(&shell::collectionChanges(), &shell::CollectionChanges::changed, this, [this] { RebuildFromCollection(); },
            Qt::QueuedConnection);
}

CTavinDlg::~CTavinDlg()
{
    // The bars and the statistics box draw into this window: they go before it does.
    m_bars.clear();
    m_statsBox.reset();
    m_interMode.reset();
    m_frames.Free();
    m_emptyFrames.Free();
    shell::freeStripCursor();
}

int CTavinDlg::DoModal()
{
    OnInitDialog();
    // The window hides while another screen runs, and hiding a modal dialog ends its run: a
    // run that ended without the screen itself being ended is taken up again.
    int result = 0;
    m_ended = false;
    while (!m_ended)
        result = exec();
    return result;
}

void CTavinDlg::done(int result)
{
    m_ended = true;
    SurfaceDialog::done(result);
}

bool CTavinDlg::OnInitDialog()
{
    shell::setProgramIcon(*this);
    shell::loadStripCursor();
    if (!m_layoutLoaded)
        LoadLayout();
    setWindowTitle(QString::fromLatin1(constants::kTitleMain));

    if (g_dirTree) {
        uint32_t value = 0;
        if (g_dirTree->ReadRegDword(value, constants::kRegIntroVideoOnStart))
            g_introVideoOnStart = value != 0;
    }
    if (g_introVideoOnStart)
        PlayIntroShow();

    if (g_dirTree && g_helpSystem) {
        const int waiting = g_dirTree->CountUnprocessedFiles();
        g_helpSystem->PickItem(0, waiting > 0 ? 0x21 : 0x41);
    }
    RunStartupCheck();

    if (g_dirTree)
        m_framesLoaded = m_emptyFrames.LoadBmp(g_dirTree->systemFolder + "/" + kFramesFile);
    HangNewCollage();
    return true;
}

void CTavinDlg::HangNewCollage()
{
    if (!m_framesLoaded || !m_frames.CopyFromImage(m_emptyFrames))
        return;
    // On a screen of more device pixels the frames are enlarged to them, and the pictures are
    // mapped into them at that size.
    const QRect device = deviceRect(CollageRect());
    if (device.size() != QSize(m_frames.width(), m_frames.height())) {
        Img32 enlarged;
        if (enlarged.Create(device.width(), device.height())) {
            enlarged.Resize(m_emptyFrames);
            m_frames.Free();
            m_frames = std::move(enlarged);
        }
    }
    BuildCollage();
    m_frames.FlipVertical();
    BlitCollage();
}

void CTavinDlg::RebuildFromCollection()
{
    HangNewCollage();
    // A screen not drawn yet draws all of it when it is first shown.
    if (!m_firstPaint)
        DrawScreen(true);
}

void CTavinDlg::LoadLayout()
{
    if (!g_dirTree)
        return;
    for (const ModeLayoutItem& record : shell::readLayoutFile(g_dirTree->systemFolder + "/" + kLayoutFile)) {
        const Rect rect{record.left, record.top, record.right, record.bottom};
        if (record.isBar()) {
            m_bars.add(record, this).Draw();
        } else if (record.kind == kLayoutTextBox && platform::equalNoCase(record.name, kTipBoxName)) {
            shell::placeHelpTip(rect, this);
        } else if (record.kind == kLayoutTextBox && platform::equalNoCase(record.name, kStatsBoxName)) {
            m_statsBox = shell::makeTextPanel(rect, this);
        }
    }
    m_layoutLoaded = true;
}

void CTavinDlg::showEvent(QShowEvent* event)
{
    SurfaceDialog::showEvent(event);
    if (m_firstPaint)
        DrawScreen(true);
}

void CTavinDlg::DrawScreen(bool recount)
{
    surface().fill(look::qColour(look::kGround));
    m_bars.drawArtFirst(this);
    BlitCollage();
    if (m_firstPaint && g_dirTree) {
        const bool waiting = g_dirTree->CountUnprocessedFiles() > 0;
        shell::playSound(waiting ? constants::kSoundStartNewFiles : constants::kSoundStartNoNewFiles, true);
    }
    if (recount)
        UpdateStatsText();
    else if (m_statsBox)
        m_statsBox->Draw();
    if (g_helpSystem)
        g_helpSystem->ShowTip(this);
    m_firstPaint = false;
    invalidate();
}

QRect CTavinDlg::CollageRect()
{
    return QRect(shell::kCollageLeft, shell::kCollageTop, shell::kCollageWidth, shell::kCollageHeight);
}

void CTavinDlg::BlitCollage()
{
    if (!m_framesLoaded || !m_frames.hasPixels())
        return;
    // The picture is turned over for display, so that shown like a bitmap it stands upright.
    if (m_frames.width() == shell::kCollageWidth && m_frames.height() == shell::kCollageHeight)
        blitDib(shell::kCollageLeft, shell::kCollageTop, m_frames.pixels(), m_frames.width(), m_frames.height(),
                platform::RowOrder::BottomUp);
    else
        blitDeviceDib(CollageRect(), m_frames.pixels(), m_frames.width(), m_frames.height(),
                      platform::RowOrder::BottomUp);
}

void CTavinDlg::PlayIntroShow()
{
    if (g_introVideoOnStart && g_dirTree) {
        // The show plays windowed over the whole of the main window (a rectangle of this window;
        // the player lays itself over it on the screen).
        const Rect rect{0, 0, width(), height()};
        CBucketDisplay strip;
        if (strip.LoadBucketFile(g_dirTree->systemFolder + "/" + kIntroShowFile) && strip.GetCount() > 0)
            strip.PlayModalFrom(rect, this);
    }
    if (isVisible()) {
        raise();
        activateWindow();
        setFocus();
    }
}

void CTavinDlg::RunStartupCheck()
{
    if (!g_dirTree)
        return;
    // A thumbnail file that does not fit the database (a crash between the two) is made again
    // from the pictures before anything reads it.
    if (g_mainDB && !g_mainDB->IconsTrusted())
        g_mainDB->RemakeIcons();
    ScanRequest request;
    request.window = this;
    request.import = false;
    // What a lost save left filed in the rank folders without its records comes back in.
    request.takeInFiled = true;
    g_dirTree->RunCollectionUpdate(request);
}

void CTavinDlg::OnBarClicked(int index)
{
    switch (index) {
    case kBarAbout:
        shell::playSound(constants::kSoundModeSwitch, false);
        ShowAboutBox();
        break;
    case kBarUse: OnUseMode(); break;
    case kBarNewCollage:
        if (!m_framesLoaded)
            break;
        shell::playSound(constants::kSoundNewCollage, true);
        HangNewCollage();
        invalidate();
        break;
    case kBarQuit:
    case kBarQuitToo:
        shell::playSound(constants::kSoundShutdown, false);
        if (g_app)
            g_app->nextMode = CTavinApp::kModeQuit;
        DispatchNextMode();
        break;
    case kBarGallery: LaunchGallery({}); break;
    case kBarHelp:
    case kBarHelpToo:
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
        break;
    case kBarMinimise: showMinimized(); break;
    case kBarOptions: OnOptions(); break;
    case kBarIntroShow: PlayIntroShow(); break;
    case kBarChoose: OnChooseMode(); break;
    default: break;
    }
}

void CTavinDlg::ShowAboutBox()
{
    CAboutDlg about(this);
    about.exec();
}

void CTavinDlg::keyPressEvent(QKeyEvent* event)
{
    // No key closes or drives the main screen: Enter and Escape do nothing.
    event->accept();
}

void CTavinDlg::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

void CTavinDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SurfaceDialog::mousePressEvent(event);
        return;
    }
    const Point point = clientPoint(event->position());
    m_bars.press(point);
    m_bars.redrawFlagged();
    if (kDragStrip.contains(point))
        m_drag.start(*this, event->position().toPoint());
    event->accept();
}

void CTavinDlg::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        SurfaceDialog::mouseReleaseEvent(event);
        return;
    }
    m_drag.end(*this);
    const int clicked = m_bars.release(clientPoint(event->position()));
    m_bars.redrawFlagged();
    event->accept();
    if (clicked >= 0)
        OnBarClicked(clicked);
}

void CTavinDlg::mouseMoveEvent(QMouseEvent* event)
{
    m_bars.move(platform::mouseButtonFlags(event->buttons()), clientPoint(event->position()));
    m_bars.redrawFlagged();
    m_drag.follow(*this, event->position().toPoint(), event->buttons() & Qt::LeftButton);
    event->accept();
}

void CTavinDlg::leaveEvent(QEvent* event)
{
    m_bars.leave();
    m_bars.redrawFlagged();
    SurfaceDialog::leaveEvent(event);
}

void CTavinDlg::contextMenuEvent(QContextMenuEvent* event)
{
    // The window has no frame: its system menu opens on the strip along its top.
    if (!kDragStrip.contains(clientPoint(event->pos()))) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    menu.addAction(QStringLiteral("&About Tavin..."), this, [this] { ShowAboutBox(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Mi&nimize"), this, [this] { showMinimized(); });
    menu.exec(event->globalPos());
    event->accept();
}

void CTavinDlg::onMessage(const platform::WindowMessage& message)
{
    if (message.message() == platform::kWmUser201AnimationEnded && g_helpSystem)
        g_helpSystem->ShowTip(this);
}
