/*
 * Builds and runs a modal picture editor around a single-item CBucketDisplay that holds the edited
 * item, the view's first item. Construction builds only the widgets: a fixed-width left column
 * with rank radios, adjust buttons, six effect boxes, three drag tools, a topic box and a caption
 * field, and the picture surface beside it. On the first show, FitToScreen sizes that surface,
 * then OnInitDialog attaches the display to it, adds the caller's item and restores the ticks and
 * the zoom-turn-move values from the item's edits. The buttons forward to the display, while the
 * drag tools keep scale, angle and offsets here and push all four through ApplySRT. OnOK writes
 * the texts into the edited item before done() frees its full-size picture and closes.
 */
#include "choose/CEditDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "choose/EditorArt.h"
#include "choose/InputSurface.h"
#include "choose/TopicText.h"
#include "collection/CAssetImage.h"
#include "collection/CDirTree.h"
#include "collection/CMainAssetDB.h"
#include "collection/EditGeometry.h"
#include "imaging/XForm.h"
#include "imaging/formats/PictureDecoder.h"
#include "platform/DialogPlacement.h"
#include "platform/Services.h"
#include "shell/CBucketDisplay.h"
#include "shell/CHelpSystem.h"

using platform::Rect;

namespace {

// Serves as the window title, as the caption handed to the topic box and as the title of the
// too-large warning.
constexpr char kCaption[] = "Edit your image";
// The help tips' panel, below the details.
constexpr QSize kTipSize(220, 120);
// The picture view never gives way below this, however small the screen.
constexpr QSize kSmallestView(400, 300);

// The rank radios by rank value (5 has none).
constexpr int kRankIds[kRankCount] = {1033, 1029, 1030, 1031, 1032, 0, 1040};
// Indexed like kRankIds, so entry i labels the radio for rank value i; the empty entry pairs with
// the id 0.
constexpr const char* kRankTexts[kRankCount] = {"Unranked", "1 Star", "2 Stars", "3 Stars", "Blue Ribbon", "", "Throw Away"};

constexpr char kTooLargeToEdit[] = "This picture is too large to be edited.";

// True when the picture file reads but claims more than it may be held whole at: the edits work
// on the whole picture, so the editor cannot hold it.
bool tooLargeToHoldWhole(const std::string& path)
{
    // An unreadable file gives false, so the caller then shows no size warning for it.
    const auto source = imaging::PictureSource::openFile(path);
    if (!source)
        return false;
    const auto info = imaging::probePicture(*source);
    // The product is taken in 64 bits because width times height can pass the int range: 50000 by
    // 50000 is 2,500,000,000. A picture that does not probe also gives false.
    return info && int64_t(info->width) * info->height > imaging::wholePictureAllowance(source->size());
}

}  // namespace

using choose::named;
using choose::qs;

// Each m_boxes row gives a check box id, the edit type it stands for, its label and the display
// member that adds that edit; the box pointer is filled in by BuildToolPanel. The row order also
// sets the grid place.
CEditDlg::CEditDlg(CAssetBase* item, QWidget* parent)
    : QDialog(parent),
      m_item(item),
      m_view(std::make_unique<CBucketDisplay>()),
      m_helpTip(kTipSize, CHelpSystem::kFlagImageEditor, kHelpTimer),
      m_boxes{
          {1019, kXFormHistAdjust, "AutoCorrect", &CBucketDisplay::ApplyAutoCorrect, nullptr},
          {1022, kXFormSharpen, "Sharpen", &CBucketDisplay::ApplySharpen, nullptr},
          {1020, kXFormDespeckle, "Despeckle", &CBucketDisplay::ApplyDespeckle, nullptr},
          {1018, kXFormSepia, "SepiaTone", &CBucketDisplay::ApplySepia, nullptr},
          {1017, kXFormDesaturate, "Black/White", &CBucketDisplay::ApplyBlackWhite, nullptr},
          {1024, kXFormMirror, "Mirror", &CBucketDisplay::ApplyMirror, nullptr},
      }
{
    setWindowTitle(QString::fromUtf8(kCaption));
    // Only widgets are made here; the display is attached in OnInitDialog, which needs the view's
    // final size from the first show.
    BuildControls();
}

