// The item panel: a status panel showing the file information of a filed picture. And every
// shipped help tip in each panel it shows in: the tip panels of the main screen, CHOOSE and the
// USE screen as their layouts place them, and those of the image editor and the video editor as
// the dialogs make them. The USE screen also shows the editors' tips (until its next one), as
// CHOOSE does, and the main screen shows whichever tip was last. A tip whose text or picture
// does not fit its panel fails the shot.

#include "Screenshots.h"

#include <QPainter>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "choose/CEditDlg.h"
#include "choose/CVidEditDlg.h"
#include "collection/CAssetBase.h"
#include "collection/CAssetVideo.h"
#include "platform/WindowSurface.h"
#include "platform/media/MediaWriter.h"
#include "shell/CHelpSystem.h"
#include "shell/CStatusInfoBar.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"

namespace {

QImage shootItemPanel(screenshots::ShotContext& context)
{
    const auto items = context.items();
    if (items.empty())
        return {};
    platform::SurfaceWidget window;
    window.resize(240, 176);
    window.surface().fill(QColor(0x1F, 0x23, 0x29));

    CStatusInfoBar panel;
    panel.Create(platform::Rect{16, 16, 224, 160}, &window, kLayoutText, "", false);
    panel.SetFont("Arial", platform::colourRef(220, 220, 220), 1, 8);
    panel.fillColour = 0x006D615F;
    panel.SetItemInfo(items.front());
    panel.Draw();
    return context.capture(window);
}

// --- Help tips ---

constexpr int kSheetGap = 8;
constexpr int kSheetWidth = 1600;

// The help tips live from start-up to teardown in the program; here for one shot.
struct ShotHelpSystem {
    ShotHelpSystem() { g_helpSystem = &help; }
    ~ShotHelpSystem() { g_helpSystem = nullptr; }
    CHelpSystem help;
};

// Shows every tip of the flags in the window's tip panel, one after the other, checks that it
// fits and lays what the panel shows out on one sheet.
QImage tipSheet(screenshots::ShotContext& context, CHelpSystem& help, platform::WindowSurface& window, int flags,
                const std::string& where)
{
    std::vector<QImage> tiles;
    for (int i = 0; i < help.ItemCount(); ++i) {
        const CHelpSystem::HlpContentItem& item = *help.Item(i);
        if (!(item.flags & flags))
            continue;
        help.currentItem = i;
        help.ShowTip(&window);
        const CStatusInfoBar* panel = help.FindTipBar(&window);
        if (!panel)
            throw std::runtime_error(where + " has no tip panel");
        const std::string tip = where + ", \"" + item.heading + "\"";
        if (!panel->TextFits())
            throw std::runtime_error(tip + ": the text does not fit");
        const platform::Rect picture = CHelpSystem::PictureRect(item, *panel);
        if (!item.picture.empty() && picture != item.pictureRect)
            throw std::runtime_error(tip + ": the picture does not fit");
        const platform::Rect& r = panel->bounds;
        if (!picture.translated(r.left, r.top).intersected(panel->TextArea()).isEmpty())
            throw std::runtime_error(tip + ": the text runs under the picture");
        // The first frame of the tip's picture.
        context.settle(40);
        tiles.push_back(window.surface().copy(window.deviceRect(QRect(r.left, r.top, r.width(), r.height()))));
    }
    if (tiles.empty())
        return {};
    const int w = tiles.front().width();
    const int h = tiles.front().height();
    const int columns = std::max(1, (kSheetWidth - kSheetGap) / (w + kSheetGap));
    const int rows = (int(tiles.size()) + columns - 1) / columns;
    QImage sheet(kSheetGap + std::min(columns, int(tiles.size())) * (w + kSheetGap), kSheetGap + rows * (h + kSheetGap),
                 QImage::Format_RGB32);
    sheet.fill(look::qColour(look::kGround));
    QPainter painter(&sheet);
    for (size_t t = 0; t < tiles.size(); ++t) {
        const int c = int(t) % columns;
        const int row = int(t) / columns;
        painter.drawImage(kSheetGap + c * (w + kSheetGap), kSheetGap + row * (h + kSheetGap), tiles[t]);
    }
    return sheet;
}

// A bitmap screen's tip panel, placed and coloured as the screen does it.
QImage screenTips(screenshots::ShotContext& context, const char* layout, const char* box, int flags)
{
    platform::Rect rect;
    for (const ModeLayoutItem& record : shell::readLayoutFile(context.systemFolder() + "/" + layout)) {
        if (record.name == box)
            rect = platform::Rect{record.left, record.top, record.right, record.bottom};
    }
    if (rect.isEmpty())
        throw std::runtime_error(std::string(layout) + " places no tip panel");
    ShotHelpSystem tips;
    platform::SurfaceWidget window;
    window.resize(1024, 740);
    window.surface().fill(look::qColour(look::kGround));
    window.show();
    tips.help.SetTipRect(rect, &window);
    tips.help.SetTipColor(&window, look::red(look::kPanel), look::green(look::kPanel), look::blue(look::kPanel));
    return tipSheet(context, tips.help, window, flags, layout);
}

constexpr int kEditorTips = CHelpSystem::kFlagImageEditor | CHelpSystem::kFlagVideoEditor;

QImage shootMainTips(screenshots::ShotContext& context)
{
    return screenTips(context, "TOCMode.txt", "TOCtextboxHELPCONTENTBOX", 0x7E);
}

QImage shootChooseTips(screenshots::ShotContext& context)
{
    return screenTips(context, "RankMode.txt", "ranktextboxHELPCONTENTBOX", CHelpSystem::kFlagChooseScreen | kEditorTips);
}

QImage shootUseTips(screenshots::ShotContext& context)
{
    return screenTips(context, "AuthorMode.txt", "authortextboxHELPCONTENTBOX", CHelpSystem::kFlagUseScreen | kEditorTips);
}

// An editor's own tip panel, found in the dialog once it shows.
QImage dialogTips(screenshots::ShotContext& context, QWidget& dialog, CHelpSystem& help, int flags, const char* where)
{
    dialog.show();
    context.settle(100);
    auto* window = dynamic_cast<platform::WindowSurface*>(dialog.findChild<QWidget*>(QStringLiteral("helpTip")));
    if (!window)
        throw std::runtime_error(std::string(where) + " has no tip panel");
    return tipSheet(context, help, *window, flags, where);
}

QImage shootImageEditorTips(screenshots::ShotContext& context)
{
    const std::vector<CAssetBase*> items = context.items();
    if (items.empty())
        return {};
    ShotHelpSystem tips;
    CEditDlg editor(items.front());
    return dialogTips(context, editor, tips.help, CHelpSystem::kFlagImageEditor, "the image editor");
}

// A few grey frames: enough of a video for the editor to open.
bool writeShortVideo(const std::string& path)
{
    platform::MediaWriterSettings settings;
    settings.container = platform::MediaWriterSettings::Container::Avi;
    settings.videoCodec = platform::MediaWriterSettings::VideoCodec::Mjpeg;
    settings.width = 64;
    settings.height = 48;
    settings.frameRate = {10, 1};
    auto writer = platform::MediaWriter::create(path, settings);
    if (!writer)
        return false;
    platform::VideoFrame32 frame;
    frame.width = settings.width;
    frame.height = settings.height;
    frame.stride = settings.width;
    frame.pixels.assign(size_t(settings.width) * size_t(settings.height), 0x808080u);
    for (int i = 0; i < 5; ++i) {
        if (!(*writer)->writeVideo(frame))
            return false;
    }
    return bool((*writer)->finish());
}

QImage shootVideoEditorTips(screenshots::ShotContext& context)
{
    const std::string path = context.collectionRoot() + "/_New/tips.avi";
    if (!writeShortVideo(path))
        return {};
    CAssetVideo video(path);
    ShotHelpSystem tips;
    CVidEditDlg preview(&video, path);
    return dialogTips(context, preview, tips.help, CHelpSystem::kFlagVideoEditor, "the video editor");
}

}  // namespace

QUORVANE_SCREENSHOT("status-item-panel", shootItemPanel);
QUORVANE_SCREENSHOT("help-tips-main-screen", shootMainTips);
QUORVANE_SCREENSHOT("help-tips-choose", shootChooseTips);
QUORVANE_SCREENSHOT("help-tips-use-screen", shootUseTips);
QUORVANE_SCREENSHOT("help-tips-image-editor", shootImageEditorTips);
QUORVANE_SCREENSHOT("help-tips-video-editor", shootVideoEditorTips);
