/*
 * Checks the dialog look in two ways. The first test measures the palette from
 * shell::dialogPalette role by role with look::contrast. The second builds a real dialog after
 * shell::applyDialogLook, grabs it to an image and measures its pixels for ground colour, fill
 * lightness and text contrast. applyDialogLook changes the application's style, palette and font,
 * so the fixture saves these in SetUp and puts them back in TearDown, and the tests can run in any
 * order. pixelOf and bestContrastIn reduce colours to 0xRRGGBB integers, the form in which
 * look::contrast and the look constants are compared.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <string>

#include "shell/DialogLook.h"
#include "shell/Look.h"

namespace {

// Packs a colour into 0xRRGGBB with no alpha byte, so (16, 24, 32) becomes 0x101820 and compares
// directly with the look constants.
uint32_t pixelOf(const QColor& c) { return uint32_t(c.red()) << 16 | uint32_t(c.green()) << 8 | uint32_t(c.blue()); }

double contrastOf(const QPalette& palette, QPalette::ColorGroup group, QPalette::ColorRole text,
                  QPalette::ColorRole ground)
{
    // Both colours are read from the same group, so a disabled text is measured against the
    // disabled ground.
    return look::contrast(pixelOf(palette.color(group, text)), pixelOf(palette.color(group, ground)));
}

// The look is set on the whole application; each test puts back what it found.
class DialogLookTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_palette = QApplication::palette();
        m_font = QApplication::font();
        // The style saved is the base style under any proxy, so that TearDown's setStyle by name
        // builds a plain style again rather than trying to restore the wrapper.
        const auto* proxy = qobject_cast<const QProxyStyle*>(QApplication::style());
        m_style = (proxy ? proxy->baseStyle() : QApplication::style())->name();
    }
    void TearDown() override
    {
        // The style goes back first because setting a style can replace the application palette
        // with the style's standard one, which the palette restore then overrides.
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
        QApplication::setFont(m_font);
    }

private:
    QPalette m_palette;
    QFont m_font;
    QString m_style;
};

// The most contrasting pixel of a widget's area against a ground: what its text reaches.
double bestContrastIn(const QImage& shot, const QRect& area, uint32_t ground)
{
    // An empty area, whose top lies below its bottom, returns this 1 unchanged, which is below
    // every threshold the tests ask for.
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, look::contrast(shot.pixel(x, y) & 0x00FFFFFF, ground));
    return best;
}

}  // namespace

TEST_F(DialogLookTest, EveryTextReadsOnWhatItIsDrawnOn)
{
    const QPalette palette = shell::dialogPalette();
    struct Case {
        const char* name;
        QPalette::ColorGroup group;
        QPalette::ColorRole text;
        QPalette::ColorRole ground;
        double least;
    };
    constexpr double kText = 4.5;      // body text
    constexpr double kInactive = 3.0;  // hints and controls that cannot be used now
    // Each case names a text role drawn over a ground role in one colour group; the Inactive case
    // covers a selection in a window without focus.
    const Case cases[] = {
        {"labels", QPalette::Active, QPalette::WindowText, QPalette::Window, kText},
        {"fields", QPalette::Active, QPalette::Text, QPalette::Base, kText},
        {"alternate rows", QPalette::Active, QPalette::Text, QPalette::AlternateBase, kText},
        {"buttons", QPalette::Active, QPalette::ButtonText, QPalette::Button, kText},
        {"selection", QPalette::Active, QPalette::HighlightedText, QPalette::Highlight, kText},
        {"tool tips", QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase, kText},
        {"links", QPalette::Active, QPalette::Link, QPalette::Window, kText},
        {"unfocused window's selection", QPalette::Inactive, QPalette::HighlightedText, QPalette::Highlight, kText},
        {"placeholders", QPalette::Active, QPalette::PlaceholderText, QPalette::Base, kInactive},
        {"disabled labels", QPalette::Disabled, QPalette::WindowText, QPalette::Window, kInactive},
        {"disabled fields", QPalette::Disabled, QPalette::Text, QPalette::Base, kInactive},
        {"disabled buttons", QPalette::Disabled, QPalette::ButtonText, QPalette::Button, kInactive},
    };
    for (const Case& c : cases)
        EXPECT_GE(contrastOf(palette, c.group, c.text, c.ground), c.least) << c.name;

    // A control that cannot be used is told apart from one that can.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        // A disabled role must fall below two thirds of its active contrast: if active text
        // reaches 12 against the ground, disabled text must stay under 8. Every role is measured
        // against look::kGround, so the three roles are compared on the same footing.
        EXPECT_LT(look::contrast(pixelOf(palette.color(QPalette::Disabled, role)), look::kGround),
                  look::contrast(pixelOf(palette.color(QPalette::Active, role)), look::kGround) / 1.5)
            << "role " << int(role);
    }
    // The dialogs sit on the screens' ground and mark the choice in the accent.
    EXPECT_EQ(pixelOf(palette.color(QPalette::Active, QPalette::Window)), look::kGround);
    EXPECT_EQ(pixelOf(palette.color(QPalette::Active, QPalette::Highlight)), look::kAccentFill);
}

TEST_F(DialogLookTest, ADialogIsDrawnDarkWithReadableTextInTheThemesTypeface)
{
    shell::applyDialogLook();
    // Fusion, under the style that draws the dialogs' small pictures.
    const auto* drawn = qobject_cast<const QProxyStyle*>(QApplication::style());
    // ASSERT ends the test here, because the next line would otherwise dereference a null proxy.
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(drawn->baseStyle()->name().toLower(), "fusion");

    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Duration of help strings:"), &dialog);
    auto* field = new QLineEdit(QStringLiteral("Holiday"), &dialog);
    auto* check = new QCheckBox(QStringLiteral("Mute all sound effects"), &dialog);
    auto* button = new QPushButton(QStringLiteral("Unprocess All Items"), &dialog);
    for (QWidget* w : {static_cast<QWidget*>(label), static_cast<QWidget*>(field), static_cast<QWidget*>(check),
                       static_cast<QWidget*>(button)})
        layout->addWidget(w);
    dialog.resize(320, 200);
    dialog.show();
    // Lets the show and the layout take effect before the grab, so each widget has its final
    // geometry.
    QApplication::processEvents();
    // RGB32 fixes the pixel layout, so pixel() below returns 0xFFRRGGBB whatever format the grab
    // produced.
    const QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);

    EXPECT_EQ(label->font().family(), QString::fromLatin1(look::kTypeface));
    EXPECT_EQ(label->font().pixelSize(), look::kTextDialog);
    // (2, 2) lies in the dialog's margin, clear of every widget, so it shows the window's own
    // ground.
    EXPECT_EQ(shot.pixel(2, 2) & 0x00FFFFFF, look::kGround) << "the dialog's own ground";

    struct Part {
        const char* name;
        QWidget* widget;
        uint32_t ground;
        int room;  // how far the drawn fill's lightness may stray from the theme's colour
    };
    // Fusion lifts a dark button's face a little and shades it top to bottom.
    for (const Part& part : {Part{"label", label, look::kGround, 2}, Part{"check box", check, look::kGround, 2},
                             Part{"field", field, look::kPanel, 2}, Part{"button", button, look::kRaised, 40}}) {
        SCOPED_TRACE(part.name);
        // Insetting by 3 pixels on each side leaves out the control's frame, so only the fill and
        // the text are measured.
        const QRect area = part.widget->geometry().adjusted(3, 3, -3, -3);
        // The control's fill beside its text.
        const QColor middle = QColor(shot.pixel(area.right() - 1, area.center().y()));
        const QColor wanted = look::qColour(part.ground);
        // Lightness is compared rather than exact colour; 2 allows for rounding, and the button's
        // 40 absorbs the lift and shading Fusion adds.
        EXPECT_LE(std::abs(middle.lightness() - wanted.lightness()), part.room)
            << "fill " << middle.name().toStdString() << ", theme " << wanted.name().toStdString();
        EXPECT_LT(wanted.lightness(), 80) << "dark";
        // This asks for more than the palette's 4.5 on the drawn pixels, so even with
        // anti-aliasing at least one text pixel must stand this far from the ground.
        EXPECT_GE(bestContrastIn(shot, area, part.ground), 7.0) << "its text reads";
    }
}
