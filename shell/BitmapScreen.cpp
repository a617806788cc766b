#include "shell/BitmapScreen.h"

#include <QIcon>

#include "collection/CDirTree.h"
#include "platform/Colour.h"
#include "platform/DialogPlacement.h"
#include "platform/SurfaceDialog.h"
#include "shell/CHelpSystem.h"
#include "shell/CStatusInfoBar.h"
#include "shell/Look.h"
#include "shell/ModeLayout.h"

namespace shell {

namespace {

constexpr char kProgramIcon[] = "quorvane.png";
// The panels' text: the theme's type, a step above the smallest size.
constexpr int kPanelPointSize = 9;
// Several lines from the panel's top left.
constexpr int kPanelTextFormat = 1;

}  // namespace

void frameScreen(platform::SurfaceDialog& screen, int width, int height, bool fixedSize)
{
    screen.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowSystemMenuHint);
    screen.setDesignSize(QSize(width, height), fixedSize);
    screen.setMouseTracking(true);
    screen.setFocusPolicy(Qt::StrongFocus);
    // Placed now, as every dialog is when it shows: what plays over the screen's rectangle
    // before it first shows (the intro show) plays where it will stand.
    platform::placeDialog(screen);
    screen.surface().fill(look::qColour(look::kGround));
}

void setProgramIcon(QWidget& window)
{
    if (!g_dirTree)
        return;
    const QIcon icon(QString::fromStdString(g_dirTree->systemFolder + "/" + kProgramIcon));
    if (!icon.isNull())
        window.setWindowIcon(icon);
}

void setTextPanelLook(CStatusInfoBar& panel)
{
    panel.SetFont(look::kTypeface, platform::colourRefFromPixel(look::kText), kPanelTextFormat, kPanelPointSize);
    panel.fillColour = look::kPanel;
}

std::unique_ptr<CStatusInfoBar> makeTextPanel(const platform::Rect& rect, platform::WindowSurface* owner, int marginY)
{
    auto panel = std::make_unique<CStatusInfoBar>();
    panel->Create(rect, owner, kLayoutText, "", false);
    setTextPanelLook(*panel);
    panel->pictureBackground = false;
    panel->marginX = 0;
    panel->marginY = marginY;
    return panel;
}

void placeHelpTip(const platform::Rect& rect, platform::WindowSurface* owner)
{
    if (!g_helpSystem)
        return;
    g_helpSystem->SetTipRect(rect, owner);
    // The tip sits on its panel, in the panel's colour.
    g_helpSystem->SetTipColor(owner, look::red(look::kPanel), look::green(look::kPanel), look::blue(look::kPanel));
}

void playSound(const char* name, bool asynchronous)
{
    if (g_dirTree)
        g_dirTree->PlaySoundFile(name, asynchronous);
}

}  // namespace shell