CEditDlg::~CEditDlg()
{
    // The view draws into a window of this dialog: it goes first.
    m_view.reset();
}

// Null when no item was added. Every handler checks it before touching the item or the display's
// edits.
CAssetBase* CEditDlg::GetEditedItem() const { return m_view->GetAt(0); }

QWidget* CEditDlg::ViewWindow() const { return m_viewWindow; }

// Reads the surface's current size, which FitToScreen fixes before any handler runs.
int CEditDlg::ViewWidth() const { return m_viewWindow->width(); }

int CEditDlg::ViewHeight() const { return m_viewWindow->height(); }

// --- Controls ---

QWidget* CEditDlg::BuildToolPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);

    // Each radio reports its rank value to OnRank.
    column->addWidget(m_ranks.build(kRankIds, kRankTexts, this, [this](int rank) { OnRank(rank); }));

    auto* adjust = new QGroupBox(QStringLiteral("Adjust"));
    auto* adjustGrid = new QGridLayout(adjust);
    // Row 2, the quarter turns, gets arrow labels in place of minus and plus. The pair comes back
    // as (minus, plus), and the structured bindings below unpack it in that order.
    auto addPair = [&](int row, const char* label, int minusId, int plusId) {
        adjustGrid->addWidget(new QLabel(QString::fromUtf8(label)), row, 0);
        QPushButton* minus = choose::plainButton(row == 2 ? "<<" : "-", minusId);
        QPushButton* plus = choose::plainButton(row == 2 ? ">>" : "+", plusId);
        adjustGrid->addWidget(minus, row, 1);
        adjustGrid->addWidget(plus, row, 2);
        return std::pair{minus, plus};
    };
    // Each click moves brightness by 5 and contrast by 10, in either direction (see the connects
    // below).
    auto [darker, brighter] = addPair(0, "Brightness", 1123, 1124);
    auto [flatter, stronger] = addPair(1, "Contrast", 1126, 1125);
    auto [turnLeft, turnRight] = addPair(2, "Rotate 90 Deg.", 1114, 1115);
    turnLeft->setIcon(choose::toolIcon(choose::ToolPicture::TurnLeft));
    turnRight->setIcon(choose::toolIcon(choose::ToolPicture::TurnRight));
    turnLeft->setToolTip(QStringLiteral("Turn a quarter to the left"));
    turnRight->setToolTip(QStringLiteral("Turn a quarter to the right"));
    m_redEyeButton = choose::plainButton("Red Eye", 1101);
    m_redEyeButton->setIcon(choose::toolIcon(choose::ToolPicture::RedEye));
    // Checkable so that ShowToolState can show whether a red-eye click is armed.
    m_redEyeButton->setCheckable(true);
    m_redEyeButton->setToolTip(QStringLiteral("Then click the centre of a red eye in the picture"));
    adjustGrid->addWidget(m_redEyeButton, 3, 0, 1, 3);
    adjustGrid->setColumnStretch(0, 1);
    column->addWidget(adjust);
    connect(darker, &QPushButton::clicked, this, [this] { OnBrightness(-5); });
    connect(brighter, &QPushButton::clicked, this, [this] { OnBrightness(5); });
    connect(flatter, &QPushButton::clicked, this, [this] { OnContrast(-10); });
    connect(stronger, &QPushButton::clicked, this, [this] { OnContrast(10); });
    // Left sends +90 and right -90, as the tooltips describe.
    connect(turnLeft, &QPushButton::clicked, this, [this] { OnTurn(90); });
    connect(turnRight, &QPushButton::clicked, this, [this] { OnTurn(-90); });
    connect(m_redEyeButton, &QPushButton::clicked, this, [this] { OnRedEye(); });

    auto* effects = new QGroupBox(QStringLiteral("Effects"));
    auto* effectGrid = new QGridLayout(effects);
    // Six matches the size of m_boxes. Box i goes to row i / 2 and column i % 2, so SepiaTone, i =
    // 3, sits at row 1, column 1.
    for (int i = 0; i < 6; ++i) {
        EditBox& box = m_boxes[i];
        box.box = named(new QCheckBox(QString::fromUtf8(box.text)), box.id);
        effectGrid->addWidget(box.box, i / 2, i % 2);
        // clicked fires only on a user click, not on setChecked, so the ticks set by OnEditBox and
        // OnInitDialog start no further edits. The lambda keeps the index, not a reference to the
        // box.
        connect(box.box, &QCheckBox::clicked, this, [this, i] { OnEditBox(m_boxes[i]); });
    }
    column->addWidget(effects);

    auto* tools = new QGroupBox(QStringLiteral("Drag in the picture to"));
    auto* toolRow = new QHBoxLayout(tools);
    m_zoom = choose::plainButton("Zoom", 1021);
    m_rotate = choose::plainButton("Rotate", 1007);
    m_move = choose::plainButton("Move", 1023);
    m_zoom->setIcon(choose::toolIcon(choose::ToolPicture::Zoom));
    m_rotate->setIcon(choose::toolIcon(choose::ToolPicture::Rotate));
    m_move->setIcon(choose::toolIcon(choose::ToolPicture::Move));
    m_zoom->setToolTip(QStringLiteral("Drag left to enlarge, right to reduce"));
    m_rotate->setToolTip(QStringLiteral("Drag around the picture's centre to turn it"));
    m_move->setToolTip(QStringLiteral("Drag to move the picture"));
    // The three buttons are not in a button group; ShowToolState keeps at most one of them
    // checked.
    for (QPushButton* tool : {m_zoom, m_rotate, m_move}) {
        tool->setCheckable(true);
        toolRow->addWidget(tool);
    }
    column->addWidget(tools);
    connect(m_zoom, &QPushButton::clicked, this, [this] { OnTool(kZoomTool); });
    connect(m_rotate, &QPushButton::clicked, this, [this] { OnTool(kRotateTool); });
    connect(m_move, &QPushButton::clicked, this, [this] { OnTool(kMoveTool); });

    QPushButton* restore = choose::plainButton("Restore to Original", 1116);
    column->addWidget(restore);
    connect(restore, &QPushButton::clicked, this, [this] { OnRestore(); });
    column->addStretch(1);
    return panel;
}

