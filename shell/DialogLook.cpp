#include "shell/DialogLook.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

#include "platform/DialogPlacement.h"
#include "shell/DialogIcons.h"
#include "shell/Look.h"

namespace shell {

namespace {

QColor colour(uint32_t pixel) { return look::qColour(pixel); }

}  // namespace

QPalette dialogPalette()
{
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, uint32_t pixel) {
        palette.setColor(QPalette::All, role, colour(pixel));
    };
    // The window is the screens' ground; fields and lists sit one step lighter, like their
    // panels, and buttons are raised one more.
    set(QPalette::Window, look::kGround);
    set(QPalette::WindowText, look::kText);
    set(QPalette::Base, look::kPanel);
    set(QPalette::AlternateBase, look::kRaised);
    set(QPalette::Text, look::kText);
    set(QPalette::PlaceholderText, look::kTextDim);
    set(QPalette::Button, look::kRaised);
    set(QPalette::ButtonText, look::kText);
    set(QPalette::BrightText, look::kTextOnAccent);
    set(QPalette::ToolTipBase, look::kRaised);
    set(QPalette::ToolTipText, look::kText);
    // The accent marks the current choice and focus; white text on its deep fill reads well.
    set(QPalette::Highlight, look::kAccentFill);
    set(QPalette::HighlightedText, look::kTextOnAccent);
    set(QPalette::Link, look::kAccent);
    set(QPalette::LinkVisited, look::kAccent);
    // The shades Fusion draws bevels, frames and separators with.
    set(QPalette::Light, look::kEdgeLight);
    set(QPalette::Midlight, look::kRaised);
    set(QPalette::Mid, look::kSeparator);
    set(QPalette::Dark, look::kGround);
    set(QPalette::Shadow, 0x000000);

    // Controls that cannot be used now: dimmer text on flatter fills.
    const auto disabled = [&palette](QPalette::ColorRole role, uint32_t pixel) {
        palette.setColor(QPalette::Disabled, role, colour(pixel));
    };
    disabled(QPalette::WindowText, look::kTextDisabled);
    disabled(QPalette::Text, look::kTextDisabled);
    disabled(QPalette::ButtonText, look::kTextDisabled);
    disabled(QPalette::PlaceholderText, look::kTextDisabled);
    disabled(QPalette::Button, look::kPanel);
    disabled(QPalette::Base, look::kGround);
    disabled(QPalette::Highlight, look::kSeparator);
    disabled(QPalette::HighlightedText, look::kText);
    return palette;
}

QFont dialogFont()
{
    QFont font(QString::fromLatin1(look::kTypeface));
    font.setPixelSize(look::kTextDialog);
    return font;
}

void applyDialogLook()
{
    // Fusion, with the dialogs' small pictures drawn at the screen's own pixels.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
        QApplication::setStyle(new DialogStyle(fusion));
    QApplication::setPalette(dialogPalette());
    QApplication::setFont(dialogFont());
    // Tool tips are windows of their own: they take the application's palette only through
    // their own class.
    QApplication::setPalette(dialogPalette(), "QToolTip");
    platform::installDialogPlacement();
}

}  // namespace shell