QWidget* CEditDlg::BuildDetailsPanel()
{
    auto* panel = new QWidget;
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new QLabel(QStringLiteral("Change the topic")));
    m_topicBox = choose::makeTopicBox(1120, this, kCaption);
    column->addWidget(m_topicBox);
    column->addWidget(new QLabel(QStringLiteral("Change the caption")));
    m_caption = named(new QLineEdit, 1025);
    column->addWidget(m_caption);
    // Stays hidden unless OnInitDialog finds both a request and an item stored in the main
    // database.
    m_copyOnly = named(new QCheckBox(QStringLiteral("Apply to Work Area copy only")), 1142);
    m_copyOnly->setVisible(false);
    column->addWidget(m_copyOnly);
    column->addSpacing(8);
    // FitToScreen may move this panel under the picture on a short screen.
    column->addWidget(m_helpTip.window(), 0, Qt::AlignLeft);
    return panel;
}

void CEditDlg::BuildControls()
{
    // The surface hands its mouse events to the three OnView handlers instead of overriding them.
    m_viewWindow = new choose::InputSurface;
    m_viewWindow->setObjectName(QStringLiteral("pictureView"));
    m_viewWindow->pressed = [this](QMouseEvent* e) { OnViewPress(e); };
    m_viewWindow->moved = [this](QMouseEvent* e) { OnViewMove(e); };
    m_viewWindow->released = [this](QMouseEvent* e) { OnViewRelease(e); };

    auto* left = new QVBoxLayout;
    left->addWidget(BuildToolPanel());
    left->addWidget(BuildDetailsPanel());
    auto* leftPanel = new QWidget;
    leftPanel->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    // The left column gets a fixed width of at least 260, so all extra width goes to the picture
    // column.
    leftPanel->setFixedWidth(std::max(leftPanel->sizeHint().width(), 260));

    m_viewColumn = new QVBoxLayout;
    // The view sits at the top with a stretch under it, so FitToScreen can insert the tips' panel
    // at index 1, between the two.
    m_viewColumn->addWidget(m_viewWindow, 0, Qt::AlignTop);
    m_viewColumn->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addWidget(leftPanel);
    columns->addLayout(m_viewColumn, 1);

    QPushButton* learnMore = choose::plainButton("Learn More...", 1117);
    QPushButton* cancel = choose::plainButton("Cancel", 1008);
    QPushButton* ok = choose::plainButton("OK", 1);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(learnMore);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    // Does nothing when there is no global directory tree.
    connect(learnMore, &QPushButton::clicked, this, [] {
        if (g_dirTree)
            g_dirTree->ShowHelpFile();
    });
    // Goes through reject(), and so through done(kResultCancel): the texts are not written.
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });

    auto* all = new QVBoxLayout(this);
    all->addLayout(columns, 1);
    all->addLayout(buttons);

    // Any press ends an armed red-eye click, wherever it lands.
    installEventFilter(this);
    // The filter covers the dialog and every child that exists now, the picture surface included.
    // eventFilter skips presses on the surface so that OnViewPress can take them.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

// --- Opening ---

void CEditDlg::showEvent(QShowEvent* event)
{
    // Runs on the first show only. FitToScreen must come before OnInitDialog, because the attach
    // reads the view's size.
    if (!m_initialised) {
        m_initialised = true;
        FitToScreen();
        OnInitDialog();
        m_helpTip.start();
    }
    // The dialog is placed once this has given it its final size (platform/DialogPlacement.h).
    QDialog::showEvent(event);
}

// The picture view takes the size asked for, or less where the whole dialog would not fit on
// the screen that holds its owner: the view gives way; on a screen too short for the controls
// beside it those close up, and where that is not enough the tips' panel moves from under them
// to under the picture, the view making room for it.
void CEditDlg::FitToScreen()
{
    // An empty rect set by the caller means the default view rect.
    const Rect rect = m_viewRect.isEmpty() ? kDefaultViewRect : m_viewRect;
    const QSize asked(rect.width(), rect.height());
    // Component-wise minimum: asked 350×500 gives smallest 350×300, so the view never has to grow
    // past what was asked.
    const QSize smallest = kSmallestView.boundedTo(asked);
    const QSize room = platform::dialogRoom(*this);
    // Each call fixes the view at the given size and returns the dialog's least size with it, so
    // the last call made decides the view's size.
    const auto minimumWith = [this](QSize view) {
        m_viewWindow->setFixedSize(view);
        return platform::leastDialogSize(*this);
    };
    // First step: close up the layouts, and only when the smallest view still leaves the dialog
    // too tall.
    if (minimumWith(smallest).height() > room.height())
        platform::closeUpLayouts(*this);
    // Second step: measured again after closing up, and only if still too tall, the tips' panel
    // moves under the picture.
    if (minimumWith(smallest).height() > room.height()) {
        m_viewColumn->insertWidget(1, m_helpTip.window(), 0, Qt::AlignLeft);
        // A widget given another parent is hidden until shown again, and counts for nothing.
        m_helpTip.window()->show();
    }
    // The excess of the dialog with the asked view over the room, with negatives clamped to 0. For
    // example, a view of 1000×700 with a least dialog of 1300×900 in a room of 1280×1000 gives an
    // excess of 20×0, so the view becomes 980×700, never less than smallest.
    const QSize over = (minimumWith(asked) - room).expandedTo(QSize(0, 0));
    // A null excess means the call just above already left the view at the asked size.
    if (!over.isNull())
        minimumWith((asked - over).expandedTo(smallest));
    // A dialog sized for another view before it showed takes the size it needs now.
    resize(minimumSize());
}

void CEditDlg::OnInitDialog()
{
    const int w = ViewWidth();
    const int h = ViewHeight();
    // In single-item mode the strip adds one row to the area it is given.
    m_view->Attach(m_viewWindow, true, false, true, std::string(), true, Rect{0, 0, w, h - 1});
    // With a null item nothing is added, so GetEditedItem stays null and the handlers below do
    // nothing.
    if (m_item)
        m_view->Add(*m_item);

    if (CAssetBase* copy = GetEditedItem()) {
        // Ticks every box whose edit type appears anywhere in the edit list; a repeated type just
        // ticks its box again.
        for (const auto& edit : copy->edits) {
            for (EditBox& box : m_boxes) {
                if (edit->GetType() == box.type)
                    box.box->setChecked(true);
            }
        }
        // The first zoom-turn-move edit is the one that renders; the tools start from it.
        if (const auto* srt = static_cast<const CXFormSRT*>(copy->FindFirstEdit(kXFormSRT))) {
            m_scale = srt->scale;
            m_angle = srt->angle;
            m_offsetX = srt->offsetX;
            m_offsetY = srt->offsetY;
        }
        // Renders at the display's buffer size; a false result keeps the view empty but leaves the
        // texts and the rank editable.
        const bool rendered = copy->EnsureRendered(m_view->BufferWidth(), m_view->BufferHeight());
        // The caption, topic and rank can still be changed; the user is told why the picture
        // stays empty, once the dialog shows.
        if (!rendered && copy->GetType() == CAssetBase::kTypeImage && tooLargeToHoldWhole(copy->path)) {
            // A zero-delay timer defers the warning until after this show event has returned.
            QTimer::singleShot(0, this, [this] {
                platform::messageBox(this, kTooLargeToEdit, kCaption, platform::Buttons::Ok, platform::Icon::Warning);
            });
        }
    }
    m_view->Draw();
    // The topic box shows the display's current topic, or the no-topic text when there is no item.
    m_topic = m_view->GetCurrentTopic();
    m_caption->setText(GetEditedItem() ? qs(GetEditedItem()->caption) : QString());

    choose::addCollectionTopics(*m_topicBox);
    m_topicBox->setEditText(GetEditedItem() ? qs(m_topic) : QString::fromUtf8(choose::kNoTopic));

    // The item counts as stored when its guid is found in the main database. m_copyOnlyInitial
    // starts at 1, so a stored, requested item opens with the box ticked.
    const bool stored = m_item && g_mainDB && g_mainDB->FindByGuid(m_item->guid) >= 0;
    if (!stored)
        m_copyOnlyInitial = 0;
    else if (m_copyOnlyRequest) {
        m_copyOnly->setVisible(true);
        m_copyOnly->setChecked(m_copyOnlyInitial == 1);
    }

    // -1 leaves every rank radio unchecked.
    m_ranks.check(GetEditedItem() ? GetEditedItem()->rank : -1);
    UpdateCursor();
}

// --- Edits ---

void CEditDlg::OnEditBox(EditBox& box)
{
    // The click has already flipped the tick. Each branch sets the tick to whether that edit now
    // exists: unticked without an item, ticked after adding, unticked after removing.
    CAssetBase* copy = GetEditedItem();
    if (!copy) {
        box.box->setChecked(false);
        return;
    }
    if (!copy->FindEdit(box.type)) {
        (m_view.get()->*box.apply)();
        box.box->setChecked(true);
        return;
    }
    // Fixes placed on the mirrored picture move to where the eyes are without the mirror.
    const editgeometry::Snapshot before = editgeometry::take(*copy);
    // Walks backwards so that erasing never shifts an index still to be visited. It removes every
    // edit of this type, duplicates included, and an empty list runs no steps.
    for (size_t i = copy->edits.size(); i-- > 0;) {
        if (copy->edits[i]->GetType() == box.type)
            copy->edits.erase(copy->edits.begin() + std::ptrdiff_t(i));
    }
    if (box.type == kXFormMirror)
        editgeometry::carryRedEyeFixes(before, *copy);
    // The removal bypasses the display, so the picture is rendered again and redrawn here.
    copy->EnsureRendered(m_view->BufferWidth(), m_view->BufferHeight());
    m_view->Draw();
    box.box->setChecked(false);
}

void CEditDlg::OnBrightness(int delta) { m_view->AddBrightness(delta); }

void CEditDlg::OnContrast(int delta) { m_view->AddContrast(delta); }

void CEditDlg::OnTurn(int degrees) { m_view->RotateCurrent(degrees); }

void CEditDlg::OnRestore()
{
    // The dialog's own tool values go back to no zoom, no turn and no move, matching the restored
    // item, and all the drag tools and ticks are cleared.
    m_view->RestoreCurrent();
    m_scale = 1.0f;
    m_angle = 0.0f;
    m_offsetX = 0.0f;
    m_offsetY = 0.0f;
    m_tool = kNoTool;
    m_redEye = false;
    for (EditBox& box : m_boxes)
        box.box->setChecked(false);
    ShowToolState();
}

void CEditDlg::OnRank(int rank)
{
    // Without an item no rank is kept: the radios are cleared again.
    if (!GetEditedItem()) {
        m_ranks.check(-1);
        return;
    }
    m_view->SetCurrentRank(rank);
    m_view->Draw();
}

void CEditDlg::OnOK()
{
    // Read even when the box stayed hidden, in which case it is still unticked.
    m_copyOnlyResult = m_copyOnly->isChecked();
    if (CAssetBase* copy = GetEditedItem()) {
        copy->caption = m_caption->text().toStdString();
        // currentText is used because the topic box is editable, so a typed topic counts as well.
        copy->topic = m_topicBox->currentText().toStdString();
    }
    // Calls done directly, because accept() is routed to OnOK.
    done(kResultOk);
}

void CEditDlg::done(int result)
{
    // A drag still held when the dialog closes ends through OnViewRelease with a null event, which
    // frees the buffer the drag kept.
    if (m_dragging)
        OnViewRelease(nullptr);
    // What the caller takes back needs no full-size picture.
    if (CAssetBase* copy = GetEditedItem()) {
        copy->FreeFull();
        // Only pictures have the sat buffer, so other item kinds skip this.
        if (auto* picture = dynamic_cast<CAssetImage*>(copy))
            picture->sat().Free();
    }
    QDialog::done(result);
}

// --- The drag tools ---

void CEditDlg::OnTool(Tool tool)
{
    // Choosing a tool disarms red eye. With an item present, the current zoom, turn and move
    // values are pushed to the display at once.
    m_tool = tool;
    m_redEye = false;
    ShowToolState();
    if (GetEditedItem())
        ApplySRT();
}

void CEditDlg::OnRedEye()
{
    m_tool = kNoTool;
    // Red eye is armed only when there is an item to fix.
    m_redEye = GetEditedItem() != nullptr;
    ShowToolState();
}

void CEditDlg::ShowToolState()
{
    m_zoom->setChecked(m_tool == kZoomTool);
    m_rotate->setChecked(m_tool == kRotateTool);
    m_move->setChecked(m_tool == kMoveTool);
    m_redEyeButton->setChecked(m_redEye);
    UpdateCursor();
}

void CEditDlg::UpdateCursor()
{
    if (m_redEye)
        m_viewWindow->setCursor(Qt::CrossCursor);
    else if (m_tool == kRotateTool)
        m_viewWindow->setCursor(choose::toolCursor(choose::ToolPicture::Rotate));
    else if (m_tool == kZoomTool)
        m_viewWindow->setCursor(choose::toolCursor(choose::ToolPicture::Zoom));
    else if (m_tool == kMoveTool)
        m_viewWindow->setCursor(choose::toolCursor(choose::ToolPicture::Move));
    else
        m_viewWindow->setCursor(Qt::ArrowCursor);
}

// The single path by which the four drag values reach the display.
void CEditDlg::ApplySRT() { m_view->SetCurrentSRT(m_scale, m_angle, m_offsetX, m_offsetY); }

// True keeps the sat buffer between the renders of a drag. False frees it now and lets every later
// render free it again.
void CEditDlg::KeepSat(bool keep)
{
    auto* picture = dynamic_cast<CAssetImage*>(GetEditedItem());
    if (!picture)
        return;
    picture->freeSatAfterRender = !keep;
    if (!keep)
        picture->sat().Free();
}

void CEditDlg::RotateTo(int rx, int ry)
{
    const int w = ViewWidth();
    const int h = ViewHeight();
    // The turning centre is the view's centre shifted against the offset: with w = 800 and offsetX
    // = 0.1, cx = 400 - 80 = 320.
    const int cx = w / 2 - int(std::trunc(float(w) * m_offsetX));
    const int cy = h / 2 - int(std::trunc(float(h) * m_offsetY));
    // Angle in radians with y flipped, because screen y grows downward: a pointer straight right
    // of the centre gives 0, and straight above it gives about +1.571.
    m_angle = float(std::atan2(double(cy - ry), double(rx - cx)));
    ApplySRT();
    // A white line from the turning centre to the pointer, over the picture.
    QPainter painter(&m_viewWindow->surface());
    painter.setClipRect(QRect(0, 0, w, h));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(QPoint(cx, cy), QPoint(rx, ry));
    painter.end();
    m_viewWindow->invalidate();
}

void CEditDlg::OnViewPress(QMouseEvent* event)
{
    // Only left presses inside the view's rectangle start anything.
    if (event->button() != Qt::LeftButton)
        return;
    const int rx = event->position().toPoint().x();
    const int ry = event->position().toPoint().y();
    if (!QRect(0, 0, ViewWidth(), ViewHeight()).contains(rx, ry))
        return;
    CAssetBase* copy = GetEditedItem();
    // Set even when no tool is active, so that the matching release still runs KeepSat(false).
    m_dragging = true;
    // An armed red-eye click takes this press and disarms it: each arming places one fix.
    if (m_redEye) {
        m_redEye = false;
        ShowToolState();
        if (copy)
            m_view->AddRedEyeAt(rx, ry);
        return;
    }
    if (!copy || m_tool == kNoTool)
        return;
    KeepSat(true);
    if (m_tool == kRotateTool) {
        RotateTo(rx, ry);
        return;
    }
    // Zoom and move both measure from this point; move advances it on every step, zoom never does.
    m_lastDrag = platform::Point{rx, ry};
    ApplySRT();
}

void CEditDlg::OnViewMove(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton) || !GetEditedItem())
        return;
    const int rx = event->position().toPoint().x();
    const int ry = event->position().toPoint().y();
    const float w = float(ViewWidth());
    const float h = float(ViewHeight());
    switch (m_tool) {
    case kRotateTool:
        RotateTo(rx, ry);
        break;
    case kZoomTool:
        // Absolute from the press point: left of it enlarges, right of it reduces.
        m_scale = std::max((w + float(m_lastDrag.x - rx)) / w, kMinimumScale);
        ApplySRT();
        break;
    case kMoveTool:
        // The offsets are fractions of the view: dragging 80 right in an 800-wide view lowers
        // offsetX by 0.1. The stored point then moves, so each step adds only its own part.
        m_offsetX += float(m_lastDrag.x - rx) / w;
        m_offsetY += float(m_lastDrag.y - ry) / h;
        m_lastDrag = platform::Point{rx, ry};
        ApplySRT();
        break;
    case kNoTool:
        break;
    }
}

void CEditDlg::OnViewRelease(QMouseEvent* event)
{
    // A null event, as sent by done(), counts as a left release.
    if (event && event->button() != Qt::LeftButton)
        return;
    const bool wasDragging = m_dragging;
    m_dragging = false;
    // A release also disarms any red-eye click left armed.
    m_redEye = false;
    if (wasDragging)
        KeepSat(false);
    ShowToolState();
}

bool CEditDlg::eventFilter(QObject* watched, QEvent* event)
{
    // Presses anywhere but the picture surface cancel an armed red-eye click. The event still goes
    // on to its target.
    if (event->type() == QEvent::MouseButtonPress && m_redEye && watched != m_viewWindow) {
        m_redEye = false;
        ShowToolState();
    }
    return QDialog::eventFilter(watched, event);
}
